#include "gvmailaddr.h"

#include "gvmailmime.h"

#include <QRegularExpression>
#include <QStringList>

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
        if (address->isGroup() || !box || !validMailbox(*box, typed))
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
