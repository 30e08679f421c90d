/*
 * Checks the static text conversions of GVXVatTable on tables of inputs, then sends one amount
 * through the widgets that show amounts and requires the same text and value from them.
 * initTestCase() builds the database, host, table description and form once, and the tests share
 * them. The conversion tests need none of that; samePlaces() uses the database and the form, so it
 * replaces the stored record and the typed amount for each data row.
 */
#include "gvappwindow.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldid.h"
#include "gvdbtable.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvxcurrencyedit.h"
#include "gvxdatatable.h"
#include "gvxtablebase.h"
#include "gvxvattable.h"
#include "qcurrencytableitem.h"
#include "widgetforms.h"

#include <QSqlError>
#include <QSqlQuery>

// Amount texts ("1 234,50"): the four conversions, and the same texts and values wherever amounts
// are written or read: record list, amount editor, amount cell, VAT table, money text.
class tst_GVXAmountText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void formats_data();
    void formats();
    void twoPassesEqualOne_data();
    void twoPassesEqualOne();
    void reads_data();
    void reads();
    void samePlaces_data();
    void samePlaces();

private:
    // Null until initTestCase() sets them. Deleting null does nothing, so cleanup also works after
    // a setup that stopped early.
    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    GVDbTable* m_table = nullptr;
    QWidget* m_form = nullptr;
};

void tst_GVXAmountText::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE GV_AMOUNTS (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT NUMERIC(15,2), VERSION NUMERIC(15,2))")));
    m_host = new GVTestHost;
    m_table = new GVDbTable(QStringLiteral("GV_AMOUNTS"), QStringLiteral("Kwoty"));
    GVDbField* id = new GVDbFieldId;
    GVDbField* amount = new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota"));
    for (GVDbField* f : {id, amount}) {
        f->setShowFind(1);
        m_table->addField(f);
    }
    m_form = loadWidgetForm(QStringLiteral("amounts.ui"));
    QVERIFY(m_form);
    auto* list = m_form->findChild<GVXDataTable*>(QStringLiteral("selector"));
    QVERIFY(list);
    list->setSqlCursor(new GVSqlSelectCursor(m_table), false, true);
    // samePlaces() reads the amount from model column 0, so a column added before this one would
    // break it.
    list->addColumn(QStringLiteral("GV_AMOUNTS.AMOUNT"), QStringLiteral("Kwota"), 90);
    m_form->show();
    // samePlaces() opens a cell editor in this form and sends it keys, so the window must be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void tst_GVXAmountText::cleanupTestCase()
{
    // Deleted in reverse order of creation: the form's list was given a cursor built on m_table,
    // and the database goes last.
    delete m_form;
    delete m_table;
    delete m_host;
    delete m_db;
}

void tst_GVXAmountText::formats_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("onePass");
    QTest::addColumn<QString>("grouped");
    // One pass turns the point into a comma, but may group only part of the digits: "1 234567,50".
    // currency2() gives the fully grouped "1 234 567,50".
    QTest::newRow("millions") << "1234567.50" << "1 234567,50" << "1 234 567,50";
    QTest::newRow("one decimal") << "1234.5" << "1234,50" << "1 234,50";
    QTest::newRow("hundreds") << "123.45" << "123,45" << "123,45";
    QTest::newRow("negative thousands") << "-1234.56" << "-1234,56" << "-1 234,56";
    // The sign takes a digit's place in the grouping, so "-123" counts as four characters and gets
    // a blank after the minus.
    QTest::newRow("sign counts as a digit") << "-123.45" << "-123,45" << "- 123,45";
    // currency() leaves a finished amount text alone, while currency2() adds one more blank before
    // the comma. currency2() is therefore for number texts with a point, not for texts already
    // formatted.
    QTest::newRow("amount text") << "1 234 567,50" << "1 234 567,50" << "1 234 567 ,50";
    QTest::newRow("ungrouped amount text") << "1234,50" << "1 234,50" << "1 234 ,50";
    QTest::newRow("negative amount text") << "-123,45" << "- 123,45" << "- 123 ,45";
    QTest::newRow("short amount text") << "12,5" << "12,50" << "1 2,50";
    QTest::newRow("no integer part") << ",5" << "0,50" << "0,50";
    QTest::newRow("whole number") << "1234" << "1234,00" << "1 234,00";
    // After a trailing point no zeros are added, unlike "1234", which gains ",00".
    QTest::newRow("trailing point") << "12." << "12," << "12,";
    QTest::newRow("empty") << "" << "0,00" << "0,00";
}

