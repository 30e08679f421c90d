/*
 * Types barcodes into a GVXWarehouseLaserEdit and checks what it reports: done with the code, done
 * with the id of the GV_WAREHOUSE row or -1, and a message box for an unknown code if warnings are
 * on. Unlike a test with a form of its own, all tests here share one form, one edit and three
 * inserted goods. init() therefore clears the text, turns warnings on again and empties the
 * message history before each test and data row.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvxwarehouselaseredit.h"
#include "widgetforms.h"

#include <QSignalSpy>
#include <QSqlQuery>

// The barcode lookup edit as a scanner drives it: a code typed and Return, looked up in
// GV_WAREHOUSE, the code left selected for the next scan.
class tst_GVXWarehouseLaserEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void scan_data();
    void scan();
    void emptyReturnDoesNothing();
    void twoScans();
    void dataItem();

private:
    void scanCode(const QString& code);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    QWidget* m_form = nullptr;
    // Owned by m_form, so it is not deleted on its own.
    GVXWarehouseLaserEdit* m_edit = nullptr;
    // Barcode to the ID the database gave its row, so that no test assumes particular numbers.
    QMap<QString, int> m_ids;
};

void tst_GVXWarehouseLaserEdit::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_host = new GVTestHost;
    for (const QString& code : {QStringLiteral("5901234123457"), QStringLiteral("O'HARA-1"),
                                QStringLiteral("4006381333931")}) {
        QSqlQuery q;
        // Bound values let O'HARA-1 go in without any quoting, and RETURNING hands back the new ID
        // as a result row, which next() must reach before it can be read.
        q.prepare(QStringLiteral("INSERT INTO GV_WAREHOUSE (BARCODE, NAME) VALUES (?, ?) RETURNING ID"));
        q.addBindValue(code);
        q.addBindValue(QStringLiteral("Towar ") + code);
        QVERIFY(q.exec() && q.next());
        m_ids.insert(code, q.value(0).toInt());
    }
    m_form = loadWidgetForm(QStringLiteral("laseredit.ui"));
    QVERIFY(m_form);
    m_edit = m_form->findChild<GVXWarehouseLaserEdit*>(QStringLiteral("scanner"));
    QVERIFY(m_edit);
    // The form as loaded has warnings on; init() sets the same before each test.
    QVERIFY(m_edit->getShowWarning());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void tst_GVXWarehouseLaserEdit::cleanupTestCase()
{
    delete m_form;
    delete m_host;
    delete m_db;
}

void tst_GVXWarehouseLaserEdit::init()
{
    m_edit->clear();
    m_edit->setShowWarning(true);
    GVMessageBox::clearHistory();
}

void tst_GVXWarehouseLaserEdit::scanCode(const QString& code)
{
    m_edit->setFocus();
    QTest::keyClicks(m_edit, code);
    QTest::keyClick(m_edit, Qt::Key_Return);
}

void tst_GVXWarehouseLaserEdit::scan_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("showWarning");
    QTest::addColumn<bool>("found");
    QTest::newRow("known") << "5901234123457" << true << true;
    QTest::newRow("apostrophe") << "O'HARA-1" << true << true;
    QTest::newRow("unknown with warning") << "1111111111111" << true << false;
    QTest::newRow("unknown without warning") << "1111111111111" << false << false;
    // The whole text is compared as one barcode, quotes included, so it matches no row.
    QTest::newRow("quote trick is only a code") << "x' OR '1'='1" << true << false;
}

void tst_GVXWarehouseLaserEdit::scan()
{
    QFETCH(QString, code);
    QFETCH(bool, showWarning);
    QFETCH(bool, found);
    m_edit->setShowWarning(showWarning);
    // done exists with a text and with an int, so each use has to pick its overload.
    QSignalSpy codes(m_edit, qOverload<const QString&>(&GVXWarehouseLaserEdit::done));
    QSignalSpy ids(m_edit, qOverload<int>(&GVXWarehouseLaserEdit::done));
    // Holds how many message boxes there were when done reported the id; -1 means it never did. It
    // shows that the warning comes before the id, which counting afterwards could not tell.
    int boxesBeforeId = -1;
    connect(m_edit, qOverload<int>(&GVXWarehouseLaserEdit::done), this,
            [&boxesBeforeId] { boxesBeforeId = int(GVMessageBox::history().size()); });
    scanCode(code);
    // The lambda refers to a local variable while the edit lives on, so the connection must end
    // before any check below can return early.
    disconnect(m_edit, qOverload<int>(&GVXWarehouseLaserEdit::done), this, nullptr);
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.first().at(0).toString(), code);
    QCOMPARE(ids.count(), 1);
    // -1 tells the receiver that no goods have this code.
    QCOMPARE(ids.first().at(0).toInt(), found ? m_ids.value(code) : -1);
    const int boxes = (!found && showWarning) ? 1 : 0;
    QCOMPARE(boxesBeforeId, boxes);
    if (boxes) {
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie ma takiego towaru."));
    }
    QCOMPARE(m_edit->text(), code);
    QCOMPARE(m_edit->selectedText(), code);
}

void tst_GVXWarehouseLaserEdit::emptyReturnDoesNothing()
{
    QSignalSpy codes(m_edit, qOverload<const QString&>(&GVXWarehouseLaserEdit::done));
    QSignalSpy ids(m_edit, qOverload<int>(&GVXWarehouseLaserEdit::done));
    // With no text there is neither a lookup nor a warning, even though warnings are on.
    QTest::keyClick(m_edit, Qt::Key_Return);
    QCOMPARE(codes.count(), 0);
    QCOMPARE(ids.count(), 0);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVXWarehouseLaserEdit::twoScans()
{
    QSignalSpy codes(m_edit, qOverload<const QString&>(&GVXWarehouseLaserEdit::done));
    QSignalSpy ids(m_edit, qOverload<int>(&GVXWarehouseLaserEdit::done));
    // Only this scan sets the focus; the next code is typed straight away and relies on the
    // selection that Return leaves.
    scanCode(QStringLiteral("5901234123457"));
    // The second scan replaces the selected first code instead of adding to it.
    QTest::keyClicks(m_edit, QStringLiteral("4006381333931"));
    QTest::keyClick(m_edit, Qt::Key_Return);
    QCOMPARE(codes.count(), 2);
    QCOMPARE(codes.at(1).at(0).toString(), QStringLiteral("4006381333931"));
    QCOMPARE(ids.at(0).at(0).toInt(), m_ids.value(QStringLiteral("5901234123457")));
    QCOMPARE(ids.at(1).at(0).toInt(), m_ids.value(QStringLiteral("4006381333931")));
    QCOMPARE(m_edit->text(), QStringLiteral("4006381333931"));
    // The focus slot selects too, so a scan after it replaces the code.
    m_edit->deselect();
    // The edit was given the focus by scanCode() and has not lost it since, so the selection has
    // to come from the call itself.
    m_edit->setFocus();
    QCOMPARE(m_edit->selectedText(), QStringLiteral("4006381333931"));
}

void tst_GVXWarehouseLaserEdit::dataItem()
{
    GVDataItem* item = gvDataItem(m_edit);
    QVERIFY(item);
    item->setDataValue(QStringLiteral(" 123 "));
    // The blanks around the value are gone when it is read back.
    QCOMPARE(item->dataValue().toString(), QStringLiteral("123"));
    item->setDataReadOnly(true);
    QVERIFY(m_edit->isReadOnly());
    item->setDataReadOnly(false);
    QVERIFY(!item->isDataReadOnly());
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here as
// well.
GV_TEST_MAIN(tst_GVXWarehouseLaserEdit)
#include "tst_gvxwarehouselaseredit.moc"
