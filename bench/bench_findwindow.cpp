// Record list timings on a table of 1,000,000 rows, each against the bare SQL of the same
// statement run through QSqlQuery and read row by row.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtoolbarpagesfilter.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using namespace Bench;

// Fills a table of a million rows in a test database, then times a record list window opening,
// sorting and stepping between pages. After each timed step, main takes the statement the window's
// cursor last ran and times it again through bare(), so both figures concern the same SQL. The
// table must exist and the unit must be registered before the first window opens, and the paging
// settings are switched between the measurements. Each loop makes one pass more than it counts,
// and report() prints the medians.
const int Rows = 1000000;

class BenchUnit : public GVUnit
{
public:
    // The order of the fields matters: the sort measurement clicks column 1 and reports it as
    // NAME, the second field here. The names must match the columns of the CREATE TABLE in main.
    BenchUnit()
    {
        setUnitName(QStringLiteral("BENCH"));
        setLabel(QStringLiteral("Bench"));
        setTableName(QStringLiteral("GV_BENCH"));
        table = new GVDbTable(QStringLiteral("GV_BENCH"), QStringLiteral("Bench"));
        fields = {new GVDbFieldId, new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100),
                  new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota"))};
        for (GVDbField* f : fields) {
            f->setShowFind(1);
            table->addField(f);
        }
        setDbTable(table);
    }
    GVSqlSelectCursor* createSqlSelectCursor() override { return new GVSqlSelectCursor(dbTable()); }

    GVDbTable* table;
    QList<GVDbField*> fields;
};

// Windows already closed are passed over. main never enters an event loop, so deferred deletions
// are delivered by hand here; otherwise closed windows waiting for deletion would pile up from
// pass to pass and weigh on later timings.
void closeAll(GVAppWindow* app)
{
    for (GVMainWindow* w : *app->getMainWindowCollection())
        if (w && w->getQtMainWindow() && !w->getClosed())
            w->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The overhead is relative to the bare SQL: medians of 12 ms and 10 ms print as +20.0%, and a
// negative figure means the window was quicker.
void report(const char* what, const QList<double>& window, const QList<double>& sql)
{
    const double w = median(window);
    const double s = median(sql);
    printf("%-34s window %9.1f ms   bare SQL %9.1f ms   overhead %+6.1f%%\n", what, w, s, (w - s) / s * 100.0);
    fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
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
    // Multiplying by 7919 modulo the prime 1000003 scatters the names without repeating one, so
    // sorting by NAME is real work: row 1 gets 7919, row 127 gets 1005713 - 1000003 = 5710. AMOUNT
    // repeats every 10007 rows, from 0 to 100.06.
    db.exec(QStringList()
            << QStringLiteral("CREATE TABLE GV_BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                              "AMOUNT NUMERIC(15,2), VERSION NUMERIC(15,2) DEFAULT 0)")
            << QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                              "INSERT INTO GV_BENCH (ID, NAME, AMOUNT) VALUES (:i, 'Pozycja ' || "
                              "MOD(:i * 7919, 1000003), MOD(:i, 10007) / 100.0); i = i + 1; END END")
                   .arg(Rows));
    printf("table GV_BENCH: %d rows, filled in %.1f s\n", Rows, fill.elapsed() / 1000.0);

    GVTestHost host;
    host.loginNewUser(QStringLiteral("bench"));
    host.grantAll(QStringList{QStringLiteral("BENCH")});
    auto* unit = new BenchUnit;
    unit->initUnit(host.app());
    host.app()->registerUnit(QStringLiteral("BENCH"), unit);

    // 1. Opening the list until its first rows are in the model (no paging: first block).
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    QList<double> openW, openS;
    QString sql;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        GVFindWindow* fw = unit->showFindWindow();
        const double w = ms(t);
        if (fw->getFindRowsCount() != GVXDataTableModel::FetchBlock)
            fprintf(stderr, "unexpected first block: %d rows\n", fw->getFindRowsCount());
        // Copied before closeAll(), since the cursor is reached through the window.
        sql = fw->sqlCursor()->lastQuery();
        closeAll(host.app());
        // Reads just one block, as the window did, not the whole million rows.
        const double s = bare(sql, GVXDataTableModel::FetchBlock);
        if (i > 0) {  // the first run warms the caches
            openW << w;
            openS << s;
        }
    }
    report("open, first rows", openW, openS);

    // 2. Sorting by a column: the database sorts, the list reads the first block.
    {
        // One window serves all the passes, so only the click is timed, not the opening. The
        // statement is fetched anew after each click, so the bare run has the same ORDER BY as the
        // list.
        GVFindWindow* fw = unit->showFindWindow();
        QList<double> sortW, sortS;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            fw->getSelector()->columnClicked(1);
            const double w = ms(t);
            const double s = bare(fw->sqlCursor()->lastQuery(), GVXDataTableModel::FetchBlock,
                                    fw->sqlCursor()->lastQueryValues());
            if (i > 0) {
                sortW << w;
                sortS << s;
            }
        }
        printf("  sorted by: %s\n", qPrintable(fw->sqlCursor()->lastQuery().section(QStringLiteral("ORDER BY"), 1)));
        report("sort by NAME, first rows", sortW, sortS);
        closeAll(host.app());
    }

    // 3. Paging: 100 rows a page; the next page at depth 10 and at depth 10,000 (the last page).
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("100"));
    unit->setUsePageSplit(true);
    {
        QList<double> pw, ps;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            GVFindWindow* fw = unit->showFindWindow();
            const double w = ms(t);
            const double s = bare(fw->sqlCursor()->lastQuery(), -1,
                                    fw->sqlCursor()->lastQueryValues());
            closeAll(host.app());
            if (i > 0) {
                pw << w;
                ps << s;
            }
        }
        report("open paged, first page", pw, ps);
    }
    GVFindWindow* fw = unit->showFindWindow();
    auto* pages = fw->getQtMainWindow()->findChild<GVToolBarPagesFilter*>(QStringLiteral("pages"));
    for (int depth : {10, 10000}) {
        QList<double> nw, ns;
        for (int i = 0; i <= runs; ++i) {
            // Moves to the page before the target outside the clock, so only the forward click is
            // timed: for depth 10, from page 9. A million rows at 100 a page make exactly 10,000
            // pages, so even the last is full and the check for 100 rows holds at both depths.
            pages->setCurrentPage(depth - 1);
            QElapsedTimer t;
            t.start();
            pages->forwardButton()->click();
            const double w = ms(t);
            if (fw->getFindRowsCount() != 100)
                fprintf(stderr, "page %d has %d rows\n", depth, fw->getFindRowsCount());
            const double s = bare(fw->sqlCursor()->lastQuery(), -1,
                                    fw->sqlCursor()->lastQueryValues());
            if (i > 0) {
                nw << w;
                ns << s;
            }
        }
        report(qPrintable(QStringLiteral("next page to page %1").arg(depth)), nw, ns);
    }
    closeAll(host.app());
    return 0;
}
