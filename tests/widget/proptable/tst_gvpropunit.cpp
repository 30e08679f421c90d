/*
 * Tests a property unit from end to end: its table page in the parent's edit window, the separate
 * window for one row, and the saving of parent and lines together. Announcing an edit window makes
 * the line unit add its page; rows are then changed in that grid, directly or through a
 * GVPropWindow, which writes to the grid and not to the database. Only saveObject() on the parent
 * window stores them. Each test gets its own database, host and units from init(), and cleanup()
 * takes them down in the reverse order of dependence.
 */
#include "gvdatetableitem.h"
#include "gveditwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvform.h"
#include "gvmessagebox.h"
#include "gvpropform.h"
#include "gvpropwindow.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvxcurrencyedit.h"
#include "gvxdateedit.h"
#include "gvxlineedit.h"
#include "gvxproptable.h"
#include "ptfixture.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

using namespace PtFixture;

// A property unit whose rows are edited through its property window form.
class tst_GVPropUnit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageOnlyInParentEditWindow();
    void newParentSavesChildrenUnderNewId();
    void failingChildRowKeepsParentAndChildren_data();
    void failingChildRowKeepsParentAndChildren();
    void closingParentWindowDropsTable();
    void parentFieldValueWithoutParent();
    void propWindowNewRow();
    void propWindowExistingRow();
    void propWindowEditMarksFormChanged();
    void propWindowWithoutTableWritesNothing();
    void closedPropWindowLeavesNoConnections();

private:
    // An id of -1 opens a new document.
    GVEditWindow* openDoc(int id);
    GVXPropTable* pageTable(GVEditWindow* ew);
    GVPropWindow* openPropWindow(GVXPropTable* table, int row);
    void setName(GVEditWindow* ew, const QString& name);

    // Made anew for each test and deleted last, since the host and the windows may still need it
    // while they go.
    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    // Both units are handed to the application by registerUnit(); cleanup() does not delete them
    // itself.
    DocUnit* m_doc = nullptr;
    LineUnit* m_line = nullptr;
    // A QPointer turns null when its window is deleted elsewhere, so cleanup() can delete each
    // entry without freeing a window twice.
    QList<QPointer<GVEditWindow>> m_windows;
    QList<QPointer<GVPropWindow>> m_propWindows;
};

// Both units are registered before either is initialised, so each name can be looked up when
// initUnit() runs.
void tst_GVPropUnit::init()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The database starts out empty, which lets the tests compare row counts of whole tables.
    QVERIFY(m_db->exec(schema()));
    m_host = new GVTestHost;
    m_host->grantAll({QStringLiteral("PTDOC"), QStringLiteral("PTLINE")});
    m_host->app()->setSystemDate(QDate(2026, 3, 14));
    m_doc = new DocUnit(GVTestEnv::sourceDir() + QStringLiteral("/tests/widget/proptable/forms/ptdoc.ui"));
    m_host->app()->registerUnit(QStringLiteral("PTDOC"), m_doc);
    m_line = new LineUnit;
    m_line->setPropUiWindow(GVTestEnv::sourceDir() + QStringLiteral("/tests/widget/proptable/forms/ptlinewindow.ui"));
    m_host->app()->registerUnit(QStringLiteral("PTLINE"), m_line);
    m_doc->initUnit(m_host->app());
    m_line->initUnit(m_host->app());
    // The message box keeps its answers and history in static state, which would otherwise carry
    // over from the previous test.
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
}

