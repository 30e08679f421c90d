/*
 * Drives list windows of small units over a scratch database, by clicks, actions and direct calls,
 * and compares the window, the emitted signals, the message boxes and the stored rows. Before
 * every test or data row, init() resets the settings, builds two empty tables and a host with full
 * rights; cleanup() takes it all down in reverse order. A test adds units with addUnit(), inserts
 * its rows, then opens the list, so the first fill already shows them. Rows get ascending ids, so
 * without sorting row n is the (n+1)th record inserted, and the expected row numbers rest on that.
 */
#include "gvappwindow.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvformmanager.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvsumtoolbar.h"
#include "gvtestdatabase.h"
#include "gvtestdeleteanswer.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtoolbarpagesfilter.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"
#include "gvxlabel.h"
#include "gvxlineedit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QFocusEvent>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolBar>

// A unit's own list class: on closing it keeps its list to itself, as derived lists do.
class FwOwnFindWindow : public GVFindWindow
{
    Q_OBJECT
public:
    using GVFindWindow::GVFindWindow;
};

// A unit with one small table: ID, NAME and AMOUNT shown in its list.
class FwTestUnit : public GVUnit
{
    Q_OBJECT
public:
    // Builds the table definition in code. The order of m_fields fixes the list's columns: 0 is
    // the id, 1 the name, 2 the amount, which is why the helpers read text(row, 0) for the id and
    // text(row, 1) for the name.
    FwTestUnit(const QString& name, const QString& table)
    {
        setUnitName(name);
        setLabel(QStringLiteral("Lista próbna"));
        setTableName(table);
        m_table = new GVDbTable(table, QStringLiteral("Lista próbna"));
        m_fields = {new GVDbFieldId, new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100),
                    new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota"))};
        for (GVDbField* f : std::as_const(m_fields)) {
            f->setShowFind(1);
            m_table->addField(f);
        }
        // Handed over once the fields are in, so the unit gets a complete definition.
        setDbTable(m_table);
    }
    ~FwTestUnit() override
    {
        // The table points at the fields, so it goes first; the other order would leave it holding
        // pointers to deleted fields while it is destroyed.
        delete m_table;
        qDeleteAll(m_fields);
    }

    // Both cursor factories hand out a new cursor on each call, bound to the same table
    // definition, so the list and the edit window do not share one.
    GVSqlSelectCursor* createSqlSelectCursor() override { return new GVSqlSelectCursor(dbTable()); }
    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        GVSqlCursor* c = new GVSqlCursor(tableName());
        c->setDbTable(dbTable());
        // Children are there only after registerChild(), as in
        // deleteTakesChildRowsFromTheirLists(). They have to be passed to the cursor because the
        // child table there has no foreign key of its own that would remove its rows.
        if (!getChildren().isEmpty())
            c->setChildrenUnits(getChildren());
        return GVRefCounter<GVSqlCursor>(c);
    }
    void showEditWindow(GVFindWindow* fw, int id) override
    {
        // Noted before anything opens, so a test can count requests even with realEditing off,
        // when no window appears. A request for a new record arrives with id -1.
        editRequests << id;
        if (realEditing)
            GVUnit::showEditWindow(fw, id);
    }
    bool canDelete(GVFindWindow* fw) override
    {
        // The answer depends on the flag alone, which lets deleteFlow() refuse a delete before the
        // rights, the signal or the question come into play.
        Q_UNUSED(fw)
        return allowDelete;
    }
    GVFindWindow* findWindowConstructorCall(QWidget* parent, const char* name, int mode) override
    {
        // Both branches get the same arguments, so the two lists differ in their class alone;
        // saveAfterItsListClosed() checks the class name to be sure which one it got.
        return ownListClass ? new FwOwnFindWindow(parent, name, mode)
                            : GVUnit::findWindowConstructorCall(parent, name, mode);
    }
    void addSumToolBar(GVFindWindow* fw) override
    {
        // Without the flag the list has no sum bar at all, so the other tests run no sum query
        // with their lists.
        if (!withSums)
            return;
        QMap<QString, QStringList> sums;
        // The list holds the caption first and then the field to add up; sums() finds the box
        // under that field's name, AMOUNT.
        sums.insert(QStringLiteral("1"), QStringList{QStringLiteral("Suma:"), QStringLiteral("AMOUNT")});
        // The object name "sums" is what sums() looks the bar up by.
        fw->addSumToolBar(new GVSumToolBar(sums, dbTable(), fw, "sums"));
    }

    // Ids in the order they were asked for, -1 for a new record. Tests compare the whole list, so
    // an extra request fails them as a wrong id does.
    QList<int> editRequests;
    bool realEditing = false; // opens the edit window on its form (setUiForm)
    bool allowDelete = true;
    bool withSums = false;
    bool ownListClass = false;

private:
    GVDbTable* m_table = nullptr;
    QList<GVDbField*> m_fields;
};

// A unit over rows that belong to a record of GV_FWTEST: its table has ID_GV_FWTEST besides.
class FwChildUnit : public FwTestUnit
{
    Q_OBJECT
public:
    using FwTestUnit::FwTestUnit;

public slots:
    // As a slot it can be invoked by name through the meta-object, by code that knows only the
    // base class. The field is a member and stays the unit's own: callers get a pointer they must
    // not delete.
    GVDbField* joinField() { return &m_join; }

private:
    // Kept out of m_fields, so it is no column of the list and the base destructor does not try to
    // delete it.
    GVDbFieldInteger m_join{QStringLiteral("ID_GV_FWTEST"), QStringLiteral("Kontrahent")};
};

// Takes the answer of showFindWindowAndSelect(). It stores one entry per call, so a call with an
// empty list (size 1, entry empty) can be told from no call at all (size 0).
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<QList<int>> calls;
public slots:
    void chosen(const QList<int>& ids) { calls << ids; }
};

// Qt Test runs each private slot as a test, and once per data row where a slot of the same name
// with _data exists; init() and cleanup() surround every such run, so rows share no windows, units
// or database.
class tst_GVFindWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openingTwiceRaisesTheOpenWindow();
    void modes_data();
    void modes();
    void selectionDeliversIds_data();
    void selectionDeliversIds();
    void selectionOnOpenWindowAddsNoSecondAction();
    void recordActionsAskForRights_data();
    void recordActionsAskForRights();
    void deleteFlow_data();
    void deleteFlow();
    void editWithoutChosenRecordOpensNothing_data();
    void editWithoutChosenRecordOpensNothing();
    void editActsOnRowShownSelected_data();
    void editActsOnRowShownSelected();
    void deleteRefusedByDatabaseShowsOneBox();
    void deleteKeepsThePlace_data();
    void deleteKeepsThePlace();
    void deleteLeavesEveryListOfTheTable();
    void deleteTakesChildRowsFromTheirLists();
    void deleteLeavesClosedListsAlone_data();
    void deleteLeavesClosedListsAlone();
    void saveAfterItsListClosed_data();
    void saveAfterItsListClosed();
    void sums();
    void firstOpeningShowsEveryColumn();
    void paging_data();
    void paging();
    void noPagingWithoutSetting();
    void changeBroadcastRefreshesListsOfThatTable();
    void textsShowAndSort();
    void savedRecordBeyondFirstBlockIsSelected();
    void saveKeepsThePlace_data();
    void saveKeepsThePlace();
    void saveReadsBackOnlyTheRecord_data();
    void saveReadsBackOnlyTheRecord();
    void otherListStartsAtTop();
    void listKeepsLoadingAfterSave_data();
    void listKeepsLoadingAfterSave();
    void sumCoversWholeList_data();
    void sumCoversWholeList();
    void sortOrder_data();
    void sortOrder();

private:
    FwTestUnit* addUnit(const QString& name, const QString& table);
    void createTable(const QString& table);
    // Returns the new row's id, or -1 when the insert failed. A null QVariant as amount stores
    // NULL, which sums() uses.
    int insert(const QString& table, const QString& name, const QVariant& amount = QVariant(0.0));
    void insertRows(int n);
    // The unit's edit form: the name alone.
    static QString nameForm();
    // A unit editing on that form, its list of `rows` rows r1000 ... shown; nullptr on failure.
    GVFindWindow* openEditableList(FwTestUnit** unit, int rows);
    // The edit window opened from the list on its chosen record id, text typed over the name;
    // the name's field, nullptr when the window or field is missing.
    static QLineEdit* typeName(FwTestUnit* unit, GVFindWindow* fw, int id, const QString& text);
    // Clicks through the viewport at real coordinates, so the row must be scrolled into view
    // first.
    static void clickRow(GVFindWindow* fw, int row, bool doubleClick,
                         Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The id read from the list's own first column, 0 when the cell holds no number.
    static int rowId(GVFindWindow* fw, int row);
    // The list's names, read on to its end; the names a statement gives.
    static QStringList namesToTheEnd(GVXDataTable* list);
    // An empty result comes from a failed statement as well as from no rows; the warning printed
    // tells the two apart.
    static QStringList storedNames(const QString& sql);
    // Returns the window it was given, null included, so it can wrap a showFindWindow() call in
    // place.
    static GVFindWindow* watched(GVFindWindow* fw);

    // These three are built in the order database, host, units and live for one test run.
    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    QList<FwTestUnit*> m_units;
};

void tst_GVFindWindow::initTestCase()
{
    // Needed before any QSignalSpy is set up: the spy stores signal arguments as QVariant and has
    // to know these types to copy them, as for multiSelected and splitSelected.
    qRegisterMetaType<GVXDataTable*>();
    qRegisterMetaType<QList<int>>();
}

void tst_GVFindWindow::init()
{
    // Many tests require an empty box history or read the last box, and an answer left in the
    // queue would reply to the next test's question.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    // Settings outlive a test, so those that paging tests change are put back: paging off, 500
    // rows to a page. A test that wants pages writes its own values before it opens the list.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("500"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"));
    // The database comes before the host, so it is open when the host logs in and the units run
    // their queries.
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // Two tables, so that tests can check that a change to one leaves lists of the other alone.
    createTable(QStringLiteral("GV_FWTEST"));
    createTable(QStringLiteral("GV_FWOTHER"));
    m_host = new GVTestHost;
    m_host->loginNewUser(QStringLiteral("Tester"));
    // FWTEST2 is a second unit name that tests register over GV_FWTEST, for two independent lists
    // of one table. Tests about missing rights narrow FWTEST's afterwards with grant().
    m_host->grantAll(QStringList{QStringLiteral("FWTEST"), QStringLiteral("FWOTHER"), QStringLiteral("FWTEST2")});
}

void tst_GVFindWindow::cleanup()
{
    // A list object can outlive its Qt window, as deleteLeavesClosedListsAlone() shows, so the
    // window pointer is checked before it is closed.
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->getQtMainWindow())
            w->getQtMainWindow()->close();
    // Closed windows are removed by deferred deletion, which needs an event loop to run. Sending
    // those events here removes them while the host, the units and the database they use still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host goes before the units registered with its application, and the database last, after
    // whatever could still hold a cursor on it.
    delete m_host;
    m_host = nullptr;
    qDeleteAll(m_units);
    m_units.clear();
    delete m_db;
    m_db = nullptr;
}

