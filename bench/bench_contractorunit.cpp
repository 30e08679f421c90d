// The contractor unit as the program loads it (units/contractor from units/crm.xml, started as the
// program starts: its record form, its list of seven columns with the basic-list icons, its text
// filter and advanced search) over 1,000,000 contractors. Every action is sent to the real window
// as the user gives it (a click on "Zapisz", on a column's header, on the menu item) and timed
// until the edit window is gone, the list has painted and the events then waiting are handled;
// beside it the longest stall of the event loop meanwhile, and its floor, the same SQL through a
// bare connection (or a bare Qt window) in the same run:
//   - a save with no list open                       floor: UPDATE + COMMIT; goal 3 times the floor
//   - a save with the list sorted by name, scrolled to rows ~1,800, ~50,000 and ~500,000
//                                                    floor: UPDATE + COMMIT; goal 3 times the floor,
//                                                    100 ms, stall 200 ms
//   - the paged list (256 rows a page), first page sorted by name, ascending and descending
//                                                    floor: the bare page query; goal 1.5 times it
//   - "Kontrahenci" opened from the menu until the first rows are on the screen
//                                                    floor: a bare QTableView window over the same
//                                                    SQL; goal 1.1 times it
// Medians of --runs runs (7), after one run not counted; the load average beside every figure, and
// under it the verdict ("goal met" or "goal missed") on the medians.
// Under each save and page figure, the part of it spent off the CPU, by the unit and by its floor:
// waiting for the window system's replies, the disk's flush or other threads.
//
//   bench_contractorunit [--runs=N] [--depths=1800,50000,500000] [--only=save,deep,paged,open]
//
// The database is built on the first run (a few minutes) and kept for later ones at $GV_BENCH_DB
// (default /tmp/gv_bench_contractors.fdb; Bench::openLargeDatabase).
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <functional>

