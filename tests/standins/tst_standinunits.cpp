/*
 * Drives the contractor, user and dictionary units through their list and edit windows on a seeded
 * database, and checks after a save or delete both what the message boxes said and what the tables
 * hold. One application window, built at the start, serves the whole run. A test fetches a unit by
 * name, opens its list, starts or selects a record there, acts on it and reads the result back
 * with plain SQL. Answers to message boxes have to be queued before the action that asks, and the
 * history is read after it. Rows stay in the database from one test to the next, so the tests take
 * counts beforehand or delete the names they are about to use.
 */
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "ledgerhost.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The contractors, users and dictionary units as the host loads them from the run tree: what they
// accept and refuse when a user saves or deletes.
class tst_StandinUnits : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the test slots in the order they are declared here, and that order carries
    // state: loginsAreUnique() leaves the login "anna2" behind, and lastUserWithEveryRightStays()
    // leaves Ola with a copy of Anna's rights. A test that needs Anna to be the sole holder of
    // every right has to come before the latter.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void contractorChecks_data();
    void contractorChecks();
    void loginsAreUnique();
    void ownAccountCannotBeDeleted();
    void lastUserWithEveryRightStays();
    void dictionaryRecordInUseStays_data();
    void dictionaryRecordInUseStays();
    void dictionaryNameIsUnique_data();
    void dictionaryNameIsUnique();
    void namesWrittenDifferentlyStaySaveable_data();
    void namesWrittenDifferentlyStaySaveable();
    void namesAreRequired_data();
    void namesAreRequired();

private:
    static QVariant scalar(const QString& sql);
    static int rowsNamed(const QString& table, const QString& column, const QString& name);
    static void fill(GVEditWindow* ew, const QString& field, const QString& text);
    static void closeWithoutSaving(GVUnit* unit);
    GVFindWindow* list(const QString& unit, int selectId);

    // Created in initTestCase() and deleted in cleanupTestCase(); still null if the set-up stops
    // before that point.
    GVAppWindow* m_app = nullptr;
    // Anna's id, -1 until initTestCase() finds it. It serves both as the logged user and as the
    // account the deletion tests aim at.
    int m_userId = -1;
};

// The first column of the first row. A failed query and an empty result both give an invalid
// variant, which toInt() turns into 0; that is why ids read this way are checked to be above 0
// before use.
QVariant tst_StandinUnits::scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// Rows whose column holds exactly the name (the database's equality would ignore blanks after it).
int tst_StandinUnits::rowsNamed(const QString& table, const QString& column, const QString& name)
{
    // Table and column are identifiers and cannot be bound, so they are put into the text, where
    // the one column argument fills both places of %1. The name is bound, so an apostrophe as in
    // "Sant'Agata" needs no doubling. A failed query gives -1, which no real count equals.
    QSqlQuery q;
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(column, table)))
        return -1;
    q.addBindValue(name);
    if (!q.exec())
        return -1;
    // The final comparison is made by QString, which is exact: with "Gdańsk" stored, asking for
    // "gdańsk" counts 0, whatever rows the database returned for it.
    int n = 0;
    while (q.next())
        n += q.value(0).toString() == name ? 1 : 0;
    return n;
}

// Replaces the text of the line edit whose object name is the field, such as "GV_CITY:NAME".
// Selecting the old text and inserting over it works as an edit, while setText() would reset the
// modified flag; an empty text simply deletes what was selected. The function returns void because
// QVERIFY2 leaves by a bare return. That return ends this helper, not the calling test, though the
// failure is recorded.
void tst_StandinUnits::fill(GVEditWindow* ew, const QString& field, const QString& text)
{
    auto* edit = ew->getQtMainWindow()->findChild<QLineEdit*>(field);
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
}

