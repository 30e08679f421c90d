#include "gvaddressunit.h"

#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVAddressUnit::GVAddressUnit() = default;

int GVAddressUnit::initUnit(GVAppWindow* app)
{
    // The contractor's form holds the address grid itself: no page is added to its edit window.
    GVPropUnit::initUnit(app, false);
    // A register of its own as well: roles grant it like any unit with a list.
    setIsProp(false);
    setUnitName(QStringLiteral("ADDRESS"));
    setTableName(QStringLiteral("GV_ADDRESS"));
    setLabel(QStringLiteral("Adresy"));
    setUiForm(QStringLiteral("units/address/form.ui"));
    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
    auto* contractor = new GVDbFieldForeignId(QStringLiteral("CONTRACTOR"), QStringLiteral("CTR"), QStringLiteral("Kontrahent"));
    table->addField(contractor);
    struct Column { const char* name; const char* label; int length; int width; };
    static const Column columns[] = {
        {"ADDRESS", "Adres", 200, 200},
        {"ZIP", "Kod pocztowy", 20, 80},
        {"CITY", "Miejscowość", 60, 120},
    };
    for (const Column& c : columns) {
        auto* f = new GVDbFieldVarchar(QString::fromLatin1(c.name), QString::fromUtf8(c.label), c.length);
        f->setColWidth(c.width);
        f->setShowFind(1);
        table->addField(f);
    }
    // The city is picked from the city register by name; the database copies its name into CITY,
    // which the register's list shows. The contractor's address grid edits this key and keeps
    // CITY as stored, so an address whose city is in no register keeps its text.
    auto* city = new GVDbFieldInteger(QStringLiteral("ID_GV_CITY"), QString::fromUtf8("Miejscowość"));
    city->setColWidth(120);
    city->setShowFind(1);
    city->setHidden(true);
    table->addField(city);
    // The contractor's address grid shows the country by name in this column (a find combo over
    // the countries); the register's list shows the name column below instead of the number.
    auto* country = new GVDbFieldForeignId(QStringLiteral("COUNTRY"), QStringLiteral("CNT"), QStringLiteral("Kraj"));
    country->setColWidth(140);
    country->setShowFind(1);
    country->setHidden(true);
    table->addField(country);
    auto* countryName = new GVDbFieldForeignField(country, QStringLiteral("COUNTRY"));
    countryName->setLabel(QStringLiteral("Kraj"));
    countryName->setShowFind(1);
    table->addField(countryName);
    auto* main = new GVDbFieldInteger(QStringLiteral("DEFAULT_ADDRESS"), QStringLiteral("Główny"));
    main->setColWidth(60);
    main->setShowFind(1);
    table->addField(main);
    setDbTable(table);
    setJoinField(contractor);
    setParentUnitName(QStringLiteral("CONTRACTOR"));
    return 0;
}

void GVAddressUnit::addStandardActions()
{
    // Mostly edited as rows of the contractor's record; the register lists them all.
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

GV_UNIT_ENTRY(GVAddressUnit)
