#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindcomboboxtableitem.h"
#include "gvfindtableitemex.h"
#include "gvfindwindow.h"
#include "gvformmanager.h"
#include "gvxdatatable.h"
#include "gvlinktableitem.h"
#include "gvmainwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtestwhileheld.h"
#include "gvtesttableunit.h"
#include "gvtextedittableitemex.h"
#include "gvwaitlimit.h"
#include "gvxfind.h"
#include "gvxfindcombobox.h"
#include "gvxlinklabel.h"
#include "gvxtablebase.h"
#include "gvxtextedit.h"
#include "widgetforms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

// A per-user unit: its rows belong to the logged user, or to everybody with ID_GV_USERS -2.
class AccountUnit : public GVTestTableUnit
{
    Q_OBJECT
public:
    using GVTestTableUnit::GVTestTableUnit;
    QStringList getWhereClauses() const override
    {
        return QStringList() << QStringLiteral("ID_GV_USERS=") + QString::number(GVAppWindow::getLoggedUserId());
    }
};

// The find widget and the find combo box over the city register and a per-user table: typing,
// adding, the handshake with the unit's find window, the set-up in any property order, and the
// record cells that show a record's text.
class tst_GVXFind : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typeAhead_data();
    void typeAhead();
    void add_data();
    void add();
    void addButtonOnlyForANewName_data();
    void addButtonOnlyForANewName();
    void addHeldByAnotherProgram_data();
    void addHeldByAnotherProgram();
    void findWindowChoiceIsWrittenAndReloaded();
    void findWindowClosedWithoutChoiceReloads();
    void pickerGoneBeforeTheAnswer();
    void editWindowPrefilledAndSavedRecordChosen();
    void propertyOrderAndDefault();
    void missingUnitLeavesTheFormUsable();
    void perUserListing_data();
    void perUserListing();
    void comboEmptyLineAndActivation();
    void typedRecordAnnouncedAsChosen_data();
    void typedRecordAnnouncedAsChosen();
    void chosenNamesakeStaysChosen_data();
    void chosenNamesakeStaysChosen();
    void escapeClosesTheListFirst_data();
    void escapeClosesTheListFirst();
    void chooserClosedWithoutChoiceChangesNothing_data();
    void chooserClosedWithoutChoiceChangesNothing();
    void textNamingNoRecordIsRefused_data();
    void textNamingNoRecordIsRefused();
    void chosenRecordGoneMeanwhile_data();
    void chosenRecordGoneMeanwhile();
    void fieldGivenTheFocusTypesIntoItsList();
    void recordCellsLookUpOncePerColumnAndRefresh();
    void pickersAndRecordCellsOfOneOpeningReadOnce();
    void recordStoredMeanwhileIsSeenInTheSameTurn();
    void recordCellEditors();
    void textAndLinkCells();

private:
    int insertCity(const QString& name);
    int insertAccount(const QString& name, int user);
    // Rows of GV_CITY this connection has read so far, as the database counts them.
    static qint64 cityRowsRead();
    GVFindComboBoxTableItem* cityCell(GVXTableBase* table, int row);
    GVXFind* cityPicker() { return m_form->findChild<GVXFind*>(QStringLiteral("GV_TADDR:ID_GV_CITY")); }
    static QComboBox* cbox(QWidget* w, const char* name) { return w->findChild<QComboBox*>(QString::fromLatin1(name)); }
    GVFindWindow* openCityList(GVXFind* w);
    // The addresses' unit over GV_TADDR, its form naming a city through each picker kind.
    bool setUpAddresses();
    int insertAddress(int city);
    // The address's edit window, active; null when it does not open.
    GVEditWindow* openAddress(int id);
    // "ID_GV_CITY|ID_GV_PLACE|NOTE|VERSION" as stored.
    static QString storedAddress(int id);
    static int storedPick(int id, const QString& picker);
    // Keys as a user types them, Polish letters too: each to the widget that has the focus then.

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    GVDbTable* m_cityTable = nullptr;
    GVDbTable* m_accountTable = nullptr;
    GVTestTableUnit* m_cityUnit = nullptr;
    AccountUnit* m_accountUnit = nullptr;
    GVDbTable* m_addrTable = nullptr;
    GVTestTableUnit* m_addrUnit = nullptr;
    QPointer<QWidget> m_form;
    int m_user = -1;
    QHash<QString, int> m_cities;
};

void tst_GVXFind::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    GVSettings::removeEntry(QStringLiteral("SETTINGS:GV_CITY"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"));
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE GV_TACCOUNT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
                          "ID_GV_USERS INTEGER, VERSION NUMERIC(15,2) DEFAULT 0)")
        << QStringLiteral("CREATE GENERATOR GV_TACCOUNT_gen")
        << QStringLiteral("CREATE TRIGGER GV_TACCOUNT_BI FOR GV_TACCOUNT BEFORE INSERT POSITION 0 AS BEGIN "
                          "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_TACCOUNT_gen, 1); END")));
    m_host = new GVTestHost;
    m_user = m_host->loginNewUser(QStringLiteral("Tester"));
    m_host->grantAll(QStringList{QStringLiteral("CITY"), QStringLiteral("TACCOUNT")});

    m_cityTable = new GVDbTable(QStringLiteral("GV_CITY"), QStringLiteral("Miejscowości"));
    auto* id = new GVDbFieldId;
    id->setShowFind(1);
    m_cityTable->addField(id);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 60);
    name->setShowFind(1);
    m_cityTable->addField(name);
    m_cityUnit = new GVTestTableUnit(QStringLiteral("CITY"), m_cityTable);
    m_cityUnit->setLabel(QStringLiteral("Miejscowości"));
    m_cityUnit->initUnit(m_host->app());
    m_host->app()->registerUnit(QStringLiteral("CITY"), m_cityUnit);

    m_accountTable = new GVDbTable(QStringLiteral("GV_TACCOUNT"), QStringLiteral("Konta"));
    m_accountTable->addField(new GVDbFieldId);
    m_accountTable->addField(new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 60));
    m_accountUnit = new AccountUnit(QStringLiteral("TACCOUNT"), m_accountTable);
    m_host->app()->registerUnit(QStringLiteral("TACCOUNT"), m_accountUnit);

    m_cities.clear();
    for (const char* c : {"Kraków", "Gdańsk", "Łódź"})
        m_cities.insert(QString::fromUtf8(c), insertCity(QString::fromUtf8(c)));
}

void tst_GVXFind::cleanup()
{
    delete m_form.data();
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->getQtMainWindow())
            w->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    delete m_host;
    m_host = nullptr;
    delete m_cityUnit;
    delete m_accountUnit;
    delete m_addrUnit;
    m_addrUnit = nullptr;
    delete m_cityTable;
    delete m_accountTable;
    delete m_addrTable;
    m_addrTable = nullptr;
    delete m_db;
    m_db = nullptr;
}

int tst_GVXFind::insertCity(const QString& name)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES (?) RETURNING ID"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

int tst_GVXFind::insertAccount(const QString& name, int user)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_TACCOUNT (NAME, ID_GV_USERS) VALUES (?, ?) RETURNING ID"));
    q.addBindValue(name);
    q.addBindValue(user);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

qint64 tst_GVXFind::cityRowsRead()
{
    return GVTestDatabase::scalar(QStringLiteral(
        "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) FROM MON$TABLE_STATS T "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = 'GV_CITY'")).toLongLong();
}

// A cell of the city column as the contractor's address grid has it.
GVFindComboBoxTableItem* tst_GVXFind::cityCell(GVXTableBase* table, int row)
{
    auto* it = new GVFindComboBoxTableItem(table, GVXTableItem::WhenCurrent);
    it->setField(QStringLiteral("NAME"));
    it->setTableName(QStringLiteral("GV_CITY"));
    it->setUnitName(QStringLiteral("CITY"));
    table->setItem(row, 0, it);
    return it;
}

void tst_GVXFind::typeAhead_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedCity");   // empty: none chosen
    QTest::addColumn<bool>("addEnabled");
    QTest::newRow("empty text: none, nothing to add") << "" << "" << false;
    QTest::newRow("a row's exact text: that row") << "Gdańsk" << "Gdańsk" << false;
    QTest::newRow("letter case counts") << "gdańsk" << "" << true;
    QTest::newRow("a new text: none, may be added") << "Nowe Miasto" << "" << true;
    QTest::newRow("duplicate texts: one of them") << "Łódź" << "Łódź" << false;
}

void tst_GVXFind::typeAhead()
{
    QFETCH(QString, typed);
    QFETCH(QString, expectedCity);
    QFETCH(bool, addEnabled);
    const int second = insertCity(QStringLiteral("Łódź"));
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXFind* w = cityPicker();
    QVERIFY(w);
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość"));
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    QCOMPARE(gvDataItem(w)->dataField(), static_cast<GVDbField*>(&field));
    QSignalSpy told(&field, &GVDbField::changeValue);

    cbox(w, "GVXFind-cbox")->setEditText(QStringLiteral("x"));
    cbox(w, "GVXFind-cbox")->setEditText(typed);
    const int id = w->foreignId();
    if (expectedCity.isEmpty())
        QCOMPARE(id, -1);
    else if (expectedCity == QStringLiteral("Łódź"))
        QVERIFY(id == m_cities.value(expectedCity) || id == second);
    else
        QCOMPARE(id, m_cities.value(expectedCity));
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last().at(0).toInt(), id);
    QCOMPARE(told.last().at(1).toString(), field.fieldName());
    QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), id);
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("GVXFind-add"))->isEnabled(), addEnabled);
}