void tst_GVFindWindow::createTable(const QString& t)
{
    // The trigger numbers a row whose insert names no ID: the generator starts at 0 and steps by
    // 1, so the first row gets 1, the second 2. Ids therefore follow the order of insertion, which
    // the tests use as the expected unsorted order.
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                          "AMOUNT NUMERIC(15,2), VERSION NUMERIC(15,2) DEFAULT 0)").arg(t)
        << QStringLiteral("CREATE GENERATOR %1_gen").arg(t)
        << QStringLiteral("CREATE TRIGGER %1_BI FOR %1 BEFORE INSERT POSITION 0 AS BEGIN "
                          "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(%1_gen, 1); END").arg(t)));
}

int tst_GVFindWindow::insert(const QString& table, const QString& name, const QVariant& amount)
{
    // Uses the default connection and the database directly, so open lists learn nothing of the
    // new row until somebody broadcasts the change or refreshes them.
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO %1 (NAME, AMOUNT) VALUES (?, ?) RETURNING ID").arg(table));
    q.addBindValue(name);
    q.addBindValue(amount);
    // RETURNING makes the insert deliver a row, so next() has to succeed before the id can be
    // read.
    if (!q.exec() || !q.next()) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

FwTestUnit* tst_GVFindWindow::addUnit(const QString& name, const QString& table)
{
    // The unit is initialised before it is registered, so whoever looks it up by name gets one
    // ready for use. m_units keeps it for cleanup() to delete.
    auto* unit = new FwTestUnit(name, table);
    unit->initUnit(m_host->app());
    m_host->app()->registerUnit(name, unit);
    m_units << unit;
    return unit;
}

void tst_GVFindWindow::clickRow(GVFindWindow* fw, int row, bool doubleClick, Qt::KeyboardModifiers mods)
{
    GVXDataTable* s = fw->getSelector();
    // Column 1 is the name. For a row outside the visible part the rectangle lies outside the
    // viewport too and the click would miss, hence the scrollTo() calls before clicks deep in a
    // list.
    const QPoint pos = s->visualRect(s->model()->index(row, 1)).center();
    // A double click is preceded by a plain one, as from a real mouse, so a list that reacts to
    // single clicks may answer more than once. With Ctrl passed in mods the click toggles the row
    // and leaves the others chosen.
    QTest::mouseClick(s->viewport(), Qt::LeftButton, mods, pos);
    if (doubleClick)
        QTest::mouseDClick(s->viewport(), Qt::LeftButton, mods, pos);
}

// Checks the list's model on every later change.
GVFindWindow* tst_GVFindWindow::watched(GVFindWindow* fw)
{
    // A window that did not open is handed back as it is, so the caller's QVERIFY reports it and
    // nothing crashes here.
    if (!fw || !fw->getSelector())
        return fw;
    QAbstractItemModel* model = fw->getSelector()->model();
    // Tests pass the same window more than once, as openingTwiceRaisesTheOpenWindow() does, and
    // one tester per model is enough. The model is its parent, so the two are deleted together; a
    // broken row insertion or removal signal then fails the running test.
    if (!model->findChild<QAbstractItemModelTester*>())
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    return fw;
}

int tst_GVFindWindow::rowId(GVFindWindow* fw, int row)
{
    // Reads what the list displays and not the model's idea of the selection, so it can serve as
    // an independent check of getSelectedId().
    return fw->getSelector()->text(row, 0).toInt();
}

QStringList tst_GVFindWindow::namesToTheEnd(GVXDataTable* list)
{
    // The model tells only through canFetchMore() whether rows remain, so it is asked again after
    // every block. For a paged list this ends at the page.
    while (list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    QStringList names;
    for (int r = 0; r < list->numRows(); ++r)
        names << list->text(r, 1);
    return names;
}

QStringList tst_GVFindWindow::storedNames(const QString& sql)
{
    // Asks the database past all the list's code, which makes the result the reference for what
    // namesToTheEnd() collected.
    QSqlQuery q;
    if (!q.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    // The first column alone is read, so the statement has to select the name first.
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void tst_GVFindWindow::openingTwiceRaisesTheOpenWindow()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("jeden"));
    // Connected before the first opening, so both openings are counted: ready fires for each of
    // them, created for the one that really builds a window.
    QSignalSpy ready(unit, &GVUnit::findWindowReady);
    QSignalSpy created(unit, &GVUnit::findWindowCreated);
    // The first opening goes through the lookup by name and the second through the pointer; both
    // must end at the same unit and window.
    GVFindWindow* first = watched(GVAppWindow::getUnit(QStringLiteral("FWTEST"))->showFindWindow());
    QVERIFY(first);
    QCOMPARE(first->getQtMainWindow()->windowTitle(), QStringLiteral("Lista próbna - przeglądanie"));
    QCOMPARE(first->getFindRowsCount(), 1);
    GVFindWindow* second = watched(unit->showFindWindow());
    QCOMPARE(second, first);
    QCOMPARE(ready.count(), 2);
    QCOMPARE(created.count(), 1);
    QCOMPARE(unit->findWindow(), first);
    int lists = 0;
    // Counts list windows still in use: entries can be null, belong to another window type, or be
    // marked for destruction.
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->windowType() == QLatin1String("GVFindWindow") && !w->mustDestroy())
            ++lists;
    QCOMPARE(lists, 1);
    // Pickers with different caller names get their own windows; the same name reuses one.
    GVFindWindow* a = watched(unit->showFindWindow(true, QStringLiteral("A")));
    GVFindWindow* b = watched(unit->showFindWindow(true, QStringLiteral("B")));
    QVERIFY(a != first && b != first && a != b);
    // A name already used brings back its picker, which is how a caller finds its own window
    // again.
    QCOMPARE(unit->showFindWindow(true, QStringLiteral("A")), a);
    QCOMPARE(a->getMode(), int(GVFindWindow::ChooseOne));
}

// Each row gives a mode, a gesture, whether the user may edit, and who must hear of it. An empty
// rows list means no id is delivered; the gesture then falls on row 1.
void tst_GVFindWindow::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("editRight");
    QTest::addColumn<QString>("outcome");  // what reached whom
    QTest::addColumn<QList<int>>("rows");   // rows whose ids are delivered
    QTest::addColumn<bool>("closes");
    // A double click in mode 0 asks for editing and so needs the edit right, while in mode 1 it
    // hands over the id and needs none. Choosing also closes the window, but in mode 2, which
    // answers to a single click, it stays open.
    QTest::newRow("browse, double click") << 0 << "double" << true << "edit" << QList<int>{1} << false;
    QTest::newRow("browse without edit right") << 0 << "double" << false << "warning" << QList<int>{} << false;
    QTest::newRow("choose one without edit right") << 1 << "double" << false << "selected" << QList<int>{1} << true;
    QTest::newRow("choose on click") << 2 << "click" << true << "selected" << QList<int>{2} << false;
    QTest::newRow("choose visible") << 3 << "multi" << true << "multi" << QList<int>{} << true;
    // Rows 1 and 3 are expected although the gesture double clicks 1, 1, 3, 1: a record already
    // taken over is not added again.
    QTest::newRow("split select") << 4 << "split" << true << "split" << QList<int>{1, 3} << true;
    // A mode number without a meaning must do nothing at all: no signal, no box, no edit request,
    // and the window stays open.
    QTest::newRow("unknown mode") << 7 << "double" << true << "none" << QList<int>{} << false;
}

void tst_GVFindWindow::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, gesture);
    QFETCH(bool, editRight);
    QFETCH(QString, outcome);
    QFETCH(QList<int>, rows);
    QFETCH(bool, closes);
    // Narrows the full rights given in init() to browsing, before the unit and its list exist.
    if (!editRight)
        m_host->grant(QStringLiteral("FWTEST"), QStringList{QStringLiteral("BROWSE")});
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    for (const char* n : {"zero", "one", "two", "three"})
        insert(QStringLiteral("GV_FWTEST"), QString::fromLatin1(n));
    // Mode 4 is passed at opening, while the other modes are set on a window opened for browsing,
    // so both ways of choosing a mode are used.
    GVFindWindow* fw = watched(unit->showFindWindow(false, QString(), mode == 4 ? 4 : 0));
    QVERIFY(fw && fw->getSelector());
    QCOMPARE(fw->getFindRowsCount(), 4);
    if (mode != 4)
        fw->setMode(mode);
    // The spies are set up after the opening, so what the first fill emits is not counted.
    QSignalSpy selected(fw, &GVFindWindow::currentRecordSelected);
    QSignalSpy multi(fw, &GVFindWindow::multiSelected);
    QSignalSpy split(fw, &GVFindWindow::splitSelected);
    QSignalSpy closed(fw, &GVMainWindow::closed);
    // The ids are read before the gesture, because a choice can close the window and a closed list
    // no longer has its rows.
    QList<int> ids;
    for (int r : rows)
        ids << rowId(fw, r);

    if (gesture == QLatin1String("double")) {
        // Row 1 is the fallback for data rows that expect no id; "unknown mode", for example,
        // still gets its double click there.
        clickRow(fw, rows.value(0, 1), true);
    } else if (gesture == QLatin1String("click")) {
        clickRow(fw, rows.value(0, 1), false);
    } else if (gesture == QLatin1String("multi")) {
        QVERIFY(fw->getToolBar(QStringLiteral("multi")));
        fw->getAction(QStringLiteral("fwMultiAct"))->trigger();
    } else if (gesture == QLatin1String("split")) {
        QVERIFY(fw->getSplitedSelect());
        QVERIFY(!fw->getAction(QStringLiteral("fwEditAct"))->isVisible());
        // Two of the four double clicks repeat row 1 after it was taken over, so the lower table
        // must end with two rows and not four.
        for (int r : {1, 1, 3, 1})
            clickRow(fw, r, true);
        QCOMPARE(fw->getSplitedTable()->rowCount(), 2);
        // Column 2 of the table of chosen records holds the name; its first row is the record
        // clicked first.
        QCOMPARE(fw->getSplitedTable()->item(0, 2)->text(), QStringLiteral("one"));
        fw->getAction(QStringLiteral("SplitedOK"))->trigger();
    }

    if (outcome == QLatin1String("edit")) {
        QCOMPARE(unit->editRequests, ids);
    } else if (outcome == QLatin1String("warning")) {
        QVERIFY(unit->editRequests.isEmpty());
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Brak dostępu"));
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie masz uprawnień do edycji dokumentów tego typu!"));
    } else if (outcome == QLatin1String("selected")) {
        // The gesture is a click and a double click, so more than one signal is allowed, but the
        // last one has to carry the expected id.
        QVERIFY(selected.count() >= 1);
        QCOMPARE(selected.last().at(0).toInt(), ids.at(0));
        QVERIFY(unit->editRequests.isEmpty());
    } else if (outcome == QLatin1String("multi")) {
        QCOMPARE(multi.count(), 1);
        QCOMPARE(multi.at(0).at(0).value<GVXDataTable*>() != nullptr, true);
    } else if (outcome == QLatin1String("split")) {
        QCOMPARE(split.count(), 1);
        // The second argument is the id list, in the order the records were taken over.
        QCOMPARE(split.at(0).at(1).value<QList<int>>(), ids);
    } else {
        // Adding all the counts up proves in one check that none of the channels was used.
        QCOMPARE(selected.count() + multi.count() + split.count() + unit->editRequests.size(), 0);
        QVERIFY(GVMessageBox::history().isEmpty());
    }
    QCOMPARE(closed.count() > 0, closes);
}