// Windows go first, then the host, then the database, so nothing is destroyed after something it
// was built on.
void tst_GVPropUnit::cleanup()
{
    // A test that stops halfway may leave a transaction open; it has to end while the database
    // still exists.
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    // Property windows were built on a grid that sits inside an edit window, so they are deleted
    // before the edit windows.
    for (const QPointer<GVPropWindow>& w : std::as_const(m_propWindows))
        delete w.data();
    m_propWindows.clear();
    for (const QPointer<GVEditWindow>& w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    // Carries out pending deleteLater() calls now, while the host and the database are still
    // there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_host;
    delete m_db;
}

GVEditWindow* tst_GVPropUnit::openDoc(int id)
{
    // What the unit's showEditWindow does: build the window, then announce it.
    auto* ew = new GVEditWindow(m_doc, nullptr, id);
    m_windows.append(ew);
    // The unit must know its window before the announcement, because the announcement is what
    // leads to the line page being added.
    m_doc->setEditWindow(ew);
    GVAppWindow::informCreateEditWindow(ew);
    return ew;
}

// Looks through the tabs in order and returns the first grid found, or null if no page holds one.
GVXPropTable* tst_GVPropUnit::pageTable(GVEditWindow* ew)
{
    QTabWidget* tabs = ew->tabDialog();
    for (int i = 0; i < tabs->count(); ++i)
        if (auto* t = tabs->widget(i)->findChild<GVXPropTable*>())
            return t;
    return nullptr;
}

// A row of -1 asks for a new row; other values are zero-based grid rows.
GVPropWindow* tst_GVPropUnit::openPropWindow(GVXPropTable* table, int row)
{
    auto* w = new GVPropWindow(m_line, table, row);
    m_propWindows.append(w);
    return w;
}

// Types into the form's widget, as a user would, so the save has to pick the name up from the
// form. Widgets are named "TABLE:FIELD", while grid columns use "TABLE.FIELD". A failed check
// leaves only this helper, and the calling test runs on.
void tst_GVPropUnit::setName(GVEditWindow* ew, const QString& name)
{
    auto* e = ew->getForms().first()->dialog()->findChild<QLineEdit*>(QStringLiteral("GV_PTDOC:NAME"));
    QVERIFY(e);
    e->setText(name);
}

void tst_GVPropUnit::pageOnlyInParentEditWindow()
{
    const int doc = insertDoc(QStringLiteral("FV 7"));
    insertLine(doc, QStringLiteral("A"), 5, QDate(2026, 1, 1), 1);
    GVEditWindow* ew = openDoc(doc);
    // One tab is the document's own form, the other the page added by the line unit.
    QCOMPARE(ew->tabDialog()->count(), 2);
    QCOMPARE(ew->tabDialog()->tabText(1), QStringLiteral("Pozycje"));
    QVERIFY(ew->containsUnit(QStringLiteral("PTLINE")));
    GVXPropTable* t = pageTable(ew);
    QVERIFY(t);
    QCOMPARE(m_line->getProp(), t);
    // The join column is not offered in the grid: its value comes from the parent when the rows
    // are saved.
    QVERIFY(!t->fields().contains(QStringLiteral("GV_PTLINE.ID_GV_PTDOC")));
    QCOMPARE(t->fields().first(), QStringLiteral("GV_PTLINE.ID"));
    QCOMPARE(t->numRows(), 1);
    QCOMPARE(t->cellValue(0, QStringLiteral("GV_PTLINE.NAME")).toString(), QStringLiteral("A"));

    // An edit window of another unit gets no page.
    DocUnit other(GVTestEnv::sourceDir() + QStringLiteral("/tests/widget/proptable/forms/ptdoc.ui"));
    // This unit has the same table and form as the document unit, so the name alone decides that
    // no page is added.
    other.setUnitName(QStringLiteral("OTHER"));
    auto* ow = new GVEditWindow(&other, nullptr, -1);
    m_windows.append(ow);
    GVAppWindow::informCreateEditWindow(ow);
    QCOMPARE(ow->tabDialog()->count(), 1);
    // Deleted here because its unit is a local variable and would be gone by the time cleanup()
    // runs. The entry in m_windows turns null.
    delete ow;
}

// The rows are entered while the parent has no key yet. Saving must insert the parent first and
// then store the rows under the new id.
void tst_GVPropUnit::newParentSavesChildrenUnderNewId()
{
    GVEditWindow* ew = openDoc(-1);
    GVXPropTable* t = pageTable(ew);
    QVERIFY(t);
    QCOMPARE(t->numRows(), 0);
    setName(ew, QStringLiteral("Nowy"));
    t->addNewRow();
    t->addNewRow();
    t->setCellValue(0, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("X"));
    t->setCellValue(1, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("Y"));
    t->setCellValue(1, QStringLiteral("GV_PTLINE.AMOUNT"), 99.99);
    QVERIFY(ew->saveObject());
    const int id = ew->currentId();
    QVERIFY(id > 0);
    QCOMPARE(docName(id), QStringLiteral("Nowy"));
    // Fields left untouched get defaults: amount 0.00, the system date 2026-03-14, and a null
    // quantity, shown as "-".
    QCOMPARE(storedLines(id), QStringList() << QStringLiteral("X|0.00|2026-03-14|-") << QStringLiteral("Y|99.99|2026-03-14|-"));
    // Counts the whole table, so a line stored under no parent or a wrong one would show up.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM GV_PTLINE")).toInt(), 2);
    // The grid now shows the stored rows with their keys.
    QCOMPARE(t->numRows(), 2);
    // Keys rise with the row number, so the rows were inserted in grid order.
    QVERIFY(t->rowKey(0) > 0 && t->rowKey(1) > t->rowKey(0));
}

// The quantity -1 passes the grid and fails on the table's CHECK; the text of 28 characters
// exceeds the field limit of 20. With a new parent, its own insert has to be undone as well.
void tst_GVPropUnit::failingChildRowKeepsParentAndChildren_data()
{
    QTest::addColumn<bool>("newParent");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("bad");
    QTest::newRow("existing parent, database refuses") << false << "GV_PTLINE.QTY" << QVariant(-1);
    QTest::newRow("existing parent, validation refuses") << false << "GV_PTLINE.NAME" << QVariant(QStringLiteral("much too long for the column"));
    QTest::newRow("new parent, database refuses") << true << "GV_PTLINE.QTY" << QVariant(-1);
}

// One bad row must undo the whole save: the renamed parent, the deleted line and the new line.
// After the correction the same window has to save all of it.
void tst_GVPropUnit::failingChildRowKeepsParentAndChildren()
{
    QFETCH(bool, newParent);
    QFETCH(QString, field);
    QFETCH(QVariant, bad);
    int doc = -1;
    QStringList before;
    if (!newParent) {
        doc = insertDoc(QStringLiteral("Stary"));
        insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 1);
        insertLine(doc, QStringLiteral("B"), 2, QDate(2026, 1, 2), 2);
        before = storedLines(doc);
    }
    const int docs = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM GV_PTDOC")).toInt();
    GVEditWindow* ew = openDoc(doc);
    GVXPropTable* t = pageTable(ew);
    setName(ew, QStringLiteral("Zmieniony"));
    // Removes line "B" in the same save, so the failure must also bring a deleted line back in the
    // database.
    if (!newParent)
        t->delRow(1);
    t->addNewRow();
    // For an existing parent this is row 1, after "A"; for a new one it is row 0.
    const int row = t->numRows() - 1;
    t->setCellValue(row, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("N"));
    t->setCellValue(row, field, bad);

    QVERIFY(!ew->saveObject());
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM GV_PTDOC")).toInt(), docs);
    // The expected count is 2 for an existing parent and 0 for a new one, where "before" stayed
    // empty.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM GV_PTLINE")).toInt(), before.size());
    if (!newParent) {
        QCOMPARE(docName(doc), QStringLiteral("Stary"));
        QCOMPARE(storedLines(doc), before);
    }
    // For a new parent the id must still be -1, or the next save would try to update a document
    // that was rolled back.
    QCOMPARE(ew->currentId(), doc);
    // The window stays with the user's rows; after the correction the save goes through.
    QCOMPARE(t->numRows(), newParent ? 1 : 2);
    // Only the refused field is corrected. The other edits, including the deletion of "B", must
    // still be pending in the window.
    t->setCellValue(row, field, field.endsWith(QLatin1String("QTY")) ? QVariant(4) : QVariant(QStringLiteral("N")));
    QVERIFY(ew->saveObject());
    const int id = ew->currentId();
    QCOMPARE(docName(id), QStringLiteral("Zmieniony"));
    QStringList expected;
    // "B" is missing from the expected lines because its deletion now takes effect.
    if (!newParent)
        expected << before.first();
    expected << (field.endsWith(QLatin1String("QTY")) ? QStringLiteral("N|0.00|2026-03-14|4")
                                                       : QStringLiteral("N|0.00|2026-03-14|-"));
    QCOMPARE(storedLines(id), expected);
}

