// Filtered contractor lists on 1,000,000 contractors: a typed text filter and an advanced-search
// criterion through a related table, each against the same statement run through bare QSqlQuery.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvleaf.h"
#include "gvsearchcriteria.h"
#include "gvsearchwindow.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtoolbarvarcharfilter.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"
#include "multiplenode.h"
#include "singlenode.h"
#include "standinmenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {
using namespace Bench;

// Must stay below 1000003, the prime modulus used for the contractor names: up to there i * 7919
// gives a different remainder for each i, so names do not repeat. Contractor 1 becomes "Firma
// 7919".
const int Rows = 1000000;

// Builds the table description, gives it the unit as parent and hands it to the unit. The id field
// goes in first and unseen. The listed columns become 200-character text fields that can all be
// searched; shown only decides whether they also appear in the list.
GVDbTable* tableOf(GVUnit* unit, const QStringList& columns, bool shown)
{
    auto* t = new GVDbTable(unit->tableName(), unit->label());
    t->setParent(unit);
    GVDbFieldId::addUnseen(t);
    for (const QString& c : columns) {
        auto* f = new GVDbFieldVarchar(c, c, 200);
        f->setShowFind(shown ? 1 : 0);
        f->setShowSearch(true);
        t->addField(f);
    }
    unit->setDbTable(t);
    return t;
}

// Describes a related table that is needed for searching but not for display, hence the false for
// shown.
GVUnit* plainUnit(const QString& name, const QString& table, const QStringList& columns)
{
    auto* u = new GVUnit;
    u->setUnitName(name);
    u->setLabel(name);
    u->setTableName(table);
    tableOf(u, columns, false);
    return u;
}

// The list under test. It supplies the two ways of narrowing that are measured: a text filter on
// NAME and a search tree that reaches the city through the address.
class ContractorUnit : public GVUnit
{
public:
    ContractorUnit()
    {
        setUnitName(QStringLiteral("CONTRACTOR"));
        setLabel(QStringLiteral("Kontrahenci"));
        setTableName(QStringLiteral("GV_CONTRACTOR"));
        tableOf(this, {QStringLiteral("SYMBOL"), QStringLiteral("NAME"), QStringLiteral("CITY")}, true);
        address = plainUnit(QStringLiteral("ADDRESS"), QStringLiteral("GV_ADDRESS"), {QStringLiteral("ADDRESS")});
        city = plainUnit(QStringLiteral("CITY"), QStringLiteral("GV_CITY"), {QStringLiteral("NAME")});
    }
    void addFilters(GVFindWindow* fw) override
    {
        // The last argument, "f", is the object name by which main() finds the filter again with
        // findChild(), so both places have to agree.
        if (withFilter)
            fw->addFilter(new GVToolBarVarcharFilter(QStringLiteral("1"), fw, {QStringLiteral("NAME")}, "f"));
    }
    // Builds the tree contractor, address, city. The address is a MultipleNode because the link is
    // held in GV_ADDRESS, where several rows may name one contractor. addLeaves() is called on the
    // root once the children are attached, so that it meets the finished tree. The names set here
    // make up the path that main() compares with getFullName().
    void initSearch() override
    {
        auto* root = new SingleNode(this);
        root->setName(QStringLiteral("Kontrahent"));
        auto* a = new MultipleNode(address);
        a->setName(QStringLiteral("Adres"));
        auto* c = new SingleNode(city);
        c->setName(QStringLiteral("Miejscowość"));
        a->addChild(c);
        root->addChild(a);
        root->addLeaves();
        setSearchRoot(root);
    }
    GVUnit* address;
    GVUnit* city;
    bool withFilter = true;
};

