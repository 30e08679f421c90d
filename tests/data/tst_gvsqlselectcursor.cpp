/*
 * Checks the list cursor in two stages: the text it builds from a table description, and the rows
 * that text brings back. Schema describes two joined tables, and Paged fixes the paging answers
 * that the cursor would otherwise get elsewhere. Conditions, extra tables and the sort order are
 * collected on the cursor first, then buildStatement() or select() combines them with the table's
 * own joins. One database serves the whole run; init() empties the mailings, the users and the
 * paging settings before each test. Tests that need paging write the settings before building a
 * statement.
 */
#include "gvtesttableunit.h"
#include "gvappwindow.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvumsqlselectcursor.h"
#include "gvunit.h"

#include <algorithm>
#include <QSqlRecord>

namespace {
// A list cursor whose find window pages (or not) at a chosen page.
template <class Base>
class Paged : public Base
{
public:
    // Both answers are fixed at construction, so a test picks a page without a window. Paging also
    // needs the USE_SPLIT setting; the flag alone does not split the list.
    Paged(GVDbTable* t, bool paging, int page) : Base(t), m_paging(paging), m_page(page) {}
    bool pagingUnit() const override { return m_paging; }
    int currentPage() const override { return m_page; }
    bool m_paging;
    int m_page;
};
using PagedCursor = Paged<GVSqlSelectCursor>;
using PagedUserCursor = Paged<GVUMSqlSelectCursor>;

using TableUnit = GVTestTableUnit;

// GV_MAIL_BULK (ID, NAME, key on MAIL_ITEMS as MMS, MMS.SUBJECT) and GV_MAIL_ITEMS, as units.
struct Schema
{
    // Tables and fields are members handed on by address, so a Schema has to outlive the cursors
    // built on it.
    GVDbTable items{QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("Wiadomości")};
    GVDbFieldId itemsId;
    GVDbFieldVarchar subject{QStringLiteral("SUBJECT"), QStringLiteral("Temat"), 100};
    GVDbTable bulk{QStringLiteral("GV_MAIL_BULK"), QStringLiteral("Wysyłki")};
    GVDbFieldId id;
    GVDbFieldVarchar name{QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100};
    // The alias MMS names the joined table, while the column in the mailing is derived from the
    // target table: ID_GV_MAIL_ITEMS. Two keys to the same table thus differ only by alias.
    GVDbFieldForeignId key{QStringLiteral("MAIL_ITEMS"), QStringLiteral("MMS"), QStringLiteral("Wiadomość")};
    // This field is read through the key, so it appears in statements as MMS.SUBJECT and not as a
    // column of the mailings.
    GVDbFieldForeignField keySubject{&key, QStringLiteral("SUBJECT")};
    TableUnit* itemsUnit = nullptr;

    explicit Schema(GVAppWindow* app)
    {
        items.addField(&itemsId);
        items.addField(&subject);
        // Fields marked here make up the select list. The key is left unmarked: its column stays
        // out of the list, yet its join is still written because keySubject depends on it.
        id.setShowFind(1);
        name.setShowFind(1);
        keySubject.setShowFind(1);
        bulk.addField(&id);
        bulk.addField(&name);
        bulk.addField(&key);
        bulk.addField(&keySubject);
        itemsUnit = new TableUnit(QStringLiteral("MAIL_ITEMS"), &items);
        // The key names its target by this same unit name, so the unit is registered before any
        // statement is built.
        app->registerUnit(QStringLiteral("MAIL_ITEMS"), itemsUnit);
    }
};

// These two messages stay for the whole run, and textsStayExact() expects exactly two. A test that
// adds another must delete it again, as rowsOnDatabase() does with id 99.
const QStringList kDdl = {
    // The schema has both tables; the per-user rows need an owner column on the mailings.
    QStringLiteral("ALTER TABLE GV_MAIL_BULK ADD ID_GV_USERS INTEGER"),
    QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT) VALUES (1, 'Oferta')"),
    QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT) VALUES (2, 'Życzenia')"),
};
} // namespace