// Closes the unit's edit window, if it has one, and drops its edits: "&Nie" is queued first to
// answer the question about saving. If closing asks nothing, the answer stays queued until init()
// clears it before the next row. The check at the end makes sure the next test can open a window
// of its own.
void tst_StandinUnits::closeWithoutSaving(GVUnit* unit)
{
    if (GVEditWindow* ew = unit->editWindow()) {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
        ew->closeNow();
    }
    QVERIFY(!unit->editWindow());
}

// Opens the unit's list and, for an id above 0, selects that record. The refresh has to come
// before the selection, because the tests insert their records by SQL, perhaps after the list was
// last read. Null means an unknown unit or no list. Whether the selection took is not reported, so
// callers compare getSelectedId() with the id they asked for.
GVFindWindow* tst_StandinUnits::list(const QString& unitName, int selectId)
{
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    GVFindWindow* fw = unit ? unit->showFindWindow() : nullptr;
    if (fw && selectId > 0) {
        fw->refresh();
        fw->setSelection(selectId);
    }
    return fw;
}

void tst_StandinUnits::initTestCase()
{
    // The database path leads into the test's temporary directory and is set before openDatabase()
    // runs.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), GVTestEnv::tempPath() + QStringLiteral("/db/gv.fdb"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), QStringLiteral("anna"));
    QString error;
    QVERIFY2(LedgerHost::openDatabase(QStringLiteral("anna"), LedgerHost::listedUnits(QStringLiteral("units/crm.xml")),
                                      &error),
             qPrintable(error));
    // This contractor is the one the "duplicate symbol" row of contractorChecks() collides with.
    // Its tax number has the same digits as the "valid with prefix" row, which must still be
    // saved: a repeated number is no reason for refusal.
    QSqlQuery seed;
    QVERIFY(seed.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, NO_1) VALUES "
                                     "('OBRIEN', 'O''Brien Consulting', '526-000-12-46')")));
    // The user's id comes first, since the roles are read by it. Role, logged user and menus are
    // then set before init() loads the main window. The unit checks that follow stop the run here
    // if the units are not there, as Qt Test runs no test after a failed initTestCase().
    m_userId = LedgerHost::findUser(QStringLiteral("anna"));
    QVERIFY(m_userId > 0);
    m_app = new GVAppWindow(nullptr, "GVAppWindow");
    m_app->setRole(LedgerHost::readRoles(m_userId));
    m_app->setLoggedUserId(m_userId);
    LedgerHost::registerMenus(m_app);
    m_app->init(QStringLiteral("ui/mainwindow.ui"));
    QVERIFY(GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")));
    QVERIFY(GVAppWindow::getUnit(QStringLiteral("USERS")));
}

// The window goes before the connection is closed, so that nothing it owns outlives the database
// it works on. Deleting is harmless if the set-up never got as far as creating it.
void tst_StandinUnits::cleanupTestCase()
{
    delete m_app;
    QSqlDatabase::database().close();
}

// Runs before every data row. An answer left over from the previous row would otherwise reply to a
// question of this one, and an old box could pass for a new refusal. Anna is logged in again
// because lastUserWithEveryRightStays() puts Ola in her place.
void tst_StandinUnits::init()
{
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    m_app->setLoggedUserId(m_userId);
}

void tst_StandinUnits::contractorChecks_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nip");
    QTest::addColumn<QString>("refusal"); // empty: saved
    // An empty tax number is accepted, and quotation marks in a name go through the save as
    // ordinary text.
    QTest::newRow("complete") << "LIPA" << "Zakład \"Pod Lipą\"" << "" << "";
    QTest::newRow("blank name") << "PUSTA" << "   " << "" << "Pole: Nazwa musi być wypełnione.";
    QTest::newRow("duplicate symbol") << "OBRIEN" << "Inny O'Brien" << ""
                                      << "Jest już wpis z tą samą wartością w polu Symbol";
    // The last digit of a NIP is a checksum: the first nine are multiplied by 6, 5, 7, 2, 3, 4, 5,
    // 6, 7 and summed, modulo 11. For 526-000-12-4 that is 30+10+42+0+0+0+5+12+28 = 127, and 127
    // mod 11 = 6, so a number ending in 46 is valid and one ending in 47 is not.
    QTest::newRow("wrong check digit") << "ZLY" << "Firma" << "526-000-12-47" << "Pole: NIP zawiera błędny numer";
    QTest::newRow("too short") << "KROTKI" << "Firma" << "526-000-12" << "Pole: NIP zawiera błędny numer";
    QTest::newRow("letters") << "LITERY" << "Firma" << "52600012AB" << "Pole: NIP zawiera błędny numer";
    QTest::newRow("valid with prefix") << "DOBRY" << "Firma" << "PL 526 000 12 46" << "";
    // The Polish rule must not be applied to a number with another country's prefix: nine digits
    // after "DE" are saved, while the eight digits of the "too short" row are refused.
    QTest::newRow("other country") << "NIEMCY" << "GmbH" << "DE123456789" << "";
}

