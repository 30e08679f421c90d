/*
 * Fixes the type to LINK and hands the length to the base field.
 */
#include "gvdbfieldlink.h"

GVDbFieldLink::GVDbFieldLink(const QString& name, const QString& label, int length, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("LINK"))
{
    setLength(length);
}
