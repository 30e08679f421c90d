/*
 * Checks the grid that edits the child records of one parent, here the lines of a document,
 * against a test database. A typical test inserts a document and lines, lets makeTable() load
 * them, edits the grid, calls saveData() and compares gridLines() with storedLines(), which write
 * a row in the same form. recordStates() ties this together: it maps a record key to 1 for a
 * stored row and to -2 for a row taken out of the grid whose deletion is still to be saved.
 * Database, host and unit are shared by the tests, while init() drops the table and the message
 * box state before each of them. The working date is fixed, so expected dates can be written out.
 */
#include "gvdatetableitem.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvvarchartableitem.h"
#include "gvxproptable.h"
#include "ptfixture.h"
#include "qcurrencytableitem.h"

#include <QSignalSpy>

using namespace PtFixture;

// Qt Test runs the private slots in the order declared, and init() before each test function and
// each of its data rows. A slot ending in _data supplies the rows for the test of the same name.
class tst_GVXPropTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void loadsRowsOfParentWithTypedCells();
    void emptyParent();
    void columns();
    void cellAccess_data();
    void cellAccess();
    void columnSum();
    void saveEditsRemovesAndAdds();
    void newParentGetsChildrenUnderNewId();
    void newRowLeftAsAddedIsNotSaved_data();
    void newRowLeftAsAddedIsNotSaved();
    void failingRowLeavesEverything_data();
    void failingRowLeavesEverything();
    void rollbackOfParentKeepsRowsForNextSave();
    void editedRowAloneIsWritten_data();
    void editedRowAloneIsWritten();
    void removal_data();
    void removal();
    void keys();
    void newRowDateIsWorkingDate();

private:
    GVXPropTable* makeTable(int doc);
    QStringList gridLines(GVXPropTable* t);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    // Kept beside its registration so that a test can ask it for a cursor and look at the filter
    // that the table puts on it.
    LineUnit* m_unit = nullptr;
    // Owns the table that makeTable() hands out as a plain pointer. That pointer is good until the
    // next makeTable() or init().
    QScopedPointer<GVXPropTable> m_table;
};

void tst_GVXPropTable::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(schema()));
    m_host = new GVTestHost;
    // New rows start on this date, so the expected strings below contain 2026-03-14 whatever day
    // the tests run.
    m_host->app()->setSystemDate(QDate(2026, 3, 14));
    m_unit = new LineUnit;
    m_host->app()->registerUnit(QStringLiteral("PTLINE"), m_unit);
}

void tst_GVXPropTable::cleanupTestCase()
{
    // The table goes before the host whose application window it uses, and the database goes last,
    // the reverse of the setup.
    m_table.reset();
    delete m_host;
    delete m_db;
}