void tst_GVXFind::add_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("apostrophe and Polish letters") << "O'Neill Żółć" << true << "";
    QTest::newRow("existing text warns") << "Gdańsk"
                                         << false << "Wpisany tekst jest podobny do już istniejącego w bazie. Podobny tekst to : Gdańsk";
    QTest::newRow("database refuses a text too long") << QString(70, QLatin1Char('x')) << false
                                                      << "Nie udalo sie zapisac.";
}

void tst_GVXFind::add()
{
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXFind* w = cityPicker();
    QVERIFY(w);
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość"));
    w->setDbField(&field, GVAppWindow::get());
    const int before = GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt();
    QComboBox* c = cbox(w, "GVXFind-cbox");
    c->setEditText(typed);
    // The add button refuses nothing itself: the widget checks what it is asked to store.
    QMetaObject::invokeMethod(w, "onAddButtonClicked");
    // Wider than the column: a bound text takes the indexed column's length otherwise.
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID FROM GV_CITY WHERE NAME = CAST(? AS VARCHAR(8191))"));
    q.addBindValue(typed);
    QVERIFY(q.exec());
    if (stored) {
        QVERIFY(q.next());
        const int id = q.value(0).toInt();
        QCOMPARE(w->foreignId(), id);
        QCOMPARE(w->getText(), typed);
        QCOMPARE(field.getValue().toInt(), id);
        QVERIFY(GVMessageBox::history().isEmpty());
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt(), before + 1);
    } else {
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt(), before);
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, message);
        if (typed != QStringLiteral("Gdańsk"))
            QCOMPARE(w->foreignId(), -1);
    }
}

void tst_GVXFind::addButtonOnlyForANewName_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("typed"); // in this order; none: as loaded
    QTest::addColumn<bool>("enabled");
    const QString find = QStringLiteral("GV_TADDR:ID_GV_CITY");
    const QString combo = QStringLiteral("GV_TADDR:ID_GV_ACCOUNT");
    for (const QString& picker : {find, combo}) {
        const QString table = picker == find ? QStringLiteral("GV_CITY") : QStringLiteral("GV_TACCOUNT");
        const QString kind = picker == find ? QStringLiteral("find widget, ") : QStringLiteral("find combo box, ");
        QTest::newRow(qPrintable(kind + QStringLiteral("as loaded"))) << picker << table << QStringList() << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("typed, then emptied")))
            << picker << table << QStringList{QStringLiteral("Hel"), QString()} << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("blanks"))) << picker << table << QStringList{QStringLiteral("   ")} << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("tab and blank")))
            << picker << table << QStringList{QStringLiteral("\t ")} << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("a listed name")))
            << picker << table << QStringList{QStringLiteral("Gdańsk")} << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("a new name"))) << picker << table << QStringList{QStringLiteral(" Hel")} << true;
    }
}

// The add button stores what is typed: it is on only for a name no listed record has, and never
// for an empty or blank one, whatever state the form puts the picker in. Asked to add anyway, the
// picker stores no nameless record.
void tst_GVXFind::addButtonOnlyForANewName()
{
    QFETCH(QString, picker);
    QFETCH(QString, table);
    QFETCH(QStringList, typed);
    QFETCH(bool, enabled);
    insertAccount(QStringLiteral("Gdańsk"), m_user);
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    QWidget* w = m_form->findChild<QWidget*>(picker);
    QVERIFY(w);
    auto* add = w->findChild<QPushButton*>(QStringLiteral("%1-add").arg(QString::fromLatin1(w->metaObject()->className())));
    QVERIFY(add);
    QComboBox* c = w->findChild<QComboBox*>();
    for (const QString& t : typed)
        c->setEditText(t);
    QCOMPARE(add->isEnabled(), enabled);
    // The form switches a picker to read-only and back when it shows a record.
    gvDataItem(w)->setDataReadOnly(true);
    QVERIFY(!add->isEnabled());
    gvDataItem(w)->setDataReadOnly(false);
    QCOMPARE(add->isEnabled(), enabled);
    if (auto* fc = qobject_cast<GVXFindComboBox*>(w)) {
        fc->setAddActive(false);
        fc->setAddActive(true);
        QCOMPARE(add->isEnabled(), enabled);
    }

    const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    const QString nameless = count + QStringLiteral(" WHERE TRIM(NAME) = '' OR NAME IS NULL");
    const int before = GVTestDatabase::scalar(count).toInt();
    add->click();
    QMetaObject::invokeMethod(w, "onAddButtonClicked");
    QCOMPARE(GVTestDatabase::scalar(nameless).toInt(), 0);
    QCOMPARE(GVTestDatabase::scalar(count).toInt(), before + (enabled ? 1 : 0));
    if (!enabled && typed.value(0) != QStringLiteral("Gdańsk"))
        QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVXFind::addHeldByAnotherProgram_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("table");
    QTest::newRow("find widget") << "GV_TADDR:ID_GV_CITY" << "GV_CITY";
    QTest::newRow("find combo box") << "GV_TADDR:ID_GV_ACCOUNT" << "GV_TACCOUNT";
}

// Another program storing the same name under a unique key and not done yet: the add button's
// insert waits for it up to the limit, then says so in the limit's words under the picker's
// caption; nothing is stored, the typed name stays; once that program gave up, the same add works.
void tst_GVXFind::addHeldByAnotherProgram()
{
    QFETCH(QString, picker);
    QFETCH(QString, table);
    QVERIFY(m_db->exec(QStringLiteral("CREATE UNIQUE INDEX GV_TEST_NAME_UNIQUE ON %1 (NAME)").arg(table)));
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    QWidget* w = m_form->findChild<QWidget*>(picker);
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    c->setEditText(QStringLiteral("Hel"));
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME = 'Hel'").arg(table);
    GVWaitLimit::setSeconds(2);
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    GVMessageBox::clearHistory();
    QString error;
    QVERIFY2(gvTestWhileHeld({QStringLiteral("INSERT INTO %1 (NAME) VALUES ('Hel')").arg(table)},
                             [w] { QMetaObject::invokeMethod(w, "onAddButtonClicked"); }, &error),
             qPrintable(error));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    QCOMPARE(GVTestDatabase::scalar(stored).toInt(), 0);
    QCOMPARE(c->currentText(), QStringLiteral("Hel"));

    GVMessageBox::clearHistory();
    QMetaObject::invokeMethod(w, "onAddButtonClicked");
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(GVTestDatabase::scalar(stored).toInt(), 1);
}

GVFindWindow* tst_GVXFind::openCityList(GVXFind* w)
{
    w->findChild<QPushButton*>(QStringLiteral("GVXFind-find"))->click();
    return m_cityUnit->findWindow();
}

void tst_GVXFind::findWindowChoiceIsWrittenAndReloaded()
{
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXFind* w = cityPicker();
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość"));
    w->setDbField(&field, GVAppWindow::get());
    w->addWhereClause(QStringLiteral("GV_CITY.NAME <> 'Kraków'"));
    GVFindWindow* fw = openCityList(w);
    QVERIFY(fw);
    QCOMPARE(fw->getMode(), int(GVFindWindow::ChooseOne));
    // The widget's conditions restrict the list it chooses from.
    QTRY_COMPARE(fw->getSelector()->numRows(), 2);
    // A city added meanwhile (in the list's own edit window) is listed after the choice.
    const int added = insertCity(QStringLiteral("Zakopane"));
    emit fw->currentRecordSelected(added);
    QCOMPARE(w->foreignId(), added);
    QCOMPARE(field.getValue().toInt(), added);
    QCOMPARE(w->getText(), QStringLiteral("Zakopane"));
}

