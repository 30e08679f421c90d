#include "gvmailmime.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

#include <mutex>
#include <vmime/contentTypeField.hpp>
#include <vmime/platforms/posix/posixHandler.hpp>

namespace {

const char* const knownCharsets[] = {
    "ISO-8859-2", "Windows-1250", "UTF-8", "UTF-7", "ISO-8859-13", "ISO-8859-4", "KOI8-R",
    "ISO-8859-5", "Windows-1251", "KOI8-U", "ISO-8859-7", "ISO-8859-1", "ISO-8859-15",
    "US-ASCII"};

// Characters that need the display name quoted so that the list reads back the same.
bool needsQuotes(const QString& name)
{
    for (const QChar c : name) {
        if (QStringLiteral(",;<>@\"()[]:\\.").contains(c))
            return true;
    }
    return false;
}

void appendMailboxes(const vmime::address& address, QStringList& out)
{
    if (address.isGroup()) {
        const auto& group = static_cast<const vmime::mailboxGroup&>(address);
        for (size_t i = 0; i < group.getMailboxCount(); ++i)
            out << GVMailMime::fromMailbox(*group.getMailboxAt(i));
    } else {
        out << GVMailMime::fromMailbox(static_cast<const vmime::mailbox&>(address));
    }
}


// vmime asks for the host name for every Message-ID and every EHLO, and each answer costs a
// resolver round (hosts and services files read anew); the name is looked up once.
class CachingPlatformHandler : public vmime::platforms::posix::posixHandler
{
public:
    const vmime::string getHostName() const override
    {
        std::call_once(m_once, [this] { m_hostName = posixHandler::getHostName(); });
        return m_hostName;
    }

private:
    mutable std::once_flag m_once;
    mutable vmime::string m_hostName;
};

// A part's body shorter than this is kept in an outline: leaving it out would save little.
constexpr qsizetype outlineKeep = 16 * 1024;
// Deeper nesting than this is no message a person sent.
constexpr int outlineDepth = 32;

// The byte ranges of the bodies the outline of part [from, to) of raw leaves out, added to cut;
// false where the part's structure is not plain enough to tell its parts apart for certain.
bool outlineCuts(const QByteArray& raw, qsizetype from, qsizetype to, int depth, QList<QPair<qsizetype, qsizetype>>* cut)
{
    if (depth > outlineDepth)
        return false;
    const char* text = raw.constData();
    // The header ends with the first empty line; a part may have none.
    qsizetype bodyStart = -1;
    for (qsizetype at = from; at < to && bodyStart < 0;) {
        if (text[at] == '\n')
            bodyStart = at + 1;
        else if (text[at] == '\r' && at + 1 < to && text[at + 1] == '\n')
            bodyStart = at + 2;
        const void* eol = std::memchr(text + at, '\n', size_t(to - at));
        if (!eol)
            break;
        at = static_cast<const char*>(eol) - text + 1;
    }
    if (bodyStart < 0)
        return true;    // all header
    vmime::header header;
    header.parse(vmime::string(text + from, size_t(bodyStart - from)));
    const auto field = vmime::dynamicCast<vmime::contentTypeField>(header.findField(vmime::fields::CONTENT_TYPE));
    const auto type = field ? field->getValue<vmime::mediaType>() : nullptr;
    const QByteArray major = type ? QByteArray::fromStdString(type->getType()).toLower() : QByteArrayLiteral("text");
    if (major != "multipart") {
        // Text is what a reader shows, and an enclosed message is read as a part of its own.
        if (major != "text" && major != "message" && to - bodyStart > outlineKeep)
            cut->append(qMakePair(bodyStart, to));
        return true;
    }
    // The parts of a multipart body are told apart by their delimiter lines; the boundary found
    // anywhere else (a delimiter padded, or the prefix of a longer word) leaves it to the library.
    if (!field->hasBoundary())
        return false;
    const QByteArray boundary = QByteArray::fromStdString(field->getBoundary());
    if (boundary.isEmpty())
        return false;
    qsizetype partStart = -1;
    const auto find = [&](qsizetype from) -> qsizetype {
        const void* at = from < to ? ::memmem(text + from, size_t(to - from), boundary.constData(), size_t(boundary.size()))
                                   : nullptr;
        return at ? static_cast<const char*>(at) - text : -1;
    };
    for (qsizetype at = find(bodyStart); at >= 0; at = find(at + 1)) {
        if (at - bodyStart < 2 || at < 3 || raw.mid(at - 3, 3) != "\n--")
            return false;
        qsizetype after = at + boundary.size();
        const bool closing = raw.mid(after, 2) == "--";
        if (!closing && after < to && text[after] != '\r' && text[after] != '\n')
            return false;
        // The part before it ends where the line break before the delimiter starts.
        if (partStart >= 0) {
            const qsizetype partEnd = at - 3 - (at >= 4 && text[at - 4] == '\r' ? 1 : 0);
            if (partEnd < partStart || !outlineCuts(raw, partStart, partEnd, depth + 1, cut))
                return false;
        }
        if (closing)
            return true;    // the epilogue is kept as it is
        if (raw.mid(after, 2) == "\r\n")
            after += 2;
        else if (after < to && text[after] == '\n')
            after += 1;
        else
            return false;
        partStart = after;
    }
    // No closing delimiter: the library reads a last part to the end.
    return false;
}

} // namespace