class tst_GVSqlSelectCursor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void statement_data();
    void statement();
    void tableParts();
    void whereClauses_data();
    void whereClauses();
    void fromClauses();
    void existClause();
    void filterIsNotKept();
    void rowsOnDatabase();
    void textsStayExact_data();
    void textsStayExact();
    void pagesOnDatabase();
    void perUserRows();
    void renamingFollowsShownFields();
    void rawMode();

private:
    QScopedPointer<GVTestDatabase> m_db;
};

void tst_GVSqlSelectCursor::initTestCase()
{
    m_db.reset(new GVTestDatabase);
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(kDdl));
    // init() does not clear this table; renamingFollowsShownFields() relies on its single row with
    // id 7 and quantity 3.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_R (ID, NAME, QTY) VALUES (7, 'Siedem', 3)")));
}

void tst_GVSqlSelectCursor::init()
{
    // Qt Test calls init() before each data row too, so textsStayExact() can insert ids 20 and 21
    // again for every text.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_MAIL_BULK")));
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_USER")));
    // The paging settings would otherwise carry over from a test that switched splitting on and
    // cut the lists of later ones.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:USE_SPLIT"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"));
}

void tst_GVSqlSelectCursor::statement_data()
{
    QTest::addColumn<QString>("useSplit");
    QTest::addColumn<bool>("paging");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    const QString cols = QStringLiteral("GV_MAIL_BULK.ID,GV_MAIL_BULK.NAME,MMS.SUBJECT");
    // The table's own join already opens the WHERE, so the filter and the added conditions follow
    // with AND.
    const QString from = QStringLiteral(" FROM GV_MAIL_BULK, GV_MAIL_ITEMS MMS WHERE MMS.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS");
    QTest::newRow("plain") << "0" << false << 0 << "" << "" << QStringList() << 0 << "SELECT " + cols + from;
    // Page 0 skips 0 * 500 rows. The filter F comes before the added condition C, and the id is
    // appended to the sort so that rows with equal names keep one order across pages.
    QTest::newRow("worked example, first page")
        << "1" << true << 0 << "GV_MAIL_BULK.NAME" << "F" << QStringList{"C"} << 0
        << "SELECT FIRST 500 SKIP 0 " + cols + from
               + " AND F AND C ORDER BY GV_MAIL_BULK.NAME,GV_MAIL_BULK.ID";
    // Unpaged, the order is exactly the sorted expression, so that an index on it can serve it.
    QTest::newRow("paging unit, split off orders by the sort alone")
        << "0" << true << 0 << "GV_MAIL_BULK.NAME" << "F" << QStringList{"C"} << 0
        << "SELECT " + cols + from + " AND F AND C ORDER BY GV_MAIL_BULK.NAME";
    // Pages count from zero, so page 2 skips 2 * 500 = 1000 rows. Without a sort the id alone
    // gives the order, since FIRST and SKIP need a fixed one to cut the same pages each time.
    QTest::newRow("third page, no sort") << "1" << true << 2 << "" << "" << QStringList() << 0
                                         << "SELECT FIRST 500 SKIP 1000 " + cols + from + " ORDER BY GV_MAIL_BULK.ID";
    // The mode chooses the word between a condition and the one before it. The link to the table's
    // join remains AND.
    QTest::newRow("or join") << "0" << false << 0 << "" << "" << QStringList{"A=1", "B=2"} << 1
                             << "SELECT " + cols + from + " AND A=1 OR B=2";
    // A mode with no join word of its own writes ERROR into the text, so the mistake surfaces as a
    // refused statement instead of a wrong list.
    QTest::newRow("error join") << "0" << false << 0 << "" << "" << QStringList{"A=1", "B=2"} << 7
                                << "SELECT " + cols + from + " AND A=1 ERROR B=2";
    // With no condition before it there is nothing to join, so the OR mode leaves no trace.
    QTest::newRow("first condition has no join word") << "0" << false << 0 << "" << "" << QStringList{"A=1"} << 1
                                                      << "SELECT " + cols + from + " AND A=1";
    QTest::newRow("sort desc") << "0" << false << 0 << "UPPER (GV_MAIL_BULK.NAME) DESC" << "" << QStringList() << 0
                               << "SELECT " + cols + from + " ORDER BY UPPER (GV_MAIL_BULK.NAME) DESC";
}

