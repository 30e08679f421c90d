/*
 * Supplies the default check, which accepts any value until a subclass overrides it.
 */
#include "gvdbfieldvalidator.h"

#include "gvsqlcursor.h"

GVDbFieldValidator::~GVDbFieldValidator() = default;

int GVDbFieldValidator::check(GVRefCounter<GVSqlCursor>, GVDbField*)
{
    return 0;
}
