/*
 * Measures how long the program takes to answer a user and sets that beside the bare database
 * work, and prepares the databases and windows this needs. timeAction() starts a LoopWatch, runs
 * the click, then turns an event loop until the caller's condition holds and a PaintWatch has seen
 * the widget paint; finish() makes a Timing of the clocks. The moment of the picture comes through
 * BenchApplication::notify() and the shared g_watch, so under another application class it stays
 * -1. The SQL helpers use Qt's default connection, which must be open first and which
 * startProgram() closes before the program starts. verdict() counts into g_met and g_missed, and
 * goalSummary() prints both.
 */
#include "benchcommon.h"

#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gvfindwindow.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxdatatable.h"
#include "ledgerhost.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace Bench {

double ms(const QElapsedTimer& t)
{
    // Nanoseconds keep the fraction of a millisecond that elapsed() would drop.
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes its own copy, so the caller's list keeps its order. The list must not be empty. With an
// even count the upper of the two middle values is taken: 1, 2, 3, 4 gives 3.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double bare(const QString& sql, int rows, const QVariantList& values)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q;
    // Forward only, so that the result need not cache the rows already read.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        fprintf(stderr, "bare query failed: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    const int cols = q.record().count();
    int n = 0;
    // The count is tested before next(), so no row beyond `rows` is fetched; with rows = 0 only
    // the prepare and the execution are timed.
    while ((rows < 0 || n < rows) && q.next()) {
        // Each value is fetched and dropped, so that the time includes bringing the columns over
        // as a real reader would.
        for (int c = 0; c < cols; ++c)
            (void)q.value(c);
        ++n;
    }
    return ms(t);
}

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Timing timeFloor(const std::function<double()>& run)
{
    const double cpu = threadCpuMs();
    Timing f;
    f.ms = run();
    // Wall time less CPU time is what the thread spent waiting, for the server or the disk for
    // instance. The two clocks are read at slightly different moments, so a tiny negative
    // difference is cut to 0.
    f.waited = std::max(0.0, f.ms - (threadCpuMs() - cpu));
    return f;
}

namespace {
// The watch that eventHandled() reports to. There is one slot: a newer watch takes it from an
// older one, and the destruction of either empties it, so watches must not overlap.
PaintWatch* g_watch = nullptr;
}

// Keeps a reference to the clock, not a copy: the clock must outlive the watch and be running
// already, as shownAt is read from it.
PaintWatch::PaintWatch(QWidget* w, const QElapsedTimer& clock) : m_w(w), m_clock(clock)
{
    if (w)
        w->installEventFilter(this);
    g_watch = this;
}

PaintWatch::~PaintWatch()
{
    if (m_w)
        m_w->removeEventFilter(this);
    g_watch = nullptr;
}

void PaintWatch::eventHandled()
{
    // Only the first return after a paint sets shownAt; later paints leave it alone.
    if (g_watch && g_watch->painted && g_watch->shownAt < 0)
        g_watch->shownAt = g_watch->m_clock.nsecsElapsed() / 1e6;
}

bool PaintWatch::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_w && e->type() == QEvent::Paint)
        painted = true;
    // False lets the event go on to the widget, which still has to paint itself.
    return false;
}

bool BenchApplication::notify(QObject* o, QEvent* e)
{
    // A handler may send further events, which come through here again. Only when the depth is
    // back at 0 has the outermost event been handled, with the painting it set off. Events handled
    // by a loop that runs inside a handler therefore do not report until that handler returns.
    ++m_depth;
    const bool r = QApplication::notify(o, e);
    if (--m_depth == 0)
        PaintWatch::eventHandled();
    return r;
}

LoopWatch::LoopWatch()
{
    m_tick.setInterval(1);
    // The timer is a member, so the connection that holds `this` ends with the object.
    QObject::connect(&m_tick, &QTimer::timeout, [this] { turn(); });
    m_tick.start();
}

void LoopWatch::start()
{
    m_clock.start();
}

void LoopWatch::turn()
{
    // The timer already ticks from construction; turns before start() must not count as stalls.
    if (!started())
        return;
    const double now = elapsed();
    // The gap since the previous turn is the time the loop stood still. Turns at 1, 2 and 40 ms
    // make the longest stall 38 ms.
    m_stall = std::max(m_stall, now - m_last);
    m_last = now;
}

Timing LoopWatch::finish(double cpu, double shown)
{
    QCoreApplication::processEvents();
    // Counts the gap up to now as well, or a long last event would be missing from the stall.
    turn();
    Timing r;
    r.ms = elapsed();
    r.stall = m_stall;
    r.shown = shown;
    r.waited = std::max(0.0, r.ms - (threadCpuMs() - cpu));
    return r;
}

