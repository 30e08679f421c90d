/*
 * Tests the table cells for amounts, dates and text: how they format a value, open an editor,
 * answer while it is open and take its content back when it closes. Each test builds its own
 * table, so the tests share only the application window, whose system date is fixed once at the
 * start because new date cells show it. Two signs of change are told apart: reports from a live
 * editor, counted by CountingTable, and the table's valueChanged signal, expected once per
 * finished edit.
 */
#include "gvdbfield.h"
#include "gvappwindow.h"
#include "gvdatetableitem.h"
#include "gvtestenv.h"
#include "gvvarchartableitem.h"
#include "gvxcurrencyedit.h"
#include "gvxdateedit.h"
#include "gvxlineedit.h"
#include "gvxtablebase.h"
#include "qcurrencytableitem.h"

#include <QDateEdit>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

namespace {
// Counts the editors' change reports that reach the table.
class CountingTable : public GVXTableBase
{
public:
    using GVXTableBase::GVXTableBase;
    // The base version is not called, so a report only raises the counter. The valueChanged
    // signals that the tests spy on therefore do not come from here.
    void doValueChanged() override { ++reports; }
    int reports = 0;
};

} // namespace

// Qt Test runs initTestCase() first and calls a slot ending in _data before the test of the same
// name, which then runs once per row.
class tst_CellTableItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void amountTexts_data();
    void amountTexts();
    void amountSetValue_data();
    void amountSetValue();
    void amountEditing_data();
    void amountEditing();
    void amountFocusFlag();
    void amountDisabledEditor();
    void amountColour_data();
    void amountColour();
    void dateCell();
    void dateEditing();
    void textCellKeepsBlanksAndAlignment();

private:
    // Created once in initTestCase() and used by all tests of the run.
    GVAppWindow* m_app = nullptr;
};

// The date must be set before a date cell is made: dateCell() and dateEditing() expect a new cell
// to start at 2026-03-14.
void tst_CellTableItems::initTestCase()
{
    m_app = new GVAppWindow;
    GVAppWindow::set(m_app);
    m_app->setSystemDate(QDate(2026, 3, 14));
}

// "once" is the result of one pass through currency(), "grouped" that of a second pass over the
// first result. 1234567.50 first becomes "1 234567,50" and only then "1 234 567,50".
void tst_CellTableItems::amountTexts_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("once");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<double>("value");
    QTest::newRow("millions") << "1234567.50" << "1 234567,50" << "1 234 567,50" << 1234567.5;
    QTest::newRow("one decimal") << "1234.5" << "1234,50" << "1 234,50" << 1234.5;
    QTest::newRow("negative") << "-1234.56" << "-1234,56" << "-1 234,56" << -1234.56;
    // The grouping blank falls between the minus sign and the three digits; amountEditing()
    // expects the same shape in "- 250,75".
    QTest::newRow("negative small") << "-123.45" << "-123,45" << "- 123,45" << -123.45;
    QTest::newRow("amount text") << "1 234 567,50" << "1 234 567,50" << "1 234 567,50" << 1234567.5;
    QTest::newRow("leading comma") << ",5" << "0,50" << "0,50" << 0.5;
    QTest::newRow("no decimals") << "1234" << "1234,00" << "1 234,00" << 1234.0;
    // A text that already ends in a decimal point gets its comma but no zeros.
    QTest::newRow("trailing point") << "12." << "12," << "12," << 12.0;
    QTest::newRow("empty") << "" << "0,00" << "0,00" << 0.0;
}

void tst_CellTableItems::amountTexts()
{
    QFETCH(QString, in);
    QFETCH(QString, once);
    QFETCH(QString, grouped);
    QFETCH(double, value);
    QCOMPARE(QCurrencyTableItem::currency(in), once);
    // The second pass takes the output of the first, so currency() must accept its own decimal
    // comma and blanks as input.
    QCOMPARE(QCurrencyTableItem::currency(once), grouped);
    // Formatting is stable: a grouped text stays as it is.
    QCOMPARE(QCurrencyTableItem::currency(grouped), grouped);
    // Parsing has to undo the grouping, including the blank after a sign: "- 123,45" gives
    // -123.45. Text without a number gives 0.0 and no error.
    QCOMPARE(QCurrencyTableItem::getCurrency(grouped), value);
    QCOMPARE(QCurrencyTableItem::getCurrency(QStringLiteral("abc")), 0.0);
}

