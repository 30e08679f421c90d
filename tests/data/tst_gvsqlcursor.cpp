/*
 * Exercises GVSqlCursor against a Firebird database that one fixture opens for the whole run. A
 * typical test seeds rows with plain SQL, selects and primes a record through the cursor, writes
 * it, and then reads the result back with SQL that bypasses the cursor. It also checks what the
 * user would have been told, through the message box history, which is shared by the tests and so
 * cleared before each of them. Helper units over small tables of ids give deletes something to
 * cascade into, and a second connection or a held change stands in for other users.
 */
#include "gvtesttableunit.h"
#include "gvappwindow.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvmessagebox.h"
#include "gvsqlcursor.h"
#include "gvsqlrecord.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvtestlimittold.h"
#include "gvtesthost.h"
#include "gvumsqlcursor.h"
#include "gvunit.h"
#include "gvwaitlimit.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The order of the statements matters: the generator must exist before it can be set and before
// the trigger names it. The trigger draws an id when none is given, so a row inserted with ID 500
// keeps 500, while the first one without an id gets 1001. VERSION keeps two decimals, enough for
// the steps of 0.1 the tests save.
QStringList tableDdl(const QString& name, const QString& columns)
{
    return {QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, %2, VERSION NUMERIC(15,2) DEFAULT 0)")
                .arg(name, columns),
            QStringLiteral("CREATE GENERATOR %1_gen").arg(name),
            // Rows the tests insert with their own ids stay below the generated ones.
            QStringLiteral("SET GENERATOR %1_gen TO 1000").arg(name),
            QStringLiteral("CREATE TRIGGER %1_BI FOR %1 BEFORE INSERT POSITION 0 AS BEGIN IF (NEW.ID IS NULL) "
                           "THEN NEW.ID = GEN_ID(%1_gen, 1); END")
                .arg(name)};
}

// Takes the first value of the result as a number. A text that is not one whole number becomes 0,
// which some callers use: a list such as "10,12" does not pass for 12.
int count(const QString& sql)
{
    return GVTestDatabase::scalar(sql).toInt();
}

// The tables the tests use, parents before the tables that refer to them.
QList<QPair<QString, QString>> testTables()
{
    // These tables hold the ids of their parents as plain integers with no foreign key, so the
    // database neither cascades a delete nor refuses one that leaves orphans. What happens to
    // child rows is therefore the cursor's doing.
    return {{QStringLiteral("GV_C"), QStringLiteral("NAME VARCHAR(40), CODE VARCHAR(5), QTY INTEGER, DUE DATE, "
                                                    "ID_GV_USERS INTEGER")},
            {QStringLiteral("GV_P"), QStringLiteral("TITLE VARCHAR(30)")},
            {QStringLiteral("GV_K"), QStringLiteral("ID_GV_PARENT INTEGER")},
            {QStringLiteral("GV_CH"), QStringLiteral("ID_GV_TOP INTEGER")},
            {QStringLiteral("GV_GC"), QStringLiteral("ID_GV_CHILD INTEGER")}};
}

// A second connection to the fixture's file, closed when the test ends.
struct SecondConnection
{
    // The parameter hides the member of the same name: inside the parentheses db is the fixture,
    // outside them it is the connection being initialised.
    explicit SecondConnection(GVTestDatabase* db) : db(db->openSecond(QStringLiteral("second"))) {}
    // Queries and cursors on this connection must be gone before this runs. The tests get that by
    // declaring them after the SecondConnection, as locals are destroyed in reverse order.
    ~SecondConnection()
    {
        db.close();
        // Qt complains that a connection is still in use if a QSqlDatabase copy exists when it is
        // removed, so the member gives up its handle first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("second"));
    }
    QSqlDatabase db;
};
} // namespace

// A unit over one table whose records may own child rows of other units.
class TableUnit : public GVTestTableUnit
{
    Q_OBJECT
public:
    // The table and the join field are borrowed and must outlive their use by the unit. The join
    // stays null for a unit that is not reached as a child, such as the parent in
    // foreignFieldValue().
    TableUnit(const QString& name, GVDbTable* table, GVDbField* join = nullptr)
        : GVTestTableUnit(name, table), m_join(join)
    {
    }
    // Makes a cascade go deeper than one level: the cursor of a child unit carries the names of
    // that unit's own children, so deleting through it reaches their rows as well.
    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        GVRefCounter<GVSqlCursor> c(new GVSqlCursor(tableName()));
        c->setDbTable(dbTable());
        // A unit without children leaves the cursor's list alone, which ends the cascade there.
        if (!getChildren().isEmpty())
            c->setChildrenUnits(getChildren());
        return c;
    }

public slots:
    // Being a slot, it can also be called by name through the meta-object, without knowing this
    // class. It gives the field of the child's table that holds the parent's id.
    GVDbField* joinField() { return m_join; }

private:
    GVDbField* m_join;
};

// A child unit's table (ID and the column holding the parent's id), registered under a name.
struct ChildTable
{
    // The table is given the addresses of the two fields below it, so a ChildTable must stay where
    // it was built; a copy would have a table pointing at the fields of the original.
    GVDbTable table;
    GVDbFieldId id;
    GVDbFieldInteger join;
    // Created in the constructor and registered with the application; this struct does not delete
    // it.
    TableUnit* unit;
    ChildTable(GVAppWindow* app, const QString& unitName, const QString& tableName, const QString& joinColumn)
        : table(tableName, unitName), join(joinColumn, joinColumn)
    {
        table.addField(&id);
        table.addField(&join);
        // The unit gets the same join object that the table holds, so the column by which child
        // rows are found is the one the table describes. Registration comes last, when table and
        // fields are complete.
        unit = new TableUnit(unitName, &table, &join);
        app->registerUnit(unitName, unit);
    }
};

// Qt Test runs the private slots in the order of their declaration: initTestCase() once, then
// init() before each test and before each data row of a test. A slot ending in _data supplies the
// rows for the slot of the same name. A failed QVERIFY or QCOMPARE returns from the slot at once,
// so cleaning up that must happen cannot be left to its last lines.
class tst_GVSqlCursor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readOnlyModeWritesNothing();
    void insertReturnsTheRowsId();
    void validationRefuses_data();
    void validationRefuses();
    void noTableNoValidation();
    void databaseErrorIsShown();
    void textsStayExact_data();
    void textsStayExact();
    void emptyTextIsNullForNumbersAndDates();
    void updateAndVersion();
    void checkColumnsLeftToTheDatabase();
    void secondConnectionIsRefused();
    void concurrentUpdateIsRefused();
    void versionFromBeforePriming_data();
    void versionFromBeforePriming();
    void secondSaveOfOneBuffer();
    void perUserCursor();
    void foreignFieldValue();
    void cascadeDeletesEveryChild();
    void childTableLeavesSomeRows_data();
    void childTableLeavesSomeRows();
    void deletesDescribeTablesOnce();
    void reopenedDatabaseIsDescribedAgain();
    void failedDeleteRollsBack();
    void waitLimitToldAsSuch_data();
    void waitLimitToldAsSuch();
    void quoteAndErrors();