void tst_GVXFind::findWindowClosedWithoutChoiceReloads()
{
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXFind* w = cityPicker();
    w->setValue(m_cities.value(QStringLiteral("Gdańsk")));
    GVFindWindow* fw = openCityList(w);
    QVERIFY(fw);
    const int added = insertCity(QStringLiteral("Hel"));
    fw->getQtMainWindow()->close();
    QCoreApplication::processEvents();
    QCOMPARE(w->foreignId(), m_cities.value(QStringLiteral("Gdańsk")));
    QVERIFY(cbox(w, "GVXFind-cbox")->findText(QStringLiteral("Hel")) > 0);
    Q_UNUSED(added)
}

void tst_GVXFind::pickerGoneBeforeTheAnswer()
{
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXFind* w = cityPicker();
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość"));
    w->setDbField(&field, GVAppWindow::get());
    QPointer<GVFindWindow> fw = openCityList(w);
    QVERIFY(fw);
    QSignalSpy told(&field, &GVDbField::changeValue);
    delete m_form.data();
    emit fw->currentRecordSelected(m_cities.value(QStringLiteral("Kraków")));
    fw->getQtMainWindow()->close();
    QCoreApplication::processEvents();
    QVERIFY(told.isEmpty());
}

void tst_GVXFind::editWindowPrefilledAndSavedRecordChosen()
{
    m_cityUnit->setUiForm(QStringLiteral("units/city/form.ui"));
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXFind* w = cityPicker();
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość"));
    w->setDbField(&field, GVAppWindow::get());
    cbox(w, "GVXFind-cbox")->setEditText(QStringLiteral("Nowy Targ"));
    w->findChild<QPushButton*>(QStringLiteral("GVXFind-new"))->click();
    GVEditWindow* ew = m_cityUnit->editWindow();
    QVERIFY(ew);
    auto* name = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CITY:NAME"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Nowy Targ"));
    QVERIFY(ew->saveObject());
    const int id = GVTestDatabase::scalar(QStringLiteral("SELECT ID FROM GV_CITY WHERE NAME = 'Nowy Targ'")).toInt();
    QVERIFY(id > 0);
    QTRY_COMPARE(w->foreignId(), id);
    QCOMPARE(field.getValue().toInt(), id);
    QCOMPARE(w->getText(), QStringLiteral("Nowy Targ"));
}

void tst_GVXFind::propertyOrderAndDefault()
{
    const int gdansk = m_cities.value(QStringLiteral("Gdańsk"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:GV_CITY"), QString::number(gdansk));
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    // Table name given last, default value first: the rows still load and the default holds.
    auto* w = m_form->findChild<GVXFind*>(QStringLiteral("reversed"));
    QVERIFY(w);
    QCOMPARE(w->count(), 3);
    QCOMPARE(w->foreignId(), gdansk);
    QCOMPARE(w->getText(), QStringLiteral("Gdańsk"));
    // The form's order: loaded once, no default asked for.
    QCOMPARE(cityPicker()->count(), 3);
    QCOMPARE(cityPicker()->foreignId(), -1);
    QCOMPARE(cityPicker()->prepareQuery(),
             QStringLiteral("SELECT GV_CITY.ID , GV_CITY.NAME FROM GV_CITY ORDER BY GV_CITY.NAME ASC "));
}

void tst_GVXFind::missingUnitLeavesTheFormUsable()
{
    GVXFind w;
    w.setFields(QStringLiteral("NAME"));
    w.setTableName(QStringLiteral("GV_CITY"));
    w.setUnitName(QStringLiteral("NOSUCH"));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QVERIFY(GVMessageBox::last().text.contains(QStringLiteral("NOSUCH")));
    QCOMPARE(w.count(), 3);
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("GVXFind-find"))->isEnabled());
    w.setText(QStringLiteral("Gdańsk"));
    QCOMPARE(w.foreignId(), m_cities.value(QStringLiteral("Gdańsk")));
}

void tst_GVXFind::perUserListing_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("own and shared rows")
        << QString() << QStringList{QString(), QStringLiteral("Moje"), QStringLiteral("Wspólne"), QStringLiteral("Wspólne stare")};
    QTest::newRow("shared rows too must meet the extra condition")
        << QStringLiteral("GV_TACCOUNT.NAME <> 'Wspólne stare'")
        << QStringList{QString(), QStringLiteral("Moje"), QStringLiteral("Wspólne")};
}

void tst_GVXFind::perUserListing()
{
    QFETCH(QString, extra);
    QFETCH(QStringList, listed);
    insertAccount(QStringLiteral("Moje"), m_user);
    insertAccount(QStringLiteral("Wspólne"), -2);
    insertAccount(QStringLiteral("Wspólne stare"), -2);
    insertAccount(QStringLiteral("Cudze"), m_user + 100);
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    auto* w = m_form->findChild<GVXFindComboBox*>(QStringLiteral("GV_TADDR:ID_GV_ACCOUNT"));
    QVERIFY(w);
    if (!extra.isEmpty()) {
        w->addWhereClause(extra);
        w->fillCombos(-1);
    }
    QStringList texts;
    for (int i = 0; i < w->getCbox()->count(); ++i)
        texts << w->text(i);
    QCOMPARE(texts, listed);
}

void tst_GVXFind::comboEmptyLineAndActivation()
{
    const int mine = insertAccount(QStringLiteral("Moje"), m_user);
    const int shared = insertAccount(QStringLiteral("Wspólne"), -2);
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    auto* w = m_form->findChild<GVXFindComboBox*>(QStringLiteral("GV_TADDR:ID_GV_ACCOUNT"));
    GVDbFieldInteger field(QStringLiteral("ID_GV_ACCOUNT"), QStringLiteral("Konto"));
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    QCOMPARE(w->getRow(), 0);
    QCOMPARE(w->getId(), -1);

    QSignalSpy activated(w, &GVXFindComboBox::valueChanged);
    QSignalSpy told(&field, &GVDbField::changeValue);
    emit w->getCbox()->activated(2);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first(), (QList<QVariant>{shared, 2, QStringLiteral("Wspólne")}));
    QCOMPARE(told.last().at(0).toInt(), shared);

    // An id that is not listed changes nothing.
    told.clear();
    w->setId(12345);
    QCOMPARE(w->getId(), shared);
    QVERIFY(told.isEmpty());

    // Typing moves the row; a text naming no row falls back to the empty first row.
    w->getCbox()->setEditText(QStringLiteral("Moje"));
    QCOMPARE(w->getId(), mine);
    QCOMPARE(w->getCbox()->currentText(), QStringLiteral("Moje"));
    w->getCbox()->setEditText(QStringLiteral("Mo"));
    QCOMPARE(w->getId(), -1);
    QCOMPARE(w->getCbox()->currentText(), QStringLiteral("Mo"));
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("GVXFindComboBox-add"))->isEnabled());

    w->setEmptyLine(false);
    QCOMPARE(w->getCbox()->count(), 2);
    QCOMPARE(w->text(0), QStringLiteral("Moje"));
    // A load asked for by a caller brings the empty row back.
    w->fillCombos(-1);
    QCOMPARE(w->getCbox()->count(), 3);
    QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), -1);
    GVFormManager::setWidgetValue(w, QVariant(mine));
    QCOMPARE(w->getId(), mine);
}

void tst_GVXFind::typedRecordAnnouncedAsChosen_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("start");     // the record chosen before typing; empty: none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");        // Enter, then focus out; otherwise focus out only
    QTest::addColumn<bool>("announced");    // told as a choice in the list; otherwise nothing told
    QTest::addColumn<QString>("chosen");    // the record chosen after; empty: none
    const QString find = QStringLiteral("GV_TADDR:ID_GV_CITY");
    const QString combo = QStringLiteral("GV_TADDR:ID_GV_ACCOUNT");
    const QString gdansk = QStringLiteral("Gdańsk");
    const QString krakow = QStringLiteral("Kraków");
    for (const QString& picker : {find, combo}) {
        const QString kind = picker == find ? QStringLiteral("find widget, ") : QStringLiteral("find combo box, ");
        auto row = [&kind](const char* name) -> QTestData& { return QTest::newRow(qPrintable(kind + QLatin1String(name))); };
        row("listed name, focus out") << picker << QString() << gdansk << false << true << gdansk;
        row("listed name, Enter") << picker << QString() << gdansk << true << true << gdansk;
        row("listed name over another record") << picker << krakow << gdansk << false << true << gdansk;
        row("the chosen record's own name, focus out") << picker << gdansk << gdansk << false << false << gdansk;
        row("the chosen record's own name, Enter") << picker << gdansk << gdansk << true << false << gdansk;
        row("unlisted text") << picker << QString() << QStringLiteral("Hel") << false << false << QString();
        row("unlisted text over a record") << picker << krakow << QStringLiteral("Hel") << true << false << QString();
    }
}

