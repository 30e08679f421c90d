#include "gvmailparts.h"

#include "gvmailtesting.h"

#include <QHash>

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <vmime/contentDispositionField.hpp>
#include <vmime/contentTypeField.hpp>
#include <vmime/vmime.hpp>

namespace {

enum class State {
    Header,     // before the blank line that ends the part's header
    Body,       // a part's body, or a multipart's between two delimiters
    Preamble,   // a multipart's before its first delimiter
    Epilogue    // a multipart's after its closing delimiter
};

struct Open
{
    int part;
    State state;
    QByteArray boundary;    // a multipart whose delimiters are still looked for
};

QString wordText(const vmime::word& w)
{
    const vmime::string s = w.getConvertedText(vmime::charset(vmime::charsets::UTF_8));
    return QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
}

bool isTokenChar(char c)
{
    return c > ' ' && c < 127 && !std::strchr("()<>@,;:\\\"/[]?=", c);
}

// A header field's value read as "token[/token] *(; attribute=value)", blanks between its
// parts; false where it is written otherwise.
class PlainValue
{
public:
    explicit PlainValue(QByteArrayView text) : m_text(text) {}

    bool read(bool mediaType)
    {
        skipBlanks();
        m_name = token();
        if (m_name.isEmpty())
            return false;
        if (mediaType) {
            // Written "type/subtype", without blanks (the library reads a blank there otherwise).
            if (!take('/'))
                return false;
            const QByteArray sub = token();
            if (sub.isEmpty())
                return false;
            m_name += '/' + sub;
        }
        m_name = m_name.toLower();
        for (;;) {
            skipBlanks();
            if (m_at == m_text.size())
                return true;
            if (!take(';'))
                return false;
            skipBlanks();
            if (m_at == m_text.size())
                return true;
            const QByteArray attribute = token().toLower();
            skipBlanks();
            // RFC 2231 forms (name*=, name*0=) are the library's.
            if (attribute.isEmpty() || attribute.contains('*') || !take('='))
                return false;
            skipBlanks();
            QByteArray value;
            if (take('"')) {
                const qsizetype end = m_text.indexOf('"', m_at);
                if (end < 0)
                    return false;
                value = m_text.sliced(m_at, end - m_at).toByteArray();
                m_at = end + 1;
            } else {
                value = token();
            }
            if (m_parameters.contains(attribute))
                return false;
            m_parameters.insert(attribute, value);
        }
    }

