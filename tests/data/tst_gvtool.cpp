/*
 * Checks GVTool's static helpers against fixed expected results. For the text helpers with a table
 * of cases, Qt Test runs the slot ending in _data first and then calls its partner once per row,
 * which fetches the columns by name. The generator and relation checks need a live GVTestDatabase
 * and read the message box history to see what the user would have been told. The child listing
 * checks work on a small widget tree built in the test itself.
 */
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtool.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

class tst_GVTool : public QObject
{
    Q_OBJECT
private slots:
    void prepareWordV2_data();
    void prepareWordV2();
    void splitFields_data();
    void splitFields();
    void parseComa_data();
    void parseComa();
    void parseMap();
    void generatorsAndRelations();
    void children();
};

void tst_GVTool::prepareWordV2_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("key");
    // Words of two letters skip the folding and are only upper-cased, so the vowel A survives
    // here, while three-letter "Ewa" is already cut to "W".
    QTest::newRow("short stays") << "ab" << "AB";
    QTest::newRow("short polish upper-cased only") << "łó" << "ŁÓ";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("Ewa") << "Ewa" << "W";
    // RZ folds to Z and the vowels go: RZ-E-K-A gives "ZK". SZ and CZ are not folded, as
    // "Szczęsny" shows below; its final Y is dropped like a vowel.
    QTest::newRow("rzeka") << "rzeka" << "ZK";
    QTest::newRow("chata") << "chata" << "HT";
    QTest::newRow("Łódź") << "Łódź" << "LTZ";
    QTest::newRow("Wrocław") << "Wrocław" << "WRCLW";
    QTest::newRow("Dąbrowski") << "Dąbrowski" << "TBRWSK";
    QTest::newRow("Szczęsny") << "Szczęsny" << "SZCZSN";
    QTest::newRow("Wojciech") << "Wojciech" << "WJCH";
    QTest::newRow("Michał") << "Michał" << "MHL";
    // R and Z meet only once the A between them is gone, yet they still fold to Z. Folding RZ only
    // before dropping vowels would give "RZ" and break this row.
    QTest::newRow("r, vowel, z folds") << "raz" << "Z";
    QTest::newRow("ś folds to z") << "Świat" << "ZWT";
    QTest::newRow("capital RZ and CH") << "RZECHA" << "ZH";
    QTest::newRow("f and v to w") << "Favela" << "WWL";
    QTest::newRow("same sound, same key") << "Żurawski" << "ZRWSK";
}

void tst_GVTool::prepareWordV2()
{
    QFETCH(QString, word);
    QFETCH(QString, key);
    QCOMPARE(GVTool::prepareWordV2(word), key);
}

void tst_GVTool::splitFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty gives one empty item") << "" << QStringList{""};
    QTest::newRow("no comma") << " a " << QStringList{"a"};
    QTest::newRow("empty middle kept") << "a, ,b" << QStringList{"a", "", "b"};
    QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b", ""};
}

void tst_GVTool::splitFields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    // The old entry proves that splitFields replaces the list's content instead of appending to
    // it.
    QStringList list{"stale"};
    GVTool::splitFields(text, &list);
    QCOMPARE(list, items);
    // Empty fields keep their place, so the count follows from the commas: "a, ,b" has two and
    // gives three items.
    QCOMPARE(list.count(), text.count(QLatin1Char(',')) + 1);
}

void tst_GVTool::parseComa_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("empty pieces dropped") << "1,,3" << QList<int>{1, 3};
    // Text that is no number still yields an entry, 0; only empty pieces vanish.
    QTest::newRow("not a number") << "x" << QList<int>{0};
    QTest::newRow("blanks and negatives") << " 4 ,-2" << QList<int>{4, -2};
    QTest::newRow("empty") << "" << QList<int>();
}

void tst_GVTool::parseComa()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    QCOMPARE(GVTool::parseComa(text), numbers);
}

