/*
 * Builds an INTEGER key column named after a unit and collects the other table's columns shown
 * through it. GVDbTable::getSelectQuery() joins that table only if the collection is not empty.
 */
#include "gvdbfieldforeignid.h"

struct GVDbFieldForeignId::Private
{
    // Not owned: nothing here deletes these fields.
    QList<const GVDbField*> foreignFields;
};

GVDbFieldForeignId::GVDbFieldForeignId(const QString& unitName, const QString& tableAlias,
                                       const QString& label, const QString& sqlDefault)
    : GVDbField(QStringLiteral("ID_GV_") + unitName, label, sqlDefault, QStringLiteral("INTEGER"))
    , d(std::make_unique<Private>())
{
    setForeignUnitName(unitName);
    setTableAlias(tableAlias);
    setJoin(1);
}

void GVDbFieldForeignId::addForeignField(const GVDbField* dbf)
{
    d->foreignFields.append(dbf);
}

int GVDbFieldForeignId::foreignFieldsCount()
{
    return d->foreignFields.count();
}

GVDbField* GVDbFieldForeignId::foreignField(int i)
{
    if (i < 0 || i >= d->foreignFields.count())
        return nullptr;
    return const_cast<GVDbField*>(d->foreignFields.at(i));
}

void GVDbFieldForeignId::setForeignId(int id)
{
    // The id is not stored here; whoever needs it has to listen to the signal.
    emit idChanged(id);
}

GVDbFieldForeignId::~GVDbFieldForeignId() = default;