Timing timeAction(const std::function<void()>& act, const std::function<bool()>& done,
                  const std::function<QWidget*()>& painted)
{
    LoopWatch t;
    const double cpu = threadCpuMs();
    t.start();
    act();
    // act() ran without the loop turning, so its whole duration is entered as the first stall.
    t.turn();
    // Declared after the LoopWatch and so destroyed before it, as it refers to that object's
    // clock.
    std::unique_ptr<PaintWatch> watch;
    QEventLoop loop;
    while (true) {
        // The widget may not exist until the action has got some way, so it is asked for on each
        // turn until found. The first one found is watched to the end; a paint it made before that
        // does not count.
        QWidget* w = painted ? painted() : nullptr;
        if (w && !watch)
            watch = std::make_unique<PaintWatch>(w, t.clock());
        if (done() && (!painted || (watch && watch->painted)))
            break;
        // Giving up still returns a Timing, with more than 120000 ms in it, so that a hung action
        // shows as a very slow one.
        if (t.elapsed() > 120000) {
            fprintf(stderr, "the action did not end within 2 minutes\n");
            break;
        }
        // Sleeps until an event comes. The 1 ms timer of the LoopWatch wakes it, so done() is
        // asked again even when nothing else happens.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return t.finish(cpu, watch ? watch->shownAt : -1);
}

// Nullptr when the window is null, or when no toolbar of it shows the action as a tool button.
QToolButton* buttonOf(QMainWindow* w, const QString& action)
{
    QAction* a = w ? w->findChild<QAction*>(action) : nullptr;
    for (QToolBar* bar : w ? w->findChildren<QToolBar*>() : QList<QToolBar*>())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            return b;
    return nullptr;
}

int columnOf(GVXDataTable* list, const QString& field)
{
    for (int c = 0; c < list->numCols(); ++c)
        if (list->columnField(c) == field)
            return c;
    return -1;
}

void clickHeader(GVXDataTable* list, int col)
{
    QHeaderView* h = list->horizontalHeader();
    // Clicks the middle of the section in viewport coordinates, which take scrolling into account;
    // the column must be scrolled into view for the click to hit it.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
}

QString option(const QString& name, const QString& fallback)
{
    // The equals sign is part of the prefix, so --rows does not match --rowsize=5. The first match
    // wins, and "--rows=" gives an empty string, not the fallback.
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& a : QCoreApplication::arguments())
        if (a.startsWith(prefix))
            return a.mid(prefix.size());
    return fallback;
}

namespace {
int g_met = 0;
int g_missed = 0;

// A whole number as one, any other with two decimals, or as many more as tell it from `other`.
QString figureText(double v, double other)
{
    // The size limit keeps the cast to qint64 within range.
    if (v == std::floor(v) && std::abs(v) < 1e12)
        return QString::number(qint64(v));
    int decimals = 2;
    // Keeps a narrow miss visible: 200.004 against 200 would read 200.00 with two decimals, so it
    // becomes 200.004. Six decimals are the most.
    while (decimals < 6 && v != other && QString::number(v, 'f', decimals) == QString::number(other, 'f', decimals))
        ++decimals;
    return QString::number(v, 'f', decimals);
}
} // namespace

bool verdict(const QString& figure, const QList<Bound>& bounds)
{
    QStringList text;
    bool met = true;
    for (const Bound& b : bounds) {
        const QString unit = b.unit.isEmpty() ? QString() : QLatin1Char(' ') + b.unit;
        // NaN and a figure that failed (negative) fail the bound too.
        const bool held = b.value >= 0 && b.value <= b.limit;
        met = met && held;
        const QString limit = figureText(b.limit, b.limit);
        // A bound reads, for example, "update 12.50 ms <= 20 ms"; the unit carries its own leading
        // space, so a bound without one leaves no gap.
        text << (b.value >= 0 ? QStringLiteral("%1 %2%3 %4 %5%3")
                                    .arg(b.name, figureText(b.value, b.limit), unit,
                                         held ? QStringLiteral("<=") : QStringLiteral(">"), limit)
                              : QStringLiteral("%1 not measured (goal <= %2%3)").arg(b.name, limit, unit));
    }
    // One count for the figure, however many bounds it has.
    ++(met ? g_met : g_missed);
    std::printf("  %s: %s (%s)\n", met ? "goal met" : "goal missed", qPrintable(figure),
                qPrintable(text.join(QStringLiteral(", "))));
    std::fflush(stdout);
    return met;
}