// Once the parent window and its grid are gone, the line unit must return null and not a stale
// pointer.
void tst_GVPropUnit::closingParentWindowDropsTable()
{
    GVEditWindow* ew = openDoc(insertDoc(QStringLiteral("zamykany")));
    QVERIFY(m_line->getProp());
    ew->getQtMainWindow()->close();
    // Closing may only schedule the deletion, so it is carried out here before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_line->getProp());
}

// A parent name that matches no registered unit gives the value 0, not an invalid QVariant.
void tst_GVPropUnit::parentFieldValueWithoutParent()
{
    LineUnit orphan;
    orphan.setParentUnitName(QStringLiteral("NOT_LOADED"));
    QCOMPARE(orphan.getParentFieldValue(QStringLiteral("NAME")), QVariant(0));
}

void tst_GVPropUnit::propWindowNewRow()
{
    const int doc = insertDoc(QStringLiteral("okno"));
    insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 7);
    GVEditWindow* ew = openDoc(doc);
    GVXPropTable* t = pageTable(ew);
    GVPropWindow* w = openPropWindow(t, -1);
    QCOMPARE(w->windowType(), QStringLiteral("GVPropWindow"));
    QTabWidget* tabs = w->getTabWidgwet();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Pozycje"));
    auto* name = tabs->widget(0)->findChild<GVXLineEdit*>(QStringLiteral("GV_PTLINE:NAME"));
    auto* amount = tabs->widget(0)->findChild<GVXCurrencyEdit*>(QStringLiteral("GV_PTLINE:AMOUNT"));
    auto* day = tabs->widget(0)->findChild<GVXDateEdit*>(QStringLiteral("GV_PTLINE:DDATE"));
    QVERIFY(name && amount && day);
    // The form starts blank although the grid already has row "A", so nothing is copied from an
    // existing row.
    QCOMPARE(name->text(), QString());
    name->setText(QStringLiteral("Nowa"));
    amount->setValue(1234.5);
    day->setDate(QDate(2026, 5, 6));
    // OK writes the form into the grid as row 1 and closes the window; the database is untouched
    // until the parent is saved.
    w->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("pbOk"))->click();
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(t->cellValue(1, QStringLiteral("GV_PTLINE.NAME")).toString(), QStringLiteral("Nowa"));
    QCOMPARE(t->cellValue(1, QStringLiteral("GV_PTLINE.AMOUNT")).toDouble(), 1234.5);
    // The value is the number 1234.5, while the base class text is what the cell displays, with
    // grouping and comma.
    QCOMPARE(t->GVXTableBase::text(1, t->fields().indexOf(QStringLiteral("GV_PTLINE.AMOUNT"))), QStringLiteral("1 234,50"));
    QCOMPARE(t->cellValue(1, QStringLiteral("GV_PTLINE.DDATE")).toString(), QStringLiteral("2026-05-06"));
    // The main window may be deleted or just hidden; both count as closed.
    QVERIFY(!w->getQtMainWindow() || !w->getQtMainWindow()->isVisible());
    // The row reaches the database with the parent.
    QVERIFY(ew->saveObject());
    QCOMPARE(storedLines(doc), QStringList() << QStringLiteral("A|1.00|2026-01-01|7") << QStringLiteral("Nowa|1234.50|2026-05-06|-"));
}

