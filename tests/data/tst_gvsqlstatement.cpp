/*
 * Checks statements as pairs of text and bound values. Each case calls one builder of
 * GVSqlStatement and compares both halves, because a placeholder and its value match by position
 * alone: a right text with values in another order would write the wrong columns. Filters, joins
 * and sort orders are the exception, as they go into the text as given. Cases with nothing to
 * write or no key expect an empty text. The last tests compare the quote functions with each other
 * and check that a copied statement is independent.
 */
#include "gvsqlcursor.h"
#include "gvsqlquery.h"
#include "gvsqlselectcursor.h"
#include "gvsqlstatement.h"
#include "gvtestenv.h"

// The statements the cursors run, built without a database: text, placeholders and the order
// of the bound values.
class tst_GVSqlStatement : public QObject
{
    Q_OBJECT
private slots:
    void insert_data();
    void insert();
    void update_data();
    void update();
    void remove_data();
    void remove();
    void count();
    void select_data();
    void select();
    void selectById();
    void listSelect_data();
    void listSelect();
    void quoting_data();
    void quoting();
    void copies();
};

void tst_GVSqlStatement::insert_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("returning");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("bound");
    // The values keep the order of the columns. The last argument names the column that the
    // database hands back, here the new id.
    QTest::newRow("columns and id back")
        << QStringList{"NAME", "QTY"} << QVariantList{"O'Brien", 3} << "ID"
        << "INSERT INTO GV_C (NAME,QTY) VALUES (?,?) RETURNING ID" << QVariantList{"O'Brien", 3};
    // An empty name for the returned column leaves out the RETURNING clause altogether.
    QTest::newRow("no key to return")
        << QStringList{"NAME"} << QVariantList{"a"} << ""
        << "INSERT INTO GV_C (NAME) VALUES (?)" << QVariantList{"a"};
    // An insert with empty brackets is not valid SQL, so a row without columns uses DEFAULT VALUES
    // and binds nothing.
    QTest::newRow("defaults only")
        << QStringList{} << QVariantList{} << "ID"
        << "INSERT INTO GV_C DEFAULT VALUES RETURNING ID" << QVariantList{};
    // The text holds a question mark whatever the value contains. The value is bound unchanged, so
    // its apostrophe is not doubled.
    QTest::newRow("value never in the text")
        << QStringList{"NAME"} << QVariantList{"'); DELETE FROM GV_C; --"} << ""
        << "INSERT INTO GV_C (NAME) VALUES (?)" << QVariantList{"'); DELETE FROM GV_C; --"};
}

void tst_GVSqlStatement::insert()
{
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, values);
    QFETCH(QString, returning);
    QFETCH(QString, text);
    QFETCH(QVariantList, bound);
    const GVSqlStatement st = GVSqlStatement::insert(QStringLiteral("GV_C"), columns, values, returning);
    QCOMPARE(st.text(), text);
    QCOMPARE(st.values(), bound);
}

void tst_GVSqlStatement::update_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariantList>("keyValues");
    QTest::addColumn<bool>("guard");
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("bound");
    // The SET values are bound first and the key after them: "x", 2, then 7.
    QTest::newRow("by id")
        << QStringList{"NAME", "QTY"} << QVariantList{"x", 2} << QStringList{"ID"} << QVariantList{7} << false
        << QVariant() << "UPDATE GV_C SET NAME=?,QTY=? WHERE ID=?" << QVariantList{"x", 2, 7};
    // The new version 0.2 is written in SET, while the old 0.1 is bound last for the guard. If the
    // row's version has changed since it was read, the update matches no row.
    QTest::newRow("version guard last")
        << QStringList{"NAME", "VERSION"} << QVariantList{"x", 0.2} << QStringList{"ID"} << QVariantList{7} << true
        << QVariant(0.1) << "UPDATE GV_C SET NAME=?,VERSION=? WHERE ID=? AND VERSION IS NOT DISTINCT FROM ?"
        << QVariantList{"x", 0.2, 7, 0.1};
    // IS NOT DISTINCT FROM treats two NULLs as equal, so a NULL version can be bound like any
    // other. With "=" the comparison would never be true and the row could not be updated.
    QTest::newRow("guard on a NULL version")
        << QStringList{"NAME"} << QVariantList{"x"} << QStringList{"ID"} << QVariantList{7} << true << QVariant()
        << "UPDATE GV_C SET NAME=? WHERE ID=? AND VERSION IS NOT DISTINCT FROM ?" << QVariantList{"x", 7, QVariant()};
    // Each key column takes the value at the same place in the other list: A=1, B=2.
    QTest::newRow("two-column key")
        << QStringList{"NAME"} << QVariantList{"x"} << QStringList{"A", "B"} << QVariantList{1, 2} << false
        << QVariant() << "UPDATE GV_C SET NAME=? WHERE A=? AND B=?" << QVariantList{"x", 1, 2};
    // Without columns there is no valid SET, so text and values are both empty even though a key
    // and a guard were given. Callers can tell from the empty text that there is nothing to run.
    QTest::newRow("nothing to write")
        << QStringList{} << QVariantList{} << QStringList{"ID"} << QVariantList{7} << true << QVariant(0.1) << ""
        << QVariantList{};
    // An UPDATE without a WHERE would change every row of the table, so a missing key yields no
    // statement.
    QTest::newRow("no key, no statement")
        << QStringList{"NAME"} << QVariantList{"x"} << QStringList{} << QVariantList{} << false << QVariant() << ""
        << QVariantList{};
}