void tst_StandinUnits::contractorChecks()
{
    QFETCH(QString, symbol);
    QFETCH(QString, name);
    QFETCH(QString, nip);
    QFETCH(QString, refusal);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    GVFindWindow* fw = list(QStringLiteral("CONTRACTOR"), -1);
    QVERIFY(fw);
    // Counted before the window opens, so the check after the save can demand exactly one new row
    // when it succeeds and none when it is refused, whatever earlier rows have added.
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR")).toInt();
    fw->newObject();
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    fill(ew, QStringLiteral("GV_CONTRACTOR:SYMBOL"), symbol);
    fill(ew, QStringLiteral("GV_CONTRACTOR:NAME"), name);
    fill(ew, QStringLiteral("GV_CONTRACTOR:NO_1"), nip);
    // Cleared right before the save, so that the box examined below comes from the save and not
    // from opening or filling the form.
    GVMessageBox::clearHistory();
    const bool saved = ew->saveObject();
    QCOMPARE(saved, refusal.isEmpty());
    const int after = scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR")).toInt();
    QCOMPARE(after, before + (saved ? 1 : 0));
    if (!saved) {
        QVERIFY2(GVMessageBox::last().text.contains(refusal), qPrintable(GVMessageBox::last().text));
        // The window stays open with the user's edits.
        QCOMPARE(unit->editWindow(), ew);
        QCOMPARE(ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"))->text(), name);
    }
    closeWithoutSaving(unit);
}

void tst_StandinUnits::loginsAreUnique()
{
    // The schema refuses a second row with the same login...
    QSqlQuery q;
    // The insert goes past the unit, straight to the database, and has to fail there. The count
    // after it shows that Anna's row is still the single one with this login.
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN) VALUES ('Druga Anna', 'anna')")));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER WHERE LOGIN = 'anna'")).toInt(), 1);
    // ...and the users unit says so in Polish before the database has to.
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("USERS"));
    GVFindWindow* fw = list(QStringLiteral("USERS"), -1);
    QVERIFY(fw);
    fw->newObject();
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    fill(ew, QStringLiteral("GV_USER:NAME"), QStringLiteral("Druga Anna"));
    fill(ew, QStringLiteral("GV_USER:LOGIN"), QStringLiteral("anna"));
    QVERIFY(!ew->saveObject());
    QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("Jest już wpis z tą samą wartością w polu Login")),
             qPrintable(GVMessageBox::last().text));
    // The refused save has left the same window open with the name still in it, so correcting the
    // login alone must be enough for the second save.
    fill(ew, QStringLiteral("GV_USER:LOGIN"), QStringLiteral("anna2"));
    QVERIFY(ew->saveObject());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER WHERE LOGIN = 'anna2'")).toInt(), 1);
    closeWithoutSaving(unit);
}

void tst_StandinUnits::ownAccountCannotBeDeleted()
{
    GVFindWindow* fw = list(QStringLiteral("USERS"), m_userId);
    QVERIFY(fw);
    QCOMPARE(fw->getSelectedId(), m_userId);
    // A "yes" is ready in case the program asks for confirmation. The account has to survive even
    // so, and the last box must be the refusal rather than the question. If the answer goes
    // unused, init() discards it.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->deleteObject();
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Użytkownicy"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie można usunąć konta, na którym jesteś zalogowany."));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER WHERE ID = %1").arg(m_userId)).toInt(), 1);
}