void tst_GVFindWindow::selectionDeliversIds_data()
{
    // The calls column separates two kinds of nothing: pressing "Select" with no row marked still
    // answers once, with an empty list, while closing the window does not answer.
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("calls");
    QTest::newRow("double click") << "double" << QList<int>{2} << 1;
    QTest::newRow("three marked rows") << "marked" << QList<int>{0, 2, 3} << 1;
    QTest::newRow("nothing marked") << "marked" << QList<int>{} << 1;
    QTest::newRow("closed without choice") << "close" << QList<int>{} << 0;
}

void tst_GVFindWindow::selectionDeliversIds()
{
    QFETCH(QString, gesture);
    QFETCH(QList<int>, rows);
    QFETCH(int, calls);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // With several choices allowed, the window opened for selecting offers the "Select" action,
    // which the marked rows need.
    unit->setMultiSelect(true);
    for (const char* n : {"a", "b", "c", "d"})
        insert(QStringLiteral("GV_FWTEST"), QString::fromLatin1(n));
    Receiver receiver;
    // The slot is named by its signature through the old string syntax, so the text must match
    // Receiver::chosen exactly, argument type included.
    unit->showFindWindowAndSelect(&receiver, SLOT(chosen(QList<int>)));
    GVFindWindow* fw = unit->findWindow();
    QVERIFY(fw);
    QCOMPARE(fw->getMode(), int(GVFindWindow::ChooseOne));
    QVERIFY(fw->getAction(QStringLiteral("Select")));
    // Collected while the window is open; it closes as part of every gesture below.
    QList<int> ids;
    for (int r : rows)
        ids << rowId(fw, r);
    QSignalSpy closed(fw, &GVMainWindow::closed);
    if (gesture == QLatin1String("double")) {
        clickRow(fw, rows.at(0), true);
    } else if (gesture == QLatin1String("marked")) {
        // Ctrl+click toggles, so a row the list had selected on opening would be switched off by
        // its click. With rows 0, 2 and 3 an already selected row 0 would be lost.
        fw->getSelector()->clearSelection();
        for (int r : rows)
            clickRow(fw, r, false, Qt::ControlModifier);
        fw->getAction(QStringLiteral("Select"))->trigger();
    } else {
        fw->close();
    }
    // Carries out the deferred deletions, so that the receiver count and the look at the unit's
    // children below see the final state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(receiver.calls.size(), calls);
    if (calls)
        QCOMPARE(receiver.calls.at(0), ids);
    QVERIFY(closed.count() > 0);
    // The request is gone once answered or abandoned.
    bool pending = false;
    // Identified by class name, which needs no declaration of that helper class here. One still
    // among the unit's children would mean a request still waiting for an answer.
    for (QObject* o : unit->children())
        pending = pending || o->inherits("GVUnitFWShow");
    QVERIFY(!pending);
}

void tst_GVFindWindow::selectionOnOpenWindowAddsNoSecondAction()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    const int id = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("x"));
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("y"));
    // Opened for browsing first; the selection request that follows must reuse this window, turn
    // it to choosing and still deliver to the receiver.
    GVFindWindow* fw = watched(unit->showFindWindow());
    Receiver receiver;
    unit->showFindWindowAndSelect(&receiver, SLOT(chosen(QList<int>)));
    QCOMPARE(unit->findWindow(), fw);
    QVERIFY(!fw->getAction(QStringLiteral("Select")));
    QCOMPARE(fw->getMode(), int(GVFindWindow::ChooseOne));
    // Without a "Select" action the double click is the way to choose, and it gives a list with
    // that one id.
    clickRow(fw, 0, true);
    QCOMPARE(receiver.calls, QList<QList<int>>{QList<int>{id}});
}

void tst_GVFindWindow::recordActionsAskForRights_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<bool>("opens");
    // The rights that must not help are granted on purpose: EDIT does not allow a new record and
    // INSERT does not allow editing.
    QTest::newRow("new with insert right") << "fwNewAct" << QStringList{"BROWSE", "INSERT"} << true;
    QTest::newRow("new without insert right") << "fwNewAct" << QStringList{"BROWSE", "EDIT"} << false;
    QTest::newRow("edit with edit right") << "fwEditAct" << QStringList{"BROWSE", "EDIT"} << true;
    QTest::newRow("edit without edit right") << "fwEditAct" << QStringList{"BROWSE", "INSERT"} << false;
}

void tst_GVFindWindow::recordActionsAskForRights()
{
    QFETCH(QString, action);
    QFETCH(QStringList, rights);
    QFETCH(bool, opens);
    // Set before the list opens, so that the state of its actions already follows from these
    // rights.
    m_host->grant(QStringLiteral("FWTEST"), rights);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    const int id = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("x"));
    GVFindWindow* fw = watched(unit->showFindWindow());
    // The edit rows need a chosen record, or the refusal would be the one about marking a position
    // and not the one about rights.
    fw->getSelector()->selectRow(0);
    QAction* a = fw->getAction(action);
    QVERIFY(a);
    QCOMPARE(a->isEnabled(), opens);
    // The slot itself checks the right, not only the action's state.
    if (action == QLatin1String("fwNewAct"))
        fw->newObject();
    else
        fw->editObject();
    QCOMPARE(unit->editRequests.size(), opens ? 1 : 0);
    // Creating passes -1 as the id, editing the id of the selected row.
    if (opens)
        QCOMPARE(unit->editRequests.at(0), action == QLatin1String("fwNewAct") ? -1 : id);
    else
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Brak dostępu"));
}

// "before" counts beforeRecordDelete, and its values show the order of the checks: with the unit
// refusing or the right missing it stays 0, while with the flag refusing it is already 1. An empty
// caption means no box appears, so the unit's refusal is silent.
void tst_GVFindWindow::deleteFlow_data()
{
    QTest::addColumn<bool>("unitAllows");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("unit refuses") << false << true << true << "" << 0 << "" << false;
    QTest::newRow("flag refuses") << true << false << true << "" << 1 << "BLAD!" << false;
    QTest::newRow("no delete right") << true << true << false << "" << 0 << "Brak dostępu" << false;
    QTest::newRow("answered no") << true << true << true << "&Nie" << 1 << "Usuwanie danych" << false;
    QTest::newRow("answered yes") << true << true << true << "&Tak" << 1 << "Usuwanie danych" << true;
}

void tst_GVFindWindow::deleteFlow()
{
    QFETCH(bool, unitAllows);
    QFETCH(bool, flag);
    QFETCH(bool, right);
    QFETCH(QString, answer);
    QFETCH(int, before);
    QFETCH(QString, caption);
    QFETCH(bool, deleted);
    // Editing stays allowed, so it is the missing delete right that stops the flow.
    if (!right)
        m_host->grant(QStringLiteral("FWTEST"), QStringList{QStringLiteral("BROWSE"), QStringLiteral("EDIT")});
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    unit->allowDelete = unitAllows;
    // Two rows, so a delete can be seen to take the chosen one (row 1) and leave the other.
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("keep"));
    const int id = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("drop"));
    GVFindWindow* fw = watched(unit->showFindWindow());
    // The flag comes with the caption and text of the box shown when it refuses, hence "BLAD!" as
    // the expected caption of that data row.
    fw->setCanDelete(flag, QStringLiteral("BLAD!"), QStringLiteral("Nie mozna usunac wybranej pozycji!"));
    fw->getSelector()->selectRow(1);
    QCOMPARE(fw->getSelectedId(), id);
    QSignalSpy beforeSpy(fw, &GVFindWindow::beforeRecordDelete);
    QSignalSpy deletedSpy(fw, &GVFindWindow::recordDeleted2);
    QSignalSpy unitDeleted(unit, &GVUnit::recordDeleted);
    // deleteObject() asks its question before it returns, so the answer has to be queued first.
    // Cases that never reach the question queue nothing.
    if (!answer.isEmpty())
        GVMessageBox::enqueueAnswer(answer);
    fw->deleteObject();
    QCOMPARE(beforeSpy.count(), before);
    if (caption.isEmpty())
        QVERIFY(GVMessageBox::history().isEmpty());
    else
        QCOMPARE(GVMessageBox::last().caption, caption);
    if (caption == QLatin1String("Usuwanie danych"))
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    // Counted in the database, because the list's own count alone could be right while the record
    // is still stored, or the other way round.
    const int left = GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_FWTEST")).toInt();
    QCOMPARE(left, deleted ? 1 : 2);
    // The window and the unit both have to report the delete, once, and neither of them when
    // nothing was deleted.
    QCOMPARE(deletedSpy.count(), deleted ? 1 : 0);
    QCOMPARE(unitDeleted.count(), deleted ? 1 : 0);
    QCOMPARE(fw->getFindRowsCount(), deleted ? 1 : 2);
    if (deleted)
        QCOMPARE(deletedSpy.at(0).at(0).toInt(), id);
}

void tst_GVFindWindow::editWithoutChosenRecordOpensNothing_data()
{
    // Two ways to have no chosen record: there are no rows, or there are rows but the selection
    // was cleared before the list was read again.
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("refreshFirst");
    QTest::newRow("empty list") << 0 << false;
    QTest::newRow("after refresh") << 2 << true;
}

void tst_GVFindWindow::editWithoutChosenRecordOpensNothing()
{
    QFETCH(int, records);
    QFETCH(bool, refreshFirst);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    for (int i = 0; i < records; ++i)
        insert(QStringLiteral("GV_FWTEST"), QStringLiteral("r%1").arg(i));
    GVFindWindow* fw = watched(unit->showFindWindow());
    if (refreshFirst) {
        // Selecting first and then clearing gives the window an id it could wrongly remember; the
        // refresh must not bring it back.
        fw->getSelector()->selectRow(0);
        fw->getSelector()->clearSelection();
        fw->refresh();
    }
    QCOMPARE(fw->getSelectedId(), -1);
    // The action is triggered without a check of the right, which init() has granted, so the box
    // about marking a position is the expected refusal.
    fw->getAction(QStringLiteral("fwEditAct"))->trigger();
    QVERIFY(unit->editRequests.isEmpty());
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Musisz zaznaczyć pozycję."));
    // "Nowy" still creates.
    fw->getAction(QStringLiteral("fwNewAct"))->trigger();
    // Comparing the whole list shows also that the refused edit before it left no request behind.
    QCOMPARE(unit->editRequests, QList<int>{-1});
}

void tst_GVFindWindow::editActsOnRowShownSelected_data()
{
    // In a Qt view the current row and the selected rows are separate things. One data row makes
    // them agree through the focus, the other drives them apart.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("shown"); // the row the list shows as selected
    QTest::newRow("list took the focus") << "focus" << 0;
    QTest::newRow("current row moved on without selecting") << "moved" << 1;
}