private:
    // One database serves the whole run. Rows a test commits are still there when the next one
    // starts, until init() empties the tables.
    QScopedPointer<GVTestDatabase> m_db;
};

void tst_GVSqlCursor::initTestCase()
{
    m_db.reset(new GVTestDatabase);
    // If this fails, Qt Test skips the remaining tests, so none of them needs to check the fixture
    // again.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The tests' tables are made once: dropping a table while Firebird's background garbage
    // collector still walks the pages of its deleted rows stops the engine (an internal
    // consistency check, "pointer page vanished"), so each test empties them instead.
    for (const auto& table : testTables())
        QVERIFY(m_db->exec(tableDdl(table.first, table.second)));
    // This is the table with a real foreign key to GV_C, which lets a test make the database
    // itself refuse a delete. It has no generator or trigger, so its rows need an explicit id.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_REF (ID INTEGER NOT NULL PRIMARY KEY, "
                                      "ID_GV_C INTEGER REFERENCES GV_C(ID))")));
    // A key with the check column the database keeps beside it.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_CHK (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
                                      "ID_GV_C INTEGER, REF_ID_GV_C INTEGER)")));
}

void tst_GVSqlCursor::init()
{
    // The history is static and outlives a test. Checks such as "exactly one box" or "no box"
    // depend on its being empty here.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    // Every test starts from empty tables and fresh generators (referring tables first).
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_REF")));
    QStringList tables;
    // Prepending turns the parents-first list round, so that the rows of GV_GC go before those of
    // GV_CH, and GV_C comes last.
    for (const auto& table : testTables())
        tables.prepend(table.first);
    // Setting the generator back makes the ids repeatable and keeps them above the small ones that
    // tests insert by hand.
    for (const QString& t : tables)
        QVERIFY(m_db->exec(QStringList{QStringLiteral("DELETE FROM ") + t, QStringLiteral("SET GENERATOR %1_gen TO 1000").arg(t)}));
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_USER")));
}

void tst_GVSqlCursor::readOnlyModeWritesNothing()
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    QSignalSpy spy(c.get(), &GVSqlCursor::onInsert);
    // In mode 1 both writes give up with -1. The refusal is silent, unlike a failed validation,
    // which returns the same -1 but shows a box.
    c->setMode(1);
    c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("x"));
    QCOMPARE(c->insert(), -1);
    QCOMPARE(c->update(), -1);
    // The signal stands for a row that was really inserted, so a refused insert must not send it.
    QCOMPARE(spy.count(), 0);
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C")), 0);
}

void tst_GVSqlCursor::insertReturnsTheRowsId()
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    QSignalSpy spy(c.get(), &GVSqlCursor::onInsert);
    c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("pierwszy"));
    // No id was set, so the row gets one from the generator, and the cursor has to find out which.
    // The returned value and getLastId() must agree.
    const int first = c->insert();
    QVERIFY(first > 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(c->getLastId(), first);

    // Another connection draws from the generator meanwhile: the insert still returns its own row.
    SecondConnection second(m_db.data());
    // Generators stand outside transactions, so this step of 5 counts at once for both
    // connections. With the first row at 1001 the generator now stands at 1006, and an id worked
    // out as the previous one plus one would name no row.
    QVERIFY(GVTestDatabase::scalar(QStringLiteral("SELECT GEN_ID(GV_C_gen, 5) FROM RDB$DATABASE"),
                                   QStringLiteral("second")).isValid());
    c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("drugi"));
    const int second_id = c->insert();
    // Looking the name up by the returned id proves that the id belongs to this row and not just
    // that some id came back.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=%1").arg(second_id)).toString(),
             QStringLiteral("drugi"));

    // An explicit id is the id of the row.
    QSqlRecord* buf = c->primeInsert();
    // The trigger replaces only a NULL id, so 500 is stored as given, and it cannot meet a
    // generated id, since those start above 1000.
    buf->setValue(QStringLiteral("GV_C.ID"), 500);
    buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("jawny"));
    QCOMPARE(c->insert(), 500);
    QVERIFY(GVMessageBox::history().isEmpty());
    // The version column keeps its default when the buffer leaves it empty.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT VERSION FROM GV_C WHERE ID=500")).toDouble(), 0.0);
}

