/*
 * Runs table-driven Qt Test checks of how GVFormManager moves values between QVariants and
 * widgets, binds a widget to a database field and looks up a table's last id. Rows name a widget
 * class as a string, make() turns that string into a fresh widget, and the test writes a value and
 * compares what comes back. Widgets whose names start with GVX are also reached through the
 * GVDataItem interface, while plain Qt ones must not offer it. The last-id test works on a
 * database set up anew for each row.
 */
#include "gvdataitem.h"
#include "gvdbfield.h"
#include "gvformmanager.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvxcheckbox.h"
#include "gvxcombobox.h"
#include "gvxcurrencyedit.h"
#include "gvxdateedit.h"
#include "gvxlabel.h"
#include "gvxlineedit.h"
#include "gvxlistbox.h"
#include "gvxspinbox.h"
#include "gvxtextbrowser.h"
#include "gvxtextedit.h"
#include "gvxtimeedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {
// Builds the widget for a row's class name, and the caller owns the result. Some widgets are
// preloaded because the expected values depend on their starting state. An unmatched name gives
// nullptr, which the callers check before going on.
QWidget* make(const QString& cls)
{
    if (cls == "GVXLineEdit") return new GVXLineEdit;
    if (cls == "GVXTextEdit") return new GVXTextEdit;
    if (cls == "GVXCheckBox") return new GVXCheckBox;
    // A spin box clamps values to its range, so the range must cover negative numbers for the -42
    // row to come back unchanged.
    if (cls == "GVXSpinBox") { auto* s = new GVXSpinBox; s->setRange(-100000, 100000); return s; }
    // The empty first entry is what the "combo unknown keeps" row reads back: "Poznań" matches
    // nothing, so the selection stays on "".
    if (cls == "GVXComboBox") { auto* c = new GVXComboBox; c->addItems({"", "Łódź", "Kraków"}); return c; }
    if (cls == "GVXDateEdit") return new GVXDateEdit;
    if (cls == "GVXTimeEdit") return new GVXTimeEdit;
    if (cls == "GVXCurrencyEdit") return new GVXCurrencyEdit;
    if (cls == "GVXLabel") return new GVXLabel;
    if (cls == "GVXTextBrowser") return new GVXTextBrowser;
    if (cls == "QLineEdit") return new QLineEdit;
    if (cls == "QTextEdit") return new QTextEdit;
    if (cls == "QSpinBox") { auto* s = new QSpinBox; s->setRange(-100000, 100000); return s; }
    if (cls == "QDateEdit") return new QDateEdit;
    if (cls == "QCheckBox") return new QCheckBox;
    if (cls == "QRadioButton") return new QRadioButton;
    // Adding items to an empty QComboBox selects the first one, so an unknown "C" leaves "A" as
    // the value.
    if (cls == "QComboBox") { auto* c = new QComboBox; c->addItems({"A", "B"}); return c; }
    // "QComboBoxEditable" is only a key for this function, not a class. An editable box can hold
    // text outside its list, so here "C" comes back as "C".
    if (cls == "QComboBoxEditable") { auto* c = new QComboBox; c->setEditable(true); c->addItems({"A", "B"}); return c; }
    // Row 0 is selected explicitly so that an unknown value has a known selection to keep,
    // "jeden".
    if (cls == "GVXListBox") { auto* l = new GVXListBox; l->addItems({"jeden", "dwa"}); l->setCurrentRow(0); return l; }
    return nullptr;
}
} // namespace

// Qt Test runs the private slots as tests, and a slot with the suffix _data fills the table for
// the slot of the same name, which then runs once per row.
class tst_GVFormManager : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void dataReadOnly_data();
    void dataReadOnly();
    void lineEditShowsStart();
    void unknownClass();
    void bindingLineEdit_data();
    void bindingLineEdit();
    void getLastId_data();
    void getLastId();
};

