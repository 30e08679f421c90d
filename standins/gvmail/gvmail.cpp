/*
 * Holds one e-mail message in one of two states. A composed message starts from its fields, and
 * its text is generated only when asked for; changing the charset, the recipient or the
 * attachments drops that text so that the next request builds it again. In a parsed message the
 * bytes lead: the fields are read out of them, and a new recipient or attachment rewrites the
 * bytes and parses them again. Nothing turns a parsed message back into a composed one.
 */
#include "gvmail.h"

#include "gvmailmime.h"
#include "gvmailparts.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextDocument>

using namespace GVMailMime;

struct GVMail::Private
{
    // A file waiting to be composed, held whole in memory. A parsed message does not use this
    // list: attach() puts the file straight into its bytes.
    struct Attachment
    {
        QString name;
        QString type;
        QByteArray data;
    };

    bool parsed = false;
    // Parsed: the message's own bytes. Composed: the last generated text, empty when stale.
    mutable QByteArray raw;
    // compressedData() and the text it was made from (shares raw's buffer while still current).
    mutable QByteArray compressed;
    mutable QByteArray compressedFrom;

    QString from, to, cc, bcc, subject, body;
    QString charset;        // composed: as asked; parsed: as declared by the text part
    QString readAs;         // parsed: charset chosen to read a mislabelled body
    QString contentType;    // parsed only
    QByteArray bodyBytes;   // parsed: the text part without its transfer encoding
    std::shared_ptr<const GVMailParts> parts;   // parsed: what reading the text told apart
    int format = 1;
    QDateTime date;
    mutable vmime::messageId messageId;    // made when first composed
    QList<Attachment> attachments;

    QString composedType() const
    {
        // With format 1 the body decides: "<b>Hi</b>" goes out as text/html, "Hi" as text/plain.
        // It is worked out anew on each call, so contentType() and compose() agree.
        const bool html = format == 2 || (format == 1 && Qt::mightBeRichText(body));
        return html ? QStringLiteral("text/html") : QStringLiteral("text/plain");
    }

    // The asked charset, or UTF-8 when it cannot carry the texts.
    QString effectiveCharset() const
    {
        const QString cs = charsetName(charset);
        // One charset serves the body and the headers, so a single text that does not fit moves
        // the whole message to UTF-8: with ISO-8859-1 asked for, a subject with "Łódź" is enough.
        for (const QString* text : {&body, &subject, &from, &to, &cc, &bcc}) {
            if (!representable(*text, cs))
                return QStringLiteral("UTF-8");
        }
        return cs;
    }

    static vmime::shared_ptr<vmime::attachment> makeAttachment(const Attachment& a)
    {
        vmime::word name(toStd(a.name.toUtf8()), vmime::charset(vmime::charsets::UTF_8));
        // A plain ASCII name goes out as typed, and readers take "=?...?=" in it for an encoded
        // word and decode it: "=?UTF-8?B?Li4vLi4veA==?=.txt" would arrive as "../../x.txt". Such a
        // name goes RFC 2231 encoded, which no reader decodes a second time. vmime encodes a value
        // that has a language; it writes the value without it.
        if (a.name.contains(QLatin1String("=?")))
            name.setLanguage("und");
        return vmime::make_shared<vmime::defaultAttachment>(
            vmime::make_shared<vmime::stringContentHandler>(toStd(a.data)),
            vmime::encoding(vmime::encodingTypes::BASE64), vmime::mediaType(a.type.toStdString()),
            vmime::text(), name);
    }

