#include "gvaddressunit.h"

#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVAddressUnit::GVAddressUnit() = default;

int GVAddressUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("ADDRESS"));
    setTableName(QStringLiteral("GV_ADDRESS"));
    setLabel(QStringLiteral("Adresy"));
    setUiForm(QStringLiteral("units/address/form.ui"));

    auto* table = new GVDbTable(tableName(), label());
    standinAddIdField(table);
    struct Column { const char* name; const char* label; int length; int width; };
    static const Column columns[] = {
        {"ADDRESS", "Adres", 200, 220},
        {"ZIP", "Kod pocztowy", 20, 80},
        {"CITY", "Miejscowość", 60, 120},
    };
    for (const Column& c : columns) {
        auto* f = new GVDbFieldVarchar(QString::fromLatin1(c.name), QString::fromUtf8(c.label), c.length);
        f->setColWidth(c.width);
        f->setShowFind(1);
        f->setShowSearch(true);
        table->addField(f);
    }
    auto* contractor = new GVDbFieldInteger(QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("Kontrahent"));
    contractor->setShowFind(0);
    table->addField(contractor);
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVAddressUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

GV_UNIT_ENTRY(GVAddressUnit)
