/*
 * Checks the state GVAppWindow shares across the program: the window in charge, its user, working
 * date and roles, the transaction with its error list, and the database location. Tests that touch
 * tables make a GVTestDatabase first and a GVTestHost after it; the host's window then ends, with
 * stopTransaction(), what the static startTransaction() began. Failures show up as GVMessageBox
 * entries, which the tests read from its history in place of a user.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtransactionguard.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>

class tst_GVAppWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void singleton();
    void hasAccess_data();
    void hasAccess();
    void loggedUserNameIsCached();
    void sessionFollowsCurrentWindow();
    void commitAndRollback();
    void errorsRollBack();
    void failedCommitIsReported();
    void guardJoinsOrOwns();
    void databaseLocation();
    void settingsFileIsPrivate();
};

void tst_GVAppWindow::init()
{
    // QtTest runs init() before every test function and every data row, so the box counts of 1 and
    // 2 in errorsRollBack() cover that test alone.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_GVAppWindow::singleton()
{
    // get() must be null on both sides of the scope: a window left over from another test would
    // fail here, and one that did not withdraw itself would fail at the end.
    QVERIFY(!GVAppWindow::get());
    {
        GVAppWindow app;
        QCOMPARE(GVAppWindow::get(), &app);
        QCOMPARE(app.windowType(), QStringLiteral("GVAppWindow"));
    }
    QVERIFY(!GVAppWindow::get());
}

void tst_GVAppWindow::hasAccess_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("allowed");
    // Role map: CONTRACTOR may browse and edit; ROLE is listed with no actions.
    QTest::newRow("listed, empty action") << "CONTRACTOR" << "" << true;
    QTest::newRow("listed, browse") << "CONTRACTOR" << "BROWSE" << true;
    QTest::newRow("listed, edit") << "CONTRACTOR" << "EDIT" << true;
    QTest::newRow("listed, insert refused") << "CONTRACTOR" << "INSERT" << false;
    QTest::newRow("listed, delete refused") << "CONTRACTOR" << "DELETE" << false;
    // Unit names match by case: "contractor" misses the key "CONTRACTOR", so even the empty action
    // is refused.
    QTest::newRow("lower-case name") << "contractor" << "" << false;
    // Being listed is enough for the empty action, even with no actions at all, while BROWSE needs
    // an entry of its own. A unit missing from the map is refused both, as the last two rows show.
    QTest::newRow("no actions, empty") << "ROLE" << "" << true;
    QTest::newRow("no actions, browse") << "ROLE" << "BROWSE" << false;
    QTest::newRow("unlisted, empty") << "MAIL_ITEMS" << "" << false;
    QTest::newRow("unlisted, browse") << "MAIL_ITEMS" << "BROWSE" << false;
}

void tst_GVAppWindow::hasAccess()
{
    QFETCH(QString, unit);
    QFETCH(QString, action);
    QFETCH(bool, allowed);
    GVAppWindow app;
    QMap<QString, QStringList> roles;
    roles.insert(QStringLiteral("CONTRACTOR"), QStringList() << "BROWSE" << "EDIT");
    roles.insert(QStringLiteral("ROLE"), QStringList());
    app.setRole(roles);
    // The roles go in through the instance and the question goes through get(), so each row also
    // relies on a new window being in charge at once.
    QCOMPARE(GVAppWindow::get()->hasAccess(unit, action), allowed);
}

void tst_GVAppWindow::loggedUserNameIsCached()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    const int first = host.loginNewUser(QStringLiteral("Anna Kowalska"));
    QVERIFY(first > 0);
    QCOMPARE(GVAppWindow::getLoggedUserId(), first);
    // This read is what fills the cache. After the second login through the same host, the first
    // user's name must still come back.
    QCOMPARE(GVAppWindow::getLoggedUserName(), QStringLiteral("Anna Kowalska"));
    host.loginNewUser(QStringLiteral("Jan Nowak"));
    QCOMPARE(GVAppWindow::getLoggedUserName(), QStringLiteral("Anna Kowalska"));
}

// The data layer reads the user and the working date of the window in charge, and nothing
// of a window that is gone.
void tst_GVAppWindow::sessionFollowsCurrentWindow()
{
    const QDate today = QDate::currentDate();
    {
        GVAppWindow first;
        first.setLoggedUserId(7);
        first.setSystemDate(QDate(2020, 5, 1));
        QCOMPARE(GVAppWindow::getLoggedUserId(), 7);
        QCOMPARE(GVAppWindow::getSystemDate(), QDate(2020, 5, 1));
        {
            // Construction alone puts the second window in charge, with user 0 and today's date
            // and nothing taken over from the first.
            GVAppWindow second;
            QCOMPARE(GVAppWindow::getLoggedUserId(), 0);
            QCOMPARE(GVAppWindow::getSystemDate(), today);
            second.setLoggedUserId(9);
            GVAppWindow::set(&first);
            QCOMPARE(GVAppWindow::getLoggedUserId(), 7);
            second.setLoggedUserId(11); // not the window in charge
            QCOMPARE(GVAppWindow::getLoggedUserId(), 7);
            // The 11 was stored while the first window was in charge and shows up now: the setter
            // writes to its own window, and the static getter picks the window to read.
            GVAppWindow::set(&second);
            QCOMPARE(GVAppWindow::getLoggedUserId(), 11);
            // The first window is put back in charge before the second is destroyed, so the check
            // after the scope reads 7 from a window that still exists.
            GVAppWindow::set(&first);
        }
        QCOMPARE(GVAppWindow::getLoggedUserId(), 7);
    }
    // With no window left the static getters still answer, with user 0 and today's date.
    QCOMPARE(GVAppWindow::getLoggedUserId(), 0);
    QCOMPARE(GVAppWindow::getSystemDate(), today);
}

void tst_GVAppWindow::commitAndRollback()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    GVAppWindow::startTransaction();
    QVERIFY(GVAppWindow::isTransactionActive());
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('a')")));
    // With no error recorded the stop commits, returns true and shows no box; the count of 1 is
    // read after the transaction has ended.
    QVERIFY(host.app()->stopTransaction());
    QVERIFY(!GVAppWindow::isTransactionActive());
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER")).toInt(), 1);
}

void tst_GVAppWindow::errorsRollBack()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    GVAppWindow::startTransaction();
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('a')")));
    // Recording an error does not end the transaction, it decides how it will end: the stop rolls
    // back, so the inserted row is gone, and shows one box with both texts in order, each followed
    // by a line-break tag.
    GVAppWindow::addDbError(QStringLiteral("A"));
    GVAppWindow::addDbError(QStringLiteral("B"));
    QVERIFY(!host.app()->stopTransaction());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Blad bazy danych"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("A<br>B<br>"));
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Critical);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER")).toInt(), 0);
    // The list stays until the next start: a second stop shows the same errors again.
    QVERIFY(!host.app()->stopTransaction());
    QCOMPARE(GVMessageBox::history().size(), 2);
    // Starting anew is what empties the list, so the next stop on the same window succeeds.
    GVAppWindow::startTransaction();
    QVERIFY(GVAppWindow::getDbErrorList()->isEmpty());
    QVERIFY(host.app()->stopTransaction());
}

void tst_GVAppWindow::failedCommitIsReported()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    GVAppWindow::startTransaction();
    // Take the transaction away underneath: the commit has nothing to commit and must fail.
    QSqlDatabase::database().rollback();
    // No error was recorded since the start, so the false result and the box come from the refused
    // commit alone.
    QVERIFY(!host.app()->stopTransaction());
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Blad bazy danych"));
}

void tst_GVAppWindow::guardJoinsOrOwns()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    {
        // No transaction is open, so the guard starts its own; leaving the scope without commit()
        // rolls the insert back.
        GVTransactionGuard own;
        QVERIFY(!own.joined());
        QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('rolled back')")));
    }
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER")).toInt(), 0);
    {
        GVTransactionGuard own;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('kept')")));
        // An owning guard's commit() ends the transaction for good, so the row outlives the guard.
        QVERIFY(own.commit());
    }
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER")).toInt(), 1);
    GVAppWindow::startTransaction();
    {
        // With a transaction already open the guard joins it instead. fail() puts its text on the
        // shared error list and commit() answers false, but the end is left to the outer
        // stopTransaction(), which fails and shows that text.
        GVTransactionGuard joined;
        QVERIFY(joined.joined());
        joined.fail(QStringLiteral("child row failed"));
        QVERIFY(!joined.commit());
    }
    QVERIFY(!host.app()->stopTransaction());
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("child row failed<br>"));
}

void tst_GVAppWindow::databaseLocation()
{
    // Both entries go first, so that the defaults are what is read: a path below the program's
    // folder, and no host in front of it.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DATABASE_HOST"));
    QCOMPARE(GVAppWindow::getAppKey(), QStringLiteral("/GVCRM/SETTINGS/"));
    const QString def = QCoreApplication::applicationDirPath() + QStringLiteral("/db/gv.gdb");
    QCOMPARE(GVAppWindow::getDBPath(), def);
    QCOMPARE(GVAppWindow::getFullDBPath(), def);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_HOST"), QStringLiteral("serwer"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), QStringLiteral("/srv/gv.fdb"));
    // Once a host is set, the full path is host, colon, path: "serwer" and "/srv/gv.fdb" give
    // "serwer:/srv/gv.fdb".
    QCOMPARE(GVAppWindow::getFullDBPath(), QStringLiteral("serwer:/srv/gv.fdb"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DATABASE_HOST"));
}

void tst_GVAppWindow::settingsFileIsPrivate()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), QStringLiteral("tajne"));
    // The same format, scope, organization and application names lead QSettings to the file the
    // program writes, which gives its path here.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                QCoreApplication::applicationName());
    // The file has to lie under the test environment's temporary folder; anywhere else the test
    // would be writing to the user's own settings.
    QVERIFY(s.fileName().startsWith(GVTestEnv::tempPath()));
    QFile f(s.fileName());
    QVERIFY(f.exists());
    // None of the four group and other bits may be set, since the file holds a password. The
    // owner's bits are left out of the check.
    QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"));
}

GV_TEST_MAIN(tst_GVAppWindow)
#include "tst_gvappwindow.moc"
