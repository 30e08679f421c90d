/*
 * Runs two copies of this executable against one server database to check how one user's save and
 * delete reach the other. main picks the role from GV_SECOND_USER: with a value the process acts
 * through secondUser and returns an exit code, otherwise it runs the test cases. initTestCase
 * builds and seeds the database, then starts the first user's application, which stays open over
 * both cases. Each case calls runSecondUser, which blocks until the child has ended, so its change
 * is settled before the first user goes on. The cases must run in the order declared, since the
 * delete removes the record that the save case edits.
 */
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "ledgerhost.h"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QSqlQuery>
#include <QTreeWidget>

// Two users of one server database, each in an application process of their own: both list the
// contractors and edit the same one; the later save is refused and loses nothing; a delete by one
// shows in the other's list after a refresh. This process is "anna"; "piotr" is this program run
// again with GV_SECOND_USER telling it what to do.
namespace {
const char* const kContractor = "CONTRACTOR";

// The path travels in the environment because the child never runs initTestCase: that sets the
// variable, and runSecondUser hands it on.
QString databaseFile()
{
    return QString::fromLocal8Bit(qgetenv("GV_SHARED_DB"));
}

GVFindWindow* contractorList()
{
    GVUnit* unit = GVAppWindow::getUnit(QString::fromLatin1(kContractor));
    return unit ? unit->findWindow() : nullptr;
}

// The host's own start-up for one user on the shared server database.
GVAppWindow* startApplication(const QString& login, QString* error)
{
    // In the child process this is the only call of useServer, as the one in initTestCase happens
    // only in the first process.
    GVTestDatabase::useServer();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), databaseFile());
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), login);
    if (!LedgerHost::openDatabase(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), error))
        return nullptr;
    const int userId = LedgerHost::findUser(login);
    if (userId <= 0) {
        *error = QStringLiteral("no user ") + login;
        return nullptr;
    }
    auto* app = new GVAppWindow(nullptr, "GVAppWindow");
    app->setRole(LedgerHost::readRoles(userId));
    app->setLoggedUserId(userId);
    LedgerHost::registerMenus(app);
    app->init(QStringLiteral("ui/mainwindow.ui"));
    app->getQtMainWindow()->show();
    auto* tree = app->getQtMainWindow()->findChild<QTreeWidget*>(QStringLiteral("listView"));
    // MatchRecursive is needed to find an entry nested below the top level. A missing tree gives
    // an empty list, so it ends in the same error as a missing entry; two entries of that name are
    // refused too, as the choice would be arbitrary.
    const QList<QTreeWidgetItem*> items =
        tree ? tree->findItems(QStringLiteral("Kontrahenci"), Qt::MatchExactly | Qt::MatchRecursive)
             : QList<QTreeWidgetItem*>();
    if (items.size() != 1) {
        *error = QStringLiteral("no contractors entry");
        delete app;
        return nullptr;
    }
    app->activateListView(items.first());
    return app;
}

// Goes through the list as a user would: select, edit, then ask the unit for its edit window. The
// id is compared at the end so that a window showing another record is not taken for the wanted
// one. Null stands for no list, no window or the wrong record.
GVEditWindow* openContractor(int id)
{
    GVFindWindow* fw = contractorList();
    if (!fw)
        return nullptr;
    fw->setSelection(id);
    fw->editObject();
    GVEditWindow* ew = GVAppWindow::getUnit(QString::fromLatin1(kContractor))->editWindow();
    return ew && ew->currentId() == id ? ew : nullptr;
}

bool type(GVEditWindow* ew, const QString& field, const QString& text)
{
    auto* edit = ew->getQtMainWindow()->findChild<QLineEdit*>(field);
    if (!edit)
        return false;
    edit->setFocus();
    // With the whole text selected, insert replaces the old value instead of adding to it. It also
    // leaves the field marked as modified, where setText would clear that mark.
    edit->selectAll();
    edit->insert(text);
    return true;
}

// Ends the application as the host does on the way out: the other windows and their cursors go
// first, then the database closes and the client library stops. A server connection whose
// cursor's query outlived it cannot detach, and the client library then crashes at exit.
void shutDown(GVAppWindow* app)
{
    LedgerHost::deleteOtherWindows(app);
    delete app;
    LedgerHost::closeDatabase();
}