    QByteArray compose() const
    {
        const QString cs = effectiveCharset();
        // Encoded words in UTF-7 are read by almost nothing.
        const QString headerCs = cs == QLatin1String("UTF-7") ? QStringLiteral("UTF-8") : cs;
        auto msg = vmime::make_shared<vmime::message>();
        const auto header = msg->getHeader();
        const vmime::addressList fromList = toAddressList(from, headerCs);
        // Only the first address typed as the sender is used.
        if (fromList.getAddressCount() > 0)
            header->From()->setValue(*fromList.getAddressAt(0));
        const QList<QPair<const char*, const QString*>> lists = {
            {vmime::fields::TO, &to}, {vmime::fields::CC, &cc}, {vmime::fields::BCC, &bcc}};
        // getField() creates a field that is not there yet, so it is called only for a list with
        // addresses; an empty Cc leaves no Cc line behind.
        for (const auto& l : lists) {
            const vmime::addressList list = toAddressList(*l.second, headerCs);
            if (list.getAddressCount() > 0)
                header->getField(l.first)->setValue(list);
        }
        header->Subject()->setValue(toText(subject, headerCs));
        header->Date()->setValue(toDateTime(date));
        // The id is generated once and kept, so a message composed again after setTo() or attach()
        // still carries the same Message-ID.
        if (messageId.getLeft().empty())
            messageId = vmime::messageId::generateId();
        header->MessageId()->setValue(messageId);
        header->MimeVersion()->setValue(vmime::string("1.0"));
        // With attachments the text is the first part of a multipart/mixed body.
        auto textPart = attachments.isEmpty() ? vmime::shared_ptr<vmime::bodyPart>(msg)
                                              : vmime::make_shared<vmime::bodyPart>();
        // Without attachments textPart is the message itself, so its content type and transfer
        // encoding land in the main header; with them they belong to the separate part.
        textPart->getBody()->setContents(vmime::make_shared<vmime::stringContentHandler>(encode(body, cs)),
                                         vmime::mediaType(composedType().toStdString()),
                                         vmime::charset(cs.toStdString()),
                                         vmime::encoding(vmime::encodingTypes::QUOTED_PRINTABLE));
        if (!attachments.isEmpty()) {
            header->ContentType()->setValue(vmime::mediaType(vmime::mediaTypes::MULTIPART,
                                                             vmime::mediaTypes::MULTIPART_MIXED));
            msg->getBody()->appendPart(textPart);
        }
        for (const Attachment& a : attachments)
            vmime::attachmentHelper::addAttachment(msg, makeAttachment(a));
        return fromStd(msg->generate());
    }

    // Rebuilds the body from bodyBytes, which stay as they are, so the text can be read again in
    // another charset as often as needed.
    void decodeBody()
    {
        const QString cs = readAs.isEmpty() ? charset : readAs;
        body = decode(bodyBytes, cs);
        // Line ends are changed after decoding, since in UTF-16 the bytes of CR and LF are not
        // next to each other.
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }

    // Replaces everything read before, including the charset chosen by the user; callers that must
    // keep that choice save readAs and decode again. The raw bytes are stored before anything can
    // throw, so sendData() returns them even when reading fails part way.
    void parse(const QByteArray& data)
    {
        parsed = true;
        raw = data;
        from.clear(); to.clear(); cc.clear(); bcc.clear(); subject.clear(); body.clear();
        bodyBytes.clear();
        parts.reset();
        readAs.clear();
        // These defaults stand when the message declares nothing. The date stays null when there
        // is no Date header to read.
        charset = QStringLiteral("US-ASCII");
        contentType = QStringLiteral("text/plain");
        date = QDateTime();
        try {
            // Read in one pass over the bytes, however many parts and however deep: a message
            // from outside never costs more than reading it once, to receive or to show.
            parts = std::make_shared<const GVMailParts>(raw);
            const GVMailParts::Part& root = parts->parts().first();
            vmime::header header;
            header.parse(toStd(parts->header(0)));
            if (const auto value = header.findFieldValue<vmime::mailbox>(vmime::fields::FROM))
                from = fromMailbox(*value);
            if (const auto value = header.findFieldValue<vmime::addressList>(vmime::fields::TO))
                to = fromAddressList(*value);
            if (const auto value = header.findFieldValue<vmime::addressList>(vmime::fields::CC))
                cc = fromAddressList(*value);
            if (const auto value = header.findFieldValue<vmime::addressList>(vmime::fields::BCC))
                bcc = fromAddressList(*value);
            if (const auto value = header.findFieldValue<vmime::text>(vmime::fields::SUBJECT))
                subject = fromText(*value);
            if (const auto value = header.findFieldValue<vmime::datetime>(vmime::fields::DATE))
                date = fromDateTime(*value);
            // A negative index means there is no text to show. The body then stays empty and the
            // type is the root's own, for example application/pdf for a message that is just one
            // PDF.
            const int shown = parts->shownText();
            if (shown >= 0) {
                const GVMailParts::Part& part = parts->parts().at(shown);
                // A multipart that cannot be told apart reads as the plain text it is.
                contentType = part.typeGiven && !part.whole ? QString::fromLatin1(part.type)
                                                            : QStringLiteral("text/plain");
                if (!part.charset.isEmpty())
                    charset = charsetName(part.charset);
                bodyBytes = parts->content(shown);
            } else if (root.typeGiven) {
                contentType = QString::fromLatin1(root.type);
            }
        } catch (const std::exception&) {
            // Unreadable text: keep the bytes, show what was read.
        }
        decodeBody();
    }
};

