// The first start of this version on a database of the version before: the updates that bring the
// database's reference checks (references_0001.update and those after it), run as the program runs them at start
// (GVDatabaseUpdater over the updates folder), on a copy of a database of --rows contractors, each
// with an address, a contact of every second one, a representative's link of every fourth, and
// --mails messages with bodies. Some rows name records deleted before (a city, a country, an
// account, a contractor, a representative), some name nothing (-1 or NULL). Timed: the update
// itself (the program's backup before it, the same for any script, is left out), then the first
// read of every row of the tables it changed, which cleans up the old row versions a fill leaves
// unless the update did so itself. Medians of --runs runs (3), each on a fresh copy; with several
// folders, they take turns within each run so that the machine's load falls on each alike.
//
//   bench_update_references [--rows=200000] [--mails=20000] [--runs=3] [--updates=DIR[,DIR...]]
//
// --updates: folders holding order.update and its scripts (default: the run tree's updates);
// each must hold references_0001.update. The database of the version before is built once
// from the scripts before it in the first folder and kept at /tmp/gv_bench_update_references_<rows>.fdb
// ($GV_BENCH_DB); each run works on a copy beside it.
#include "benchcommon.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {
using namespace Bench;

const QString kUpdate = QStringLiteral("references_0001.update");

bool exec(const QString& sql)
{
    QSqlQuery q;
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n  in: %.200s\n", qPrintable(q.lastError().text()), qPrintable(sql));
    return false;
}

// The database of the version before: the scripts of `updates` before the update, then the rows.
bool buildBase(const QString& path, const QString& updates, int rows, int mails)
{
    const int at = int(GVTestDatabase::updateOrder(updates).indexOf(kUpdate));
    if (at < 0) {
        std::fprintf(stderr, "%s: no %s in order.update\n", qPrintable(updates), qPrintable(kUpdate));
        return false;
    }
    QElapsedTimer t;
    t.start();
    QString error;
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    if (!GVDbConnection::createDatabase(building, &error) || !GVDbConnection::openDefault(building, &error)
        || !GVTestDatabase::applyFirstScripts(updates, at, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    // Cities 1..1000, of which every hundredth is deleted once rows name it; one country; two mail
    // accounts, the second deleted; 50 representatives, the last deleted.
    const bool filled =
        exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                            "WHILE (I <= 1000) DO BEGIN INSERT INTO GV_CITY (ID, NAME) VALUES (:I, 'Miasto ' || :I); I = I + 1; END "
                            "INSERT INTO GV_COUNTRY (ID, COUNTRY) VALUES (1, 'Polska'); "
                            "INSERT INTO GV_MAIL_ACCOUNT (ID, MAIL) VALUES (1, 'biuro@example.com'); "
                            "INSERT INTO GV_MAIL_ACCOUNT (ID, MAIL) VALUES (2, 'stare@example.com'); "
                            "I = 1; WHILE (I <= 50) DO BEGIN INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) "
                            "VALUES (:I, 'Jan', 'Nowak ' || :I); I = I + 1; END END"))
        && exec(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                    "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, PHONE1, ID_GV_CITY) VALUES (:I, 'K' || :I, "
                    "'Firma ' || MOD(:I * 7919, 1000003), '+48 ' || MOD(:I * 104729, 1000000007), "
                    "IIF(MOD(:I, 10) = 0, -1, MOD(:I, 1000) + 1)); "
                    "INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ADDRESS, ZIP, ID_GV_CITY, ID_GV_COUNTRY) VALUES "
                    "(:I, IIF(MOD(:I, 50) = 0, -1, :I), 'Polna ' || :I, '00-001', IIF(MOD(:I, 10) = 0, -1, MOD(:I, 1000) + 1), "
                    "IIF(MOD(:I, 2) = 0, 1, IIF(MOD(:I, 3) = 0, 77, -1))); "
                    "IF (MOD(:I, 4) = 0) THEN INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE, NAME) "
                    "VALUES (:I, MOD(:I, 50) + 1, 'Jan'); "
                    "IF (MOD(:I, 2) = 0) THEN INSERT INTO GV_CONTACT (ID_GV_REPRESENTATIVE, ID_GV_CONTRACTOR, NOTE) "
                    "VALUES (MOD(:I, 50) + 1, IIF(MOD(:I, 20) = 0, -1, :I), 'Rozmowa ' || :I); "
                    "I = I + 1; END END")
                    .arg(rows))
        && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE B BLOB SUB_TYPE BINARY; BEGIN "
                               "B = RPAD('', 8000, 'Treść wiadomości. '); WHILE (I <= %1) DO BEGIN "
                               "INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT, SENDER, RCPT, BODY, HEADER, ID_GV_MAIL_ACCOUNT, "
                               "ID_GV_MAIL_DIR) VALUES (:I, 'Temat ' || :I, 'biuro@example.com', 'klient' || :I || "
                               "'@example.com', :B, 'From: biuro@example.com', IIF(MOD(:I, 5) = 0, NULL, "
                               "IIF(MOD(:I, 7) = 0, 2, 1)), 1); I = I + 1; END "
                               "INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('Promocja', 1); END")
                    .arg(mails))
        && exec(QStringLiteral("DELETE FROM GV_CITY WHERE MOD(ID, 100) = 0"))
        && exec(QStringLiteral("DELETE FROM GV_MAIL_ACCOUNT WHERE ID = 2"))
        && exec(QStringLiteral("DELETE FROM GV_REPRESENTATIVE WHERE ID = 50"))
        && exec(QStringLiteral("DELETE FROM GV_CONTRACTOR WHERE MOD(ID, 1000) = 0"));
    GVDbConnection::closeDefault();
    if (!filled || !QFile::rename(building, path)) {
        QFile::remove(building);
        return false;
    }
    std::printf("built %s: %d contractors, %d messages, in %.1f s\n", qPrintable(path), rows, mails,
                t.elapsed() / 1000.0);
    std::fflush(stdout);
    return true;
}

