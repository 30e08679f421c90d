/*
 * Tests the form editors on their own, in memory: binding to a GVDbField, text and length rules,
 * number and time formatting, and keyboard and mouse handling in the popup calendar. The two
 * binding tests run the same steps over several widget classes: makeEditor() turns a class name
 * into an Editor, whose closures read, edit and rebind the widget without the test knowing its
 * type. A QSignalSpy on GVDbField::changeValue then shows what the field heard, and it is attached
 * after binding so that only later changes count. The other tests build one widget directly and
 * compare its text, value or signals. Message boxes are checked through GVMessageBox's shared
 * history, which has to be cleared before the step under test.
 */
#include "gvdbfield.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvxcheckbox.h"
#include "gvxcombobox.h"
#include "gvxcurrencyedit.h"
#include "gvxdateedit.h"
#include "gvxlineedit.h"
#include "gvxspinbox.h"
#include "gvxtextedit.h"
#include "gvxtimeedit.h"
#include "popupcalendar.h"

#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {
// Builds a bound widget of the given class; the value shown comes back through read().
struct Editor {
    // Stays null when makeEditor() does not know the class name. Nobody inside Editor deletes it:
    // the test wraps it in a QScopedPointer.
    QWidget* widget = nullptr;
    // Like the other closures, it holds the bare widget pointer, so it may be called only while
    // the widget lives.
    std::function<QVariant()> read;
    std::function<void()> userEdit;   // changes the value as a user would
    // Binds the same widget to the same field again. Left empty by the branches of makeEditor()
    // and filled in at its end.
    std::function<void()> rebind;
};

Editor makeEditor(const QString& cls, GVDbField* f)
{
    Editor e;
    // A generic lambda, because setDbField() is called on the concrete class: each use below
    // creates a closure for one widget type. It copies the pointers, so the closure outlives this
    // function.
    auto rebindOf = [f](auto* w) { return [w, f] { w->setDbField(f, nullptr); }; };
    if (cls == "GVXLineEdit") {
        auto* w = new GVXLineEdit;
        w->setDbField(f, nullptr);
        // Two keys mean more than one change of the text, which is why bindingTwicePushesOnce()
        // presses a single key for this class instead.
        e = {w, [w] { return QVariant(w->text()); }, [w] { QTest::keyClicks(w, "xy"); }, {}};
    } else if (cls == "GVXTextEdit") {
        auto* w = new GVXTextEdit;
        w->setDbField(f, nullptr);
        e = {w, [w] { return QVariant(w->text()); }, [w] { QTest::keyClicks(w->viewport(), "xy"); }, {}};
    } else if (cls == "GVXCheckBox") {
        auto* w = new GVXCheckBox;
        w->setDbField(f, nullptr);
        e = {w, [w] { return QVariant(w->isChecked()); }, [w] { w->click(); }, {}};
    } else if (cls == "GVXSpinBox") {
        auto* w = new GVXSpinBox;
        w->setDbField(f, nullptr);
        e = {w, [w] { return QVariant(w->value()); }, [w] { w->stepUp(); }, {}};
    } else if (cls == "GVXDateEdit") {
        auto* w = new GVXDateEdit;
        w->setDbField(f, nullptr);
        // The edit goes through the inner QDateEdit, as a user's would. In echoRule() it starts at
        // 29 February 2024 and so gives 1 March 2024.
        e = {w, [w] { return QVariant(w->date()); }, [w] { w->dateEdit()->setDate(w->date().addDays(1)); }, {}};
    } else if (cls == "GVXTimeEdit") {
        auto* w = new GVXTimeEdit;
        w->setDbField(f, nullptr);
        // The edit starts at the current time: in the last hour of the day a step up cannot change it.
        e = {w, [w] { return QVariant(w->timeText()); }, [w] { w->stepBy(QTime::currentTime().hour() >= 23 ? -1 : 1); }, {}};
    } else if (cls == "GVXCurrencyEdit") {
        auto* w = new GVXCurrencyEdit;
        w->setDbField(f, nullptr);
        // Any amount other than the one echoRule() has set before (-1234.5) would do: the test
        // needs the edit to change the value.
        e = {w, [w] { return QVariant(w->getValue()); }, [w] { w->setValue(12.5); }, {}};
    }
    if (e.widget) {
        QWidget* w = e.widget;
        // Editor keeps only a QWidget*, so the casts recover the type rebindOf() needs. They are
        // not exclusive: should a widget match two classes, the later line wins.
        if (auto* x = qobject_cast<GVXLineEdit*>(w)) e.rebind = rebindOf(x);
        if (auto* x = qobject_cast<GVXTextEdit*>(w)) e.rebind = rebindOf(x);
        if (auto* x = qobject_cast<GVXCheckBox*>(w)) e.rebind = rebindOf(x);
        if (auto* x = qobject_cast<GVXSpinBox*>(w)) e.rebind = rebindOf(x);
        if (auto* x = qobject_cast<GVXDateEdit*>(w)) e.rebind = rebindOf(x);
        if (auto* x = qobject_cast<GVXTimeEdit*>(w)) e.rebind = rebindOf(x);
        if (auto* x = qobject_cast<GVXCurrencyEdit*>(w)) e.rebind = rebindOf(x);
    }
    return e;
}
} // namespace

