#include "gvcontractorunit.h"

#include "gvcontractoragentspage.h"
#include "gvcontractorfield.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvxdatatable.h"
#include "gvtoolbarvarcharfilter.h"
#include "multiplenode.h"
#include "singlenode.h"
#include "standinchildrows.h"
#include "standinmenu.h"

namespace {
// A related table the advanced search joins; no list or form of its own here.
GVUnit* relatedUnit(GVUnit* owner, const char* name, const char* table,
                    std::initializer_list<std::pair<const char*, const char*>> searchable)
{
    auto* unit = new GVUnit;
    unit->setParent(owner);
    unit->setUnitName(QString::fromLatin1(name));
    unit->setTableName(QString::fromLatin1(table));
    auto* t = new GVDbTable(unit->tableName(), unit->unitName());
    t->setParent(unit);
    GVDbFieldId::addUnseen(t);
    for (const auto& [column, label] : searchable) {
        auto* f = new GVDbFieldVarchar(QString::fromLatin1(column), QString::fromUtf8(label), 200);
        f->setShowSearch(true);
        t->addField(f);
    }
    unit->setDbTable(t);
    return unit;
}
}

struct GVContractorUnit::Private
{
    QPointer<GVUnit> address;
    QPointer<GVUnit> city;
    QPointer<GVUnit> country;
};

GVContractorUnit::GVContractorUnit() : d(std::make_unique<Private>()) {}

int GVContractorUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral("CONTRACTOR"));
    setTableName(QStringLiteral("GV_CONTRACTOR"));
    setLabel(QStringLiteral("Kontrahenci"));
    setUiForm(QStringLiteral("units/contractor/form.ui"));

    auto* table = new GVDbTable(tableName(), label());
    GVDbFieldId::addUnseen(table);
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
        {"BASIC_LIST", "Lista podstawowa", 40, 120, true},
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
    // The city comes from the city register (its name is copied into CITY for the list), the
    // country from the dictionary of countries.
    auto* city = new GVDbFieldInteger(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość"));
    city->setShowFind(0);
    table->addField(city);
    auto* country = new GVDbFieldVarchar(QStringLiteral("COUNTRY"), QStringLiteral("Kraj"), 60);
    country->setShowFind(0);
    country->setShowSearch(true);
    table->addField(country);
    setDbTable(table);
    setAdvancedSearch(true);
    d->address = relatedUnit(this, "ADDRESS", "GV_ADDRESS", {{"ADDRESS", "Ulica"}, {"ZIP", "Kod pocztowy"}});
    d->city = relatedUnit(this, "CITY", "GV_CITY", {{"NAME", "Nazwa"}});
    d->country = relatedUnit(this, "COUNTRY", "GV_COUNTRY", {{"COUNTRY", "Nazwa"}});
    // Rows of the contractor without a unit of their own: its attributes (ticked in its form) and
    // its e-mail addresses go with it. The contractor is registered only once this returns, so it
    // takes them as children itself; its addresses and representatives' links register with it
    // when their units load.
    standinChildRows(app, this, "CONTRACTOR_FEATURES", "GV_CONTRACTOR_FEATURES", "ID_GV_CONTRACTOR",
                     "Cechy kontrahenta");
    registerChild(QStringLiteral("CONTRACTOR_FEATURES"));
    standinChildRows(app, this, "EMAIL", "GV_EMAIL", "ID_GV_CONTRACTOR", "E-maile kontrahenta");
    registerChild(QStringLiteral("EMAIL"));
    addStandardActions();
    // Contractors on the basic list carry a mark in the list instead of the stored value.
    connect(this, &GVUnit::findWindowCreated, this, [](GVFindWindow* fw) {
        GVXDataTable* list = fw ? fw->getSelector() : nullptr;
        for (int c = 0; list && c < list->numCols(); ++c)
            if (list->columnField(c) == QLatin1String("GV_CONTRACTOR.BASIC_LIST"))
                list->setFieldsIcons(QString::number(c) + QStringLiteral(":icons/basic_list"));
    });
    // The contractor's representatives are linked and unlinked from its own window.
    if (app)
        connect(app, &GVAppWindow::createEditWindow, this, [this](GVEditWindow* ew) {
            if (ew && ew->unitName() == unitName() && !ew->mustClose())
                new GVContractorAgentsPage(ew);
        });
    return 0;
}

void GVContractorUnit::addFilters(GVFindWindow* fw)
{
    fw->addFilter(new GVToolBarVarcharFilter(
        QStringLiteral("1"), fw,
        {QStringLiteral("Nazwa"), QStringLiteral("Symbol"), QString::fromUtf8("Miejscowość")}, "contractorFilter"));
}

void GVContractorUnit::initSearch()
{
    auto* root = new SingleNode(this);
    root->setName(QStringLiteral("Kontrahent"));
    auto* address = new MultipleNode(d->address.data());
    address->setName(QStringLiteral("Adres"));
    auto* city = new SingleNode(d->city.data());
    city->setName(QString::fromUtf8("Miejscowość"));
    auto* country = new SingleNode(d->country.data());
    country->setName(QStringLiteral("Kraj"));
    address->addChild(city);
    address->addChild(country);
    root->addChild(address);
    root->addLeaves();
    setSearchRoot(root);
}

void GVContractorUnit::addStandardActions()
{
    standinAddFindAction(this, QStringLiteral("REGISTERS"));
}

GV_UNIT_ENTRY(GVContractorUnit)

GVContractorUnit::~GVContractorUnit() = default;
