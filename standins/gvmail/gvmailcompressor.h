#ifndef GVMAILCOMPRESSOR_H
#define GVMAILCOMPRESSOR_H

// Compresses a large message while it is still arriving. Internal to the library.

#include <QByteArray>
#include <memory>

// Makes the form qCompress gives (the text's length, big-endian, then one zlib stream) of a text
// that grows in a buffer that does not move: every chunk the text holds whole is deflated on a
// pool thread at once, primed with the end of the chunk before it and ended on a byte boundary,
// so the pieces joined make one deflate stream, which qUncompress reads as any other.
class GVMailCompressor
{
public:
    // A text of at least this size is worth compressing in chunks.
    static constexpr qsizetype minimumSize = 2 * 1024 * 1024;

    // text holds up to capacity bytes and stays where it is until finish() or the destructor.
    GVMailCompressor(const char* text, qsizetype capacity);
    // Waits for the chunks in work.
    ~GVMailCompressor();

    // The text holds size bytes now.
    void grown(qsizetype size);
    // The whole text holds size bytes: its compressed form, or empty where it could not be made
    // (the text outgrew the buffer): qCompress then.
    QByteArray finish(qsizetype size);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILCOMPRESSOR_H
