/*
 * Fixes the SQL type to DATE, which variantType maps to QDate.
 */
#include "gvdbfielddate.h"

GVDbFieldDate::GVDbFieldDate(const QString& name, const QString& label, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("DATE"))
{

}
