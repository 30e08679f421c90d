/*
 * Checks GVUnit on objects built on the stack, without a unit manager: its default settings, field
 * access through a table, the condition GVUMUnit gives for the logged user, and the cursor from
 * createSqlPropCursor(). Objects a unit relies on, such as the table, the application window and
 * the test database, are created before it and so outlive it.
 */
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvsqlcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvumunit.h"

#include <QSignalSpy>

namespace {
// A unit that substitutes its own editable cursor.
class OwnCursorUnit : public GVUnit
{
    Q_OBJECT
public:
    // A plain pointer kept beside the counted one, for comparing identity. It stays null until
    // createSqlCursor() has run.
    GVSqlCursor* made = nullptr;
    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        made = new GVSqlCursor(QStringLiteral("GV_USER"), true);
        return GVRefCounter<GVSqlCursor>(made);
    }
};
} // namespace

class tst_GVUnit : public QObject
{
    Q_OBJECT
private slots:
    void permissions();
    void fieldValues_data();
    void fieldValues();
    void userUnitConditionNamesTheLoggedUser_data();
    void userUnitConditionNamesTheLoggedUser();
    void propCursorIsTheUnitsOwnCursor();
};

void tst_GVUnit::permissions()
{
    GVUnit unit;
    QCOMPARE(unit.getPermissions(), (QStringList{"BROWSE", "EDIT", "DELETE", "INSERT"}));
    unit.addPermission("EDIT");
    unit.addPermission("PRINT");
    // addPermission() appends without looking for duplicates, so EDIT, one of the four defaults,
    // now stands twice.
    QCOMPARE(unit.getPermissions(), (QStringList{"BROWSE", "EDIT", "DELETE", "INSERT", "EDIT", "PRINT"}));
    QVERIFY(unit.usePageSplit());
    QVERIFY(!unit.getAdvancedSearch());
    QCOMPARE(unit.getFindWindowDetails(), GVUnit::Plain);
}

void tst_GVUnit::fieldValues_data()
{
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QVariant>("value");
    // Lower-case "name" must find the field NAME. The value read back stays an empty string
    // although "Jan" was set: the value goes out through the changeValue signal, and the test
    // attaches just a spy to it.
    QTest::newRow("field") << true << "name" << 1 << QVariant(QString());
    // A failed lookup reads as the integer 0, not as an invalid QVariant, and sends no signal.
    QTest::newRow("unknown field") << true << "NOPE" << 0 << QVariant(0);
    QTest::newRow("empty name") << true << "" << 0 << QVariant(0);
    QTest::newRow("no table") << false << "NAME" << 0 << QVariant(0);
}

void tst_GVUnit::fieldValues()
{
    QFETCH(bool, withTable);
    QFETCH(QString, name);
    QFETCH(int, changes);
    QFETCH(QVariant, value);
    GVDbTable table("GV_USER", "Użytkownicy");
    GVDbField field("NAME", "Nazwa", "", "VARCHAR");
    table.addField(&field);
    GVUnit unit;
    if (withTable)
        unit.setDbTable(&table);
    QSignalSpy spy(&field, &GVDbField::changeValue);
    unit.setFieldValue(name, QVariant("Jan"));
    QCOMPARE(spy.count(), changes);
    if (changes)
        QCOMPARE(spy.first().first(), QVariant("Jan"));
    QCOMPARE(unit.getFieldValue(name), value);
}

void tst_GVUnit::userUnitConditionNamesTheLoggedUser_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("condition");
    QTest::newRow("user 7") << 7 << "ID_GV_USERS=7";
    QTest::newRow("nobody") << 0 << "ID_GV_USERS=0";
}

void tst_GVUnit::userUnitConditionNamesTheLoggedUser()
{
    QFETCH(int, user);
    QFETCH(QString, condition);
    // GVUMUnit is handed no window here, so it has to find this one itself. Id 0 still gives a
    // condition, ID_GV_USERS=0, and not an empty list.
    GVAppWindow app;
    app.setLoggedUserId(user);
    GVUMUnit unit;
    QCOMPARE(unit.getWhereClauses(), QStringList{condition});
    GVUnit plain;
    QVERIFY(plain.getWhereClauses().isEmpty());
}

void tst_GVUnit::propCursorIsTheUnitsOwnCursor()
{
    GVTestDatabase db;
    OwnCursorUnit unit;
    // The call must go through the virtual createSqlCursor(), so that a unit overriding it
    // supplies this cursor too.
    GVRefCounter<GVSqlCursor> cursor = unit.createSqlPropCursor();
    QVERIFY(unit.made);
    QCOMPARE(cursor.get(), unit.made);
}

GV_TEST_MAIN(tst_GVUnit)
#include "tst_gvunit.moc"
