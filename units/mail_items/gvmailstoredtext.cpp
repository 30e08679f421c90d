#include "gvmailstoredtext.h"

#include "gvdbconnection.h"
#include "gvlog.h"
#include "gvsqlquery.h"
#include "gvtransactions.h"

#include <QScopeGuard>
#include <QSqlDatabase>

#include <ibase.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<isc_db_handle, unsigned int> && std::is_same_v<isc_tr_handle, unsigned int>,
              "the handles are kept as unsigned int");

namespace {

std::atomic<quint64> textsRead{0};

// Read only and read committed: the engine counts such a transaction committed from its start,
// so it writes no header page at its start and nothing at its end.
const char readOnlyCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                  isc_tpb_nowait};

// qCompress's form read piece by piece: its 4-byte big-endian length, then one zlib stream, inflated
// into a text of that length (grown, as qUncompress grows it, should the length be short).
class Inflater
{
public:
    Inflater() { std::memset(&m_stream, 0, sizeof m_stream); }
    ~Inflater()
    {
        if (m_started)
            inflateEnd(&m_stream);
    }

    bool feed(const char* data, qsizetype size)
    {
        while (m_headerRead < 4 && size > 0) {
            m_expected = (m_expected << 8) | uchar(*data++);
            --size;
            if (++m_headerRead == 4 && !start())
                return false;
        }
        if (m_ended || size == 0)
            return true;
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = uInt(size);
        while (m_stream.avail_in > 0) {
            if (m_stream.avail_out == 0 && !grow())
                return false;
            const int r = inflate(&m_stream, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                m_ended = true;
                return true;    // what follows the stream is not the text's
            }
            if (r != Z_OK && !(r == Z_BUF_ERROR && m_stream.avail_out == 0))
                return false;
        }
        return true;
    }

    // The whole text, or false when the stream was cut short.
    bool finish(QByteArray* text)
    {
        if (!m_ended)
            return false;
        m_text.resize(qsizetype(m_stream.total_out));
        *text = std::move(m_text);
        return true;
    }

private:
    bool start()
    {
        if (inflateInit(&m_stream) != Z_OK)
            return false;
        m_started = true;
        // A length no memory holds is a damaged row, not a reason to stop the program.
        try {
            m_text = QByteArray(qsizetype(std::max<quint64>(m_expected, 1)), Qt::Uninitialized);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_stream.next_out = reinterpret_cast<Bytef*>(m_text.data());
        m_stream.avail_out = uInt(std::min<qsizetype>(m_text.size(), std::numeric_limits<uInt>::max()));
        return true;
    }

    bool grow()
    {
        const qsizetype done = qsizetype(m_stream.total_out);
        try {
            m_text.resize(m_text.size() * 2);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_stream.next_out = reinterpret_cast<Bytef*>(m_text.data()) + done;
        m_stream.avail_out = uInt(std::min<qsizetype>(m_text.size() - done, std::numeric_limits<uInt>::max()));
        return true;
    }

    z_stream m_stream;
    bool m_started = false;
    bool m_ended = false;
    int m_headerRead = 0;
    quint64 m_expected = 0;
    QByteArray m_text;
};

// From this size on the stored form is inflated on a thread of its own while the blob is still
// being read: the text then costs about the longer of the two, not both.
const qsizetype pipedSize = 1024 * 1024;
// What the reading hands over at a time.
const qsizetype pieceSize = 1024 * 1024;

// An Inflater fed from another thread, piece by piece, in order.
class PipedInflater
{
public:
    PipedInflater()
        : m_thread([this] { run(); })
    {
    }
    ~PipedInflater()
    {
        close();
    }

    void feed(QByteArray piece)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces.push_back(std::move(piece));
        m_ready.notify_one();
    }

    // Waits until every piece handed over is inflated.
    bool finish(QByteArray* text)
    {
        close();
        return m_ok && m_inflater.finish(text);
    }

private:
    void close()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            m_ready.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    void run()
    {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_closed || !m_pieces.empty(); });
                if (m_pieces.empty())
                    return;
                piece = std::move(m_pieces.front());
                m_pieces.pop_front();
            }
            // After a fault the rest is only taken off the queue.
            if (m_ok && !m_inflater.feed(piece.constData(), piece.size()))
                m_ok = false;
        }
    }

    Inflater m_inflater;
    bool m_ok = true;   // the thread's own until it is joined
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<QByteArray> m_pieces;
    bool m_closed = false;
    std::thread m_thread;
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
    const short length = short(isc_vax_integer(answer + 1, 2));
    return qsizetype(isc_vax_integer(answer + 3, length));
}