GVMail::GVMail(GVMailBase*)
    : d(std::make_unique<Private>())
{
    initMailSystem();
    d->date = QDateTime::currentDateTime();
    // Dates in mail headers carry whole seconds, so the milliseconds are cut off: 14:03:27.482
    // becomes 14:03:27.000, which the written header can give back unchanged.
    d->date = d->date.addMSecs(-d->date.time().msec());
}

GVMail::GVMail(const QString& from, const QString& to, const QString& subject, const QString& body,
               int format, const QString& cc, const QString& bcc)
    : GVMail(nullptr)
{
    // Texts meant for headers pass through addressSafe() or headerSafe() first; the body is not a
    // header and is stored as given.
    d->from = addressSafe(from);
    d->to = addressSafe(to);
    d->subject = headerSafe(subject);
    d->cc = addressSafe(cc);
    d->bcc = addressSafe(bcc);
    d->body = body;
    d->format = format;
}

GVMail::~GVMail() = default;

void GVMail::initMailSystem()
{
    GVMailMime::initialise();
    qRegisterMetaType<GVMail*>("GVMail*");
}

QString GVMail::body() const
{
    return d->body;
}

// For a composed message this is the charset that will really be used, which may be UTF-8 even
// though setEncoding() asked for another.
QString GVMail::encoding() const
{
    if (d->parsed)
        return d->readAs.isEmpty() ? d->charset : d->readAs;
    return d->effectiveCharset();
}

void GVMail::setEncoding(const QString& encoding)
{
    if (d->parsed) {
        const QString cs = charsetName(encoding);
        // A blank name or "default" in any case drops the user's choice and goes back to the
        // charset declared by the message. Only the decoded body changes; the bytes, and so the
        // compressed copy, stay valid.
        const bool ownCharset = encoding.trimmed().isEmpty()
                                || encoding.trimmed().compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
        d->readAs = ownCharset ? QString() : cs;
        d->decodeBody();
        return;
    }
    d->charset = encoding;
    d->raw.clear();
}

void GVMail::setData(const QByteArray& data)
{
    d->parse(data);
}

// The compressed bytes must come from the same data, as the two are not compared here. Tying them
// to raw lets compressedData() return them without compressing again.
void GVMail::setReceivedData(const QByteArray& data, const QByteArray& compressed)
{
    d->parse(data);
    if (!compressed.isEmpty()) {
        d->compressed = compressed;
        d->compressedFrom = d->raw;
    }
}

void GVMail::copyFrom(const GVMail& other)
{
    if (&other == this)
        return;
    // A composed source is turned into text and parsed, so this object ends up parsed in either
    // case.
    if (!other.d->parsed) {
        setData(other.sendData());
        return;
    }
    Private& o = *other.d;
    d->parsed = true;
    // raw and compressedFrom go over together and still share one buffer, so a compressed copy
    // made by the source stays usable here.
    d->raw = o.raw;
    d->compressed = o.compressed;
    d->compressedFrom = o.compressedFrom;
    d->from = o.from;
    d->to = o.to;
    d->cc = o.cc;
    d->bcc = o.bcc;
    d->subject = o.subject;
    d->charset = o.charset;
    d->contentType = o.contentType;
    d->bodyBytes = o.bodyBytes;
    d->parts = o.parts;
    d->date = o.date;
    d->attachments.clear();
    d->readAs.clear();
    // The source's body can be taken over only if it was read in the declared charset. Otherwise
    // it is decoded again here, now that readAs is empty.
    if (o.readAs.isEmpty())
        d->body = o.body;
    else
        d->decodeBody();
}