void tst_GVXPropTable::init()
{
    m_table.reset();
    // The history and the queued answers are static and outlive a test. An answer left in the
    // queue would reply to the next test's question, and old messages would spoil the checks for
    // an empty history.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

// Builds a table for one document and loads its rows. The unit, the foreign field and the parent
// id have to be in place before refresh(), because the filter is made from them. An id of -1 gives
// the table of a parent that is not stored yet. A second call destroys the table returned by the
// first.
GVXPropTable* tst_GVXPropTable::makeTable(int doc)
{
    // What a record form does when it shows a record.
    m_table.reset(new GVXPropTable);
    GVXPropTable* t = m_table.data();
    t->setUnitName(QStringLiteral("PTLINE"));
    t->setForeignFieldName(QStringLiteral("GV_PTLINE.ID_GV_PTDOC"));
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignId(doc);
    t->autoColumns();
    t->refresh();
    return t;
}

// "NAME|AMOUNT|DDATE|QTY" per grid row, in the form storedLines() gives.
QStringList tst_GVXPropTable::gridLines(GVXPropTable* t)
{
    QStringList out;
    for (int r = 0; r < t->numRows(); ++r) {
        // The quantity is read as text so that an empty cell, written "-", stays apart from a
        // stored 0. Read as a number, both would come out as 0.
        const QString qty = t->cellValue(r, QStringLiteral("GV_PTLINE.QTY")).toString();
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(t->cellValue(r, QStringLiteral("GV_PTLINE.NAME")).toString())
                   .arg(t->cellValue(r, QStringLiteral("GV_PTLINE.AMOUNT")).toDouble(), 0, 'f', 2)
                   .arg(t->cellValue(r, QStringLiteral("GV_PTLINE.DDATE")).toString())
                   .arg(qty.isEmpty() ? QStringLiteral("-") : qty);
    }
    return out;
}

void tst_GVXPropTable::loadsRowsOfParentWithTypedCells()
{
    // The line of the second document is inserted between the two of the first, so the test fails
    // if the table does not filter by parent.
    const int doc = insertDoc(QStringLiteral("FV 1"));
    const int other = insertDoc(QStringLiteral("FV 2"));
    const int a = insertLine(doc, QStringLiteral("Śruby"), 1234.5, QDate(2026, 1, 2), 3);
    insertLine(other, QStringLiteral("Obca"), 1, QDate(2026, 1, 2), 1);
    const int b = insertLine(doc, QStringLiteral("Nakrętki"), -123.45, QDate(2026, 2, 3), 0);

    // The cursor is made here and passed in, instead of letting setCursor() do without one, so
    // that its filter can be read after the refresh.
    GVRefCounter<GVSqlCursor> cursor = m_unit->createSqlCursor();
    GVXPropTable t;
    t.setUnitName(QStringLiteral("PTLINE"));
    t.setForeignFieldName(QStringLiteral("GV_PTLINE.ID_GV_PTDOC"));
    t.setAppWin(GVAppWindow::get());
    t.setCursor(cursor);
    t.setForeignId(doc);
    t.autoColumns();
    QStringList order;
    connect(&t, &GVXPropTable::beforeRefresh, this, [&] { order << QStringLiteral("before"); });
    connect(&t, &GVXPropTable::refreshed, this, [&] { order << QStringLiteral("after"); });
    t.refresh();

    // The table builds the parent condition and the sorting itself. Sorting by key is what puts a
    // in row 0 and b in row 1 below.
    QCOMPARE(cursor->filter(), QStringLiteral("GV_PTLINE.ID_GV_PTDOC=%1 ORDER BY GV_PTLINE.ID").arg(doc));
    QCOMPARE(order, QStringList() << QStringLiteral("before") << QStringLiteral("after"));
    QCOMPARE(t.numRows(), 2);
    QCOMPARE(t.rowKey(0), a);
    QCOMPARE(t.rowKey(1), b);
    QCOMPARE(t.recordStates().value(a), 1);
    QCOMPARE(t.recordStates().value(b), 1);
    // Just the rows of this document have an entry; the line of the other one must not add a
    // third.
    QCOMPARE(t.recordStates().size(), 2);
    const int nameCol = t.fields().indexOf(QStringLiteral("GV_PTLINE.NAME"));
    const int amountCol = t.fields().indexOf(QStringLiteral("GV_PTLINE.AMOUNT"));
    const int dayCol = t.fields().indexOf(QStringLiteral("GV_PTLINE.DDATE"));
    const int qtyCol = t.fields().indexOf(QStringLiteral("GV_PTLINE.QTY"));
    // The type of the field decides the class of the cell. The integer quantity needs none of its
    // own, so gvItem() returns null for it.
    QVERIFY(dynamic_cast<GVVarCharTableItem*>(t.item(0, nameCol)));
    QVERIFY(dynamic_cast<QCurrencyTableItem*>(t.item(0, amountCol)));
    QVERIFY(dynamic_cast<GVDateTableItem*>(t.item(0, dayCol)));
    QVERIFY(!t.gvItem(0, qtyCol));
    // The base class gives the text as shown, the table's own text() the plain value: 1234.5 is
    // shown as "1 234,50" and read as "1234.50". A negative amount is shown with a space after its
    // sign.
    QCOMPARE(t.GVXTableBase::text(0, amountCol), QStringLiteral("1 234,50"));
    QCOMPARE(t.GVXTableBase::text(1, amountCol), QStringLiteral("- 123,45"));
    QCOMPARE(t.text(0, amountCol), QStringLiteral("1234.50"));
    QCOMPARE(t.text(0, nameCol), QStringLiteral("Śruby"));
    QCOMPARE(t.text(0, dayCol), QStringLiteral("2026-01-02"));
    QCOMPARE(t.text(1, qtyCol), QStringLiteral("0"));
    // Column 0 holds the record key, which rowKey() needs, so it is hidden and not left out.
    QVERIFY(t.isColumnHidden(0));
    QVERIFY(!t.isColumnHidden(nameCol));
    // Without an application window (the form designer) cells read as blanks.
    GVXPropTable designer;
    QCOMPARE(designer.text(0, 0), QStringLiteral("  "));
}

void tst_GVXPropTable::emptyParent()
{
    const int doc = insertDoc(QStringLiteral("pusty"));
    GVXPropTable* t = makeTable(doc);
    // A parent without children gives no rows and no states, unlike the table with a blank last
    // row tested in another class.
    QCOMPARE(t->numRows(), 0);
    QVERIFY(t->recordStates().isEmpty());
}

void tst_GVXPropTable::columns()
{
    GVXPropTable* t = makeTable(insertDoc(QStringLiteral("kolumny")));
    // makeTable() has called this once already. The second call must build the list anew, five
    // fields and not ten.
    t->autoColumns();
    const QStringList expected = {QStringLiteral("GV_PTLINE.ID"), QStringLiteral("GV_PTLINE.NAME"),
                                  QStringLiteral("GV_PTLINE.AMOUNT"), QStringLiteral("GV_PTLINE.DDATE"),
                                  QStringLiteral("GV_PTLINE.QTY")};
    QCOMPARE(t->fields(), expected);
    t->refreshColumns();
    QCOMPARE(t->numCols(), 5);
    QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Nazwa"));
    QCOMPARE(t->horizontalHeaderItem(4)->text(), QStringLiteral("Ilość"));
}

void tst_GVXPropTable::cellAccess_data()
{
    // For each row, "in" is written to the cell, "value" is what cellValue() must return and
    // "text" what text() must return. An amount comes back as a number, while a date and an
    // integer come back as strings.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("amount") << "GV_PTLINE.AMOUNT" << QVariant(1234567.5) << QVariant(1234567.5) << "1234567.50";
    QTest::newRow("negative amount") << "GV_PTLINE.AMOUNT" << QVariant(-0.5) << QVariant(-0.5) << "-0.50";
    // The spaces at both ends and the apostrophe must come back unchanged, so the cell may neither
    // trim nor quote its text.
    QTest::newRow("text") << "GV_PTLINE.NAME" << QVariant(QStringLiteral(" a'b ")) << QVariant(QStringLiteral(" a'b "))
                          << " a'b ";
    QTest::newRow("date") << "GV_PTLINE.DDATE" << QVariant(QDate(2024, 2, 29)) << QVariant(QStringLiteral("2024-02-29"))
                          << "2024-02-29";
    QTest::newRow("integer") << "GV_PTLINE.QTY" << QVariant(7) << QVariant(QStringLiteral("7")) << "7";
    // Writing to a field that the table does not have must do nothing, and reading it gives an
    // empty string.
    QTest::newRow("unknown column") << "GV_PTLINE.NONE" << QVariant(1) << QVariant(QString()) << "";
}

void tst_GVXPropTable::cellAccess()
{
    QFETCH(QString, field);
    QFETCH(QVariant, in);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    GVXPropTable* t = makeTable(insertDoc(QStringLiteral("komórki")));
    t->addNewRow();
    t->setCellValue(0, field, in);
    QCOMPARE(t->cellValue(0, field), value);
    const int col = t->fields().indexOf(field);
    // indexOf() gives -1 for the unknown field, which has no cell whose text could be compared.
    if (col >= 0)
        QCOMPARE(t->text(0, col), text);
    // A row out of range reads as the number 0, not as the empty string that an unknown field
    // gives.
    QCOMPARE(t->cellValue(-1, field), QVariant(0));
}

void tst_GVXPropTable::columnSum()
{
    GVXPropTable* t = makeTable(insertDoc(QStringLiteral("suma")));
    t->addNewRow();
    t->addNewRow();
    t->setCellValue(0, QStringLiteral("GV_PTLINE.AMOUNT"), 1234.5);
    t->setCellValue(1, QStringLiteral("GV_PTLINE.AMOUNT"), 10.0);
    // The sum uses the values and not the shown texts: 1234.5 is displayed as "1 234,50", and
    // 1234.5 + 10 must give 1244.5.
    QCOMPARE(t->columnSum(QStringLiteral("GV_PTLINE.AMOUNT")), 1244.5);
    // Both rows are new and have empty key cells, so the key column adds up to 0. An unknown field
    // gives 0 as well.
    QCOMPARE(t->columnSum(QStringLiteral("GV_PTLINE.ID")), 0.0);
    QCOMPARE(t->columnSum(QStringLiteral("GV_PTLINE.NONE")), 0.0);
}

void tst_GVXPropTable::saveEditsRemovesAndAdds()
{
    const int doc = insertDoc(QStringLiteral("zapis"));
    insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 1);
    const int b = insertLine(doc, QStringLiteral("B"), 2, QDate(2026, 1, 2), 2);
    insertLine(doc, QStringLiteral("C"), 3, QDate(2026, 1, 3), 3);
    GVXPropTable* t = makeTable(doc);
    QCOMPARE(t->numRows(), 3);

    // The apostrophe shows that the text reaches the database intact and does not end a quoted
    // string early.
    t->setCellValue(0, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("A'2"));
    t->setCellValue(0, QStringLiteral("GV_PTLINE.AMOUNT"), -1234.56);
    // The row leaves the grid at once, but its key stays in recordStates() as -2 until a save
    // deletes the record. After this C is row 1, so the row added next is row 2.
    t->delRow(1);
    QCOMPARE(t->recordStates().value(b), -2);
    t->addNewRow();
    t->setCellValue(2, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("D"));
    t->setCellValue(2, QStringLiteral("GV_PTLINE.AMOUNT"), 0.5);
    // An untouched date cell is saved with the working date, an empty number as no value.
    QVERIFY(t->saveData());

    // One save does three things: A is changed, B is gone and D is added. C, which nobody touched,
    // keeps its values, and D gets an empty quantity rather than 0.
    const QStringList expected = {QStringLiteral("A'2|-1234.56|2026-01-01|1"), QStringLiteral("C|3.00|2026-01-03|3"),
                                  QStringLiteral("D|0.50|2026-03-14|-")};
    QCOMPARE(storedLines(doc), expected);
    QCOMPARE(gridLines(t), expected);
    // Three entries, each 1: the -2 of the deleted line has been dropped and the added line now
    // counts as stored under its new key.
    QCOMPARE(t->recordStates().size(), 3);
    for (int s : t->recordStates())
        QCOMPARE(s, 1);
}