// A name typed as it is listed and then left (Enter, focus out) is told to the form and to the
// picker's listeners exactly as the same record chosen in the list, and only once; a name that
// is already the chosen record, or a text naming no record, tells nothing more.
void tst_GVXFind::typedRecordAnnouncedAsChosen()
{
    QFETCH(QString, picker);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(bool, announced);
    QFETCH(QString, chosen);
    // The account list holds the same names as the city register.
    QHash<QString, int> ids;
    const bool isFind = picker == QLatin1String("GV_TADDR:ID_GV_CITY");
    if (isFind) {
        ids = m_cities;
    } else {
        for (const QString& name : m_cities.keys())
            ids.insert(name, insertAccount(name, m_user));
    }
    ids.insert(QString(), -1);
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    QVERIFY(m_form);
    auto* other = new QLineEdit(m_form);
    m_form->layout()->addWidget(other);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QWidget* w = m_form->findChild<QWidget*>(picker);
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    GVDbFieldInteger field(QStringLiteral("ID"), QStringLiteral("Rekord"));
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    auto* find = qobject_cast<GVXFind*>(w);
    auto* combo = qobject_cast<GVXFindComboBox*>(w);
    auto value = [&]() { return find ? find->foreignId() : combo->getId(); };
    auto choose = [&](int id) {
        if (find)
            find->setValue(id);
        else
            combo->setId(id);
    };

    // What the form and the listeners hear, signal by signal.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    spies.push_back(std::make_unique<QSignalSpy>(&field, &GVDbField::changeValue));
    if (find) {
        spies.push_back(std::make_unique<QSignalSpy>(find, &GVXFind::foreignIdChanged));
        spies.push_back(std::make_unique<QSignalSpy>(find, &GVXFind::foreignIdWasChangedInto));
        spies.push_back(std::make_unique<QSignalSpy>(find, &GVXFind::comboActivated));
    } else {
        spies.push_back(std::make_unique<QSignalSpy>(combo, &GVXFindComboBox::valueChanged));
    }
    auto heard = [&spies]() {
        QStringList log;
        for (const auto& spy : spies) {
            for (const QList<QVariant>& args : std::as_const(*spy)) {
                QStringList shown;
                for (const QVariant& a : args)
                    shown << (a.canConvert<QString>() ? a.toString() : QString::fromLatin1(a.typeName()));
                log << QString::fromLatin1(spy->signal()) + QLatin1Char('(') + shown.join(QLatin1Char(',')) + QLatin1Char(')');
            }
        }
        return log;
    };
    auto forget = [&spies]() {
        for (const auto& spy : spies)
            spy->clear();
    };

    choose(ids.value(start));
    QCOMPARE(value(), ids.value(start));
    QLineEdit* edit = c->lineEdit();
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    edit->selectAll();
    GVTestEnv::typeText(typed, edit);
    QCOMPARE(c->currentText(), typed);
    forget();
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
    other->setFocus();
    QVERIFY(other->hasFocus());
    QCoreApplication::processEvents();
    const QStringList told = heard();

    QCOMPARE(value(), ids.value(chosen));
    QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), ids.value(chosen));
    QCOMPARE(field.getValue().toInt(), ids.value(chosen));
    QCOMPARE(c->currentText(), typed);
    if (!announced) {
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char(' '))));
        return;
    }
    // The same record chosen in the list from the same start.
    choose(ids.value(start));
    const int row = c->findText(chosen);
    QVERIFY(row > 0);
    c->setCurrentIndex(row);
    forget();
    emit c->activated(row);
    const QStringList picked = heard();
    QVERIFY(!picked.isEmpty());
    QCOMPARE(told, picked);
}

namespace {
// An address form that names its city through each picker kind, beside a plain field.
const char* const kAddressForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>TAddr</class>
 <widget class="QDialog" name="TAddr">
  <layout class="QVBoxLayout" name="lay">
   <item>
    <widget class="GVXFindComboBox" name="GV_TADDR:ID_GV_CITY">
     <property name="tblName"><string>GV_CITY</string></property>
     <property name="fields"><string>NAME</string></property>
     <property name="unitName"><string>CITY</string></property>
    </widget>
   </item>
   <item>
    <widget class="GVXFind" name="GV_TADDR:ID_GV_PLACE">
     <property name="tblName"><string>GV_CITY</string></property>
     <property name="fields"><string>NAME</string></property>
     <property name="unitName"><string>CITY</string></property>
    </widget>
   </item>
   <item><widget class="GVXLineEdit" name="GV_TADDR:NOTE"/></item>
  </layout>
 </widget>
</ui>
)";
} // namespace

bool tst_GVXFind::setUpAddresses()
{
    if (!m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE GV_TADDR (ID INTEGER NOT NULL PRIMARY KEY, ID_GV_CITY INTEGER, "
                          "ID_GV_PLACE INTEGER, NOTE VARCHAR(40), VERSION NUMERIC(15,2) DEFAULT 0)")
        << QStringLiteral("CREATE GENERATOR GV_TADDR_gen")
        << QStringLiteral("CREATE TRIGGER GV_TADDR_BI FOR GV_TADDR BEFORE INSERT POSITION 0 AS BEGIN "
                          "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_TADDR_gen, 1); END")))
        return false;
    const QString formPath = GVTestEnv::tempPath() + QStringLiteral("/taddr.ui");
    QFile form(formPath);
    if (!form.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    form.write(kAddressForm);
    form.close();
    m_addrTable = new GVDbTable(QStringLiteral("GV_TADDR"), QStringLiteral("Adresy"));
    m_addrTable->addField(new GVDbFieldId);
    m_addrTable->addField(new GVDbFieldInteger(QStringLiteral("ID_GV_CITY"), QStringLiteral("Miejscowość")));
    m_addrTable->addField(new GVDbFieldInteger(QStringLiteral("ID_GV_PLACE"), QStringLiteral("Miejsce")));
    m_addrTable->addField(new GVDbFieldVarchar(QStringLiteral("NOTE"), QStringLiteral("Uwagi"), 40));
    m_addrUnit = new GVTestTableUnit(QStringLiteral("TADDR"), m_addrTable);
    m_addrUnit->setLabel(QStringLiteral("Adresy"));
    m_addrUnit->setUiForm(formPath);
    m_addrUnit->initUnit(m_host->app());
    m_host->app()->registerUnit(QStringLiteral("TADDR"), m_addrUnit);
    m_host->grantAll(QStringList{QStringLiteral("TADDR")});
    return true;
}

int tst_GVXFind::insertAddress(int city)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_TADDR (ID_GV_CITY, ID_GV_PLACE, NOTE) VALUES (?, ?, 'x') RETURNING ID"));
    q.addBindValue(city);
    q.addBindValue(city);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

GVEditWindow* tst_GVXFind::openAddress(int id)
{
    m_addrUnit->showEditWindow(nullptr, id);
    GVEditWindow* ew = m_addrUnit->editWindow();
    if (!ew)
        return nullptr;
    QMainWindow* mw = ew->getQtMainWindow();
    mw->activateWindow();
    return QTest::qWaitForWindowActive(mw) ? ew : nullptr;
}

QString tst_GVXFind::storedAddress(int id)
{
    return GVTestDatabase::scalar(QStringLiteral("SELECT COALESCE(ID_GV_CITY, 0) || '|' || COALESCE(ID_GV_PLACE, 0) || '|' "
                                                 "|| NOTE || '|' || VERSION FROM GV_TADDR WHERE ID = %1").arg(id))
        .toString();
}