// The second user's process: "edit <id> <name>" or "delete <id>"; prints the rows its list showed.
int secondUser(const QStringList& what)
{
    // The exit code is 2 when the application did not start, 1 when the action failed and 0 when
    // it worked; runSecondUser accepts only 0.
    QString error;
    GVAppWindow* app = startApplication(QStringLiteral("piotr"), &error);
    if (!app) {
        fprintf(stderr, "second user: %s\n", qPrintable(error));
        return 2;
    }
    GVFindWindow* fw = contractorList();
    // Printed before the action, so a delete run also reports the count from before the delete:
    // rows=2, not rows=1. A missing list prints -1.
    printf("rows=%d\n", fw ? fw->getSelector()->numRows() : -1);
    const int id = what.value(1).toInt();
    bool ok = false;
    if (what.value(0) == QLatin1String("edit")) {
        GVEditWindow* ew = openContractor(id);
        if (ew) {
            type(ew, QStringLiteral("GV_CONTRACTOR:NAME"), what.value(2));
            ok = ew->saveObject();
        }
    } else if (what.value(0) == QLatin1String("delete") && fw) {
        fw->setSelection(id);
        // The answer is queued before deleteObject is called, so a question raised during the call
        // finds it waiting; nobody sits at this process to click.
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        fw->deleteObject();
        QSqlQuery q;
        // Success is read from the table itself: the delete counts as done only when no row with
        // this id is left.
        ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1").arg(id)) && q.next()
             && q.value(0).toInt() == 0;
    }
    // Standard output is a pipe here and so is buffered; flushing first gets the row count to the
    // parent even if the shutdown goes wrong.
    fflush(stdout);
    shutDown(app);
    return ok ? 0 : 1;
}
} // namespace

class tst_TwoUsers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void laterSaveIsRefused();
    void deleteShowsAfterRefresh();

private:
    // Runs the second user's process; its standard output in output.
    bool runSecondUser(const QStringList& what, QString* output);
    static QVariant scalar(const QString& sql);

    // Stays null when initTestCase skips or fails before the application is up, which is why
    // cleanupTestCase tests it.
    GVAppWindow* m_app = nullptr;
    // Id of the contractor WSPOLNY, the record both users work on.
    int m_id = -1;
};

QVariant tst_TwoUsers::scalar(const QString& sql)
{
    return GVTestDatabase::scalar(sql);
}

bool tst_TwoUsers::runSecondUser(const QStringList& what, QString* output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Joined by line breaks, which main splits again. A space would not do, since the name itself
    // holds one: "edit", "7", "Nazwa Piotra" must come back as three parts.
    env.insert(QStringLiteral("GV_SECOND_USER"), what.join(QLatin1Char('\n')));
    env.insert(QStringLiteral("GV_SHARED_DB"), databaseFile());
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationFilePath(), QStringList());
    // The wait does not run the first application's event loop, so that application stands still
    // while the second user works. On a timeout p is destroyed on return, which kills the child.
    if (!p.waitForFinished(120000))
        return false;
    *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitCode() != 0)
        qWarning("second user: exit %d\n%s", p.exitCode(), qPrintable(errors));
    // A crashed child is a failure whatever its exit code says, hence both checks.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void tst_TwoUsers::initTestCase()
{
    QString host;
    if (!GVTestDatabase::useServer(&host))
        QSKIP("two processes share a database only on a server (the \"server\" label)");
    // The administrator makes a server database and its users; the program never creates one there.
    const QString file = GVTestEnv::tempPath() + QStringLiteral("/shared/gv.fdb");
    QVERIFY(QDir().mkpath(GVTestEnv::tempPath() + QStringLiteral("/shared")));
    qputenv("GV_SHARED_DB", file.toLocal8Bit());
    QString error;
    QVERIFY2(GVDbConnection::createDatabase(host + QLatin1Char(':') + file, &error), qPrintable(error));
    QVERIFY2(GVDbConnection::openDefault(host + QLatin1Char(':') + file, &error), qPrintable(error));
    QVERIFY2(GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), &error), qPrintable(error));
    const QStringList units = LedgerHost::listedUnits(QStringLiteral("units/crm.xml"));
    QVERIFY2(LedgerHost::createUser(QStringLiteral("anna"), units, &error) > 0, qPrintable(error));
    QVERIFY2(LedgerHost::createUser(QStringLiteral("piotr"), units, &error) > 0, qPrintable(error));
    QSqlQuery seed;
    // RETURNING ID hands back the generated key with the insert, but only after next() has moved
    // to the row.
    QVERIFY(seed.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, CITY) VALUES "
                                     "('WSPOLNY', 'Wspólny kontrahent', 'Kraków') RETURNING ID")));
    QVERIFY(seed.next());
    m_id = seed.value(0).toInt();
    QVERIFY(seed.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, CITY) VALUES "
                                     "('DRUGI', 'Drugi kontrahent', 'Opole')")));
    GVDbConnection::closeDefault();

    m_app = startApplication(QStringLiteral("anna"), &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(contractorList());
    QCOMPARE(contractorList()->getSelector()->numRows(), 2);
}