void tst_GVSqlSelectCursor::statement()
{
    QFETCH(QString, useSplit);
    QFETCH(bool, paging);
    QFETCH(int, page);
    QFETCH(QString, sort);
    QFETCH(QString, filter);
    QFETCH(QStringList, conditions);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    // Written before the statement is built. The count is 500 in all rows, so only USE_SPLIT
    // together with the paging flag decides whether FIRST and SKIP appear.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), useSplit);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("500"));
    GVTestHost host;
    Schema s(host.app());
    PagedCursor c(&s.bulk, paging, page);
    c.setSortOrder(sort);
    for (const QString& cond : conditions)
        c.addWhereClause(cond, GVSqlMode(mode));
    QCOMPARE(c.buildStatement(filter), expected);
}

void tst_GVSqlSelectCursor::tableParts()
{
    GVTestHost host;
    Schema s(host.app());
    // Part 1 is the select list, 2 the FROM and 3 the WHERE; 0 gives all of them joined. Parts 2
    // and 3 start with a space so that they can be put end to end.
    QCOMPARE(s.bulk.getSelectQuery(1), QStringLiteral("SELECT GV_MAIL_BULK.ID,GV_MAIL_BULK.NAME,MMS.SUBJECT"));
    QCOMPARE(s.bulk.getSelectQuery(2), QStringLiteral(" FROM GV_MAIL_BULK, GV_MAIL_ITEMS MMS"));
    QCOMPARE(s.bulk.getSelectQuery(3), QStringLiteral(" WHERE MMS.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS"));

    // A second key joins with " AND "; a key without foreign fields joins nothing, shown or not.
    GVDbFieldForeignId other(QStringLiteral("MAIL_ITEMS"), QStringLiteral("ORIG"), QStringLiteral("Oryginał"));
    GVDbFieldForeignId bare(QStringLiteral("MAIL_ITEMS"), QStringLiteral("BARE"), QStringLiteral("Bez pól"));
    // Showing the key adds its column to the select list only. No foreign field reads through it,
    // so the alias BARE must not turn up in the FROM.
    bare.setShowFind(1);
    s.bulk.addField(&bare);
    s.bulk.addField(&other);
    // This field is not shown, and ORIG.SUBJECT stays out of the list. Its mere presence in the
    // table is enough to bring in the ORIG join.
    GVDbFieldForeignField origSubject(&other, QStringLiteral("SUBJECT"));
    s.bulk.addField(&origSubject);
    QCOMPARE(s.bulk.getSelectQuery(0),
             QStringLiteral("SELECT GV_MAIL_BULK.ID,GV_MAIL_BULK.NAME,MMS.SUBJECT,GV_MAIL_BULK.ID_GV_MAIL_ITEMS"
                            " FROM GV_MAIL_BULK, GV_MAIL_ITEMS MMS, GV_MAIL_ITEMS ORIG"
                            " WHERE MMS.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS AND ORIG.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS"));
}

