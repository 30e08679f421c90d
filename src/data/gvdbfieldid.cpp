/*
 * Builds the integer primary key column and can put it into a table's list query unseen.
 */
#include "gvdbfieldid.h"

#include "gvdbtable.h"

GVDbFieldId::GVDbFieldId()
    : GVDbField(QStringLiteral("ID"), tr("Identyfikator"), QStringLiteral("-1"),
                QStringLiteral("INTEGER NOT NULL PRIMARY KEY"))
{
}

GVDbFieldId* GVDbFieldId::addUnseen(GVDbTable* table)
{
    auto* id = new GVDbFieldId();
    // getSelectQuery() writes only columns whose showFind is not 0.
    id->setShowFind(1);
    id->setUnvisible(true);
    table->addField(id);
    return id;
}
