#include "gvmailcompressor.h"

#include <QSemaphore>
#include <QThreadPool>

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

constexpr qsizetype chunkSize = 1024 * 1024;
// What deflate may refer back to: the end of the chunk before primes the next one.
constexpr qsizetype windowSize = 32 * 1024;
// The level GVMail::compressedData() uses.
constexpr int level = 1;
// qCompress's length, then the zlib header.
constexpr qsizetype headerSize = 4 + 2;
constexpr qsizetype trailerSize = 4;

// Room for one chunk's deflated form: its bound, and the bytes of the flush that ends it.
qsizetype slotSize()
{
    return qsizetype(compressBound(uLong(chunkSize))) + 64;
}

// Its own pool: the chunks of a large message would otherwise queue behind the application's work.
QThreadPool& pool()
{
    static QThreadPool threads;
    return threads;
}

struct Piece
{
    qsizetype written = 0;
    uLong adler = 1;
    bool ok = false;
};

// One piece of the deflate stream: ended on a byte boundary (sync flush), or the stream's last.
void deflatePiece(const char* text, qsizetype from, qsizetype to, bool last, char* out, qsizetype room, Piece* piece)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const qsizetype primed = qMin(from, windowSize);
    bool ok = primed == 0
              || deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(text + from - primed), uInt(primed)) == Z_OK;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text + from));
    s.avail_in = uInt(to - from);
    s.next_out = reinterpret_cast<Bytef*>(out);
    s.avail_out = uInt(room);
    if (ok) {
        const int r = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A flush that filled the room may be incomplete.
        ok = last ? r == Z_STREAM_END : r == Z_OK && s.avail_in == 0 && s.avail_out > 0;
    }
    piece->written = room - qsizetype(s.avail_out);
    piece->adler = adler32_z(1, reinterpret_cast<const Bytef*>(text + from), size_t(to - from));
    piece->ok = ok;
    deflateEnd(&s);
}

} // namespace

struct GVMailCompressor::Private
{
    const char* text = nullptr;
    qsizetype capacity = 0;
    qsizetype slot = slotSize();
    QByteArray out;     // header, one slot per chunk, trailer
    std::vector<Piece> pieces;
    qsizetype started = 0;      // chunks handed to the pool
    qsizetype awaited = 0;      // of them, known finished
    QSemaphore finished;

    char* slotAt(qsizetype i) { return out.data() + headerSize + i * slot; }

    void waitAll()
    {
        finished.acquire(int(started - awaited));
        awaited = started;
    }
};

GVMailCompressor::GVMailCompressor(const char* text, qsizetype capacity)
    : d(std::make_unique<Private>())
{
    d->text = text;
    d->capacity = capacity;
    // Every full chunk, and the rest after them.
    const qsizetype count = capacity / chunkSize + 1;
    d->pieces.resize(size_t(count));
    d->out = QByteArray(headerSize + count * d->slot + trailerSize, Qt::Uninitialized);
}

GVMailCompressor::~GVMailCompressor()
{
    d->waitAll();
}

void GVMailCompressor::grown(qsizetype size)
{
    size = qMin(size, d->capacity);
    while ((d->started + 1) * chunkSize <= size) {
        const qsizetype i = d->started++;
        Private* p = d.get();
        pool().start([p, i] {
            deflatePiece(p->text, i * chunkSize, (i + 1) * chunkSize, false, p->slotAt(i), p->slot, &p->pieces[size_t(i)]);
            p->finished.release();
        });
    }
}

QByteArray GVMailCompressor::finish(qsizetype size)
{
    if (size > d->capacity || size > qsizetype(0xffffffffu)) {
        d->waitAll();
        return QByteArray();
    }
    grown(size);
    // The rest after the last full chunk (perhaps nothing) ends the stream.
    const qsizetype last = d->started;
    deflatePiece(d->text, last * chunkSize, size, true, d->slotAt(last), d->slot, &d->pieces[size_t(last)]);
    d->waitAll();
    // The pieces one after another: each moves towards the start, never over one not moved yet.
    char* base = d->out.data();
    qsizetype at = headerSize;
    uLong adler = 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const Piece& piece = d->pieces[size_t(i)];
        if (!piece.ok)
            return QByteArray();
        std::memmove(base + at, d->slotAt(i), size_t(piece.written));
        at += piece.written;
        const qsizetype length = (i < last ? chunkSize : size - last * chunkSize);
        adler = i == 0 ? piece.adler : adler32_combine(adler, piece.adler, z_off_t(length));
    }
    const auto bigEndian = [](char* to, quint32 value) {
        to[0] = char(value >> 24);
        to[1] = char(value >> 16);
        to[2] = char(value >> 8);
        to[3] = char(value);
    };
    bigEndian(base, quint32(size));
    // A zlib header: deflate with a 32 KB window, the fastest level, no dictionary.
    base[4] = char(0x78);
    base[5] = char(0x01);
    bigEndian(base + at, quint32(adler));
    QByteArray result = std::move(d->out);
    result.resize(at + trailerSize);
    result.squeeze();
    return result;
}