void tst_GVXAmountText::formats()
{
    QFETCH(QString, input);
    QFETCH(QString, onePass);
    QFETCH(QString, grouped);
    QCOMPARE(GVXVatTable::currency(input), onePass);
    QCOMPARE(GVXVatTable::currency2(input), grouped);
}

void tst_GVXAmountText::twoPassesEqualOne_data()
{
    QTest::addColumn<double>("value");
    // Positive and negative values of the same size are paired because the sign affects grouping:
    // 123.0 stays "123,00", while -123.0 becomes "- 123,00".
    for (double v : {0.0, 0.5, 12.34, -12.34, 123.0, -123.0, 1234.5, -1234.5, 123456.78, -123456.78, 1234567.5,
                     -99999999.99})
        QTest::newRow(qPrintable(QString::number(v, 'f', 2))) << v;
}

void tst_GVXAmountText::twoPassesEqualOne()
{
    QFETCH(double, value);
    // A plain %1 ignores the locale, so the decimal sign is a point on any system.
    const QString number = QStringLiteral("%1").arg(value, 0, 'f', 2);
    // For 1234.5 the steps are "1234.50", then "1234,50", then "1 234,50", which currency2() must
    // reach in one call.
    const QString twice = GVXVatTable::currency(GVXVatTable::currency(number));
    QCOMPARE(twice, GVXVatTable::currency2(number));
    // An amount text stays as it is.
    QCOMPARE(GVXVatTable::currency(twice), twice);
    // QCOMPARE on doubles allows a tiny relative difference, but against 0.0 it accepts nothing
    // except zero.
    QCOMPARE(GVXVatTable::getCurrency(twice), value);
}

void tst_GVXAmountText::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("numberText");
    QTest::newRow("amount text") << "1 234,50" << 1234.5 << "1234.50";
    // Blanks are dropped even between the sign and the digits, and the comma becomes a point.
    QTest::newRow("blank after sign") << "- 1 234,50" << -1234.5 << "-1234.50";
    QTest::newRow("number text") << "1234567.50" << 1234567.5 << "1234567.50";
    // Unreadable text has the value 0, yet textFromCurrency() hands it back unchanged. Its result
    // is thus not always a number.
    QTest::newRow("letters") << "abc" << 0.0 << "abc";
    QTest::newRow("empty") << "" << 0.0 << "";
}

void tst_GVXAmountText::reads()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, numberText);
    QCOMPARE(GVXVatTable::getCurrency(text), value);
    QCOMPARE(GVXVatTable::textFromCurrency(text), numberText);
}

void tst_GVXAmountText::samePlaces_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("zero") << "0" << true << "0,00" << 0.0;
    // The double nearest to 0.005 lies slightly above it, so two decimals give 0.01. The value
    // read back is the rounded one, not the input.
    QTest::newRow("half a grosz") << "0.005" << true << "0,01" << 0.01;
    QTest::newRow("negative") << "-12.3" << true << "-12,30" << -12.3;
    QTest::newRow("thousands") << "1234.5" << true << "1 234,50" << 1234.5;
    QTest::newRow("millions") << "1234567.89" << true << "1 234 567,89" << 1234567.89;
    QTest::newRow("amount text") << "1 234,50" << false << "1 234,50" << 1234.5;
    QTest::newRow("ungrouped text") << "1234,5" << false << "1 234,50" << 1234.5;
    QTest::newRow("letters") << "abc" << false << "0,00" << 0.0;
    QTest::newRow("empty") << "" << false << "0,00" << 0.0;
}

