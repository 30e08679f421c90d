/*
 * Sets up the dictionary of countries: a table with an id and a required name marked unique, the
 * form that edits it and the action that opens its list. Deleting a country goes through a check
 * for addresses that refer to it.
 */
#include "gvcountryunit.h"

#include "gvdbfieldrequiredvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVCountryUnit::GVCountryUnit() = default;

int GVCountryUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("COUNTRY"));
    setTableName(QStringLiteral("GV_COUNTRY"));
    setLabel(QStringLiteral("Kraje"));
    setUiForm(QStringLiteral("units/country/form.ui"));
    // The table takes its name and label from the unit, so both must be set before this.
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    // A country without a name would be a blank row of the dictionary and of the address's picker.
    auto* country = new GVDbFieldRequiredVarchar(QStringLiteral("COUNTRY"), QStringLiteral("Kraj"), 60);
    country->setColWidth(200);
    country->setShowFind(1);
    country->setShowSearch(true);
    country->setUnique(2);
    table->addField(country);
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVCountryUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("DEFINITIONS"));
}

bool GVCountryUnit::canDelete(GVFindWindow* fw)
{
    // ID_GV_COUNTRY in the addresses is the reference that would be left without its row.
    return standinCanDelete(this, fw, {"GV_ADDRESS.ID_GV_COUNTRY"},
                            QString::fromUtf8("Ten kraj jest przypisany do adresu kontrahenta. Proszę skorzystać z "
                                              "wyszukiwania."));
}

GV_UNIT_ENTRY(GVCountryUnit)
