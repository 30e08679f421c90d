/*
 * Tests how GVDbTable finds its fields by position or name, builds the text of a list query, and
 * sums up the validation of its fields. The query tests compare strings only: settings and a
 * PagingCursor go in, and getSelectQuery gives back the whole statement or one part of it.
 * Settings outlive a test, so init() clears the two paging entries first and selectQuery() then
 * writes those its row asks for. Only validateTakesLargest creates a database, as the uniqueness
 * check needs real rows.
 */
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QSqlRecord>

namespace {
// A list cursor whose find window pages at a chosen page.
class PagingCursor : public GVSqlSelectCursor
{
public:
    // Fixes both answers at construction, so a test can ask for any page without a window.
    PagingCursor(GVDbTable* t, bool paging, int page) : GVSqlSelectCursor(t), m_paging(paging), m_page(page) {}
    bool pagingUnit() const override { return m_paging; }
    int currentPage() const override { return m_page; }
    bool m_paging;
    int m_page;
};
} // namespace

class tst_GVDbTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lookups();
    void selectQuery_data();
    void selectQuery();
    void validateTakesLargest();
};

// QtTest calls this before each data row too, so a page size written for one row cannot leak into
// the next.
void tst_GVDbTable::init()
{
    GVSettings::removeEntry(QStringLiteral("SETTINGS:USE_SPLIT"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"));
}

void tst_GVDbTable::lookups()
{
    GVDbTable t(QStringLiteral("GV_X"), QStringLiteral("X"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    t.addField(&id);
    t.addField(&name);
    QCOMPARE(t.fieldCount(), 2);
    QCOMPARE(t.getField(1), static_cast<GVDbField*>(&name));
    QVERIFY(!t.getField(2));
    // A position out of range at either end gives null rather than a failure.
    QVERIFY(!t.getField(-1));
    QCOMPARE(t.getField(QStringLiteral("name")), static_cast<GVDbField*>(&name));
    QVERIFY(!t.getField(QStringLiteral("SURNAME")));
    // Letter case is ignored here as in getField, but the table prefix is required: the bare
    // column name below finds nothing.
    QCOMPARE(t.findSqlField(QStringLiteral("gv_x.name")), static_cast<GVDbField*>(&name));
    QVERIFY(!t.findSqlField(QStringLiteral("NAME")));
    QCOMPARE(name.dbTable(), &t);
}

void tst_GVDbTable::selectQuery_data()
{
    // Absent and empty differ: without the entry the list is read whole, while an empty text turns
    // paging on.
    QTest::addColumn<QString>("useSplit"); // "-" leaves the setting absent
    QTest::addColumn<QString>("splitCount");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("paging");
    QTest::addColumn<int>("page");
    // Mode 0 is the whole statement, 1 the select part, 2 the from part and 3 the where part. Part
    // 2 starts with a blank, so parts 1 and 2 joined give the whole.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    const QString all = QStringLiteral("GV_X.ID,GV_X.NAME FROM GV_X");
    QTest::newRow("whole, no paging") << "-" << "-" << false << false << 0 << 0 << "SELECT " + all;
    QTest::newRow("select part") << "-" << "-" << false << false << 0 << 1 << "SELECT GV_X.ID,GV_X.NAME";
    QTest::newRow("from part") << "-" << "-" << false << false << 0 << 2 << " FROM GV_X";
    QTest::newRow("where part empty") << "-" << "-" << false << false << 0 << 3 << "";
    QTest::newRow("split absent") << "-" << "500" << true << true << 2 << 0 << "SELECT " + all;
    QTest::newRow("split 0") << "0" << "500" << true << true << 2 << 0 << "SELECT " + all;
    // Pages count from 0 and the rows skipped are page times size: 2 * 500 = 1000.
    QTest::newRow("split 1, third page") << "1" << "500" << true << true << 2 << 0
                                         << "SELECT FIRST 500 SKIP 1000 " + all;
    QTest::newRow("split empty text pages") << "" << "20" << true << true << 0 << 1
                                            << "SELECT FIRST 20 SKIP 0 GV_X.ID,GV_X.NAME";
    QTest::newRow("split default count") << "1" << "-" << true << true << 1 << 1
                                         << "SELECT FIRST 500 SKIP 500 GV_X.ID,GV_X.NAME";
    // A page size that cannot be used falls back to the default instead of emptying every list.
    const QString thirdDefault = QStringLiteral("SELECT FIRST 500 SKIP 1500 GV_X.ID,GV_X.NAME");
    QTest::newRow("split count not a number") << "1" << "abc" << true << true << 3 << 1 << thirdDefault;
    QTest::newRow("split negative count") << "1" << "-5" << true << true << 3 << 1 << thirdDefault;
    QTest::newRow("split zero count") << "1" << "0" << true << true << 3 << 1 << thirdDefault;
    // Does not fit a 32-bit integer, so it is as unusable as a word.
    QTest::newRow("split huge count") << "1" << "99999999999" << true << true << 3 << 1 << thirdDefault;
    // Fits an integer by itself, but page 3 would skip 6000000000 rows, which does not.
    QTest::newRow("split count beyond a page") << "1" << "2000000000" << true << true << 3 << 1 << thirdDefault;
    QTest::newRow("split largest count") << "1" << "100000" << true << true << 1 << 1
                                         << "SELECT FIRST 100000 SKIP 100000 GV_X.ID,GV_X.NAME";
    // Paging needs the setting, a cursor and a unit that pages; this row and the next take away
    // one of the last two.
    QTest::newRow("split, no cursor") << "1" << "500" << false << false << 0 << 0 << "SELECT " + all;
    QTest::newRow("split, unit does not page") << "1" << "500" << true << false << 2 << 0 << "SELECT " + all;
}

void tst_GVDbTable::selectQuery()
{
    QFETCH(QString, useSplit);
    QFETCH(QString, splitCount);
    QFETCH(bool, cursor);
    QFETCH(bool, paging);
    QFETCH(int, page);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    if (useSplit != QLatin1String("-"))
        GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), useSplit);
    if (splitCount != QLatin1String("-"))
        GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), splitCount);

    GVDbTable t(QStringLiteral("GV_X"), QStringLiteral("X"));
    GVDbFieldId id;
    id.setShowFind(1);
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    name.setShowFind(1);
    // Not marked for the find list, so QTY must be missing from each expected query.
    GVDbFieldInteger hidden(QStringLiteral("QTY"), QStringLiteral("Ilość"));
    t.addField(&id);
    t.addField(&name);
    t.addField(&hidden);
    // Rows without a cursor pass null, which getSelectQuery has to accept.
    QScopedPointer<PagingCursor> sc(cursor ? new PagingCursor(&t, paging, page) : nullptr);
    QCOMPARE(t.getSelectQuery(mode, sc.data()), expected);
}