void tst_StandinUnits::lastUserWithEveryRightStays()
{
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN) VALUES ('Ola', 'ola')")));
    const int ola = scalar(QStringLiteral("SELECT ID FROM GV_USER WHERE LOGIN = 'ola'")).toInt();
    QVERIFY(ola > 0);
    // Ola is logged in and asks to delete Anna, who alone holds every right.
    m_app->setLoggedUserId(ola);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("USERS"));
    GVFindWindow* fw = list(QStringLiteral("USERS"), m_userId);
    QCOMPARE(fw->getSelectedId(), m_userId);
    // canDelete() is called directly instead of deleteObject(), so the test learns the decision
    // without removing anyone; Anna's row is needed by the tests that follow.
    QVERIFY(!unit->canDelete(fw));
    QVERIFY(GVMessageBox::last().text.startsWith(QStringLiteral("To jedyny użytkownik ze wszystkimi uprawnieniami")));
    // A user holding nothing can go.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN) VALUES ('Piotr', 'piotr')")));
    const int piotr = scalar(QStringLiteral("SELECT ID FROM GV_USER WHERE LOGIN = 'piotr'")).toInt();
    // Piotr was inserted after the list had been opened, so it must be read again before he can be
    // selected.
    fw->refresh();
    fw->setSelection(piotr);
    QCOMPARE(fw->getSelectedId(), piotr);
    QVERIFY(unit->canDelete(fw));
    // Once Ola holds every right too, Anna can go.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_USER_ACCESS (ID_GV_USER, UNIT_NAME, PERMISSION) "
                                  "SELECT %1, UNIT_NAME, PERMISSION FROM GV_USER_ACCESS WHERE ID_GV_USER = %2")
                       .arg(ola).arg(m_userId)));
    // The logged user and the selected record are the same as in the first attempt. What differs
    // is the copy of Anna's rows now held by Ola in GV_USER_ACCESS, and that alone has to turn the
    // refusal into consent.
    fw->setSelection(m_userId);
    QVERIFY(unit->canDelete(fw));
}