// The stored value is the rounded one, not the one passed in: 12.3456 with three decimals shows
// "12,346" and reads back as 12.346.
void tst_CellTableItems::amountSetValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    QTest::newRow("grouped") << 1234.5 << 2 << "1 234,50" << 1234.5;
    QTest::newRow("negative") << -1234567.891 << 2 << "-1 234 567,89" << -1234567.89;
    QTest::newRow("zero") << 0.0 << 2 << "0,00" << 0.0;
    QTest::newRow("three decimals") << 12.3456 << 3 << "12,346" << 12.346;
}

void tst_CellTableItems::amountSetValue()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    GVXTableBase t;
    t.setNumCols(1);
    t.setNumRows(1);
    // The third argument decides whether the editor is enabled, the fifth whether changes are
    // reported only on lost focus, and the last one is the number of decimals.
    auto* it = new QCurrencyTableItem(&t, GVXTableItem::OnTyping, true, QColor(0, 0, 0), false, precision);
    t.setItem(0, 0, it);
    // A cell that was never given a value shows two decimals even in the row with precision 3.
    QCOMPARE(t.text(0, 0), QStringLiteral("0,00"));
    it->setValue(value);
    QCOMPARE(t.text(0, 0), shown);
    QCOMPARE(it->getValue(), stored);
}

void tst_CellTableItems::amountEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal comma") << "1234,5" << 1234.5 << "1 234,50";
    QTest::newRow("negative") << "-250,75" << -250.75 << "- 250,75";
    QTest::newRow("empty") << "" << 0.0 << "0,00";
}

// Follows one edit from opening the editor to the closed cell, checking the value on both sides of
// the commit.
void tst_CellTableItems::amountEditing()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    CountingTable t;
    t.setNumCols(1);
    t.setNumRows(1);
    t.show();
    auto* it = new QCurrencyTableItem(&t, GVXTableItem::OnTyping);
    t.setItem(0, 0, it);
    QSignalSpy changed(&t, &GVXTableBase::valueChanged);
    t.setCurrentCell(0, 0);
    t.editCell(0, 0);
    // The cast gives null if the cell opened another kind of editor, so it is checked before use.
    auto* e = qobject_cast<GVXCurrencyEdit*>(t.cellWidget(0, 0));
    QVERIFY(e);
    QCOMPARE(it->getCurrencyEdit(), e);
    // A zero amount opens an empty editor, ready for typing.
    QCOMPARE(e->text(), QString());
    e->setText(typed);
    // In the "empty" row the editor is already empty, so setText() changes nothing and no report
    // is required.
    QVERIFY(typed.isEmpty() || t.reports > 0);
    // While editing, the cell reads the editor.
    QCOMPARE(it->getValue(), value);
    QCOMPARE(it->text(), e->text());
    QCOMPARE(it->doubleValueText().toDouble(), value);
    QTest::keyClick(e, Qt::Key_Return);
    // The editor may go away only after events are processed, hence the waiting check.
    QTRY_VERIFY(!t.cellWidget(0, 0));
    QCOMPARE(it->text(), shown);
    QCOMPARE(it->getValue(), value);
    // The live reports while typing must not add to this: one finished edit means one signal.
    QCOMPARE(changed.count(), 1);
    // The item must also let go of its editor pointer, or later reads would go to a widget that is
    // gone.
    QTRY_VERIFY(!it->getCurrencyEdit());
}