// Through the driver: the column read whole, then uncompressed.
GVMailStoredText::Result readThroughDriver(int mailId, QByteArray* text)
{
    GVSqlQuery q(QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?"), QVariantList{mailId});
    if (!q.next())
        return GVMailStoredText::NoRow;
    const QByteArray stored = q.value(0).toByteArray();
    if (stored.isEmpty())
        return GVMailStoredText::Empty;
    *text = qUncompress(stored);
    return text->isEmpty() ? GVMailStoredText::Unreadable : GVMailStoredText::Read;
}

// Through the client library on the default connection's attachment; false when the statement
// could not run there (the driver is asked then), else the result in *result.
bool readNative(int mailId, QByteArray* text, GVMailStoredText::Result* result)
{
    isc_db_handle db = GVDbConnection::nativeHandle(QSqlDatabase::database());
    if (!db)
        return false;
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, short(sizeof readOnlyCommitted), readOnlyCommitted))
        return false;
    const auto end = qScopeGuard([&tr] {
        ISC_STATUS_ARRAY s = {};
        isc_commit_transaction(s, &tr);
    });
    isc_stmt_handle stmt = 0;
    if (isc_dsql_allocate_statement(status, &db, &stmt))
        return false;
    const auto drop = qScopeGuard([&stmt] {
        ISC_STATUS_ARRAY s = {};
        isc_dsql_free_statement(s, &stmt, DSQL_drop);
    });
    std::vector<char> outArea(XSQLDA_LENGTH(1));
    std::vector<char> inArea(XSQLDA_LENGTH(1));
    auto* out = reinterpret_cast<XSQLDA*>(outArea.data());
    auto* in = reinterpret_cast<XSQLDA*>(inArea.data());
    out->version = in->version = SQLDA_VERSION1;
    out->sqln = in->sqln = 1;
    if (isc_dsql_prepare(status, &tr, &stmt, 0, "SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?", SQL_DIALECT_V6,
                         out)
        || out->sqld != 1 || (out->sqlvar[0].sqltype & ~1) != SQL_BLOB)
        return false;
    ISC_INT64 id = mailId;
    in->sqld = 1;
    in->sqlvar[0].sqltype = SQL_INT64;
    in->sqlvar[0].sqlscale = 0;
    in->sqlvar[0].sqllen = sizeof id;
    in->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
    in->sqlvar[0].sqlind = nullptr;
    ISC_QUAD blobId = {};
    short isNull = 0;
    out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&blobId);
    out->sqlvar[0].sqlind = &isNull;
    out->sqlvar[0].sqltype = SQL_BLOB | 1;
    if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in))
        return false;
    const ISC_STATUS fetched = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out);
    if (fetched == 100) {
        *result = GVMailStoredText::NoRow;
        return true;
    }
    if (fetched != 0)
        return false;
    if (isNull) {
        *result = GVMailStoredText::Empty;
        return true;
    }
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status, &db, &tr, &blob, &blobId, 0, nullptr))
        return false;
    const auto close = qScopeGuard([&blob] {
        ISC_STATUS_ARRAY s = {};
        isc_close_blob(s, &blob);
    });
    const qsizetype length = blobLength(&blob);
    std::unique_ptr<PipedInflater> piped;
    std::unique_ptr<Inflater> direct;
    if (length >= pipedSize)
        piped = std::make_unique<PipedInflater>();
    else
        direct = std::make_unique<Inflater>();
    // Segments are read straight into the piece handed over next (at most the largest segment
    // the call hands over at once).
    QByteArray piece;
    qsizetype filled = 0;
    qsizetype total = 0;
    bool ok = true;
    unsigned short got = 0;
    ISC_STATUS r = 0;
    for (;;) {
        if (piece.size() - filled < USHRT_MAX)
            piece.resize(std::max<qsizetype>(filled + USHRT_MAX, piped ? pieceSize : USHRT_MAX));
        r = isc_get_segment(status, &blob, &got, USHRT_MAX, piece.data() + filled);
        if (r != 0 && r != isc_segment)
            break;
        filled += got;
        total += got;
        if (piped && filled + USHRT_MAX > pieceSize) {
            piece.resize(filled);
            piped->feed(std::exchange(piece, QByteArray()));
            filled = 0;
        } else if (direct) {
            ok = ok && direct->feed(piece.constData(), filled);
            filled = 0;
        }
    }
    if (piped && filled > 0) {
        piece.resize(filled);
        piped->feed(std::move(piece));
    }
    ok = piped ? piped->finish(text) : ok && direct->finish(text);
    if (r != isc_segstr_eof) {
        GV_TRACE(QStringLiteral("stored message %1 not read: %2").arg(mailId).arg(GVDbConnection::statusText(status)));
        *result = GVMailStoredText::Unreadable;
        return true;
    }
    if (total == 0) {
        *result = GVMailStoredText::Empty;
        return true;
    }
    *result = ok ? GVMailStoredText::Read : GVMailStoredText::Unreadable;
    return true;
}

} // namespace

GVMailStoredText::Result GVMailStoredText::read(int mailId, QByteArray* text)
{
    text->clear();
    ++textsRead;
    Result result = Unreadable;
    // The application's transaction holds changes of its own that a read in it must see.
    if (GVTransactions::isActive() || !readNative(mailId, text, &result))
        result = readThroughDriver(mailId, text);
    if (result == Unreadable) {
        text->clear();
        GV_TRACE(QStringLiteral("stored message %1 cannot be uncompressed").arg(mailId));
    }
    return result;
}

quint64 GVMailStoredText::readCount()
{
    return textsRead;
}
