/*
 * Drives the contractors register through its real windows and checks each result in the database,
 * in the list, or in both. The tests form one sequence: Qt Test runs the slots in the order they
 * are declared, and they share one application window and one database, both set up in
 * initTestCase. The navigation test opens the list the later ones work on, newContractor stores
 * the id of its record in m_newId, and editing and deleting need that id. The expected row counts
 * start from the single contractor seeded during setup, so another seeded row would change them.
 */
#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessage.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "ledgerhost.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>

// Starts the application as the host does, on a new database in a temporary folder, and walks
// the contractors register: navigation entry, list, new record, edit, delete.
class tst_MainRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unitsLoaded();
    void navigationOpensContractors();
    void newContractor();
    void editContractor();
    void deleteContractor();
    void messageReachesMessagesUnit();

private:
    static QVariant scalar(const QString& sql);
    static void fill(GVEditWindow* ew, const QString& field, const QString& text);
    GVFindWindow* contractorList();

    // Created without a parent at the end of the setup and deleted by shutDown() in
    // cleanupTestCase.
    GVAppWindow* m_app = nullptr;
    // Stays at -1 until newContractor has saved its record; the edit and delete tests stop at once
    // if it is not positive.
    int m_newId = -1;
};

namespace {
// Ends the application as the host does on the way out: the other windows and their cursors go
// first, then the database closes and the client library stops. A server connection whose
// cursor's query outlived it cannot detach, and the client library then crashes at exit.
void shutDown(GVAppWindow* app)
{
    LedgerHost::deleteOtherWindows(app);
    delete app;
    LedgerHost::closeDatabase();
}
} // namespace

// Returns the first column of the first row, read over the default connection. A failed query and
// an empty result both give an invalid QVariant, which toInt() turns into 0; this is why looked-up
// ids are checked to be above zero.
QVariant tst_MainRoad::scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// The field is found by its object name, which has the form TABLE:COLUMN. A failed check marks the
// running test as failed but returns from this helper only, so the caller goes on to its next
// line.
void tst_MainRoad::fill(GVEditWindow* ew, const QString& field, const QString& text)
{
    auto* edit = ew->getQtMainWindow()->findChild<QLineEdit*>(field);
    QVERIFY2(edit, qPrintable(field));
    // Typed as the user would (insert() edits like the keyboard does, Polish letters included).
    edit->setFocus();
    // insert() replaces the selected text. Without the selection, the new name in editContractor
    // would be added to the old one instead of taking its place.
    edit->selectAll();
    edit->insert(text);
    // insert() can refuse or shorten text because of a validator or a length limit, so the field
    // is read back.
    QCOMPARE(edit->text(), text);
}

GVFindWindow* tst_MainRoad::contractorList()
{
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    return unit ? unit->findWindow() : nullptr;
}

void tst_MainRoad::initTestCase()
{
    const QString file = GVTestEnv::tempPath() + QStringLiteral("/db/gv.fdb");
    // Both settings are written before any host call, because loginName() is expected to give back
    // the login stored here.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), file);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("anna"));
    const QString login = LedgerHost::loginName();
    QCOMPARE(login, QStringLiteral("anna"));
    QString error;
    QString host;
    if (GVTestDatabase::useServer(&host)) {
        // The host creates only embedded databases: a server's is made by its administrator.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // Firebird names a database on a server as host:path, so the host is put in front of the
        // same file path.
        QVERIFY2(GVDbConnection::createDatabase(host + QLatin1Char(':') + file, &error), qPrintable(error));
        QVERIFY2(GVDbConnection::openDefault(host + QLatin1Char(':') + file, &error), qPrintable(error));
        // The order is fixed: the scripts need the open connection, and the first user needs the
        // tables they create.
        QVERIFY2(GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), &error),
                 qPrintable(error));
        QVERIFY2(LedgerHost::createUser(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error) > 0,
                 qPrintable(error));
        // Closed again so that openDatabase() below makes the connection itself, with or without a
        // server.
        GVDbConnection::closeDefault();
    }
    QVERIFY2(LedgerHost::openDatabase(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error),
             qPrintable(error));
    QSqlQuery seed;
    // Inserted before any list is opened, so the first list already shows one row. The doubled
    // quote is SQL for a single one: the stored name is O'Brien Consulting.
    QVERIFY(seed.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, NO_1, CITY) VALUES "
                                     "('OBRIEN', 'O''Brien Consulting', '526-000-12-46', 'Gdańsk')")));
    const int userId = LedgerHost::findUser(login);
    QVERIFY(userId > 0);
    m_app = new GVAppWindow(nullptr, "GVAppWindow");
    m_app->setRole(LedgerHost::readRoles(userId));
    m_app->setLoggedUserId(userId);
    LedgerHost::registerMenus(m_app);
    m_app->init(QStringLiteral("ui/mainwindow.ui"));
    m_app->getQtMainWindow()->show();
}

void tst_MainRoad::cleanupTestCase()
{
    // The application window's destruction ends the event loop; the test has none running.
    shutDown(m_app);
}

void tst_MainRoad::unitsLoaded()
{
    for (const char* name : {"CONTRACTOR", "USERS", "MESSAGES", "CITY"})
        QVERIFY2(GVAppWindow::getUnit(QString::fromLatin1(name)), name);
    QCOMPARE(GVAppWindow::getLoggedUserName(), QStringLiteral("anna"));
}