// With the focus flag set, changes to the text stay unreported until the editor loses focus: two
// changes give 0 reports, the lost focus gives 1.
void tst_CellTableItems::amountFocusFlag()
{
    CountingTable t;
    t.setNumCols(2);
    t.setNumRows(1);
    t.show();
    t.setItem(0, 0, new QCurrencyTableItem(&t, GVXTableItem::OnTyping, true, QColor(0, 0, 0), true, 2));
    t.editCell(0, 0);
    auto* e = qobject_cast<GVXCurrencyEdit*>(t.cellWidget(0, 0));
    QVERIFY(e);
    e->setText(QStringLiteral("12"));
    e->setText(QStringLiteral("123"));
    QCOMPARE(t.reports, 0);
    // The signal is emitted by hand, so the test does not depend on the window system moving the
    // focus.
    emit e->lostFocus();
    QCOMPARE(t.reports, 1);
}

// An amount cell with a disabled editor does not offer its value: 55.5 is set, yet the editor
// opens with "0,00", and taking its content back leaves the cell at 0.
void tst_CellTableItems::amountDisabledEditor()
{
    GVXTableBase t;
    t.setNumCols(1);
    t.setNumRows(1);
    t.show();
    auto* it = new QCurrencyTableItem(&t, GVXTableItem::OnTyping, false);
    t.setItem(0, 0, it);
    it->setValue(55.5);
    t.editCell(0, 0);
    auto* e = qobject_cast<GVXCurrencyEdit*>(t.cellWidget(0, 0));
    QVERIFY(e);
    QVERIFY(!e->isEnabled());
    QCOMPARE(e->text(), QStringLiteral("0,00"));
    // Called directly, so the transfer is tested without closing the editor.
    it->setContentFromEditor(e);
    QCOMPARE(it->text(), QStringLiteral("0,00"));
    QCOMPARE(it->getValue(), 0.0);
}

// Black stands for "no colour of its own": such a cell follows the palette and turns white when
// selected. Another colour, such as red, is kept in both states.
void tst_CellTableItems::amountColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("red") << QColor(255, 0, 0) << false << QColor(255, 0, 0);
    QTest::newRow("red selected") << QColor(255, 0, 0) << true << QColor(255, 0, 0);
    QTest::newRow("black uses palette") << QColor(0, 0, 0) << false << QColor(Qt::black);
    QTest::newRow("black selected uses palette") << QColor(0, 0, 0) << true << QColor(Qt::white);
}

void tst_CellTableItems::amountColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, selected);
    QFETCH(QColor, expected);
    GVXTableBase t;
    // The item lives on the stack and is not placed in the table with setItem(); it is declared
    // after the table and so destroyed before it.
    QCurrencyTableItem it(&t, GVXTableItem::OnTyping, true, colour, false, 2);
    it.setValue(8888.88);
    // Antialiased glyph edges blend; the darkest/most saturated pixel carries the pen colour.
    QImage img(120, 24, QImage::Format_ARGB32);
    QPalette pal;
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, Qt::blue);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    // Grey is neither a background nor an expected text colour, so a matching pixel must come from
    // paint().
    img.fill(Qt::gray);
    QPainter p(&img);
    // The search below compares colours exactly, so blended glyph edges have to be switched off
    // here and in the font.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont f = p.font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    it.paint(&p, pal, QRect(0, 0, 120, 24), selected);
    p.end();
    // The expected colour must differ from the background, or any background pixel would pass as
    // text. For selected black the search is for white on blue.
    const QColor bg = selected ? QColor(Qt::blue) : QColor(Qt::white);
    bool found = false;
    for (int x = 0; x < img.width() && !found; ++x)
        for (int y = 0; y < img.height() && !found; ++y)
            if (img.pixelColor(x, y) == expected && expected != bg)
                found = true;
    QVERIFY2(found, "text not painted in the expected colour");
}