namespace {
using namespace Bench;

const int Rows = 1000000;
int g_runs = 7;
bool g_mainActivates = false; // whether the window system makes the main window active

// The figure against its floor: the goal bounds the ratio of the medians and, when given
// (positive), the unit's median time and its median stall.
void report(const QString& what, const QList<Timing>& unit, const QList<double>& floor, double goal,
            const QList<double>& floorWaited = {}, double goalMs = -1, double goalStall = -1)
{
    QList<double> u, s;
    for (const Timing& x : unit) {
        u << x.ms;
        s << x.stall;
    }
    const double mu = median(u), mf = median(floor);
    if (!unit.first().parts.isEmpty()) {
        QStringList text;
        for (int i = 0; i < unit.first().parts.size(); ++i) {
            QList<double> p;
            for (const Timing& x : unit)
                p << x.parts.value(i);
            text << QString::number(median(p), 'f', 2);
        }
        const char* const names[] = {"", "", "read (the window built) / painted and events handled",
                                     "read (the window built) / first rows on the screen / events then waiting handled",
                                     "forms written / commit / window hidden / list painted and events handled"};
        printf("  %s: %s ms\n", names[qBound(0, int(unit.first().parts.size()), 4)],
               qPrintable(text.join(QStringLiteral(" / "))));
    }
    QString more;
    if (goalMs > 0)
        more += QStringLiteral(", <= %1 ms").arg(goalMs);
    if (goalStall > 0)
        more += QStringLiteral(", stall <= %1 ms").arg(goalStall);
    printf("%-44s unit %8.2f ms (stall %7.2f ms, worst %8.2f ms)   floor %8.2f ms   ratio %5.2f (goal <= %.1f%s)   "
           "load %s\n",
           qPrintable(what), mu, median(s), *std::max_element(u.begin(), u.end()), mf, mu / mf, goal,
           qPrintable(more), qPrintable(loadAverage()));
    if (!floorWaited.isEmpty()) {
        QList<double> w;
        for (const Timing& x : unit)
            w << x.waited;
        printf("  off the CPU (window system, disk flush, other threads): unit %.2f ms, floor %.2f ms\n", median(w),
               median(floorWaited));
    }
    QList<Bound> bounds{{QStringLiteral("ratio"), mu / mf, goal, QString()}};
    if (goalMs > 0)
        bounds << Bound{QStringLiteral("time"), mu, goalMs, QStringLiteral("ms")};
    if (goalStall > 0)
        bounds << Bound{QStringLiteral("stall"), median(s), goalStall, QStringLiteral("ms")};
    verdict(what, bounds);
}

QAction* menuAction(GVAppWindow* app)
{
    return app->getQtMainWindow()->findChild<QAction*>(QStringLiteral("CONTRACTOR:findAct"));
}

GVFindWindow* openList(GVAppWindow* app, GVUnit* unit)
{
    return Bench::openList(app, unit, QStringLiteral("CONTRACTOR:findAct"));
}

// One save from the contractor's edit window on record id: a new phone number typed, "Zapisz"
// clicked, timed until the window is gone and the list (when given) has painted.
Timing saveOnce(GVUnit* unit, GVFindWindow* fw, int id, const QString& phone)
{
    if (fw)
        fw->getAction(QStringLiteral("fwEditAct"))->trigger();
    else
        unit->showEditWindow(nullptr, id);
    QPointer<GVEditWindow> ew = unit->editWindow();
    QPointer<QMainWindow> window = ew ? ew->getQtMainWindow() : nullptr;
    auto* field = window ? window->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1")) : nullptr;
    QToolButton* save = buttonOf(window, QStringLiteral("saveAct"));
    if (!field || !save || ew->currentId() != id) {
        fprintf(stderr, "no edit window on record %d\n", id);
        exit(1);
    }
    waitFor([&] { return window->isVisible(); }, 10000);
    QCoreApplication::processEvents();
    field->selectAll();
    QTest::keyClicks(field, phone);
    QCoreApplication::processEvents();
    // Where the time goes: the forms written, the commit, the window hidden.
    QElapsedTimer t;
    double written = -1, committed = -1, hidden = -1;
    QObject::connect(ew, &GVEditWindow::saveObjectSignal, ew, [&] { written = ms(t); });
    const QMetaObject::Connection c = QObject::connect(GVAppWindow::get(), &GVAppWindow::transactionFinished,
                                                       ew, [&] { committed = ms(t); });
    struct HideWatch : QObject {
        std::function<void()> f;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                f();
            return false;
        }
    } hide;
    hide.f = [&] { if (hidden < 0) hidden = ms(t); };
    window->installEventFilter(&hide);
    t.start();
    Timing r = timeAction([&] { QTest::mouseClick(save, Qt::LeftButton); },
                      [&] { return !window || !window->isVisible(); },
                      fw ? std::function<QWidget*()>([fw] { return fw->getSelector()->viewport(); })
                         : std::function<QWidget*()>());
    QObject::disconnect(c);
    if (window)
        window->removeEventFilter(&hide);
    r.parts = {written, committed - written, hidden - committed, r.ms - hidden};
    return r;
}

void savesWithoutList(GVUnit* unit)
{
    QList<Timing> unitT;
    QList<double> floorT, floorW;
    for (int i = 0; i <= g_runs; ++i) {
        const int id = 4242 + i;
        const QString phone = QStringLiteral("+48 %1").arg(600000 + i);
        const Timing u = saveOnce(unit, nullptr, id, phone);
        const Timing f = timeFloor(
            [&] { return bareContractorUpdate(QStringLiteral("PHONE1"), phone + QStringLiteral("b"), id); });
        if (i > 0) {
            unitT << u;
            floorT << f.ms;
            floorW << f.waited;
        }
    }
    report(QStringLiteral("save, no list open"), unitT, floorT, 3.0, floorW);
}

