/*
 * Fixes the SQL type to INTEGER; the base field does the rest.
 */
#include "gvdbfieldinteger.h"

GVDbFieldInteger::GVDbFieldInteger(const QString& name, const QString& label, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("INTEGER"))
{

}
