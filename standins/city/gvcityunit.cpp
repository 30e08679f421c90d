#include "gvcityunit.h"

#include "gvdbfieldvarchar.h"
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
    standinAddIdField(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 60);
    name->setColWidth(200);
    name->setShowFind(1);
    name->setShowSearch(true);
    table->addField(name);
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVCityUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

GV_UNIT_ENTRY(GVCityUnit)
