#include "gvtestenv.h"
#include "runlauncher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
// The result is compared as one whole string, so the order of the names counts. The base must not
// end in a slash: "/opt/gv" gives "/opt/gv/units/contact:...", and an empty base gives
// "/units/contact:...".
QString unitEntries(const QString& base)
{
    QStringList e;
    for (const char* f : {"contact", "contractor_stopwords", "invoice_entry", "receipt_entry", "contractor_features",
                          "representative", "repr_features", "contractor_agents", "contractor_agents2", "mail_bulk",
                          "mail_items"})
        e << base + "/units/" + f;
    return e.join(':');
}
} // namespace

class tst_Run : public QObject
{
    Q_OBJECT
private slots:
    void searchPath_data();
    void searchPath();
    void startsLedgerFromItsOwnFolder_data();
    void startsLedgerFromItsOwnFolder();
    void missingLedgerIsReported();
};

void tst_Run::searchPath_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unset") << "" << "/opt/gv" << unitEntries("/opt/gv");
    QTest::newRow("kept first") << "/usr/lib/x" << "/opt/gv" << "/usr/lib/x:" + unitEntries("/opt/gv");
    // Splitting ":/a::/b:" at the colons gives five entries, three of them empty, and just /a and
    // /b remain. The slash at the end of "/opt/gv/" must not turn into a double slash.
    QTest::newRow("empty entries dropped") << ":/a::/b:" << "/opt/gv/" << "/a:/b:" + unitEntries("/opt/gv");
    QTest::newRow("relative entries dropped") << ".:lib:/a:./x:units/contact" << "/opt/gv"
                                              << "/a:" + unitEntries("/opt/gv");
    QTest::newRow("root folder") << "" << "/" << unitEntries("");
}

void tst_Run::searchPath()
{
    QFETCH(QString, current);
    QFETCH(QString, workDir);
    QFETCH(QString, expected);
    const QString got = QString::fromStdString(RunLauncher::searchPath(current.toStdString(), workDir.toStdString()));
    QCOMPARE(got, expected);
    // The dynamic linker reads an empty entry as the current folder, so none may be left in any
    // row.
    QVERIFY(!got.split(':').contains(QString()));
}

void tst_Run::startsLedgerFromItsOwnFolder_data()
{
    QTest::addColumn<QString>("inherited");
    // A null string, unlike an empty one, makes the test remove LD_LIBRARY_PATH instead of setting
    // it.
    QTest::newRow("no search path") << QString();
    QTest::newRow("with search path") << "/usr/local/lib";
    QTest::newRow("relative search path") << ".:lib";
}

void tst_Run::startsLedgerFromItsOwnFolder()
{
    QFETCH(QString, inherited);
    QTemporaryDir install(GVTestEnv::tempPath() + "/install-XXXXXX");
    QTemporaryDir work(GVTestEnv::tempPath() + "/work-XXXXXX");
    QVERIFY(QFile::copy(GV_RUN_PROGRAM, install.path() + "/run"));
    QVERIFY(QFile::copy(GV_STANDIN, install.path() + "/ledger"));
    // A ledger on PATH must not be the one started.
    QTemporaryDir decoy(GVTestEnv::tempPath() + "/decoy-XXXXXX");
    QVERIFY(QFile::copy(GV_STANDIN, decoy.path() + "/ledger"));

    const QString out = work.path() + "/report.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GV_STANDIN_OUT", out);
    env.insert("PATH", decoy.path() + ":" + env.value("PATH"));
    if (inherited.isNull())
        env.remove("LD_LIBRARY_PATH");
    else
        env.insert("LD_LIBRARY_PATH", inherited);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.start(install.path() + "/run", QStringList());
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(p.exitCode(), 0);

    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');
    // Started from another working folder, ledger runs in the run tree and every search path
    // entry is absolute and inside it (an inherited absolute entry is kept in front).
    const QString base = QDir(install.path()).canonicalPath();
    // "/usr/local/lib" becomes "/usr/local/lib:", while null and ".:lib" give nothing. Looking at
    // the first character is enough because no row mixes absolute and relative entries.
    const QString kept = inherited.startsWith('/') ? inherited + ":" : QString();
    QCOMPARE(lines.value(0), kept + unitEntries(base));
    // Both sides are made canonical, since the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QDir(lines.value(1)).canonicalPath(), base);
}

// With no ledger beside it, the launcher must both return a non-zero code and name the path on
// standard error.
void tst_Run::missingLedgerIsReported()
{
    QTemporaryDir install(GVTestEnv::tempPath() + "/install-XXXXXX");
    QVERIFY(QFile::copy(GV_RUN_PROGRAM, install.path() + "/run"));
    QProcess p;
    p.setWorkingDirectory(install.path());
    p.start(install.path() + "/run", QStringList());
    QVERIFY(p.waitForFinished(-1));
    QVERIFY(p.exitCode() != 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains("cannot start") && err.contains("/ledger"), qPrintable(err));
}

GV_TEST_MAIN(tst_Run)
#include "tst_run.moc"