void tst_GVXPropTable::newParentGetsChildrenUnderNewId()
{
    // A parent that is not saved yet has no id, so the rows can exist in the grid only.
    GVXPropTable* t = makeTable(-1);
    t->addNewRow();
    t->addNewRow();
    t->setCellValue(0, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("X"));
    t->setCellValue(1, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("Y"));
    // Without a parent id nothing is written: the rows wait for their parent.
    QVERIFY(!t->saveData());
    // A line written too early would have no parent or a negative one, so none of either kind may
    // be found.
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM GV_PTLINE WHERE ID_GV_PTDOC IS NULL OR ID_GV_PTDOC < 0")).toInt(), 0);
    QCOMPARE(t->numRows(), 2);

    const int doc = insertDoc(QStringLiteral("nowy"));
    // The same table gets a cursor and the new parent's id. There is no refresh() in between,
    // because X and Y are not in the database and a reload could not bring them back.
    t->setCursor();
    t->setForeignId(doc);
    QVERIFY(t->saveData());
    QCOMPARE(storedLines(doc), QStringList() << QStringLiteral("X|0.00|2026-03-14|-") << QStringLiteral("Y|0.00|2026-03-14|-"));
    QCOMPARE(gridLines(t), storedLines(doc));
}

void tst_GVXPropTable::newRowLeftAsAddedIsNotSaved_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("stored");
    // The row added beside a stored one; %1 stands for the working date.
    const QString kept = QStringLiteral("A|1.00|2026-01-01|1");
    QTest::newRow("untouched") << QString() << QVariant() << QStringList{kept};
    // The same cell gets "x" first and then an empty text, so the row has been edited but holds
    // nothing in the end.
    QTest::newRow("name typed, then cleared") << "GV_PTLINE.NAME" << QVariant(QString()) << QStringList{kept};
    QTest::newRow("name") << "GV_PTLINE.NAME" << QVariant(QStringLiteral("B")) << QStringList{kept, "B|0.00|%1|-"};
    QTest::newRow("amount") << "GV_PTLINE.AMOUNT" << QVariant(12.5) << QStringList{kept, "|12.50|%1|-"};
    QTest::newRow("date") << "GV_PTLINE.DDATE" << QVariant(QDate(2025, 1, 1))
                          << QStringList{kept, "|0.00|2025-01-01|-"};
    QTest::newRow("quantity") << "GV_PTLINE.QTY" << QVariant(3) << QStringList{kept, "|0.00|%1|3"};
}