void tst_GVDbTable::validateTakesLargest()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_V (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(20), B VARCHAR(20))")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_V (ID, A, B) VALUES (1, 'dup', 'x')")));
    // A table with no fields has nothing to check and gives 0.
    GVDbTable empty(QStringLiteral("GV_V"), QStringLiteral("V"));
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_V")));
    c->primeInsert();
    QCOMPARE(empty.validate(c), 0);

    GVDbTable t(QStringLiteral("GV_V"), QStringLiteral("V"));
    GVDbFieldVarchar a(QStringLiteral("A"), QStringLiteral("Pole A"), 20);
    a.setUnique(1);
    // The limit of 2 is below the column's 20, so the eight characters set below break the field's
    // rule and not the database's.
    GVDbFieldVarchar b(QStringLiteral("B"), QStringLiteral("Pole B"), 2);
    t.addField(&a);
    t.addField(&b);
    c->setDbTable(&t);
    QSqlRecord* buf = c->primeInsert();
    buf->setValue(QStringLiteral("GV_V.A"), QStringLiteral("dup"));
    buf->setValue(QStringLiteral("GV_V.B"), QStringLiteral("too long"));
    // Field A gives 1 for the duplicate and B gives 2 for the length. The larger wins, and both
    // messages are there in the order the fields were added, so checking goes on after a field
    // that fails.
    QCOMPARE(t.validate(c), 2);
    QCOMPARE(c->error(), QStringLiteral("Jest już wpis z tą samą wartością w polu Pole A\n"
                                        "Pole: Pole B jest za długie, dopuszczalne: 2\n"));
}

GV_TEST_MAIN(tst_GVDbTable)
#include "tst_gvdbtable.moc"
