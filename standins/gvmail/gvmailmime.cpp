/*
 * Converts text, addresses and dates between Qt and vmime, and edits header fields in raw
 * messages. Outgoing text passes through encode(), which toText() wraps as a header word; incoming
 * text passes through decode() or fromText(). Typed address lists are cleaned by addressSafe() and
 * parsed in toAddressList(), on which addrSpecs() builds, while fromAddressList() writes lists
 * back through fromMailbox(). The conversions share no state; only the platform handler does, and
 * initialise() must install it before vmime needs one.
 */
#include "gvmailmime.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

#include <mutex>
#include <vmime/platforms/posix/posixHandler.hpp>

namespace {

// The spellings charsetName() hands out. decode() compares "UTF-8" and "US-ASCII" with case, so
// its fast path depends on them.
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
    // The static casts below rely on this test. A group is flattened into its mailboxes and its
    // own name is dropped.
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
        // Threads may ask at the same moment: one does the lookup, the others wait for it and then
        // read the finished string.
        std::call_once(m_once, [this] { m_hostName = posixHandler::getHostName(); });
        return m_hostName;
    }

private:
    mutable std::once_flag m_once;
    // Mutable, like the flag, because the overridden method is const and fills it on first use.
    mutable vmime::string m_hostName;
};

} // namespace

void GVMailMime::initialise()
{
    static std::once_flag once;
    // Once only: a second handler would start with an empty cache and look the host name up again.
    std::call_once(once, [] { vmime::platform::setHandler<CachingPlatformHandler>(); });
}

QString GVMailMime::headerSafe(const QString& value)
{
    QString s = value;
    // The pair goes first, so that "a\r\nb" gives one blank; the single replacements below would
    // make two.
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
    // An unknown name is passed on trimmed; whether it can be used shows only when vmime converts
    // with it.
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
        // A failed conversion gives the UTF-8 bytes and no error; a caller that must know
        // beforehand asks representable().
        return toStd(utf8);
    }
}

QString GVMailMime::decode(const vmime::string& bytes, const QString& charset)
{
    // The byte array only borrows the string's memory, which is enough because the QString
    // returned owns its text.
    return decode(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), charset);
}

QString GVMailMime::decode(const QByteArray& bytes, const QString& charset)
{
    // Text that is UTF-8 already reads the same without the library's conversion streams, many
    // times faster: a body of some megabytes is read in a few milliseconds.
    const auto ascii = [&bytes] {
        return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    };
    if ((charset == QLatin1String("UTF-8") && bytes.isValidUtf8()) || (charset == QLatin1String("US-ASCII") && ascii()))
        return QString::fromUtf8(bytes);
    try {
        vmime::string out;
        vmime::charset::convert(toStd(bytes), out, vmime::charset(charset.toStdString()),
                                vmime::charset(vmime::charsets::UTF_8));
        return QString::fromUtf8(fromStd(out));
    } catch (const vmime::exception&) {
        // Nothing is thrown to the caller: with an unusable charset the bytes are read as UTF-8,
        // invalid ones becoming replacement characters.
        return QString::fromUtf8(bytes);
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
        // A converter may replace a character the charset lacks without throwing, so only text
        // that comes back equal counts as representable.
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
            // Stateless, so that a sequence cut off at the end of the word counts as an error
            // instead of waiting for more bytes.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString s = utf8(bytes);
            // A lone byte 0xB3, for example, is not valid UTF-8 and reads as "ł" in ISO-8859-2.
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
        // Backslashes before quotes: the other way round, the backslash put before each quote
        // would itself be doubled.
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
    // Nothing but blanks and line breaks may still leave commas here; those go to the parser, and
    // entries without an address are dropped below.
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
            // Entries without an address are skipped silently, so the result may be shorter than
            // the typed list, or empty.
            if (!box || box->getEmail().isEmpty())
                continue;
            // Typed text is UTF-8; the name's words carry no charset of their own yet.
            const QString name = QString::fromUtf8(fromStd(box->getName().getWholeBuffer())).trimmed();
            // The mailbox is built anew so that its name is encoded in, and labelled with, the
            // charset asked for.
            result.appendAddress(vmime::make_shared<vmime::mailbox>(
                name.isEmpty() ? vmime::text() : toText(name, charset), box->getEmail()));
        }
    }
    return result;
}

QStringList GVMailMime::addrSpecs(const QString& list)
{
    QStringList out;
    // The charset affects only the names, which are not used here.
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
    // A date or time out of range gives a null QDateTime, which callers can test with isValid().
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // vmime counts the zone in minutes, QTimeZone in seconds: +0200 is 120, hence 7200. The
    // instant stays the same in local time.
    return QDateTime(date, time, QTimeZone(value.getZone() * 60)).toLocalTime();
}

vmime::datetime GVMailMime::toDateTime(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    // The offset is the one in force at that date, daylight saving included, turned from seconds
    // into minutes: 7200 gives 120.
    return vmime::datetime(local.date().year(), local.date().month(), local.date().day(),
                           local.time().hour(), local.time().minute(), local.time().second(),
                           local.offsetFromUtc() / 60);
}

QByteArray GVMailMime::replaceHeader(const QByteArray& raw, const QString& name, const QByteArray& fieldText)
{
    // Only the header block is parsed: the body may be megabytes of attachments.
    qsizetype end = raw.size();
    // The earlier blank line wins, whichever line ends it has; with neither, the whole text counts
    // as header.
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
        // Parsing began at the start of raw, so these offsets hold in raw as well.
        if (QString::fromStdString(field->getName()).compare(name, Qt::CaseInsensitive) == 0)
            ranges << Range{qsizetype(field->getParsedOffset()), qsizetype(field->getParsedLength())};
    }
    QByteArray out = raw;
    const QByteArray eol = raw.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    // From the last field to the first: with fields at 10 and 50, changing the one at 50 leaves
    // offset 10 valid.
    for (int i = int(ranges.size()) - 1; i >= 0; --i) {
        const Range r = ranges.at(i);
        // Index 0 is the field's first occurrence; it alone takes the new text, and later
        // duplicates are removed.
        if (i == 0 && !fieldText.isEmpty())
            out.replace(r.from, r.length, fieldText + eol);
        else
            out.remove(r.from, r.length);
    }
    // A field not there yet goes to the very top, where no search for the header's end is needed.
    if (ranges.isEmpty() && !fieldText.isEmpty())
        out.prepend(fieldText + eol);
    return out;
}
