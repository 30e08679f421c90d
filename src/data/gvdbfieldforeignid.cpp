#include "gvdbfieldforeignid.h"

GVDbFieldForeignId::GVDbFieldForeignId(const QString& unitName, const QString& tableAlias,
                                       const QString& label, const QString& sqlDefault)
    : GVDbField(QStringLiteral("ID_GV_") + unitName, label, sqlDefault, QStringLiteral("INTEGER"))
{
    setForeignUnitName(unitName);
    setTableAlias(tableAlias);
    setJoin(1);
}

void GVDbFieldForeignId::addForeignField(const GVDbField* dbf)
{
    m_foreignFields.append(dbf);
}

int GVDbFieldForeignId::foreignFieldsCount()
{
    return m_foreignFields.count();
}

GVDbField* GVDbFieldForeignId::foreignField(int i)
{
    if (i < 0 || i >= m_foreignFields.count())
        return nullptr;
    return const_cast<GVDbField*>(m_foreignFields.at(i));
}

void GVDbFieldForeignId::setForeignId(int id)
{
    emit idChanged(id);
}
