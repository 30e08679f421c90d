/*
 * Fixes the SQL type to BLOB; everything else is inherited.
 */
#include "gvdbfieldblob.h"

GVDbFieldBlob::GVDbFieldBlob(const QString& name, const QString& label, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("BLOB"))
{

}
