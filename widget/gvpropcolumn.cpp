#include "gvpropcolumn.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvunit.h"

GVPropColumn::GVPropColumn(GVDbField* field, int index) : m_field(field), m_index(index)
{
    if (!field)
        GV_FATAL("if (!field)");
    m_label = field->label();
    m_foreign = field->fieldName().startsWith(QLatin1String("ID_GV_")) && !field->foreignUnitName().isEmpty();
}

GVUnit* GVPropColumn::foreignUnit()
{
    if (!m_foreign)
        return nullptr;
    m_foreignUnit = GVAppWindow::getUnit(m_field->foreignUnitName());
    return m_foreignUnit;
}

QString GVPropColumn::foreignTableName()
{
    if (!m_foreign)
        return QString();
    GVUnit* unit = m_foreignUnit ? m_foreignUnit.data() : foreignUnit();
    if (!unit)
        GV_FATAL("if (!foreignUnit)");
    GVDbTable* table = unit->dbTable();
    if (!table)
        GV_FATAL("if (!table)");
    return table->tableName();
}