void savesDeep(GVAppWindow* app, GVUnit* unit, const QList<int>& depths)
{
    GVFindWindow* fw = openList(app, unit);
    GVXDataTable* list = fw->getSelector();
    auto* model = list->dataModel();
    const int name = columnOf(list, QStringLiteral("GV_CONTRACTOR.NAME"));
    const int phoneCol = columnOf(list, QStringLiteral("GV_CONTRACTOR.PHONE1"));
    if (!list->lastSortAscending())
        clickHeader(list, name);
    QCoreApplication::processEvents();
    for (int depth : depths) {
        QElapsedTimer load;
        load.start();
        const int top = scrollListTo(list, depth);
        const double loadMs = ms(load);
        const int row = list->currentRow();
        const int id = fw->getSelectedId();
        QList<Timing> unitT;
        QList<double> floorT, floorW;
        int kept = 0;
        const qint64 readBefore = model->rowsRead();
        for (int i = 0; i <= g_runs; ++i) {
            const QString phone = QStringLiteral("+48 %1").arg(700000 + depth + i);
            const Timing u = saveOnce(unit, fw, id, phone);
            if (list->rowAt(0) == top && fw->getSelectedId() == id && list->currentRow() == row
                && list->selectionModel()->selectedRows().size() == 1 && list->text(row, phoneCol) == phone)
                ++kept;
            else
                fprintf(stderr, "place lost: top %d (was %d), chosen %d (was %d), current row %d (was %d), %d rows chosen, "
                        "shown \"%s\" (saved \"%s\")\n",
                        list->rowAt(0), top, fw->getSelectedId(), id, list->currentRow(), row,
                        int(list->selectionModel()->selectedRows().size()), qPrintable(list->text(row, phoneCol)),
                        qPrintable(phone));
            const Timing f = timeFloor(
                [&] { return bareContractorUpdate(QStringLiteral("PHONE1"), phone + QStringLiteral("b"), id); });
            if (i > 0) {
                unitT << u;
                floorT << f.ms;
                floorW << f.waited;
            }
        }
        report(QStringLiteral("save, %1 rows loaded").arg(list->numRows()), unitT, floorT, 3.0, floorW, 100, 200);
        printf("  scrolled to row %d in %.0f ms; place, selection and the saved value shown after %d of %d saves; "
               "%.1f rows read back a save\n",
               row, loadMs, kept, g_runs + 1, double(model->rowsRead() - readBefore) / (g_runs + 1));
        fflush(stdout);
    }
    closeList(fw);
}

void pagedFirstPage(GVAppWindow* app, GVUnit* unit)
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("256"));
    GVFindWindow* fw = openList(app, unit);
    GVXDataTable* list = fw->getSelector();
    const int name = columnOf(list, QStringLiteral("GV_CONTRACTOR.NAME"));
    QList<Timing> unitT[2];
    QList<double> floorT[2], floorW[2];
    QString sql[2];
    for (int i = 0; i <= 2 * g_runs + 1; ++i) {
        QElapsedTimer t;
        double read = -1;
        const QMetaObject::Connection c =
            QObject::connect(list, &GVXDataTable::refreshed, list, [&] { read = ms(t); });
        t.start();
        Timing u = timeAction([&] { clickHeader(list, name); }, [] { return true; },
                              [list] { return list->viewport(); });
        QObject::disconnect(c);
        u.parts = {read, u.ms - read};
        const int k = list->lastSortAscending() ? 0 : 1;
        sql[k] = fw->sqlCursor()->lastQuery();
        const Timing f = timeFloor([&] { return bare(sql[k], -1, fw->sqlCursor()->lastQueryValues()); });
        if (i > 1) {
            unitT[k] << u;
            floorT[k] << f.ms;
            floorW[k] << f.waited;
        }
        if (list->numRows() != 256)
            fprintf(stderr, "the page has %d rows\n", list->numRows());
    }
    printf("  %s\n", qPrintable(sql[0]));
    report(QStringLiteral("paged, first page of 256 by name, asc"), unitT[0], floorT[0], 1.5, floorW[0]);
    report(QStringLiteral("paged, first page of 256 by name, desc"), unitT[1], floorT[1], 1.5, floorW[1]);
    closeList(fw);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
}