void goalSummary()
{
    std::printf("goals: %d met, %d missed\n", g_met, g_missed);
    std::fflush(stdout);
}

GVAppWindow* startProgram(const QString& login, bool* activates)
{
    QString error;
    // The user is looked up and created while the default connection is still open; an existing
    // login is used as it is.
    if (LedgerHost::findUser(login) <= 0
        && LedgerHost::createUser(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error) <= 0) {
        fprintf(stderr, "user: %s\n", qPrintable(error));
        return nullptr;
    }
    // Read before the connection is closed, as the link below needs the path.
    const QString database = QSqlDatabase::database().databaseName();
    GVDbConnection::closeDefault();
    const QString dbDir = GVTestEnv::tempPath() + QStringLiteral("/db");
    QDir().mkpath(dbDir);
    // A link instead of a copy: what the program writes goes into the benchmark's own database.
    QFile::link(database, dbDir + QStringLiteral("/gv.fdb"));
    GVAppWindow* app = GVUnitTestHost::start(login, nullptr, &error);
    if (!app) {
        fprintf(stderr, "start: %s\n", qPrintable(error));
        return nullptr;
    }
    app->getQtMainWindow()->show();
    *activates = QTest::qWaitForWindowActive(app->getQtMainWindow(), 5000);
    QCoreApplication::processEvents();
    return app;
}

GVFindWindow* openList(GVAppWindow* app, GVUnit* unit, const QString& menuAction)
{
    app->getQtMainWindow()->findChild<QAction*>(menuAction)->trigger();
    GVFindWindow* fw = unit->findWindow();
    // Waits for the first row. A list that stays empty takes the full 60 s and is returned all the
    // same.
    waitFor([&] { return fw->getSelector()->numRows() > 0; }, 60000);
    QCoreApplication::processEvents();
    return fw;
}

void closeList(GVFindWindow* fw)
{
    fw->getQtMainWindow()->close();
    // processEvents() alone may leave objects waiting in deleteLater(); this deletes them now, so
    // their cleanup does not fall into the next timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Unlike startProgram(), creates no user, leaves the default connection alone and does not wait
// for the window to become active.
GVAppWindow* startShown(const QString& login)
{
    QString error;
    GVAppWindow* app = GVUnitTestHost::start(login, nullptr, &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    app->getQtMainWindow()->show();
    return app;
}

bool waitFor(const std::function<bool()>& finished, int waitMs)
{
    QElapsedTimer t;
    t.start();
    // Sleeps until something happens, as the application's own loop does (processEvents with a
    // time limit would spin and answer faster than any real window could).
    QEventLoop loop;
    // Wakes the loop every 50 ms, so that finished() and the time limit are checked even when no
    // other event comes.
    QTimer tick;
    tick.start(50);
    while (!finished()) {
        if (t.elapsed() > waitMs)
            return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    // The first three fields only: "0.52 0.58 0.59 1/467 1234" gives "0.52 0.58 0.59". Empty where
    // the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

bool runCommitted(const QList<Statement>& statements, QVariant* returned)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        std::fprintf(stderr, "transaction: %s\n", qPrintable(db.lastError().text()));
        return false;
    }
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const auto& [sql, values] = statements.at(i);
        // Only the last statement is read, and only when the caller wants its value; then
        // returning no row counts as a failure too.
        const bool reads = returned && i == statements.size() - 1;
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || (reads && !q.next())) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
            // Ends the statement before the rollback, so that no open result stands in its way.
            q.finish();
            db.rollback();
            return false;
        }
        if (reads)
            *returned = q.value(0);
    }
    if (!db.commit()) {
        std::fprintf(stderr, "commit: %s\n", qPrintable(db.lastError().text()));
        db.rollback();
        return false;
    }
    return true;
}

double bareContractorUpdate(const QString& column, const QVariant& value, int id)
{
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    // A column name cannot be bound, so it goes into the text and must be a plain column of the
    // table; the value and the id are bound.
    q.prepare(QStringLiteral("UPDATE GV_CONTRACTOR SET %1 = ?, VERSION = VERSION + 0.1 WHERE ID = ?").arg(column));
    q.addBindValue(value);
    q.addBindValue(id);
    q.exec();
    q.finish();
    db.commit();
    return ms(t);
}