namespace {
// The record a picker of either kind names.
int chosenIn(QWidget* picker)
{
    if (auto* find = qobject_cast<GVXFind*>(picker))
        return find->foreignId();
    return qobject_cast<GVXFindComboBox*>(picker)->getId();
}

// The address form's pickers: the find combo box names the city, the find widget the place.
bool isCityPicker(const QString& picker)
{
    return picker.endsWith(QLatin1String("CITY"));
}

QString kindOf(const QString& picker)
{
    return isCityPicker(picker) ? QStringLiteral("find combo box, ") : QStringLiteral("find widget, ");
}

// The picker's label in the address form, as a refused save names the field.
QString captionOf(const QString& picker)
{
    return isCityPicker(picker) ? QStringLiteral("Miejscowość") : QStringLiteral("Miejsce");
}
} // namespace

// The record the picker's column holds for the address id, as stored (0: none stored).
int tst_GVXFind::storedPick(int id, const QString& picker)
{
    const int column = isCityPicker(picker) ? 0 : 1;
    return storedAddress(id).section(QLatin1Char('|'), column, column).toInt();
}

void tst_GVXFind::chosenNamesakeStaysChosen_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("stored");     // the record is stored with the second; else a new one, chosen in the list
    QTest::addColumn<QString>("typed");   // typed over the picker's text; null: nothing typed
    QTest::addColumn<QString>("leave");   // Tab, Enter, click (another field) or Ctrl+S (saves with the focus in)
    QTest::addColumn<QString>("chosen");  // "second" (of the two of one name) or the name of a city
    QTest::addColumn<bool>("quiet");      // nothing told after the typing: no choice, no value written
    QTest::addColumn<bool>("announced");  // told as a choice in the list
    const QString second = QStringLiteral("second");
    const QString gdansk = QStringLiteral("Gdańsk");
    const QString own = QStringLiteral("Nowa Wieś");
    const QString ownUpper = QStringLiteral("NOWA WIEŚ");
    const QString upper = QStringLiteral("GDAŃSK");
    for (const char* picker : {"GV_TADDR:ID_GV_CITY", "GV_TADDR:ID_GV_PLACE"}) {
        const QString kind = kindOf(QLatin1String(picker));
        auto row = [&kind](const char* name) -> QTestData& { return QTest::newRow(qPrintable(kind + QLatin1String(name))); };
        for (const char* leave : {"Tab", "Enter", "click", "Ctrl+S"}) {
            row((QByteArray("chosen in the list, ") + leave).constData())
                << picker << false << QString() << leave << second << true << false;
        }
        row("stored, Tab") << picker << true << QString() << "Tab" << second << true << false;
        row("stored, Ctrl+S") << picker << true << QString() << "Ctrl+S" << second << true << false;
        // The find widget's type-ahead leaves the list's row where it was, so the text typed back to
        // the chosen record's own is that record at once; the combo box's has gone to the first of
        // the name by then, and leaving puts the chosen one back.
        const bool backAtOnce = kind.startsWith(QLatin1String("find widget"));
        row("its own name typed again, Tab") << picker << false << own << "Tab" << second << backAtOnce << false;
        row("its own name typed again, Ctrl+S") << picker << false << own << "Ctrl+S" << second << backAtOnce << false;
        row("its own name in capitals, Tab") << picker << false << ownUpper << "Tab" << second << false << false;
        row("its own name in capitals, Enter") << picker << false << ownUpper << "Enter" << second << false << false;
        row("its own name in capitals, Ctrl+S") << picker << true << ownUpper << "Ctrl+S" << second << false << false;
        row("another name, Tab") << picker << false << gdansk << "Tab" << gdansk << false << true;
        row("another name, Ctrl+S") << picker << false << gdansk << "Ctrl+S" << gdansk << false << true;
        row("another name in capitals, Tab") << picker << false << upper << "Tab" << gdansk << false << true;
        row("another name in capitals, Enter") << picker << true << upper << "Enter" << gdansk << false << true;
        row("another name in capitals, Ctrl+S") << picker << false << upper << "Ctrl+S" << gdansk << false << true;
    }
}

// Two cities of one name, the second chosen: leaving the picker (Tab, Enter, a click elsewhere) or
// saving with the focus still in it keeps the second, and tells nothing, as long as the picker
// shows that city's own name, in whatever letter case. Another listed name is taken as a choice,
// the same way whether the picker was left first or not.
void tst_GVXFind::chosenNamesakeStaysChosen()
{
    QFETCH(QString, picker);
    QFETCH(bool, stored);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QString, chosen);
    QFETCH(bool, quiet);
    QFETCH(bool, announced);
    QVERIFY(setUpAddresses());

    // Two villages of one name, one listed after the other.
    const QString name = QStringLiteral("Nowa Wieś");
    QVERIFY(insertCity(name) > 0);
    QVERIFY(insertCity(name) > 0);
    // Listed as the pickers list them.
    QStringList names;
    QList<int> ids;
    QSqlQuery list;
    QVERIFY(list.exec(QStringLiteral("SELECT GV_CITY.ID , GV_CITY.NAME FROM GV_CITY ORDER BY GV_CITY.NAME ASC ")));
    while (list.next()) {
        ids << list.value(0).toInt();
        names << list.value(1).toString();
    }
    const int secondRow = int(names.lastIndexOf(name)) + 1;   // the empty line comes first
    QCOMPARE(names.indexOf(name) + 2, secondRow);
    const int secondId = ids.at(secondRow - 1);
    const int expected = chosen == QLatin1String("second") ? secondId : m_cities.value(chosen);
    const QString column = picker.section(QLatin1Char(':'), 1);

    int record = -1;
    if (stored) {
        record = insertAddress(secondId);
        QVERIFY(record > 0);
    }
    QPointer<GVEditWindow> ew = openAddress(record);
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    QWidget* w = mw->findChild<QWidget*>(picker);
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    auto* find = qobject_cast<GVXFind*>(w);
    auto* combo = qobject_cast<GVXFindComboBox*>(w);
    QLineEdit* note = mw->findChild<QLineEdit*>(QStringLiteral("GV_TADDR:NOTE"));
    QVERIFY(note);
    // Another field edited too: an unchanged record has nothing to save.
    note->setFocus();
    QTRY_VERIFY(note->hasFocus());
    GVTestEnv::typeText(QStringLiteral("y"));
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    if (!stored) {
        QVERIFY(GVTestEnv::pickFromList(c, secondRow));
    }
    QCOMPARE(chosenIn(w), secondId);
    QCOMPARE(c->currentIndex(), secondRow);
    QCOMPARE(c->currentText(), name);
    if (!typed.isNull()) {
        c->lineEdit()->selectAll();
        GVTestEnv::typeText(typed);
        QCOMPARE(c->currentText(), typed);
    }

    // What the form and the listeners hear from now on.
    GVDbField* field = m_addrTable->getField(column);
    QVERIFY(field);
    QSignalSpy written(field, &GVDbField::changeValue);
    std::unique_ptr<QSignalSpy> choice;
    if (find)
        choice = std::make_unique<QSignalSpy>(find, &GVXFind::comboActivated);
    else
        choice = std::make_unique<QSignalSpy>(combo, &GVXFindComboBox::valueChanged);
    QList<int> told;
    auto heard = [&]() {
        told.clear();
        for (const QList<QVariant>& args : std::as_const(written))
            told << args.at(0).toInt();
    };

    QWidget* inPicker = QApplication::focusWidget();
    QVERIFY(inPicker && w->isAncestorOf(inPicker));
    if (leave == QLatin1String("Tab"))
        QTest::keyClick(inPicker, Qt::Key_Tab);
    else if (leave == QLatin1String("Enter"))
        QTest::keyClick(inPicker, Qt::Key_Return);
    else if (leave == QLatin1String("click"))
        QTest::mouseClick(note, Qt::LeftButton);
    if (leave != QLatin1String("Ctrl+S")) {
        QCOMPARE(chosenIn(w), expected);
        QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QTRY_VERIFY(!ew || ew->getClosed());

    const QString sql = QStringLiteral("SELECT %1 FROM GV_TADDR").arg(column)
                        + (stored ? QStringLiteral(" WHERE ID = %1").arg(record) : QString());
    QCOMPARE(GVTestDatabase::scalar(sql).toInt(), expected);
    heard();
    if (quiet) {
        QVERIFY2(told.isEmpty() && choice->isEmpty(), qPrintable(QStringLiteral("told %1 times").arg(written.size())));
        return;
    }
    QVERIFY(!told.isEmpty());
    for (int id : std::as_const(told))
        QCOMPARE(id, expected);
    QCOMPARE(choice->isEmpty(), !announced);
}