// A row added (Enter or Insert appends one) and left as it came, its date on the working date and
// its amount zero, is no record: the save leaves it out. Any value the user gives makes a record.
void tst_GVXPropTable::newRowLeftAsAddedIsNotSaved()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QStringList, stored);
    const int doc = insertDoc(QStringLiteral("dodana"));
    insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 1);
    GVXPropTable* t = makeTable(doc);
    t->addNewRow();
    if (!field.isEmpty()) {
        // For the name field a text is typed before the value under test. The empty value then
        // really clears something, and "B" simply replaces the "x".
        if (field.endsWith(QLatin1String("NAME")))
            t->setCellValue(1, field, QStringLiteral("x"));
        t->setCellValue(1, field, value);
    }
    // Leaving the row out is no failure: the save succeeds and, as checked at the end, no message
    // is shown.
    QVERIFY(t->saveData());
    // The line kept from the start has no %1 and comes out unchanged; the others get the working
    // date in its place.
    for (QString& line : stored)
        line = line.arg(QStringLiteral("2026-03-14"));
    QCOMPARE(storedLines(doc), stored);
    QCOMPARE(GVMessageBox::history().size(), 0);
}

void tst_GVXPropTable::failingRowLeavesEverything_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("bad");
    // The two values are stopped at different stages, one before the database sees it and one by
    // the database. The outcome for the user's rows has to be the same.
    QTest::newRow("refused by validation") << "GV_PTLINE.NAME" << QVariant(QStringLiteral("far too long for twenty"));
    QTest::newRow("refused by the database") << "GV_PTLINE.QTY" << QVariant(-5);
}

