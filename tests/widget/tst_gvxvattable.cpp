/*
 * Drives a GVXVatTable through its inner table as a user would: type() edits one amount, the
 * widget derives the rest of the row and the summary row, and sumChanged carries the three totals
 * that checkSummary() compares with the cells. The save tests then look at GV_CALCULATE_CONTROL
 * itself, also when a trigger refuses a row or another transaction holds one. The database is
 * shared by the whole run, so init() empties that table and loads a new form for each test and
 * each data row. setDocumentId() has to come before save() or fillTable(), since it names the
 * document whose rows are meant.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtestwhileheld.h"
#include "gvwaitlimit.h"
#include "gvxcurrencyedit.h"
#include "gvxtablebase.h"
#include "gvxvattable.h"
#include "widgetforms.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QSignalSpy>

// The VAT summary over the rate table of the update scripts: typing one amount fills the other
// two and the summary, a document's rows are saved and loaded, a failed save changes nothing.
class tst_GVXVatTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rowsFromTheRateTable();
    void typingFillsTheRow_data();
    void typingFillsTheRow();
    void summaryIsTheSumOfTheRows();
    void leavingTheCellCommits();
    void recalculateSumLeavesDescriptionColumnAlone();
    void saveAndReload();
    void failedSaveRollsBack_data();
    void failedSaveRollsBack();
    void heldRowsToldAtLimit();

private:
    // Looked up in the current m_form on each call, so it can be used only between init() and
    // cleanup().
    GVXVatTable* vat() const { return m_form->findChild<GVXVatTable*>(QStringLiteral("vat")); }
    // Finds a rate's row by the name in hidden column 2, leaving out the summary row at the end;
    // -1 if there is no such rate.
    int rowOf(const QString& name) const;
    void type(int row, int col, const QString& text);
    void checkSummary(const QSignalSpy& spy);
    int storedRows(int document);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    QWidget* m_form = nullptr;
};

void tst_GVXVatTable::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The rate before 2011 stays for corrections of old documents.
    QVERIFY(m_db->exec(QStringLiteral(
        "INSERT INTO GV_VAT_RATE (ID, RATE, NAME, DESCRIPTION) VALUES (7, 0.22, '22%', 'Stawka 22%')")));
    // Document 666 cannot store an exempt row: a save that fails half way.
    QVERIFY(m_db->exec(QStringList()
                       << QStringLiteral("CREATE EXCEPTION GV_TEST_REFUSED 'refused'")
                       << QStringLiteral("CREATE TRIGGER GV_TEST_REFUSE FOR GV_CALCULATE_CONTROL BEFORE INSERT AS "
                                         "BEGIN IF (NEW.ID_GV_DOCUMENT = 666 AND NEW.ID_GV_VAT_RATE = 5) THEN "
                                         "EXCEPTION GV_TEST_REFUSED; END")));
    m_host = new GVTestHost;
}

void tst_GVXVatTable::cleanupTestCase()
{
    delete m_host;
    m_host = nullptr;
    delete m_db;
    m_db = nullptr;
}

void tst_GVXVatTable::init()
{
    // Rows saved by an earlier test would otherwise upset the counts from storedRows().
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_CALCULATE_CONTROL")));
    m_form = loadWidgetForm(QStringLiteral("vattable.ui"));
    QVERIFY(m_form);
    QVERIFY(vat());
    m_form->show();
    // Cell editing needs focus and key events, so the window has to be on screen before a test
    // types.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void tst_GVXVatTable::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

int tst_GVXVatTable::rowOf(const QString& name) const
{
    GVXTableBase* t = vat()->getPrivateTable();
    for (int r = 0; r < t->numRows() - 1; ++r)
        if (t->text(r, 2) == name)
            return r;
    return -1;
}

// Types into a cell's amount editor as the user does and ends the edit with Return.
void tst_GVXVatTable::type(int row, int col, const QString& text)
{
    GVXTableBase* t = vat()->getPrivateTable();
    t->setCurrentCell(row, col);
    t->editCell(row, col);
    auto* e = qobject_cast<GVXCurrencyEdit*>(t->cellWidget(row, col));
    // A failed check leaves only this helper: the calling test is marked as failed but still runs
    // on to its next line.
    QVERIFY(e);
    // Selected text is replaced by the first key, so the old amount does not mix with the typed
    // one.
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    // The editor may close only once events have been processed, so this waits for it before a
    // caller reads the amounts.
    QTRY_VERIFY(!t->cellWidget(row, col));
}

void tst_GVXVatTable::checkSummary(const QSignalSpy& spy)
{
    GVXTableBase* t = vat()->getPrivateTable();
    const int last = t->numRows() - 1;
    // Columns 4, 5 and 6 are net, VAT and gross, and sumChanged carries them in that order as
    // arguments 0, 1 and 2, hence c - 4.
    for (int c = 4; c <= 6; ++c) {
        double sum = 0.0;
        for (int r = 0; r < last; ++r)
            sum += GVXVatTable::getCurrency(t->text(r, c));
        // The cells hold formatted text such as 1 234,50, so both sides go through getCurrency().
        // QCOMPARE allows doubles a tiny relative difference, which absorbs the error of adding
        // them up.
        QCOMPARE(GVXVatTable::getCurrency(t->text(last, c)), sum);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(c - 4).toDouble(), sum);
    }
}

int tst_GVXVatTable::storedRows(int document)
{
    return GVTestDatabase::scalar(
               QStringLiteral("SELECT COUNT(*) FROM GV_CALCULATE_CONTROL WHERE ID_GV_DOCUMENT=%1").arg(document))
        .toInt();
}

void tst_GVXVatTable::rowsFromTheRateTable()
{
    GVXTableBase* t = vat()->getPrivateTable();
    QCOMPARE(t->objectName(), QStringLiteral("cbox"));
    // Seven rates and the summary row, which is row 7.
    QCOMPARE(t->numRows(), 8);
    QCOMPARE(t->numCols(), 7);
    // The hidden columns still matter to the tests: column 1 holds the rate as a fraction, such as
    // 0.23, and column 2 the name that rowOf() searches.
    for (int c = 0; c < 3; ++c)
        QVERIFY(t->isColumnHidden(c));
    QCOMPARE(t->horizontalHeaderItem(3)->text(), QStringLiteral("STAWKA VAT"));
    QCOMPARE(t->horizontalHeaderItem(6)->text(), QStringLiteral("BRUTTO"));
    QCOMPARE(t->columnWidth(3), 200);
    QCOMPARE(t->columnWidth(4), 160);
    QCOMPARE(t->text(0, 2), QStringLiteral("23%"));
    QCOMPARE(t->text(0, 1).toDouble(), 0.23);
    QCOMPARE(t->text(7, 3), QStringLiteral("Podsumowanie"));
    QCOMPARE(t->text(7, 4), QStringLiteral("0,00"));
    const auto editable = [t](int r, int c) { return bool(t->item(r, c)->flags() & Qt::ItemIsEditable); };
    for (int r = 0; r < 7; ++r) {
        QVERIFY(!editable(r, 3));
        QVERIFY(editable(r, 4));
        QVERIFY(editable(r, 6));
        // Rates of 0 have no VAT to type.
        QCOMPARE(editable(r, 5), t->text(r, 1).toDouble() != 0.0);
    }
    // The summary is calculated only, so none of its visible cells may be typed into.
    for (int c = 3; c <= 6; ++c)
        QVERIFY(!editable(7, c));
    t->setCurrentCell(rowOf(QStringLiteral("zw")), 5);
    // Asking for an editor in code must not get round the missing flag either: no cell widget may
    // appear.
    t->editCell(rowOf(QStringLiteral("zw")), 5);
    QVERIFY(!t->cellWidget(rowOf(QStringLiteral("zw")), 5));
}

void tst_GVXVatTable::typingFillsTheRow_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("vatAmount");
    QTest::addColumn<QString>("gross");
    QTest::newRow("23% net") << "23%" << 4 << "100" << "100,00" << "23,00" << "123,00";
    QTest::newRow("23% vat") << "23%" << 5 << "23" << "100,00" << "23,00" << "123,00";
    // 100 / 1.23 is 81.3008, rounded to 81,30, and 18,70 is what remains up to the typed 100,00.
    QTest::newRow("23% gross") << "23%" << 6 << "100" << "81,30" << "18,70" << "100,00";
    QTest::newRow("23% gross thousands") << "23%" << 6 << "12345,67" << "10 037,13" << "2 308,54" << "12 345,67";
    QTest::newRow("8% net") << "8%" << 4 << "1234,5" << "1 234,50" << "98,76" << "1 333,26";
    QTest::newRow("8% gross") << "8%" << 6 << "100" << "92,59" << "7,41" << "100,00";
    QTest::newRow("8% vat") << "8%" << 5 << "8" << "100,00" << "8,00" << "108,00";
    // 5% of 10,10 is 0,505, which rounds up to 0,51.
    QTest::newRow("5% net") << "5%" << 4 << "10,10" << "10,10" << "0,51" << "10,61";
    QTest::newRow("5% gross") << "5%" << 6 << "100" << "95,24" << "4,76" << "100,00";
    // From the VAT amount the net is found by division: 5 / 0.05 = 100. This is why rates of 0
    // cannot start from the VAT column.
    QTest::newRow("5% vat") << "5%" << 5 << "5" << "100,00" << "5,00" << "105,00";
    QTest::newRow("0% net") << "0%" << 4 << "50" << "50,00" << "0,00" << "50,00";
    QTest::newRow("0% gross") << "0%" << 6 << "50" << "50,00" << "0,00" << "50,00";
    QTest::newRow("zw net") << "zw" << 4 << "1000000" << "1 000 000,00" << "0,00" << "1 000 000,00";
    QTest::newRow("np gross") << "np" << 6 << "7,5" << "7,50" << "0,00" << "7,50";
    QTest::newRow("22% net") << "22%" << 4 << "100" << "100,00" << "22,00" << "122,00";
    QTest::newRow("22% gross") << "22%" << 6 << "122" << "100,00" << "22,00" << "122,00";
    QTest::newRow("22% gross rounds") << "22%" << 6 << "100" << "81,97" << "18,03" << "100,00";
    QTest::newRow("22% vat") << "22%" << 5 << "22" << "100,00" << "22,00" << "122,00";
}

void tst_GVXVatTable::typingFillsTheRow()
{
    QFETCH(QString, rate);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, net);
    QFETCH(QString, vatAmount);
    QFETCH(QString, gross);
    const int row = rowOf(rate);
    // rowOf() gives -1 for a missing rate, which must not reach type() as a row.
    QVERIFY(row >= 0);
    QSignalSpy sums(vat(), &GVXVatTable::sumChanged);
    type(row, column, typed);
    GVXTableBase* t = vat()->getPrivateTable();
    QCOMPARE(t->text(row, 4), net);
    QCOMPARE(t->text(row, 5), vatAmount);
    QCOMPARE(t->text(row, 6), gross);
    // Three cells of the row and the summary change, yet the edit is reported once.
    QCOMPARE(sums.count(), 1);
    checkSummary(sums);
    // No other row has an amount, so the total gross equals this row's.
    QCOMPARE(t->text(7, 6), gross);
}

void tst_GVXVatTable::summaryIsTheSumOfTheRows()
{
    QSignalSpy sums(vat(), &GVXVatTable::sumChanged);
    GVXTableBase* t = vat()->getPrivateTable();
    type(rowOf(QStringLiteral("23%")), 4, QStringLiteral("0,10"));
    checkSummary(sums);
    type(rowOf(QStringLiteral("8%")), 6, QStringLiteral("0,20"));
    checkSummary(sums);
    type(rowOf(QStringLiteral("5%")), 5, QStringLiteral("99999,99"));
    checkSummary(sums);
    type(rowOf(QStringLiteral("zw")), 4, QStringLiteral("1234567,89"));
    checkSummary(sums);
    // Changing a row again replaces its share of the sums.
    type(rowOf(QStringLiteral("23%")), 6, QStringLiteral("1"));
    checkSummary(sums);
    // The nets are 0,81 from 1 / 1.23, 0,19 from 0.20 / 1.08, 1 999 999,80 from 99999.99 / 0.05,
    // and 1 234 567,89, together 3 234 568,69. The 0,10 typed first is no longer in it.
    QCOMPARE(t->text(7, 4), QStringLiteral("3 234 568,69"));
    QCOMPARE(sums.count(), 5);
}

void tst_GVXVatTable::leavingTheCellCommits()
{
    // The current cell moves on before the edit is stored: the edited cell still decides.
    GVXTableBase* t = vat()->getPrivateTable();
    const int row = rowOf(QStringLiteral("23%"));
    t->setFocus();
    t->setCurrentCell(row, 4);
    t->editCell(row, 4);
    auto* e = qobject_cast<GVXCurrencyEdit*>(t->cellWidget(row, 4));
    QVERIFY(e);
    // Nothing is selected by the test here, unlike in type(), so the 200,00 below also shows that
    // typing into a freshly opened editor replaces its 0,00.
    QTest::keyClicks(e, QStringLiteral("200"));
    // Tab both ends the edit and moves the current cell, whereas Return in type() is only used to
    // end it.
    QTest::keyClick(e, Qt::Key_Tab);
    QTRY_VERIFY(!t->cellWidget(row, 4));
    QCOMPARE(t->text(row, 4), QStringLiteral("200,00"));
    QCOMPARE(t->text(row, 5), QStringLiteral("46,00"));
    QCOMPARE(t->text(row, 6), QStringLiteral("246,00"));
    QCOMPARE(t->text(7, 6), QStringLiteral("246,00"));
}

void tst_GVXVatTable::recalculateSumLeavesDescriptionColumnAlone()
{
    GVXTableBase* t = vat()->getPrivateTable();
    QSignalSpy sums(vat(), &GVXVatTable::sumChanged);
    // Writes the cell without an editor, so nothing is derived until recalculateSum() is called.
    t->setText(0, 4, QStringLiteral("100,00"));
    t->setCurrentCell(0, 3);
    vat()->recalculateSum();
    // Neither setText() nor the call with the description current has reported sums, and the gross
    // is still 0,00.
    QCOMPARE(sums.count(), 0);
    QCOMPARE(t->text(0, 6), QStringLiteral("0,00"));
    // With the net cell current it derives the row from it.
    t->setCurrentCell(0, 4);
    vat()->recalculateSum();
    QCOMPARE(sums.count(), 1);
    QCOMPARE(t->text(0, 6), QStringLiteral("123,00"));
    checkSummary(sums);
}

void tst_GVXVatTable::saveAndReload()
{
    // A row of another document, there to show that saving document 7 leaves it alone.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CALCULATE_CONTROL (ID_GV_DOCUMENT, ID_GV_VAT_RATE, "
                                      "NET_VALUE, VAT_VALUE, GROSS_VALUE) VALUES (8, 1, 1, 0.23, 1.23)")));
    // A stored row of a rate that no longer exists is ignored on loading and gone after saving.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CALCULATE_CONTROL (ID_GV_DOCUMENT, ID_GV_VAT_RATE, "
                                      "NET_VALUE, VAT_VALUE, GROSS_VALUE) VALUES (7, 99, 5, 5, 10)")));
    vat()->setDocumentId(7);
    type(rowOf(QStringLiteral("23%")), 6, QStringLiteral("100"));
    type(rowOf(QStringLiteral("8%")), 4, QStringLiteral("1234567,89"));
    type(rowOf(QStringLiteral("0%")), 4, QStringLiteral("0,01"));
    QVERIFY(vat()->save());
    // Only the three rows with amounts are stored, not all seven rates, and the old row of rate 99
    // is gone.
    QCOMPARE(storedRows(7), 3);
    QCOMPARE(storedRows(8), 1);
    // The stored net is the rounded amount from the cell, not 100 / 1.23 in full.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral(
                 "SELECT NET_VALUE FROM GV_CALCULATE_CONTROL WHERE ID_GV_DOCUMENT=7 AND ID_GV_VAT_RATE=1")).toDouble(),
             81.30);

    // A second form has none of the typed amounts, so whatever it shows was read from the
    // database. The scoped pointer deletes it even when a check returns early.
    QScopedPointer<QWidget> again(loadWidgetForm(QStringLiteral("vattable.ui")));
    QVERIFY(again);
    auto* other = again->findChild<GVXVatTable*>(QStringLiteral("vat"));
    GVXTableBase* t = other->getPrivateTable();
    QSignalSpy sums(other, &GVXVatTable::sumChanged);
    other->setDocumentId(7);
    // Whatever cell is current, the loaded rows reach the summary.
    t->setCurrentCell(0, 3);
    other->fillTable();
    // setDocumentId() and fillTable() together report once, after all the rows are in.
    QCOMPARE(sums.count(), 1);
    // rowOf() searches the first form's table; its row numbers fit here because both forms list
    // the same rates in the same order.
    QCOMPARE(t->text(rowOf(QStringLiteral("23%")), 4), QStringLiteral("81,30"));
    QCOMPARE(t->text(rowOf(QStringLiteral("23%")), 5), QStringLiteral("18,70"));
    QCOMPARE(t->text(rowOf(QStringLiteral("23%")), 6), QStringLiteral("100,00"));
    QCOMPARE(t->text(rowOf(QStringLiteral("8%")), 5), QStringLiteral("98 765,43"));
    QCOMPARE(t->text(rowOf(QStringLiteral("8%")), 6), QStringLiteral("1 333 333,32"));
    QCOMPARE(t->text(rowOf(QStringLiteral("0%")), 6), QStringLiteral("0,01"));
    QCOMPARE(t->text(rowOf(QStringLiteral("5%")), 6), QStringLiteral("0,00"));
    // 100,00 + 1 333 333,32 + 0,01, the three saved rows.
    QCOMPARE(t->text(7, 6), QStringLiteral("1 333 433,33"));
    const QList<QVariant> last = sums.last();
    QCOMPARE(last.at(2).toDouble(), 1333433.33);

    // A document without rows changes nothing.
    other->setDocumentId(9);
    other->fillTable();
    QCOMPARE(t->text(rowOf(QStringLiteral("23%")), 6), QStringLiteral("100,00"));
}

void tst_GVXVatTable::failedSaveRollsBack_data()
{
    QTest::addColumn<bool>("outerTransaction");
    // save() has to work both when it runs its own transaction and when it runs inside one its
    // caller has already opened.
    QTest::newRow("own transaction") << false;
    QTest::newRow("edit window transaction") << true;
}

void tst_GVXVatTable::failedSaveRollsBack()
{
    QFETCH(bool, outerTransaction);
    // The document's old row, the one that has to survive the failed save.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CALCULATE_CONTROL (ID_GV_DOCUMENT, ID_GV_VAT_RATE, "
                                      "NET_VALUE, VAT_VALUE, GROSS_VALUE) VALUES (666, 1, 10, 2.3, 12.3)")));
    vat()->setDocumentId(666);
    type(rowOf(QStringLiteral("23%")), 4, QStringLiteral("500"));
    // The trigger accepts the 23% row and refuses this one, so a save that kept part of its work
    // would show in the table.
    type(rowOf(QStringLiteral("zw")), 4, QStringLiteral("40"));
    if (outerTransaction) {
        GVAppWindow::startTransaction();
        QVERIFY(!vat()->save());
        // The failed save spoils the surrounding transaction: ending it reports false, and the
        // rows checked below are the old ones.
        QVERIFY(!m_host->app()->stopTransaction());
    } else {
        QVERIFY(!vat()->save());
    }
    // One row with the old gross of 12.3 means that the typed 500 has not replaced it.
    QCOMPARE(storedRows(666), 1);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral(
                 "SELECT GROSS_VALUE FROM GV_CALCULATE_CONTROL WHERE ID_GV_DOCUMENT=666")).toDouble(),
             12.3);
}

// Another program changing the document's rows and not done yet: the save waits for it up to the
// limit, says so once under "Zapisywanie", writes nothing and keeps the typed amounts; once that
// program is done, the same save goes through.
void tst_GVXVatTable::heldRowsToldAtLimit()
{
    // The messages are counted below, so those left by earlier tests have to go first.
    GVMessageBox::clearHistory();
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CALCULATE_CONTROL (ID_GV_DOCUMENT, ID_GV_VAT_RATE, "
                                      "NET_VALUE, VAT_VALUE, GROSS_VALUE) VALUES (777, 1, 10, 2.3, 12.3)")));
    vat()->setDocumentId(777);
    const int row = rowOf(QStringLiteral("23%"));
    type(row, 4, QStringLiteral("500"));
    GVWaitLimit::setSeconds(2);
    // Puts the limit back however the test ends, as a failed check returns early and the setting
    // is not tied to this form.
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    // Starts as true so that the check for a failed save also fails if the lambda was never run.
    bool saved = true;
    QString error;
    // The lambda runs while the other change is still open, so save() meets a row it cannot have
    // yet.
    QVERIFY2(gvTestWhileHeld({QStringLiteral("UPDATE GV_CALCULATE_CONTROL SET NET_VALUE = 11 WHERE ID_GV_DOCUMENT = 777")},
                             [&] { saved = vat()->save(); }, &error),
             qPrintable(error));
    QVERIFY(!saved);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Zapisywanie"));
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    // A transaction left open here would take in the second save() below, which has to store its
    // rows by itself.
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(storedRows(777), 1);
    // 10.0 is the value from before: neither the 500 of the failed save nor the 11 of the other
    // program, whose change is not kept.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NET_VALUE FROM GV_CALCULATE_CONTROL WHERE ID_GV_DOCUMENT=777"))
                 .toDouble(),
             10.0);
    QCOMPARE(vat()->getPrivateTable()->text(row, 4), QStringLiteral("500,00"));

    GVMessageBox::clearHistory();
    QVERIFY(vat()->save());
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NET_VALUE FROM GV_CALCULATE_CONTROL WHERE ID_GV_DOCUMENT=777"))
                 .toDouble(),
             500.0);
}

GV_TEST_MAIN(tst_GVXVatTable)
#include "tst_gvxvattable.moc"