// Each row gives the widget key, the value written and the value expected back. The type of "out"
// matters as much as its content, because roundTrip() compares both.
void tst_GVFormManager::roundTrip_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out");
    const QString polish = QStringLiteral("Zażółć gęślą jaźń ŁÓDŹ");
    QTest::newRow("line edit polish") << "GVXLineEdit" << QVariant(polish) << QVariant(polish);
    // Outer blanks are dropped and the tab becomes a space, so "  a\tb " reads back as "a b". The
    // plain QLineEdit row further down keeps its blanks.
    QTest::newRow("line edit trimmed") << "GVXLineEdit" << QVariant("  a\tb ") << QVariant("a b");
    QTest::newRow("line edit empty") << "GVXLineEdit" << QVariant() << QVariant(QString(""));
    QTest::newRow("line edit number") << "GVXLineEdit" << QVariant(12) << QVariant("12");
    QTest::newRow("text edit lines") << "GVXTextEdit" << QVariant("a\n<b>b</b>") << QVariant("a\n<b>b</b>");
    QTest::newRow("text edit empty") << "GVXTextEdit" << QVariant() << QVariant(QString(""));
    QTest::newRow("check box on") << "GVXCheckBox" << QVariant(1) << QVariant(1);
    QTest::newRow("check box text") << "GVXCheckBox" << QVariant("0") << QVariant(0);
    QTest::newRow("check box null") << "GVXCheckBox" << QVariant() << QVariant(0);
    QTest::newRow("spin negative") << "GVXSpinBox" << QVariant(-42) << QVariant(-42);
    QTest::newRow("spin empty") << "GVXSpinBox" << QVariant() << QVariant(0);
    QTest::newRow("combo case") << "GVXComboBox" << QVariant("kraków") << QVariant("Kraków");
    QTest::newRow("combo unknown keeps") << "GVXComboBox" << QVariant("Poznań") << QVariant("");
    QTest::newRow("date") << "GVXDateEdit" << QVariant(QDate(1999, 12, 31)) << QVariant(QDate(1999, 12, 31));
    // A null variant of type QDate and a wholly invalid variant must both read back as a variant
    // that holds a null QDate.
    QTest::newRow("date null") << "GVXDateEdit" << QVariant(QMetaType(QMetaType::QDate)) << QVariant(QDate());
    QTest::newRow("date empty") << "GVXDateEdit" << QVariant() << QVariant(QDate());
    // Time comes back as text in whole seconds: the .250 is lost, and the QTime in the next row
    // also returns as a string.
    QTest::newRow("time millis") << "GVXTimeEdit" << QVariant("12:30:45.250") << QVariant("12:30:45");
    QTest::newRow("time qtime") << "GVXTimeEdit" << QVariant(QTime(7, 5, 0)) << QVariant("07:05:00");
    QTest::newRow("amount negative") << "GVXCurrencyEdit" << QVariant(-1234.56) << QVariant(-1234.56);
    QTest::newRow("amount large") << "GVXCurrencyEdit" << QVariant(99999999.99) << QVariant(99999999.99);
    QTest::newRow("amount empty") << "GVXCurrencyEdit" << QVariant() << QVariant(0.0);
    QTest::newRow("amount text") << "GVXCurrencyEdit" << QVariant("12.5") << QVariant(12.5);
    QTest::newRow("label") << "GVXLabel" << QVariant(polish) << QVariant(polish);
    QTest::newRow("text browser") << "GVXTextBrowser" << QVariant("a\n<b>b</b>") << QVariant("a\n<b>b</b>");
    QTest::newRow("text browser empty") << "GVXTextBrowser" << QVariant() << QVariant(QString(""));
    QTest::newRow("qt line edit") << "QLineEdit" << QVariant("  x ") << QVariant("  x ");
    QTest::newRow("qt text edit") << "QTextEdit" << QVariant("<i>x</i>") << QVariant("<i>x</i>");
    QTest::newRow("qt spin") << "QSpinBox" << QVariant(7) << QVariant(7);
    QTest::newRow("qt date") << "QDateEdit" << QVariant(QDate(2020, 2, 29)) << QVariant(QDate(2020, 2, 29));
    // A check box answers with the int 1 even when given a bool, while the radio button below
    // answers with a bool.
    QTest::newRow("qt check") << "QCheckBox" << QVariant(true) << QVariant(1);
    QTest::newRow("radio") << "QRadioButton" << QVariant(1) << QVariant(true);
    QTest::newRow("qt combo unknown keeps") << "QComboBox" << QVariant("C") << QVariant("A");
    QTest::newRow("qt combo exact") << "QComboBox" << QVariant("B") << QVariant("B");
    QTest::newRow("editable combo unknown") << "QComboBoxEditable" << QVariant("C") << QVariant("C");
    QTest::newRow("list box") << "GVXListBox" << QVariant("dwa") << QVariant("dwa");
    QTest::newRow("list box unknown keeps") << "GVXListBox" << QVariant("trzy") << QVariant("jeden");
}

void tst_GVFormManager::roundTrip()
{
    QFETCH(QString, cls);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);
    QScopedPointer<QWidget> w(make(cls));
    QVERIFY(w);
    GVFormManager::setWidgetValue(w.data(), in);
    const QVariant got = GVFormManager::getWidgetValue(w.data());
    // The type is compared first because QVariant equality converts between numeric types: int 1
    // equals bool true, so a changed type could pass the value comparison alone.
    QCOMPARE(got.typeId(), out.typeId());
    QCOMPARE(got, out);
    // The framework's widgets answer through the data-item interface, Qt's own by class.
    GVDataItem* item = gvDataItem(w.data());
    QCOMPARE(item != nullptr, cls.startsWith(QLatin1String("GVX")));
    // Reading through the interface must give the same result as reading through the manager.
    if (item)
        QCOMPARE(item->dataValue(), out);
}