// Prints the medians of both series. A ratio above 1 means the window took longer than the
// statement alone: 30 ms against 20 ms gives 1.50.
void report(const char* what, const QList<double>& window, const QList<double>& sql, int rows)
{
    const double w = median(window);
    const double s = median(sql);
    printf("%-40s %6d rows  window %9.1f ms   bare SQL %9.1f ms   ratio %.2f\n", what, rows, w, s, w / s);
    fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    GVTestEnv::setUp();
    const int runs = 5;

    GVTestDatabase db;
    if (!db.isValid()) {
        fprintf(stderr, "database: %s\n", qPrintable(db.error()));
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    // EXECUTE BLOCK runs the loops inside the database engine, so a million inserts need no call
    // from here for each row. Cities come first, so the ids that addresses refer to already exist.
    // Address i gets city MOD(i, 1000) + 1, which stays within 1 to 1000: address 776 gets city
    // 777 and address 1000 gets city 1.
    const bool filled = fillWithoutListIndexes({QStringLiteral("GV_CONTRACTOR"), QStringLiteral("GV_ADDRESS")}, [&db] {
        return db.exec(QStringList()
                       << QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 1000) DO BEGIN "
                                         "INSERT INTO GV_CITY (ID, NAME) VALUES (:i, 'Miasto ' || :i); i = i + 1; END END")
                       << QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                         "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, CITY) VALUES (:i, 'K' || :i, "
                                         "'Firma ' || MOD(:i * 7919, 1000003), 'Miasto ' || MOD(:i, 1000)); "
                                         "INSERT INTO GV_ADDRESS (ID, ADDRESS, ID_GV_CONTRACTOR, ID_GV_CITY) VALUES "
                                         "(:i, 'Ulica ' || :i, :i, MOD(:i, 1000) + 1); i = i + 1; END END")
                              .arg(Rows));
    });
    if (!filled)
        return 1;
    printf("GV_CONTRACTOR and GV_ADDRESS: %d rows each, filled in %.1f s\n", Rows, fill.elapsed() / 1000.0);
    fflush(stdout);

    // The user is logged in and granted the unit before the unit is initialised and its window
    // opened. The settings are written in between, so the window is created with them in force.
    GVTestHost host;
    host.loginNewUser(QStringLiteral("bench"));
    host.grantAll(QStringList{QStringLiteral("CONTRACTOR")});
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), QStringLiteral("0"));
    auto* unit = new ContractorUnit;
    unit->initUnit(host.app());
    host.app()->registerUnit(unit->unitName(), unit);
    GVFindWindow* fw = unit->showFindWindow();
    auto* filter = fw->getQtMainWindow()->findChild<GVToolBarVarcharFilter*>(QStringLiteral("f"));

    // 1. Typing into the text filter: each keystroke re-runs the list query.
    for (const char* text : {"firma 12345", "irma 99"}) {
        // Names are stored as "Firma " and a number, so the lower-case texts can match only if
        // case is ignored, and "irma 99" only if the match may begin inside the name.
        QList<double> w, s;
        int rows = 0;
        // Runs six passes for five samples: pass 0 warms the caches and is left out below.
        for (int i = 0; i <= runs; ++i) {
            // Emptied before the clock starts. Without this the next setText() would set the text
            // already there, and QLineEdit reports no change for that, so no query would run.
            filter->textEdit()->setText(QString());
            QElapsedTimer t;
            t.start();
            filter->textEdit()->setText(QString::fromLatin1(text));
            const double window = ms(t);
            rows = fw->getFindRowsCount();
            // Has to follow the window's run, because it takes the statement, the bound values and
            // the row count from it. The count passed is at least 1 even when nothing was found.
            const double sql = bare(fw->sqlCursor()->lastQuery(), std::max(rows, 1),
                                    fw->sqlCursor()->lastQueryValues());
            if (i > 0) {
                w << window;
                s << sql;
            }
        }
        report(qPrintable(QStringLiteral("text filter \"%1\"").arg(QString::fromLatin1(text))), w, s, rows);
    }
    printf("  WHERE %s\n", qPrintable(filter->filter()));
    // Clears the text filter so that it does not narrow the criterion lists measured next.
    filter->textEdit()->setText(QString());

    // 2. An advanced-search criterion through the related tables (address, city).
    unit->initSearch();
    // The leaf is looked up by its full path, made of the names given in initSearch() and the
    // column name. A change to any of them ends in the error exit below.
    GVLeaf* cityLeaf = nullptr;
    for (Node* n : unit->getSearchRoot()->getAllChildren())
        if (n->getFullName() == QStringLiteral("Kontrahent - Adres - Miejscowość - NAME"))
            cityLeaf = dynamic_cast<GVLeaf*>(n);
    if (!cityLeaf) {
        fprintf(stderr, "no city leaf\n");
        return 1;
    }
    for (const char* value : {"miasto 777", "miasto 1"}) {
        // Only the last clause is rewritten to hold the typed value; the ones before it are kept
        // as the leaf gave them. City 777 belongs to 1,000 addresses, while 112 city names begin
        // with "Miasto 1": 1, 10 to 19, 100 to 199 and 1000.
        QStringList where = cityLeaf->getWhereClauses();
        where.last() = GVSearchWindow::conditionText(where.last(), QStringLiteral("NAME"), QStringLiteral("VARCHAR"),
                                                     false, false, QString::fromUtf8(value), 0);
        GVSearchCriteria c(QStringList(), cityLeaf->getFromClauses(), where, QStringLiteral("Miejscowość"),
                           QString::fromUtf8(value));
        QList<double> w, s;
        int rows = 0;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            // The criterion is passed by address and is declared outside the loop, so it outlives
            // the passes. Applying it and refreshing are timed together as the window's share.
            GVSearchWindow::applyCriteria(fw->sqlCursor(), {&c});
            fw->refresh();
            const double window = ms(t);
            rows = fw->getFindRowsCount();
            const double sql = bare(fw->sqlCursor()->lastQuery(), std::max(rows, 1),
                                    fw->sqlCursor()->lastQueryValues());
            if (i > 0) {
                w << window;
                s << sql;
            }
        }
        report(qPrintable(QStringLiteral("city criterion \"%1\"").arg(QString::fromUtf8(value))), w, s, rows);
    }
    printf("  %s\n", qPrintable(fw->sqlCursor()->lastQuery()));
    return 0;
}
