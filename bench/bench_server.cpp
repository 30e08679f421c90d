// The same work through a Firebird server on 127.0.0.1 and through the embedded engine on a
// file, in one run: the first page of a 20,000-row list, the page at depth 10,000, and a
// one-record save (select, edit buffer, update, commit). Prints medians in ms and the ratios.
// Starts its own private server with tests/support/fbserver.sh and stops it at the end.
#include "gvtesttableunit.h"
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvrefcounter.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

namespace {
using namespace Bench;
// Limits the fill through WHERE x.I < kRows. The five joined digits reach 99,999, so more than
// 100,000 rows would need another digit.
const int kRows = 20000;
const int kPageSize = 100;
// Divided by kPageSize to get the page number, 10000 / 100 = 100. A full page must still follow it
// within kRows, since timePage() rejects a short one.
const int kDepth = 10000;
const int kRepeats = 15;


// Times building the cursor, selecting and reading one sorted page. A page without exactly
// kPageSize rows, or with only empty values, aborts the run, so a wrong result cannot pass as a
// fast one.
double timePage(GVDbTable* table, int page)
{
    QElapsedTimer t;
    t.start();
    PagedCursor c(table, page);
    c.setSortOrder(QStringLiteral("GV_CONTRACTOR.NAME"));
    if (!c.select(QString()))
        qFatal("list select failed: %s", qPrintable(c.lastError().text()));
    qint64 sum = 0;
    int rows = 0;
    while (c.next()) {
        ++rows;
        for (int i = 0; i < c.count(); ++i)
            sum += c.value(i).toString().size();
    }
    if (rows != kPageSize || sum == 0)
        qFatal("page %d read %d rows", page, rows);
    return t.nsecsElapsed() / 1e6;
}

// The time runs from opening the transaction to its commit. The order is fixed: next() has to
// stand on the record before primeUpdate() supplies the edit buffer, and update() must report
// exactly one row. n goes into the name, so successive saves write different values.
double timeSave(GVAppWindow* app, int id, int n)
{
    QElapsedTimer t;
    t.start();
    GVAppWindow::startTransaction();
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_CONTRACTOR")));
    if (!c->select(QStringLiteral("GV_CONTRACTOR.ID=%1").arg(id)) || !c->next())
        qFatal("save: no row %d", id);
    c->primeUpdate()->setValue(QStringLiteral("GV_CONTRACTOR.NAME"), QStringLiteral("Zapis %1").arg(n));
    if (c->update() != 1 || !app->stopTransaction())
        qFatal("save failed: %s", qPrintable(c->lastError().text()));
    return t.nsecsElapsed() / 1e6;
}

// Medians in milliseconds for one engine. measure() fills them by position, so the order of the
// members matters.
struct Figures
{
    double first = 0, deep = 0, save = 0;
};

// Creates its own database, fills it with the same rows and runs the same steps, so two calls
// differ only in the engine that the environment selects beforehand.
Figures measure(GVAppWindow* app)
{
    GVTestDatabase db;
    if (!db.isValid())
        qFatal("%s", qPrintable(db.error()));
    // RDB$DATABASE is Firebird's system table with a single row, so this SELECT inserts one digit,
    // 0; the loop adds 1 to 9.
    db.exec(QStringList{
        QStringLiteral("CREATE TABLE GV_BENCH_DIGIT (N INTEGER)"),
        QStringLiteral("INSERT INTO GV_BENCH_DIGIT (N) SELECT 0 FROM RDB$DATABASE")});
    for (int n = 1; n < 10; ++n)
        db.exec(QStringLiteral("INSERT INTO GV_BENCH_DIGIT (N) VALUES (%1)").arg(n));
    db.exec(QStringLiteral(
        "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, CITY) SELECT 'K' || x.I, "
        "'Kontrahent ' || LPAD(MOD(x.I * 7919, %1), 6, '0'), 'Miasto ' || MOD(x.I, 50) FROM "
        "(SELECT a.N + 10 * b.N + 100 * c.N + 1000 * d.N + 10000 * e.N AS I FROM GV_BENCH_DIGIT a, "
        "GV_BENCH_DIGIT b, GV_BENCH_DIGIT c, GV_BENCH_DIGIT d, GV_BENCH_DIGIT e) x WHERE x.I < %1")
                .arg(kRows));
    // The INSERT gives no ids, so the record to be saved is looked up instead of assumed to be 1.
    const int id = GVTestDatabase::scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CONTRACTOR")).toInt();

    GVDbTable table(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("Kontrahenci"));
    GVDbFieldId fid;
    GVDbFieldVarchar symbol(QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 40);
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 200);
    GVDbFieldVarchar city(QStringLiteral("CITY"), QStringLiteral("Miasto"), 60);
    for (GVDbField* f : {static_cast<GVDbField*>(&fid), static_cast<GVDbField*>(&symbol),
                         static_cast<GVDbField*>(&name), static_cast<GVDbField*>(&city)}) {
        f->setShowFind(1);
        table.addField(f);
    }
    QList<double> first, deep, save;
    // One run of each kind goes unrecorded, so that first-use costs stay out of the medians. The
    // -1 keeps this save's name apart from those of rounds 0 to 14.
    timePage(&table, 0); // warm-up
    timePage(&table, kDepth / kPageSize);
    timeSave(app, id, -1);
    for (int r = 0; r < kRepeats; ++r) {
        first << timePage(&table, 0);
        deep << timePage(&table, kDepth / kPageSize);
        save << timeSave(app, id, r);
    }
    return Figures{median(first), median(deep), median(save)};
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QString::number(kPageSize));
    GVTestHost host;

    // Clears a value inherited from the shell, which would otherwise turn the embedded run into a
    // server run.
    qunsetenv("GV_TEST_FB_SERVER");
    const Figures embedded = measure(host.app());

    const QString script = GVTestEnv::sourceDir() + QStringLiteral("/tests/support/fbserver.sh");
    const QString state = GVTestEnv::tempPath() + QStringLiteral("/fbserver");
    if (QProcess::execute(script, QStringList() << QStringLiteral("start") << state) != 0)
        qFatal("the test server did not start");
    // Set only after the script has reported success, and before measure() creates its database.
    // The same state path is used to start, to connect and to stop.
    qputenv("GV_TEST_FB_SERVER", state.toLocal8Bit());
    const Figures server = measure(host.app());
    QProcess::execute(script, QStringList() << QStringLiteral("stop") << state);

    std::printf("%-26s %10s %10s %8s\n", "", "embedded", "server", "ratio");
    const struct { const char* label; double e, s; } rows[] = {
        {"first page (100 rows)", embedded.first, server.first},
        {"page at depth 10,000", embedded.deep, server.deep},
        {"one-record save", embedded.save, server.save},
    };
    // The ratio is server over embedded: 4 ms against 2 ms prints 2.00x, so above 1 the server is
    // slower.
    for (const auto& r : rows)
        std::printf("%-26s %7.2f ms %7.2f ms %7.2fx\n", r.label, r.e, r.s, r.s / r.e);
    return 0;
}
