#ifndef GVMAILSETTINGS_H
#define GVMAILSETTINGS_H

#include <QString>

// The mail windows' stored choices: the encoding of new messages and which address lines show.
// The view flags are stored as "1" or "0".
QString readMailEncoding();
void writeMailEncoding(const QString& encoding);
bool readMailViewFrom();
void writeMailViewFrom(bool show);
bool readMailViewReplyTo();
void writeMailViewReplyTo(bool show);
bool readMailViewBcc();
void writeMailViewBcc(bool show);
bool readMailViewCc();
void writeMailViewCc(bool show);

#endif // GVMAILSETTINGS_H
