#ifndef GVRECORDLOCK_H
#define GVRECORDLOCK_H

#include "gvglobal.h"

#include <QString>

// A record that a row being saved names (a city, a mail account, a contact's person), held for the
// rest of the application's transaction by a locking read inside it. Once held it cannot be deleted
// by another program before that transaction ends: such a delete waits for it and then fails on
// the lock. A record deleted before cannot be read, and one changed or deleted by another program
// since the transaction began cannot be locked. Outside a transaction the read only tells whether
// the record exists now.
class GVAPPF_EXPORT GVRecordLock
{
public:
    enum Result {
        Held, // the record exists and stays until the transaction ends
        Gone, // there is no such record (an id of 0 or below names none)
        Busy  // another program changed or deleted it meanwhile, or the read failed: try again later
    };

    // table is a table name of a definition or a form, used only when it is a plain SQL name.
    static Result hold(const QString& table, int id);
};

#endif // GVRECORDLOCK_H