void tst_GVXFind::escapeClosesTheListFirst_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("stored");  // the record's city: a name, or "second" of two of one name
    QTest::addColumn<QString>("shown");   // "list": opened; "list, moved": opened, the next row highlighted,
                                          // "list, back": the row before; "completion": a letter typed,
                                          // the rest of a name completed
    QTest::addColumn<bool>("edited");     // another field edited first
    const QString krakow = QStringLiteral("Kraków");
    const QString second = QStringLiteral("second");
    for (const char* picker : {"GV_TADDR:ID_GV_CITY", "GV_TADDR:ID_GV_PLACE"}) {
        const QString kind = kindOf(QLatin1String(picker));
        auto row = [&kind](const char* name) -> QTestData& { return QTest::newRow(qPrintable(kind + QLatin1String(name))); };
        row("list") << picker << krakow << "list" << false;
        row("list, edited") << picker << krakow << "list" << true;
        row("list, moved") << picker << krakow << "list, moved" << false;
        row("list, moved, edited") << picker << krakow << "list, moved" << true;
        // Onto the other record of the same name: the text stays as it was.
        row("second of one name, list, back") << picker << second << "list, back" << false;
        row("completion") << picker << krakow << "completion" << false;
        row("completion over the second of one name") << picker << second << "completion" << false;
    }
}

// Escape in an open list, or over an inline completion, closes the list or drops the completed
// part and nothing else: the window stays open, the picker keeps its record and its text as they
// were before (the letters typed before a completion), and the window's "Zapisz" is as it was,
// also when browsing the list moved the find widget's choice. The next Escape closes the window as
// ever: asking about changed data, leaving an unchanged record quietly.
void tst_GVXFind::escapeClosesTheListFirst()
{
    QFETCH(QString, picker);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, edited);
    QVERIFY(setUpAddresses());
    // Two villages of one name, the second listed after the first.
    const QString namesake = QStringLiteral("Nowa Wieś");
    QVERIFY(insertCity(namesake) > 0);
    const int secondId = insertCity(namesake);
    QVERIFY(secondId > 0);
    const int storedId = stored == QLatin1String("second") ? secondId : m_cities.value(stored);
    const QString storedText = stored == QLatin1String("second") ? namesake : stored;
    const int record = insertAddress(storedId);
    QVERIFY(record > 0);
    QPointer<GVEditWindow> ew = openAddress(record);
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    QWidget* w = mw->findChild<QWidget*>(picker);
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    const bool find = qobject_cast<GVXFind*>(w);
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    QVERIFY(save);
    if (edited) {
        QLineEdit* note = mw->findChild<QLineEdit*>(QStringLiteral("GV_TADDR:NOTE"));
        QVERIFY(note);
        note->setFocus();
        QTRY_VERIFY(note->hasFocus());
        GVTestEnv::typeText(QStringLiteral("y"));
    }
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    QCOMPARE(chosenIn(w), storedId);
    QCOMPARE(c->currentText(), storedText);

    // What Escape is to leave as it is.
    int idBefore = storedId;
    QString textBefore = storedText;
    if (shown == QLatin1String("completion")) {
        c->lineEdit()->selectAll();
        GVTestEnv::typeText(QStringLiteral("G"));
        QCOMPARE(c->currentText(), QStringLiteral("Gdańsk"));
        QCOMPARE(c->lineEdit()->selectedText(), QStringLiteral("dańsk"));
        idBefore = -1;
        textBefore = QStringLiteral("G");
    }
    const bool changed = save->isEnabled();
    QCOMPARE(changed, edited || shown == QLatin1String("completion"));
    if (shown.startsWith(QLatin1String("list"))) {
        // Opened from the keyboard, as F4 opens it.
        QTest::keyClick(mw->windowHandle(), Qt::Key_F4);
        QTRY_VERIFY(c->view()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(c->view()->window()));
        const int open = c->view()->currentIndex().row();
        if (shown != QLatin1String("list")) {
            const bool back = shown.endsWith(QLatin1String("back"));
            QTest::keyClick(mw->windowHandle(), back ? Qt::Key_Up : Qt::Key_Down);
            QCOMPARE(c->view()->currentIndex().row(), back ? open - 1 : open + 1);
            // The find widget takes a highlighted row at once.
            if (find)
                QVERIFY(chosenIn(w) != idBefore);
        }
    }
    QTest::keyClick(mw->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(ew && !ew->getClosed() && mw->isVisible());
    QVERIFY(!c->view()->isVisible());
    QCOMPARE(c->currentText(), textBefore);
    QCOMPARE(chosenIn(w), idBefore);
    QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), idBefore);
    QCOMPARE(save->isEnabled(), changed);
    QVERIFY(QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()));

    // The next Escape closes the window.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
    QTest::keyClick(mw->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!ew || ew->getClosed());
    if (changed) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Zapisywanie"));
    } else {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    }
    QCOMPARE(storedPick(record, picker), storedId);
}

void tst_GVXFind::chooserClosedWithoutChoiceChangesNothing_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("typed");   // typed over the stored city first; null: nothing
    QTest::addColumn<bool>("choice");     // Kraków chosen in the chooser, which then closes
    for (const char* picker : {"GV_TADDR:ID_GV_CITY", "GV_TADDR:ID_GV_PLACE"}) {
        const QString kind = kindOf(QLatin1String(picker));
        QTest::newRow(qPrintable(kind + QStringLiteral("closed, nothing typed"))) << picker << QString() << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("closed, a new name typed before")))
            << picker << QStringLiteral("Nieznanowo") << false;
        QTest::newRow(qPrintable(kind + QStringLiteral("a record chosen there"))) << picker << QString() << true;
    }
}

// The magnifier's chooser closed without a choice changes nothing: the field is not written, an
// unchanged record asks nothing on closing and keeps its VERSION, a typed text stays. A record
// chosen there is written and stored as before.
void tst_GVXFind::chooserClosedWithoutChoiceChangesNothing()
{
    QFETCH(QString, picker);
    QFETCH(QString, typed);
    QFETCH(bool, choice);
    QVERIFY(setUpAddresses());
    const int gdansk = m_cities.value(QStringLiteral("Gdańsk"));
    const int krakow = m_cities.value(QStringLiteral("Kraków"));
    const int record = insertAddress(gdansk);
    QVERIFY(record > 0);
    const QString before = storedAddress(record);
    QPointer<GVEditWindow> ew = openAddress(record);
    QVERIFY(ew);
    QWidget* w = ew->getQtMainWindow()->findChild<QWidget*>(picker);
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    QCOMPARE(c->currentText(), QStringLiteral("Gdańsk"));
    if (!typed.isNull()) {
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
        c->lineEdit()->selectAll();
        GVTestEnv::typeText(typed);
    }
    const QString shown = c->currentText();
    const int named = chosenIn(w);
    QSignalSpy written(m_addrTable->getField(picker.section(QLatin1Char(':'), 1)), &GVDbField::changeValue);

    w->findChild<QPushButton*>(QString::fromLatin1(w->metaObject()->className()) + QStringLiteral("-find"))->click();
    GVFindWindow* chooser = m_cityUnit->findWindow();
    QVERIFY(chooser);
    QCOMPARE(chooser->getMode(), int(GVFindWindow::ChooseOne));
    if (choice)
        emit chooser->currentRecordSelected(krakow);
    if (!chooser->getClosed())
        chooser->getQtMainWindow()->close();
    QCoreApplication::processEvents();

    if (choice) {
        QCOMPARE(chosenIn(w), krakow);
        QCOMPARE(c->currentText(), QStringLiteral("Kraków"));
        QVERIFY(!written.isEmpty());
        QCOMPARE(written.last().at(0).toInt(), krakow);
        QVERIFY(ew->saveObject());
        QTRY_VERIFY(!ew || ew->getClosed());
        QCOMPARE(storedPick(record, picker), krakow);
        return;
    }
    QCOMPARE(c->currentText(), shown);
    QCOMPARE(chosenIn(w), named);
    QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("written %1 times").arg(written.size())));
    if (!typed.isNull())
        return;
    QVERIFY(!ew->getAction(QStringLiteral("saveAct"))->isEnabled());
    ew->getQtMainWindow()->close();
    QCoreApplication::processEvents();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(!ew || ew->getClosed());
    QCOMPARE(storedAddress(record), before);
}