void tst_GVXPropTable::failingRowLeavesEverything()
{
    QFETCH(QString, field);
    QFETCH(QVariant, bad);
    const int doc = insertDoc(QStringLiteral("błąd"));
    insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 1);
    insertLine(doc, QStringLiteral("B"), 2, QDate(2026, 1, 2), 2);
    const QStringList before = storedLines(doc);
    // The grid gets an edit, a removal and an addition. After delRow(1) the added row takes index
    // 1, and that row receives the bad value. When the name is the bad field, it replaces the "N"
    // just typed.
    GVXPropTable* t = makeTable(doc);
    t->setCellValue(0, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("A2"));
    t->delRow(1);
    t->addNewRow();
    t->setCellValue(1, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("N"));
    t->setCellValue(1, field, bad);
    const QStringList shown = gridLines(t);

    // The edit of row 0 and the removal of B are valid in themselves, yet neither may be stored:
    // the save takes effect as a whole or not at all.
    QVERIFY(!t->saveData());
    QCOMPARE(storedLines(doc), before);
    // The user's rows stay on screen to be corrected.
    QCOMPARE(gridLines(t), shown);
    QVERIFY(!GVMessageBox::history().isEmpty());

    // Correcting the one cell must be enough. The second save carries out the edit, the removal
    // and the addition that the first left undone, so A2 and the corrected row make two lines.
    t->setCellValue(1, field, field.endsWith(QLatin1String("NAME")) ? QVariant(QStringLiteral("N")) : QVariant(5));
    QVERIFY(t->saveData());
    QCOMPARE(storedLines(doc), gridLines(t));
    QCOMPARE(storedLines(doc).size(), 2);
}