// "Edytuj" opens the record of the row the list shows as selected, and a row shown as current
// is a selected one.
void tst_GVFindWindow::editActsOnRowShownSelected()
{
    QFETCH(QString, how);
    QFETCH(int, shown);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    for (int i = 0; i < 3; ++i)
        insert(QStringLiteral("GV_FWTEST"), QStringLiteral("r%1").arg(i));
    GVFindWindow* fw = watched(unit->showFindWindow());
    GVXDataTable* list = fw->getSelector();
    QCOMPARE(list->model()->rowCount(), 3);
    if (how == QLatin1String("focus")) {
        // As the list gets the keyboard focus when the window opens.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        // Sent straight to the list, so the result does not depend on whether the platform really
        // activates the window. It must make row 0 current and select it as well.
        QApplication::sendEvent(list, &focusIn);
        QCOMPARE(list->currentIndex().row(), 0);
    } else {
        list->selectRow(1);
        // NoUpdate moves the current index to row 2 and leaves row 1 selected. Editing has to take
        // row 1, the one the user sees marked.
        list->selectionModel()->setCurrentIndex(list->model()->index(2, 1), QItemSelectionModel::NoUpdate);
    }
    // The view's state is checked before the window's answer, so a failure shows which of the two
    // went wrong.
    QVERIFY(list->selectionModel()->isRowSelected(shown, QModelIndex()));
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(fw->getSelectedId(), rowId(fw, shown));
    fw->getAction(QStringLiteral("fwEditAct"))->trigger();
    QCOMPARE(unit->editRequests, QList<int>{rowId(fw, shown)});
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

void tst_GVFindWindow::deleteRefusedByDatabaseShowsOneBox()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    const int id = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("used"));
    // The foreign key has no cascade, so while this child row exists the database itself refuses
    // to delete its parent.
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE GV_FWCHILD (ID INTEGER NOT NULL PRIMARY KEY, "
                          "ID_GV_FWTEST INTEGER REFERENCES GV_FWTEST (ID))")
        << QStringLiteral("INSERT INTO GV_FWCHILD (ID, ID_GV_FWTEST) VALUES (1, %1)").arg(id)));
    GVFindWindow* fw = watched(unit->showFindWindow());
    fw->getSelector()->selectRow(0);
    QCOMPARE(fw->getSelectedId(), id);
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    // Boxes from the preparation are dropped, so the indexes below count from the question: 0 is
    // the question, 1 the refusal.
    GVMessageBox::clearHistory();
    fw->deleteObject();
    const QList<GVMessageBox::Record> boxes = GVMessageBox::history();
    QCOMPARE(boxes.size(), 2); // the question, then one refusal in Polish words alone
    QCOMPARE(boxes.at(1).caption, QStringLiteral("Uwaga"));
    QCOMPARE(boxes.at(1).text, QStringLiteral("Pozycja jest używana w innych danych i nie może zostać usunięta."));
    // A refused delete has to end its transaction too, or the next save would find it still open.
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_FWTEST")).toInt(), 1);
    QCOMPARE(fw->getFindRowsCount(), 1);
}

// Row 0 is r1000, so row n holds r(1000 + n): row 1885 is r2885 in id order and also by name,
// since all the names are equally long.
void tst_GVFindWindow::deleteKeepsThePlace_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<int>("loadTo");     // rows the user scrolled through
    QTest::addColumn<int>("deletedRow");
    QTest::addColumn<bool>("multiple");  // a list of several choices, a row above chosen too
    QTest::addColumn<bool>("paged");     // pages of 100 rows
    // 3,000 rows r1000 ... r3999.
    QTest::newRow("id order, deep") << false << 1900 << 1885 << false << false;
    QTest::newRow("sorted, deep") << true << 1900 << 1885 << false << false;
    // Reading to 1900 in blocks stops at 2048 rows, so row 2047 is the last of them and its
    // successor belongs to the following block.
    QTest::newRow("sorted, at the end of a block") << true << 1900 << 2047 << false << false;
    QTest::newRow("first row") << false << 0 << 0 << false << false;
    // With nothing left to follow, the selection has to go up to row 2998.
    QTest::newRow("every row loaded, the last one") << true << 3000 << 2999 << false << false;
    QTest::newRow("multiple choice, deep") << true << 1900 << 1885 << true << false;
    // Deleting from a page pulls the first record of the next page in at its end, so the page is
    // still 100 rows long.
    QTest::newRow("a page") << true << 0 << 50 << false << true;
}

// "Usuń" deep in a long list takes the row out of the rows loaded, reads none of them again and
// leaves the user where he was: the rows around it, the rows on the screen, the next row in its
// place chosen as the deleted one was; the list read on to its end is the database's.
void tst_GVFindWindow::deleteKeepsThePlace()
{
    QFETCH(bool, sorted);
    QFETCH(int, loadTo);
    QFETCH(int, deletedRow);
    QFETCH(bool, multiple);
    QFETCH(bool, paged);
    const int pageRows = 100;
    if (paged) {
        // Written before the list is opened below, since the list takes up paging at its opening;
        // init() restores the values for the next run.
        GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
        GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QString::number(pageRows));
    }
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    unit->setUsePageSplit(paged);
    insertRows(3000);
    GVFindWindow* fw = watched(unit->showFindWindow());
    // The window gets a fixed size and is shown, because rowAt(), scrollTo() and visualRect() need
    // a view that has been laid out.
    fw->getQtMainWindow()->resize(800, 600);
    fw->getQtMainWindow()->show();
    GVXDataTable* list = fw->getSelector();
    if (multiple)
        fw->setSelectionMulti();
    if (sorted)
        list->columnClicked(1);
    // Loads as a scrolling user would; whole blocks arrive, so the count can pass loadTo. It stops
    // at the end of the list as well.
    while (list->numRows() < loadTo && list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    // Lets the view lay out the new rows; scrolling before that would work with the old height.
    QCoreApplication::processEvents();
    // Puts the fifth row above the deleted one at the top, row 1880 for 1885, and stays at 0 for
    // the first row.
    list->scrollTo(list->model()->index(std::max(deletedRow - 5, 0), 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    // The view reads on by itself once scrolled to the end of the rows loaded.
    const bool wholeList = !list->model()->canFetchMore(QModelIndex());
    // Taken after the scrolling, so that rows the view read by itself are in the count compared
    // later.
    const int loaded = list->numRows();
    const int top = list->rowAt(0);
    // A plain click on row 1883 and a Ctrl+click on 1885 leave both chosen, with 1885 as the
    // current one, which is what getSelectedId() then gives.
    if (multiple) {
        clickRow(fw, deletedRow - 2, false);
        clickRow(fw, deletedRow, false, Qt::ControlModifier);
    } else {
        clickRow(fw, deletedRow, false);
    }
    const int id = fw->getSelectedId();
    QCOMPARE(id, rowId(fw, deletedRow));
    const int otherChosen = multiple ? rowId(fw, deletedRow - 2) : -1;
    // Having the highest loaded row is not enough: while more can be fetched, a following row
    // exists that can take its place.
    const bool last = deletedRow == loaded - 1 && wholeList;
    // Noted before the delete, because afterwards the expected id could only be read from the list
    // under test.
    const int nextId = rowId(fw, last ? deletedRow - 1 : deletedRow + 1);
    GVXDataTableModel* model = list->dataModel();
    // The counter runs for the model's lifetime, so the cost of the delete is the difference from
    // here.
    const qint64 readBefore = model->rowsRead();

    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->getAction(QStringLiteral("fwDelAct"))->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_FWTEST WHERE ID = %1").arg(id)).toInt(), 0);

    // At most the row read on behind the loaded ones, to keep as many loaded; a page is read again.
    const qint64 read = model->rowsRead() - readBefore;
    // Reading the 1,885 rows before the deleted one again would show at once as a difference far
    // above 1.
    QVERIFY2(read <= (paged ? pageRows : 1), qPrintable(QString::number(read)));
    // A fully loaded unpaged list goes from 3000 rows to 2999. Otherwise one row from behind fills
    // the gap; a page cannot fetch more either, but gets its new last row by being read again.
    QCOMPARE(list->numRows(), wholeList && !paged ? loaded - 1 : loaded);
    // After deleting row 1885 the same position shows the old row 1886; after deleting the last
    // row, 2999, the position is 2998.
    const int at = last ? deletedRow - 1 : deletedRow;
    QCOMPARE(list->currentRow(), at);
    QCOMPARE(rowId(fw, at), nextId);
    QVERIFY(list->visualRect(list->model()->index(at, 1)).intersects(list->viewport()->rect()));
    // At the end of the list the content gets one row shorter, so the scroll position may have to
    // move there.
    if (!last)
        QCOMPARE(list->rowAt(0), top);
    // With several chosen, one of them stays chosen, so the row that moves up becomes current
    // without being selected.
    if (multiple) {
        QCOMPARE(fw->getSelectedIds(), QList<int>{otherChosen});
        QCOMPARE(fw->getSelectedId(), otherChosen);
    } else {
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(fw->getSelectedId(), nextId);
    }
    // The question is the one box expected; a second would be an error message.
    QVERIFY2(GVMessageBox::history().size() == 1, qPrintable(GVMessageBox::last().text));

    // The statement repeats the list's own order, the upper-cased name in Polish collation or the
    // id, and FIRST 100 when a page is shown. The names are unique here, so the order by name
    // leaves no ties.
    QCOMPARE(namesToTheEnd(list), storedNames(QStringLiteral("SELECT %1 NAME FROM GV_FWTEST ORDER BY %2")
                                                   .arg(paged ? QStringLiteral("FIRST %1").arg(pageRows) : QString(),
                                                        sorted ? QStringLiteral("UPPER (NAME) COLLATE PL_UNICODE")
                                                               : QStringLiteral("ID"))));
}

// Another list of the same table shows the record gone too, without reading its rows again,
// also when the record lay beyond the rows it had loaded; a list of another table is left alone.
void tst_GVFindWindow::deleteLeavesEveryListOfTheTable()
{
    FwTestUnit* a = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    FwTestUnit* same = addUnit(QStringLiteral("FWTEST2"), QStringLiteral("GV_FWTEST"));
    FwTestUnit* other = addUnit(QStringLiteral("FWOTHER"), QStringLiteral("GV_FWOTHER"));
    insertRows(3000);
    insert(QStringLiteral("GV_FWOTHER"), QStringLiteral("inna"));
    GVFindWindow* fa = watched(a->showFindWindow());
    GVFindWindow* fs = watched(same->showFindWindow());
    GVFindWindow* fo = watched(other->showFindWindow());
    GVXDataTable* list = fa->getSelector();
    // Only the first list is read on. The second keeps its opening block, so a record can be
    // deleted that it has not loaded yet.
    while (list->numRows() < 2000 && list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    const int loaded = fs->getFindRowsCount();
    // Guards the premise: the row picked below must be loaded in the first list and lie beyond the
    // second one's rows.
    QVERIFY(loaded + 300 < list->numRows());
    // Set up after the opening, so any count is a refill caused by the deletes.
    QSignalSpy filledO(fo, &GVFindWindow::selectorFilled);
    const qint64 readBefore = fs->getSelector()->dataModel()->rowsRead();
    QStringList gone;
    // The first one beyond the rows the other list loaded, the second among them.
    for (int row : {loaded + 300, 10}) {
        list->selectRow(row);
        // The name is taken before the delete; afterwards this row shows another record.
        gone << list->text(row, 1);
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        fa->deleteObject();
    }
    // Deleting row 10 takes one loaded row from the second list and one more is read on behind, so
    // the count is the same.
    QCOMPARE(fs->getFindRowsCount(), loaded);
    // Row 10 held r1010, and the next record has moved up into its place.
    QCOMPARE(fs->getSelector()->text(10, 1), QStringLiteral("r1011"));
    QVERIFY(fs->getSelector()->dataModel()->rowsRead() - readBefore <= 1);
    QCOMPARE(fo->getFindRowsCount(), 1);
    QCOMPARE(filledO.count(), 0);
    // Reading the second list to its end shows that the record deleted beyond its loaded rows does
    // not turn up later: 3000 less 2 is 2998.
    const QStringList shown = namesToTheEnd(fs->getSelector());
    QCOMPARE(shown.size(), 2998);
    for (const QString& name : gone)
        QVERIFY2(!shown.contains(name), qPrintable(name));
}

// A record's rows in child units go with it, and open lists of those units show them gone.
void tst_GVFindWindow::deleteTakesChildRowsFromTheirLists()
{
    // ID_GV_FWTEST is a plain integer here, without a reference, so the database would neither
    // refuse the delete nor remove the child rows by itself.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_FWCHILD (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                                      "AMOUNT NUMERIC(15,2), VERSION NUMERIC(15,2) DEFAULT 0, ID_GV_FWTEST INTEGER)")));
    m_host->grantAll(QStringList{QStringLiteral("FWTEST"), QStringLiteral("FWCHILD")});
    FwTestUnit* parent = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // Built by hand with the steps of addUnit(), which creates the base class and would lack the
    // join field.
    auto* child = new FwChildUnit(QStringLiteral("FWCHILD"), QStringLiteral("GV_FWCHILD"));
    child->initUnit(m_host->app());
    m_host->app()->registerUnit(QStringLiteral("FWCHILD"), child);
    m_units << child;
    // The link is made by name, so the child unit has to be registered with the application first.
    // From then on the parent's cursor gets its children in createSqlCursor().
    parent->registerChild(QStringLiteral("FWCHILD"));
    const int kept = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("zostaje"));
    const int dropped = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("usuwany"));
    // This table has no trigger, so the ids are written out. Two rows belong to the record to be
    // deleted and one to the record kept.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_FWCHILD (ID, NAME, ID_GV_FWTEST) VALUES (1, 'jego 1', %1)").arg(dropped),
        QStringLiteral("INSERT INTO GV_FWCHILD (ID, NAME, ID_GV_FWTEST) VALUES (2, 'jego 2', %1)").arg(dropped),
        QStringLiteral("INSERT INTO GV_FWCHILD (ID, NAME, ID_GV_FWTEST) VALUES (3, 'innego', %1)").arg(kept)}));
    GVFindWindow* children = watched(child->showFindWindow());
    GVFindWindow* parents = watched(parent->showFindWindow());
    QCOMPARE(children->getFindRowsCount(), 3);
    // Chooses by id and not by row, so the test does not depend on where the record is listed.
    parents->setSelection(dropped);
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    parents->deleteObject();
    // Of the three child rows only 'innego', which belongs to the kept record, may remain, both in
    // the table and in the open list.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_FWCHILD")).toInt(), 1);
    QCOMPARE(parents->getFindRowsCount(), 1);
    QCOMPARE(children->getFindRowsCount(), 1);
    QCOMPARE(children->getSelector()->text(0, 1), QStringLiteral("innego"));
}