void tst_GVTool::parseMap()
{
    QMap<int, QStringList> expected;
    expected.insert(1, QStringList{"a", "b"});
    expected.insert(2, QStringList{"c"});
    QCOMPARE(GVTool::parseMap(QStringLiteral("1:a:b,2:c")), expected);
    QMap<int, QStringList> five;
    five.insert(5, QStringList());
    QCOMPARE(GVTool::parseMap(QStringLiteral("5")), five);
    QMap<int, QStringList> later;
    later.insert(1, QStringList{"z"});
    // A repeated key takes the later entry instead of merging: 1:a is replaced by 1::z. The empty
    // piece between the commas adds no key, and the empty value between the colons is dropped,
    // leaving just "z".
    QCOMPARE(GVTool::parseMap(QStringLiteral("1:a,,1::z")), later);
    QVERIFY(GVTool::parseMap(QString()).isEmpty());
}

void tst_GVTool::generatorsAndRelations()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // No foreign key is declared, so the link from item 1 to owner 2 is found only by the query
    // checkRelation runs.
    QVERIFY(db.exec(QStringList{
        QStringLiteral("CREATE TABLE GV_OWNER (ID INTEGER NOT NULL PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE GV_ITEM (ID INTEGER NOT NULL PRIMARY KEY, ID_GV_OWNER INTEGER)"),
        QStringLiteral("CREATE GENERATOR GV_ITEM_gen"),
        QStringLiteral("INSERT INTO GV_OWNER (ID) VALUES (1)"),
        QStringLiteral("INSERT INTO GV_OWNER (ID) VALUES (2)"),
        QStringLiteral("INSERT INTO GV_ITEM (ID, ID_GV_OWNER) VALUES (1, 2)")}));

    // A step of 0 reads the generator without moving it; other steps advance it and return the new
    // value, so 2 plus 10 gives 12 below.
    QCOMPARE(GVTool::genId(QStringLiteral("GV_ITEM_gen"), 0), 0);
    QCOMPARE(GVTool::genId(QStringLiteral("GV_ITEM_gen"), 1), 1);
    QCOMPARE(GVTool::genId(QStringLiteral("GV_ITEM_gen"), 1), 2);
    QCOMPARE(GVTool::genId(QStringLiteral("GV_ITEM_gen"), 0), 2);
    QCOMPARE(GVTool::genId(QStringLiteral("GV_ITEM_gen"), 10), 12);

    GVMessageBox::clearHistory();
    // The text ends at the equals sign because checkRelation completes the condition with the id
    // it is given.
    const QString tail = QStringLiteral("FROM GV_ITEM WHERE GV_ITEM.ID_GV_OWNER=");
    // True means nothing refers to the id, and no box is shown. Owner 2 has an item, so the next
    // call returns false and leaves exactly one warning.
    QVERIFY(GVTool::checkRelation(1, tail, QStringLiteral("Usuwanie"), QStringLiteral("Właściciel ma pozycje")));
    QVERIFY(GVMessageBox::history().isEmpty());
    QVERIFY(!GVTool::checkRelation(2, tail, QStringLiteral("Usuwanie"), QStringLiteral("Właściciel ma pozycje")));
    QCOMPARE(GVMessageBox::history().count(), 1);
    QCOMPARE(int(GVMessageBox::last().icon), int(GVMessageBox::Warning));
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Właściciel ma pozycje"));
}

void tst_GVTool::children()
{
    QWidget top;
    top.setObjectName(QStringLiteral("top"));
    // The layout is a QObject child of top, made before the labels, so it comes first in the
    // listing. The stack-allocated top deletes its children.
    auto* layout = new QHBoxLayout(&top);
    layout->setObjectName(QStringLiteral("lay"));
    auto* a = new QLabel(&top);
    a->setObjectName(QStringLiteral("a"));
    auto* inner = new QWidget(&top);
    inner->setObjectName(QStringLiteral("inner"));
    auto* b = new QLabel(inner);
    b->setObjectName(QStringLiteral("b"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(GVTool::listChildren(&top, false), (QStringList{"lay", "a", "inner"}));
    QCOMPARE(GVTool::listChildren(&top, true), (QStringList{"lay", "a", "inner", "b"}));
    // Widgets only: the layout is no widget.
    QCOMPARE(GVTool::listChildrenWidgets(&top, true), (QList<QWidget*>{a, inner, b}));
    QCOMPARE(GVTool::listChildrenWidgets(&top, false), (QList<QWidget*>{a, inner}));
    // The output is not compared; this only runs the recursive print over the tree.
    GVTool::printChildren(&top, true);
}

GV_TEST_MAIN(tst_GVTool)
#include "tst_gvtool.moc"