void tst_GVSqlSelectCursor::whereClauses_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("expected");
    // A condition equal to an earlier one is dropped, join word included.
    QTest::newRow("same twice") << QStringList{"X=1", "X=1"} << "X=1";
    // "X=1" occurs as text inside "X=10". A plain substring search would take it for a repeat and
    // lose it, so whole conditions have to be compared.
    QTest::newRow("prefix of an earlier condition is its own condition") << QStringList{"X=10", "X=1"} << "X=10 AND X=1";
    QTest::newRow("longer after shorter") << QStringList{"X=1", "X=10"} << "X=1 AND X=10";
    // The shorter condition narrows the bracketed one and is not a repeat of it. perUserRows()
    // depends on this to reduce the list to one owner.
    QTest::newRow("part of a bracketed condition")
        << QStringList{"(GV_T.U=1 OR GV_T.U=-2)", "GV_T.U=1"} << "(GV_T.U=1 OR GV_T.U=-2) AND GV_T.U=1";
    // The table part of the statement already carries this join, so adding it would only write it
    // twice.
    QTest::newRow("join condition of the table is left out")
        << QStringList{"MMS.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS", "A=1"} << "A=1";
    // An empty condition must not leave a dangling AND behind.
    QTest::newRow("empty ignored") << QStringList{"", "A=1", ""} << "A=1";
    // The AND signs here stand inside a quoted value. Cutting the text at them would yield a false
    // GV_T.U=1, and the real condition would be dropped as a repeat.
    QTest::newRow("condition text inside a searched value is kept")
        << QStringList{"UPPER(N) LIKE UPPER('%x AND GV_T.U=1 AND y%')", "GV_T.U=1"}
        << "UPPER(N) LIKE UPPER('%x AND GV_T.U=1 AND y%') AND GV_T.U=1";
    QTest::newRow("condition text at the end of a searched value is kept")
        << QStringList{"N='a OR GV_T.U=1'", "GV_T.U=1"} << "N='a OR GV_T.U=1' AND GV_T.U=1";
    // A doubled apostrophe stands for one inside the value and does not end it, so the AND after
    // it is still searched text.
    QTest::newRow("value with doubled apostrophes")
        << QStringList{"N='it''s AND GV_T.U=1'", "GV_T.U=1"} << "N='it''s AND GV_T.U=1' AND GV_T.U=1";
    // The repeat is recognised although the value contains an AND, because the condition is
    // compared as a whole.
    QTest::newRow("same literal condition twice") << QStringList{"N='a AND b'", "N='a AND b'"} << "N='a AND b'";
}

void tst_GVSqlSelectCursor::whereClauses()
{
    QFETCH(QStringList, added);
    QFETCH(QString, expected);
    GVTestHost host;
    Schema s(host.app());
    GVSqlSelectCursor c(&s.bulk);
    for (const QString& a : added)
        c.addWhereClause(a, GVSqlAnd);
    QCOMPARE(c.additionalWhere(), expected);
}

void tst_GVSqlSelectCursor::fromClauses()
{
    GVTestHost host;
    Schema s(host.app());
    GVSqlSelectCursor c(&s.bulk);
    c.addFromClause(QStringLiteral("GV_MAIL_BULK")); // the cursor's own table
    c.addFromClause(QStringLiteral("GV_MAIL_ITEMS")); // joined already (as MMS)
    QCOMPARE(c.additionalFrom(), QString());
    c.addFromClause(QStringLiteral("T1"));
    c.addFromClause(QStringLiteral("T2"));
    c.addFromClause(QStringLiteral("T3"));
    c.addFromClause(QStringLiteral("T2"));
    // The second T2 is dropped and the order of adding is kept. The text begins and ends with a
    // space and has no leading comma.
    QCOMPARE(c.additionalFrom(), QStringLiteral(" T1 ,T2 ,T3 "));
    // Building a statement must leave the collected tables as they are; otherwise the repeat on
    // the next line would go unnoticed and T1 would appear twice.
    c.buildStatement(QString());
    c.addFromClause(QStringLiteral("T1")); // still once after a select
    // The comma before T1 is put in when the statement is built. The two spaces before WHERE are
    // the trailing one of the added text and the leading one of the table's part.
    QVERIFY(c.buildStatement(QString()).contains(QStringLiteral(" FROM GV_MAIL_BULK, GV_MAIL_ITEMS MMS, T1 ,T2 ,T3  WHERE")));
    c.clearAdditionalClauses();
    QCOMPARE(c.additionalFrom(), QString());
    QCOMPARE(c.additionalWhere(), QString());
}

