/*
 * Runs small SELECTs straight on the Firebird client library and falls back to the Qt driver where
 * that route is closed. The first read calls start(), which settles the route and opens one
 * read-only transaction; later reads share it until the destructor commits it. select() and
 * streamBlob() both go through execute(), which prepares, binds and runs the statement, and then
 * fetch into buffers they attach to the output Area. select() falls back by itself for a Committed
 * reader, while streamBlob() returns NotHere and leaves that to its caller. The borrowed
 * attachment handle must stay open meanwhile.
 */
#include "gvcommittedreader.h"

#include "gvdbconnection.h"
#include "gvsqlquery.h"
#include "gvtransactions.h"

#include <QScopeGuard>
#include <QSqlRecord>

#include <ibase.h>

#include <climits>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<isc_db_handle, unsigned int> && std::is_same_v<isc_tr_handle, unsigned int>,
              "the handles are kept as unsigned int");

namespace {

// Read only and read committed: the engine counts such a transaction committed from its start,
// so it neither takes a number of the header page nor marks an end in the transaction inventory.
const char readOnlyCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                  isc_tpb_nowait};
// The same without record versions: a row whose latest version another transaction has not
// committed is a conflict, told at once.
const char readOnlyLatest[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_no_rec_version,
                               isc_tpb_nowait};

// Descriptor areas of the client library, room for n variables.
class Area
{
public:
    // sqln is the capacity told to the engine, sqld the count it fills in. At least one variable
    // is kept, so a statement without parameters still has a valid area to describe into.
    explicit Area(int n) : m_bytes(XSQLDA_LENGTH(std::max(n, 1)), 0)
    {
        da()->version = SQLDA_VERSION1;
        da()->sqln = short(std::max(n, 1));
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(m_bytes.data()); }

private:
    std::vector<char> m_bytes;
};

// The blob's length as the engine tells it, -1 when it does not.
qsizetype blobLength(isc_blob_handle* blob)
{
    ISC_STATUS_ARRAY status = {};
    const char items[] = {isc_info_blob_total_length};
    char answer[32] = {};
    if (isc_blob_info(status, blob, short(sizeof items), items, short(sizeof answer), answer)
        || answer[0] != isc_info_blob_total_length)
        return -1;
    // The answer is the item byte, two length bytes, low byte first, and then the value: a length
    // of 4 means the blob's size is read from bytes 3 to 6.
    const short length = short(isc_vax_integer(answer + 1, 2));
    return qsizetype(isc_vax_integer(answer + 3, length));
}

enum class Segments { Read, NotOpened, Broken };

// The blob id read segment by segment, each handed to piece() as it arrives; opened() first, when
// given, with the blob's length.
Segments readSegments(isc_db_handle db, isc_tr_handle tr, ISC_QUAD id, const std::function<void(qsizetype)>& opened,
                      const std::function<void(const char*, qsizetype)>& piece)
{
    ISC_STATUS_ARRAY status = {};
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status, &db, &tr, &blob, &id, 0, nullptr))
        return Segments::NotOpened;
    const auto close = qScopeGuard([&blob] {
        ISC_STATUS_ARRAY s = {};
        isc_close_blob(s, &blob);
    });
    if (opened)
        opened(blobLength(&blob));
    // The largest segment the call hands over at once.
    const std::unique_ptr<char[]> buf(new char[USHRT_MAX]);
    unsigned short got = 0;
    ISC_STATUS r = 0;
    // isc_segment means the segment was longer than the buffer; the call still filled it and the
    // next one brings the rest, so both results pass the piece on.
    while ((r = isc_get_segment(status, &blob, &got, USHRT_MAX, buf.get())) == 0 || r == isc_segment)
        piece(buf.get(), got);
    if (r == isc_segstr_eof)
        return Segments::Read;
    GV_TRACE(QStringLiteral("GVCommittedReader : ") + GVDbConnection::statusText(status));
    return Segments::Broken;
}

// A text blob's whole contents.
bool readBlob(isc_db_handle db, isc_tr_handle tr, ISC_QUAD id, QByteArray* out)
{
    return readSegments(db, tr, id, {}, [out](const char* data, qsizetype size) { out->append(data, size); })
           == Segments::Read;
}

