#ifndef GVDBFIELDID_H
#define GVDBFIELDID_H

#include "gvdbfield.h"

class GVDbTable;

// The primary key column ID of every table.
class GVAPPF_EXPORT GVDbFieldId : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldId();

    // Adds the id to table as the list's first, unseen column: lists select and open records by
    // it without showing it.
    static GVDbFieldId* addUnseen(GVDbTable* table);
};

#endif // GVDBFIELDID_H