void tst_GVSqlCursor::validationRefuses_data()
{
    // Level 1 reports a duplicate as a warning and level 2 as an error. The level changes the icon
    // of the box, not the outcome: the save is refused in both cases.
    QTest::addColumn<int>("uniqueLevel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    const QString dup = QStringLiteral("Jest już wpis z tą samą wartością w polu Nazwa\n");
    // KODZIK has six characters against the limit of 5 that the test gives the field.
    const QString codeLong = QStringLiteral("Pole: Kod jest za długie, dopuszczalne: 5\n");
    QTest::newRow("duplicate as warning") << 1 << "Kowalski" << "K" << int(GVMessageBox::Warning) << dup;
    QTest::newRow("duplicate as error") << 2 << "Kowalski" << "K" << int(GVMessageBox::Critical) << dup;
    QTest::newRow("too long") << 0 << "Nowy" << "KODZIK" << int(GVMessageBox::Critical) << codeLong;
    // Both complaints share one box. Their texts follow the order in which the fields were added
    // to the table, and the icon is that of the graver one: the duplicate alone would be a
    // warning, the length makes it critical.
    QTest::newRow("two fields in order") << 1 << "Kowalski" << "KODZIK" << int(GVMessageBox::Critical) << dup + codeLong;
}

void tst_GVSqlCursor::validationRefuses()
{
    QFETCH(int, uniqueLevel);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(int, icon);
    QFETCH(QString, text);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME, CODE) VALUES (1, 'Kowalski', 'A')")));
    GVDbTable t(QStringLiteral("GV_C"), QStringLiteral("C"));
    GVDbFieldId id;
    // The limits come from these definitions and not from the columns: NAME is held to 20
    // characters here although the database would take 40.
    GVDbFieldVarchar nameField(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 20);
    nameField.setUnique(uniqueLevel);
    GVDbFieldVarchar codeField(QStringLiteral("CODE"), QStringLiteral("Kod"), 5);
    t.addField(&id);
    t.addField(&nameField);
    t.addField(&codeField);
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    // Setting the table is what turns validation on; without it the cursor sends the buffer to the
    // database unchecked.
    c->setDbTable(&t);

    QSqlRecord* buf = c->primeInsert();
    buf->setValue(QStringLiteral("GV_C.NAME"), name);
    buf->setValue(QStringLiteral("GV_C.CODE"), code);
    // A refused save returns -1 before anything is written, which the unchanged row count below
    // confirms.
    QCOMPARE(c->insert(), -1);
    QCOMPARE(GVMessageBox::history().count(), 1);
    QCOMPARE(int(GVMessageBox::last().icon), icon);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
    QCOMPARE(GVMessageBox::last().text, text);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C")), 1);
    // The refused buffer is kept for the next try.
    QCOMPARE(c->editRecord()->value(QStringLiteral("GV_C.CODE")).toString(), code);

    // The same values as an update of another record are refused the same way.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME, CODE) VALUES (2, 'Inny', 'B')")));
    QVERIFY(c->select(QStringLiteral("GV_C.ID=2")));
    QVERIFY(c->next());
    buf = c->primeUpdate();
    buf->setValue(QStringLiteral("GV_C.NAME"), name);
    buf->setValue(QStringLiteral("GV_C.CODE"), code);
    // Validation gives -1 for an update too. That differs from 0, which means the statement
    // changed no row.
    QCOMPARE(c->update(), -1);
    QCOMPARE(GVMessageBox::history().count(), 2);
    QCOMPARE(GVMessageBox::last().text, text);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=2")).toString(), QStringLiteral("Inny"));

    // Corrected, it saves; the record is no duplicate of itself.
    buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("Inny"));
    // The buffer from before the refusal is still the one being edited, so it is corrected in
    // place without priming it again.
    buf->setValue(QStringLiteral("GV_C.CODE"), QStringLiteral("C"));
    // Record 2 already holds the name Inny, so the search for duplicates has to leave out the
    // record being saved; otherwise no record with a unique field could be saved unchanged.
    QCOMPARE(c->update(), 1);
    QCOMPARE(GVMessageBox::history().count(), 2);
}

void tst_GVSqlCursor::noTableNoValidation()
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    QVERIFY(!c->dbTable());
    // Five characters fill the VARCHAR(5) column exactly, so the database has no reason to object
    // either.
    c->primeInsert()->setValue(QStringLiteral("GV_C.CODE"), QStringLiteral("ABCDE"));
    QVERIFY(c->insert() > 0);
    QVERIFY(GVMessageBox::history().isEmpty());
}

void tst_GVSqlCursor::databaseErrorIsShown()
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    // No table definition, so the database itself refuses the too long text.
    c->primeInsert()->setValue(QStringLiteral("GV_C.CODE"), QStringLiteral("ZA DŁUGI KOD"));
    // The twelve characters do not fit VARCHAR(5). An error from the database returns -1 just as
    // validation does, so a caller cannot tell them apart by the number; the caption of the box
    // differs.
    QCOMPARE(c->insert(), -1);
    QCOMPARE(GVMessageBox::history().count(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    // Just the fixed beginning and the label of the error part are compared, because the words
    // after the label come from the database and its driver.
    QVERIFY(GVMessageBox::last().text.startsWith(
        QStringLiteral("Zapytanie nie powiodło się. Proszę skontaktować się z firmą Gorvane")));
    QVERIFY(GVMessageBox::last().text.contains(QStringLiteral("\nBłąd : ")));
    // The text the user typed is still in the buffer after the failure, so it can be shortened and
    // saved again.
    QCOMPARE(c->editRecord()->value(QStringLiteral("GV_C.CODE")).toString(), QStringLiteral("ZA DŁUGI KOD"));
}

void tst_GVSqlCursor::textsStayExact_data()
{
    QTest::addColumn<QString>("text");
    // An apostrophe ends an SQL literal unless it is doubled.
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("quotes and polish") << QStringLiteral("Zakład \"Pod Lipą\"");
    QTest::newRow("capitals") << QStringLiteral("ŁÓDŹ");
    // Pasted into a statement unquoted, this would close the literal and start a second statement.
    // The test expects two rows afterwards, so a DELETE that ran would be noticed.
    QTest::newRow("injection") << QStringLiteral("'; DELETE FROM GV_C; --");
    // The percent sign and the underscore are wildcards to LIKE, so a duplicate search must
    // compare them as plain characters.
    QTest::newRow("percent") << QStringLiteral("100% _pewne");
    QTest::newRow("line break") << QStringLiteral("dwie\nlinie");
}

void tst_GVSqlCursor::textsStayExact()
{
    QFETCH(QString, text);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'stały')")));
    GVDbTable t(QStringLiteral("GV_C"), QStringLiteral("C"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    // The unique level makes each save look for the same text first, so the value has to survive
    // both the search and the write.
    name.setUnique(2);
    t.addField(&id);
    t.addField(&name);
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    c->setDbTable(&t);
    c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), text);
    const int newId = c->insert();
    QVERIFY(newId > 0);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=%1").arg(newId)).toString(), text);
    // The seeded row and the new one. Any other count would mean that part of the text had been
    // run as SQL.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C")), 2);

    // A second insert of it is a duplicate; the same text with a blank for a line break is not.
    c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), text);
    QCOMPARE(c->insert(), -1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Jest już wpis z tą samą wartością w polu Nazwa\n"));
    // The line break gets its own branch because quote() turns it into a blank: a filter built
    // with quote() would search for "dwie linie" and miss the stored text. Instead the version
    // with a blank is inserted, which succeeds only if the duplicate check tells the two apart.
    if (text.contains(QLatin1Char('\n'))) {
        c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        QVERIFY(c->insert() > 0);
    } else {
        QVERIFY(c->select(QStringLiteral("GV_C.NAME=") + GVSqlCursor::quote(text)));
        QVERIFY(c->next());
        QCOMPARE(c->value(QStringLiteral("GV_C.ID")).toInt(), newId);
    }

    // Update keeps it exact too.
    QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(c->next());
    // The added "!" keeps row 1 different from the row inserted above; the bare text would be
    // refused as a duplicate.
    c->primeUpdate()->setValue(QStringLiteral("GV_C.NAME"), text + QStringLiteral("!"));
    QCOMPARE(c->update(), 1);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=1")).toString(), text + "!");
}

