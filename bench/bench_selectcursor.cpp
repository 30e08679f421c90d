// Cost of the list cursor over a bare query: one page of a table with 1,000,000 rows,
// at the start and at depth 500,000, the same statement both ways. Prints medians in ms.
#include "gvtesttableunit.h"
#include "benchcommon.h"
#include "gvappwindow.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {
using namespace Bench;
// Does not set the number of rows by itself. The fill joins six digits, which always gives ids 0
// to 999,999; this value is the modulus for the names and the printed count, so a change needs a
// matching change to the join.
const int kRows = 1000000;
// Must divide 500,000 evenly, or the deep page would not start at the depth its label states.
const int kPageSize = 500;
const int kRepeats = 5;


using TableUnit = GVTestTableUnit;

// Runs the statement and reads every value of the page, as a list model does.
double timeBare(const QString& sql, qint64* checksum)
{
    // The checksum adds the text length of each value to what the caller passed in. That forces
    // the values to be fetched and converted, and lets main() compare both readers, so the caller
    // has to zero it first.
    QElapsedTimer t;
    t.start();
    QSqlQuery q;
    if (!q.exec(sql))
        qFatal("bare query failed: %s", qPrintable(q.lastError().text()));
    const int cols = q.record().count();
    while (q.next())
        for (int i = 0; i < cols; ++i)
            *checksum += q.value(i).toString().size();
    return t.nsecsElapsed() / 1e6;
}

// Takes the same measurement through the cursor. The clock starts before construction, so building
// the statement counts as part of the cursor's cost. The finished statement is handed back in sql,
// which is where timeBare() gets its text.
double timeCursor(GVDbTable* table, int page, qint64* checksum, QString* sql)
{
    QElapsedTimer t;
    t.start();
    PagedCursor c(table, page);
    c.setSortOrder(QStringLiteral("GV_BENCH.NAME"));
    if (!c.select(QString()))
        qFatal("cursor select failed: %s", qPrintable(c.lastError().text()));
    const int cols = c.count();
    while (c.next())
        for (int i = 0; i < cols; ++i)
            *checksum += c.value(i).toString().size();
    *sql = c.lastQuery();
    return t.nsecsElapsed() / 1e6;
}
} // namespace

