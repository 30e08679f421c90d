#include "gvmailaddr.h"

#include "gvmailmime.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

bool validMailbox(const vmime::mailbox& box, const QString& typed)
{
    // vmime fills in a local domain for "name" alone; the user must have typed one.
    if (!typed.contains(QLatin1Char('@')))
        return false;
    const QString local = QString::fromUtf8(GVMailMime::fromStd(box.getEmail().getLocalName().getBuffer()));
    const QString domain = QString::fromUtf8(GVMailMime::fromStd(box.getEmail().getDomainName().getBuffer()));
    static const QRegularExpression badLocal(QStringLiteral("[\\s@<>,;\"]"));
    static const QRegularExpression label(QStringLiteral("^[\\w-]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (local.isEmpty() || local.contains(badLocal))
        return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString& l : labels) {
        if (!label.match(l).hasMatch())
            return false;
    }
    return true;
}

// The typed text of one entry without its quoted strings and comments, which may hold anything.
QString skeleton(const QString& typed)
{
    QString out;
    bool quoted = false;
    int comment = 0;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if ((quoted || comment > 0) && c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (comment == 0 && c == QLatin1Char('"')) {
            quoted = !quoted;
            out += QLatin1Char(' ');
        } else if (!quoted && c == QLatin1Char('(')) {
            ++comment;
        } else if (!quoted && comment > 0 && c == QLatin1Char(')')) {
            if (--comment == 0)
                out += QLatin1Char(' ');
        } else if (!quoted && comment == 0) {
            out += c;
        }
    }
    return out;
}

// Whether the entry is one address: "local@domain" alone, or a name with the address in angle
// brackets and nothing after them. The parser reads "jan@x.pl ewa@x.pl" as jan@x.pl alone, and
// "jan@x.pl <ewa@x.pl>" as jan@x.pl too; the user meant something else, so both are faults.
bool singleAddress(const QString& typed)
{
    const QString bare = skeleton(typed).trimmed();
    const qsizetype open = bare.indexOf(QLatin1Char('<'));
    if (open < 0)
        return bare.count(QLatin1Char('@')) == 1
               && std::none_of(bare.cbegin(), bare.cend(), [](QChar c) { return c.isSpace(); });
    const qsizetype close = bare.indexOf(QLatin1Char('>'));
    return close > open && bare.count(QLatin1Char('<')) == 1 && bare.count(QLatin1Char('>')) == 1
           && !bare.left(open).contains(QLatin1Char('@')) && bare.mid(close + 1).trimmed().isEmpty();
}

} // namespace

int GVMailAddr::testMulti(QString& bad, const QString& list)
{
    GVMailMime::initialise();
    QStringList faults;
    const QByteArray utf8 = list.toUtf8();
    vmime::addressList parsed;
    try {
        parsed.parse(GVMailMime::toStd(utf8));
    } catch (const std::exception&) {
        bad = list.trimmed();
        return 1;
    }
    // Text that belongs to no address (other than separators) is a fault as well.
    QByteArray leftover = utf8;
    for (size_t i = 0; i < parsed.getAddressCount(); ++i) {
        const auto address = parsed.getAddressAt(i);
        const qsizetype from = qsizetype(address->getParsedOffset());
        const qsizetype length = qsizetype(address->getParsedLength());
        const QString typed = QString::fromUtf8(utf8.mid(from, length)).trimmed();
        leftover.replace(from, length, QByteArray(length, ','));
        const auto box = vmime::dynamicCast<const vmime::mailbox>(address);
        if (typed.isEmpty())
            continue;
        if (address->isGroup() || !box || !singleAddress(typed) || !validMailbox(*box, typed))
            faults << typed;
    }
    for (const QByteArray& piece : leftover.split(',')) {
        const QString rest = QString::fromUtf8(piece).trimmed();
        if (!rest.isEmpty())
            faults << rest;
    }
    bad = faults.join(QLatin1String(", "));
    return int(faults.size());
}