void tst_GVSqlCursor::emptyTextIsNullForNumbersAndDates()
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    QSqlRecord* buf = c->primeInsert();
    buf->setValue(QStringLiteral("GV_C.NAME"), QString());
    // An empty text cannot be converted to a number or a date, so the cursor must store NULL for
    // such columns.
    buf->setValue(QStringLiteral("GV_C.QTY"), QStringLiteral(""));
    buf->setValue(QStringLiteral("GV_C.DUE"), QStringLiteral(""));
    const int id = c->insert();
    QVERIFY(id > 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C WHERE QTY IS NULL AND DUE IS NULL AND ID=%1").arg(id)), 1);
    QVERIFY(c->select(QStringLiteral("GV_C.ID=%1").arg(id)));
    QVERIFY(c->next());
    buf = c->primeUpdate();
    // Going from NULL to real values and back shows that the rule depends on the value in the
    // buffer and not on what the row held before.
    buf->setValue(QStringLiteral("GV_C.QTY"), 7);
    buf->setValue(QStringLiteral("GV_C.DUE"), QDate(2024, 2, 29));
    QCOMPARE(c->update(), 1);
    QVERIFY(c->select(QStringLiteral("GV_C.ID=%1").arg(id)));
    QVERIFY(c->next());
    QCOMPARE(c->value(QStringLiteral("GV_C.QTY")).toInt(), 7);
    QCOMPARE(c->value(QStringLiteral("GV_C.DUE")).toDate(), QDate(2024, 2, 29));
    buf = c->primeUpdate();
    // A text of blanks counts as empty for a number as well.
    buf->setValue(QStringLiteral("GV_C.QTY"), QStringLiteral(" "));
    QCOMPARE(c->update(), 1);
    // DUE is still set, so clearing one column did not clear the other.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C WHERE QTY IS NULL AND DUE IS NOT NULL")), 1);
}

void tst_GVSqlCursor::updateAndVersion()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'a')")));
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    double version = 0.0;
    // The caller works out the next version and puts it in the buffer, while the cursor compares
    // the stored one with the version it read. The three rounds read 0.0, 0.1 and 0.2 and store
    // 0.1, 0.2 and 0.3.
    for (int save = 1; save <= 3; ++save) {
        QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
        QVERIFY(c->next());
        QCOMPARE(c->value(QStringLiteral("GV_C.VERSION")).toDouble(), version);
        QSqlRecord* buf = c->primeUpdate();
        buf->setValue(QStringLiteral("GV_C.VERSION"), version + 0.1);
        buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("zapis %1").arg(save));
        // Selecting again moves the cursor off the record, yet the primed buffer and the version
        // read with it must still be good for the update.
        QVERIFY(c->select(QString())); // the record form clears the filter before writing
        QCOMPARE(c->update(), 1);
        QVERIFY(!c->changedByAnotherUser());
        // Taking the version back from the database, with its two decimals, stops the rounding
        // errors of repeated adding from piling up.
        version = GVTestDatabase::scalar(QStringLiteral("SELECT VERSION FROM GV_C WHERE ID=1")).toDouble();
        QCOMPARE(version, save / 10.0);
    }
    // Nothing matched: 0, and no box from the cursor.
    QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(c->next());
    // The row to write is found by the id in the buffer, so changing that to 999 leaves nothing to
    // match even though record 1 was read.
    c->primeUpdate()->setValue(QStringLiteral("GV_C.ID"), 999);
    QCOMPARE(c->update(), 0);
    QVERIFY(GVMessageBox::history().isEmpty());
}

// The check columns beside keys belong to the database: a cursor neither shows nor writes them, so
// what the database put there after the cursor read the row stays.
void tst_GVSqlCursor::checkColumnsLeftToTheDatabase()
{
    // init() does not empty this table, since it is not among testTables(), so the test does it
    // itself.
    QVERIFY(m_db->exec(QStringList{QStringLiteral("DELETE FROM GV_CHK"),
                                   QStringLiteral("INSERT INTO GV_CHK (ID, NAME, ID_GV_C, REF_ID_GV_C) VALUES (1, 'a', 5, 5)")}));
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_CHK")));
    QVERIFY(c->select(QStringLiteral("GV_CHK.ID=1")));
    QVERIFY(c->next());
    // A column missing from the cursor's record cannot get into its buffer, and so cannot be
    // written back with an old value.
    QVERIFY(!c->record().contains(QStringLiteral("GV_CHK.REF_ID_GV_C")));
    c->primeUpdate()->setValue(QStringLiteral("GV_CHK.NAME"), QStringLiteral("b"));
    // The change falls between priming and saving, when a buffer holding the old 5 would be out of
    // date.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE GV_CHK SET REF_ID_GV_C = NULL WHERE ID = 1")));
    QCOMPARE(c->update(), 1);
    // Reads as the new name b, the key 5 and a dash for the check column that is still NULL. Had
    // the cursor written back what was there when it read the row, this would be "b55".
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME || ID_GV_C || COALESCE(REF_ID_GV_C, '-') FROM GV_CHK"))
                 .toString(),
             QStringLiteral("b5-"));
}

void tst_GVSqlCursor::secondConnectionIsRefused()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'wspólny')")));
    SecondConnection second(m_db.data());
    GVRefCounter<GVSqlCursor> mine(new GVSqlCursor(QStringLiteral("GV_C")));
    // The last argument ties this cursor to the second connection; the one above uses the default
    // connection.
    GVRefCounter<GVSqlCursor> theirs(new GVSqlCursor(QStringLiteral("GV_C"), true, &second.db));
    for (GVSqlCursor* c : {mine.get(), theirs.get()}) {
        QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
        QVERIFY(c->next());
        // Both cursors have read version 0 and both intend to store 0.1, as two users with the
        // same record open would.
        c->primeUpdate()->setValue(QStringLiteral("GV_C.VERSION"), 0.1);
    }
    theirs->editRecord()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("ich zmiana"));
    QVERIFY(second.db.transaction());
    QCOMPARE(theirs->update(), 1);
    QVERIFY(second.db.commit()); // a writer blocks a writer: commit before the other one writes

    mine->editRecord()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("moja zmiana"));
    // The other save has moved the stored version from 0 to 0.1, so no row matches the 0 this
    // cursor read, and the update reports 0 rows.
    QCOMPARE(mine->update(), 0);
    // The flag is what separates a conflict from a record that merely was not found; the return
    // value is 0 for both.
    QVERIFY(mine->changedByAnotherUser());
    QVERIFY(mine->lastError().text().contains(QStringLiteral("ktoś w międzyczasie dokonał w nim zmian")));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=1")).toString(),
             QStringLiteral("ich zmiana"));

    // Read again, the save goes through.
    QVERIFY(mine->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(mine->next());
    QSqlRecord* buf = mine->primeUpdate();
    buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("moja zmiana"));
    // The second reading saw 0.1, so the next version is 0.2.
    buf->setValue(QStringLiteral("GV_C.VERSION"), 0.2);
    QCOMPARE(mine->update(), 1);
    QVERIFY(!mine->changedByAnotherUser());
}