void tst_GVSqlSelectCursor::existClause()
{
    GVTestHost host;
    Schema s(host.app());
    GVSqlSelectCursor c(&s.bulk);
    // The cursor's own table is left out of the sub-query's FROM, so that GV_MAIL_BULK.ID there
    // means the current outer row. The table's join is left out as well, since the outer statement
    // has it.
    c.addExistClause(QStringList{"GV_A", "GV_MAIL_BULK"},
                     QStringList{"GV_A.ID_GV_MAIL_BULK=GV_MAIL_BULK.ID", "MMS.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS",
                                 "GV_A.X=1"});
    QCOMPARE(c.additionalWhere(),
             QStringLiteral("EXISTS (SELECT DISTINCT * FROM  GV_A  WHERE GV_A.ID_GV_MAIL_BULK=GV_MAIL_BULK.ID AND GV_A.X=1)"));
    c.clearAdditionalClauses();
    // Without conditions the sub-query would test only whether GV_A has any row at all, the same
    // for every mailing, so nothing is added.
    c.addExistClause(QStringList{"GV_A"}, QStringList());
    QCOMPARE(c.additionalWhere(), QString());
    // When the only condition is a join of the table, the sub-query would have none: nothing is added.
    c.addExistClause(QStringList{"GV_A"}, QStringList{"MMS.ID=GV_MAIL_BULK.ID_GV_MAIL_ITEMS"});
    QCOMPARE(c.additionalWhere(), QString());
}

void tst_GVSqlSelectCursor::filterIsNotKept()
{
    GVTestHost host;
    Schema s(host.app());
    GVSqlSelectCursor c(&s.bulk);
    // The cursor does not store a filter. The one that counts is the argument of buildStatement()
    // or select(), given anew on every call.
    c.setFilter(QStringLiteral("A=1"));
    QVERIFY(c.getFilter().isNull());
    QVERIFY(!c.buildStatement(QString()).contains(QStringLiteral("A=1")));
}

void tst_GVSqlSelectCursor::rowsOnDatabase()
{
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (10, 'Beta', 1)"),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (11, 'alfa', 2)"),
        // A mailing whose template is gone: its log outlives it, the key kept.
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT) VALUES (99, 'Skasowany')"),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (12, 'Orphan', 99)"),
        QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = 99")}));
    GVTestHost host;
    Schema s(host.app());
    GVSqlSelectCursor c(&s.bulk);
    // UPPER compares ALFA with BETA, so "alfa" comes first. By plain character codes a capital B
    // would precede a small a.
    c.setSortOrder(QStringLiteral("UPPER (GV_MAIL_BULK.NAME) ASC"));
    QVERIFY2(c.select(QString()), qPrintable(c.lastError().text()));
    QStringList rows;
    while (c.next())
        rows << c.value(QStringLiteral("GV_MAIL_BULK.NAME")).toString() + QLatin1Char('/')
                    + c.value(QStringLiteral("MMS.SUBJECT")).toString();
    // The join is inner: a key matching no record keeps the row out.
    QCOMPARE(rows, (QStringList{"alfa/Życzenia", "Beta/Oferta"}));
    // The size is still the full row count after the cursor has run past the last row.
    QCOMPARE(c.size(), 2);

    // As the first condition it follows the join with AND in spite of its OR mode, so only mailing
    // 10, which points at message 1, is left.
    c.addWhereClause(QStringLiteral("MMS.SUBJECT=") + GVSqlSelectCursor::quote(QStringLiteral("Oferta")), GVSqlOr);
    QVERIFY(c.select(QString()));
    QVERIFY(c.first());
    QCOMPARE(c.value(QStringLiteral("GV_MAIL_BULK.ID")).toInt(), 10);
    QVERIFY(!c.next());

    // Mailing 11 points at message 2, while the condition added above still asks for the subject
    // of message 1. Both apply, so no row fits.
    QVERIFY(c.select(QStringLiteral("GV_MAIL_BULK.ID=11")));
    QVERIFY(!c.first()); // filter and condition exclude each other
    c.clearAdditionalClauses();
    c.addWhereClause(QStringLiteral("A=1"), GVSqlMode(5));
    QVERIFY(!c.select(QString())); // " ERROR " is refused by the database
    QVERIFY(!c.isActive());
}

void tst_GVSqlSelectCursor::textsStayExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("quotes and polish") << QStringLiteral("Zakład \"Pod Lipą\"");
    QTest::newRow("capitals") << QStringLiteral("ŁÓDŹ");
    QTest::newRow("injection") << QStringLiteral("'; DELETE FROM GV_MAIL_ITEMS; --");
    QTest::newRow("percent") << QStringLiteral("100% pewne");
}

