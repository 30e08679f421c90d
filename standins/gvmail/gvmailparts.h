#ifndef GVMAILPARTS_H
#define GVMAILPARTS_H

#include "gvmailglobal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The parts of a raw message text, told apart in one pass over its bytes whatever their number,
// size or nesting: a message from outside costs a reader no more than reading it once. A
// multipart nested deeper than maxDepth is one part of its own, kept whole with its inner parts,
// and so is the rest of a message past its first maxParts parts.
class GVMAIL_EXPORT GVMailParts
{
public:
    struct Part
    {
        qsizetype headerFrom = 0;   // header: [headerFrom, bodyFrom), its closing blank line included
        qsizetype bodyFrom = 0;     // body: [bodyFrom, to)
        qsizetype to = 0;
        int parent = -1;
        int depth = 0;
        QByteArray type;            // "major/minor" in lower case; text/plain where none is given
        bool typeGiven = false;
        QString charset;            // as the header declares it; empty where it does not
        QByteArray transferEncoding;
        QString fileName;           // the name the header gives, decoded
        bool hasTypeName = false;
        QByteArray disposition;     // lower case; empty where none is given
        bool hasContentId = false;  // Content-ID or Content-Location: an object the text refers to
        bool container = false;     // a multipart whose parts follow it in the list
        bool whole = false;         // a multipart read as one part: nested too deep, or no boundary
    };

    static constexpr int maxDepth = 32;
    // Beyond this many parts the rest of the text is one more part, kept whole.
    static constexpr int maxParts = 10000;

    explicit GVMailParts(const QByteArray& raw);
    ~GVMailParts();

    const QByteArray& raw() const;
    // In the order of the text; the message itself is the first.
    const QList<Part>& parts() const;
    // The text a reader shows (the richest of the first level that holds text), or -1.
    int shownText() const;
    // The parts offered as files: attachments, objects no text refers to, and parts kept whole.
    QList<int> attachments() const;
    // A part's body without its transfer encoding; a part kept whole gives its whole text.
    QByteArray content(int part) const;
    // The size of content(): a file sent base64 is measured without being decoded, its
    // characters counted as the decoder takes them (a part in another encoding,
    // quoted-printable text as a rule, is decoded to be measured).
    qsizetype contentSize(int part) const;
    QByteArray header(int part) const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILPARTS_H
