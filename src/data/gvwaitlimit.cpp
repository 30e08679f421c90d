#include "gvwaitlimit.h"

#include "gvcommittedreader.h"
#include "gvreferenceerror.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <ibase.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <vector>

namespace {
constexpr int kDefaultSeconds = 10;
constexpr int kShortestSeconds = 2;
std::atomic<int> g_seconds{kDefaultSeconds};

// The engine's words of a failed statement, as the driver keeps them.
QString engineWords(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The transaction whose change not yet committed a statement met (a write's update, lock or read
// conflict, a read of the latest versions); -1 when the words name none. A wait that ended at the
// limit reads as such a conflict, and so does a snapshot's change of a row another transaction
// committed after the snapshot began.
qint64 concurrentTransaction(const QString& words)
{
    static const QRegularExpression number(QStringLiteral("concurrent transaction number is (\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = number.match(words);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A wait for another transaction's lock on the database's structure (a table another program
// alters, or uses while this one alters it), which the engine words as such.
bool metadataHeld(const QString& words)
{
    static const QRegularExpression inUse(QStringLiteral("object .+ is in use"), QRegularExpression::CaseInsensitiveOption);
    return words.contains(QLatin1String("lock time-out on wait transaction"), Qt::CaseInsensitive)
           || inUse.match(words).hasMatch();
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The values of the key a refusal names ("Problematic key value is ("A" = 1, "B" = 'x')"), in the
// order of its index's columns: integers, or texts for the engine to convert. False when they
// cannot be told exactly: an expression's key, NULL, a value cut short or in hexadecimal.
bool keyValues(const QString& words, QVariantList* values)
{
    static const QLatin1String lead("Problematic key value is (");
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    const auto at = [&words](qsizetype i, QChar c) { return i < words.size() && words.at(i) == c; };
    qsizetype i = words.indexOf(lead);
    if (i < 0)
        return false;
    for (i += lead.size();; i += 2) { // past ", " to the next column
        // "NAME" = value: the name between quotes, as stored.
        if (!at(i, QLatin1Char('"')))
            return false;
        const qsizetype named = words.indexOf(QLatin1String("\" = "), i + 1);
        if (named < 0)
            return false;
        i = named + 4;
        // A text (a date, a time) stands between apostrophes, none inside doubled: it ends where
        // the list goes on or ends. Anything else ends at the next separator.
        const bool text = at(i, QLatin1Char('\''));
        const QString more = text ? QStringLiteral("', \"") : QStringLiteral(", \"");
        const QString last = text ? QStringLiteral("')") : QStringLiteral(")");
        const qsizetype next = words.indexOf(more, i + 1);
        const qsizetype close = words.indexOf(last, i + 1);
        const qsizetype end = next < 0 || (close >= 0 && close < next) ? close : next;
        if (end < 0)
            return false;
        const QString value = text ? words.mid(i + 1, end - i - 1) : words.mid(i, end - i);
        if (value.endsWith(QLatin1String("...")) || (!text && (value == QLatin1String("NULL") || value.startsWith(QLatin1Char('x')))))
            return false;
        if (!text && integer.match(value).hasMatch())
            *values << value.toLongLong();
        else
            *values << value;
        i = text ? end + 1 : end;
        if (at(i, QLatin1Char(')')))
            return true;
    }
}

// A key's refusal as the engine words it, reduced to the rows behind it: those of table whose
// key, in index, has the refusal's values. The engine refuses so also after waiting until the
// limit for another transaction's change of such a row, which its words do not tell apart.
struct KeyRows
{
    QString table;
    QString index;
    QStringList columns;
    QVariantList values;
};

// Reads the engine's catalogue and the rows a key's refusal names in a transaction of its own on
// the failed statement's attachment, taking only the latest version of each row: a version
// another transaction has not committed yet fails the read at once, naming that transaction.
class Probe
{
public:
    explicit Probe(const QSqlDatabase& db) : m_db(db), m_reader(&m_db, GVCommittedReader::Latest) {}

    // Whether transaction n is one of another attachment's, not ended. A login that cannot see
    // every attachment (one neither the administrator, nor the database's owner, nor in the
    // administrators' role sees only its own user's) cannot tell another user's transaction from
    // one that has ended: the engine's words, a conflict with a change not committed, stand then.
    bool activeElsewhere(qint64 n)
    {
        QList<QVariantList> rows;
        if (!m_reader.select(QStringLiteral(
                                 "SELECT CURRENT_CONNECTION, (SELECT FIRST 1 T.MON$ATTACHMENT_ID FROM MON$TRANSACTIONS T "
                                 "WHERE T.MON$TRANSACTION_ID = ?), IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = "
                                 "'RDB$ADMIN' OR EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = "
                                 "'RDB$DATABASE' AND R.RDB$OWNER_NAME = CURRENT_USER), 1, 0) FROM RDB$DATABASE"),
                             {n}, &rows)
            || rows.size() != 1 || rows.first().size() != 3)
            return true;
        const QVariantList& r = rows.first();
        if (r.at(1).isValid())
            return r.at(1).toLongLong() != r.at(0).toLongLong();
        return r.at(2).toInt() == 0;
    }

    // Whether another attachment's transaction holds, not committed, a version of the rows.
    bool heldElsewhere(const KeyRows& key)
    {
        if (key.columns.isEmpty() || key.columns.size() != key.values.size())
            return false;
        QStringList conditions;
        for (const QString& column : key.columns)
            conditions << QStringLiteral("R.") + quotedName(column) + QStringLiteral(" = ?");
        // The index alone leads to the rows: a version of any other row is none of the refusal's.
        const QString sql = QStringLiteral("SELECT FIRST 1 1 FROM ") + quotedName(key.table) + QStringLiteral(" R WHERE ")
                            + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" PLAN (R INDEX (")
                            + quotedName(key.index) + QStringLiteral("))");
        QList<QVariantList> rows;
        if (m_reader.select(sql, key.values, &rows))
            return false; // a committed row, or none: the refusal stands on what is committed
        const qint64 holder = concurrentTransaction(m_reader.lastError());
        return holder >= 0 && activeElsewhere(holder);
    }

    // The rows behind a foreign key's refusal: the parent's a written row names (gone), or the
    // rows naming a deleted parent.
    bool referenceRows(const GVReferenceError& refusal, KeyRows* key)
    {
        const QList<QVariantList> found = read(
            QStringLiteral("SELECT TRIM(C.RDB$INDEX_NAME), TRIM(P.RDB$RELATION_NAME), TRIM(P.RDB$INDEX_NAME) "
                           "FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = "
                           "C.RDB$CONSTRAINT_NAME JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = "
                           "F.RDB$CONST_NAME_UQ WHERE C.RDB$CONSTRAINT_NAME = ? AND C.RDB$RELATION_NAME = ?"),
            {refusal.constraint(), refusal.table()});
        if (found.size() != 1 || found.first().size() != 3)
            return false;
        const QVariantList& r = found.first();
        if (refusal.kind() == GVReferenceError::NamesGone) {
            key->table = r.at(1).toString();
            key->index = r.at(2).toString();
        } else {
            key->table = refusal.table();
            key->index = r.at(0).toString();
        }
        return indexColumns(key);
    }

    // The rows behind a unique key's refusal, named by its constraint on table or by its index.
    bool uniqueRows(const QString& constraint, const QString& table, const QString& index, KeyRows* key)
    {
        const QList<QVariantList> found =
            index.isEmpty()
                ? read(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                      "WHERE RDB$CONSTRAINT_NAME = ? AND RDB$RELATION_NAME = ?"),
                       {constraint, table})
                : read(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                      "WHERE RDB$INDEX_NAME = ?"),
                       {index});
        if (found.size() != 1 || found.first().size() != 2)
            return false;
        key->table = found.first().at(0).toString();
        key->index = found.first().at(1).toString();
        return indexColumns(key);
    }

private:
    QList<QVariantList> read(const QString& sql, const QVariantList& values)
    {
        QList<QVariantList> rows;
        if (!m_reader.select(sql, values, &rows))
            rows.clear();
        return rows;
    }

    bool indexColumns(KeyRows* key)
    {
        const QList<QVariantList> found =
            read(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? "
                                "ORDER BY RDB$FIELD_POSITION"),
                 {key->index});
        for (const QVariantList& r : found)
            key->columns << r.value(0).toString();
        return !key->table.isEmpty() && !key->index.isEmpty() && !key->columns.isEmpty();
    }

    QSqlDatabase m_db;
    GVCommittedReader m_reader;
};

// The engine's default transaction (snapshot, read and write, waiting for other transactions),
// with the limit on its waits.
std::array<char, 10> limitedParameters()
{
    const quint32 seconds = quint32(GVWaitLimit::seconds());
    return {char(isc_tpb_version3), char(isc_tpb_concurrency), char(isc_tpb_write), char(isc_tpb_wait),
            char(isc_tpb_lock_timeout), 4, char(seconds & 0xff), char((seconds >> 8) & 0xff),
            char((seconds >> 16) & 0xff), char((seconds >> 24) & 0xff)};
}

// One database of a transaction, as the client library takes it in isc_start_multiple.
struct TransactionBlock
{
    isc_db_handle* database;
    int length;
    const char* parameters;
};
} // namespace

// Qt's driver starts every transaction, its own and those of single statements, with no
// parameters, which makes the engine wait for another program's uncommitted change for as long as
// that program holds it. This start, found before the client library's own (the program links
// this library first), gives such transactions the limit; one started with parameters keeps them.
extern "C" GVAPPF_EXPORT ISC_STATUS isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                          short count, ...)
{
    const std::array<char, 10> limited = limitedParameters();
    std::vector<TransactionBlock> blocks(count > 0 ? size_t(count) : 0);
    va_list args;
    va_start(args, count);
    for (TransactionBlock& block : blocks) {
        block.database = va_arg(args, isc_db_handle*);
        block.length = va_arg(args, int);
        block.parameters = va_arg(args, const char*);
        if (block.length <= 0) {
            block.length = int(limited.size());
            block.parameters = limited.data();
        }
    }
    va_end(args);
    return isc_start_multiple(status, transaction, count, blocks.data());
}

bool GVWaitLimit::heldByOther(const QSqlError& error)
{
    return heldByOther(error, QSqlDatabase::database(QSqlDatabase::defaultConnection, false));
}

bool GVWaitLimit::heldByOther(const QSqlError& error, const QSqlDatabase& db)
{
    if (error.type() == QSqlError::NoError)
        return false;
    const QString words = engineWords(error);
    if (const qint64 n = concurrentTransaction(words); n >= 0)
        return Probe(db).activeElsewhere(n);
    if (metadataHeld(words))
        return true;

    KeyRows key;
    if (!keyValues(words, &key.values))
        return false;
    const GVReferenceError reference(words);
    if (reference.isReference()) {
        Probe probe(db);
        return probe.referenceRows(reference, &key) && probe.heldElsewhere(key);
    }
    static const QRegularExpression unique(
        QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"([^\"]+)\" on table \"([^\"]+)\""),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uniqueIndex(QStringLiteral("duplicate value .* in unique index \"([^\"]+)\""),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch byConstraint = unique.match(words);
    const QRegularExpressionMatch byIndex = uniqueIndex.match(words);
    if (!byConstraint.hasMatch() && !byIndex.hasMatch())
        return false;
    Probe probe(db);
    return probe.uniqueRows(byConstraint.captured(1), byConstraint.captured(2), byIndex.captured(1), &key)
           && probe.heldElsewhere(key);
}

int GVWaitLimit::seconds()
{
    return g_seconds.load();
}

void GVWaitLimit::setSeconds(int seconds)
{
    g_seconds = seconds > 0 ? qMax(seconds, kShortestSeconds) : kDefaultSeconds;
}

QString GVWaitLimit::text()
{
    return QCoreApplication::translate("GVWaitLimit",
                                       "Inny użytkownik od ponad %1 s zmienia te same dane i jeszcze ich nie zapisał. "
                                       "Nic nie zostało zapisane; spróbuj ponownie za chwilę.")
        .arg(seconds());
}

bool GVWaitLimit::inForce()
{
    Dl_info found = {};
    Dl_info own = {};
    const void* start = dlsym(RTLD_DEFAULT, "isc_start_transaction");
    return start && dladdr(start, &found) && dladdr(reinterpret_cast<const void*>(&GVWaitLimit::seconds), &own)
           && found.dli_fbase == own.dli_fbase;
}