// The same statement in a bare window: a QTableView over QSqlQueryModel (which reads 256 rows
// at first), shown at the list's size until its rows are painted.
Timing bareWindow(const QString& sql, const QVariantList& values, const QSize& size)
{
    std::unique_ptr<QMainWindow> w;
    QTableView* view = nullptr;
    QElapsedTimer clock;
    double built = -1;
    clock.start();
    Timing t = timeAction(
        [&] {
            w = std::make_unique<QMainWindow>();
            view = new QTableView(w.get());
            auto* model = new QSqlQueryModel(view);
            QSqlQuery q;
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            q.exec();
            model->setQuery(std::move(q));
            view->setModel(model);
            w->setCentralWidget(view);
            w->resize(size);
            w->show();
            built = ms(clock);
        },
        [] { return true; }, [&] { return view->viewport(); });
    w.reset();
    t.parts = {built, t.shown - built};
    return t;
}

// Lets the window system finish with the window just closed, as it has by the time a user opens
// the next one: under a window manager the main window gets the focus back some time later.
void settle(GVAppWindow* app)
{
    QWidget* main = app->getQtMainWindow();
    QElapsedTimer t;
    t.start();
    while (g_mainActivates && !main->isActiveWindow() && t.elapsed() < 2000)
        QTest::qWait(5);
    QTest::qWait(50);
}

void opening(GVAppWindow* app, GVUnit* unit)
{
    QList<Timing> unitT;
    QList<double> floorT;
    QList<double> bareBuilt, bareShown;
    QString sql;
    for (int i = 0; i <= g_runs; ++i) {
        GVFindWindow* fw = nullptr;
        QElapsedTimer t;
        double built = -1;
        settle(app);
        t.start();
        Timing u = timeAction([&] { menuAction(app)->trigger(); built = ms(t); },
                                    [&] {
                                        fw = unit->findWindow();
                                        return fw && fw->getSelector()->numRows() > 0;
                                    },
                                    [&]() -> QWidget* {
                                        fw = unit->findWindow();
                                        return fw ? fw->getSelector()->viewport() : nullptr;
                                    });
        // The user waits until the first rows are on the screen; what the window does after
        // (taking the focus the window manager gives it) is shown beside.
        u.parts = {built, u.shown - built, u.ms - u.shown};
        u.ms = u.shown;
        sql = fw->sqlCursor()->lastQuery();
        const QVariantList values = fw->sqlCursor()->lastQueryValues();
        const QSize size = fw->getQtMainWindow()->size();
        closeList(fw);
        settle(app);
        const Timing f = bareWindow(sql, values, size);
        if (i > 0) {
            unitT << u;
            floorT << f.shown;
            bareBuilt << f.parts.value(0);
            bareShown << f.parts.value(1);
        }
    }
    printf("  %s\n", qPrintable(sql));
    printf("  bare window: read (the window built) / first rows on the screen: %.2f / %.2f ms\n", median(bareBuilt),
           median(bareShown));
    report(QStringLiteral("\"Kontrahenci\" opened, first rows painted"), unitT, floorT, 1.1);
}

} // namespace

int main(int argc, char* argv[])
{
    // A real display when one is asked for (e.g. under Xvfb with a window manager).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication qapp(argc, argv);
    g_runs = std::max(1, option(QStringLiteral("runs"), QStringLiteral("7")).toInt());
    QList<int> depths;
    for (const QString& d : option(QStringLiteral("depths"), QStringLiteral("1800,50000,500000")).split(QLatin1Char(',')))
        depths << d.toInt();
    const QStringList only = option(QStringLiteral("only"), QStringLiteral("save,deep,paged,open")).split(QLatin1Char(','));

    GVTestEnv::setUp();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    if (!openLargeDatabase(Rows))
        return 1;
    GVAppWindow* app = startProgram(QStringLiteral("bench"), &g_mainActivates);
    GVUnit* unit = app ? GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")) : nullptr;
    if (!unit || !menuAction(app))
        return 1;
    printf("platform %s, %d runs a figure\n", qPrintable(QGuiApplication::platformName()), g_runs);

    if (only.contains(QStringLiteral("save")))
        savesWithoutList(unit);
    if (only.contains(QStringLiteral("deep")))
        savesDeep(app, unit, depths);
    if (only.contains(QStringLiteral("paged")))
        pagedFirstPage(app, unit);
    if (only.contains(QStringLiteral("open")))
        opening(app, unit);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVUnitTestHost::stop(app);
    goalSummary();
    return 0;
}