void tst_GVXAmountText::samePlaces()
{
    QFETCH(QString, input);
    QFETCH(bool, isNumber);
    QFETCH(QString, text);
    QFETCH(double, value);
    // What a place is given: a double for numbers, the text as typed otherwise.
    const double given = isNumber ? input.toDouble() : GVXVatTable::getCurrency(input);

    // Record list: the stored amount as the list shows it.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_AMOUNTS")));
    // Built without a database argument, so it runs on Qt's default connection.
    QSqlQuery ins;
    ins.prepare(QStringLiteral("INSERT INTO GV_AMOUNTS (ID, AMOUNT) VALUES (1, ?)"));
    // Rounded to the two decimals of the AMOUNT column before it is bound: 0.005 is stored as
    // 0.01.
    ins.addBindValue(QStringLiteral("%1").arg(GVAppWindow::round(given), 0, 'f', 2));
    QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));
    auto* list = m_form->findChild<GVXDataTable*>(QStringLiteral("selector"));
    // The list is shared between data rows, so it must read the table again to drop the previous
    // amount.
    list->refresh();
    QCOMPARE(list->numRows(), 1);
    QCOMPARE(list->model()->index(0, 0).data().toString(), text);
    QCOMPARE(GVXDataTable::amountText(given), text);

    // Amount editor: written from a double, read from its text.
    auto* editor = m_form->findChild<GVXCurrencyEdit*>(QStringLiteral("editor"));
    QVERIFY(editor);
    if (isNumber) {
        editor->setValue(given);
    } else {
        editor->setText(input);
        QCOMPARE(editor->getValue(), value);
        // Writing the value back formats the typed text: "1234,5" is read as 1234.5 and shown as
        // "1 234,50", while "abc" is read as 0 and shown as "0,00".
        editor->setValue(editor->getValue());
    }
    QCOMPARE(editor->text(), text);
    QCOMPARE(editor->getValue(), value);

    // Amount cell: the same.
    GVXTableBase cells;
    cells.setNumCols(1);
    cells.setNumRows(1);
    auto* cell = new QCurrencyTableItem(&cells, GVXTableItem::OnTyping);
    cells.setItem(0, 0, cell);
    if (isNumber) {
        cell->setValue(given);
    } else {
        cell->setText(input);
        QCOMPARE(cell->getValue(), value);
        cell->setValue(cell->getValue());
    }
    QCOMPARE(cell->text(), text);
    QCOMPARE(cell->getValue(), value);
    QCOMPARE(QCurrencyTableItem::getCurrency(text), value);
    QCOMPARE(QCurrencyTableItem::currency2(QStringLiteral("%1").arg(given, 0, 'f', 2)), text);

    // VAT table: typed into the net cell of a 0% rate, the gross cell shows the amount.
    auto* vat = m_form->findChild<GVXVatTable*>(QStringLiteral("vat"));
    QVERIFY(vat);
    GVXTableBase* t = vat->getPrivateTable();
    int row = -1;
    // Stops at the first match and leaves out the table's last row. Column 2 holds the rate; at 0%
    // gross equals net, so the typed amount can be compared directly.
    for (int r = 0; r < t->numRows() - 1 && row < 0; ++r)
        if (t->text(r, 2) == QLatin1String("0%"))
            row = r;
    QVERIFY(row >= 0);
    t->setCurrentCell(row, 4);
    t->editCell(row, 4);
    auto* e = qobject_cast<GVXCurrencyEdit*>(t->cellWidget(row, 4));
    QVERIFY(e);
    // Numbers are typed with a decimal comma and no grouping, so 1234.5 goes in as "1234,50". Text
    // inputs go in as they are.
    e->setText(isNumber ? QStringLiteral("%1").arg(given, 0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                        : input);
    QTest::keyClick(e, Qt::Key_Return);
    // The gross cell is read once the editor has closed, since closing may need the event loop.
    QTRY_VERIFY(!t->cellWidget(row, 4));
    QCOMPARE(t->text(row, 6), text);
    QCOMPARE(GVXVatTable::getCurrency(t->text(row, 6)), value);

    // Money text of the application window.
    QCOMPARE(GVAppWindow::doubleToMoney2(given), text);
}

GV_TEST_MAIN(tst_GVXAmountText)
#include "tst_gvxamounttext.moc"
