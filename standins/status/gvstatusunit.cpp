#include "gvstatusunit.h"

#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVStatusUnit::GVStatusUnit() = default;

int GVStatusUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("STATUS"));
    setTableName(QStringLiteral("GV_STATUS"));
    setLabel(QStringLiteral("Stan wiadomości"));
    setUiForm(QStringLiteral("units/status/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    standinAddIdField(table);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 20);
    name->setColWidth(150);
    name->setShowFind(1);
    name->setShowSearch(true);
    table->addField(name);
    setDbTable(table);
    addStandardActions();
    return 0;
}

// Reached through the mail list only.
void GVStatusUnit::addStandardActions()
{
}

GV_UNIT_ENTRY(GVStatusUnit)
