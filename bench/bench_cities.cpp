// The city register and the windows that pick a city, as the program loads them (units/crm.xml),
// over a database of --cities cities (a few hundred contractors with two addresses each beside
// them). Each action is sent to the real window as the user gives it and timed until the window
// answers again (the events then waiting handled); beside it its floor, in the same run:
//   - "Zapisz" in a city's edit window of "Miejscowości", a new name typed, until the window is
//     gone (and, under a window manager, the main window active again)
//                                         floor: the bare UPDATE and COMMIT of that name, then
//                                         closing a plain, active window of the same size the
//                                         same way; goal 1.5
//   - "Zapisz" in a contractor's edit window, its "Miejscowość" naming a city (read before the
//     save writes, checked by the database as the row is written), a new phone number typed,
//     until the window is gone
//                                         floor: the bare UPDATE and COMMIT of that number, then
//                                         closing a plain, active window of the same size the
//                                         same way; goal 1.5
//   - a contractor opened ("Edytuj" in "Kontrahenci") until its window is on the screen and
//     painted: its city picker and its address grid's city column list the cities
//                                         floor: one bare read of the city rows the pickers
//                                         read, in their order; goal 1.5
// Under each figure, its verdict ("goal met" or "goal missed": the ratio of the medians to the
// goal), the rows of GV_CITY the program read for one action, as Firebird counts them; under the
// save, its parts. Medians of --runs runs (7), after one run not counted; the load average beside
// every figure.
//
//   bench_cities [--cities=100000] [--runs=N] [--only=save,contractor,open] [--db=FILE]
//
// The database is built on the first run and kept for later ones, one per number of cities
// (default /tmp/gv_bench_cities_<cities>.fdb), apart from every other bench's.
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
using namespace Bench;

int g_runs = 7;
QPointer<QWidget> g_main;      // the program's main window
bool g_mainActivates = false;  // whether the window system makes it active again after a window
const QString CityRows = QStringLiteral("SELECT GV_CITY.ID , GV_CITY.NAME FROM GV_CITY ORDER BY GV_CITY.NAME ASC ");

// Rows of table this connection has read so far, by index or in storage order.
qint64 rowsRead(const QString& table)
{
    QSqlQuery q;
    q.prepare(QStringLiteral(
        "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) FROM MON$TABLE_STATS T "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = ?"));
    q.addBindValue(table);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

bool buildDatabase(const QString& path, int cities)
{
    const QString updates = GVTestEnv::runDir() + QStringLiteral("/updates");
    QString error;
    if (QFile::exists(path))
        return GVDbConnection::openDefault(path, &error) && GVTestDatabase::applyScripts(updates, &error);
    QElapsedTimer t;
    t.start();
    const int contractors = 500;
    const bool made = GVDbConnection::createDatabase(path, &error) && GVDbConnection::openDefault(path, &error)
                      && GVTestDatabase::applyScripts(updates, &error);
    QSqlQuery q;
    const bool built =
        made
        // Names in an order of their own, so that their sorted order is not the stored one.
        && q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                 "INSERT INTO GV_CITY (ID, NAME) VALUES (:i, 'Miasto ' || MOD(:i * 7919, 1000003) "
                                 "|| '-' || :i); i = i + 1; END END")
                      .arg(cities))
        && q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 20) DO BEGIN "
                                 "INSERT INTO GV_COUNTRY (ID, COUNTRY) VALUES (:i, 'Kraj ' || :i); i = i + 1; END END"))
        && q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                 "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (:i, 'K' || :i, "
                                 "'Firma ' || :i, 1 + MOD(:i * 104729, %2)); "
                                 "INSERT INTO GV_ADDRESS (ADDRESS, ZIP, ID_GV_CITY, ID_GV_COUNTRY, ID_GV_CONTRACTOR) "
                                 "VALUES ('ul. Polna ' || :i, '00-' || MOD(:i, 1000), 1 + MOD(:i * 7, %2), 1, :i); "
                                 "INSERT INTO GV_ADDRESS (ADDRESS, ZIP, ID_GV_CITY, ID_GV_COUNTRY, ID_GV_CONTRACTOR) "
                                 "VALUES ('ul. Leśna ' || :i, '01-' || MOD(:i, 1000), 1 + MOD(:i * 13, %2), 2, :i); "
                                 "i = i + 1; END END")
                      .arg(contractors)
                      .arg(cities));
    if (!built) {
        std::fprintf(stderr, "database: %s %s\n", qPrintable(error), qPrintable(q.lastError().text()));
        GVDbConnection::closeDefault();
        QFile::remove(path);
        return false;
    }
    std::printf("built %s: %d cities, %d contractors with 2 addresses each, in %.1f s\n", qPrintable(path), cities,
                contractors, t.elapsed() / 1000.0);
    std::fflush(stdout);
    return true;
}