void tst_GVXFind::textNamingNoRecordIsRefused_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("emptyLine");  // the combo box keeps its empty first row
    QTest::addColumn<QString>("typed");   // over "Kraków"
    QTest::addColumn<QString>("leave");   // Tab, or Ctrl+S from inside
    QTest::addColumn<QString>("stored");  // the city stored; "-" refused; empty: none
    for (const char* picker : {"GV_TADDR:ID_GV_CITY", "GV_TADDR:ID_GV_PLACE"}) {
        const QString kind = kindOf(QLatin1String(picker));
        auto row = [&kind](const char* name) -> QTestData& { return QTest::newRow(qPrintable(kind + QLatin1String(name))); };
        for (const char* leave : {"Tab", "Ctrl+S"}) {
            row((QByteArray("a name no record has, ") + leave).constData())
                << picker << true << "Nieznanowo" << leave << "-";
            row((QByteArray("blanks around a listed name, ") + leave).constData())
                << picker << true << " Gdańsk  " << leave << "Gdańsk";
            row((QByteArray("emptied, ") + leave).constData()) << picker << true << "" << leave << "";
        }
    }
    // Without the empty row the combo box's type-ahead falls back to the first record.
    QTest::newRow("find combo box without its empty row, a name no record has")
        << "GV_TADDR:ID_GV_CITY" << false << "Nieznanowo" << "Ctrl+S" << "-";
}

// A save while a picker shows a text that is no record of its list is refused, naming the field,
// and stores nothing: neither none nor the record the type-ahead fell back to. Blanks around a
// listed name are taken as that name; an emptied field stores none.
void tst_GVXFind::textNamingNoRecordIsRefused()
{
    QFETCH(QString, picker);
    QFETCH(bool, emptyLine);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QString, stored);
    QVERIFY(setUpAddresses());
    const int record = insertAddress(m_cities.value(QStringLiteral("Kraków")));
    QVERIFY(record > 0);
    const QString before = storedAddress(record);
    QPointer<GVEditWindow> ew = openAddress(record);
    QVERIFY(ew);
    QWidget* w = ew->getQtMainWindow()->findChild<QWidget*>(picker);
    QVERIFY(w);
    if (!emptyLine)
        qobject_cast<GVXFindComboBox*>(w)->setEmptyLine(false);
    QComboBox* c = w->findChild<QComboBox*>();
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    c->lineEdit()->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    else
        GVTestEnv::typeText(typed);
    QCOMPARE(c->currentText(), typed);
    if (leave == QLatin1String("Tab"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();

    if (stored == QLatin1String("-")) {
        const QString field = captionOf(picker);
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
        QCOMPARE(GVMessageBox::last().text,
                 QStringLiteral("Pole: %1 – „%2” nie jest pozycją listy. Wybierz pozycję z listy albo dodaj wpisaną "
                                "wartość przyciskiem „+”.").arg(field, typed));
        QVERIFY(ew && !ew->getClosed());
        QCOMPARE(c->currentText(), typed);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && c->isAncestorOf(focused));
        QCOMPARE(storedAddress(record), before);
        return;
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QTRY_VERIFY(!ew || ew->getClosed());
    const int expected = stored.isEmpty() ? -1 : m_cities.value(stored);
    QCOMPARE(storedPick(record, picker), expected);
}

void tst_GVXFind::chosenRecordGoneMeanwhile_data()
{
    QTest::addColumn<QString>("picker");
    // "here": deleted in this program's list of cities; "before": by another program before the
    // save; "changed": changed by another program as the save began.
    QTest::addColumn<QString>("what");
    for (const char* picker : {"GV_TADDR:ID_GV_CITY", "GV_TADDR:ID_GV_PLACE"}) {
        const QString kind = kindOf(QLatin1String(picker));
        QTest::newRow(qPrintable(kind + QStringLiteral("deleted in this program"))) << picker << "here";
        QTest::newRow(qPrintable(kind + QStringLiteral("deleted by another program"))) << picker << "before";
        QTest::newRow(qPrintable(kind + QStringLiteral("changed by another program as the save began")))
            << picker << "changed";
    }
}

// A city chosen in a form and then deleted is never stored: deleted here, every picker drops it
// at once and the one that had chosen it keeps its text; deleted by another program, the save
// finds it gone and it leaves the list; either way the save is refused naming the field and the
// city. One changed by another program just then is no reason to refuse: the save stores it.
void tst_GVXFind::chosenRecordGoneMeanwhile()
{
    QFETCH(QString, picker);
    QFETCH(QString, what);
    QVERIFY(setUpAddresses());
    const QString name = QStringLiteral("Zagubiona");
    const int city = insertCity(name);
    QVERIFY(city > 0);
    const int record = insertAddress(m_cities.value(QStringLiteral("Kraków")));
    QVERIFY(record > 0);
    const QString before = storedAddress(record);
    QPointer<GVEditWindow> ew = openAddress(record);
    QVERIFY(ew);
    QWidget* w = ew->getQtMainWindow()->findChild<QWidget*>(picker);
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    // The other picker of the form lists the same cities.
    const QString otherName = isCityPicker(picker) ? QStringLiteral("GV_TADDR:ID_GV_PLACE")
                                                   : QStringLiteral("GV_TADDR:ID_GV_CITY");
    QComboBox* other = ew->getQtMainWindow()->findChild<QWidget*>(otherName)->findChild<QComboBox*>();
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    QVERIFY(GVTestEnv::pickFromList(c, c->findText(name)));
    QCOMPARE(chosenIn(w), city);
    const QString field = captionOf(picker);
    const QString deleted = QStringLiteral("Pole: %1 – wybrana pozycja „%2” została usunięta. Wybierz inną pozycję z listy.")
                                .arg(field, name);

    QSqlDatabase second = m_db->openSecond(QStringLiteral("second"));
    QVERIFY(second.isOpen());
    QMetaObject::Connection meanwhile;
    if (what == QLatin1String("here")) {
        GVFindWindow* fw = m_cityUnit->showFindWindow();
        QVERIFY(fw);
        fw->refresh();
        fw->setSelection(city);
        QCOMPARE(fw->getSelectedId(), city);
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        fw->deleteObject();
        fw->getQtMainWindow()->close();
        QCoreApplication::processEvents();
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE ID = %1").arg(city)).toInt(), 0);
        QCOMPARE(c->findText(name), -1);
        QCOMPARE(other->findText(name), -1);
        QCOMPARE(c->currentText(), name);
        QCOMPARE(chosenIn(w), -1);
        ew->getQtMainWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ew->getQtMainWindow()));
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
    } else if (what == QLatin1String("before")) {
        QSqlQuery q(second);
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = %1").arg(city)), qPrintable(q.lastError().text()));
    } else {
        meanwhile = connect(ew.data(), &GVEditWindow::beforeSave, this, [&second, city] {
            QSqlQuery q(second);
            q.exec(QStringLiteral("UPDATE GV_CITY SET NAME = NAME WHERE ID = %1").arg(city));
        });
    }
    GVMessageBox::clearHistory();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    if (meanwhile)
        disconnect(meanwhile);
    if (what == QLatin1String("changed")) {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QTRY_VERIFY(!ew || ew->getClosed());
        QCOMPARE(storedPick(record, picker), city);
        return;
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
    QVERIFY(ew && !ew->getClosed());
    QCOMPARE(c->currentText(), name);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && c->isAncestorOf(focused));
    QCOMPARE(storedAddress(record), before);
    QCOMPARE(GVMessageBox::last().text, deleted);
    QCOMPARE(c->findText(name), -1);
}

// The find widget of a form given the focus by the program (as a refused save gives it back,
// while its window waits behind the message box) takes typing in its list, also when the focus
// arrives only once the window is active again.
void tst_GVXFind::fieldGivenTheFocusTypesIntoItsList()
{
    QVERIFY(setUpAddresses());
    const int record = insertAddress(m_cities.value(QStringLiteral("Kraków")));
    QPointer<GVEditWindow> ew = openAddress(record);
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    auto* w = mw->findChild<GVXFind*>(QStringLiteral("GV_TADDR:ID_GV_PLACE"));
    QVERIFY(w);
    QComboBox* c = w->findChild<QComboBox*>();
    auto* note = mw->findChild<QLineEdit*>(QStringLiteral("GV_TADDR:NOTE"));
    note->setFocus();
    QTRY_VERIFY(note->hasFocus());

    // Another window in front, as the message box is.
    QWidget box;
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    w->setFocus();
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw));
    QTRY_VERIFY(QApplication::focusWidget() && c->isAncestorOf(QApplication::focusWidget()));
    GVTestEnv::typeText(QStringLiteral("x"));
    QCOMPARE(c->currentText(), QStringLiteral("Krakówx"));

    // In the window that is active already.
    note->setFocus();
    QTRY_VERIFY(note->hasFocus());
    w->setFocus();
    QVERIFY(QApplication::focusWidget() && c->isAncestorOf(QApplication::focusWidget()));
}