// Fills the tables, describes them to the cursor classes, then times both readers on each page.
// The settings with the page size are written before the first cursor is made.
int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    GVTestDatabase db;
    if (!db.isValid())
        qFatal("%s", qPrintable(db.error()));

    QElapsedTimer fill;
    fill.start();
    // Rows come from a cross join of digits in one INSERT ... SELECT; keys and indexes are built
    // afterwards, which is much faster than maintaining them row by row.
    db.exec(QStringList{
        QStringLiteral("CREATE TABLE GV_BENCH_DIGIT (N INTEGER)"),
        QStringLiteral("CREATE TABLE GV_BENCH_GROUP (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(40))"),
        QStringLiteral("CREATE TABLE GV_BENCH (ID INTEGER NOT NULL, NAME VARCHAR(60), QTY INTEGER, "
                       "ID_GV_BENCH_GROUP INTEGER, VERSION NUMERIC(15,2) DEFAULT 0)")});
    QSqlDatabase::database().transaction();
    for (int n = 0; n < 10; ++n)
        db.exec(QStringLiteral("INSERT INTO GV_BENCH_DIGIT (N) VALUES (%1)").arg(n));
    // Two digits give groups 0 to 99, and the rows below use MOD(I, 100), so each row finds its
    // group in the join.
    db.exec(QStringLiteral("INSERT INTO GV_BENCH_GROUP (ID, TITLE) SELECT a.N + 10 * b.N, 'Grupa ' || (a.N + 10 * b.N) "
                           "FROM GV_BENCH_DIGIT a, GV_BENCH_DIGIT b"));
    // Digit a is the units and f the hundred thousands, so each combination yields one id. 7919
    // shares no factor with 1,000,000, so the names are distinct and out of id order: row 1 is
    // "Kontrahent 0007919".
    db.exec(QStringLiteral(
        "INSERT INTO GV_BENCH (ID, NAME, QTY, ID_GV_BENCH_GROUP) "
        "SELECT x.I, 'Kontrahent ' || LPAD(MOD(x.I * 7919, %1), 7, '0'), MOD(x.I, 1000), MOD(x.I, 100) FROM "
        "(SELECT a.N + 10 * b.N + 100 * c.N + 1000 * d.N + 10000 * e.N + 100000 * f.N AS I "
        "FROM GV_BENCH_DIGIT a, GV_BENCH_DIGIT b, GV_BENCH_DIGIT c, GV_BENCH_DIGIT d, GV_BENCH_DIGIT e, "
        "GV_BENCH_DIGIT f) x")
                .arg(kRows));
    // The rows are committed before the key and the index are created over them.
    QSqlDatabase::database().commit();
    db.exec(QStringList{QStringLiteral("ALTER TABLE GV_BENCH ADD CONSTRAINT GV_BENCH_PK PRIMARY KEY (ID)"),
                        QStringLiteral("CREATE INDEX GV_BENCH_NAME ON GV_BENCH (NAME, ID)")});
    std::printf("filled %d rows in %.1f s\n", kRows, fill.elapsed() / 1000.0);

    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QString::number(kPageSize));

    GVTestHost host;
    GVDbTable groups(QStringLiteral("GV_BENCH_GROUP"), QStringLiteral("Grupy"));
    GVDbFieldId groupId;
    GVDbFieldVarchar title(QStringLiteral("TITLE"), QStringLiteral("Grupa"), 40);
    groups.addField(&groupId);
    groups.addField(&title);
    // The name registered here is the one given to the foreign id field below; the two must match
    // for the group title to be reached.
    host.app()->registerUnit(QStringLiteral("BENCH_GROUP"), new TableUnit(QStringLiteral("BENCH_GROUP"), &groups));

    GVDbTable table(QStringLiteral("GV_BENCH"), QStringLiteral("Pomiar"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 60);
    GVDbFieldInteger qty(QStringLiteral("QTY"), QStringLiteral("Ilość"));
    GVDbFieldForeignId key(QStringLiteral("BENCH_GROUP"), QStringLiteral("GRP"), QStringLiteral("Grupa"));
    GVDbFieldForeignField keyTitle(&key, QStringLiteral("TITLE"));
    for (GVDbField* f : {static_cast<GVDbField*>(&id), static_cast<GVDbField*>(&name), static_cast<GVDbField*>(&qty),
                         static_cast<GVDbField*>(&key), static_cast<GVDbField*>(&keyTitle)}) {
        // The raw key stays out of the list and only the title it leads to is shown, which brings
        // the second table into the statement.
        if (f != &key)
            f->setShowFind(1);
        table.addField(f);
    }

    // Pages count from 0, so 500,000 / 500 = 1000 is the page that begins after 500,000 rows.
    const struct { const char* label; int page; } cases[] = {
        {"first page", 0},
        {"page at depth 500,000", 500000 / kPageSize},
    };
    for (const auto& c : cases) {
        QList<double> cursorMs, bareMs;
        qint64 sumCursor = 0, sumBare = 0;
        QString sql;
        // The cursor must go first here, because this call fills in the sql that the bare run
        // needs.
        timeCursor(&table, c.page, &sumCursor, &sql); // warm-up, both ways
        timeBare(sql, &sumBare);
        for (int r = 0; r < kRepeats; ++r) {
            // Both sums are reset for each round, so that they cover one page each and can be
            // compared.
            sumCursor = sumBare = 0;
            // Alternate who goes first so that caches favour neither.
            if (r % 2) {
                // Uses the statement left by the previous cursor run, which was for the same page.
                bareMs << timeBare(sql, &sumBare);
                cursorMs << timeCursor(&table, c.page, &sumCursor, &sql);
            } else {
                cursorMs << timeCursor(&table, c.page, &sumCursor, &sql);
                bareMs << timeBare(sql, &sumBare);
            }
            // Different totals mean the two did not read the same values, and then the times could
            // not be compared, so the run is aborted.
            if (sumCursor != sumBare)
                qFatal("cursor and bare query read different data");
        }
        // The overhead is relative to the bare query: 12 ms against 10 ms prints +20.0 %.
        const double mc = median(cursorMs), mb = median(bareMs);
        std::printf("%-24s cursor %8.2f ms   bare query %8.2f ms   overhead %+6.1f %%\n", c.label, mc, mb,
                    (mc - mb) / mb * 100.0);
    }
    // This cursor is not executed; it only builds the deep page's statement for printing.
    PagedCursor deep(&table, 500000 / kPageSize);
    deep.setSortOrder(QStringLiteral("GV_BENCH.NAME"));
    std::printf("statement: %s\n", qPrintable(deep.buildStatement(QString())));
    return 0;
}