// Every slot builds its own fields and widgets, so the order of the tests does not matter. What
// they do share is global: the message box history, cleared before use, and the application font,
// put back by calendarFont().
class tst_GVXEditors : public QObject
{
    Q_OBJECT
private slots:
    void echoRule_data();
    void echoRule();
    void bindingTwicePushesOnce_data();
    void bindingTwicePushesOnce();
    void lineEditFilter();
    void textEditLength_data();
    void textEditLength();
    void textEditKeepsMarkup();
    void textEditCountsCharacters();
    void comboSetValue_data();
    void comboSetValue();
    void timeEditText_data();
    void timeEditText();
    void dateEditNoDate();
    void dateEditEnabled();
    void currencyTyping_data();
    void currencyTyping();
    void currencyLimits();
    void currencyFocusOut();
    void currencyPushesDouble();
    void calendarKeys_data();
    void calendarKeys();
    void calendarClicks();
    void calendarFont_data();
    void calendarFont();
};

void tst_GVXEditors::echoRule_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QVariant>("codeValue");
    QTest::addColumn<QVariant>("shown");
    QTest::newRow("line edit") << "GVXLineEdit" << QVariant("Zażółć") << QVariant("Zażółć");
    QTest::newRow("text edit") << "GVXTextEdit" << QVariant("a\nb") << QVariant("a\nb");
    QTest::newRow("check box") << "GVXCheckBox" << QVariant(true) << QVariant(true);
    QTest::newRow("spin box") << "GVXSpinBox" << QVariant(42) << QVariant(42);
    QTest::newRow("date edit") << "GVXDateEdit" << QVariant(QDate(2024, 2, 29)) << QVariant(QDate(2024, 2, 29));
    // Shown to whole seconds: the .250 is dropped, so the value read back differs from the one
    // set.
    QTest::newRow("time edit") << "GVXTimeEdit" << QVariant("12:30:45.250") << QVariant("12:30:45");
    QTest::newRow("currency") << "GVXCurrencyEdit" << QVariant(-1234.5) << QVariant(-1234.5);
}

// A value set in code (empty name) is shown and then announced once more under the field's name;
// a user edit is announced once and the widget keeps it.
void tst_GVXEditors::echoRule()
{
    QFETCH(QString, cls);
    QFETCH(QVariant, codeValue);
    QFETCH(QVariant, shown);
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    Editor e = makeEditor(cls, &f);
    QVERIFY(e.widget);
    // Declared after the field, so the widget is destroyed first and never outlives the field it
    // is bound to.
    QScopedPointer<QWidget> guard(e.widget);
    QCOMPARE(f.widget(), e.widget);
    QSignalSpy spy(&f, &GVDbField::changeValue);

    f.setValue(codeValue, QString(), nullptr);
    QCOMPARE(e.read(), shown);
    QCOMPARE(spy.count(), 2);
    QStringList names{spy.at(0).at(1).toString(), spy.at(1).at(1).toString()};
    // The widget answers from inside the field's own signal, so its "COL" may be recorded before
    // the empty name that caused it. Sorting makes the check independent of that order.
    names.sort();
    QCOMPARE(names, QStringList({"", "COL"}));

    spy.clear();
    e.userEdit();
    const QVariant edited = e.read();
    QVERIFY(edited != shown);
    // At least one, not exactly one: the "xy" typed into the text widgets arrives as separate
    // changes.
    QCOMPARE(spy.count() >= 1, true);
    for (const auto& call : spy)
        QCOMPARE(call.at(1).toString(), QString("COL"));
    QCOMPARE(e.read(), edited);
}

