#ifndef GVMAILSTOREDTEXT_H
#define GVMAILSTOREDTEXT_H

#include "gvmailitemsglobal.h"

#include <QByteArray>

// The text of a stored message in raw form: MAIL_DATA uncompressed as it is read. The length its
// compressed form (qCompress's) starts with sizes the text once, and each segment of the blob is
// inflated straight into it as it arrives, so the text costs the database's read and zlib's
// inflate and nothing more. Outside the application's transaction the read runs in a read-only
// read-committed transaction of the client library, which writes nothing to the database; inside
// it (or on another driver) it goes through the driver, which sees that transaction's changes.
class GVMAILITEMS_EXPORT GVMailStoredText
{
public:
    enum Result { Read, NoRow, Empty, Unreadable };

    // The text of message mailId into *text (left empty unless Read).
    static Result read(int mailId, QByteArray* text);
    // How many stored texts were read since the process started (for tests counting the work).
    static quint64 readCount();
};

#endif // GVMAILSTOREDTEXT_H