void tst_GVFindWindow::deleteLeavesClosedListsAlone_data()
{
    QTest::addColumn<QString>("closed"); // "table": a list of the table, "chooser": the unit's chooser,
                                         // "other": a list of another table, "self": the deleting list
    QTest::addColumn<bool>("atQuestion"); // closed while the user is asked, else before "Usuń"
    QTest::newRow("list of the table closed before") << "table" << false;
    QTest::newRow("chooser closed before") << "chooser" << false;
    QTest::newRow("list of another table closed before") << "other" << false;
    QTest::newRow("list of the table closed at the question") << "table" << true;
    QTest::newRow("chooser closed at the question") << "chooser" << true;
    QTest::newRow("list of another table closed at the question") << "other" << true;
    // "self" has no counterpart closed before the delete, since a closed list has no action left
    // to start one.
    QTest::newRow("the deleting list closed at the question") << "self" << true;
}

// A list closed before a delete, or while the user is asked about it, has lost its rows and
// cursor with its window: the delete leaves it alone, and the record goes from the database and
// from every list still open.
void tst_GVFindWindow::deleteLeavesClosedListsAlone()
{
    QFETCH(QString, closed);
    QFETCH(bool, atQuestion);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    FwTestUnit* same = addUnit(QStringLiteral("FWTEST2"), QStringLiteral("GV_FWTEST"));
    FwTestUnit* other = addUnit(QStringLiteral("FWOTHER"), QStringLiteral("GV_FWOTHER"));
    const int kept = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("zostaje"));
    const int id = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("usuwany"));
    insert(QStringLiteral("GV_FWOTHER"), QStringLiteral("inna"));
    GVFindWindow* fw = watched(unit->showFindWindow());
    // For "self" this is the deleting window, so closing it takes away the list in the middle of
    // its own delete.
    GVFindWindow* second = closed == QLatin1String("table") ? same->showFindWindow()
                           : closed == QLatin1String("chooser") ? unit->showFindWindow(true, QStringLiteral("wybór"))
                           : closed == QLatin1String("other")   ? other->showFindWindow()
                                                                : fw;
    // Another list of the table stays open.
    GVFindWindow* open = watched(closed == QLatin1String("table") ? unit->showFindWindow(true, QStringLiteral("otwarta"))
                                                                  : same->showFindWindow());
    QVERIFY(second && open && open != fw && open != second);
    QVERIFY((second == fw) == (closed == QLatin1String("self")));
    QCOMPARE(open->getFindRowsCount(), 2);
    // The QPointer turns null when the Qt window is destroyed, while the plain GVFindWindow
    // pointer stays usable; both are checked below.
    const QPointer<QMainWindow> secondQt = second->getQtMainWindow();
    // Depending on atQuestion the list is closed right here, as the check on the next lines shows,
    // or while the question is up. The object stays in scope until after the delete.
    const GVTestDeleteAnswer answer([second] { second->close(); }, atQuestion);
    if (!atQuestion)
        QVERIFY(!secondQt);
    fw->setSelection(id);
    // With "self" the list is still open at this point, so the selection works in every data row.
    QCOMPARE(fw->getSelectedId(), id);
    fw->getAction(QStringLiteral("fwDelAct"))->trigger();
    QCoreApplication::processEvents();

    QVERIFY(!secondQt);
    QVERIFY(second->getClosed());
    // One box, the question itself: the closed list may not cause an error message.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_FWTEST WHERE ID = %1").arg(id)).toInt(), 0);
    // The lists that must show the record gone: the one kept open, and the deleting one unless it
    // was the one closed.
    QList<GVFindWindow*> lists{open};
    if (second != fw)
        lists << fw;
    for (GVFindWindow* list : std::as_const(lists)) {
        QCOMPARE(list->getFindRowsCount(), 1);
        QCOMPARE(rowId(list, 0), kept);
    }
    // The next window built deletes the closed one; the lists go on working.
    GVFindWindow* again = watched(unit->showFindWindow(true, QStringLiteral("nowa")));
    QVERIFY(again && !lists.contains(again));
    QCOMPARE(again->getFindRowsCount(), 1);
    for (GVFindWindow* list : std::as_const(lists)) {
        // A refresh runs the list's query again, which shows that its cursor survived the delete
        // of the other window.
        list->refresh();
        QCOMPARE(list->getFindRowsCount(), 1);
    }
}

void tst_GVFindWindow::saveAfterItsListClosed_data()
{
    // The list class matters because a derived list may treat its closing differently from the
    // framework's own, and the save has to cope with both.
    QTest::addColumn<bool>("ownListClass");
    QTest::newRow("framework's list") << false;
    QTest::newRow("unit's own list class") << true;
}

// A record opened from a list is saved after that list was closed: the save goes through and
// leaves the closed list alone.
void tst_GVFindWindow::saveAfterItsListClosed()
{
    QFETCH(bool, ownListClass);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // The form and realEditing go together: with both set, the unit's showEditWindow() passes on
    // to the base class, which opens a real window.
    unit->setUiForm(nameForm());
    unit->realEditing = true;
    unit->ownListClass = ownListClass;
    insertRows(3);
    GVFindWindow* fw = watched(unit->showFindWindow());
    QVERIFY(fw && fw->getSelector());
    // Makes sure that ownListClass really took effect; otherwise both data rows could test the
    // same class unnoticed.
    QCOMPARE(QByteArray(fw->metaObject()->className()),
             ownListClass ? QByteArray("FwOwnFindWindow") : QByteArray("GVFindWindow"));
    fw->getSelector()->selectRow(1);
    const int id = fw->getSelectedId();
    QVERIFY(typeName(unit, fw, id, QStringLiteral("po zamknieciu")));
    // Fetched from the unit and kept before the list closes, because the save is then made from
    // this window alone.
    GVEditWindow* ew = unit->editWindow();
    const QPointer<QMainWindow> listQt = fw->getQtMainWindow();
    fw->getAction(QStringLiteral("fwExitAct"))->trigger();
    // Closing only schedules the deletion of the Qt window. It is carried out here, so the save
    // really meets a list whose window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!listQt);

    // The edit window was opened from the closed list, so this is the moment when it could reach
    // for the list's rows or cursor.
    QVERIFY(ew->saveObject());
    QCoreApplication::processEvents();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_FWTEST WHERE ID = %1").arg(id)).toString(),
             QStringLiteral("po zamknieciu"));
    QVERIFY(fw->getClosed());
    // A closed list answers -1, which differs from the 0 of an open list without rows.
    QCOMPARE(fw->getFindRowsCount(), -1);
}

void tst_GVFindWindow::firstOpeningShowsEveryColumn()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // Starts at 1 to skip the id. The name and the amount at 330 each make the 660 pixels checked
    // below.
    for (int i = 1; i < unit->dbTable()->fieldCount(); ++i)
        unit->dbTable()->getField(i)->setColWidth(330);
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("szeroki"));
    // Drops the entry kept for this list window, so the opening is a first one and does not follow
    // values stored earlier.
    GVSettings::removeEntry(QStringLiteral("GVFindWindow:FWTEST"));
    GVFindWindow* fw = watched(unit->showFindWindow());
    QMainWindow* mw = fw->getQtMainWindow();
    GVXDataTable* list = fw->getSelector();
    QVERIFY(list->horizontalHeader()->length() >= 660);
    // Wider than the form's own size, so no column hides behind a scroll bar...
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    // ...and still on the screen.
    QVERIFY(mw->screen()->availableGeometry().contains(mw->frameGeometry()));
}