void tst_StandinUnits::dictionaryRecordInUseStays_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("record");   // the dictionary's record (%1 the logged user)
    QTest::addColumn<QString>("referrer"); // a row that refers to it (%1 its id); empty: none
    QTest::addColumn<QString>("release");  // what takes the reference away again
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("kept");        // the record stays even without a referrer
    // Two rows use this insert. The first ends with the city deleted, so the second adds it afresh
    // under the same name.
    const QString city = QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Kraków')");
    const QString cityRefusal = QStringLiteral("Ta miejscowość jest przypisana do kontrahenta albo jego adresu.");
    const QString noMessages = QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE SUBJECT = 'Temat'");
    QTest::newRow("city of a contractor")
        << "CITY" << city << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, ID_GV_CITY) VALUES ('KRAK', 'Firma', %1)"
        << "DELETE FROM GV_CONTRACTOR WHERE SYMBOL = 'KRAK'" << cityRefusal << false;
    QTest::newRow("city of an address")
        << "CITY" << city << "INSERT INTO GV_ADDRESS (ADDRESS, ID_GV_CITY) VALUES ('Rynek 1', %1)"
        << "DELETE FROM GV_ADDRESS WHERE ADDRESS = 'Rynek 1'" << cityRefusal << false;
    QTest::newRow("country of an address")
        << "COUNTRY" << "INSERT INTO GV_COUNTRY (COUNTRY) VALUES ('Litwa')"
        << "INSERT INTO GV_ADDRESS (ADDRESS, ID_GV_COUNTRY) VALUES ('Gedimino 1', %1)"
        << "DELETE FROM GV_ADDRESS WHERE ADDRESS = 'Gedimino 1'" << "Ten kraj jest przypisany do adresu kontrahenta."
        << false;
    // The id is given outright here, yet the test looks the record up by MAX(ID), so 7 must be the
    // highest id in the table for the row to test this status.
    QTest::newRow("status of a message")
        << "STATUS" << "INSERT INTO GV_STATUS (ID, NAME) VALUES (7, 'ważna')"
        << "INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_STATUS) VALUES ('Temat', %1)" << noMessages
        << "Tego stanu nie można usunąć" << false;
    QTest::newRow("folder of a message")
        << "MAIL_DIR" << "INSERT INTO GV_MAIL_DIR (NAME) VALUES ('Projekty')"
        << "INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_MAIL_DIR) VALUES ('Temat', %1)" << noMessages
        << "Tego folderu nie można usunąć" << false;
    // The two %1 differ: in the record it is the logged user who owns the account, in the referrer
    // it is the id of the account just created.
    QTest::newRow("account of a message")
        << "MAIL_ACCOUNT" << "INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) VALUES (%1, 'anna@example.pl')"
        << "INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES ('Temat', %1)" << noMessages
        << "Do tego konta pocztowego należą wiadomości e-mail." << false;
    // This folder is refused for what it is, not for what refers to it, so referrer and release
    // stay empty. UPDATE OR INSERT works whether or not folder 6 exists already, and the test uses
    // that same fixed id when kept is set.
    QTest::newRow("the program's own empty folder")
        << "MAIL_DIR" << "UPDATE OR INSERT INTO GV_MAIL_DIR (ID, NAME) VALUES (6, 'Szablony') MATCHING (ID)" << ""
        << "" << "Tego folderu nie można usunąć" << true;
}

// "Usuń" on a record that others refer to is refused with the reason, before the question; the
// same record goes once nothing refers to it.
void tst_StandinUnits::dictionaryRecordInUseStays()
{
    QFETCH(QString, unit);
    QFETCH(QString, record);
    QFETCH(QString, referrer);
    QFETCH(QString, release);
    QFETCH(QString, refusal);
    QFETCH(bool, kept);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    const QString table = u->tableName();
    QSqlQuery q;
    // The user's id is filled in only where the text has a place for it; QString::arg() prints a
    // warning when there is none.
    QVERIFY2(q.exec(record.contains(QLatin1String("%1")) ? record.arg(m_userId) : record),
             qPrintable(q.lastError().text()));
    // A record inserted a moment ago has the highest id. The kept folder may have been there
    // before with higher ids after it, so it is addressed by its number.
    const int id = kept ? 6 : scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).toInt();
    const QString exists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(table).arg(id);
    if (!referrer.isEmpty())
        QVERIFY2(q.exec(referrer.arg(id)), qPrintable(q.lastError().text()));
    GVFindWindow* fw = list(unit, id);
    QVERIFY(fw);
    QCOMPARE(fw->getSelectedId(), id);
    // The "yes" makes the check strict: if the question came in spite of the reference, it would
    // be answered and the record could go. One box in the history and a row still in the table
    // show that the refusal came instead. The unused answer is then cleared, so that it cannot
    // serve the second deletion.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->deleteObject();
    GVMessageBox::clearAnswers();
    QCOMPARE(scalar(exists).toInt(), 1);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QVERIFY2(GVMessageBox::last().text.startsWith(refusal), qPrintable(GVMessageBox::last().text));
    if (kept)
        return;
    // Once nothing refers to it, the record can go.
    QVERIFY(q.exec(release));
    // The refusal is dropped from the history, so the last box below belongs to this second
    // attempt. It has to be the ordinary question, answered by the "yes" queued for it.
    GVMessageBox::clearHistory();
    fw->refresh();
    fw->setSelection(id);
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->deleteObject();
    QCOMPARE(scalar(exists).toInt(), 0);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
}