// A row another transaction changed after ours began cannot be written, whatever its VERSION says.
void tst_GVSqlCursor::concurrentUpdateIsRefused()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'wspólny')")));
    SecondConnection second(m_db.data());
    GVRefCounter<GVSqlCursor> mine(new GVSqlCursor(QStringLiteral("GV_C")));
    QSqlDatabase own = QSqlDatabase::database();
    // Our transaction must begin before the other one commits. Started later, it would see their
    // change as an ordinary older one, and there would be no conflict to test.
    QVERIFY(own.transaction());
    QVERIFY(mine->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(mine->next());
    QSqlRecord* buf = mine->primeUpdate();
    buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("moja zmiana"));
    buf->setValue(QStringLiteral("GV_C.VERSION"), 0.1);

    QSqlQuery theirs(second.db);
    QVERIFY(second.db.transaction());
    // Plain SQL leaves VERSION at 0, the value our cursor read, so comparing versions finds
    // nothing wrong. The refusal comes from the database, and the cursor has to report it as the
    // same kind of conflict.
    QVERIFY(theirs.exec(QStringLiteral("UPDATE GV_C SET NAME='ich zmiana' WHERE ID=1")));
    QVERIFY(second.db.commit());

    QCOMPARE(mine->update(), 0);
    QVERIFY(mine->changedByAnotherUser());
    QVERIFY(mine->lastError().text().contains(QStringLiteral("ktoś w międzyczasie dokonał w nim zmian")));
    // The cursor shows no box for a conflict; the caller learns of it from the flag and
    // lastError().
    QVERIFY(GVMessageBox::history().isEmpty());
    // Ends our transaction, so that the check below reads what is committed now and not the state
    // from before their change.
    QVERIFY(own.rollback());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=1")).toString(),
             QStringLiteral("ich zmiana"));
}

// The edit began on an older read than the buffer: the VERSION the user saw decides.
void tst_GVSqlCursor::versionFromBeforePriming_data()
{
    QTest::addColumn<QVariant>("seen");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("changed");
    // The row is stored with version 0.1. Having seen 0.0, the user began before that save and is
    // refused; having seen 0.1, the user is up to date and one row is written.
    QTest::newRow("seen before the other save") << QVariant(0.0) << 0 << true;
    QTest::newRow("seen after it") << QVariant(0.1) << 1 << false;
}

void tst_GVSqlCursor::versionFromBeforePriming()
{
    QFETCH(QVariant, seen);
    QFETCH(int, rows);
    QFETCH(bool, changed);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME, VERSION) VALUES (1, 'a', 0.1)")));
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(c->next());
    QSqlRecord* buf = c->primeUpdate();
    // Comes after priming because it replaces the version taken from the row just read. Without it
    // both data rows would compare 0.1 with 0.1 and save.
    c->setOriginalVersion(seen);
    buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("moja"));
    buf->setValue(QStringLiteral("GV_C.VERSION"), seen.toDouble() + 0.1);
    QCOMPARE(c->update(), rows);
    QCOMPARE(c->changedByAnotherUser(), changed);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C WHERE NAME='moja'")), rows);
    QVERIFY(GVMessageBox::history().isEmpty());
}

// Saving the same buffer again after a successful save is no conflict with oneself.
void tst_GVSqlCursor::secondSaveOfOneBuffer()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'a')")));
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(c->next());
    QSqlRecord* buf = c->primeUpdate();
    buf->setValue(QStringLiteral("GV_C.VERSION"), 0.1);
    QCOMPARE(c->update(), 1);
    // The buffer is used again without selecting or priming. The row now holds 0.1, so the cursor
    // must compare with the version it has just written; comparing with the 0 it first read would
    // look like another user's change.
    buf->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("b"));
    buf->setValue(QStringLiteral("GV_C.VERSION"), 0.2);
    QCOMPARE(c->update(), 1);
    QVERIFY(!c->changedByAnotherUser());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT VERSION FROM GV_C WHERE ID=1")).toDouble(), 0.2);
}

void tst_GVSqlCursor::perUserCursor()
{
    GVTestHost host;
    const int other = host.loginNewUser(QStringLiteral("Inny"));
    // The later login is the current user, so Inny owns one of the rows below while Ja is the one
    // working.
    const int me = host.loginNewUser(QStringLiteral("Ja"));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_C (ID, NAME, ID_GV_USERS) VALUES (1, 'wspólny', -2)"),
        QStringLiteral("INSERT INTO GV_C (ID, NAME, ID_GV_USERS) VALUES (2, 'cudzy', %1)").arg(other)}));
    GVRefCounter<GVSqlCursor> c(new GVUMSqlCursor(QStringLiteral("GV_C")));
    // The object is made as a GVUMSqlCursor but its meta-object gives the base class's name, so
    // code that goes by the class name sees an ordinary cursor.
    QCOMPARE(QString::fromLatin1(c->metaObject()->className()), QStringLiteral("GVSqlCursor"));
    c->primeInsert()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("mój"));
    const int mine = c->insert();
    QVERIFY(mine > 0);
    // The test set no owner; the cursor filled in the logged-in user's id during the insert.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT ID_GV_USERS FROM GV_C WHERE ID=%1").arg(mine)).toInt(), me);

    QVERIFY(c->select(QString()));
    // Even an empty filter gets the condition on the user; a filter that is given is joined to it
    // with AND, as checked further down.
    QVERIFY(c->lastQuery().endsWith(QStringLiteral(" WHERE GV_C.ID_GV_USERS=%1").arg(me)));
    QList<int> ids;
    while (c->next())
        ids << c->value(QStringLiteral("GV_C.ID")).toInt();
    QCOMPARE(ids, QList<int>{mine}); // shared rows are not the user's own
    QVERIFY(c->select(QStringLiteral("GV_C.ID=2")));
    QVERIFY(c->lastQuery().endsWith(QStringLiteral(" WHERE GV_C.ID=2 AND GV_C.ID_GV_USERS=%1").arg(me)));
    // Record 2 exists but belongs to the other user, so asking for it by id finds nothing.
    QVERIFY(!c->next());
}