// The text edit is not listed here; textEditLength() binds it twice and counts its warnings
// instead.
void tst_GVXEditors::bindingTwicePushesOnce_data()
{
    QTest::addColumn<QString>("cls");
    QTest::newRow("line edit") << "GVXLineEdit";
    QTest::newRow("check box") << "GVXCheckBox";
    QTest::newRow("spin box") << "GVXSpinBox";
    QTest::newRow("date edit") << "GVXDateEdit";
    QTest::newRow("time edit") << "GVXTimeEdit";
}

// Forms rebind their widgets on every load; each edit must still reach the field once.
void tst_GVXEditors::bindingTwicePushesOnce()
{
    QFETCH(QString, cls);
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    Editor e = makeEditor(cls, &f);
    QScopedPointer<QWidget> guard(e.widget);
    // With the binding in makeEditor() this makes three. If each one added its own connection, a
    // single edit would be announced three times.
    e.rebind();
    e.rebind();
    QSignalSpy spy(&f, &GVDbField::changeValue);
    if (cls == "GVXLineEdit")
        QTest::keyClick(e.widget, Qt::Key_A);
    else
        e.userEdit();
    QCOMPARE(spy.count(), 1);
}

// The filter works on reading only: getText() turns the inner tab into a space and strips the
// ends, giving "a b", while the field receives the text exactly as set. With the filter switched
// off, getText() returns the raw text, so nothing was lost.
void tst_GVXEditors::lineEditFilter()
{
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    GVXLineEdit w;
    w.setDbField(&f, nullptr);
    QSignalSpy spy(&f, &GVDbField::changeValue);
    w.setText("  a\tb\n");
    QCOMPARE(w.getText(), QString("a b"));
    QCOMPARE(spy.last().at(0).toString(), QString("  a\tb\n"));
    QCOMPARE(w.staticValidate(), 0);
    w.setStringFilter(nullptr, false);
    QCOMPARE(w.getText(), QString("  a\tb\n"));
}

void tst_GVXEditors::textEditLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("warnings");
    QTest::newRow("no limit") << -1 << "abcdef" << "abcdef" << 0;
    // Zero is a real limit that refuses the first letter; only -1 means no limit.
    QTest::newRow("zero") << 0 << "a" << "" << 1;
    QTest::newRow("exact") << 3 << "abc" << "abc" << 0;
    // "abc" fits, "d" is refused and warned about once.
    QTest::newRow("one over") << 3 << "abcd" << "abc" << 1;
}

void tst_GVXEditors::textEditLength()
{
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(int, warnings);
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    f.setLength(length);
    GVXTextEdit w;
    w.setDbField(&f, nullptr);
    // Bound twice on purpose: a doubled connection would show as a second warning for one refused
    // key.
    w.setDbField(&f, nullptr);
    GVMessageBox::clearHistory();
    QTest::keyClicks(w.viewport(), typed);
    QCOMPARE(w.text(), kept);
    QCOMPARE(GVMessageBox::history().size(), warnings);
    if (warnings) {
        QCOMPARE(GVMessageBox::last().caption, QString("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, QString("Wprowadzony tekst jest zbyt dlugi\n"
                                                    "Pole: Kolumna, dopuszczalna liczba znaków: %1.")
                                                .arg(length));
    }
}

// The limit counts characters, not QChars. This emoji takes two QChars, so three of them have a
// QString size of 6 and must still fit a length of 3. The fourth is refused whole, without leaving
// half a pair behind.
void tst_GVXEditors::textEditCountsCharacters()
{
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    f.setLength(3);
    GVXTextEdit w;
    w.setDbField(&f, nullptr);
    GVMessageBox::clearHistory();
    const QString emoji = QStringLiteral("\U0001F600");
    w.insertPlainText(emoji.repeated(3));
    QCOMPARE(w.text(), emoji.repeated(3));
    QCOMPARE(GVMessageBox::history().size(), 0);
    w.insertPlainText(emoji);
    QCOMPARE(w.text(), emoji.repeated(3));
    QCOMPARE(GVMessageBox::history().size(), 1);
}

