#include "gvmailstoredtext.h"

#include "gvcommittedreader.h"
#include "gvlog.h"
#include "gvsqlquery.h"

#include <zlib.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace {

std::atomic<quint64> textsRead{0};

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

// Through the client library, in a read-only read-committed transaction; false when the read
// cannot run there (the driver is asked then), else the result in *result.
bool readNative(int mailId, QByteArray* text, GVMailStoredText::Result* result)
{
    GVCommittedReader reader;
    std::unique_ptr<PipedInflater> piped;
    Inflater direct;
    bool ok = true;
    QByteArray piece;
    qsizetype total = 0;
    const auto opened = [&](qsizetype length) {
        if (length >= pipedSize) {
            piped = std::make_unique<PipedInflater>();
            piece.reserve(pieceSize);
        }
    };
    const auto read = [&](const char* data, qsizetype size) {
        total += size;
        if (!piped) {
            ok = ok && direct.feed(data, size);
            return;
        }
        piece.append(data, size);
        if (piece.size() + USHRT_MAX > pieceSize) {
            piped->feed(std::exchange(piece, QByteArray()));
            piece.reserve(pieceSize);
        }
    };
    const GVCommittedReader::BlobResult r = reader.streamBlob(
        QStringLiteral("SELECT MAIL_DATA FROM GV_MAIL_ITEMS WHERE ID = ?"), QVariantList{mailId}, opened, read);
    if (piped) {
        if (!piece.isEmpty())
            piped->feed(std::move(piece));
        ok = piped->finish(text);
    } else {
        ok = ok && direct.finish(text);
    }
    switch (r) {
    case GVCommittedReader::NotHere:
        return false;
    case GVCommittedReader::NoRow:
        *result = GVMailStoredText::NoRow;
        return true;
    case GVCommittedReader::NullBlob:
        *result = GVMailStoredText::Empty;
        return true;
    case GVCommittedReader::BlobBroken:
        GV_TRACE(QStringLiteral("stored message %1 not read whole").arg(mailId));
        *result = GVMailStoredText::Unreadable;
        return true;
    case GVCommittedReader::BlobRead:
        break;
    }
    *result = total == 0 ? GVMailStoredText::Empty : ok ? GVMailStoredText::Read : GVMailStoredText::Unreadable;
    return true;
}

} // namespace

GVMailStoredText::Result GVMailStoredText::read(int mailId, QByteArray* text)
{
    text->clear();
    ++textsRead;
    Result result = Unreadable;
    // Within the application's transaction the reader declines: the driver sees its changes.
    if (!readNative(mailId, text, &result))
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
