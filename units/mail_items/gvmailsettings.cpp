/*
 * Keeps the mail windows' choices as text entries in GVSettings under MAIL_ITEMS keys, the view
 * flags passing through one pair of helpers that turn them into numbers and back.
 */
#include "gvmailsettings.h"

#include "gvsettings.h"

namespace {
// toInt() gives 0 for text that is not a number, so an entry of "true" reads as off, while "2"
// reads as on.
bool readFlag(const char* key, const char* def)
{
    return GVSettings::readEntry(QLatin1String(key), QLatin1String(def)).toInt() != 0;
}

void writeFlag(const char* key, bool on)
{
    GVSettings::writeEntry(QLatin1String(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}
} // namespace

QString readMailEncoding()
{
    return GVSettings::readEntry(QStringLiteral("MAIL_ITEMS:ENCODING"), QStringLiteral("ISO-8859-2"));
}

// The name is stored as given, with no check that a codec exists for it.
void writeMailEncoding(const QString& encoding)
{
    GVSettings::writeEntry(QStringLiteral("MAIL_ITEMS:ENCODING"), encoding);
}

// Each pair must spell its key alike, or a written choice is not read back.
bool readMailViewFrom() { return readFlag("MAIL_ITEMS:VIEW_FROM", "1"); }
void writeMailViewFrom(bool show) { writeFlag("MAIL_ITEMS:VIEW_FROM", show); }
bool readMailViewReplyTo() { return readFlag("MAIL_ITEMS:VIEW_REPLY_TO", "0"); }
void writeMailViewReplyTo(bool show) { writeFlag("MAIL_ITEMS:VIEW_REPLY_TO", show); }
bool readMailViewBcc() { return readFlag("MAIL_ITEMS:VIEW_BCC", "0"); }
void writeMailViewBcc(bool show) { writeFlag("MAIL_ITEMS:VIEW_BCC", show); }
bool readMailViewCc() { return readFlag("MAIL_ITEMS:VIEW_CC", "1"); }
void writeMailViewCc(bool show) { writeFlag("MAIL_ITEMS:VIEW_CC", show); }