void GVMailMime::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { vmime::platform::setHandler<CachingPlatformHandler>(); });
}

QString GVMailMime::headerSafe(const QString& value)
{
    QString s = value;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.remove(QChar(0));
    return s;
}

QString GVMailMime::addressSafe(const QString& value)
{
    QString s = value;
    s.replace(QLatin1String("\r\n"), QLatin1String(", "));
    s.replace(QLatin1Char('\r'), QLatin1String(", "));
    s.replace(QLatin1Char('\n'), QLatin1String(", "));
    s.remove(QChar(0));
    return s;
}

QString GVMailMime::charsetName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UTF-8");
    for (const char* known : knownCharsets) {
        if (n.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QLatin1String(known);
    }
    return n;
}

vmime::string GVMailMime::encode(const QString& text, const QString& charset)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        vmime::string out;
        vmime::charset::convert(toStd(utf8), out, vmime::charset(vmime::charsets::UTF_8),
                                vmime::charset(charset.toStdString()));
        return out;
    } catch (const vmime::exception&) {
        return toStd(utf8);
    }
}

QString GVMailMime::decode(const vmime::string& bytes, const QString& charset)
{
    try {
        vmime::string out;
        vmime::charset::convert(bytes, out, vmime::charset(charset.toStdString()),
                                vmime::charset(vmime::charsets::UTF_8));
        return QString::fromUtf8(fromStd(out));
    } catch (const vmime::exception&) {
        return QString::fromUtf8(fromStd(bytes));
    }
}

bool GVMailMime::representable(const QString& text, const QString& charset)
{
    if (text.isEmpty())
        return true;
    try {
        vmime::string encoded;
        vmime::charset::convert(toStd(text.toUtf8()), encoded, vmime::charset(vmime::charsets::UTF_8),
                                vmime::charset(charset.toStdString()));
        vmime::string back;
        vmime::charset::convert(encoded, back, vmime::charset(charset.toStdString()),
                                vmime::charset(vmime::charsets::UTF_8));
        return QString::fromUtf8(fromStd(back)) == text;
    } catch (const vmime::exception&) {
        return false;
    }
}

QString GVMailMime::fromText(const vmime::text& text)
{
    QString out;
    for (size_t i = 0; i < text.getWordCount(); ++i) {
        const auto word = text.getWordAt(i);
        const QByteArray bytes = fromStd(word->getBuffer());
        const bool eightBit = std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
        // Many mailers put raw UTF-8 (or a local code page) into headers without saying so.
        if (eightBit && word->getCharset() == vmime::charset(vmime::charsets::US_ASCII)) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString s = utf8(bytes);
            out += utf8.hasError() ? decode(word->getBuffer(), QStringLiteral("ISO-8859-2")) : s;
        } else {
            out += QString::fromUtf8(fromStd(word->getConvertedText(vmime::charset(vmime::charsets::UTF_8))));
        }
    }
    return out;
}

vmime::text GVMailMime::toText(const QString& value, const QString& charset)
{
    // One word: split into words, blanks between encoded and plain words get lost on reading.
    return vmime::text(vmime::word(encode(value, charset), vmime::charset(charset.toStdString())));
}

QString GVMailMime::fromMailbox(const vmime::mailbox& mailbox)
{
    const QString address = QString::fromUtf8(fromStd(mailbox.getEmail().toString()));
    QString name = fromText(mailbox.getName()).trimmed();
    if (name.isEmpty())
        return address;
    if (needsQuotes(name)) {
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        name.replace(QLatin1Char('"'), QLatin1String("\\\""));
        name = QLatin1Char('"') + name + QLatin1Char('"');
    }
    return name + QLatin1String(" <") + address + QLatin1Char('>');
}

QString GVMailMime::fromAddressList(const vmime::addressList& list)
{
    QStringList out;
    for (size_t i = 0; i < list.getAddressCount(); ++i)
        appendMailboxes(*list.getAddressAt(i), out);
    return out.join(QLatin1String(", "));
}

