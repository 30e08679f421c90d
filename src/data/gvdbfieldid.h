#ifndef GVDBFIELDID_H
#define GVDBFIELDID_H

#include "gvdbfield.h"

// The primary key column ID of every table.
class GVAPPF_EXPORT GVDbFieldId : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldId();
};

#endif // GVDBFIELDID_H