void tst_StandinUnits::dictionaryNameIsUnique_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label"); // empty: the name is no key, a second record under it is saved
    QTest::addColumn<QString>("typed");
    const struct {
        const char* row;
        const char* unit;
        const char* field;
        const char* label;
    } dictionaries[] = {
        {"city", "CITY", "GV_CITY:NAME", "Nazwa"},
        {"country", "COUNTRY", "GV_COUNTRY:COUNTRY", "Kraj"},
        {"mail folder", "MAIL_DIR", "GV_MAIL_DIR:NAME", "Nazwa"},
        {"contractor attribute kind", "FEATURE_KIND", "GV_FEATURE_KIND:NAME", ""},
        {"representative attribute kind", "FEATURE2_KIND", "GV_FEATURE2_KIND:NAME", ""},
        {"employee attribute kind", "FEATURE3_KIND", "GV_FEATURE3_KIND:NAME", ""},
    };
    // Stored are "Gdańsk" and "Sant'Agata": only the very same text is the same name. Blanks
    // around a typed name are no part of it (the line edit strips them).
    const char* const spellings[] = {"Gdańsk", " Gdańsk ", "gdańsk", "GDAŃSK", "Sant'Agata", "sant'agata"};
    // Six dictionaries by six spellings give 36 rows. In the three with a label, "Gdańsk", "
    // Gdańsk " and "Sant'Agata" meet a stored name and are refused, 9 rows in all; the other 27
    // are saved.
    for (const auto& dict : dictionaries)
        for (const char* typed : spellings)
            QTest::addRow("%s: '%s'", dict.row, typed)
                << dict.unit << dict.field << QString::fromUtf8(dict.label) << QString::fromUtf8(typed);
}

// A second record under a name the dictionary holds already, exactly as stored, is refused as a
// duplicate; the window stays open with the text, and another name is saved. A name written
// differently is another name. Attribute kinds take any name.
void tst_StandinUnits::dictionaryNameIsUnique()
{
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    const QString table = u->tableName();
    // The field's name carries its column after the colon: "GV_COUNTRY:COUNTRY" gives COUNTRY.
    const QString column = field.section(QLatin1Char(':'), 1);
    QSqlQuery q;
    // Comparing in upper case removes whichever spelling the previous row saved, and "Gdynia" from
    // its refused branch, so each row starts with exactly the two names inserted next.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM %1 WHERE UPPER(%2) IN ('GDAŃSK', 'SANT''AGATA', 'GDYNIA')")
                       .arg(table, column)));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('Gdańsk')").arg(table, column)));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('Sant''Agata')").arg(table, column)));
    const QString name = typed.trimmed();
    // Counted by the trimmed name, as it would be stored. Typing " Gdańsk " finds 1, so a city is
    // refused; "GDAŃSK" finds 0 and is saved. An attribute kind also finds 1 for "Gdańsk", but its
    // empty label means no refusal, and the count then rises to 2.
    const int before = rowsNamed(table, column, name);
    const bool refused = before > 0 && !label.isEmpty();
    GVFindWindow* fw = list(unit, -1);
    QVERIFY(fw);
    fw->newObject();
    GVEditWindow* ew = u->editWindow();
    QVERIFY(ew);
    fill(ew, field, typed);
    GVMessageBox::clearHistory();
    QCOMPARE(ew->saveObject(), !refused);
    if (!refused) {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(rowsNamed(table, column, name), before + 1);
        closeWithoutSaving(u);
        return;
    }
    QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("Jest już wpis z tą samą wartością w polu ") + label),
             qPrintable(GVMessageBox::last().text));
    QCOMPARE(rowsNamed(table, column, name), 1);
    QCOMPARE(u->editWindow(), ew);
    fill(ew, field, QStringLiteral("Gdynia"));
    QVERIFY(ew->saveObject());
    QCOMPARE(rowsNamed(table, column, QStringLiteral("Gdynia")), 1);
    closeWithoutSaving(u);
}