void tst_GVXPropTable::rollbackOfParentKeepsRowsForNextSave()
{
    const int doc = insertDoc(QStringLiteral("transakcja"));
    const int a = insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 1);
    const int b = insertLine(doc, QStringLiteral("B"), 2, QDate(2026, 1, 2), 2);
    GVXPropTable* t = makeTable(doc);
    // B is removed and the added row takes its place as row 1, so a rollback has both a deletion
    // and an insertion to bring back to unsaved.
    t->delRow(1);
    t->addNewRow();
    t->setCellValue(1, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("N"));

    // The parent's save: the rows join its transaction, then another part of it fails.
    GVAppWindow::startTransaction();
    QVERIFY(t->saveData());
    // The error is recorded after the table's own save succeeded. stopTransaction() therefore
    // fails and undoes what the table wrote, though saveData() had returned true.
    GVAppWindow::addDbError(QStringLiteral("parent refused"));
    GVMessageBox::enqueueAnswer(QStringLiteral("OK"));
    QVERIFY(!GVAppWindow::get()->stopTransaction());
    // The database is back at A and B, while the grid still shows A and N as the user left them.
    QCOMPARE(storedLines(doc).size(), 2);
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(t->rowKey(0), a);
    // The added row is back at key 0, which marks it as new, and B is still -2. The next save can
    // tell from this that one is to be inserted and the other deleted.
    QCOMPARE(t->rowKey(1), 0);
    QCOMPARE(t->recordStates().value(b), -2);

    GVAppWindow::startTransaction();
    // The same work is done once more, with no action by the user in between, and this time it is
    // committed.
    QVERIFY(t->saveData());
    QVERIFY(GVAppWindow::get()->stopTransaction());
    QCOMPARE(storedLines(doc), QStringList() << QStringLiteral("A|1.00|2026-01-01|1") << QStringLiteral("N|0.00|2026-03-14|-"));
    QCOMPARE(gridLines(t), storedLines(doc));
    // A real key now, which the row may have only once its insertion has been committed.
    QVERIFY(t->rowKey(1) > 0);
}

void tst_GVXPropTable::editedRowAloneIsWritten_data()
{
    QTest::addColumn<int>("transaction"); // 0 none (F10), 1 the parent's, committed, 2 the parent's, rolled back
    QTest::newRow("alone") << 0;
    QTest::newRow("parent committed") << 1;
    QTest::newRow("parent rolled back") << 2;
}

