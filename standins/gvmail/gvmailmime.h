#ifndef GVMAILMIME_H
#define GVMAILMIME_H

// Conversions between Qt types and vmime, shared by the message and the protocol clients.
// Internal to the library.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vmime/vmime.hpp>

namespace GVMailMime {

void initialise();

inline vmime::string toStd(const QByteArray& b) { return vmime::string(b.constData(), size_t(b.size())); }
inline QByteArray fromStd(const vmime::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// A header value as the user typed it, with no way to start another header line.
QString headerSafe(const QString& value);
// The same for an address list, where a line break separates two addresses.
QString addressSafe(const QString& value);

// The known name of a charset ("iso-8859-2" -> "ISO-8859-2"); empty and "default" give UTF-8.
QString charsetName(const QString& name);
bool representable(const QString& text, const QString& charset);
vmime::string encode(const QString& text, const QString& charset);
QString decode(const vmime::string& bytes, const QString& charset);
QString decode(const QByteArray& bytes, const QString& charset);

QString fromText(const vmime::text& text);
vmime::text toText(const QString& value, const QString& charset);

QString fromMailbox(const vmime::mailbox& mailbox);
QString fromAddressList(const vmime::addressList& list);
vmime::addressList toAddressList(const QString& list, const QString& charset);
// "local@domain" of each address of a comma list, for the SMTP envelope.
QStringList addrSpecs(const QString& list);

QDateTime fromDateTime(const vmime::datetime& value);
vmime::datetime toDateTime(const QDateTime& value);

// Raw message text with every header field of that name removed, or the first one replaced by
// fieldText (a whole "Name: value" line without its line end; empty removes).
QByteArray replaceHeader(const QByteArray& raw, const QString& name, const QByteArray& fieldText);

} // namespace GVMailMime

#endif // GVMAILMIME_H