struct Run {
    double update = -1;
    double firstRead = -1;
};

// One update of a fresh copy of the base with the scripts of `updates`.
Run timeUpdate(const QString& base, const QString& updates)
{
    Run r;
    const QString copy = base + QStringLiteral(".copy");
    QFile::remove(copy);
    if (!QFile::copy(base, copy))
        return r;
    QString error;
    if (!GVDbConnection::openDefault(copy, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        QFile::remove(copy);
        return r;
    }
    QElapsedTimer t;
    t.start();
    bool updated = false;
    {
        const GVDatabaseUpdater updater(updates);
        updated = !updater.hasFailed();
        if (!updated)
            std::fprintf(stderr, "update: %s\n", qPrintable(updater.failureText()));
    }
    r.update = ms(t);
    {
        QSqlQuery q;
        updated = updated
                  && q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$references-0001'"))
                  && q.next() && q.value(0).toInt() == 1;
    }
    t.restart();
    for (const char* table : {"GV_CONTRACTOR", "GV_ADDRESS", "GV_MAIL_ITEMS", "GV_CONTACT", "GV_CONTRACTOR_AGENTS",
                              "GV_MAIL_BULK"}) {
        QSqlQuery count;
        count.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        count.next();
    }
    r.firstRead = ms(t);
    if (!GVDbConnection::closeDefault())
        updated = false;
    QFile::remove(copy);
    if (!updated)
        r.update = -1;
    return r;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    GVTestEnv::setUp();
    GVDatabaseUpdater::setReportsFailures(false);
    // The program backs the database up before an update; that copy is no part of the update's time.
    GVDatabaseUpdater::setBackupFunction([] { return true; });
    const int rows = std::max(1000, option(QStringLiteral("rows"), QStringLiteral("200000")).toInt());
    const int mails = std::max(10, option(QStringLiteral("mails"), QStringLiteral("20000")).toInt());
    const int runs = std::max(1, option(QStringLiteral("runs"), QStringLiteral("3")).toInt());
    QStringList folders;
    for (const QString& f :
         option(QStringLiteral("updates"), GVTestEnv::runDir() + QStringLiteral("/updates")).split(QLatin1Char(',')))
        folders << QFileInfo(f).absoluteFilePath();
    for (const QString& f : std::as_const(folders))
        if (!GVTestDatabase::updateOrder(f).contains(kUpdate)) {
            std::fprintf(stderr, "%s: order.update does not hold %s\n", qPrintable(f), qPrintable(kUpdate));
            return 1;
        }
    const QString base = qEnvironmentVariableIsSet("GV_BENCH_DB")
                             ? qEnvironmentVariable("GV_BENCH_DB")
                             : QStringLiteral("/tmp/gv_bench_update_references_%1.fdb").arg(rows);
    if (!QFile::exists(base) && !buildBase(base, folders.first(), rows, mails))
        return 1;
    std::printf("database of the version before: %s, %.1f MB\n", qPrintable(base), QFileInfo(base).size() / 1048576.0);
    QMap<QString, QList<double>> updates;
    QMap<QString, QList<double>> reads;
    for (int run = 0; run < runs; ++run)
        for (const QString& f : std::as_const(folders)) {
            const Run r = timeUpdate(base, f);
            if (r.update < 0)
                return 1;
            updates[f] << r.update;
            reads[f] << r.firstRead;
            std::printf("run %d  %-50s update %8.0f ms  first read %7.0f ms  load %s\n", run + 1, qPrintable(f), r.update,
                        r.firstRead, qPrintable(loadAverage()));
            std::fflush(stdout);
        }
    std::printf("\nmedians of %d runs:\n", runs);
    for (const QString& f : std::as_const(folders))
        std::printf("  %-50s update %8.0f ms  first read %7.0f ms  together %8.0f ms\n", qPrintable(f),
                    median(updates[f]), median(reads[f]), median(updates[f]) + median(reads[f]));
    return 0;
}