// Tags and the ampersand must come back character for character, neither rendered as rich text nor
// escaped.
void tst_GVXEditors::textEditKeepsMarkup()
{
    GVXTextEdit w;
    const QString stored = "<b>pogrubione</b> & <i>x</i>";
    w.setText(stored);
    QCOMPARE(w.text(), stored);
}

// The search ignores letter case, runs from the current row to the end and then goes on from the
// top. From row 3, "beta" is found at row 1 after wrapping; from row 2, "ALFA" stops at "alfa" in
// row 3 before it could reach row 0.
void tst_GVXEditors::comboSetValue_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("lower case finds upper") << 0 << "beta" << 1;
    QTest::newRow("no match keeps") << 2 << "delta" << 2;
    QTest::newRow("search wraps") << 3 << "beta" << 1;
    QTest::newRow("starts at current") << 2 << "ALFA" << 3;
}

void tst_GVXEditors::comboSetValue()
{
    QFETCH(int, current);
    QFETCH(QString, value);
    QFETCH(int, expected);
    GVXComboBox w;
    w.addItems({"ALFA", "BETA", "GAMMA", "alfa"});
    w.setCurrentIndex(current);
    w.setValue(value);
    QCOMPARE(w.currentIndex(), expected);
}

// Each part is read on its own: a missing or unreadable one counts as 0 and the others are kept,
// so "x:1:2" becomes 00:01:02. Single digits are padded to two.
void tst_GVXEditors::timeEditText_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("no seconds") << "8:5" << "08:05:00";
    QTest::newRow("unreadable hours") << "x:1:2" << "00:01:02";
    QTest::newRow("empty") << "" << "00:00:00";
    QTest::newRow("full") << "23:59:58" << "23:59:58";
}

void tst_GVXEditors::timeEditText()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    GVXTimeEdit w;
    w.setTime(in);
    QCOMPARE(w.timeText(), out);
}

// Without a date the editor reads as no date, so an empty column is not saved as a real date.
void tst_GVXEditors::dateEditNoDate()
{
    GVDbField f("DAY", "Dzień", "", "DATE");
    GVXDateEdit w;
    w.setDbField(&f, nullptr);
    QVERIFY(w.findChild<QDateEdit*>("dateedit"));
    QVERIFY(w.findChild<QPushButton*>("calendar"));
    w.setDate(QDate(2023, 5, 6));
    QCOMPARE(w.date(), QDate(2023, 5, 6));
    // Attached after the first date is set, so the one signal counted below is the clearing.
    QSignalSpy changed(&w, &GVXDateEdit::dateChanged);
    w.setDate(QDate());
    QVERIFY(!w.date().isValid());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!changed.last().at(0).toDate().isValid());
    // A day other than the first one, so that a date left over from before the clearing could not
    // pass for it.
    w.setDate(QDate(2023, 5, 7));
    QCOMPARE(w.date(), QDate(2023, 5, 7));
}

// setEnabled() here switches off the inner edit and button but leaves the widget itself enabled
// for Qt, so enabled() and isEnabled() differ afterwards. QWidget::setEnabled() is not virtual: a
// call through a QWidget pointer would reach Qt's version instead.
void tst_GVXEditors::dateEditEnabled()
{
    GVXDateEdit w;
    QVERIFY(w.enabled());
    w.setEnabled(false);
    QVERIFY(!w.enabled());
    QVERIFY(w.isEnabled());
    QVERIFY(!w.dateEdit()->isEnabled());
    QVERIFY(!w.calendarButton()->isEnabled());
}