// From act() (the user's click) until done() holds, then the events waiting at that moment (the
// window's painting among them) handled; the time in ms.
double timeUntil(const std::function<void()>& act, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    act();
    if (!waitFor(done, 120000))
        std::fprintf(stderr, "the action did not end within 2 minutes\n");
    QCoreApplication::processEvents();
    return ms(t);
}

// Whether a window closed has left the screen to the main window: it is hidden, and where the
// window system activates windows, the main window is the active one again.
bool gone(const QWidget* w)
{
    return (!w || !w->isVisible()) && (!g_mainActivates || (g_main && g_main->isActiveWindow()));
}

void flushClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The bare UPDATE of a city's name (its VERSION stepped as a save steps it) and the COMMIT.
double bareCityUpdate(int id, const QString& name)
{
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE GV_CITY SET NAME = ?, VERSION = VERSION + 0.1 WHERE ID = ?"));
    q.addBindValue(name);
    q.addBindValue(id);
    if (!q.exec())
        std::fprintf(stderr, "bare update: %s\n", qPrintable(q.lastError().text()));
    q.finish();
    db.commit();
    return ms(t);
}

// The bare UPDATE of a contractor's phone number (its VERSION stepped as a save steps it) and the
// COMMIT.
double bareContractorUpdate(int id, const QString& phone)
{
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = ?, VERSION = VERSION + 0.1 WHERE ID = ?"));
    q.addBindValue(phone);
    q.addBindValue(id);
    if (!q.exec())
        std::fprintf(stderr, "bare update: %s\n", qPrintable(q.lastError().text()));
    q.finish();
    db.commit();
    return ms(t);
}

// Closing a plain window of the given size, shown beforehand, until it is hidden and the events
// then waiting are handled.
double closePlainWindow(const QSize& size)
{
    auto w = std::make_unique<QMainWindow>();
    w->setCentralWidget(new QDialog);
    w->resize(size);
    w->show();
    // Active, as the edit window is when its user clicks.
    if (!(g_mainActivates ? QTest::qWaitForWindowActive(w.get(), 5000) : QTest::qWaitForWindowExposed(w.get(), 5000)))
        QTest::qWait(50);
    flushClosed();
    return timeUntil([&] { w->close(); }, [&] { return gone(w.get()); });
}

void report(const QString& what, const QList<double>& unit, const QList<double>& floor, double goal)
{
    const double mu = median(unit), mf = median(floor);
    std::printf("%-52s unit %9.2f ms (worst %9.2f ms)   floor %9.2f ms   ratio %5.2f (goal <= %.1f)   load %s\n",
                qPrintable(what), mu, *std::max_element(unit.begin(), unit.end()), mf, mu / mf, goal,
                qPrintable(loadAverage()));
    verdict(what, {{QStringLiteral("ratio"), mu / mf, goal, QString()}});
}

// "Zapisz" in the city's own edit window, a new name typed.
void citySaves(GVUnit* city, int cities)
{
    QList<double> unitT, floorT, updates, closes, written, committed, hidden;
    qint64 read = 0;
    for (int i = 0; i <= g_runs; ++i) {
        const int id = 1 + (i * 7727) % cities;
        city->showEditWindow(nullptr, id);
        QPointer<GVEditWindow> ew = city->editWindow();
        QPointer<QMainWindow> window = ew ? ew->getQtMainWindow() : nullptr;
        auto* name = window ? window->findChild<QLineEdit*>(QStringLiteral("GV_CITY:NAME")) : nullptr;
        QToolButton* save = buttonOf(window, QStringLiteral("saveAct"));
        if (!name || !save || ew->currentId() != id) {
            std::fprintf(stderr, "no edit window on city %d\n", id);
            std::exit(1);
        }
        if (!(g_mainActivates ? QTest::qWaitForWindowActive(window, 5000) : QTest::qWaitForWindowExposed(window, 5000)))
            QTest::qWait(50);
        QCoreApplication::processEvents();
        const QString typed = QStringLiteral("Zapisane %1-%2").arg(i).arg(id);
        name->selectAll();
        QTest::keyClicks(name, typed);
        QCoreApplication::processEvents();
        const QSize size = window->size();
        const qint64 before = rowsRead(QStringLiteral("GV_CITY"));
        // Where the time goes: the form written (the name check and the UPDATE among it), the
        // commit, the window hidden.
        QElapsedTimer t;
        double w = -1, c = -1, h = -1;
        QObject::connect(ew, &GVEditWindow::saveObjectSignal, ew, [&] { w = ms(t); });
        const QMetaObject::Connection done =
            QObject::connect(GVAppWindow::get(), &GVAppWindow::transactionFinished, ew, [&] { c = ms(t); });
        t.start();
        const double u = timeUntil([&] { QTest::mouseClick(save, Qt::LeftButton); },
                                   [&] {
                                       if ((!window || !window->isVisible()) && h < 0)
                                           h = ms(t);
                                       return gone(window);
                                   });
        QObject::disconnect(done);
        const qint64 readNow = rowsRead(QStringLiteral("GV_CITY")) - before;
        flushClosed();
        QSqlQuery stored;
        stored.prepare(QStringLiteral("SELECT NAME FROM GV_CITY WHERE ID = ?"));
        stored.addBindValue(id);
        if ((window && window->isVisible()) || !stored.exec() || !stored.next() || stored.value(0).toString() != typed) {
            std::fprintf(stderr, "the save did not store the name typed and close the window\n");
            std::exit(1);
        }
        const double update = bareCityUpdate(id, QStringLiteral("Podłoga %1-%2").arg(i).arg(id));
        const double close = closePlainWindow(size);
        if (i > 0) {
            unitT << u;
            floorT << update + close;
            updates << update;
            closes << close;
            written << w;
            committed << c - w;
            hidden << h - c;
            read += readNow;
        }
    }
    report(QStringLiteral("\"Zapisz\" of a city, %1 cities").arg(cities), unitT, floorT, 1.5);
    std::printf("  unit: form written %.2f ms / commit %.2f ms / window hidden %.2f ms; floor: UPDATE + COMMIT %.2f ms, "
                "closing the plain window %.2f ms\n",
                median(written), median(committed), median(hidden), median(updates), median(closes));
    std::printf("  GV_CITY rows read a save (the name check, the UPDATE): %.1f\n", double(read) / g_runs);
    std::fflush(stdout);
}