void tst_GVFindWindow::sums()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    unit->withSums = true;
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("a"), 1234.5);
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("b"), -12.3);
    // The NULL amount must not turn the total into NULL: 1234.5 - 12.3 gives 1222.2, shown as 1
    // 222,20.
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("c"), QVariant());
    GVFindWindow* fw = watched(unit->showFindWindow());
    auto* bar = fw->getQtMainWindow()->findChild<GVSumToolBar*>(QStringLiteral("sums"));
    QVERIFY(bar);
    QCOMPARE(fw->getQtMainWindow()->toolBarArea(bar), Qt::BottomToolBarArea);
    // The box carries the name of the field it adds up.
    auto* box = bar->findChild<QLineEdit*>(QStringLiteral("AMOUNT"));
    QVERIFY(box);
    // Units look the boxes up by the framework's widget classes.
    QCOMPARE(bar->findChild<GVXLineEdit*>(QStringLiteral("AMOUNT")), box);
    QVERIFY(bar->findChild<GVXLabel*>());
    QVERIFY(box->isReadOnly());
    QCOMPARE(bar->findChild<QLabel*>()->text(), QStringLiteral("Suma:"));
    QCOMPARE(box->text(), QStringLiteral("1 222,20"));
    // The filter drops the negative and the NULL amount, which leaves 1234.5. The total must
    // follow at once, without a separate refresh.
    fw->setFindStringInFieldFilter(QStringLiteral("GV_FWTEST.AMOUNT > 0"));
    QCOMPARE(box->text(), QStringLiteral("1 234,50"));
    // No row passes this filter. A database sum over no rows is NULL, and the box has to show it
    // as zero, not empty.
    fw->setFindStringInFieldFilter(QStringLiteral("GV_FWTEST.ID < 0"));
    QCOMPARE(box->text(), QStringLiteral("0,00"));
}

void tst_GVFindWindow::paging_data()
{
    // A state such as "2:3:1:1" reads: page 2, three rows, back enabled, forward enabled. Pages
    // are three rows long here.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("steps");     // n = forward, p = back, f = filters applied
    QTest::addColumn<QStringList>("states");    // page:rows:back:forward after opening and each step
    // Seven rows make pages of 3, 3 and 1. The third is shorter than a page, so forward is off
    // there. Applying the filters on page 3 leads back to page 1.
    QTest::newRow("seven rows")
        << 7 << QStringList{"n", "n", "p", "n", "f"}
        << QStringList{"1:3:0:1", "2:3:1:1", "3:1:1:0", "2:3:1:1", "3:1:1:0", "1:3:0:1"};
    // A full page cannot tell whether more follows, so forward stays on and leads to an empty page
    // 2, from which only back is left.
    QTest::newRow("exactly one page")
        << 3 << QStringList{"n", "p"} << QStringList{"1:3:0:1", "2:0:1:0", "1:3:0:1"};
    // A first page that came back short is the last: "->" is not offered.
    QTest::newRow("shorter than a page")
        << 2 << QStringList{"f"} << QStringList{"1:2:0:0", "1:2:0:0"};
    QTest::newRow("empty list") << 0 << QStringList{"f"} << QStringList{"1:0:0:0", "1:0:0:0"};
}

void tst_GVFindWindow::paging()
{
    QFETCH(int, rows);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    // Pages need this setting as well as the unit's setUsePageSplit(); noPagingWithoutSetting()
    // shows that the unit's flag alone does nothing.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("3"));
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    unit->setUsePageSplit(true);
    QList<int> ids;
    for (int i = 0; i < rows; ++i)
        ids << insert(QStringLiteral("GV_FWTEST"), QStringLiteral("r%1").arg(i));
    GVFindWindow* fw = watched(unit->showFindWindow());
    auto* pages = fw->getQtMainWindow()->findChild<GVToolBarPagesFilter*>(QStringLiteral("pages"));
    QVERIFY(pages);
    // The page bar must not count as a filter, although it sits among the toolbars and changes
    // which rows are shown.
    QVERIFY(!fw->getFilters().contains(pages));
    QVERIFY(qobject_cast<GVXLabel*>(pages->pageLabel()));
    QCOMPARE(pages->findChildren<GVXLabel*>().size(), 2);
    // Reads the widgets the user sees, in the notation of the data rows, so a failure prints both
    // states as text.
    auto state = [&]() {
        return QStringLiteral("%1:%2:%3:%4")
            .arg(pages->pageLabel()->text())
            .arg(fw->getFindRowsCount())
            .arg(pages->backButton()->isEnabled() ? 1 : 0)
            .arg(pages->forwardButton()->isEnabled() ? 1 : 0);
    };
    QCOMPARE(state(), states.at(0));
    // states has one entry more than steps: the first describes the opening, hence i + 1 after
    // step i.
    for (int i = 0; i < steps.size(); ++i) {
        if (steps.at(i) == QLatin1String("n"))
            pages->forwardButton()->click();
        else if (steps.at(i) == QLatin1String("p"))
            pages->backButton()->click();
        else
            fw->setFindInFieldFilter();
        QCOMPARE(state(), states.at(i + 1));
        // Each page lists the rows in id order, continuing where the last one ended.
        const int first = fw->getCurrentPage() * 3;
        // getCurrentPage() counts from 0 while the label counts from 1. On the page labelled 3,
        // first is 2 * 3 = 6, the seventh id.
        for (int r = 0; r < fw->getFindRowsCount(); ++r)
            QCOMPARE(rowId(fw, r), ids.at(first + r));
    }
}

void tst_GVFindWindow::noPagingWithoutSetting()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // The unit asks for pages, but init() has left USE_SPLIT at 0, so the setting wins.
    unit->setUsePageSplit(true);
    for (int i = 0; i < 5; ++i)
        insert(QStringLiteral("GV_FWTEST"), QStringLiteral("r%1").arg(i));
    GVFindWindow* fw = watched(unit->showFindWindow());
    QVERIFY(!fw->getToolBar(QStringLiteral("pages")));
    QCOMPARE(fw->getCurrentPage(), 0);
    QCOMPARE(fw->getFindRowsCount(), 5);
    // The page limit is written as FIRST in the statement, so its absence shows that all rows are
    // asked for.
    QVERIFY(!fw->sqlCursor()->lastQuery().contains(QStringLiteral("FIRST")));
}

void tst_GVFindWindow::changeBroadcastRefreshesListsOfThatTable()
{
    FwTestUnit* a = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    FwTestUnit* same = addUnit(QStringLiteral("FWTEST2"), QStringLiteral("GV_FWTEST"));
    FwTestUnit* other = addUnit(QStringLiteral("FWOTHER"), QStringLiteral("GV_FWOTHER"));
    GVFindWindow* fa = watched(a->showFindWindow());
    GVFindWindow* fs = watched(same->showFindWindow());
    GVFindWindow* fo = watched(other->showFindWindow());
    QVERIFY(fa != fs);
    // Inserted straight into the tables after the lists were opened, so the lists still show no
    // rows until a broadcast makes them read again.
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("new"));
    insert(QStringLiteral("GV_FWOTHER"), QStringLiteral("new"));
    QSignalSpy filledA(fa, &GVFindWindow::selectorFilled);
    QSignalSpy filledO(fo, &GVFindWindow::selectorFilled);

    GVAppWindow::changeData(QStringLiteral("GV_FWTEST"));
    QCOMPARE(fa->getFindRowsCount(), 1);
    QCOMPARE(fs->getFindRowsCount(), 1);
    // The other table has a row by now too; a count of 0 shows that its list was not read again.
    QCOMPARE(fo->getFindRowsCount(), 0);
    QCOMPARE(filledO.count(), 0);

    // The table name is compared exactly.
    insert(QStringLiteral("GV_FWTEST"), QStringLiteral("second"));
    GVAppWindow::changeData(QStringLiteral("gv_fwtest"));
    QCOMPARE(fa->getFindRowsCount(), 1);
    // Still the one refill from the first broadcast; the lower-case name caused none, and the
    // second row is not shown yet.
    QCOMPARE(filledA.count(), 1);

    // A closed list is left alone.
    fs->close();
    // The window object outlives the closing, so its signals can still be watched for an unwanted
    // refill.
    QSignalSpy filledS(fs, &GVFindWindow::selectorFilled);
    GVAppWindow::changeData(QStringLiteral("GV_FWTEST"));
    // The broadcast under the exact name now brings in the second row as well, which proves that
    // the broadcast itself worked.
    QCOMPARE(fa->getFindRowsCount(), 2);
    QCOMPARE(filledS.count(), 0);
    QCOMPARE(filledO.count(), 0);
}

void tst_GVFindWindow::textsShowAndSort()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // Chosen for upper and lower case, Polish letters, an apostrophe and a percent sign, each of
    // which could be spoiled on the way into the database or back.
    const QStringList names = {"Żółw", "O'Hara", "zebra", "Ćma", "50% zniżki", "Czapla", "ćwierć"};
    for (const QString& n : names)
        insert(QStringLiteral("GV_FWTEST"), n);
    GVFindWindow* fw = watched(unit->showFindWindow());
    QStringList shown;
    for (int r = 0; r < fw->getFindRowsCount(); ++r)
        shown << fw->getSelector()->model()->index(r, 1).data().toString();
    // Unsorted, the list follows the ids and so the order of insertion.
    QCOMPARE(shown, names);
    fw->getSelector()->columnClicked(1);
    QStringList sorted;
    for (int r = 0; r < fw->getFindRowsCount(); ++r)
        sorted << fw->getSelector()->text(r, 1);
    // Case does not count, and the Polish alphabet does: Ć comes after C, so "Czapla" precedes
    // "Ćma", and Ż comes after Z.
    QCOMPARE(sorted, (QStringList{"50% zniżki", "Czapla", "Ćma", "ćwierć", "O'Hara", "zebra", "Żółw"}));
    // A filter with the quoting helper finds the apostrophe.
    fw->setFindStringInFieldFilter(QStringLiteral("GV_FWTEST.NAME = ") + GVSqlSelectCursor::quote(QStringLiteral("O'Hara")));
    QCOMPARE(fw->getFindRowsCount(), 1);
    QCOMPARE(fw->getSelector()->text(0, 1), QStringLiteral("O'Hara"));
}

// After a save the list selects the record by its id field, loading further blocks when the
// record sorts beyond the rows shown so far.
void tst_GVFindWindow::savedRecordBeyondFirstBlockIsSelected()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // One server-side loop in place of 600 separate inserts; 600 is chosen to be more than the
    // first block holds.
    QVERIFY(m_db->exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 600) DO BEGIN "
        "INSERT INTO GV_FWTEST (NAME, AMOUNT) VALUES ('r' || (1000 + :i), :i); i = i + 1; END END")));
    GVFindWindow* fw = watched(unit->showFindWindow());
    fw->getSelector()->columnClicked(1);
    QCOMPARE(fw->getFindRowsCount(), GVXDataTableModel::FetchBlock);
    // Sorts behind every r name, so it lies at the very end, beyond the rows loaded.
    const int id = insert(QStringLiteral("GV_FWTEST"), QStringLiteral("żuraw"));
    QVERIFY(id > 0);
    // The row was inserted behind the list's back, so the list is told to read again before it is
    // asked to select the record.
    GVAppWindow::changeData(QStringLiteral("GV_FWTEST"));
    QSignalSpy current(fw, &GVFindWindow::currentChanged);
    fw->setSelection(id);
    QCOMPARE(fw->getSelectedId(), id);
    // The 600 r names take rows 0 to 599, so the new record is row 600 and the list had to fetch
    // up to there.
    QCOMPARE(fw->getSelector()->currentRow(), 600);
    QCOMPARE(fw->getSelector()->text(600, 1), QStringLiteral("żuraw"));
    QVERIFY(!current.isEmpty());
    // The second argument of currentChanged carries the record's id, so listeners hear of the
    // right record even when it was found by reading on.
    QCOMPARE(current.last().at(1).toInt(), id);
}

