#ifndef GVDBFIELDLENGTHVALIDATOR_H
#define GVDBFIELDLENGTHVALIDATOR_H

#include "gvdbfieldvalidator.h"

// Refuses a value whose text is longer than the field's length (an error).
class GVAPPF_EXPORT GVDbFieldLengthValidator : public GVDbFieldValidator
{
public:
    int check(GVRefCounter<GVSqlCursor> cursor, GVDbField* field) override;
};

#endif // GVDBFIELDLENGTHVALIDATOR_H