void tst_GVFormManager::dataReadOnly_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<bool>("editable");
    // The class name serves both as the row's title and as the key for make().
    for (const char* cls : {"GVXLineEdit", "GVXTextEdit", "GVXCheckBox", "GVXSpinBox", "GVXComboBox", "GVXDateEdit",
                            "GVXTimeEdit", "GVXCurrencyEdit", "GVXListBox", "GVXTextBrowser"})
        QTest::newRow(cls) << cls << true;
    QTest::newRow("GVXLabel") << "GVXLabel" << false;
}

// Read-only set through the interface holds and can be lifted again, except on a label.
void tst_GVFormManager::dataReadOnly()
{
    QFETCH(QString, cls);
    QFETCH(bool, editable);
    QScopedPointer<QWidget> w(make(cls));
    GVDataItem* item = gvDataItem(w.data());
    QVERIFY(item);
    item->setDataReadOnly(true);
    QVERIFY(item->isDataReadOnly());
    item->setDataReadOnly(false);
    // For an editable widget the flag must now be false. For the label, editable is false, so the
    // expected value is true: it stays read-only even after the request to lift it.
    QCOMPARE(item->isDataReadOnly(), !editable);
}

void tst_GVFormManager::lineEditShowsStart()
{
    const QString longText(300, QLatin1Char('x'));
    GVXLineEdit gv;
    QLineEdit plain;
    GVFormManager::setWidgetValue(&gv, longText);
    GVFormManager::setWidgetValue(&plain, longText);
    // After a long text is set, the framework's edit has its cursor at 0 so the beginning is
    // visible, whereas QLineEdit leaves it after the last of the 300 characters.
    QCOMPARE(gv.cursorPosition(), 0);
    QCOMPARE(plain.cursorPosition(), 300);
    // Nothing is compared here; the call only has to return normally when given a null widget.
    GVFormManager::setWidgetValue(nullptr, longText);
}

// A bare QWidget has no value to handle: writing to it is harmless, reading gives an invalid
// variant, and binding leaves the field without a widget.
void tst_GVFormManager::unknownClass()
{
    QWidget w;
    GVFormManager::setWidgetValue(&w, 5);
    QVERIFY(!GVFormManager::getWidgetValue(&w).isValid());
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    GVFormManager fm;
    fm.setWidgetDbField(&w, &f);
    QCOMPARE(f.widget(), nullptr);
}

void tst_GVFormManager::bindingLineEdit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("limited") << 40 << 40;
    // A length of -1 means no limit, and the widget then has 32767, the default maximum of
    // QLineEdit.
    QTest::newRow("unlimited") << -1 << 32767;
}

void tst_GVFormManager::bindingLineEdit()
{
    QFETCH(int, length);
    QFETCH(int, maxLength);
    GVDbField f("COL", "Kolumna", "", "VARCHAR");
    // The length is set before binding, since the widget's limit is checked right after
    // setWidgetDbField().
    f.setLength(length);
    GVXLineEdit w;
    GVFormManager fm;
    fm.setWidgetDbField(&w, &f);
    QCOMPARE(w.maxLength(), maxLength);
    QCOMPARE(f.widget(), &w);
    QCOMPARE(f.getValue(), QVariant(QString("")));
    w.setText("abc ");
    // The field reads the widget's current content with no separate save step, and the trailing
    // blank is trimmed as in the round trip.
    QCOMPARE(f.getValue(), QVariant(QString("abc")));
}

void tst_GVFormManager::getLastId_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("expected");
    QTest::newRow("existing generator") << "GV_FMT" << 7;
    QTest::newRow("missing generator") << "GV_NONE" << -1;
    // Text that is not a plain identifier must give the same -1 as a generator that does not
    // exist.
    QTest::newRow("not a name") << "GV_FMT_gen, 1) FROM gv_meta_one; --" << -1;
}

void tst_GVFormManager::getLastId()
{
    QFETCH(QString, table);
    QFETCH(int, expected);
    // getLastId() receives only a table name, so the database object is created first and stays in
    // scope for both lookups.
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // The generator's name is the table name plus "_gen", so looking up "GV_FMT" finds GV_FMT_gen
    // with the value 7.
    QVERIFY(db.exec(QStringList{"CREATE GENERATOR GV_FMT_gen", "SET GENERATOR GV_FMT_gen TO 7"}));
    QCOMPARE(GVFormManager::getLastId(table), expected);
    // A second lookup shows that the one before left the generator untouched. In the first row
    // both calls return 7, so reading does not advance it.
    QCOMPARE(GVFormManager::getLastId("GV_FMT"), 7);
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the declaration.
GV_TEST_MAIN(tst_GVFormManager)
#include "tst_gvformmanager.moc"
