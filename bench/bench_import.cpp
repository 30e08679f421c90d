// Import of a source with many contractors through the role unit, against the same rows copied
// with bare prepared statements in one transaction.
//   bench_import [contractors, default 100000]
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "../tests/units/role/importfixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLibrary>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

// Times two ways of moving the same generated contractors into a test database: the role unit's
// runImport, resolved from a shared library at run time, and bareCopy with hand-written SQL. main
// builds the source file once, and both ways read it. The order matters: the unit goes first, then
// bareCopy deletes contractors, addresses and countries before inserting its own. The totals
// printed after each come from count, which asks Qt's default connection and gives -1 when the
// query fails.
static int count(const char* table)
{
    QSqlQuery q;
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)) && q.next() ? q.value(0).toInt() : -1;
}

// The baseline: one transaction, statements prepared once, ids through RETURNING.
static void bareCopy(const QString& source)
{
    // A named connection leaves the default one in place; queries built below without a database
    // go to that default, the target.
    QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench_source"));
    src.setDatabaseName(source);
    src.setUserName(QStringLiteral("SYSDBA"));
    if (!src.open())
        return;
    QSqlDatabase target = QSqlDatabase::database();
    target.transaction();
    QSqlQuery del;
    del.exec(QStringLiteral("DELETE FROM GV_CONTRACTOR WHERE ID > 1"));
    del.exec(QStringLiteral("DELETE FROM GV_ADDRESS"));
    del.exec(QStringLiteral("DELETE FROM GV_COUNTRY"));
    {
        // This inner block destroys rows before its connection is closed and removed; Qt requires
        // that no query still uses a connection being removed.
        QSqlQuery rows(src);
        rows.setForwardOnly(true);
        rows.exec(QStringLiteral("SELECT BASIC_LIST, CONTRACTOR_FULL_NAME, CITY, COUNTRY, ZIP, STREET, TAX_ID, STAT_ID, "
                                 "PHONE1, PHONE2, SYMBOL, FAX1, FAX2, E_MAIL, WWW FROM GV_CONTRACTOR"));
        QSqlQuery contractor;
        contractor.prepare(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, WWW, FAX, NO_1, NO_3, BASIC_LIST, "
                                          "NOTES, PHONE1, PHONE2) VALUES (?,?,?,?,?,?,?,?,?,?) RETURNING ID"));
        QSqlQuery address;
        address.prepare(QStringLiteral("INSERT INTO GV_ADDRESS (ADDRESS, ZIP, CITY, DEFAULT_ADDRESS, ID_GV_COUNTRY, "
                                       "ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (?,?,?,1,?,?,?)"));
        QSqlQuery country;
        country.prepare(QStringLiteral("INSERT INTO GV_COUNTRY (COUNTRY) VALUES (?) RETURNING ID"));
        QSqlQuery city;
        city.prepare(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES (?) RETURNING ID"));
        QHash<QString, int> countries;
        QHash<QString, int> cities;
        while (rows.next()) {
            // The position is the placeholder, the number the SELECT column: placeholder 0,
            // SYMBOL, takes column 10, and placeholder 3, FAX, takes column 11, FAX1.
            const int order[] = {10, 1, 14, 11, 6, 7, 0};
            int i = 0;
            for (int from : order)
                contractor.bindValue(i++, rows.value(from).toString());
            contractor.bindValue(7, QStringLiteral("E-mail: ") + rows.value(13).toString() + QLatin1Char(' '));
            contractor.bindValue(8, rows.value(8).toString());
            contractor.bindValue(9, rows.value(9).toString());
            // RETURNING makes the INSERT yield a row, so next() must succeed before the id can be
            // read. On failure the contractor is skipped together with its address.
            if (!contractor.exec() || !contractor.next())
                continue;
            const int id = contractor.value(0).toInt();
            // Ends the result so the prepared statement can run again; the id has to be read
            // before this.
            contractor.finish();
            // Inserts a name at its first appearance and answers repeats from the hash. A failed
            // insert gives -1, which is remembered too.
            auto idOf = [](QSqlQuery& q, QHash<QString, int>& seen, const QString& name) {
                auto it = seen.constFind(name);
                if (it != seen.constEnd())
                    return *it;
                q.bindValue(0, name);
                const int v = q.exec() && q.next() ? q.value(0).toInt() : -1;
                q.finish();
                seen.insert(name, v);
                return v;
            };
            address.bindValue(0, rows.value(5).toString());
            address.bindValue(1, rows.value(4).toString());
            address.bindValue(2, rows.value(2).toString());
            address.bindValue(3, idOf(country, countries, rows.value(3).toString()));
            address.bindValue(4, id);
            address.bindValue(5, idOf(city, cities, rows.value(2).toString()));
            address.exec();
        }
    }
    target.commit();
    src.close();
    // Drops the last handle to the connection, as removeDatabase expects.
    src = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_source"));
}

int main(int argc, char* argv[])
{
    // Must precede QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    GVTestEnv::setUp();
    const int contractors = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    GVTestDatabase db;
    if (!db.isValid())
        return 1;
    const QString source = GVTestEnv::tempPath() + QStringLiteral("/bench_old.gdb");
    QElapsedTimer timer;
    timer.start();
    const QString error = ImportFixture::create(source, ImportFixture::Everything, contractors);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("source with %d contractors made in %lld ms\n", contractors + 5, static_cast<long long>(timer.elapsed()));

    GVAppWindow app;
    QMap<QString, QStringList> roles;
    roles.insert(QStringLiteral("ROLE"), {QStringLiteral("BROWSE"), QStringLiteral("EDIT")});
    app.setRole(roles);
    QLibrary lib(GVTestEnv::runDir() + QStringLiteral("/units/role/librole.so"));
    using Entry = GVUnit* (*)(GVAppWindow*);
    // The cast is unchecked, so Entry must match the library's function exactly. resolve() loads
    // the library itself and returns null if that or the lookup fails.
    auto entry = reinterpret_cast<Entry>(lib.resolve(GV_UNIT_ENTRY_NAME));
    if (!entry) {
        std::fprintf(stderr, "%s\n", qPrintable(lib.errorString()));
        return 1;
    }
    GVUnit* role = entry(&app);

    timer.restart();
    bool ok = false;
    // Called by name, since only GVUnit is known here. The direct connection finishes the import
    // before returning, so the timer covers it; if the call fails, ok stays false.
    QMetaObject::invokeMethod(role, "runImport", Qt::DirectConnection, Q_RETURN_ARG(bool, ok), Q_ARG(QString, source));
    std::printf("role unit import: %lld ms (%s), %d contractors, %d addresses\n", static_cast<long long>(timer.elapsed()),
                ok ? "committed" : "failed", count("GV_CONTRACTOR"), count("GV_ADDRESS"));

    // This time includes opening the source and clearing the tables, not just copying.
    timer.restart();
    bareCopy(source);
    std::printf("bare prepared statements: %lld ms, %d contractors, %d addresses\n",
                static_cast<long long>(timer.elapsed()), count("GV_CONTRACTOR"), count("GV_ADDRESS"));
    return 0;
}