void tst_GVXFind::recordCellsLookUpOncePerColumnAndRefresh()
{
    GVXTableBase table;
    table.setNumRows(4);
    table.setNumCols(2);
    auto cell = [&table](int row, int col) {
        auto* it = new GVFindTableItemEx(&table, GVXTableItem::WhenCurrent);
        it->setField(QStringLiteral("NAME"));
        it->setTableName(QStringLiteral("GV_CITY"));
        it->setUnitName(QStringLiteral("CITY"));
        table.setItem(row, col, it);
        return it;
    };
    GVFindTableItemEx* a = cell(0, 0);
    GVFindTableItemEx* b = cell(1, 0);
    GVFindTableItemEx* c = cell(2, 0);
    GVFindTableItemEx* e = cell(3, 0);
    a->setText(QString::number(m_cities.value(QStringLiteral("Kraków"))));
    b->setText(QStringLiteral("-1"));
    c->setText(QStringLiteral("abc"));
    QCOMPARE(a->displayText(), QStringLiteral("Kraków"));
    QCOMPARE(b->displayText(), QString());
    QCOMPARE(b->text(), QStringLiteral("-1"));
    QCOMPARE(c->text(), QStringLiteral("0"));
    QCOMPARE(c->displayText(), QString());
    // Within one fill the column's rows were read once: a record stored meanwhile is not seen.
    const int hel = insertCity(QStringLiteral("Hel"));
    e->setText(QString::number(hel));
    QCOMPARE(e->displayText(), QString());
    // The next refresh reads them again.
    QCoreApplication::processEvents();
    e->setText(QString::number(hel));
    QCOMPARE(e->displayText(), QStringLiteral("Hel"));
    QCOMPARE(e->text(), QString::number(hel));
}

// A window that opens with a city picker and an address grid's city column reads the cities once:
// the pickers and the record cells of one turn of the event loop share the rows. The next turn
// reads them again.
void tst_GVXFind::pickersAndRecordCellsOfOneOpeningReadOnce()
{
    const qint64 perRead = GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toLongLong();
    const qint64 before = cityRowsRead();
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    QCOMPARE(cityPicker()->count(), 3);
    GVXTableBase table;
    table.setNumRows(3);
    table.setNumCols(1);
    const QStringList names{QStringLiteral("Kraków"), QStringLiteral("Łódź"), QStringLiteral("Kraków")};
    for (int r = 0; r < names.size(); ++r) {
        GVFindComboBoxTableItem* cell = cityCell(&table, r);
        cell->setText(QString::number(m_cities.value(names.at(r))));
        QCOMPARE(cell->displayText(), names.at(r));
    }
    QCOMPARE(cityRowsRead() - before, perRead);

    QCoreApplication::processEvents();
    const qint64 next = cityRowsRead();
    GVFindComboBoxTableItem* cell = cityCell(&table, 0);
    cell->setText(QString::number(m_cities.value(QStringLiteral("Gdańsk"))));
    QCOMPARE(cell->displayText(), QStringLiteral("Gdańsk"));
    QCOMPARE(cityRowsRead() - next, perRead);
}

// What the program stores in a turn is read by what comes after it in the same turn: a city added
// through a picker is shown by the record cells and listed by a picker built next.
void tst_GVXFind::recordStoredMeanwhileIsSeenInTheSameTurn()
{
    m_form = loadWidgetForm(QStringLiteral("pickers.ui"));
    GVXTableBase table;
    table.setNumRows(2);
    table.setNumCols(1);
    GVFindComboBoxTableItem* before = cityCell(&table, 0);
    before->setText(QString::number(m_cities.value(QStringLiteral("Kraków"))));
    QCOMPARE(before->displayText(), QStringLiteral("Kraków"));
    GVXFind* w = cityPicker();
    cbox(w, "GVXFind-cbox")->setEditText(QStringLiteral("Hel"));
    w->findChild<QPushButton*>(QStringLiteral("GVXFind-add"))->click();
    const int hel = w->foreignId();
    QVERIFY(hel > 0);
    QCOMPARE(w->getText(), QStringLiteral("Hel"));
    GVFindComboBoxTableItem* after = cityCell(&table, 1);
    after->setText(QString::number(hel));
    QCOMPARE(after->displayText(), QStringLiteral("Hel"));
    GVXFind next;
    next.setTableName(QStringLiteral("GV_CITY"));
    next.setFields(QStringLiteral("NAME"));
    next.setUnitName(QStringLiteral("CITY"));
    QCOMPARE(next.count(), 4);
}

void tst_GVXFind::recordCellEditors()
{
    insertAccount(QStringLiteral("Moje"), m_user);
    const int shared = insertAccount(QStringLiteral("Wspólne"), -2);
    GVXTableBase table;
    table.setNumRows(2);
    table.setNumCols(1);
    auto* find = new GVFindTableItemEx(&table, GVXTableItem::WhenCurrent);
    find->setField(QStringLiteral("NAME"));
    find->setTableName(QStringLiteral("GV_CITY"));
    find->setUnitName(QStringLiteral("CITY"));
    table.setItem(0, 0, find);
    find->setText(QStringLiteral("-1"));
    std::unique_ptr<QWidget> editor(find->createEditor());
    auto* fe = qobject_cast<GVXFind*>(editor.get());
    QVERIFY(fe);
    QVERIFY(!fe->getAddActive() && !fe->getNewActive() && fe->getAddButtons());
    fe->setValue(m_cities.value(QStringLiteral("Gdańsk")));
    find->setContentFromEditor(fe);
    QCOMPARE(find->text(), QString::number(m_cities.value(QStringLiteral("Gdańsk"))));
    QCOMPARE(find->displayText(), QStringLiteral("Gdańsk"));

    auto* combo = new GVFindComboBoxTableItem(&table, GVXTableItem::WhenCurrent);
    combo->setField(QStringLiteral("NAME"));
    combo->setTableName(QStringLiteral("GV_TACCOUNT"));
    combo->setUnitName(QStringLiteral("TACCOUNT"));
    table.setItem(1, 0, combo);
    combo->setText(QString::number(shared));
    QCOMPARE(combo->displayText(), QStringLiteral("Wspólne"));
    std::unique_ptr<QWidget> ce(combo->createEditor());
    auto* cb = qobject_cast<GVXFindComboBox*>(ce.get());
    QVERIFY(cb);
    QVERIFY(!cb->getCbox()->isEditable());
    QCOMPARE(cb->getCbox()->count(), 2);
    QCOMPARE(cb->getId(), shared);
    cb->setRow(0);
    combo->setContentFromEditor(cb);
    QCOMPARE(combo->displayText(), QStringLiteral("Moje"));
}

void tst_GVXFind::textAndLinkCells()
{
    GVXTableBase table;
    table.setNumRows(1);
    table.setNumCols(2);
    auto* text = new GVTextEditTableItemEx(&table, GVXTableItem::OnTyping);
    table.setItem(0, 0, text);
    text->setText(QStringLiteral("pierwsza\ndruga"));
    std::unique_ptr<QWidget> editor(text->createEditor());
    auto* te = qobject_cast<GVXTextEdit*>(editor.get());
    QVERIFY(te);
    QCOMPARE(te->toPlainText(), QStringLiteral("pierwsza\ndruga"));
    te->setPlainText(QStringLiteral("<b>trzecia</b>\nczwarta"));
    text->setContentFromEditor(te);
    QCOMPARE(text->text(), QStringLiteral("<b>trzecia</b>\nczwarta"));

    auto* link = new GVLinkTableItem(&table, 1);
    table.setItem(0, 1, link);
    QCOMPARE(link->editType(), GVXTableItem::Always);
    link->setText(QStringLiteral("www.example.pl"));
    QCOMPARE(link->text(), QStringLiteral("www.example.pl"));
    std::unique_ptr<QWidget> label(link->createEditor());
    auto* ll = qobject_cast<GVXLinkLabel*>(label.get());
    QVERIFY(ll);
    QCOMPARE(ll->objectName(), QStringLiteral("SomeName"));
    ll->setUrl(QStringLiteral("mailto:biuro@example.pl"));
    QCOMPARE(link->text(), QStringLiteral("mailto:biuro@example.pl"));
}

GV_TEST_MAIN(tst_GVXFind)
#include "tst_gvxfind.moc"
