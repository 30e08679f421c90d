/*
 * Sets up the register of cities, opens its list from the REGISTERS menu, and keeps a city from
 * being deleted while a contractor or an address uses it.
 */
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
    // A city without a name would be a blank row of the register and of every picker.
    standinAddNameField(table, 60, 200, true)->setUnique(2);
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVCityUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

// Both columns are tested in one query against the id selected in the list; with no window or no
// selection the helper returns true without asking the database.
bool GVCityUnit::canDelete(GVFindWindow* fw)
{
    return standinCanDelete(this, fw, {"GV_CONTRACTOR.ID_GV_CITY", "GV_ADDRESS.ID_GV_CITY"},
                            QString::fromUtf8("Ta miejscowość jest przypisana do kontrahenta albo jego adresu. Proszę "
                                              "skorzystać z wyszukiwania."));
}

GV_UNIT_ENTRY(GVCityUnit)
