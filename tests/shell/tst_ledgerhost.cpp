/*
 * Runs LedgerHost against real database files and checks the first user and its rights, reopening,
 * the message for a file in use, login lookup, where the login name comes from, and Qt's own texts
 * in Polish. A test writes the path into SETTINGS:DATABASE_PATH before openDatabase(), which takes
 * no path itself. The lookups take no connection either and work on the default one, so a database
 * has to be open before they are called; closeDefault() ends it before the next opening.
 */
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "ledgerhost.h"

#include <QCoreApplication>

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

class tst_LedgerHost : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void newDatabaseGetsItsFirstUser();
    void existingDatabaseIsOnlyOpened();
    void databaseInUseIsSaidInPolish();
    void loginLookupIsExact_data();
    void loginLookupIsExact();
    void loginComesFromSettingOrAccount();
    void qtOwnTextsArePolish();
};

// Runs after each test function and data row, also after a failed check, so a path into a deleted
// temporary folder does not reach the next test.
void tst_LedgerHost::cleanup()
{
    GVSettings::removeEntry("SETTINGS:DATABASE_PATH");
    GVSettings::removeEntry("SETTINGS:LOGIN");
}

void tst_LedgerHost::newDatabaseGetsItsFirstUser()
{
    QTemporaryDir dir(GVTestEnv::tempPath() + "/host-XXXXXX");
    // The folder db does not exist yet, so openDatabase() has to create it together with the file.
    const QString path = dir.path() + "/db/new.fdb";
    GVSettings::writeEntry("SETTINGS:DATABASE_PATH", path);
    QString error;
    QVERIFY2(LedgerHost::openDatabase("anna", {"role", "mail_items"}, &error), qPrintable(error));
    QVERIFY(QFile::exists(path));
    const int id = LedgerHost::findUser("anna");
    QVERIFY(id > 0);
    const QMap<QString, QStringList> roles = LedgerHost::readRoles(id);
    // Unit names passed in lower case come back in upper case, and QMap sorts its keys, so
    // MAIL_ITEMS precedes ROLE although role was passed first.
    QCOMPARE(roles.keys(), (QStringList{"MAIL_ITEMS", "ROLE"}));
    QCOMPARE(roles.value("ROLE"), (QStringList{"BROWSE", "EDIT", "DELETE", "INSERT"}));
    // The id after the only user's belongs to nobody and must give an empty map, not the rights of
    // the first user.
    QVERIFY(LedgerHost::readRoles(id + 1).isEmpty());
    GVDbConnection::closeDefault();
}

void tst_LedgerHost::existingDatabaseIsOnlyOpened()
{
    QTemporaryDir dir(GVTestEnv::tempPath() + "/host-XXXXXX");
    const QString path = dir.path() + "/old.fdb";
    GVSettings::writeEntry("SETTINGS:DATABASE_PATH", path);
    QString error;
    QVERIFY(LedgerHost::openDatabase("anna", {}, &error));
    // Closed in between, so that the second call meets the file as one that already exists.
    GVDbConnection::closeDefault();
    QVERIFY(LedgerHost::openDatabase("piotr", {"role"}, &error));
    // Nobody is created in a database that exists: an unknown login stays unknown.
    QCOMPARE(LedgerHost::findUser("piotr"), -1);
    QVERIFY(LedgerHost::findUser("anna") > 0);
    GVDbConnection::closeDefault();
}

// A second copy of the program on the same embedded database file.
void tst_LedgerHost::databaseInUseIsSaidInPolish()
{
    QTemporaryDir dir(GVTestEnv::tempPath() + "/host-XXXXXX");
    const QString path = dir.path() + "/busy.fdb";
    GVSettings::writeEntry("SETTINGS:DATABASE_PATH", path);
    QString error;
    QVERIFY2(LedgerHost::openDatabase("anna", {}, &error), qPrintable(error));
    // The file now exists and is let go, so that isql-fb can take hold of it.
    GVDbConnection::closeDefault();

    // Another process holds the file open through its own embedded engine.
    QProcess other;
    other.setProgram("isql-fb");
    other.setArguments({"-q", "-user", "SYSDBA", path});
    other.start();
    QVERIFY2(other.waitForStarted(), "isql-fb is needed for this test");
    // waitForStarted() tells only that the process runs. An answer to a query proves that it has
    // the database open.
    other.write("select 'held' from rdb$database;\n");
    QByteArray out;
    // Output may arrive in pieces, so it is gathered before the search. The wait also ends when
    // the process quits, which saves the full 30 seconds on failure; the state check below tells
    // the two cases apart.
    QVERIFY(QTest::qWaitFor([&] {
        other.waitForReadyRead(100);
        out += other.readAllStandardOutput();
        return out.contains("held") || other.state() != QProcess::Running;
    }, 30000));
    QCOMPARE(other.state(), QProcess::Running);

    QVERIFY(!LedgerHost::openDatabase("anna", {}, &error));
    QVERIFY2(error.contains("jest używana przez inny program"), qPrintable(error));
    QVERIFY(error.contains("SETTINGS:DATABASE_HOST"));
    // The engine's own English wording must not show through in the message.
    QVERIFY2(!error.contains("engine instance") && !error.contains("I/O error"), qPrintable(error));
    GVDbConnection::closeDefault();

    // The end of its input makes isql-fb quit. Its exit is awaited, so the file is free before the
    // next opening.
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(30000));
    // Once the other program has gone, the file opens again.
    QVERIFY2(LedgerHost::openDatabase("anna", {}, &error), qPrintable(error));
    GVDbConnection::closeDefault();
}

void tst_LedgerHost::loginLookupIsExact_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("found");
    // An apostrophe would end the literal if the login were pasted into the SQL text, so finding
    // this user shows that it is handled as a plain value.
    QTest::newRow("stored") << "o'brien" << true;
    QTest::newRow("other case") << "O'BRIEN" << false;
    QTest::newRow("injection") << "x' OR '1'='1" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LedgerHost::loginLookupIsExact()
{
    QFETCH(QString, login);
    QFETCH(bool, found);
    GVTestDatabase db;
    QString error;
    const int id = LedgerHost::createUser("o'brien", {"role"}, &error);
    QVERIFY2(id > 0, qPrintable(error));
    QCOMPARE(LedgerHost::findUser(login) == id, found);
    // The comparison above would also accept the id of some other user, so an unknown login is
    // checked for exactly -1.
    if (!found)
        QCOMPARE(LedgerHost::findUser(login), -1);
}

void tst_LedgerHost::loginComesFromSettingOrAccount()
{
    GVSettings::removeEntry("SETTINGS:LOGIN");
    // The account name differs between machines, so it can only be required not to be empty.
    QVERIFY(!LedgerHost::loginName().isEmpty());
    // The blanks on both sides must be gone from the result: " ewa " gives "ewa".
    GVSettings::writeEntry("SETTINGS:LOGIN", " ewa ");
    QCOMPARE(LedgerHost::loginName(), QString("ewa"));
}

// File dialogs and standard buttons speak Polish like the rest of the program.
void tst_LedgerHost::qtOwnTextsArePolish()
{
    // Has to come first, as it makes the translations available. For a text without a translation
    // translate() returns the English source, so a missing catalogue shows up as "Cancel" instead
    // of "Anuluj".
    LedgerHost::setUpApplication();
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Szukaj w:"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
}

GV_TEST_MAIN(tst_LedgerHost)
#include "tst_ledgerhost.moc"