void tst_GVXEditors::currencyTyping_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    QTest::newRow("grouping") << "1234567" << "1 234 567" << 1234567.0;
    QTest::newRow("decimals") << "1234567,5" << "1 234 567,5" << 1234567.5;
    // While typing, the group space also falls between the minus and three digits; the value is
    // still read as -123. On leaving the field the sign stands close to the number, see
    // currencyFocusOut().
    QTest::newRow("minus grouped") << "-123" << "- 123" << -123.0;
    QTest::newRow("trailing separator") << "123," << "123," << 123.0;
    QTest::newRow("full stop types comma") << "12.3" << "12,3" << 12.3;
    QTest::newRow("letters refused") << "12a" << "12" << 12.0;
    // Eight digits before the comma are the most the editor takes; the ninth key is ignored and
    // the rest stays.
    QTest::newRow("ninth digit refused") << "123456789" << "12 345 678" << 12345678.0;
}

void tst_GVXEditors::currencyTyping()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(double, value);
    GVXCurrencyEdit w;
    // A new editor shows "0,00", and the keys would otherwise be typed into that text.
    w.clear();
    QTest::keyClicks(&w, keys);
    QCOMPARE(w.text(), shown);
    // QCOMPARE compares doubles with a small relative tolerance, so 12.3 needs no exact binary
    // match.
    QCOMPARE(w.getValue(), value);
}

void tst_GVXEditors::currencyLimits()
{
    GVXCurrencyEdit w;
    QCOMPARE(w.text(), QString("0,00"));
    w.setValue(99999999.99);
    QCOMPARE(w.text(), QString("99 999 999,99"));
    w.setValue(-99999999.99);
    QCOMPARE(w.getValue(), -99999999.99);
    // Out of range brings back the last amount in range.
    w.setValue(100000000.0);
    QCOMPARE(w.getValue(), -99999999.99);
    GVXCurrencyEdit fresh;
    fresh.setText("123456789");
    QCOMPARE(fresh.text(), QString("0,00"));
    fresh.setText("5,00");
    fresh.setCursorPosition(0);
    // Deletes the only digit before the comma. A 0 takes its place, so the text never becomes
    // ",00", and the cursor stays in front of it.
    QTest::keyClick(&fresh, Qt::Key_Delete);
    QCOMPARE(fresh.text(), QString("0,00"));
    QCOMPARE(fresh.cursorPosition(), 0);
}

void tst_GVXEditors::currencyFocusOut()
{
    GVXCurrencyEdit w;
    w.setText("1234567,5");
    // Emitted by hand, so the test needs no visible window and no real change of focus. The signal
    // is what triggers the final formatting: groups, padded decimals and the colour for the sign.
    emit w.lostFocus();
    QCOMPARE(w.text(), QString("1 234 567,50"));
    QCOMPARE(w.palette().color(QPalette::Text), QColor(Qt::black));
    w.setText("-5");
    emit w.lostFocus();
    QCOMPARE(w.text(), QString("-5,00"));
    QCOMPARE(w.palette().color(QPalette::Text), QColor(Qt::red));
    // With no decimals the comma goes as well: "7,25" becomes "7".
    w.setPrecision(0);
    w.setText("7,25");
    emit w.lostFocus();
    QCOMPARE(w.text(), QString("7"));
}

void tst_GVXEditors::currencyPushesDouble()
{
    GVDbField f("AMOUNT", "Kwota", "", "DOUBLE");
    GVXCurrencyEdit w;
    w.setDbField(&f, nullptr);
    QSignalSpy spy(&f, &GVDbField::changeValue);
    w.setValue(1234.5);
    QCOMPARE(w.text(), QString("1 234,50"));
    QVERIFY(spy.count() >= 1);
    // The field must get a number, not the displayed "1 234,50", which would not convert back to a
    // double.
    QCOMPARE(spy.last().at(0).typeId(), int(QMetaType::Double));
    QCOMPARE(spy.last().at(0).toDouble(), 1234.5);
}