// "Zapisz" in a contractor's edit window whose "Miejscowość" names a city, a new phone number typed.
void contractorSaves(GVUnit* contractor)
{
    QList<double> unitT, floorT, updates, closes, written, committed, hidden;
    qint64 read = 0;
    for (int i = 0; i <= g_runs; ++i) {
        const int id = 20 + i;
        contractor->showEditWindow(nullptr, id);
        QPointer<GVEditWindow> ew = contractor->editWindow();
        QPointer<QMainWindow> window = ew ? ew->getQtMainWindow() : nullptr;
        auto* phone = window ? window->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1")) : nullptr;
        QToolButton* save = buttonOf(window, QStringLiteral("saveAct"));
        if (!phone || !save || ew->currentId() != id) {
            std::fprintf(stderr, "no edit window on contractor %d\n", id);
            std::exit(1);
        }
        if (!(g_mainActivates ? QTest::qWaitForWindowActive(window, 5000) : QTest::qWaitForWindowExposed(window, 5000)))
            QTest::qWait(50);
        QCoreApplication::processEvents();
        const QString typed = QStringLiteral("+48 %1").arg(600000 + i * 1000 + id);
        phone->selectAll();
        QTest::keyClicks(phone, typed);
        QCoreApplication::processEvents();
        const QSize size = window->size();
        const qint64 before = rowsRead(QStringLiteral("GV_CITY"));
        QElapsedTimer t;
        double w = -1, c = -1, h = -1;
        QObject::connect(ew, &GVEditWindow::saveObjectSignal, ew, [&] { w = ms(t); });
        const QMetaObject::Connection done =
            QObject::connect(GVAppWindow::get(), &GVAppWindow::transactionFinished, ew, [&] { c = ms(t); });
        t.start();
        const double u = timeUntil([&] { QTest::mouseClick(save, Qt::LeftButton); },
                                   [&] {
                                       if ((!window || !window->isVisible()) && h < 0)
                                           h = ms(t);
                                       return gone(window);
                                   });
        QObject::disconnect(done);
        const qint64 readNow = rowsRead(QStringLiteral("GV_CITY")) - before;
        flushClosed();
        QSqlQuery stored;
        stored.prepare(QStringLiteral("SELECT PHONE1 FROM GV_CONTRACTOR WHERE ID = ? AND ID_GV_CITY > 0"));
        stored.addBindValue(id);
        if ((window && window->isVisible()) || !stored.exec() || !stored.next() || stored.value(0).toString() != typed) {
            std::fprintf(stderr, "the save did not store the number typed with the city and close the window\n");
            std::exit(1);
        }
        const double update = bareContractorUpdate(id, typed + QStringLiteral(" 0"));
        const double close = closePlainWindow(size);
        if (i > 0) {
            unitT << u;
            floorT << update + close;
            updates << update;
            closes << close;
            written << w;
            committed << c - w;
            hidden << h - c;
            read += readNow;
        }
    }
    report(QStringLiteral("\"Zapisz\" of a contractor naming a city"), unitT, floorT, 1.5);
    std::printf("  unit: form written %.2f ms / commit %.2f ms / window hidden %.2f ms; floor: UPDATE + COMMIT %.2f ms, "
                "closing the plain window %.2f ms\n",
                median(written), median(committed), median(hidden), median(updates), median(closes));
    std::printf("  GV_CITY rows read a save (the city looked at, the name copied by the trigger): %.1f\n",
                double(read) / g_runs);
    std::fflush(stdout);
}

