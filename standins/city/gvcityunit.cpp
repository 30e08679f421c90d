#include "gvcityunit.h"

#include "gvdbtable.h"
#include "standinmenu.h"

GVCityUnit::GVCityUnit() = default;

int GVCityUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("CITY"));
    setTableName(QStringLiteral("GV_CITY"));
    setLabel(QStringLiteral("Miejscowości"));
    setUiForm(QStringLiteral("units/city/form.ui"));

    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    standinAddNameField(table, 60, 200);
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVCityUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

GV_UNIT_ENTRY(GVCityUnit)