// A statement of the client library, dropped with its scope.
class Statement
{
public:
    // A failed allocation leaves the handle at 0; handle() then returns nullptr, which callers
    // test before use.
    explicit Statement(isc_db_handle* db)
    {
        ISC_STATUS_ARRAY status = {};
        if (isc_dsql_allocate_statement(status, db, &m_handle))
            m_handle = 0;
    }
    ~Statement()
    {
        ISC_STATUS_ARRAY status = {};
        if (m_handle)
            isc_dsql_free_statement(status, &m_handle, DSQL_drop);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    isc_stmt_handle* handle() { return m_handle ? &m_handle : nullptr; }

private:
    isc_stmt_handle m_handle = 0;
};

} // namespace

struct GVCommittedReader::Private
{
    QSqlDatabase db;
    Versions versions = Committed;
    // Belongs to the Qt connection and is never detached here; only tr is the reader's own.
    isc_db_handle handle = 0;
    isc_tr_handle tr = 0;
    // Set at the first start(), so a reader that could not open its transaction does not try again
    // on each read.
    bool tried = false;
    QString lastError;

    bool start();
    bool execute(const QString& sql, const QVariantList& values, isc_stmt_handle* stmt, Area* out);
    bool selectNative(const QString& sql, const QVariantList& values, QList<QVariantList>* rows);
    bool selectDriver(const QString& sql, const QVariantList& values, QList<QVariantList>* rows);
};

GVCommittedReader::GVCommittedReader(QSqlDatabase* db, Versions versions) : d(std::make_unique<Private>())
{
    d->db = db ? *db : QSqlDatabase::database();
    d->versions = versions;
}

GVCommittedReader::~GVCommittedReader()
{
    ISC_STATUS_ARRAY status = {};
    if (d->tr && isc_commit_transaction(status, &d->tr))
        GV_TRACE(QStringLiteral("GVCommittedReader : ") + GVDbConnection::statusText(status));
}

bool GVCommittedReader::Private::start()
{
    if (tr)
        return true;
    if (tried)
        return false;
    tried = true;
    // The application's transaction holds changes of its own that a read in it must see.
    if (versions == Committed && db.connectionName() == QLatin1String(QSqlDatabase::defaultConnection)
        && GVTransactions::isActive())
        return false;
    handle = GVDbConnection::nativeHandle(db);
    if (!handle) {
        lastError = QStringLiteral("no attachment of the client library");
        return false;
    }
    ISC_STATUS_ARRAY status = {};
    const bool latest = versions == Latest;
    if (isc_start_transaction(status, &tr, 1, &handle, short(latest ? sizeof readOnlyLatest : sizeof readOnlyCommitted),
                              latest ? readOnlyLatest : readOnlyCommitted)) {
        lastError = GVDbConnection::statusText(status);
        GV_TRACE(QStringLiteral("GVCommittedReader : ") + lastError);
        tr = 0;
        return false;
    }
    return true;
}

bool GVCommittedReader::select(const QString& sql, const QVariantList& values, QList<QVariantList>* rows)
{
    if (!rows)
        return false;
    rows->clear();
    if (d->start() && d->selectNative(sql, values, rows)) {
        d->lastError.clear();
        return true;
    }
    // A native read may have failed after some rows; they go before the driver runs the statement
    // afresh, or they would appear twice. A Latest reader stops here, since its failure is the
    // answer.
    rows->clear();
    return d->versions == Committed && d->selectDriver(sql, values, rows);
}

QString GVCommittedReader::lastError() const
{
    return d->lastError;
}

GVCommittedReader::BlobResult GVCommittedReader::streamBlob(const QString& sql, const QVariantList& values,
                                                           const std::function<void(qsizetype)>& opened,
                                                           const std::function<void(const char*, qsizetype)>& piece)
{
    // Refusals before the blob is opened come back as NotHere with neither callback run, so the
    // caller can begin again through the driver.
    if (!d->start())
        return NotHere;
    Statement statement(&d->handle);
    isc_stmt_handle* stmt = statement.handle();
    Area out(1);
    if (!stmt || !d->execute(sql, values, stmt, &out) || out.da()->sqld != 1
        || (out.da()->sqlvar[0].sqltype & ~1) != SQL_BLOB)
        return NotHere;
    ISC_QUAD id = {};
    short indicator = 0;
    // Bound only after execute(), which may replace the whole Area. Setting the low bit of sqltype
    // lets the engine report NULL, as a negative number in indicator.
    XSQLVAR& v = out.da()->sqlvar[0];
    v.sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
    v.sqlind = &indicator;
    v.sqltype |= 1;
    ISC_STATUS_ARRAY status = {};
    const ISC_STATUS fetched = isc_dsql_fetch(status, stmt, SQL_DIALECT_V6, out.da());
    // 100 is the client library's end-of-rows code, here meaning that the SELECT matched nothing.
    if (fetched == 100)
        return NoRow;
    if (fetched != 0)
        return NotHere;
    if (indicator < 0)
        return NullBlob;
    switch (readSegments(d->handle, d->tr, id, opened, piece)) {
    case Segments::Read:
        return BlobRead;
    case Segments::NotOpened:
        return NotHere;
    case Segments::Broken:
        break;
    }
    return BlobBroken;
}

