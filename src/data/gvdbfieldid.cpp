#include "gvdbfieldid.h"

GVDbFieldId::GVDbFieldId()
    : GVDbField(QStringLiteral("ID"), tr("Identyfikator"), QStringLiteral("-1"),
                QStringLiteral("INTEGER NOT NULL PRIMARY KEY"))
{
}