int scrollListTo(GVXDataTable* list, int row)
{
    // Reads on until 150 rows past the target are loaded, or the list ends: for row 1000, until
    // there are 1150. The target can then be scrolled near the top instead of stopping at the
    // bottom.
    while (list->numRows() < row + 150 && list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    QCoreApplication::processEvents(); // the view lays the rows out
    // Leaves five rows above the target; `row` must be at least 5 for this to name a row.
    list->scrollTo(list->model()->index(row - 5, 0), QAbstractItemView::PositionAtTop);
    list->selectRow(row);
    QCoreApplication::processEvents();
    return list->rowAt(0);
}

QString largeDatabasePath()
{
    const QByteArray env = qgetenv("GV_BENCH_DB");
    return env.isEmpty() ? QStringLiteral("/tmp/gv_bench_contractors.fdb") : QString::fromLocal8Bit(env);
}

bool fillWithoutListIndexes(const QStringList& tables, const std::function<bool()>& fill, int* indexes)
{
    QStringList names;
    QSqlQuery q;
    // Leaves out system indexes, those already inactive, which therefore stay so, and those behind
    // a constraint such as a primary key. Table names must be given as the catalogue stores them,
    // in upper case for unquoted names; TRIM removes the padding of its fixed-length names.
    q.prepare(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = ? "
                             "AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
                             "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = "
                             "I.RDB$INDEX_NAME)"));
    for (const QString& table : tables) {
        q.addBindValue(table);
        q.exec();
        while (q.next())
            names << q.value(0).toString();
    }
    // Closes the catalogue query before the indexes it listed are altered.
    q.finish();
    // The names come from the engine's own catalogue.
    for (const QString& i : std::as_const(names))
        if (!q.exec(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(i)))
            std::fprintf(stderr, "index %s: %s\n", qPrintable(i), qPrintable(q.lastError().text()));
    const bool filled = fill();
    // Done even when fill() failed, so that the tables do not stay without their indexes.
    // Activating an index builds it anew from the rows present.
    for (const QString& i : std::as_const(names))
        if (!q.exec(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(i)))
            std::fprintf(stderr, "index %s: %s\n", qPrintable(i), qPrintable(q.lastError().text()));
    if (indexes)
        *indexes = int(names.size());
    return filled;
}

bool openLargeDatabase(int rows)
{
    const QString path = largeDatabasePath();
    const QString updates = GVTestEnv::runDir() + QStringLiteral("/updates");
    QString error;
    // The rows go in with their own ids: new contractors get theirs after them.
    const auto generatorAfterRows = [rows] {
        QSqlQuery q;
        // GEN_ID with step 0 reads the generator without moving it. It is only ever raised: at
        // 200005 with 200000 rows it stays, so ids given out since are not given again.
        if (q.exec(QStringLiteral("SELECT GEN_ID(GV_CONTRACTOR_gen, 0) FROM RDB$DATABASE")) && q.next()
            && q.value(0).toLongLong() < rows)
            q.exec(QStringLiteral("SET GENERATOR GV_CONTRACTOR_gen TO %1").arg(rows));
    };
    // An existing file is used with the contractors it has; `rows` then only serves the generator.
    // Another size needs another path or the file removed.
    if (QFile::exists(path)) {
        if (!GVDbConnection::openDefault(path, &error) || !GVTestDatabase::applyScripts(updates, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        generatorAfterRows();
        return true;
    }
    QElapsedTimer t;
    t.start();
    if (!GVDbConnection::createDatabase(path, &error) || !GVDbConnection::openDefault(path, &error)
        || !GVTestDatabase::applyScripts(updates, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        // A half-built file must go, because the next run takes the mere existence of the file as
        // a finished database.
        QFile::remove(path);
        return false;
    }
    int indexes = 0;
    const bool filled = fillWithoutListIndexes({QStringLiteral("GV_CONTRACTOR")}, [rows] {
        QSqlQuery q;
        // Multiplying before MOD scatters the names, so their order is not that of the ids, yet
        // each build gives the same rows: id 1 becomes 'Firma 7919' and id 127 'Firma 5710'. The
        // cities repeat, with 997 different ones at most.
        if (q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                  "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, CITY, PHONE1) VALUES (:i, 'K' || :i, "
                                  "'Firma ' || MOD(:i * 7919, 1000003), 'Miasto ' || MOD(:i, 997), "
                                  "'+48 ' || MOD(:i * 104729, 1000000007)); "
                                  "i = i + 1; END END")
                       .arg(rows)))
            return true;
        std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
        return false;
    }, &indexes);
    if (!filled) {
        // The connection is closed first, so that the file is no longer in use when it is removed.
        GVDbConnection::closeDefault();
        QFile::remove(path);
        return false;
    }
    generatorAfterRows();
    std::printf("built %s: %d contractors, %d list indexes, in %.1f s\n", qPrintable(path), rows, indexes,
                t.elapsed() / 1000.0);
    std::fflush(stdout);
    return true;
}

} // namespace Bench
