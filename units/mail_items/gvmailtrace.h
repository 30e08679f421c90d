#ifndef GVMAILTRACE_H
#define GVMAILTRACE_H

// Progress of single messages (each one sent, each one's attachments) in the developer trace's
// form, in a category of its own that is off unless asked for ("gv.mail.status.debug=true" in
// QT_LOGGING_RULES): a mailing of thousands writes no line per message by default. Failures and
// once-a-round texts stay in the unit's usual trace. Shared with the bulk mailing unit.

#include "gvmailitemsglobal.h"

#include <QLoggingCategory>
#include <QString>

// Declared by hand: this Qt has no exported form of Q_DECLARE_LOGGING_CATEGORY.
GVMAILITEMS_EXPORT const QLoggingCategory& lcGvMailStatus();

#define GV_MAIL_STATUS_TRACE(text)                                                                  \
    qCDebug(lcGvMailStatus, "*** %s,%d : %s", __FILE__, __LINE__, qPrintable(QString(text)))

#endif // GVMAILTRACE_H