void tst_GVSqlCursor::foreignFieldValue()
{
    QVERIFY(m_db->exec(QStringList{QStringLiteral("INSERT INTO GV_P (ID, TITLE) VALUES (4, 'Zakład \"Pod Lipą\"')"),
                                   QStringLiteral("INSERT INTO GV_K (ID, ID_GV_PARENT) VALUES (1, 4)"),
                                   QStringLiteral("INSERT INTO GV_K (ID, ID_GV_PARENT) VALUES (2, NULL)")}));
    GVTestHost host;
    GVDbTable parent(QStringLiteral("GV_P"), QStringLiteral("P"));
    GVDbFieldId pid;
    GVDbFieldVarchar title(QStringLiteral("TITLE"), QStringLiteral("Tytuł"), 30);
    parent.addField(&pid);
    parent.addField(&title);
    // The parent's unit is registered before the key that refers to it by the name PARENT is put
    // to use.
    host.app()->registerUnit(QStringLiteral("PARENT"), new TableUnit(QStringLiteral("PARENT"), &parent));
    GVDbTable child(QStringLiteral("GV_K"), QStringLiteral("K"));
    GVDbFieldId kid;
    // PP is the prefix under which the parent's values appear in the child's cursor, hence
    // PP.TITLE below, while the key itself stays GV_K.ID_GV_PARENT.
    GVDbFieldForeignId key(QStringLiteral("PARENT"), QStringLiteral("PP"), QStringLiteral("Rodzic"));
    GVDbFieldForeignField keyTitle(&key, QStringLiteral("TITLE"));
    child.addField(&kid);
    child.addField(&key);
    child.addField(&keyTitle);
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_K")));
    c->setDbTable(&child);
    // Ordering by id makes sure that the row with a parent comes first and the one without comes
    // second.
    QVERIFY(c->select(QString(), c->index(QStringLiteral("GV_K.ID"))));
    QVERIFY(c->next());
    QCOMPARE(c->value(QStringLiteral("PP.TITLE")).toString(), QStringLiteral("Zakład \"Pod Lipą\""));
    QVERIFY(c->next());
    // A row whose key is NULL still appears in the result, with an empty title; a join that
    // demanded a parent would have dropped it.
    QCOMPARE(c->value(QStringLiteral("PP.TITLE")), QVariant(QString()));
    // Foreign values are read, never written.
    QSqlRecord* buf = c->primeInsert();
    buf->setValue(QStringLiteral("GV_K.ID_GV_PARENT"), 4);
    // GV_K has no TITLE column, so the insert can succeed only if the cursor leaves this value
    // out.
    buf->setValue(QStringLiteral("PP.TITLE"), QStringLiteral("x"));
    QVERIFY(c->insert() > 0);
    // Asking for an unknown field gives an invalid QVariant, which differs from the null text of a
    // known field without a value.
    QVERIFY(!c->value(QStringLiteral("GV_K.NOSUCH")).isValid());
}

// Two records, the first with two child rows, the second with one; each child row has a row of its own.
// Deletes GV_C's record id through a cursor whose child unit is CHILD: the rows del() reports,
// -1 when the record is not there to delete.
static int deleteWithChildren(int id)
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    // The name is resolved through the application, so the caller must have registered a unit
    // called CHILD before calling this.
    c->setChildrenUnits(QStringList{QStringLiteral("CHILD")});
    if (!c->select(QStringLiteral("GV_C.ID=%1").arg(id)) || !c->next())
        return -1;
    // Priming takes the current row, so it has to follow a successful next().
    c->primeDelete();
    return c->del(true);
}

// Record 1 owns 10 and 11, which own 100 and 101; record 2 owns 12, which owns 102. Deleting
// record 1 in full must leave 2, 12 and 102.
static QStringList recordsWithChildren()
{
    return QStringList{
        QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'usuwany')"),
        QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (2, 'zostaje')"),
        QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (10, 1)"),
        QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (11, 1)"),
        QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (12, 2)"),
        QStringLiteral("INSERT INTO GV_GC (ID, ID_GV_CHILD) VALUES (100, 10)"),
        QStringLiteral("INSERT INTO GV_GC (ID, ID_GV_CHILD) VALUES (101, 11)"),
        QStringLiteral("INSERT INTO GV_GC (ID, ID_GV_CHILD) VALUES (102, 12)")};
}

void tst_GVSqlCursor::cascadeDeletesEveryChild()
{
    QVERIFY(m_db->exec(recordsWithChildren()));
    GVTestHost host;
    ChildTable child(host.app(), QStringLiteral("CHILD"), QStringLiteral("GV_CH"), QStringLiteral("ID_GV_TOP"));
    ChildTable grand(host.app(), QStringLiteral("GRAND"), QStringLiteral("GV_GC"), QStringLiteral("ID_GV_CHILD"));
    child.unit->registerChild(QStringLiteral("GRAND"));
    // No unit is registered under this name. The cascade must pass over it without an error or a
    // box.
    child.unit->registerChild(QStringLiteral("NOT_LOADED"));

    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    c->setChildrenUnits(QStringList{QStringLiteral("CHILD")});
    // The filter names the column in lower case and without its table, a form the cursor must
    // accept as well.
    QVERIFY(c->select(QStringLiteral("id=1")));
    QVERIFY(c->next());
    c->primeDelete();
    // The result counts the record itself, not the four rows removed below it.
    QCOMPARE(c->del(true), 1);
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C")), 1);
    // LIST puts the remaining ids into one text, so 12 means that exactly one row is left and that
    // it is the right one; two ids would not convert and would give 0.
    QCOMPARE(count(QStringLiteral("SELECT LIST(ID) FROM GV_CH")), 12);
    QCOMPARE(count(QStringLiteral("SELECT LIST(ID) FROM GV_GC")), 102);
    // The lowest table comes first, because rows have to go before the rows they refer to.
    QCOMPARE(c->cascadedTables(), (QStringList{QStringLiteral("GV_GC"), QStringLiteral("GV_CH")}));
}

void tst_GVSqlCursor::childTableLeavesSomeRows_data()
{
    QTest::addColumn<bool>("ownChildren");  // the child rows have rows of their own
    QTest::addColumn<QString>("grand");     // GV_GC's ids afterwards
    // GRAND is then not a child of CHILD, so the cascade does not touch GV_GC, even where the row
    // above has gone.
    QTest::newRow("child rows alone") << false << "100,101,102";
    // Row 100 goes with its owner 10. Row 101 stays because its owner 11 is left in place, and 102
    // belongs to the other record.
    QTest::newRow("child rows with their own") << true << "101,102";
}

