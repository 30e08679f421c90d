#ifndef GVMAILSETTINGS_H
#define GVMAILSETTINGS_H

#include "gvmailitemsglobal.h"

#include <QString>

// The mail windows' stored choices: the encoding of new messages and which address lines show.
// The view flags are stored as "1" or "0".
GVMAILITEMS_EXPORT QString readMailEncoding();
GVMAILITEMS_EXPORT void writeMailEncoding(const QString& encoding);
GVMAILITEMS_EXPORT bool readMailViewFrom();
GVMAILITEMS_EXPORT void writeMailViewFrom(bool show);
GVMAILITEMS_EXPORT bool readMailViewReplyTo();
GVMAILITEMS_EXPORT void writeMailViewReplyTo(bool show);
GVMAILITEMS_EXPORT bool readMailViewBcc();
GVMAILITEMS_EXPORT void writeMailViewBcc(bool show);
GVMAILITEMS_EXPORT bool readMailViewCc();
GVMAILITEMS_EXPORT void writeMailViewCc(bool show);

#endif // GVMAILSETTINGS_H