void tst_GVSqlSelectCursor::textsStayExact()
{
    QFETCH(QString, text);
    QSqlQuery ins;
    QVERIFY(ins.prepare(QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (?, ?, 1)")));
    // The second row has an "x" appended. Exactly one match below therefore means the whole text
    // was compared. Both texts are bound, so the stored data does not depend on the quoting under
    // test.
    for (int i = 0; i < 2; ++i) {
        ins.bindValue(0, 20 + i);
        ins.bindValue(1, i == 0 ? text : text + QStringLiteral("x"));
        QVERIFY(ins.exec());
    }
    GVTestHost host;
    Schema s(host.app());
    GVSqlSelectCursor c(&s.bulk);
    c.addWhereClause(QStringLiteral("GV_MAIL_BULK.NAME=") + GVSqlSelectCursor::quote(text), GVSqlAnd);
    QVERIFY2(c.select(QString()), qPrintable(c.lastError().text()));
    QVERIFY(c.next());
    QCOMPARE(c.value(QStringLiteral("GV_MAIL_BULK.NAME")).toString(), text);
    QCOMPARE(c.value(QStringLiteral("GV_MAIL_BULK.ID")).toInt(), 20);
    QVERIFY(!c.next());
    // Both messages are still there, so the text with a DELETE in it was read as a value and not
    // run.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")).toInt(), 2);
}

void tst_GVSqlSelectCursor::pagesOnDatabase()
{
    // Equal names: only the id keeps the order of pages stable.
    QVERIFY(m_db->exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 25) DO BEGIN "
        "INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS) VALUES (:i, 'Ten sam', 1); i = i + 1; END END")));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SPLIT_COUNT"), QStringLiteral("10"));
    GVTestHost host;
    Schema s(host.app());
    QList<int> seen;
    for (int page = 0; page < 3; ++page) {
        PagedCursor c(&s.bulk, true, page);
        c.setSortOrder(QStringLiteral("UPPER (GV_MAIL_BULK.NAME) ASC"));
        QVERIFY2(c.select(QString()), qPrintable(c.lastError().text()));
        // 25 rows in pages of 10 give 10, 10 and 5.
        QCOMPARE(c.size(), page < 2 ? 10 : 5);
        while (c.next())
            seen << c.value(QStringLiteral("GV_MAIL_BULK.ID")).toInt();
    }
    QList<int> all;
    for (int i = 1; i <= 25; ++i)
        all << i;
    // The pages must join up as 1 to 10, 11 to 20 and 21 to 25. Each page is a separate query, so
    // an unstable order would show up here as a repeated or a lost id.
    QCOMPARE(seen, all);
}

