#ifndef GVRECORDCHECK_H
#define GVRECORDCHECK_H

#include "gvglobal.h"

#include <QString>

// Whether a record a row being saved names (a city, a mail account, a contact's person) is there,
// read without taking any lock: what the user is told before a save is written. The database
// itself refuses a row naming a record deleted after this read (GVReferenceError).
class GVAPPF_EXPORT GVRecordCheck
{
public:
    enum Result {
        Present,
        Gone,    // there is no such record (an id of 0 or below names none)
        Unknown  // the read failed
    };

    // table is a table name of a definition or a form, used only when it is a plain SQL name.
    static Result exists(const QString& table, int id);
};

#endif // GVRECORDCHECK_H