void tst_GVFindWindow::saveKeepsThePlace_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("shownAt"); // the saved record's row after the save, -1 for none
    QTest::addColumn<bool>("multiple");   // a list where several rows can be chosen
    QTest::addColumn<bool>("byShortcut"); // saved with Ctrl+S, the key still held as the list is read
    // 3,000 rows r1000 ... r3999, scrolled through to r2885 (row 1,885).
    QTest::newRow("id order") << false << "zmieniona" << 1885 << false << false;
    QTest::newRow("sorted, stays in its place") << true << "r2885 zmieniona" << 1885 << false << false;
    // Sorted by name, "r1500 zmieniona" comes directly after r1500, which is row 500, so the
    // record is expected at 501.
    QTest::newRow("sorted, moves among the loaded rows") << true << "r1500 zmieniona" << 501 << false << false;
    // Behind all r names, at the end of the 3,000 rows and so past the 2,048 loaded.
    QTest::newRow("sorted, moves beyond the loaded rows") << true << "zuraw" << -1 << false << false;
    // In a multiple-choice view a held Ctrl turns a selection into a toggle, so restoring the
    // selection must not depend on the keyboard.
    QTest::newRow("multiple choice, sorted, Ctrl+S") << true << "r1500 zmieniona" << 501 << true << true;
}

// A record edited far down a long list and saved through its edit window: the list is read again
// as far as the user had scrolled, stays where it was and shows the saved record selected with
// its new values wherever it now lies among those rows.
void tst_GVFindWindow::saveKeepsThePlace()
{
    QFETCH(bool, sorted);
    QFETCH(QString, newName);
    QFETCH(int, shownAt);
    QFETCH(bool, multiple);
    QFETCH(bool, byShortcut);
    FwTestUnit* unit = nullptr;
    GVFindWindow* fw = openEditableList(&unit, 3000);
    QVERIFY(fw);
    GVXDataTable* list = fw->getSelector();
    if (multiple)
        fw->setSelectionMulti();
    if (sorted)
        list->columnClicked(1);
    // Scrolled down as the view reads: block by block.
    while (list->numRows() < 1900 && list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    const int loaded = list->numRows();
    // Fixes the premise of the data rows: rows 501 and 1885 are loaded, the end of the list is
    // not.
    QCOMPARE(loaded, 2048);
    QCoreApplication::processEvents(); // the view lays the rows out
    list->scrollTo(list->model()->index(1880, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int top = list->rowAt(0);
    QCOMPARE(top, 1880);
    clickRow(fw, 1885, false);
    const int id = fw->getSelectedId();
    QCOMPARE(list->text(1885, 1), QStringLiteral("r2885"));

    QLineEdit* name = typeName(unit, fw, id, newName);
    QVERIFY(name);
    GVEditWindow* ew = unit->editWindow();
    if (byShortcut) {
        // A shortcut is handled only in the active window, so the test waits until the edit window
        // is one.
        QVERIFY(QTest::qWaitForWindowActive(ew->getQtMainWindow()));
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    } else {
        // The other data rows save through the action, which needs no active window.
        ew->getAction(QStringLiteral("saveAct"))->trigger();
    }
    QCoreApplication::processEvents();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));

    QCOMPARE(list->numRows(), loaded);
    // The record has left the loaded rows. It must not be fetched from afar: the view stays put,
    // nothing is selected, and r2886 has moved up into row 1885.
    if (shownAt < 0) {
        QCOMPARE(list->rowAt(0), top);
        QCOMPARE(fw->getSelectedId(), -1);
        QCOMPARE(list->text(1885, 1), QStringLiteral("r2886"));
        return;
    }
    QCOMPARE(fw->getSelectedId(), id);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->currentRow(), shownAt);
    QCOMPARE(list->text(shownAt, 1), newName);
    QVERIFY(list->visualRect(list->model()->index(shownAt, 1)).intersects(list->viewport()->rect()));
    // The scroll position is compared only where the record kept its row; when it moves to 501 the
    // view has to scroll to show it.
    if (shownAt == 1885)
        QCOMPARE(list->rowAt(0), top);
}

QString tst_GVFindWindow::nameForm()
{
    // Written to the tests' temporary directory and overwritten at each call, so no form file is
    // needed beside the test.
    const QString form = GVTestEnv::tempPath() + QStringLiteral("/fwtest.ui");
    QFile f(form);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The widget's object name, table and field joined by a colon, ties it to the NAME field, and
    // typeName() finds it by that name.
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>FwForm</class><widget class="QDialog" name="FwForm">
<layout class="QVBoxLayout" name="lay"><item><widget class="GVXLineEdit" name="GV_FWTEST:NAME"/></item></layout>
</widget></ui>)");
    // The file is flushed and closed when f goes out of scope, so it is complete before the caller
    // can load the form.
    return form;
}

GVFindWindow* tst_GVFindWindow::openEditableList(FwTestUnit** unit, int rows)
{
    // The form is written first, so a failure returns before a unit is registered; *unit is then
    // left as the caller set it.
    const QString form = nameForm();
    if (form.isEmpty())
        return nullptr;
    *unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    (*unit)->setUiForm(form);
    (*unit)->realEditing = true;
    // Inserted before the list opens, so its first fill shows them and no refresh is needed.
    insertRows(rows);
    GVFindWindow* fw = watched((*unit)->showFindWindow());
    if (!fw || !fw->getSelector())
        return nullptr;
    // A fixed size gives every run the same number of visible rows; showing the window makes
    // clicks and scroll positions real.
    fw->getQtMainWindow()->resize(800, 600);
    fw->getQtMainWindow()->show();
    return fw;
}

QLineEdit* tst_GVFindWindow::typeName(FwTestUnit* unit, GVFindWindow* fw, int id, const QString& text)
{
    // Goes through the list's own action, so the record opened is the one the list holds as
    // chosen, and a wrong one is caught by the id check below.
    fw->getAction(QStringLiteral("fwEditAct"))->trigger();
    GVEditWindow* ew = unit->editWindow();
    if (!ew || ew->currentId() != id)
        return nullptr;
    auto* name = ew->getForms().first()->dialog()->findChild<QLineEdit*>(QStringLiteral("GV_FWTEST:NAME"));
    if (!name)
        return nullptr;
    // Selecting the old text makes the first key replace it. Real key events are used so the field
    // learns of the change as from a user.
    name->selectAll();
    QTest::keyClicks(name, text);
    return name;
}

void tst_GVFindWindow::saveReadsBackOnlyTheRecord_data()
{
    // With loadTo 400 whole blocks bring 512 rows, so r1800 and everything behind it stay
    // unloaded. Row n holds r(1000 + n).
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("filter");  // the list's filter, empty for none
    QTest::addColumn<int>("loadTo");      // rows the user scrolled through
    QTest::addColumn<int>("editedRow");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("shownAt");     // the saved record's row after the save, -1 for none
    // 1,000 rows r1000 ... r1999.
    QTest::newRow("id order, stays") << false << QString() << 400 << 385 << "zmieniona" << 385;
    QTest::newRow("sorted, stays") << true << QString() << 400 << 385 << "r1385 zmieniona" << 385;
    // It lands directly after r1100, which is row 100, hence 101.
    QTest::newRow("sorted, moves up") << true << QString() << 400 << 385 << "r1100 zmieniona" << 101;
    QTest::newRow("sorted, to the top") << true << QString() << 400 << 385 << "a" << 0;
    // Taking r1385 out moves r1400 up from row 400 to 399, and the renamed record follows it at
    // 400.
    QTest::newRow("sorted, moves down among the loaded rows") << true << QString() << 400 << 385
                                                              << "r1400 zmieniona" << 400;
    QTest::newRow("sorted, moves beyond the loaded rows") << true << QString() << 400 << 385 << "r1800" << -1;
    // The record leaves from the edge of the blocks loaded, so its place there has to be filled by
    // the row that follows.
    QTest::newRow("sorted, last loaded row moves beyond") << true << QString() << 400 << 511 << "r1800" << -1;
    // Nothing remains unloaded, so even the end of the list is among the rows shown: the last of
    // 1,000 is row 999.
    QTest::newRow("sorted, every row loaded, to the end") << true << QString() << 1000 << 385 << "zuraw" << 999;
    // "x" no longer matches 'r%', so the record has to leave the list although it is still in the
    // table.
    QTest::newRow("filtered, leaves the filter") << true << "GV_FWTEST.NAME LIKE 'r%'" << 400 << 385 << "x"
                                                 << -1;
    QTest::newRow("filtered, every row loaded, leaves") << false << "GV_FWTEST.NAME LIKE 'r%'" << 1000 << 385
                                                        << "x" << -1;
}

// A save deep in a long list reads back the saved record alone, not the rows loaded before it,
// and the list read on to its end afterwards is the list the database now gives: the record
// once, in its new place, or not at all when it left the list's filter.
void tst_GVFindWindow::saveReadsBackOnlyTheRecord()
{
    QFETCH(bool, sorted);
    QFETCH(QString, filter);
    QFETCH(int, loadTo);
    QFETCH(int, editedRow);
    QFETCH(QString, newName);
    QFETCH(int, shownAt);
    FwTestUnit* unit = nullptr;
    GVFindWindow* fw = openEditableList(&unit, 1000);
    QVERIFY(fw);
    GVXDataTable* list = fw->getSelector();
    // Filter and sort order go first, because either of them starts the list again from its first
    // block and would undo the loading below.
    if (!filter.isEmpty())
        fw->setFindStringInFieldFilter(filter);
    if (sorted)
        list->columnClicked(1);
    while (list->numRows() < loadTo && list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    QCoreApplication::processEvents();
    list->scrollTo(list->model()->index(editedRow - 5, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int top = list->rowAt(0);
    clickRow(fw, editedRow, false);
    // Read after the scrolling, which may itself have made the view fetch on.
    const bool wholeList = !list->model()->canFetchMore(QModelIndex());
    const int loaded = list->numRows();
    const int id = fw->getSelectedId();
    QVERIFY(id > 0);

    QVERIFY(typeName(unit, fw, id, newName));
    GVEditWindow* ew = unit->editWindow();
    // The concrete model is needed for rowsRead(), the counter that proves how little was read.
    auto* model = qobject_cast<GVXDataTableModel*>(list->model());
    const qint64 readBefore = model->rowsRead();
    ew->getAction(QStringLiteral("saveAct"))->trigger();
    QCoreApplication::processEvents();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));

    // The record, its neighbours and a search among the loaded rows by halves; one row more to
    // keep as many loaded where the record left them.
    QVERIFY2(model->rowsRead() - readBefore <= 32, qPrintable(QString::number(model->rowsRead() - readBefore)));
    // A record that leaves a fully loaded list has no successor to fill the gap, so 1000 becomes
    // 999. In the other cases the count stays the same.
    QCOMPARE(list->numRows(), loaded - (wholeList && shownAt < 0 ? 1 : 0));
    if (shownAt < 0) {
        QCOMPARE(list->rowAt(0), top);
        QCOMPARE(fw->getSelectedId(), -1);
        // Nothing may slide into the selection in the record's place, or the next "Edytuj" would
        // open a record the user did not choose.
        QVERIFY(list->selectionModel()->selectedRows().isEmpty());
    } else {
        QCOMPARE(fw->getSelectedId(), id);
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list->currentRow(), shownAt);
        QCOMPARE(list->text(shownAt, 1), newName);
        QVERIFY(list->visualRect(list->model()->index(shownAt, 1)).intersects(list->viewport()->rect()));
        if (shownAt == editedRow)
            QCOMPARE(list->rowAt(0), top);
    }

    // Saved once more from a new edit window: the list shows what this save wrote, not the last.
    if (shownAt >= 0) {
        // Works on the selection the first save left, so it also proves that the list's action
        // opens the same record again.
        QVERIFY(typeName(unit, fw, id, newName + QStringLiteral(" 2")));
        ew = unit->editWindow();
        ew->getAction(QStringLiteral("saveAct"))->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(fw->getSelectedId(), id);
        // The row is looked up through the selection, since the longer name could have changed its
        // place.
        QCOMPARE(list->text(list->currentRow(), 1), newName + QStringLiteral(" 2"));
    }

    // The reference statement repeats the list's filter and order. Where the new name equals
    // another one, as with r1800, the order of the two does not matter because names are compared,
    // not ids.
    QCOMPARE(namesToTheEnd(list),
             storedNames(QStringLiteral("SELECT NAME FROM GV_FWTEST%1 ORDER BY %2")
                             .arg(filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter,
                                  sorted ? QStringLiteral("UPPER (NAME) COLLATE PL_UNICODE") : QStringLiteral("ID"))));
}