void tst_GVSqlSelectCursor::perUserRows()
{
    GVTestHost host;
    const int me = host.loginNewUser(QStringLiteral("Ja"));
    const int other = host.loginNewUser(QStringLiteral("Inny"));
    // Two users were logged in one after the other. The first is made current again before the
    // cursors are built, because the owner condition takes its id from there.
    host.app()->setLoggedUserId(me);
    // One row for each case: owned by the current user, owned by -2, which the cursor admits
    // beside the user's own id, and owned by someone else.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS, ID_GV_USERS) VALUES (1, 'moje', 1, %1)").arg(me),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS, ID_GV_USERS) VALUES (2, 'wspólne', 1, -2)"),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (ID, NAME, ID_GV_MAIL_ITEMS, ID_GV_USERS) VALUES (3, 'cudze', 1, %1)").arg(other)}));
    Schema s(host.app());
    // No sort order is set: which rows come back is the point, not their order,
    // which on a server follows where freed record slots were reused.
    auto ids = [](GVSqlSelectCursor& c) {
        QList<int> r;
        while (c.next())
            r << c.value(QStringLiteral("GV_MAIL_BULK.ID")).toInt();
        std::sort(r.begin(), r.end());
        return r;
    };
    PagedUserCursor mine(&s.bulk, true, 0);
    // The owner condition is present right after construction. Its brackets keep the OR together
    // when further conditions are joined with AND.
    QCOMPARE(mine.additionalWhere(), QStringLiteral("(GV_MAIL_BULK.ID_GV_USERS=%1 OR GV_MAIL_BULK.ID_GV_USERS=-2)").arg(me));
    QVERIFY2(mine.select(QString()), qPrintable(mine.lastError().text()));
    QCOMPARE(ids(mine), (QList<int>{1, 2}));
    mine.addWhereClause(QStringLiteral("GV_MAIL_BULK.ID_GV_USERS=%1").arg(me), GVSqlAnd);
    QVERIFY(mine.select(QString()));
    QCOMPARE(ids(mine), (QList<int>{1}));
    // Clearing removes only what was added from outside. The owner condition comes back, so row 3
    // still does not appear.
    mine.clearAdditionalClauses();
    QVERIFY(mine.select(QString()));
    QCOMPARE(ids(mine), (QList<int>{1, 2}));
    // The plain list cursor has no owner condition, so the same table yields all three rows.
    PagedCursor all(&s.bulk, true, 0);
    all.clearAdditionalClauses();
    QVERIFY(all.select(QString()));
    QCOMPARE(ids(all), (QList<int>{1, 2, 3}));
}

void tst_GVSqlSelectCursor::renamingFollowsShownFields()
{
    GVDbTable t(QStringLiteral("GV_R"), QStringLiteral("R"));
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 20);
    GVDbFieldId id;
    GVDbFieldInteger qty(QStringLiteral("QTY"), QStringLiteral("Ilość"));
    name.setShowFind(1);
    id.setShowFind(1);
    t.addField(&name);
    t.addField(&qty);
    t.addField(&id);
    GVSqlSelectCursor c(&t);
    // The text is put after the last column as it stands, so it has to bring its own leading
    // comma.
    c.addSelectWord(QStringLiteral(",GV_R.QTY * 2 AS DOUBLED"));
    QVERIFY2(c.select(QString()), qPrintable(c.lastError().text()));
    QVERIFY(c.next());
    const QSqlRecord r = c.record();
    // Result columns are renamed to table and field by position among the shown fields. QTY lies
    // between NAME and ID in the table but is not shown, so ID is column 1. Counting hidden fields
    // would shift the names.
    QCOMPARE(r.fieldName(0), QStringLiteral("GV_R.NAME"));
    QCOMPARE(r.fieldName(1), QStringLiteral("GV_R.ID"));
    QCOMPARE(r.fieldName(2), QStringLiteral("DOUBLED"));
    QCOMPARE(r.value(QStringLiteral("GV_R.NAME")).toString(), QStringLiteral("Siedem"));
    QCOMPARE(c.value(QStringLiteral("GV_R.ID")).toInt(), 7);
    // The quantity 3 doubled gives 6. The added column comes after the renamed ones and keeps its
    // own alias.
    QCOMPARE(c.value(QStringLiteral("DOUBLED")).toInt(), 6);
    // A field that is not shown was not selected, so asking for it gives an invalid value and not
    // the 3 stored in the row.
    QVERIFY(!c.value(QStringLiteral("GV_R.QTY")).isValid());
}

void tst_GVSqlSelectCursor::rawMode()
{
    // Given a statement instead of a table, the cursor runs it at once in the constructor.
    GVSqlSelectCursor c(QStringLiteral("SELECT ID FROM GV_META_ONE"));
    QVERIFY(c.isActive());
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toInt(), 1);
    // The filter is ignored and the same statement runs again from its start, so next() finds the
    // single row once more.
    QVERIFY(c.select(QStringLiteral("ignored"), QSqlIndex()));
    QVERIFY(c.next());
    // With no table behind the cursor the column keeps its plain name, without a table prefix.
    QCOMPARE(c.value(QStringLiteral("ID")).toInt(), 1);
    QVERIFY(!c.dbTable());
}

GV_TEST_MAIN(tst_GVSqlSelectCursor)
#include "tst_gvsqlselectcursor.moc"