void tst_GVXEditors::calendarKeys_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("result");
    const QDate d(2023, 1, 31);
    QTest::newRow("left") << d << QList<int>{Qt::Key_Left} << QDate(2023, 1, 30);
    QTest::newRow("right") << d << QList<int>{Qt::Key_Right} << QDate(2023, 2, 1);
    QTest::newRow("up") << d << QList<int>{Qt::Key_Up} << QDate(2023, 1, 24);
    QTest::newRow("down") << d << QList<int>{Qt::Key_Down} << QDate(2023, 2, 7);
    // 31 January has no counterpart in February, so the day is cut to the month's last: 28 in
    // 2023, 29 in the leap year below.
    QTest::newRow("page down shortens") << d << QList<int>{Qt::Key_PageDown} << QDate(2023, 2, 28);
    QTest::newRow("page down leap") << QDate(2024, 1, 31) << QList<int>{Qt::Key_PageDown} << QDate(2024, 2, 29);
    QTest::newRow("page up") << d << QList<int>{Qt::Key_PageUp} << QDate(2022, 12, 31);
    QTest::newRow("home") << d << QList<int>{Qt::Key_Home} << QDate(2022, 1, 31);
    QTest::newRow("end") << d << QList<int>{Qt::Key_End} << QDate(2024, 1, 31);
    // The keys lead to 7 February 2023 and then 7 February 2024; Escape drops both moves and
    // returns the start date.
    QTest::newRow("escape restores") << d << QList<int>{Qt::Key_Down, Qt::Key_End, Qt::Key_Escape} << d;
    QTest::newRow("enter keeps") << d << QList<int>{Qt::Key_Left, Qt::Key_Return} << QDate(2023, 1, 30);
}

void tst_GVXEditors::calendarKeys()
{
    QFETCH(QDate, start);
    QFETCH(QList<int>, keys);
    QFETCH(QDate, result);
    QDate got;
    // getDate() does not return until the calendar closes, so the keys are queued beforehand and
    // run inside its event loop. Called after it, they would come too late.
    QTimer::singleShot(0, [&] {
        auto* c = qobject_cast<PopupCalendar*>(QApplication::activeModalWidget());
        QVERIFY(c);
        QCOMPARE(c->windowTitle(), QString("Kalendarz"));
        for (int k : keys)
            QTest::keyClick(c, Qt::Key(k));
        // Escape and Enter have closed the calendar already. After the other keys it is still
        // open, and getDate() would wait for ever.
        if (c->isVisible())
            c->close();  // title-bar close: the held date is returned
    });
    got = PopupCalendar::getDate(nullptr, start, QPoint());
    QCOMPARE(got, result);
}

void tst_GVXEditors::calendarClicks()
{
    // 1 October 2023 is a Sunday: the first column is that Sunday.
    PopupCalendar c(QDate(2023, 10, 15), QPoint());
    // The calendar is a grid of 8 rows by 7 columns with the days starting in the third row, and
    // each day click aims at the middle of a cell. Column 3 of the second week is 1 + 7 + 3 = 11
    // October.
    const int rh = c.height() / 8;
    const int cw = c.width() / 7;
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(cw / 2, 2 * rh + rh / 2));
    QCOMPARE(c.date(), QDate(2023, 10, 1));
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(cw * 3 + cw / 2, 2 * rh + rh + rh / 2));
    QCOMPARE(c.date(), QDate(2023, 10, 11));
    // The left edge of the second row goes one month back and keeps the day; the right edge of the
    // first row, clicked next, goes one month forward.
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(2, rh + rh / 2));
    QCOMPARE(c.date(), QDate(2023, 9, 11));
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(c.width() - 2, 2));
    QCOMPARE(c.date(), QDate(2023, 10, 11));
}

void tst_GVXEditors::calendarFont_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("bold");
    QTest::newRow("small stays") << 9 << 9 << false;
    QTest::newRow("large shrinks") << 12 << 10 << true;
}

void tst_GVXEditors::calendarFont()
{
    QFETCH(int, points);
    QFETCH(int, expected);
    QFETCH(bool, bold);
    const QFont old = QApplication::font();
    QFont f = old;
    f.setPointSize(points);
    // Bold is switched off first, so bold in the result can only come from the calendar.
    f.setBold(false);
    QApplication::setFont(f);
    PopupCalendar c(QDate(2023, 1, 1), QPoint());
    // The calendar has taken its font in the constructor, so the old one can return now. It has to
    // come before the checks: a failing QCOMPARE leaves the function and the changed font would
    // reach later tests.
    QApplication::setFont(old);
    QCOMPARE(c.calendarFont().pointSize(), expected);
    QCOMPARE(c.calendarFont().bold(), bold);
}

// The test class is declared in this .cpp, so the moc output has to be included here, after the
// class.
GV_TEST_MAIN(tst_GVXEditors)
#include "tst_gvxeditors.moc"