// Another filter or sort order is another list: it starts at its top with its first block.
void tst_GVFindWindow::otherListStartsAtTop()
{
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    insertRows(1000);
    GVFindWindow* fw = watched(unit->showFindWindow());
    GVXDataTable* list = fw->getSelector();
    fw->getQtMainWindow()->show();
    // Loads past row 600, scrolls there and chooses a row, so that the list has a place and a
    // selection to lose. Used before each of the two changes.
    const auto scrollDown = [&] {
        while (list->numRows() < 700 && list->model()->canFetchMore(QModelIndex()))
            list->model()->fetchMore(QModelIndex());
        QCoreApplication::processEvents();
        list->scrollTo(list->model()->index(600, 0), QAbstractItemView::PositionAtTop);
        clickRow(fw, 605, false);
        QVERIFY(fw->getSelectedId() > 0);
    };
    scrollDown();
    // The same 1,000 rows, now by name: the old position would mean nothing in the new order.
    list->columnClicked(1);
    QCOMPARE(list->numRows(), GVXDataTableModel::FetchBlock);
    QCOMPARE(list->rowAt(0), 0);
    scrollDown();
    // This filter drops just r1000, with amount 0. Even so small a change makes it another list,
    // which starts at the top with no row chosen.
    fw->setFindStringInFieldFilter(QStringLiteral("GV_FWTEST.AMOUNT >= 1"));
    QCOMPARE(list->numRows(), GVXDataTableModel::FetchBlock);
    QCOMPARE(list->rowAt(0), 0);
    QCOMPARE(fw->getSelectedId(), -1);
}

// Rows named r1000, r1001 ... with AMOUNT 0, 1, 2 ...
void tst_GVFindWindow::insertRows(int n)
{
    // One block executed on the server, with :i as its loop variable, so thousands of rows take
    // one round trip. It writes to GV_FWTEST in every case, and n = 0 inserts nothing.
    QVERIFY(m_db->exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < %1) DO BEGIN "
        "INSERT INTO GV_FWTEST (NAME, AMOUNT) VALUES ('r' || (1000 + :i), :i); i = i + 1; END END").arg(n)));
}

void tst_GVFindWindow::listKeepsLoadingAfterSave_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<bool>("commit");
    // A rollback gets its own row because the broadcast was made all the same: the list is read
    // again and has to show the old name.
    QTest::newRow("id order, committed") << false << true;
    QTest::newRow("sorted, committed") << true << true;
    QTest::newRow("sorted, rolled back") << true << false;
}

// A save broadcasts its table inside its transaction; the list is read again only once the
// transaction has ended, so the commit neither waits for the list's query nor closes its cursor.
void tst_GVFindWindow::listKeepsLoadingAfterSave()
{
    QFETCH(bool, sorted);
    QFETCH(bool, commit);
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // Three full blocks and ten rows, so the reading must go on several times after the save and
    // end in a short block.
    const int rows = 3 * GVXDataTableModel::FetchBlock + 10;
    insertRows(rows);
    GVFindWindow* fw = watched(unit->showFindWindow());
    GVXDataTable* list = fw->getSelector();
    if (sorted)
        list->columnClicked(1);
    QVERIFY(fw->getFindRowsCount() < rows);
    // Each fetched row is held once, by the list: the driver does not keep a scrollable copy.
    QVERIFY(fw->sqlCursor()->query().isForwardOnly());

    QList<bool> refreshedInTransaction;
    // Connected after the opening and the sorting, so it records the refills from the save on, and
    // for each whether a transaction was still open.
    connect(fw, &GVFindWindow::selectorFilled, this,
            [&] { refreshedInTransaction << GVAppWindow::isTransactionActive(); });
    // Stands in for a save: the update and the broadcast both happen before the transaction ends.
    GVAppWindow::startTransaction();
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("UPDATE GV_FWTEST SET NAME = 'saved' WHERE NAME = 'r1000'")));
    GVAppWindow::changeData(QStringLiteral("GV_FWTEST"));
    // The broadcast alone must not refill the list; it is put off until the transaction has ended.
    QVERIFY(refreshedInTransaction.isEmpty());
    if (commit) {
        // stopTransaction() commits and tells whether it worked; it must not fail because of the
        // list's open cursor.
        QVERIFY(m_host->app()->stopTransaction());
    } else {
        GVAppWindow::rollbackTransaction();
    }
    // A single refill, with no transaction active. An empty list would mean that the broadcast was
    // forgotten, and true that it came too early.
    QCOMPARE(refreshedInTransaction, QList<bool>{false});

    // Scroll to the end, block by block, as the view asks.
    QAbstractItemModel* model = list->model();
    // If the end of the transaction had closed the list's cursor, these fetches would bring no
    // rows and the count below would fall short.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QCOMPARE(fw->getFindRowsCount(), rows);
    list->scrollToBottom();
    QStringList names;
    for (int r = 0; r < rows; ++r)
        names << list->text(r, 1);
    QCOMPARE(names.contains(QStringLiteral("saved")), commit);
    QCOMPARE(names.contains(QStringLiteral("r1000")), !commit);
    // By name 'saved' comes after all the r names and so moves to the end. In id order it stays in
    // row 0, and after a rollback it does not exist, so the last name is then the last one
    // inserted.
    QCOMPARE(names.last(), sorted && commit ? QStringLiteral("saved") : QStringLiteral("r%1").arg(1000 + rows - 1));
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVFindWindow::sumCoversWholeList_data()
{
    QTest::addColumn<bool>("paging");
    QTest::newRow("rows fetched by blocks") << false;
    QTest::newRow("one page of many") << true;
}

// The sum is the database's over every row the list's conditions select, not over the rows
// loaded so far or the page shown.
void tst_GVFindWindow::sumCoversWholeList()
{
    QFETCH(bool, paging);
    if (paging) {
        // Both settings have to be there before the list opens; 100 rows make a page much shorter
        // than the 600 inserted.
        GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
        GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("100"));
    }
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    unit->withSums = true;
    unit->setUsePageSplit(paging);
    const int rows = 600;
    insertRows(rows); // amounts 0 .. 599: 179 700 in all
    GVFindWindow* fw = unit->showFindWindow();
    // Fewer than 600 rows are loaded either way, so a total over the loaded rows would come out
    // too small below.
    QCOMPARE(fw->getFindRowsCount(), paging ? 100 : GVXDataTableModel::FetchBlock);
    auto* box = fw->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("AMOUNT"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("179 700,00"));
    // With a filter: amounts 300 .. 599.
    fw->setFindStringInFieldFilter(QStringLiteral("GV_FWTEST.AMOUNT >= 300"));
    // 300 values averaging 449.5 make 134 850. The total has to follow the filter, not the page.
    QCOMPARE(box->text(), QStringLiteral("134 850,00"));
    // The cursor's own added conditions count too.
    fw->sqlCursor()->addWhereClause(QStringLiteral("GV_FWTEST.AMOUNT < 302"));
    // A condition added to the cursor does not reach the list by itself, so it is read again. With
    // the filter still in force just 300 and 301 remain, which make 601.
    fw->refresh();
    QCOMPARE(box->text(), QStringLiteral("601,00"));
}

void tst_GVFindWindow::sortOrder_data()
{
    QTest::addColumn<bool>("paging");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("order");
    // The name is upper-cased and compared in Polish collation, the order textsShowAndSort()
    // checks from the user's side.
    const QString byName = QStringLiteral("UPPER (GV_FWTEST.NAME) COLLATE PL_UNICODE ASC");
    QTest::newRow("unpaged, unsorted") << false << false << QString();
    QTest::newRow("unpaged, sorted") << false << true << byName;
    QTest::newRow("paged, unsorted") << true << false << QStringLiteral("GV_FWTEST.ID");
    // Records with equal names have no fixed order among themselves, so without the id one could
    // appear on two pages and another on none.
    QTest::newRow("paged, sorted") << true << true << byName + QStringLiteral(",GV_FWTEST.ID");
}

// An unpaged list orders by exactly the sorted expression, which an index on it can deliver;
// pages add the id so that they neither repeat nor skip rows.
void tst_GVFindWindow::sortOrder()
{
    QFETCH(bool, paging);
    QFETCH(bool, sorted);
    QFETCH(QString, order);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), paging ? QStringLiteral("1") : QStringLiteral("0"));
    FwTestUnit* unit = addUnit(QStringLiteral("FWTEST"), QStringLiteral("GV_FWTEST"));
    // The unit allows pages in all four data rows; the setting alone decides, with the 500 rows to
    // a page left by init().
    unit->setUsePageSplit(true);
    insertRows(3);
    GVFindWindow* fw = watched(unit->showFindWindow());
    if (sorted)
        fw->getSelector()->columnClicked(1);
    // The statement the list really sent is examined, because three rows would look right in many
    // orders.
    const QString sql = fw->sqlCursor()->lastQuery();
    // Takes everything behind the first ORDER BY. Without one the result is empty, which is the
    // expectation for the unpaged, unsorted list.
    QCOMPARE(sql.contains(QStringLiteral(" ORDER BY ")) ? sql.section(QStringLiteral(" ORDER BY "), 1) : QString(),
             order);
    QCOMPARE(fw->getFindRowsCount(), 3);
}

GV_TEST_MAIN(tst_GVFindWindow)
#include "tst_gvfindwindow.moc"