bool GVCommittedReader::Private::selectDriver(const QString& sql, const QVariantList& values,
                                              QList<QVariantList>* rows)
{
    // The query runs on the Qt connection itself, and values keep the types the driver gives them.
    // This route therefore also serves the columns selectNative() refuses, such as scaled numbers;
    // NULL becomes an invalid QVariant on both routes.
    GVSqlQuery q(sql, values, &db);
    if (!q.isActive())
        return false;
    while (q.next()) {
        QVariantList row;
        const int n = q.record().count();
        for (int i = 0; i < n; ++i)
            row << (q.isNull(i) ? QVariant() : q.value(i));
        rows->append(row);
    }
    return true;
}

// Prepares sql on the allocated stmt, describes its columns into *out and runs it with values
// bound. False (and the caller goes through the driver) for anything but integer and text values;
// a text bound to a parameter of another type (a number, a date) is converted by the engine.
bool GVCommittedReader::Private::execute(const QString& sql, const QVariantList& values, isc_stmt_handle* stmt,
                                         Area* out)
{
    ISC_STATUS_ARRAY status = {};
    const auto failed = [this, &status] {
        lastError = GVDbConnection::statusText(status);
        return false;
    };
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(status, &tr, stmt, 0, text.constData(), SQL_DIALECT_V6, out->da()))
        return failed();
    const int columns = out->da()->sqld;
    // Twelve columns in an Area for eight come back as sqld 12 with sqln 8: the Area is rebuilt
    // for twelve and described again.
    if (columns > out->da()->sqln) {
        *out = Area(columns);
        if (isc_dsql_describe(status, stmt, SQL_DIALECT_V6, out->da()))
            return failed();
    }

    const int params = int(values.size());
    Area in(params);
    if (isc_dsql_describe_bind(status, stmt, SQL_DIALECT_V6, in.da()))
        return failed();
    // Checked before binding: the loop fills one variable per value, so a differing count would
    // leave a parameter unbound or bind a value the statement has no place for.
    if (in.da()->sqld != params) {
        lastError = QStringLiteral("%1 values for %2 parameters").arg(params).arg(in.da()->sqld);
        return false;
    }
    // The bound variables point into these three vectors until the statement has run, so they are
    // sized once and must not grow in the loop. The extra element keeps them non-empty when there
    // are no values. A zero in nulls means not NULL.
    std::vector<ISC_INT64> numbers(size_t(params) + 1);
    std::vector<QByteArray> texts(size_t(params) + 1);
    std::vector<short> nulls(size_t(params) + 1);
    for (int i = 0; i < params; ++i) {
        XSQLVAR& v = in.da()->sqlvar[i];
        const QVariant& x = values.at(i);
        const int described = v.sqltype & ~1;
        v.sqlind = &nulls[size_t(i)];
        switch (x.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            numbers[size_t(i)] = x.toLongLong();
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = reinterpret_cast<ISC_SCHAR*>(&numbers[size_t(i)]);
            break;
        case QMetaType::QString:
            // The character set the engine described for a text parameter stays; the connection's
            // is UTF-8. Another type's digits and signs need none.
            if (described == SQL_BLOB || described == SQL_ARRAY)
                return false;
            if (described != SQL_TEXT && described != SQL_VARYING) {
                v.sqlsubtype = 0;
                v.sqlscale = 0;
            }
            texts[size_t(i)] = x.toString().toUtf8();
            // The limit is in bytes after the UTF-8 conversion, not characters, and keeps sqllen
            // within a short: 20000 letters of two bytes make 40000 bytes and are refused, while
            // 16000 make 32000 and pass.
            if (texts[size_t(i)].size() > 32765)
                return false;
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = short(texts[size_t(i)].size());
            v.sqldata = texts[size_t(i)].data();
            break;
        default:
            return false;
        }
    }
    // The call returns 0 on success, so failed() runs, and records the error, only when it did
    // not. Without values the engine gets a null area.
    return !isc_dsql_execute(status, &tr, stmt, SQL_DIALECT_V6, params ? in.da() : nullptr) || failed();
}