// A contractor opened from the list with "Edytuj", until its window is on the screen and painted.
void contractorOpenings(GVAppWindow* app, GVUnit* contractor, int cities)
{
    QAction* menu = app->getQtMainWindow()->findChild<QAction*>(QStringLiteral("CONTRACTOR:findAct"));
    if (!menu) {
        std::fprintf(stderr, "no menu entry for the contractors\n");
        std::exit(1);
    }
    menu->trigger();
    GVFindWindow* fw = contractor->findWindow();
    waitFor([&] { return fw && fw->getSelector()->numRows() > 0; }, 60000);
    QCoreApplication::processEvents();
    QToolButton* edit = buttonOf(fw->getQtMainWindow(), QStringLiteral("fwEditAct"));
    if (!edit) {
        std::fprintf(stderr, "no \"Edytuj\" button in the contractors' list\n");
        std::exit(1);
    }
    QList<double> unitT, floorT;
    qint64 read = 0;
    for (int i = 0; i <= g_runs; ++i) {
        fw->getSelector()->selectRow(10 + i);
        QCoreApplication::processEvents();
        const qint64 before = rowsRead(QStringLiteral("GV_CITY"));
        QPointer<QMainWindow> window;
        const double u = timeUntil([&] { QTest::mouseClick(edit, Qt::LeftButton); },
                                   [&] {
                                       GVEditWindow* ew = contractor->editWindow();
                                       window = ew ? ew->getQtMainWindow() : nullptr;
                                       return window && window->isVisible() && window->windowHandle()
                                              && window->windowHandle()->isExposed();
                                   });
        const qint64 readNow = rowsRead(QStringLiteral("GV_CITY")) - before;
        if (window)
            window->close();
        flushClosed();
        if (window && window->isVisible()) {
            std::fprintf(stderr, "the contractor's window did not close\n");
            std::exit(1);
        }
        const double f = bare(CityRows, -1);
        if (i > 0) {
            unitT << u;
            floorT << f;
            read += readNow;
        }
    }
    report(QStringLiteral("a contractor opened, %1 cities").arg(cities), unitT, floorT, 1.5);
    std::printf("  GV_CITY rows read an opening: %.1f (one read of the city rows: %d)\n", double(read) / g_runs,
                cities);
    std::printf("  floor: %s\n", qPrintable(CityRows));
    std::fflush(stdout);
    fw->getQtMainWindow()->close();
    flushClosed();
}

} // namespace

int main(int argc, char* argv[])
{
    // A real display when one is asked for (e.g. under Xvfb with a window manager).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    g_runs = std::max(1, option(QStringLiteral("runs"), QStringLiteral("7")).toInt());
    const int cities = std::max(100, option(QStringLiteral("cities"), QStringLiteral("100000")).toInt());
    const QStringList only = option(QStringLiteral("only"), QStringLiteral("save,contractor,open")).split(QLatin1Char(','));
    const QString path =
        option(QStringLiteral("db"), QStringLiteral("/tmp/gv_bench_cities_%1.fdb").arg(cities));

    GVTestEnv::setUp();
    if (!buildDatabase(path, cities))
        return 1;
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    bool shownActive = false;
    GVAppWindow* app = startProgram(QStringLiteral("bench"), &shownActive);
    GVUnit* city = app ? GVAppWindow::getUnit(QStringLiteral("CITY")) : nullptr;
    GVUnit* contractor = app ? GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")) : nullptr;
    if (!city || !contractor)
        return 1;
    g_main = app->getQtMainWindow();
    if (shownActive) {
        // A window manager gives the main window the focus back when another window closes;
        // without one (offscreen) nothing does.
        QWidget probe;
        probe.show();
        if (QTest::qWaitForWindowActive(&probe, 5000)) {
            probe.close();
            g_mainActivates = waitFor([] { return g_main->isActiveWindow(); }, 2000);
        }
    }
    QCoreApplication::processEvents();
    std::printf("platform %s, %d runs a figure, %s\n", qPrintable(QGuiApplication::platformName()), g_runs,
                qPrintable(path));

    if (only.contains(QStringLiteral("save")))
        citySaves(city, cities);
    if (only.contains(QStringLiteral("contractor")))
        contractorSaves(contractor);
    if (only.contains(QStringLiteral("open")))
        contractorOpenings(app, contractor, cities);
    GVUnitTestHost::stop(app);
    goalSummary();
    return 0;
}
