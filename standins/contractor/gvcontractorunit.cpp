#include "gvcontractorunit.h"

#include "gvcontractorfield.h"
#include "gvdbtable.h"
#include "standinmenu.h"

GVContractorUnit::GVContractorUnit() = default;

int GVContractorUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("CONTRACTOR"));
    setTableName(QStringLiteral("GV_CONTRACTOR"));
    setLabel(QStringLiteral("Kontrahenci"));
    setUiForm(QStringLiteral("units/contractor/form.ui"));

    auto* table = new GVDbTable(tableName(), label());
    standinAddIdField(table);
    struct Column { const char* name; const char* label; int length; int width; bool shown; int checks = 0; };
    static const Column columns[] = {
        {"SYMBOL", "Symbol", 40, 110, true},
        {"NAME", "Nazwa", 200, 260, true, GVContractorField::Required},
        {"NO_1", "NIP", 40, 110, true, GVContractorField::TaxNumber},
        {"CITY", "Miejscowość", 60, 120, true},
        {"PHONE1", "Telefon", 40, 100, true},
        {"PHONE2", "Telefon 2", 40, 100, false},
        {"FAX", "Faks", 40, 100, false},
        {"WWW", "Strona WWW", 100, 140, false},
        {"NO_3", "REGON", 40, 100, false},
        {"BASIC_LIST", "Lista podstawowa", 40, 80, false},
        {"NOTES", "Uwagi", 1000, 200, false},
    };
    for (const Column& c : columns) {
        auto* f = new GVContractorField(QString::fromLatin1(c.name), QString::fromUtf8(c.label), c.length, c.checks);
        f->setColWidth(c.width);
        f->setShowFind(c.shown ? 1 : 0);
        f->setShowSearch(true);
        // Other records pick a contractor by its symbol.
        if (qstrcmp(c.name, "SYMBOL") == 0)
            f->setUnique(2);
        table->addField(f);
    }
    setDbTable(table);
    addStandardActions();
    return 0;
}

void GVContractorUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

GV_UNIT_ENTRY(GVContractorUnit)