void tst_MainRoad::navigationOpensContractors()
{
    auto* tree = m_app->getQtMainWindow()->findChild<QTreeWidget*>(QStringLiteral("listView"));
    QVERIFY(tree);
    // Searches all levels of the tree for the exact text. Requiring exactly one match also makes
    // items.first() valid below.
    const QList<QTreeWidgetItem*> items = tree->findItems(QStringLiteral("Kontrahenci"),
                                                          Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(items.size(), 1);
    m_app->activateListView(items.first());
    GVFindWindow* fw = contractorList();
    QVERIFY(fw);
    QVERIFY(fw->getSelector());
    QCOMPARE(fw->getSelector()->numRows(), 1);
    // A second activation brings the same list forward.
    m_app->activateListView(items.first());
    // Compares pointers: the second activation must give the same window object, not another list
    // with equal contents.
    QCOMPARE(contractorList(), fw);
}

void tst_MainRoad::newContractor()
{
    GVFindWindow* fw = contractorList();
    QVERIFY(fw);
    fw->newObject();
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    fill(ew, QStringLiteral("GV_CONTRACTOR:SYMBOL"), QStringLiteral("LIPA"));
    fill(ew, QStringLiteral("GV_CONTRACTOR:NAME"), QStringLiteral("Zakład \"Pod Lipą\""));
    // The city is typed into its find widget and added to the city register from there.
    auto* cityPicker = ew->getQtMainWindow()->findChild<QWidget*>(QStringLiteral("GV_CONTRACTOR:ID_GV_CITY"));
    QVERIFY(cityPicker);
    auto* cityText = cityPicker->findChild<QComboBox*>(QStringLiteral("GVXFind-cbox"));
    QVERIFY(cityText && cityText->lineEdit());
    cityText->lineEdit()->setFocus();
    cityText->lineEdit()->selectAll();
    cityText->lineEdit()->insert(QStringLiteral("Łódź"));
    // The row is looked up on the very next line, so the click must have stored the city by the
    // time it returns.
    cityPicker->findChild<QPushButton*>(QStringLiteral("GVXFind-add"))->click();
    const int cityId = scalar(QStringLiteral("SELECT ID FROM GV_CITY WHERE NAME = 'Łódź'")).toInt();
    QVERIFY(cityId > 0);
    // The country comes from the dictionary of countries.
    auto* country = ew->getQtMainWindow()->findChild<QWidget*>(QStringLiteral("GV_CONTRACTOR:COUNTRY"));
    QVERIFY(country);
    auto* countries = country->findChild<QComboBox*>(QStringLiteral("cbox"));
    const int germany = countries->findText(QStringLiteral("Niemcy"));
    QVERIFY(germany >= 0);
    countries->setCurrentIndex(germany);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the signal is sent by hand to reach whatever listens to it.
    emit countries->activated(germany);
    QVERIFY(ew->saveObject());
    m_newId = scalar(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL = 'LIPA'")).toInt();
    QVERIFY(m_newId > 0);
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toString(),
             QStringLiteral("Zakład \"Pod Lipą\""));
    QCOMPARE(scalar(QStringLiteral("SELECT CITY FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toString(),
             QStringLiteral("Łódź"));
    // The contractor keeps the city twice, as text in CITY and as a key in ID_GV_CITY, and the key
    // must be that of the row just added. The country is checked as text.
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_CITY FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toInt(), cityId);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNTRY FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toString(),
             QStringLiteral("Niemcy"));
    // Two rows are the seeded contractor and the new one. The list may be refreshed through the
    // event loop, so these checks are repeated until they hold or time out, and the new record
    // must end up selected.
    QTRY_COMPARE(fw->getSelector()->numRows(), 2);
    QTRY_COMPARE(fw->getSelectedId(), m_newId);
}

void tst_MainRoad::editContractor()
{
    GVFindWindow* fw = contractorList();
    QVERIFY(fw && m_newId > 0);
    fw->setSelection(m_newId);
    fw->editObject();
    GVEditWindow* ew = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"))->editWindow();
    QVERIFY(ew);
    QCOMPARE(ew->currentId(), m_newId);
    // Read before saving, because the check at the end compares the stored version with this
    // value.
    const double versionBefore =
        scalar(QStringLiteral("SELECT VERSION FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toDouble();
    fill(ew, QStringLiteral("GV_CONTRACTOR:NAME"), QStringLiteral("Zakład Stolarski \"Pod Lipą\""));
    QVERIFY(ew->saveObject());
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toString(),
             QStringLiteral("Zakład Stolarski \"Pod Lipą\""));
    // One save raises the version by 0.1, for example from 1.0 to 1.1; a second save in this test
    // would break the check. QCOMPARE compares doubles with a tolerance, so the rounding of 0.1
    // does no harm.
    QCOMPARE(scalar(QStringLiteral("SELECT VERSION FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toDouble(),
             versionBefore + 0.1);
}

void tst_MainRoad::deleteContractor()
{
    GVFindWindow* fw = contractorList();
    QVERIFY(fw && m_newId > 0);
    fw->setSelection(m_newId);
    // The history is cleared so that last() shows the question asked by this deletion. The answer
    // is queued beforehand because deleteObject() asks during the call.
    GVMessageBox::clearHistory();
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->deleteObject();
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie danych"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1").arg(m_newId)).toInt(), 0);
    // Back to the seeded contractor alone, which also shows that the deletion took no other row
    // with it.
    QTRY_COMPARE(fw->getSelector()->numRows(), 1);
}

void tst_MainRoad::messageReachesMessagesUnit()
{
    GVMessage m;
    m.setTitle(QStringLiteral("Przypomnienie"));
    QVERIFY(GVMessage::sendMessage(m));
    // The count must be exactly one right after sending: the message is stored, and stored once.
    // The database is new for this run, so no earlier message can have the same title.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MESSAGE WHERE TITLE = 'Przypomnienie'")).toInt(), 1);
}

GV_TEST_MAIN(tst_MainRoad)
#include "tst_mainroad.moc"
