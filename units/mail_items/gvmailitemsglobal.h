#ifndef GVMAILITEMSGLOBAL_H
#define GVMAILITEMSGLOBAL_H

#include <QtGlobal>

// Other unit libraries (bulk mailing) link the mail unit's API.
#if defined(GV_BUILD_MAIL_ITEMS)
#define GVMAILITEMS_EXPORT Q_DECL_EXPORT
#else
#define GVMAILITEMS_EXPORT Q_DECL_IMPORT
#endif

#endif // GVMAILITEMSGLOBAL_H