// Opening row 1 fills the form from that row, and saving writes back to the same row instead of
// adding one.
void tst_GVPropUnit::propWindowExistingRow()
{
    const int doc = insertDoc(QStringLiteral("okno 2"));
    insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 7);
    insertLine(doc, QStringLiteral("B"), 2.5, QDate(2026, 2, 2), 8);
    GVEditWindow* ew = openDoc(doc);
    GVXPropTable* t = pageTable(ew);
    GVPropWindow* w = openPropWindow(t, 1);
    QWidget* page = w->getTabWidgwet()->widget(0);
    auto* name = page->findChild<GVXLineEdit*>(QStringLiteral("GV_PTLINE:NAME"));
    auto* amount = page->findChild<GVXCurrencyEdit*>(QStringLiteral("GV_PTLINE:AMOUNT"));
    auto* day = page->findChild<GVXDateEdit*>(QStringLiteral("GV_PTLINE:DDATE"));
    QCOMPARE(name->text(), QStringLiteral("B"));
    QCOMPARE(amount->getValue(), 2.5);
    QCOMPARE(day->date(), QDate(2026, 2, 2));
    name->setText(QStringLiteral("B2"));
    day->setDate(QDate(2026, 2, 20));
    w->saveToProp();
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(t->cellValue(1, QStringLiteral("GV_PTLINE.NAME")).toString(), QStringLiteral("B2"));
    // The quantity was not touched by the test and has to survive the write, as does the
    // neighbouring row 0.
    QCOMPARE(t->cellValue(1, QStringLiteral("GV_PTLINE.QTY")).toString(), QStringLiteral("8"));
    QCOMPARE(t->cellValue(0, QStringLiteral("GV_PTLINE.NAME")).toString(), QStringLiteral("A"));
    QVERIFY(ew->saveObject());
    QCOMPARE(storedLines(doc), QStringList() << QStringLiteral("A|1.00|2026-01-01|7") << QStringLiteral("B2|2.50|2026-02-20|8"));
}

