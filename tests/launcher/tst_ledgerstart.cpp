#include "gvdbconnection.h"
#include "gvtestenv.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>

namespace {
// A settings folder of its own for the started ledger, pointing it at a database path.
QProcessEnvironment ledgerEnvironment(const QString& config, const QString& database)
{
    QSettings s(config + QStringLiteral("/Gorvane/GVCRM.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("/GVCRM/SETTINGS/SETTINGS:DATABASE_PATH"), database);
    s.setValue(QStringLiteral("/GVCRM/SETTINGS/SETTINGS:LOGIN"), QStringLiteral("anna"));
    s.sync();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The engine's lock files of a ledger killed mid-creation stay behind; a folder of their own
    // keeps them from stalling the databases of every other test on the machine.
    const QString locks = config + QStringLiteral("/fblock");
    QDir().mkpath(locks);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), locks);
    return env;
}

// Whether the file is a complete database: its schema and its first user are there.
bool complete(const QString& database)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("check"));
        db.setDatabaseName(database);
        db.setUserName(GVDbConnection::adminUser());
        db.setPassword(GVDbConnection::adminPassword());
        if (db.open()) {
            {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_USER WHERE LOGIN = 'anna'")) && q.next()
                     && q.value(0).toInt() == 1;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return ok;
}
} // namespace

// The host started as a user would: from any folder, and killed while it builds its database.
class tst_LedgerStart : public QObject
{
    Q_OBJECT
private slots:
    void startsFromAnotherFolder();
    void killedFirstCreationLeavesNoDatabase();
};

void tst_LedgerStart::startsFromAnotherFolder()
{
    QTemporaryDir config(GVTestEnv::tempPath() + QStringLiteral("/cfg-XXXXXX"));
    QTemporaryDir data(GVTestEnv::tempPath() + QStringLiteral("/data-XXXXXX"));
    QTemporaryDir elsewhere(GVTestEnv::tempPath() + QStringLiteral("/cwd-XXXXXX"));
    const QString database = data.path() + QStringLiteral("/gv.gdb");
    QProcess ledger;
    ledger.setProcessEnvironment(ledgerEnvironment(config.path(), database));
    ledger.setWorkingDirectory(elsewhere.path());
    ledger.start(GVTestEnv::runDir() + QStringLiteral("/ledger"), {QStringLiteral("--demo-database")});
    QVERIFY(ledger.waitForFinished(120000));
    QVERIFY2(ledger.exitStatus() == QProcess::NormalExit && ledger.exitCode() == 0,
             ledger.readAllStandardError().constData());
    QVERIFY(complete(database));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void tst_LedgerStart::killedFirstCreationLeavesNoDatabase()
{
    QTemporaryDir config(GVTestEnv::tempPath() + QStringLiteral("/cfg-XXXXXX"));
    QTemporaryDir data(GVTestEnv::tempPath() + QStringLiteral("/data-XXXXXX"));
    const QString database = data.path() + QStringLiteral("/gv.gdb");
    const QProcessEnvironment env = ledgerEnvironment(config.path(), database);
    QProcess ledger;
    ledger.setProcessEnvironment(env);
    ledger.setWorkingDirectory(GVTestEnv::runDir());
    ledger.start(GVTestEnv::runDir() + QStringLiteral("/ledger"), {QStringLiteral("--demo-database")});
    QVERIFY(ledger.waitForStarted());
    // Killed as soon as any database file appears, which is while it is being built.
    while (ledger.state() == QProcess::Running && QDir(data.path()).isEmpty())
        QTest::qWait(2);
    ::kill(pid_t(ledger.processId()), SIGKILL);
    ledger.waitForFinished(10000);
    // Whatever carries the database's name is a complete database.
    if (QFile::exists(database))
        QVERIFY(complete(database));

    QProcess again;
    again.setProcessEnvironment(env);
    again.setWorkingDirectory(GVTestEnv::runDir());
    again.start(GVTestEnv::runDir() + QStringLiteral("/ledger"), {QStringLiteral("--demo-database")});
    QVERIFY(again.waitForFinished(120000));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(complete(database));
}

GV_TEST_MAIN(tst_LedgerStart)
#include "tst_ledgerstart.moc"