void tst_GVSqlStatement::update()
{
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, keys);
    QFETCH(QVariantList, keyValues);
    QFETCH(bool, guard);
    QFETCH(QVariant, version);
    QFETCH(QString, text);
    QFETCH(QVariantList, bound);
    const GVSqlStatement st =
        GVSqlStatement::update(QStringLiteral("GV_C"), columns, values, keys, keyValues, guard, version);
    QCOMPARE(st.text(), text);
    QCOMPARE(st.values(), bound);
}

void tst_GVSqlStatement::remove_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVariantList>("keyValues");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("bound");
    QTest::newRow("by id") << QStringList{"ID"} << QVariantList{5} << "DELETE FROM GV_C WHERE ID=?"
                           << QVariantList{5};
    // "ID_GV_P=?" with a bound NULL would match no row, so a NULL key becomes IS NULL. That takes
    // no placeholder: two keys go in and one value is bound, and binding the NULL as well would
    // shift the 5.
    QTest::newRow("NULL key matched, not bound")
        << QStringList{"ID_GV_P", "ID"} << QVariantList{QVariant(), 5}
        << "DELETE FROM GV_C WHERE ID_GV_P IS NULL AND ID=?" << QVariantList{5};
}

void tst_GVSqlStatement::remove()
{
    QFETCH(QStringList, keys);
    QFETCH(QVariantList, keyValues);
    QFETCH(QString, text);
    QFETCH(QVariantList, bound);
    const GVSqlStatement st = GVSqlStatement::remove(QStringLiteral("GV_C"), keys, keyValues);
    QCOMPARE(st.text(), text);
    QCOMPARE(st.values(), bound);
}

void tst_GVSqlStatement::count()
{
    // The count uses the same key condition as the delete, with the key bound and not written into
    // the text.
    const GVSqlStatement st = GVSqlStatement::count(QStringLiteral("GV_C"), {QStringLiteral("ID")}, {QVariant(9)});
    QCOMPARE(st.text(), QStringLiteral("SELECT COUNT(*) FROM GV_C WHERE ID=?"));
    QCOMPARE(st.values(), QVariantList{9});
}

void tst_GVSqlStatement::select_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << "" << QStringList{} << "SELECT ID,NAME FROM GV_C";
    // The filter is finished SQL and goes into the text as given, so this kind of statement has no
    // bound values. Text values in it must already be quoted.
    QTest::newRow("filtered") << "GV_C.ID=1" << QStringList{} << "SELECT ID,NAME FROM GV_C WHERE GV_C.ID=1";
    // Each entry carries its own direction; the builder only puts commas between them.
    QTest::newRow("sorted") << "" << QStringList{"NAME DESC", "ID"} << "SELECT ID,NAME FROM GV_C ORDER BY NAME DESC,ID";
    QTest::newRow("both") << "QTY>0" << QStringList{"NAME"} << "SELECT ID,NAME FROM GV_C WHERE QTY>0 ORDER BY NAME";
}

void tst_GVSqlStatement::select()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, order);
    QFETCH(QString, text);
    const GVSqlStatement st =
        GVSqlStatement::select(QStringLiteral("GV_C"), {QStringLiteral("ID"), QStringLiteral("NAME")}, filter, order);
    QCOMPARE(st.text(), text);
    QVERIFY(st.values().isEmpty());
}

void tst_GVSqlStatement::selectById()
{
    // The key column is fixed as ID, so this form suits only tables whose key has that name.
    const GVSqlStatement st = GVSqlStatement::selectById(QStringLiteral("GV_P"), QStringLiteral("TITLE"), 42);
    QCOMPARE(st.text(), QStringLiteral("SELECT TITLE FROM GV_P WHERE ID=?"));
    QCOMPARE(st.values(), QVariantList{42});
}