// Typing in the property window must be announced through the line unit's formChanged signal.
// Closing the window without OK leaves the grid without a new row.
void tst_GVPropUnit::propWindowEditMarksFormChanged()
{
    GVEditWindow* ew = openDoc(insertDoc(QStringLiteral("zmiana")));
    GVXPropTable* t = pageTable(ew);
    GVPropWindow* w = openPropWindow(t, -1);
    QSignalSpy changed(m_line, &GVUnit::formChanged);
    auto* name = w->getTabWidgwet()->widget(0)->findChild<GVXLineEdit*>(QStringLiteral("GV_PTLINE:NAME"));
    QTest::keyClicks(name, QStringLiteral("x"));
    QVERIFY(changed.count() > 0);
    w->getQtMainWindow()->close();
    QCOMPARE(t->numRows(), 0);
}

// With the unit's table taken away after the window was opened, saveToProp() must write no row and
// still close the window.
void tst_GVPropUnit::propWindowWithoutTableWritesNothing()
{
    GVEditWindow* ew = openDoc(insertDoc(QStringLiteral("bez tabeli")));
    GVXPropTable* t = pageTable(ew);
    GVPropWindow* w = openPropWindow(t, -1);
    // A QPointer, because saveToProp() may delete the main window.
    QPointer<QMainWindow> mw = w->getQtMainWindow();
    m_line->setProp(nullptr);
    w->saveToProp();
    QCOMPARE(t->numRows(), 0);
    QVERIFY(!mw || !mw->isVisible());
}

// Successive property windows share the field objects of the unit's table. Closing one must
// therefore undo its bindings, or the fields would point at dead widgets and report edits twice.
void tst_GVPropUnit::closedPropWindowLeavesNoConnections()
{
    GVEditWindow* ew = openDoc(insertDoc(QStringLiteral("zamykanie")));
    GVXPropTable* t = pageTable(ew);
    GVPropWindow* w = openPropWindow(t, -1);
    GVDbTable* table = m_line->dbTable();
    // Makes sure that at least one field was bound while the window was open; otherwise the check
    // after closing would prove nothing.
    bool bound = false;
    for (int i = 0; i < table->fieldCount(); ++i)
        bound = bound || table->getField(i)->widget();
    QVERIFY(bound);
    w->getQtMainWindow()->close();
    // Created only after the window is closed, so signals from opening or closing it are not
    // counted.
    QSignalSpy heard(m_line, &GVUnit::formChanged);
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* f = table->getField(i);
        QVERIFY2(!f->widget(), qPrintable(f->fieldName()));
        // Nobody listens to the field any more: a value it reports reaches no unit.
        emit f->changeValue(QVariant(QStringLiteral("z")), f->fieldName(), nullptr);
    }
    QCOMPARE(heard.count(), 0);
    // The parent edit window still hears the next property window's edits.
    GVPropWindow* again = openPropWindow(t, -1);
    QSignalSpy changed(m_line, &GVUnit::formChanged);
    auto* name = again->getTabWidgwet()->widget(0)->findChild<GVXLineEdit*>(QStringLiteral("GV_PTLINE:NAME"));
    QTest::keyClicks(name, QStringLiteral("y"));
    QVERIFY(changed.count() > 0);
    // An edit in the row window also has to enable saving in the parent window, since only that
    // window stores the rows.
    QVERIFY(ew->getAction(QStringLiteral("saveAct"))->isEnabled());
}

GV_TEST_MAIN(tst_GVPropUnit)
#include "tst_gvpropunit.moc"