std::shared_ptr<const GVMailParts> GVMail::parts() const
{
    return d->parts;
}

// Composes on the first call and keeps the result. If composing throws, the result is empty and
// the next call tries again.
QByteArray GVMail::sendData() const
{
    if (!d->parsed && d->raw.isEmpty()) {
        try {
            d->raw = d->compose();
        } catch (const std::exception&) {
            d->raw.clear();
        }
    }
    return d->raw;
}

QByteArray GVMail::compressedData() const
{
    const QByteArray text = sendData();
    // Comparing buffers instead of bytes makes the test cheap for large messages. compressedFrom
    // keeps the old buffer alive, so new text cannot turn up at the same address and pass for it.
    if (d->compressed.isEmpty() || !text.isSharedWith(d->compressedFrom)) {
        // The fastest level: a 50 MB attachment takes a fraction of the default's time, for a
        // few per cent more space; qUncompress reads every level.
        d->compressed = qCompress(text, 1);
        d->compressedFrom = text;
    }
    return d->compressed;
}

QString GVMail::contentType() const
{
    return d->parsed ? d->contentType : d->composedType();
}

int GVMail::getMemSize() const
{
    // Composes the message if that is still to be done. Sizes beyond int are capped: 3 GB is
    // reported as 2147483647.
    return int(qMin<qsizetype>(sendData().size(), INT_MAX));
}

QString GVMail::from() const
{
    return d->from;
}

QString GVMail::to() const
{
    return d->to;
}

void GVMail::setTo(const QString& to)
{
    const QString safe = addressSafe(to);
    if (!d->parsed) {
        d->to = safe;
        d->raw.clear();
        return;
    }
    // Built before the message is touched, so a failure leaves it unchanged. It stays empty when
    // the list holds no address.
    QByteArray field;
    try {
        const vmime::addressList list = toAddressList(safe, QStringLiteral("UTF-8"));
        if (list.getAddressCount() > 0) {
            auto f = vmime::headerFieldFactory::getInstance()->create(vmime::fields::TO);
            f->setValue(list);
            field = fromStd(f->generate());
        }
    } catch (const std::exception&) {
        return;
    }
    // parse() clears the chosen charset, so it is put back and the body decoded with it once more.
    const QString keepReadAs = d->readAs;
    d->parse(replaceHeader(d->raw, QStringLiteral("To"), field));
    d->readAs = keepReadAs;
    d->decodeBody();
}

QString GVMail::subject() const
{
    return d->subject;
}

QString GVMail::cc() const
{
    return d->cc;
}

QString GVMail::bcc() const
{
    return d->bcc;
}

QDateTime GVMail::date() const
{
    return d->date;
}

bool GVMail::attach(const QString& path, bool)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Private::Attachment a;
    a.name = headerSafe(QFileInfo(path).fileName());
    a.type = QMimeDatabase().mimeTypeForFile(path).name();
    a.data = file.readAll();
    // A read that broke off is refused here, before half a file can enter the message.
    if (file.error() != QFileDevice::NoError)
        return false;
    if (!d->parsed) {
        d->attachments << a;
        d->raw.clear();
        return true;
    }
    // vmime works on its own copy, so an exception while it parses or generates leaves this
    // message as it was. The text is written afresh as a whole, so raw no longer holds exactly the
    // bytes received.
    try {
        auto msg = vmime::make_shared<vmime::message>();
        msg->parse(toStd(d->raw));
        vmime::attachmentHelper::addAttachment(msg, Private::makeAttachment(a));
        const QString keepReadAs = d->readAs;
        d->parse(fromStd(msg->generate()));
        d->readAs = keepReadAs;
        d->decodeBody();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