void tst_GVSqlStatement::listSelect_data()
{
    QTest::addColumn<QString>("addFrom");
    QTest::addColumn<QString>("wherePart");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("text");
    const QString base = QStringLiteral("SELECT GV_C.ID FROM GV_C");
    // Empty conditions are skipped, so they open no WHERE and leave no stray AND.
    QTest::newRow("bare") << "" << "" << QStringList{"", ""} << "" << base;
    QTest::newRow("filter opens WHERE") << "" << "" << QStringList{"A=1", ""} << "" << base + " WHERE A=1";
    // The first condition that is not empty opens the WHERE, whatever its place in the list.
    QTest::newRow("added condition alone") << "" << "" << QStringList{"", "B=2"} << "" << base + " WHERE B=2";
    // The join part brings its own WHERE, so both conditions continue it with AND, in list order.
    QTest::newRow("joins then filter then added")
        << "" << " WHERE GV_C.ID_P=GV_P.ID" << QStringList{"A=1", "B=2"} << ""
        << base + " WHERE GV_C.ID_P=GV_P.ID AND A=1 AND B=2";
    // The added tables arrive with their surrounding spaces, as the list cursor collects them, and
    // without a leading comma. The builder supplies the comma: " FROM GV_C" and " GV_X " become "
    // FROM GV_C, GV_X ".
    QTest::newRow("added FROM after a comma") << " GV_X " << "" << QStringList{"", ""} << ""
                                              << base + ", GV_X ";
    QTest::newRow("order") << "" << "" << QStringList{"A=1"} << "GV_C.NAME,GV_C.ID"
                           << base + " WHERE A=1 ORDER BY GV_C.NAME,GV_C.ID";
}

void tst_GVSqlStatement::listSelect()
{
    QFETCH(QString, addFrom);
    QFETCH(QString, wherePart);
    QFETCH(QStringList, conditions);
    QFETCH(QString, order);
    QFETCH(QString, text);
    QCOMPARE(GVSqlStatement::listSelect(QStringLiteral("SELECT GV_C.ID"), QStringLiteral(" FROM GV_C"), addFrom,
                                        wherePart, conditions, order),
             text);
}

void tst_GVSqlStatement::quoting_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("apostrophe") << "O'Brien" << "O''Brien";
    QTest::newRow("two apostrophes") << "a''b" << "a''''b";
    QTest::newRow("line feed") << "a\nb" << "a b";
    // Only the line feed is replaced, so the carriage return stays in front of the space.
    QTest::newRow("crlf keeps cr") << "a\r\nb" << "a\r b";
    QTest::newRow("empty") << "" << "";
    // Only the apostrophe is doubled. The semicolon and the dashes can stay, since inside a
    // literal they are ordinary characters.
    QTest::newRow("injection") << "x'; DELETE FROM GV_C; --" << "x''; DELETE FROM GV_C; --";
}

// The three public quote functions are one helper: the query's without apostrophes around,
// the cursors' with them.
void tst_GVSqlStatement::quoting()
{
    QFETCH(QString, in);
    QFETCH(QString, escaped);
    // The literal form is the escaped text between two apostrophes; an empty input thus gives two
    // apostrophes and not an empty string.
    const QString literal = QLatin1Char('\'') + escaped + QLatin1Char('\'');
    QCOMPARE(GVSqlStatement::escape(in), escaped);
    QCOMPARE(GVSqlQuery::quote(in), escaped);
    QCOMPARE(GVSqlStatement::literal(in), literal);
    QCOMPARE(GVSqlCursor::quote(in), literal);
    QCOMPARE(GVSqlSelectCursor::quote(in), literal);
}

void tst_GVSqlStatement::copies()
{
    GVSqlStatement a = GVSqlStatement::selectById(QStringLiteral("GV_P"), QStringLiteral("TITLE"), 1);
    GVSqlStatement b(a);
    // Assigning to a after the copy must not reach b, which keeps both its text and its bound 1.
    a = GVSqlStatement::count(QStringLiteral("GV_C"), {QStringLiteral("ID")}, {QVariant(2)});
    QCOMPARE(b.text(), QStringLiteral("SELECT TITLE FROM GV_P WHERE ID=?"));
    QCOMPARE(b.values(), QVariantList{1});
    QCOMPARE(a.values(), QVariantList{2});
}

GV_TEST_MAIN(tst_GVSqlStatement)
#include "tst_gvsqlstatement.moc"