// A child table that leaves some of the rows naming the record: the record's delete takes only the
// others, and their own rows; a row it leaves keeps its own.
void tst_GVSqlCursor::childTableLeavesSomeRows()
{
    QFETCH(bool, ownChildren);
    QFETCH(QString, grand);
    QVERIFY(m_db->exec(recordsWithChildren()));
    GVTestHost host;
    ChildTable child(host.app(), QStringLiteral("CHILD"), QStringLiteral("GV_CH"), QStringLiteral("ID_GV_TOP"));
    ChildTable grandChild(host.app(), QStringLiteral("GRAND"), QStringLiteral("GV_GC"), QStringLiteral("ID_GV_CHILD"));
    // The condition narrows the rows a parent's delete takes from this table: of 10 and 11, which
    // both name record 1, it lets only 10 go.
    child.table.setTakenWithParent(QStringLiteral("GV_CH.ID <> 11"));
    // The unit GRAND is registered with the application in both cases; this link alone decides
    // whether the cascade goes on into GV_GC.
    if (ownChildren)
        child.unit->registerChild(QStringLiteral("GRAND"));
    // Sorted and joined ids show which rows are left as well as how many.
    const auto ids = [](const QString& table) {
        QStringList out;
        QSqlQuery q(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table));
        while (q.next())
            out << q.value(0).toString();
        return out.join(QLatin1Char(','));
    };

    // The record goes although row 11 still names it, which the database allows as GV_CH has no
    // foreign key.
    QCOMPARE(deleteWithChildren(1), 1);
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(ids(QStringLiteral("GV_C")), QStringLiteral("2"));
    QCOMPARE(ids(QStringLiteral("GV_CH")), QStringLiteral("11,12"));
    QCOMPARE(ids(QStringLiteral("GV_GC")), grand);
}

// Rows this connection has read from the tables that describe tables and their keys.
static int descriptionReads()
{
    // Adds up sequential and indexed reads of the four system tables for the current connection.
    // The figure is a running total, so only the difference between two calls tells something.
    // Firebird keeps one snapshot of its monitoring tables for a transaction, so two calls within
    // the same one would agree whatever happened between them.
    return count(QStringLiteral(
        "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) FROM MON$ATTACHMENTS A "
        "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME IN "
        "('RDB$RELATION_FIELDS', 'RDB$FIELDS', 'RDB$RELATION_CONSTRAINTS', 'RDB$INDEX_SEGMENTS')"));
}

// Every delete makes a cursor for each child unit: the tables are described once, by the first.
void tst_GVSqlCursor::deletesDescribeTablesOnce()
{
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'pierwszy')"),
        QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (2, 'drugi')"),
        QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (10, 1)"),
        QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (11, 2)"),
        QStringLiteral("INSERT INTO GV_GC (ID, ID_GV_CHILD) VALUES (100, 10)"),
        QStringLiteral("INSERT INTO GV_GC (ID, ID_GV_CHILD) VALUES (101, 11)")}));
    GVTestHost host;
    ChildTable child(host.app(), QStringLiteral("CHILD"), QStringLiteral("GV_CH"), QStringLiteral("ID_GV_TOP"));
    ChildTable grand(host.app(), QStringLiteral("GRAND"), QStringLiteral("GV_GC"), QStringLiteral("ID_GV_CHILD"));
    child.unit->registerChild(QStringLiteral("GRAND"));
    // This first delete goes through GV_C, GV_CH and GV_GC, so all three tables are known by the
    // time the counting starts.
    QCOMPARE(deleteWithChildren(1), 1);
    descriptionReads(); // the statistics' own statement described
    const int before = descriptionReads();
    QCOMPARE(deleteWithChildren(2), 1);
    // Equal totals mean that the second delete read nothing from the system tables, although it
    // made new cursors for the same tables.
    QCOMPARE(descriptionReads(), before);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_GC")), 0);
}

// A database opened again (after a restore, say) may hold other tables: they are described anew.
void tst_GVSqlCursor::reopenedDatabaseIsDescribedAgain()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_REOPENED (ID INTEGER NOT NULL PRIMARY KEY)")));
    {
        GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_REOPENED")));
        // Creating the cursor makes it describe the table, which at this point has just its ID.
        // The block ends the cursor's life before the table is altered and the connection closed.
        QCOMPARE(c->record().count(), 1);
    }
    QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE GV_REOPENED ADD NAME VARCHAR(20)")));
    QSqlDatabase db = QSqlDatabase::database();
    // The connection keeps its name when it is opened again, so a description remembered by that
    // name alone would still show one column.
    db.close();
    QVERIFY(db.open());
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_REOPENED")));
    QCOMPARE(c->record().count(), 2);
    QVERIFY(c->record().contains(QStringLiteral("GV_REOPENED.NAME")));
}