// A date cell keeps two things: the text it shows, read by shownDate(), and the date last set as a
// value, read by getValue().
void tst_CellTableItems::dateCell()
{
    GVXTableBase t;
    t.setNumCols(1);
    t.setNumRows(1);
    auto* it = new GVDateTableItem(&t, GVXTableItem::WhenCurrent);
    t.setItem(0, 0, it);
    QCOMPARE(t.text(0, 0), QStringLiteral("2026-03-14"));
    QCOMPARE(it->getValue(), QDate(2026, 3, 14));
    // setText() changes only the shown date, so getValue() still gives the starting date.
    // setValue() below moves both.
    it->setText(QStringLiteral("2024-02-29"));
    QCOMPARE(it->shownDate(), QDate(2024, 2, 29));
    QCOMPARE(it->getValue(), QDate(2026, 3, 14));
    it->setValue(QDate(2025, 12, 31));
    QCOMPARE(t.text(0, 0), QStringLiteral("2025-12-31"));
    QCOMPARE(it->getValue(), QDate(2025, 12, 31));
    // Only the ISO form is understood: this text gives an invalid shown date, while the value
    // stays at 2025-12-31.
    it->setText(QStringLiteral("31.12.2025"));
    QVERIFY(!it->shownDate().isValid());
    QCOMPARE(it->getValue(), QDate(2025, 12, 31));
}

// Unlike setText() in dateCell(), an edit through the editor does change the value, both while the
// editor is open and after it closes.
void tst_CellTableItems::dateEditing()
{
    CountingTable t;
    t.setNumCols(2);
    t.setNumRows(1);
    t.show();
    auto* it = new GVDateTableItem(&t, GVXTableItem::WhenCurrent);
    t.setItem(0, 1, it);
    QSignalSpy changed(&t, &GVXTableBase::valueChanged);
    // Starts in the other column, so that the next call really changes the current cell and opens
    // the editor.
    t.setCurrentCell(0, 0);
    t.setCurrentCell(0, 1); // a date cell opens its editor when it becomes current
    auto* e = qobject_cast<GVXDateEdit*>(t.cellWidget(0, 1));
    QVERIFY(e);
    QCOMPARE(e->date(), QDate(2026, 3, 14));
    e->setDate(QDate(2026, 4, 1));
    QVERIFY(t.reports > 0);
    QCOMPARE(it->getValue(), QDate(2026, 4, 1));
    // Leaving the cell ends the edit; no key press is needed.
    t.setCurrentCell(0, 0);
    QTRY_VERIFY(!t.cellWidget(0, 1));
    QCOMPARE(it->text(), QStringLiteral("2026-04-01"));
    QCOMPARE(it->shownDate(), QDate(2026, 4, 1));
    QCOMPARE(it->getValue(), QDate(2026, 4, 1));
    QCOMPARE(changed.count(), 1);
}

// Blanks at both ends must survive the editor and the commit, so nothing on the way may trim the
// text.
void tst_CellTableItems::textCellKeepsBlanksAndAlignment()
{
    CountingTable t;
    t.setNumCols(1);
    t.setNumRows(1);
    t.show();
    auto* it = new GVVarCharTableItem(&t, GVXTableItem::OnTyping, true, Qt::AlignRight | Qt::AlignVCenter);
    t.setItem(0, 0, it);
    QCOMPARE(t.text(0, 0), QString());
    t.editCell(0, 0);
    auto* e = qobject_cast<GVXLineEdit*>(t.cellWidget(0, 0));
    QVERIFY(e);
    QVERIFY(e->alignment() & Qt::AlignRight);
    e->setText(QStringLiteral("  ul. Długa 5  "));
    QVERIFY(t.reports > 0);
    QCOMPARE(it->text(), QStringLiteral("  ul. Długa 5  "));
    QTest::keyClick(e, Qt::Key_Return);
    QTRY_VERIFY(!t.cellWidget(0, 0));
    QCOMPARE(t.text(0, 0), QStringLiteral("  ul. Długa 5  "));
}

// The moc output is included below because the class with Q_OBJECT is defined in this .cpp and not
// in a header.
GV_TEST_MAIN(tst_CellTableItems)
#include "tst_celltableitems.moc"