// A save with only edits writes the edited rows and keeps the grid: untouched rows are neither
// written nor read again.
void tst_GVXPropTable::editedRowAloneIsWritten()
{
    QFETCH(int, transaction);
    const int doc = insertDoc(QStringLiteral("jedna"));
    insertLine(doc, QStringLiteral("A"), 1, QDate(2026, 1, 1), 1);
    const int b = insertLine(doc, QStringLiteral("B"), 2, QDate(2026, 1, 2), 2);
    insertLine(doc, QStringLiteral("C"), 3, QDate(2026, 1, 3), 3);
    GVXPropTable* t = makeTable(doc);
    // Counts reloads from here on, after the one in makeTable(). The count must still be 0 at the
    // end in all three cases.
    QSignalSpy reloaded(t, &GVXPropTable::refreshed);
    t->setCellValue(1, QStringLiteral("GV_PTLINE.NAME"), QStringLiteral("B2"));
    // Another user changes a row this grid does not touch: the save must not overwrite it.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE GV_PTLINE SET NAME = 'X' WHERE NAME = 'C' AND ID_GV_PTDOC = %1").arg(doc)));

    if (transaction > 0)
        GVAppWindow::startTransaction();
    // Without a transaction from the parent (case 0) the save has to commit by itself; in cases 1
    // and 2 the outcome depends on what is done with the parent's transaction next.
    QVERIFY(t->saveData());
    if (transaction == 1)
        QVERIFY(GVAppWindow::get()->stopTransaction());
    if (transaction == 2)
        GVAppWindow::rollbackTransaction();
    QCOMPARE(reloaded.count(), 0);
    // The grid keeps the typed name even after a rollback. The state of an edited row remains 1,
    // so it does not reveal that the edit is still unsaved.
    QCOMPARE(t->cellValue(1, QStringLiteral("GV_PTLINE.NAME")).toString(), QStringLiteral("B2"));
    QCOMPARE(t->recordStates().value(b), 1);
    const QStringList written = {QStringLiteral("A|1.00|2026-01-01|1"), QStringLiteral("B2|2.00|2026-01-02|2"),
                                 QStringLiteral("X|3.00|2026-01-03|3")};
    // After the rollback the database still has the old name, which is why the save further down
    // has something left to write in this case.
    if (transaction == 2) {
        QCOMPARE(storedLines(doc).at(1), QStringLiteral("B|2.00|2026-01-02|2"));
    } else {
        QCOMPARE(storedLines(doc), written);
    }

    // The next save writes what is still unsaved, and only that.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE GV_PTLINE SET NAME = 'Y' WHERE NAME = 'A' AND ID_GV_PTDOC = %1").arg(doc)));
    // In the rolled back case this writes B2; in the other two nothing is pending. Row A was
    // changed from outside just before, so a save that wrote untouched rows would turn "Y" back
    // into "A".
    QVERIFY(t->saveData());
    QStringList expected = written;
    expected[0] = QStringLiteral("Y|1.00|2026-01-01|1");
    QCOMPARE(storedLines(doc), expected);
    QCOMPARE(reloaded.count(), 0);
}

void tst_GVXPropTable::removal_data()
{
    // "asked" lists the rows for which deleteRow is sent, in that order. "removedKeys" holds
    // record keys, which are 100 plus the row, and "deletedSignals" counts rowsDeleted for the
    // whole operation.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("singleRowVeto");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QList<int>>("removedKeys");
    QTest::addColumn<int>("deletedSignals");

    // The rows are asked about from the bottom up, 7, 5, 2. Removing a row moves the ones below
    // it, so the indexes still to come stay right in this order. Three removals give one
    // rowsDeleted.
    QTest::newRow("three selected") << QList<int>{2, 5, 7} << 5 << false << "&Tak" << QList<int>{7, 5, 2}
                                    << QList<int>{102, 105, 107} << 1;
    // The current row is removed along with the selected one, but deleteRow is sent for row 2
    // alone. In the next case nothing is selected, so the current row goes without any deleteRow.
    QTest::newRow("selected and current") << QList<int>{2} << 6 << false << "&Tak" << QList<int>{2}
                                          << QList<int>{102, 106} << 1;
    QTest::newRow("current only") << QList<int>{} << 3 << false << "&Tak" << QList<int>{} << QList<int>{103} << 1;
    QTest::newRow("answer no") << QList<int>{2, 5} << 5 << false << "&Nie" << QList<int>{} << QList<int>{} << 0;
    // The signal is sent, but the receiver sets the flag to false. The row stays and rowsDeleted
    // is not sent.
    QTest::newRow("veto in single-row mode") << QList<int>{4} << 4 << true << "&Tak" << QList<int>{4} << QList<int>{}
                                             << 0;
}