    const QByteArray& name() const { return m_name; }
    bool has(const char* attribute) const { return m_parameters.contains(QByteArray(attribute)); }
    QString parameter(const char* attribute) const
    {
        return QString::fromLatin1(m_parameters.value(QByteArray(attribute))).trimmed();
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    bool take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    QByteArray token()
    {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && isTokenChar(m_text[m_at]))
            ++m_at;
        return m_text.sliced(from, m_at - from).toByteArray();
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
    QByteArray m_name;
    QHash<QByteArray, QByteArray> m_parameters;
};

// The header of a part that is no multipart, read without the library where it is written
// plainly: printable ASCII, no encoded word, comment or quoted pair, each field of the content
// once, values as tokens and quoted strings. A message of thousands of files is read in a
// fraction of the time; false (nothing set) where the library must read the header.
bool readPlainHeader(const char* text, qsizetype size, GVMailParts::Part& p)
{
    bool quoted = false;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = uchar(text[i]);
        if (c == '"')
            quoted = !quoted;
        if ((c < ' ' && c != '\t' && c != '\r' && c != '\n') || c > '~' || c == '\\' || (c == '(' && !quoted)
            || (c == '=' && i + 1 < size && text[i + 1] == '?'))
            return false;
    }
    const QByteArrayView header(text, size);
    // The boundary of a multipart is the library's to read.
    if (header.toByteArray().toLower().contains("multipart"))
        return false;
    // Fields unfolded: a line beginning with a blank continues the one before.
    QList<QByteArray> fields;
    for (qsizetype at = 0; at < size;) {
        qsizetype end = header.indexOf('\n', at);
        const qsizetype next = end < 0 ? size : end + 1;
        if (end < 0)
            end = size;
        if (end > at && text[end - 1] == '\r')
            --end;
        const QByteArrayView line = header.sliced(at, end - at);
        if (!line.isEmpty()) {
            if (line[0] == ' ' || line[0] == '\t') {
                if (fields.isEmpty())
                    return false;
                fields.last() += line.toByteArray();
            } else {
                fields.append(line.toByteArray());
            }
        }
        at = next;
    }
    QByteArray type, encoding, disposition;
    bool hasType = false, hasEncoding = false, hasDisposition = false, hasId = false;
    for (const QByteArray& field : std::as_const(fields)) {
        const qsizetype colon = field.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray name = field.left(colon).toLower();
        for (const char c : name) {
            if (!isTokenChar(c))
                return false;
        }
        const QByteArray value = field.mid(colon + 1);
        const auto once = [](bool& seen) { return !std::exchange(seen, true); };
        if (name == "content-type") {
            if (!once(hasType))
                return false;
            type = value;
        } else if (name == "content-transfer-encoding") {
            if (!once(hasEncoding))
                return false;
            encoding = value;
        } else if (name == "content-disposition") {
            if (!once(hasDisposition))
                return false;
            disposition = value;
        } else if (name == "content-id" || name == "content-location") {
            hasId = true;
        }
    }
    PlainValue contentType(type);
    PlainValue contentEncoding(encoding);
    PlainValue contentDisposition(disposition);
    if ((hasType && !contentType.read(true)) || (hasEncoding && !contentEncoding.read(false))
        || (hasDisposition && !contentDisposition.read(false)))
        return false;
    if (hasType) {
        p.type = contentType.name();
        p.typeGiven = true;
        if (contentType.has("charset"))
            p.charset = contentType.parameter("charset");
        if (contentType.has("name")) {
            p.hasTypeName = true;
            p.fileName = contentType.parameter("name");
        }
    }
    if (hasEncoding)
        p.transferEncoding = contentEncoding.name();
    if (hasDisposition) {
        p.disposition = contentDisposition.name();
        const QString name = contentDisposition.parameter("filename");
        if (!name.isEmpty())
            p.fileName = name;
    }
    p.hasContentId = hasId;
    return true;
}

// What the part's header says of its content; the boundary of a multipart goes to boundary.
void readHeader(const QByteArray& raw, GVMailParts::Part& p, QByteArray* boundary)
{
    const qsizetype size = p.bodyFrom - p.headerFrom;
    GVMailTesting::noteRead(quint64(size));
    // No field: nothing to parse (a message of many empty parts costs no library call for each).
    if (std::memchr(raw.constData() + p.headerFrom, ':', size_t(size)) == nullptr)
        return;
    if (!GVMailTesting::libraryReadsHeaders() && readPlainHeader(raw.constData() + p.headerFrom, size, p))
        return;
    try {
        vmime::header header;
        header.parse(vmime::string(raw.constData() + p.headerFrom, size_t(size)));
        if (const auto ct = header.findField<vmime::contentTypeField>(vmime::fields::CONTENT_TYPE)) {
            if (const auto type = ct->getValue<vmime::mediaType>(); type && !type->getType().empty()) {
                p.type = QByteArray::fromStdString(type->getType() + '/' + type->getSubType()).toLower();
                p.typeGiven = true;
            }
            if (ct->hasCharset())
                p.charset = QString::fromStdString(ct->getCharset().getName());
            if (ct->hasBoundary())
                *boundary = QByteArray::fromStdString(ct->getBoundary());
            if (const auto name = ct->findParameter("name")) {
                p.hasTypeName = true;
                p.fileName = wordText(name->getValue());
            }
        }
        if (const auto cte = header.findFieldValue<vmime::encoding>(vmime::fields::CONTENT_TRANSFER_ENCODING))
            p.transferEncoding = QByteArray::fromStdString(cte->getName()).toLower();
        if (const auto cd = header.findField<vmime::contentDispositionField>(vmime::fields::CONTENT_DISPOSITION)) {
            if (const auto value = cd->getValue<vmime::contentDisposition>())
                p.disposition = QByteArray::fromStdString(value->getName()).toLower();
            if (cd->hasFilename()) {
                const QString name = wordText(cd->getFilename());
                if (!name.isEmpty())
                    p.fileName = name;
            }
        }
        p.hasContentId = header.hasField(vmime::fields::CONTENT_ID) || header.hasField(vmime::fields::CONTENT_LOCATION);
    } catch (const std::exception&) {
        // An unreadable header: the part reads as text, as one without a header would.
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Quoted-printable undone as the library undoes it ("=" and a line break is no byte, "=XY" the
// byte XY, a hexadecimal digit it does not know counting as 0, an "=" cut off by the end nothing),
// in one pass many times faster than its streams.
QByteArray decodeQuotedPrintable(const char* text, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    char* to = out.data();
    for (qsizetype i = 0; i < size;) {
        const char c = text[i++];
        if (c != '=') {
            *to++ = c;
            continue;
        }
        if (i == size)
            break;
        const char first = text[i++];
        if (first == '\r') {
            if (i < size)
                ++i;
            continue;
        }
        if (first == '\n')
            continue;
        if (i == size)
            break;
        *to++ = char(hexValue(first) * 16 + hexValue(text[i++]));
    }
    out.truncate(to - out.constData());
    return out;
}

// The size of what QByteArray::fromBase64() (errors ignored, as content() decodes) makes of
// text, counted without decoding it: the decoder skips every character outside the alphabet
// (line ends, blanks, stray and 8-bit bytes, "=" wherever it stands) and decodes the others as
// one run of six bits each, a byte of each whole eight.
qsizetype base64DecodedSize(const char* text, qsizetype size)
{
    static constexpr auto alphabet = [] {
        std::array<bool, 256> in{};
        for (int c = 0; c < 256; ++c)
            in[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                            || c == '/';
        return in;
    }();
    qsizetype characters = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: a file of many megabytes is listed as fast as its parts are read.
    // Compared as signed bytes, so that none from 0x80 up falls in a range.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    const __m128i beforeA = _mm_set1_epi8('a' - 1), afterZ = _mm_set1_epi8('z' + 1);
    const __m128i before0 = _mm_set1_epi8('0' - 1), after9 = _mm_set1_epi8('9' + 1);
    const __m128i plus = _mm_set1_epi8('+'), slash = _mm_set1_epi8('/');
    while (size - i >= 16) {
        // Per byte lane a count of at most 255 blocks, then added up.
        __m128i lanes = zero;
        for (int block = 0; block < 255 && size - i >= 16; ++block, i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            // Upper and lower case letters alike once 0x20 is set.
            const __m128i folded = _mm_or_si128(c, lowerCase);
            __m128i in = _mm_and_si128(_mm_cmpgt_epi8(folded, beforeA), _mm_cmplt_epi8(folded, afterZ));
            in = _mm_or_si128(in, _mm_and_si128(_mm_cmpgt_epi8(c, before0), _mm_cmplt_epi8(c, after9)));
            in = _mm_or_si128(in, _mm_or_si128(_mm_cmpeq_epi8(c, plus), _mm_cmpeq_epi8(c, slash)));
            lanes = _mm_sub_epi8(lanes, in);
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        characters += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
#endif
    for (; i < size; ++i)
        characters += alphabet[uchar(text[i])];
    return characters * 3 / 4;
}

} // namespace

struct GVMailParts::Private
{
    QByteArray raw;
    QList<Part> parts;
    QList<Open> open;
    // The boundary of each open multipart to its places in open, innermost last.
    QHash<QByteArray, QList<int>> active;

    void stopLooking(int level)
    {
        Open& o = open[level];
        if (o.boundary.isEmpty())
            return;
        const auto it = active.find(o.boundary);
        if (it != active.end()) {
            it->removeOne(level);
            if (it->isEmpty())
                active.erase(it);
        }
        o.boundary.clear();
    }

    // Ends every part open inside the one at level where its text ends.
    void closeAbove(int level, qsizetype end)
    {
        while (open.size() - 1 > level) {
            const int at = int(open.size()) - 1;
            stopLooking(at);
            const Open o = open.takeLast();
            Part& p = parts[o.part];
            if (o.state == State::Header) {
                // All header: the line that ends the part came before a blank one.
                p.bodyFrom = qMax(end, p.headerFrom);
                QByteArray boundary;
                readHeader(raw, p, &boundary);
                p.whole = p.type.startsWith("multipart/");
            }
            p.to = qMax(end, p.bodyFrom);
        }
    }

    // The header of the innermost open part ended before next: what its body is.
    void headerEnded(qsizetype next)
    {
        Open& o = open.last();
        Part& p = parts[o.part];
        p.bodyFrom = next;
        QByteArray boundary;
        readHeader(raw, p, &boundary);
        o.state = State::Body;
        if (!p.type.startsWith("multipart/"))
            return;
        // Deeper than this is no message a person sent: the rest is one part, kept whole.
        if (boundary.isEmpty() || p.depth >= maxDepth) {
            p.whole = true;
            return;
        }
        p.container = true;
        o.state = State::Preamble;
        o.boundary = boundary;
        active[boundary].append(int(open.size()) - 1);
    }

    // A message of more parts than anyone sends: the open parts end before the delimiter at
    // from, and the text from there on is one more part of the message, kept whole.
    void keepRestWhole(qsizetype from, qsizetype partEnd)
    {
        closeAbove(0, partEnd);
        stopLooking(0);
        open.first().state = State::Epilogue;
        Part p;
        p.headerFrom = from;
        p.bodyFrom = from;
        p.parent = 0;
        p.depth = 1;
        p.whole = true;
        parts.append(p);
        open.append(Open{int(parts.size()) - 1, State::Body, QByteArray()});
    }

    // The place in open of the multipart whose delimiter the line [from, end) is, or -1.
    int delimiterOf(const char* text, qsizetype from, qsizetype end, bool* closing) const
    {
        if (active.isEmpty() || end - from < 3 || text[from] != '-' || text[from + 1] != '-')
            return -1;
        // Blanks may pad a delimiter line.
        while (end > from + 2 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
            --end;
        const QByteArray name = QByteArray::fromRawData(text + from + 2, end - from - 2);
        auto it = active.constFind(name);
        *closing = false;
        if (it == active.cend() && name.endsWith("--")) {
            it = active.constFind(QByteArray::fromRawData(text + from + 2, end - from - 4));
            *closing = true;
        }
        return it == active.cend() ? -1 : it->last();
    }

    void scan()
    {
        const char* text = raw.constData();
        const qsizetype n = raw.size();
        parts.append(Part{});
        open.append(Open{0, State::Header, QByteArray()});
        // Line by line, each byte looked at once: a delimiter line is found by its whole text
        // among the boundaries still looked for, never by searching the text for each of them.
        for (qsizetype at = 0; at < n;) {
            const void* eol = std::memchr(text + at, '\n', size_t(n - at));
            const qsizetype next = eol ? static_cast<const char*>(eol) - text + 1 : n;
            qsizetype end = eol ? next - 1 : n;
            if (end > at && text[end - 1] == '\r')
                --end;
            bool closing = false;
            const int level = delimiterOf(text, at, end, &closing);
            if (level >= 0) {
                // The line break before a delimiter belongs to the delimiter.
                qsizetype partEnd = at;
                if (partEnd > 0 && text[partEnd - 1] == '\n')
                    --partEnd;
                if (partEnd > 0 && text[partEnd - 1] == '\r')
                    --partEnd;
                if (!closing && parts.size() >= maxParts) {
                    keepRestWhole(at, partEnd);
                    at = next;
                    continue;
                }
                closeAbove(level, partEnd);
                Open& multipart = open[level];
                if (closing) {
                    stopLooking(level);
                    multipart.state = State::Epilogue;
                } else {
                    multipart.state = State::Body;
                    Part p;
                    p.headerFrom = next;
                    p.parent = multipart.part;
                    p.depth = parts.at(multipart.part).depth + 1;
                    parts.append(p);
                    open.append(Open{int(parts.size()) - 1, State::Header, QByteArray()});
                }
            } else if (end == at && open.last().state == State::Header) {
                headerEnded(next);
            }
            at = next;
        }
        GVMailTesting::noteRead(quint64(n));
        // A multipart without its closing delimiter ends with the text, as its last part does.
        closeAbove(-1, n);
        active.clear();
    }

    bool isAttachment(int i) const
    {
        const Part& p = parts.at(i);
        const bool root = p.parent < 0;
        if (p.whole)
            return !root;
        if (p.container)
            return false;
        if (!p.disposition.isEmpty()) {
            if (p.disposition != "inline")
                return true;
            // Inline, yet nothing refers to it: a file all the same.
            return !p.hasContentId && !root;
        }
        if (!p.typeGiven && root)
            return false;
        const QByteArray type = p.typeGiven ? p.type : QByteArrayLiteral("application/octet-stream");
        if (type.startsWith("text/") || type.startsWith("multipart/"))
            return false;
        return p.hasTypeName || !p.hasContentId;
    }
};

GVMailParts::GVMailParts(const QByteArray& raw)
    : d(std::make_unique<Private>())
{
    d->raw = raw;
    d->scan();
    GVMailTesting::noteMessageRead();
}

GVMailParts::~GVMailParts() = default;

const QByteArray& GVMailParts::raw() const
{
    return d->raw;
}

const QList<GVMailParts::Part>& GVMailParts::parts() const
{
    return d->parts;
}

int GVMailParts::shownText() const
{
    const Part& root = d->parts.first();
    if (!root.container) {
        if (root.whole || !root.typeGiven || root.type.startsWith("text/"))
            return 0;
        return -1;
    }
    // The parts of each multipart, which come after it in the list.
    QList<QList<int>> children(d->parts.size());
    for (int i = 1; i < d->parts.size(); ++i)
        children[d->parts.at(i).parent].append(i);
    for (int i = 0; i < d->parts.size(); ++i) {
        int first = -1;
        for (int c : std::as_const(children.at(i))) {
            const Part& p = d->parts.at(c);
            const bool text = !p.container && !p.whole && (!p.typeGiven || p.type.startsWith("text/"));
            if (!text || (!p.disposition.isEmpty() && p.disposition != "inline"))
                continue;
            if (p.type == "text/html")
                return c;
            if (first < 0)
                first = c;
        }
        if (first >= 0)
            return first;
    }
    return -1;
}

QList<int> GVMailParts::attachments() const
{
    QList<int> out;
    // Nothing inside a part offered as a file is offered again.
    QList<bool> inside(d->parts.size(), false);
    for (int i = 0; i < d->parts.size(); ++i) {
        const Part& p = d->parts.at(i);
        if (p.parent >= 0 && inside.at(p.parent)) {
            inside[i] = true;
            continue;
        }
        if (d->isAttachment(i)) {
            out << i;
            inside[i] = true;
        }
    }
    return out;
}

QByteArray GVMailParts::content(int part) const
{
    const Part& p = d->parts.at(part);
    if (p.whole && p.parent >= 0)
        return d->raw.mid(p.headerFrom, p.to - p.headerFrom);
    const qsizetype size = p.to - p.bodyFrom;
    GVMailTesting::noteRead(quint64(size));
    const QByteArray& enc = p.transferEncoding;
    if (enc.isEmpty() || enc == "7bit" || enc == "8bit" || enc == "binary")
        return d->raw.mid(p.bodyFrom, size);
    // Files come base64 encoded, some of many megabytes: Qt's decoder skips line breaks as the
    // library's does, many times faster. contentSize() counts what this decoder makes: the size
    // listed is the size saved.
    if (enc == "base64")
        return QByteArray::fromBase64(QByteArray::fromRawData(d->raw.constData() + p.bodyFrom, size));
    if (enc == "quoted-printable")
        return decodeQuotedPrintable(d->raw.constData() + p.bodyFrom, size);
    try {
        const vmime::stringContentHandler handler(vmime::string(d->raw.constData() + p.bodyFrom, size_t(size)),
                                                  vmime::encoding(enc.toStdString()));
        vmime::string out;
        vmime::utility::outputStreamStringAdapter os(out);
        handler.extract(os);
        return QByteArray(out.data(), qsizetype(out.size()));
    } catch (const std::exception&) {
        return d->raw.mid(p.bodyFrom, size);    // an encoding nobody knows: the bytes as they came
    }
}

qsizetype GVMailParts::contentSize(int part) const
{
    const Part& p = d->parts.at(part);
    if (p.whole && p.parent >= 0)
        return p.to - p.headerFrom;
    const QByteArray& enc = p.transferEncoding;
    if (enc.isEmpty() || enc == "7bit" || enc == "8bit" || enc == "binary")
        return p.to - p.bodyFrom;
    if (enc != "base64")
        return content(part).size();
    // Counted, not decoded: listing the files of a large message builds none of them.
    return base64DecodedSize(d->raw.constData() + p.bodyFrom, p.to - p.bodyFrom);
}

QByteArray GVMailParts::header(int part) const
{
    const Part& p = d->parts.at(part);
    return d->raw.mid(p.headerFrom, p.bodyFrom - p.headerFrom);
}