void tst_StandinUnits::namesWrittenDifferentlyStaySaveable_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("insert"); // one record, its name bound
    QTest::newRow("city") << "CITY" << "GV_CITY:NAME" << "INSERT INTO GV_CITY (NAME) VALUES (?)";
    QTest::newRow("country") << "COUNTRY" << "GV_COUNTRY:COUNTRY" << "INSERT INTO GV_COUNTRY (COUNTRY) VALUES (?)";
    QTest::newRow("mail folder") << "MAIL_DIR" << "GV_MAIL_DIR:NAME" << "INSERT INTO GV_MAIL_DIR (NAME) VALUES (?)";
    // The contractor's name is filled in because the unit refuses a blank one, which would spoil a
    // save meant to test the symbol.
    QTest::newRow("contractor symbol") << "CONTRACTOR" << "GV_CONTRACTOR:SYMBOL"
                                       << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES (?, 'Firma z Krakowa')";
    QTest::newRow("user login") << "USERS" << "GV_USER:LOGIN" << "INSERT INTO GV_USER (LOGIN, NAME) VALUES (?, 'Jan')";
    QTest::newRow("attribute kind") << "FEATURE_KIND" << "GV_FEATURE_KIND:NAME"
                                    << "INSERT INTO GV_FEATURE_KIND (NAME) VALUES (?)";
}

// Names written differently ("Kraków" beside "kraków "), as the import leaves them side by side:
// each record opens and is saved again as it is, refused by neither name.
void tst_StandinUnits::namesWrittenDifferentlyStaySaveable()
{
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, insert);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    const QString table = u->tableName();
    const QString column = field.section(QLatin1Char(':'), 1);
    QSqlQuery q;
    // Removes both spellings left by an earlier run over the same table; the database's equality
    // passes over the blank after "kraków ".
    QVERIFY(q.exec(QStringLiteral("DELETE FROM %1 WHERE UPPER(%2) = 'KRAKÓW'").arg(table, column)));
    const QStringList names{QStringLiteral("Kraków"), QStringLiteral("kraków ")};
    QList<int> ids;
    // The names go in by SQL, past the unit's own checks, and each id is read before the next
    // insert, while it is still the highest.
    for (const QString& name : names) {
        QVERIFY(q.prepare(insert));
        q.addBindValue(name);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        ids << scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).toInt();
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(column, table).arg(ids.at(i));
        // The version tells a real write from a save that did nothing: it has to grow by 0.1, for
        // example from 1.0 to 1.1. QCOMPARE allows for rounding between doubles, which a plain ==
        // on such fractions would not.
        const QString version = QStringLiteral("SELECT VERSION FROM %1 WHERE ID = %2").arg(table).arg(ids.at(i));
        const double before = scalar(version).toDouble();
        GVFindWindow* fw = list(unit, ids.at(i));
        QVERIFY(fw);
        QCOMPARE(fw->getSelectedId(), ids.at(i));
        fw->editObject();
        GVEditWindow* ew = u->editWindow();
        QVERIFY(ew);
        QCOMPARE(ew->getQtMainWindow()->findChild<QLineEdit*>(field)->text(), names.at(i));
        GVMessageBox::clearHistory();
        QVERIFY2(ew->saveObject(), qPrintable(GVMessageBox::last().text));
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        // Written again, and still the name it was, letter case included.
        QCOMPARE(scalar(version).toDouble(), before + 0.1);
        // Trimmed on both sides, so a blank at the end may be lost in saving, but a change of
        // letter case fails.
        QCOMPARE(scalar(stored).toString().trimmed(), names.at(i).trimmed());
        closeWithoutSaving(u);
    }
}

