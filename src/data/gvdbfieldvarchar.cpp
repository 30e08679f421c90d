/*
 * Fixes the type to VARCHAR and hands the length to the base field.
 */
#include "gvdbfieldvarchar.h"

GVDbFieldVarchar::GVDbFieldVarchar(const QString& name, const QString& label, int length, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("VARCHAR"))
{
    setLength(length);
}
