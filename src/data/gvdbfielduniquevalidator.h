#ifndef GVDBFIELDUNIQUEVALIDATOR_H
#define GVDBFIELDUNIQUEVALIDATOR_H

#include "gvdbfieldvalidator.h"

// Refuses a value that another record of the table already holds, at the field's unique level.
class GVAPPF_EXPORT GVDbFieldUniqueValidator : public GVDbFieldValidator
{
public:
    int check(GVRefCounter<GVSqlCursor> cursor, GVDbField* field) override;
};

#endif // GVDBFIELDUNIQUEVALIDATOR_H
