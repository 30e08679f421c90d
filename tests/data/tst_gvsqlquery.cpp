/*
 * Checks SQL text quoting, queries with spliced and with bound values, a record wrapper and a
 * reference-counting handle. A text first goes through quote() alone, then into a table and back,
 * once inside the statement text and once as a bound value. The database tests construct
 * GVTestDatabase before their first query and keep it in scope until the last one is gone. The
 * handle tests need no database: they watch a counter that rises when the counted object is
 * destroyed.
 */
#include "gvrefcounter.h"
#include "gvsqlquery.h"
#include "gvsqlrecord.h"
#include "gvsqlstatement.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QSqlError>
#include <QSqlField>

namespace {
// The counter lives outside the object because the tests read it after the object is gone. The int
// must therefore outlive the Counted that points to it.
struct Counted : public GVRefAdmin {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};
} // namespace

class tst_GVSqlQuery : public QObject
{
    Q_OBJECT
private slots:
    void quote_data();
    void quote();
    void quotedTextRoundTrip_data();
    void quotedTextRoundTrip();
    void boundTextRoundTrip_data();
    void boundTextRoundTrip();
    void emptyQueryRunsLater();
    void recordWrapperOwnsNothing();
    void handleLifetime();
    void emptyHandles();
    void selfAssignment();
    void releaseUnheld();
};

void tst_GVSqlQuery::quote_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("one apostrophe") << "O'Brien" << "O''Brien";
    QTest::newRow("two apostrophes") << "a''b" << "a''''b";
    QTest::newRow("line feed") << "a\nb" << "a b";
    // Only the line feed turns into a space; the carriage return before it stays, so the length
    // does not change.
    QTest::newRow("crlf keeps cr") << "a\r\nb" << "a\r b";
    QTest::newRow("empty") << "" << "";
    // Callers put the enclosing apostrophes around the result themselves, as quotedTextRoundTrip()
    // does.
    QTest::newRow("no surrounding quotes") << "abc" << "abc";
}

void tst_GVSqlQuery::quote()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(GVSqlQuery::quote(in), out);
}

void tst_GVSqlQuery::quotedTextRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("quotes and polish") << QStringLiteral("Zakład \"Pod Lipą\"");
    QTest::newRow("capitals") << QStringLiteral("ŁÓDŹ");
    QTest::newRow("injection") << QStringLiteral("'; DELETE FROM GV_USER; --");
    QTest::newRow("percent") << QStringLiteral("100% pewne");
}

void tst_GVSqlQuery::quotedTextRoundTrip()
{
    QFETCH(QString, text);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // This row must survive: the final count of 2 shows that the tested text stayed data and
    // removed nothing.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('keep')")));
    GVSqlQuery ins(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES ('") + GVSqlQuery::quote(text)
                   + QStringLiteral("')"));
    QVERIFY(ins.isActive());
    GVSqlQuery sel(QStringLiteral("SELECT COUNT(*) FROM GV_USER WHERE NAME = '") + GVSqlQuery::quote(text)
                   + QStringLiteral("'"));
    QVERIFY(sel.next());
    QCOMPARE(sel.value(0).toInt(), 1);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER")).toInt(), 2);
}

void tst_GVSqlQuery::boundTextRoundTrip_data()
{
    // Both ways of passing a text share one set of rows, so a text added there is tested bound as
    // well.
    quotedTextRoundTrip_data();
}

void tst_GVSqlQuery::boundTextRoundTrip()
{
    QFETCH(QString, text);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    int id = -1;
    {
        // Its own transaction ends with the query.
        GVSqlQuery ins(QStringLiteral("INSERT INTO GV_USER (NAME) VALUES (?) RETURNING ID"), QVariantList{text});
        QVERIFY2(ins.isActive(), qPrintable(ins.lastError().text()));
        // RETURNING makes the insert yield a row, so the query has to step onto it before the id
        // can be read.
        QVERIFY(ins.next());
        id = ins.value(0).toInt();
    }
    GVSqlQuery sel(GVSqlStatement::selectById(QStringLiteral("GV_USER"), QStringLiteral("NAME"), id));
    QVERIFY(sel.next());
    QCOMPARE(sel.value(0).toString(), text);
    // A bad statement leaves an inactive query with its error, no crash.
    GVSqlQuery bad(QStringLiteral("SELECT NO_SUCH FROM GV_USER WHERE ID=?"), QVariantList{id});
    QVERIFY(!bad.isActive());
    QVERIFY(bad.lastError().isValid());
}

void tst_GVSqlQuery::emptyQueryRunsLater()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVSqlQuery q;
    QVERIFY(!q.isActive());
    QVERIFY(q.exec(QStringLiteral("SELECT ID FROM GV_META_ONE")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void tst_GVSqlQuery::recordWrapperOwnsNothing()
{
    QSqlRecord rec;
    rec.append(QSqlField(QStringLiteral("A"), QMetaType(QMetaType::Int)));
    rec.append(QSqlField(QStringLiteral("B"), QMetaType(QMetaType::QString)));
    // The wrapper gets the address of rec. The 5 written through it must land in rec itself and
    // still be there once the wrapper is deleted.
    auto* w = new GVSqlRecord(&rec);
    w->setValue(QStringLiteral("A"), 5);
    QCOMPARE(w->value(QStringLiteral("A")).toInt(), 5);
    // The text lists the field names, not the values: A already holds 5 here, yet the result is
    // "A,B".
    QCOMPARE(w->toString(), QStringLiteral("A,B"));
    delete w;
    QCOMPARE(rec.value(QStringLiteral("A")).toInt(), 5);
}

void tst_GVSqlQuery::handleLifetime()
{
    int deaths = 0;
    // The handle is on the heap so that it can go before its copy. The count runs 1, 2, back to 1
    // on delete, then 0 when the copy is set to null.
    auto* first = new GVRefCounter<Counted>(new Counted(&deaths));
    GVRefCounter<Counted> second(*first);
    QCOMPARE(second->refCount(), 2);
    delete first;
    QCOMPARE(deaths, 0);
    QCOMPARE(second->refCount(), 1);
    second = nullptr;
    QCOMPARE(deaths, 1);
}

void tst_GVSqlQuery::emptyHandles()
{
    // With no object behind the handles there is no count to change, so copying and assigning must
    // cope with null.
    GVRefCounter<Counted> a;
    GVRefCounter<Counted> b(a);
    a = b;
    QVERIFY(!static_cast<Counted*>(a));
    QVERIFY(!static_cast<Counted*>(b));
}

void tst_GVSqlQuery::selfAssignment()
{
    int deaths = 0;
    GVRefCounter<Counted> a(new Counted(&deaths));
    GVRefCounter<Counted>& alias = a;
    // The count is 1 here. Dropping the old reference before taking the new one would bring it to
    // 0 and delete the object that is being assigned.
    a = alias;
    a = static_cast<Counted*>(a);
    QCOMPARE(deaths, 0);
    QCOMPARE(a->refCount(), 1);
}

void tst_GVSqlQuery::releaseUnheld()
{
    int deaths = 0;
    auto* c = new Counted(&deaths);
    // No handle ever took this object, yet a single Release() must delete it, so c is not to be
    // used afterwards.
    c->Release();
    QCOMPARE(deaths, 1);
}

GV_TEST_MAIN(tst_GVSqlQuery)
#include "tst_gvsqlquery.moc"