void tst_StandinUnits::namesAreRequired_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typed");  // typed into the field as keys (ASCII: what QTest can type)
    QTest::addColumn<int>("erased");     // BackSpace pressed after it
    QTest::addColumn<bool>("saved");
    const struct {
        const char* row;
        const char* unit;
        const char* field;
        const char* label;
        const char* valid;
    } records[] = {
        {"city", "CITY", "GV_CITY:NAME", "Nazwa", "Sandomierz"},
        {"country", "COUNTRY", "GV_COUNTRY:COUNTRY", "Kraj", "Estonia"},
        {"mail folder", "MAIL_DIR", "GV_MAIL_DIR:NAME", "Nazwa", "Faktury"},
        {"status", "STATUS", "GV_STATUS:NAME", "Nazwa", "pilna"},
        {"user login", "USERS", "GV_USER:LOGIN", "Login", "jan.bez"},
    };
    for (const auto& r : records) {
        // Adds one row for the current record; four calls for five records make 20. "x then
        // BackSpace" ends as empty as "empty" does, but the field has been edited on the way, so
        // the form reaches the save in a different state.
        const auto row = [&](const char* tag, const QString& typed, int erased, bool saved) {
            QTest::addRow("%s: %s", r.row, tag) << r.unit << r.field << QString::fromUtf8(r.label) << typed << erased
                                                << saved;
        };
        row("empty", QString(), 0, false);
        row("two blanks", QStringLiteral("  "), 0, false);
        row("x then BackSpace", QStringLiteral("x"), 1, false);
        row("named", QString::fromUtf8(r.valid), 0, true);
    }
}

// "Nowy" in a register's own window, a name of nothing but blanks (or none), Ctrl+S: the "Złe dane"
// box names the field, nothing is stored and the window stays with what was typed. A user's
// login likewise, his name typed.
void tst_StandinUnits::namesAreRequired()
{
    QFETCH(QString, unit);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(bool, saved);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM %1").arg(u->tableName());
    const int before = scalar(rows).toInt();
    GVFindWindow* fw = list(unit, -1);
    QVERIFY(fw);
    fw->newObject();
    GVEditWindow* ew = u->editWindow();
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    // Ctrl+S is a shortcut, and shortcuts act in the active window, so the test waits for
    // activation before it sends keys.
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw));
    const bool isUser = unit == QLatin1String("USERS");
    // Null for units other than USERS, and used only under isUser. The name is typed so that the
    // login is the one thing missing and the box has to name that field.
    auto* userName = mw->findChild<QLineEdit*>(QStringLiteral("GV_USER:NAME"));
    if (isUser) {
        QVERIFY(userName);
        userName->setFocus();
        QTest::keyClicks(userName, QStringLiteral("Jan Bez Loginu"));
    }
    auto* edit = mw->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    // Taken from the field after the keys, not from the typed text, since the two can differ: "x"
    // and one BackSpace leave nothing.
    const QString shown = edit->text();
    GVMessageBox::clearHistory();
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    QVERIFY(save);
    if (save->isEnabled())
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    else
        ew->saveObject(); // nothing typed: Ctrl+S is off, the save itself must refuse all the same
    QCOMPARE(scalar(rows).toInt(), before + (saved ? 1 : 0));
    if (saved) {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(rowsNamed(u->tableName(), field.section(QLatin1Char(':'), 1), typed), 1);
        closeWithoutSaving(u);
        return;
    }
    // Exactly one box: a second would mean that another check, or the database, had complained as
    // well.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
    QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("Pole: %1 musi być wypełnione.").arg(label)),
             qPrintable(GVMessageBox::last().text));
    // The window stays open with what was typed.
    QCOMPARE(u->editWindow(), ew);
    QVERIFY(!ew->getClosed());
    QCOMPARE(edit->text(), shown);
    // Saving must be possible after the refusal, also in the "empty" rows, where the action may
    // have been off before the attempt.
    QVERIFY(save->isEnabled());
    if (isUser)
        QCOMPARE(userName->text(), QStringLiteral("Jan Bez Loginu"));
    closeWithoutSaving(u);
}

// The .moc include below has to stay: the class with Q_OBJECT is defined in this source file, not
// in a header, and its meta-object code, through which Qt Test finds the slots, comes in that way.
GV_TEST_MAIN(tst_StandinUnits)
#include "tst_standinunits.moc"