vmime::addressList GVMailMime::toAddressList(const QString& list, const QString& charset)
{
    vmime::addressList parsed;
    vmime::addressList result;
    const QString clean = addressSafe(list).trimmed();
    if (clean.isEmpty())
        return result;
    parsed.parse(toStd(clean.toUtf8()));
    for (size_t i = 0; i < parsed.getAddressCount(); ++i) {
        std::vector<vmime::shared_ptr<vmime::mailbox>> boxes;
        const auto address = parsed.getAddressAt(i);
        if (address->isGroup()) {
            const auto group = vmime::dynamicCast<vmime::mailboxGroup>(address);
            for (size_t j = 0; j < group->getMailboxCount(); ++j)
                boxes.push_back(group->getMailboxAt(j));
        } else {
            boxes.push_back(vmime::dynamicCast<vmime::mailbox>(address));
        }
        for (const auto& box : boxes) {
            if (!box || box->getEmail().isEmpty())
                continue;
            // Typed text is UTF-8; the name's words carry no charset of their own yet.
            const QString name = QString::fromUtf8(fromStd(box->getName().getWholeBuffer())).trimmed();
            result.appendAddress(vmime::make_shared<vmime::mailbox>(
                name.isEmpty() ? vmime::text() : toText(name, charset), box->getEmail()));
        }
    }
    return result;
}

QStringList GVMailMime::addrSpecs(const QString& list)
{
    QStringList out;
    const vmime::addressList parsed = toAddressList(list, QStringLiteral("UTF-8"));
    for (size_t i = 0; i < parsed.getAddressCount(); ++i) {
        const auto box = vmime::dynamicCast<const vmime::mailbox>(parsed.getAddressAt(i));
        if (box)
            out << QString::fromUtf8(fromStd(box->getEmail().toString()));
    }
    return out;
}

QDateTime GVMailMime::fromDateTime(const vmime::datetime& value)
{
    const QDate date(value.getYear(), value.getMonth(), value.getDay());
    const QTime time(value.getHour(), value.getMinute(), value.getSecond());
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, QTimeZone(value.getZone() * 60)).toLocalTime();
}

vmime::datetime GVMailMime::toDateTime(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    return vmime::datetime(local.date().year(), local.date().month(), local.date().day(),
                           local.time().hour(), local.time().minute(), local.time().second(),
                           local.offsetFromUtc() / 60);
}

QByteArray GVMailMime::outline(const QByteArray& raw)
{
    QList<QPair<qsizetype, qsizetype>> cut;
    try {
        if (!outlineCuts(raw, 0, raw.size(), 0, &cut) || cut.isEmpty())
            return QByteArray();
    } catch (const std::exception&) {
        return QByteArray();    // the whole message then, as the library reads it
    }
    qsizetype size = raw.size();
    for (const auto& c : std::as_const(cut))
        size -= c.second - c.first;
    QByteArray out;
    out.reserve(size);
    qsizetype at = 0;
    for (const auto& c : std::as_const(cut)) {
        out.append(raw.constData() + at, c.first - at);
        at = c.second;
    }
    out.append(raw.constData() + at, raw.size() - at);
    return out;
}

QByteArray GVMailMime::replaceHeader(const QByteArray& raw, const QString& name, const QByteArray& fieldText)
{
    // Only the header block is parsed: the body may be megabytes of attachments.
    qsizetype end = raw.size();
    for (const char* blank : {"\r\n\r\n", "\n\n"}) {
        const qsizetype at = raw.indexOf(blank);
        if (at >= 0)
            end = qMin(end, at + qsizetype(qstrlen(blank)));
    }
    vmime::header header;
    header.parse(vmime::string(raw.constData(), size_t(end)));
    struct Range { qsizetype from; qsizetype length; };
    QList<Range> ranges;
    for (const auto& field : header.getFieldList()) {
        if (QString::fromStdString(field->getName()).compare(name, Qt::CaseInsensitive) == 0)
            ranges << Range{qsizetype(field->getParsedOffset()), qsizetype(field->getParsedLength())};
    }
    QByteArray out = raw;
    const QByteArray eol = raw.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (int i = int(ranges.size()) - 1; i >= 0; --i) {
        const Range r = ranges.at(i);
        if (i == 0 && !fieldText.isEmpty())
            out.replace(r.from, r.length, fieldText + eol);
        else
            out.remove(r.from, r.length);
    }
    if (ranges.isEmpty() && !fieldText.isEmpty())
        out.prepend(fieldText + eol);
    return out;
}
