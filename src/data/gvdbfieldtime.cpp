/*
 * Fixes the SQL type to TIME; the base field does the rest.
 */
#include "gvdbfieldtime.h"

GVDbFieldTime::GVDbFieldTime(const QString& name, const QString& label, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("TIME"))
{

}