void tst_TwoUsers::cleanupTestCase()
{
    if (m_app)
        shutDown(m_app);
}

void tst_TwoUsers::laterSaveIsRefused()
{
    // The window has to be open before the second process runs: it then holds the record as it was
    // before Piotr's save, which makes Anna's save the later one.
    GVEditWindow* mine = openContractor(m_id);
    QVERIFY(mine);
    QVERIFY(type(mine, QStringLiteral("GV_CONTRACTOR:NAME"), QStringLiteral("Nazwa Anny")));
    QVERIFY(type(mine, QStringLiteral("GV_CONTRACTOR:PHONE1"), QStringLiteral("42 111 22 33")));

    // Piotr saves the same contractor first, from his own process over the network.
    QString output;
    QVERIFY(runSecondUser(QStringList() << QStringLiteral("edit") << QString::number(m_id)
                                        << QStringLiteral("Nazwa Piotra"),
                          &output));
    QVERIFY2(output.contains(QStringLiteral("rows=2")), qPrintable(output));
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(m_id)).toString(),
             QStringLiteral("Nazwa Piotra"));

    // Emptied so that last() below can only be a message from this save.
    GVMessageBox::clearHistory();
    QVERIFY(!mine->saveObject());
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Zapisywanie"));
    QVERIFY2(GVMessageBox::last().text.startsWith(QStringLiteral("Nie można zapisać tego rekordu")),
             qPrintable(GVMessageBox::last().text));
    // Piotr's save stands, and Anna's typing is still in her open window.
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(m_id)).toString(),
             QStringLiteral("Nazwa Piotra"));
    // Piotr never touches the phone and the seed row has none, so a value here would mean that
    // part of the refused save got through.
    QCOMPARE(scalar(QStringLiteral("SELECT PHONE1 FROM GV_CONTRACTOR WHERE ID = %1").arg(m_id)).toString(),
             QString());
    QVERIFY(!mine->getClosed());
    QCOMPARE(mine->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"))->text(),
             QStringLiteral("Nazwa Anny"));
    QCOMPARE(mine->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1"))->text(),
             QStringLiteral("42 111 22 33"));
    // Checked before the window is closed, so that closing cannot be what ended a transaction left
    // by the refused save.
    QVERIFY(!GVAppWindow::isTransactionActive());
    mine->getQtMainWindow()->close();
}

void tst_TwoUsers::deleteShowsAfterRefresh()
{
    QString output;
    QVERIFY(runSecondUser(QStringList() << QStringLiteral("delete") << QString::number(m_id), &output));
    QVERIFY2(output.contains(QStringLiteral("rows=2")), qPrintable(output));
    GVFindWindow* fw = contractorList();
    QVERIFY(fw);
    fw->refresh();
    // Of the two seeded contractors only DRUGI remains. The macro keeps running the event loop and
    // comparing until the count fits or its time is up, so the list may fill late.
    QTRY_COMPARE(fw->getSelector()->numRows(), 1);
}

int main(int argc, char* argv[])
{
    // Must precede QApplication, which chooses its platform plug-in while it is being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    const QString second = QString::fromLocal8Bit(qgetenv("GV_SECOND_USER"));
    if (!second.isEmpty())
        return secondUser(second.split(QLatin1Char('\n')));
    tst_TwoUsers tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}

#include "tst_twousers.moc"
