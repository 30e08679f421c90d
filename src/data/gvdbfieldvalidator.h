#ifndef GVDBFIELDVALIDATOR_H
#define GVDBFIELDVALIDATOR_H

#include "gvglobal.h"
#include "gvrefcounter.h"

class GVDbField;
class GVSqlCursor;

// A check of one field's value in the cursor's edit buffer: 0 valid, 1 warning, 2 error.
// Messages go to the cursor (addError).
class GVAPPF_EXPORT GVDbFieldValidator
{
public:
    GVDbFieldValidator() = default;
    virtual ~GVDbFieldValidator();
    virtual int check(GVRefCounter<GVSqlCursor> cursor, GVDbField* field);
};

#endif // GVDBFIELDVALIDATOR_H
