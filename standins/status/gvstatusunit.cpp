#include "gvstatusunit.h"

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
    GVDbFieldId::addUnseen(table);
    standinAddNameField(table, 20, 150);
    setDbTable(table);
    addStandardActions();
    return 0;
}

// Reached through the mail list only.
void GVStatusUnit::addStandardActions()
{
}

GV_UNIT_ENTRY(GVStatusUnit)