bool GVCommittedReader::Private::selectNative(const QString& sql, const QVariantList& values,
                                              QList<QVariantList>* rows)
{
    Statement statement(&handle);
    isc_stmt_handle* stmt = statement.handle();
    Area out(8);
    if (!stmt || !execute(sql, values, stmt, &out))
        return false;
    const int columns = out.da()->sqld;

    // Every column in a buffer of its own, aligned for the widest integer.
    std::vector<std::vector<ISC_INT64>> buffers;
    // Both vectors get their full size before the loop: the fetch writes through pointers into
    // them, so nothing may be resized once bound.
    buffers.resize(size_t(columns));
    std::vector<short> indicators(size_t(columns) + 1);
    for (int c = 0; c < columns; ++c) {
        XSQLVAR& v = out.da()->sqlvar[c];
        size_t bytes = 0;
        switch (v.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A scaled column holds an integer with a moved decimal point, 12.50 in NUMERIC(15,2)
            // being 1250 with scale -2; handing out the bare integer would be wrong, so this route
            // refuses it.
            if (v.sqlscale != 0)
                return false;
            bytes = size_t(v.sqllen);
            break;
        case SQL_TEXT:
            bytes = size_t(v.sqllen);
            break;
        case SQL_VARYING:
            // A varying text starts with its length in a short, hence the two extra bytes; the
            // fetch loop reads it back the same way.
            bytes = size_t(v.sqllen) + sizeof(short);
            break;
        case SQL_BLOB:
            if (v.sqlsubtype != isc_blob_text)
                return false;
            bytes = sizeof(ISC_QUAD);
            break;
        default:
            return false;
        }
        // The division rounds down and the added element makes up for it: 42 bytes give 42 / 8 + 1
        // = 6 elements, or 48 bytes.
        buffers[size_t(c)].resize(bytes / sizeof(ISC_INT64) + 1);
        v.sqldata = reinterpret_cast<ISC_SCHAR*>(buffers[size_t(c)].data());
        v.sqlind = &indicators[size_t(c)];
        // With the low bit set, NULL is reported through the indicator for each column, also one
        // described as NOT NULL.
        v.sqltype |= 1;
    }
    ISC_STATUS_ARRAY status = {};
    ISC_STATUS fetched = 0;
    while ((fetched = isc_dsql_fetch(status, stmt, SQL_DIALECT_V6, out.da())) == 0) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            const XSQLVAR& v = out.da()->sqlvar[c];
            const char* data = v.sqldata;
            if (*v.sqlind < 0) {
                row << QVariant();
                continue;
            }
            switch (v.sqltype & ~1) {
            case SQL_SHORT:
                row << int(*reinterpret_cast<const short*>(data));
                break;
            case SQL_LONG:
                row << int(*reinterpret_cast<const ISC_LONG*>(data));
                break;
            case SQL_INT64:
                row << qlonglong(*reinterpret_cast<const ISC_INT64*>(data));
                break;
            case SQL_TEXT:
                row << QString::fromUtf8(data, v.sqllen);
                break;
            case SQL_VARYING:
                row << QString::fromUtf8(data + sizeof(short), *reinterpret_cast<const short*>(data));
                break;
            case SQL_BLOB: {
                QByteArray blob;
                if (!readBlob(handle, tr, *reinterpret_cast<const ISC_QUAD*>(data), &blob))
                    return false;
                row << QString::fromUtf8(blob);
                break;
            }
            default:
                return false;
            }
        }
        rows->append(row);
    }
    // Anything but the end-of-rows code is an error in mid-read. Rows already appended stay in the
    // list, and select() clears them.
    if (fetched != 100) {
        lastError = GVDbConnection::statusText(status);
        // A Latest reader's conflict is its answer, no fault.
        if (versions == Committed)
            GV_TRACE(QStringLiteral("GVCommittedReader : ") + lastError);
        return false;
    }
    return true;
}