void tst_GVXPropTable::removal()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(bool, singleRowVeto);
    QFETCH(QString, answer);
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, removedKeys);
    QFETCH(int, deletedSignals);

    // This table has no unit, parent or database. Column 0 is filled by hand with the keys 100 to
    // 107, which is all that the removal needs.
    GVXPropTable t;
    t.setNumCols(2);
    t.setNumRows(8);
    for (int r = 0; r < 8; ++r)
        t.setText(r, 0, QString::number(100 + r));
    if (singleRowVeto) {
        t.setSelectionMode(QAbstractItemView::SingleSelection);
        t.setSelectionBehavior(QAbstractItemView::SelectRows);
        // The flag starts out allowing the removal; a receiver stops it by writing false through
        // the pointer.
        connect(&t, &GVXPropTable::deleteRow, this, [](GVXPropTable*, int, bool* flag) { *flag = false; });
    } else {
        t.setSelectionMode(QAbstractItemView::MultiSelection);
    }
    // NoUpdate moves the current cell without selecting it, so the current row and the selected
    // rows can be set independently.
    t.setCurrentCell(current, 0, QItemSelectionModel::NoUpdate);
    t.clearSelection();
    for (int r : selected)
        t.setRangeSelected(QTableWidgetSelectionRange(r, 0, r, 1), true);
    QList<int> seen;
    connect(&t, &GVXPropTable::deleteRow, this, [&](GVXPropTable*, int row, bool*) { seen << row; });
    QSignalSpy deleted(&t, &GVXPropTable::rowsDeleted);
    // The answer has to be queued before the call, because removeSelectedRows() asks its question
    // and waits for the reply.
    GVMessageBox::enqueueAnswer(answer);
    t.removeSelectedRows();

    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie danych"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    QCOMPARE(seen, asked);
    QCOMPARE(deleted.count(), deletedSignals);
    QCOMPARE(t.numRows(), 8 - removedKeys.size());
    // Removed records are found by their state -2, the mark a later save would act on. After the
    // answer "no" and after the veto there must be none.
    QList<int> marked;
    for (auto it = t.recordStates().cbegin(); it != t.recordStates().cend(); ++it)
        if (it.value() == -2)
            marked << it.key();
    QCOMPARE(marked, removedKeys);
    // The count alone would not show that the right rows went, so the keys of the remaining rows
    // are checked too.
    for (int r = 0; r < t.numRows(); ++r)
        QVERIFY(!removedKeys.contains(t.rowKey(r)));
}

void tst_GVXPropTable::keys()
{
    GVXPropTable* t = makeTable(insertDoc(QStringLiteral("klawisze")));
    t->addNewRow();
    // The cell at row 0, column 1 is the one the keys act on; the F7 signal below must report
    // exactly this position.
    t->setCurrentCell(0, 1);
    t->setAllowDelete(false);
    QTest::keyClick(t, Qt::Key_Delete);
    // With deleting switched off the key must not even ask, so no message box appears.
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(t->numRows(), 1);

    QSignalSpy fromList(t, &GVXPropTable::getFromList);
    QTest::keyClick(t, Qt::Key_F7);
    QCOMPARE(fromList.count(), 1);
    QCOMPARE(fromList.first().at(0).toInt(), 0);
    QCOMPARE(fromList.first().at(1).toInt(), 1);

    // The unit does not take the row itself, so Insert appends an empty one.
    QTest::keyClick(t, Qt::Key_Insert);
    QCOMPARE(t->numRows(), 2);
    // The same key once more, now with inserting switched off: the count must stay at 2.
    t->setAllowInsert(false);
    QTest::keyClick(t, Qt::Key_Insert);
    QCOMPARE(t->numRows(), 2);
}

void tst_GVXPropTable::newRowDateIsWorkingDate()
{
    GVXPropTable* t = makeTable(insertDoc(QStringLiteral("data")));
    t->addNewRow();
    auto* it = dynamic_cast<GVDateTableItem*>(t->cellItem(0, QStringLiteral("GV_PTLINE.DDATE")));
    QVERIFY(it);
    // The cell carries the date set in initTestCase(), not the computer's own.
    QCOMPARE(it->getValue(), QDate(2026, 3, 14));
    // The key cell of a new row is empty. The base class is asked, to see the cell's text without
    // the table's own conversion.
    QVERIFY(t->GVXTableBase::text(0, 0).isEmpty());
}

GV_TEST_MAIN(tst_GVXPropTable)
#include "tst_gvxproptable.moc"