void tst_GVSqlCursor::failedDeleteRollsBack()
{
    // Something outside the cascade still refers to the record: the database refuses its delete.
    QVERIFY(m_db->exec(QStringList{QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'związany')"),
                                   QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (10, 1)"),
                                   QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (11, 1)"),
                                   QStringLiteral("INSERT INTO GV_REF (ID, ID_GV_C) VALUES (1, 1)")}));
    GVTestHost host;
    ChildTable child(host.app(), QStringLiteral("CHILD"), QStringLiteral("GV_CH"), QStringLiteral("ID_GV_TOP"));

    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    c->setChildrenUnits(QStringList{QStringLiteral("CHILD")});
    QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
    QVERIFY(c->next());
    c->primeDelete();
    // Before the database refuses the record itself, the cascade has already worked on its child
    // rows. The delete reports 0 rows.
    QCOMPARE(c->del(), 0);
    QCOMPARE(GVMessageBox::history().count(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    // A foreign key violation gets a message of its own in place of the general one about a failed
    // query.
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Pozycja jest używana w innych danych i nie może zostać usunięta."));
    // Both child rows are back, so the cursor undid its own part of the work, having had no outer
    // transaction to leave that to.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CH")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C")), 1);

    // Inside an open transaction the failure is left to it: the error list makes it roll back.
    GVAppWindow::clearDbErrorList();
    GVAppWindow::startTransaction();
    QVERIFY(GVAppWindow::isTransactionActive());
    // The same primed record is deleted again. This time the cursor must not roll back by itself,
    // as that would throw away other work in the caller's transaction; it records the error
    // instead.
    QCOMPARE(c->del(), 0);
    QCOMPARE(GVAppWindow::getDbErrorList()->count(), 1);
    // False means the transaction was rolled back because the error list was not empty.
    QVERIFY(!host.app()->stopTransaction());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CH")), 2);
    GVAppWindow::clearDbErrorList();
}

void tst_GVSqlCursor::waitLimitToldAsSuch_data()
{
    QTest::addColumn<QString>("held");    // another program's change, not committed
    QTest::addColumn<QString>("write");   // this program's: "delete" record 1, "insert" a row naming 2, "update" 1
    QTest::addColumn<QString>("caption"); // of the cursor's box; empty: the caller tells
    // The update sets the value the row already has, yet it still locks the row, and that is all
    // this case needs.
    QTest::newRow("delete, a child's row held") << "UPDATE GV_CH SET ID_GV_TOP = 1 WHERE ID = 10" << "delete"
                                                << "Usuwanie danych";
    QTest::newRow("delete, the record held") << "UPDATE GV_C SET NAME = 'inny' WHERE ID = 1" << "delete"
                                             << "Usuwanie danych";
    // To check the foreign key, the database must know whether record 2 will remain, and it cannot
    // while the delete is uncommitted. So the insert waits too, although it writes to another
    // table.
    QTest::newRow("insert naming a record being deleted") << "DELETE FROM GV_C WHERE ID = 2" << "insert"
                                                          << "Zapisywanie";
    // An update leaves the telling to its caller, as with a conflict, so no caption is expected.
    QTest::newRow("update, the record held") << "UPDATE GV_C SET NAME = 'inny' WHERE ID = 1" << "update" << "";
}

// A write held up past the wait limit by another program's change says so in the limit's own
// words under its action's caption (a child's row as the record's own), never in the driver's
// words nor as a fault to report to the maker; nothing is written.
void tst_GVSqlCursor::waitLimitToldAsSuch()
{
    QFETCH(QString, held);
    QFETCH(QString, write);
    QFETCH(QString, caption);
    QVERIFY(m_db->exec(QStringList{QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (1, 'usuwany')"),
                                   QStringLiteral("INSERT INTO GV_C (ID, NAME) VALUES (2, 'nazwany')"),
                                   QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (10, 1)"),
                                   QStringLiteral("INSERT INTO GV_CH (ID, ID_GV_TOP) VALUES (11, 1)")}));
    GVTestHost host;
    ChildTable child(host.app(), QStringLiteral("CHILD"), QStringLiteral("GV_CH"), QStringLiteral("ID_GV_TOP"));
    // A short limit keeps the test quick while still making each write really wait.
    GVWaitLimit::setSeconds(2);
    // The limit is global. The guard sets it back to 0 even when a check below fails and returns
    // early, so later tests are not affected.
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    GVTestHeldChange other({held});
    // The other change must be in place before the cursor writes; otherwise there would be nothing
    // to wait for.
    QVERIFY2(other.hold(), qPrintable(other.error));

    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(write == QLatin1String("insert") ? QStringLiteral("GV_REF")
                                                                                : QStringLiteral("GV_C")));
    if (write == QLatin1String("insert")) {
        QSqlRecord* buf = c->primeInsert();
        // GV_REF has no trigger to fill in an id, so the test gives one.
        buf->setValue(QStringLiteral("GV_REF.ID"), 1);
        buf->setValue(QStringLiteral("GV_REF.ID_GV_C"), 2);
        // Running into the limit gives the usual failure value of each write: -1 for an insert, 0
        // for a delete or an update.
        QCOMPARE(c->insert(), -1);
    } else {
        c->setChildrenUnits(QStringList{QStringLiteral("CHILD")});
        QVERIFY(c->select(QStringLiteral("GV_C.ID=1")));
        QVERIFY(c->next());
        if (write == QLatin1String("delete")) {
            c->primeDelete();
            QCOMPARE(c->del(), 0);
        } else {
            c->primeUpdate()->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("moja zmiana"));
            QCOMPARE(c->update(), 0);
        }
    }
    // The helper returns an empty text when the limit was told as expected, and otherwise a
    // description of what was wrong.
    const QString told = limitToldByCursor(*c, caption);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    // Lets the other side finish, and the next line waits for it, so that the counts are not taken
    // while its change is still open.
    other.end.release();
    QVERIFY(other.wait(60000));
    // These values also need the held change to be undone: a committed delete would leave one
    // record, and a committed update would leave the name inny.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_C")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CH")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_REF")), 0);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_C WHERE ID=1")).toString(),
             QStringLiteral("usuwany"));
}

void tst_GVSqlCursor::quoteAndErrors()
{
    QCOMPARE(GVSqlCursor::quote(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // A quoted text loses its line breaks, so a filter built with quote() cannot match a stored
    // text that has one. Saving does keep them, as textsStayExact() shows.
    QCOMPARE(GVSqlCursor::quote(QStringLiteral("a\nb")), QStringLiteral("'a b'"));
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_C")));
    c->addError(QStringLiteral("jeden"));
    c->addError(QStringLiteral("dwa"));
    QCOMPARE(c->error(), QStringLiteral("jeden\ndwa\n"));
    // Validation starts from an empty error text, so the two errors added above are gone. With no
    // table set there is nothing to check, and the result is 0.
    QCOMPARE(c->validate(), 0);
    QCOMPARE(c->error(), QString());
    // The caller owns the wrapper, hence the scoped pointer, but the wrapper writes to the
    // cursor's own edit buffer, as the next check shows.
    QScopedPointer<GVSqlRecord> wrapped(c->pInsert());
    wrapped->setValue(QStringLiteral("GV_C.NAME"), QStringLiteral("przez slot"));
    QCOMPARE(c->editRecord()->value(QStringLiteral("GV_C.NAME")).toString(), QStringLiteral("przez slot"));
    GVDbTable other(QStringLiteral("GV_OTHER"), QStringLiteral("O"));
    // The expected warning has to be announced before the call that causes it, and the test fails
    // if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, "GVSqlCursor::setDbTable, different tableNames");
    c->setDbTable(&other);
    // A table with another name brings a warning and no refusal: the cursor uses it all the same.
    QCOMPARE(c->dbTable(), &other);
}

// The include after this line brings in the moc code for the Q_OBJECT classes defined in this
// source file; without it their meta-objects would be missing at link time.
GV_TEST_MAIN(tst_GVSqlCursor)
#include "tst_gvsqlcursor.moc"
