/*
 * Tests the field classes of a table: their defaults, the names and SQL types they derive, how a
 * value is read from a bound widget, and above all validation, which joins a length limit with a
 * uniqueness query against a real database. initTestCase opens that database and creates the
 * shared tables, and later tests reach them through m_db. The validation tests take one path:
 * fields go into a GVDbTable, the table is attached to a cursor, a value is put into the buffer
 * from primeInsert, and validate returns a level while its messages gather in the cursor's error
 * text. The rows seeded in GV_DT decide what counts as a duplicate, so the test that adds one
 * there deletes it again.
 */
#include "gvdataitem.h"
#include "gvdbfield.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsession.h"
#include "gvsqlcursor.h"
#include "gvumsqlcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// A widget offering its value as a data item, different from what its text says.
class DataItemEdit : public QLineEdit, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    // A number, while the test sets the widget's text to a word, so the result tells which of the
    // two getValue read.
    QVariant dataValue() const override { return 42; }
    void setDataValue(const QVariant&) override {}
    void setDataField(GVDbField*) override {}
    GVDbField* dataField() const override { return nullptr; }
    void setDataReadOnly(bool) override {}
    bool isDataReadOnly() const override { return false; }
};

class tst_GVDbField : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void varcharDefaults();
    void kinds_data();
    void kinds();
    void foreignFieldNaming();
    void valueWithoutWidget();
    void valueOfBoundWidget();
    void setValueOnlyEmits();
    void validate_data();
    void validate();
    void uniqueHostileValues_data();
    void uniqueHostileValues();
    void uniqueCheckThatCannotRunRefuses_data();
    void uniqueCheckThatCannotRunRefuses();
    void uniqueCheckKeepsPerUserCondition();
    void lengthCountsCharacters_data();
    void lengthCountsCharacters();

private:
    // Filled by initTestCase and kept until the test object goes. Queries built without naming a
    // connection depend on it being open.
    QScopedPointer<GVTestDatabase> m_db;
};

void tst_GVDbField::initTestCase()
{
    m_db.reset(new GVTestDatabase);
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // NAME holds 30 characters, while the field in validate() allows 10. The gap lets a stored
    // value be a duplicate and too long at once.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_DT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), "
                                      "VERSION NUMERIC(15,2) DEFAULT 0)")));
    // Indexed, as the columns the units mark unique are.
    QVERIFY(m_db->exec(QStringLiteral("CREATE INDEX GV_DT_NAME ON GV_DT (NAME)")));
    // The doubled apostrophe is SQL escaping: the stored name is O'Brien. The third name has 12
    // characters, two over the limit that validate() sets.
    QVERIFY(m_db->exec(QStringList{QStringLiteral("INSERT INTO GV_DT (ID, NAME) VALUES (1, 'Kowalski')"),
                                   QStringLiteral("INSERT INTO GV_DT (ID, NAME) VALUES (2, 'O''Brien')"),
                                   QStringLiteral("INSERT INTO GV_DT (ID, NAME) VALUES (3, 'Przydługi 11')")}));
    // Firebird allows 32765 bytes in a VARCHAR and reserves four for each UTF-8 character, so 8191
    // is the widest text column it takes.
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE GV_DU (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(8191))")));
}

void tst_GVDbField::varcharDefaults()
{
    // Only name, label and length are given; everything compared below must come from the
    // constructor's defaults. A default that changes here changes each field declaration that
    // relies on it.
    GVDbFieldVarchar f(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    QCOMPARE(f.showFind(), 0);
    QCOMPARE(f.unique(), 0);
    QCOMPARE(f.length(), 40);
    QCOMPARE(f.getColWidth(), 80);
    QCOMPARE(f.sqlType(), QStringLiteral("VARCHAR"));
    QVERIFY(!f.getShowSearch() && !f.getShowCombo() && !f.getSearchComboValues() && !f.getShowReport());
    QVERIFY(!f.getDoubleCompare() && !f.getDoubleShow() && !f.getCompression() && !f.getReadOnly());
    QVERIFY(!f.isHidden() && !f.getUnvisible() && !f.isDoubleVarchar());
    QCOMPARE(f.foreign(), 0);
    QCOMPARE(f.join(), 0);
    QVERIFY(!f.dbTable());
    QVERIFY(!f.widget());
    QVERIFY(!f.joinField());
}

void tst_GVDbField::kinds_data()
{
    // Fields travel as QObject pointers, a type QVariant knows without registration; kinds() casts
    // them back.
    QTest::addColumn<QObject*>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("sqlDefault");
    // A length of -1 stands for a kind without a length limit, and the id's SQL type carries its
    // key constraint with it.
    QTest::newRow("id") << static_cast<QObject*>(new GVDbFieldId) << "ID" << "INTEGER NOT NULL PRIMARY KEY" << -1 << "-1";
    QTest::newRow("integer") << static_cast<QObject*>(new GVDbFieldInteger("QTY", "Ilość", "0")) << "QTY" << "INTEGER" << -1 << "0";
    QTest::newRow("double") << static_cast<QObject*>(new GVDbFieldDouble("PRICE", "Cena")) << "PRICE" << "DOUBLE" << -1 << "";
    // The column name is derived, not given: MAIL_ITEMS becomes ID_GV_MAIL_ITEMS.
    QTest::newRow("foreign id") << static_cast<QObject*>(new GVDbFieldForeignId("MAIL_ITEMS", "MMS", "Wiadomość"))
                                << "ID_GV_MAIL_ITEMS" << "INTEGER" << -1 << "";
}

void tst_GVDbField::kinds()
{
    QFETCH(QObject*, field);
    QFETCH(QString, name);
    QFETCH(QString, sqlType);
    QFETCH(int, length);
    QFETCH(QString, sqlDefault);
    // Takes ownership of the field that the data row allocated. A failed cast leaves the pointer
    // null, which the next check stops before it is used.
    QScopedPointer<GVDbField> f(qobject_cast<GVDbField*>(field));
    QVERIFY(f);
    QCOMPARE(f->fieldName(), name);
    QCOMPARE(f->sqlType(), sqlType);
    QCOMPARE(f->length(), length);
    QCOMPARE(f->sqlDefault(), sqlDefault);
}

void tst_GVDbField::foreignFieldNaming()
{
    // The table is declared before its fields and so outlives them. It keeps their addresses and
    // does not own them, as they live on the stack.
    GVDbTable table(QStringLiteral("GV_MAIL_BULK"), QStringLiteral("Wysyłki"));
    GVDbFieldForeignId key(QStringLiteral("MAIL_ITEMS"), QStringLiteral("MMS"), QStringLiteral("Wiadomość"));
    table.addField(&key);
    QCOMPARE(key.foreignFieldsCount(), 0);
    // Creating the field from the key and adding it to the table links the two: the key's count
    // goes from 0 to 1, and the field reports the key as its join field.
    GVDbFieldForeignField subject(&key, QStringLiteral("SUBJECT"));
    table.addField(&subject);
    QCOMPARE(subject.fieldName(), QStringLiteral("MAIL_ITEMS_SUBJECT"));
    // A foreign field is qualified by the alias MMS given to the key, not by a table name. The
    // form name has the same parts with a colon for the point.
    QCOMPARE(subject.sqlFieldName(), QStringLiteral("MMS.SUBJECT"));
    QCOMPARE(subject.formFieldName(), QStringLiteral("MMS:SUBJECT"));
    QCOMPARE(subject.foreignUnitName(), QStringLiteral("MAIL_ITEMS"));
    QCOMPARE(subject.joinFieldName(), QStringLiteral("ID_GV_MAIL_ITEMS"));
    QCOMPARE(subject.foreign(), 1);
    QCOMPARE(subject.joinField(), &key);
    QCOMPARE(key.foreignFieldsCount(), 1);
    QCOMPARE(key.foreignField(0), static_cast<GVDbField*>(&subject));
    // One past the last foreign field gives null, so a caller can probe an index without checking
    // the count first.
    QVERIFY(!key.foreignField(1));
    // The key itself belongs to the table it was added to, so its prefix is GV_MAIL_BULK and not
    // the alias.
    QCOMPARE(key.sqlFieldName(), QStringLiteral("GV_MAIL_BULK.ID_GV_MAIL_ITEMS"));
    QCOMPARE(key.formFieldName(), QStringLiteral("GV_MAIL_BULK:ID_GV_MAIL_ITEMS"));
}

void tst_GVDbField::valueWithoutWidget()
{
    GVDbFieldInteger f(QStringLiteral("QTY"), QStringLiteral("Ilość"));
    // Without a widget even an integer field answers with an empty string, not with an invalid
    // variant or 0. Callers that test isValid() would take it for a value.
    const QVariant v = f.getValue();
    QVERIFY(v.isValid());
    QCOMPARE(v.metaType().id(), int(QMetaType::QString));
    QVERIFY(v.toString().isEmpty());
}

// A data item answers for itself; any other widget is read the way the forms read it.
void tst_GVDbField::valueOfBoundWidget()
{
    GVDbFieldVarchar f(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    QLineEdit plain;
    plain.setText(QStringLiteral("Żółw"));
    f.setWidget(&plain);
    QCOMPARE(f.getValue(), QVariant(QStringLiteral("Żółw")));

    DataItemEdit item;
    item.setText(QStringLiteral("tekst"));
    f.setWidget(&item);
    QCOMPARE(f.getValue(), QVariant(42));
}

void tst_GVDbField::setValueOnlyEmits()
{
    GVDbFieldVarchar f(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 40);
    f.setValue(QVariant(5), QStringLiteral("x"), nullptr); // no listeners: nothing happens
    // The spy starts after the first call, so the count of 1 below belongs to the second call
    // alone.
    QSignalSpy spy(&f, &GVDbField::changeValue);
    f.setValue(QVariant(QStringLiteral("abc")), QStringLiteral("NAME"), nullptr);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("abc"));
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("NAME"));
    // The field has passed the value on to its listeners without needing a widget or gaining one.
    QVERIFY(!f.widget());
}

void tst_GVDbField::validate_data()
{
    // The level is what a duplicate makes validate return: 0 skips the check, 1 warns, 2 is an
    // error. A text that is too long gives 2 at any level.
    QTest::addColumn<int>("uniqueLevel");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("messages");
    const QString dup = QStringLiteral("Jest już wpis z tą samą wartością w polu Nazwa");
    const QString tooLong = QStringLiteral("Pole: Nazwa jest za długie, dopuszczalne: 10");
    QTest::newRow("no check") << 0 << "Kowalski" << 0 << QStringList();
    QTest::newRow("duplicate warns") << 1 << "Kowalski" << 1 << QStringList{dup};
    QTest::newRow("duplicate errs") << 2 << "Kowalski" << 2 << QStringList{dup};
    QTest::newRow("no duplicate") << 2 << "Nowak" << 0 << QStringList();
    QTest::newRow("apostrophe duplicate") << 1 << "O'Brien" << 1 << QStringList{dup};
    // The empty value is let through even at level 2, so many records may leave a unique field
    // blank.
    QTest::newRow("empty never duplicate") << 2 << "" << 0 << QStringList();
    QTest::newRow("exactly 10") << 0 << "0123456789" << 0 << QStringList();
    QTest::newRow("11 characters") << 0 << "0123456789A" << 2 << QStringList{tooLong};
    // Ten letters but 19 bytes in UTF-8, as nine of them take two bytes each. A limit counted in
    // bytes would refuse it.
    QTest::newRow("polish letters count as one") << 0 << "ŁÓDŹŻĘĄŚĆŃ" << 0 << QStringList();
    // The duplicate gives 1 and the length gives 2; the larger is returned, and both messages
    // stay, the duplicate's first.
    QTest::newRow("both fail, unique first") << 1 << "Przydługi 11" << 2 << QStringList{dup, tooLong};
    // Longer than the column itself (30): no record can hold it, so the check finds no duplicate
    // instead of failing, and the user reads only what is wrong.
    QTest::newRow("longer than the column") << 2 << QString(31, QLatin1Char('K')) << 2 << QStringList{tooLong};
    // Longer than any text column the database can hold, counted in characters as it counts them.
    QTest::newRow("longer than any column") << 2 << QString(9000, QLatin1Char('K')) << 2 << QStringList{tooLong};
    // One character over 8191, yet only 16384 bytes: a guard that counted bytes against 32765
    // would let it through to the query.
    QTest::newRow("8192 Polish letters") << 2 << QString(8192, QChar(0x0141)) << 2 << QStringList{tooLong};
    // Compared as stored: another letter case is another name.
    QTest::newRow("other letter case") << 2 << "KOWALSKI" << 0 << QStringList();
    QTest::newRow("other letter case, apostrophe") << 2 << "o'brien" << 0 << QStringList();
}

void tst_GVDbField::validate()
{
    QFETCH(int, uniqueLevel);
    QFETCH(QString, value);
    QFETCH(int, expected);
    QFETCH(QStringList, messages);

    GVDbTable table(QStringLiteral("GV_DT"), QStringLiteral("Test"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 10);
    name.setUnique(uniqueLevel);
    table.addField(&id);
    table.addField(&name);

    GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(QStringLiteral("GV_DT")));
    cursor->setDbTable(&table);
    // The buffer's columns are addressed as table.column, in the same form that isUnique takes.
    QSqlRecord* buf = cursor->primeInsert();
    buf->setValue(QStringLiteral("GV_DT.NAME"), value);
    QCOMPARE(name.validate(cursor), expected);
    // Splitting "A\n" gives "A" and an empty last part. With no message at all the empty text also
    // splits into one empty part, so taking the last one off works in both cases.
    QStringList got = cursor->error().split(QLatin1Char('\n'));
    QCOMPARE(got.takeLast(), QString()); // every message ends with a line feed
    QCOMPARE(got, messages);
    // The record's own value is no duplicate of itself.
    if (!messages.isEmpty() && messages.first().startsWith(QStringLiteral("Jest już"))) {
        // The value is written into the condition as text, so it has to be quoted: O'Brien would
        // otherwise end the literal after the O.
        QVERIFY(cursor->select(QStringLiteral("GV_DT.NAME=") + GVSqlCursor::quote(value)));
        QVERIFY(cursor->next());
        // Loads the found row into the edit buffer along with its id. The check can then leave
        // that row out, and -1 means that no other row holds the value.
        cursor->primeUpdate();
        cursor->setError(QString());
        QCOMPARE(cursor->isUnique(QStringLiteral("GV_DT.NAME")), -1);
    }
}

void tst_GVDbField::uniqueHostileValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // 8000 characters, and 8001 with the extra letter in the second row: both stay below the
    // column's 8191, so only uniqueness is at stake.
    const QString feeds = QStringLiteral("a\n").repeated(4000);
    QTest::newRow("thousands of line feeds, duplicate") << feeds << feeds << 2;
    QTest::newRow("thousands of line feeds, other") << feeds << feeds + QStringLiteral("b") << 0;
    QTest::newRow("line feed is not a blank") << QStringLiteral("a b") << QStringLiteral("a\nb") << 0;
    // The character with code 0 sits between the two letters, so the check must carry it to the
    // database as the bound insert does.
    QTest::newRow("nul character, duplicate") << QStringLiteral("x%1y").arg(QChar(0)) << QStringLiteral("x%1y").arg(QChar(0)) << 2;
    // The apostrophe and the two dashes are SQL's own signs: pasted in unescaped, the value would
    // close its literal and turn the rest of the statement into a comment.
    QTest::newRow("apostrophes and backslash") << QStringLiteral("'\\'--") << QStringLiteral("'\\'--") << 2;
    // The value is compared as stored: another letter case, Polish letters included, or a blank
    // before it makes another name.
    QTest::newRow("letter case") << QStringLiteral("Kraków") << QStringLiteral("kRAKÓW") << 0;
    QTest::newRow("Polish capitals") << QStringLiteral("łódź żółć") << QStringLiteral("ŁÓDŹ ŻÓŁĆ") << 0;
    // Differs in letter case as well as in the blanks before it, so the blank at the end plays no
    // part in the result.
    QTest::newRow("blanks around the typed name") << QStringLiteral("Kraków") << QStringLiteral("  kraków ") << 0;
    QTest::newRow("blanks around the stored name") << QStringLiteral(" Branża  ") << QStringLiteral("Branża") << 0;
    QTest::newRow("a blank inside counts") << QStringLiteral("Nowa Sól") << QStringLiteral("NowaSól") << 0;
    // The database's equality, which the import's name lookups share, pads the shorter text with
    // blanks: blanks after a name do not make another one, and blanks alone are one value.
    QTest::newRow("blanks after the typed name") << QStringLiteral("Kraków") << QStringLiteral("Kraków  ") << 2;
    QTest::newRow("blanks alone") << QStringLiteral(" ") << QStringLiteral("   ") << 2;
}

void tst_GVDbField::uniqueHostileValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    // Each data row inserts id 1 again, which the primary key allows only once the earlier row is
    // gone.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_DU")));
    QSqlQuery insert;
    // Bound rather than quoted, so the stored text is the exact one and does not depend on the
    // quoting under test.
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO GV_DU (ID, NOTE) VALUES (1, ?)")));
    insert.addBindValue(stored);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

    GVDbTable table(QStringLiteral("GV_DU"), QStringLiteral("Test"));
    GVDbFieldId id;
    GVDbFieldVarchar note(QStringLiteral("NOTE"), QStringLiteral("Uwagi"), 8191);
    note.setUnique(2);
    table.addField(&id);
    table.addField(&note);
    GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(QStringLiteral("GV_DU")));
    cursor->setDbTable(&table);
    cursor->primeInsert()->setValue(QStringLiteral("GV_DU.NOTE"), typed);
    QCOMPARE(note.validate(cursor), expected);
    // isUnique gives the id of the row that holds the value, here 1, or -1 when there is none. The
    // level 2 is added by validate.
    QCOMPARE(cursor->isUnique(QStringLiteral("GV_DU.NOTE")), expected ? 1 : -1);
}

void tst_GVDbField::uniqueCheckThatCannotRunRefuses_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("connection gone") << "closed" << "brak połączenia z bazą danych";
    QTest::newRow("column dropped meanwhile") << "dropped" << "baza danych nie wykonała zapytania";
}

// A check that did not run says nothing about duplicates: the save is refused, and the box
// tells why in Polish.
void tst_GVDbField::uniqueCheckThatCannotRunRefuses()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    // Each case has its own connection name, so a connection closed or changed by one does not
    // reach the other.
    const QString name = QStringLiteral("unique-") + failure;
    {
        QSqlDatabase second = m_db->openSecond(name);
        QVERIFY(second.isOpen());
        // RECREATE drops the table if it exists, so the column is back whatever an earlier run did
        // to it.
        QVERIFY(QSqlQuery(second).exec(
            QStringLiteral("RECREATE TABLE GV_DG (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))")));
        GVDbTable table(QStringLiteral("GV_DG"), QStringLiteral("Test"));
        GVDbFieldId id;
        GVDbFieldVarchar field(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 30);
        field.setUnique(1);
        table.addField(&id);
        table.addField(&field);
        GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(QStringLiteral("GV_DG"), true, &second));
        cursor->setDbTable(&table);
        // The cursor is built and its buffer filled while connection and column still exist; the
        // failure comes after that, so it is the uniqueness query that meets it.
        cursor->primeInsert()->setValue(QStringLiteral("GV_DG.NAME"), QStringLiteral("Nowak"));
        if (failure == QLatin1String("closed"))
            second.close();
        else
            QVERIFY(QSqlQuery(second).exec(QStringLiteral("ALTER TABLE GV_DG DROP NAME")));
        // A warning-level field still refuses.
        QCOMPARE(field.validate(cursor), 2);
        const QString text = cursor->error();
        // The Polish sentence names the field by its label, and the reason for this case follows
        // it directly.
        const QString prefix = QStringLiteral("Nie można sprawdzić niepowtarzalności pola Nazwa: ");
        QVERIFY2(text.startsWith(prefix + reason), qPrintable(text));
        // Nothing of the driver's English reaches the user.
        for (const char* english : {"Driver", "driver", "Column", "column", "SQL", "open"})
            QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
    }
    // Qt wants no QSqlDatabase copy or query left on a connection when it is removed. The block
    // above ends their lives, together with the cursor's, before this call.
    QSqlDatabase::removeDatabase(name);
}

void tst_GVDbField::uniqueCheckKeepsPerUserCondition()
{
    // The only row belongs to user 5, the first of the two users tried below.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("CREATE TABLE GV_DP (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), ID_GV_USERS INTEGER)"),
        QStringLiteral("INSERT INTO GV_DP (ID, NAME, ID_GV_USERS) VALUES (1, 'Kowalski', 5)")}));
    GVDbTable table(QStringLiteral("GV_DP"), QStringLiteral("Test"));
    GVDbFieldId id;
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 30);
    name.setUnique(2);
    table.addField(&id);
    table.addField(&name);
    // The logged user is shared by the whole process, so the old id is kept and put back at the
    // end.
    const int before = GVSession::loggedUserId();
    for (const int user : {5, 7}) {
        GVSession::setLoggedUserId(user);
        // This cursor class brings the condition on ID_GV_USERS; the field and table are the same
        // for both users. User 5 meets the stored name and gets 2, user 7 does not see it and gets
        // 0.
        GVRefCounter<GVSqlCursor> cursor(new GVUMSqlCursor(QStringLiteral("GV_DP")));
        cursor->setDbTable(&table);
        cursor->primeInsert()->setValue(QStringLiteral("GV_DP.NAME"), QStringLiteral("Kowalski"));
        // Another user's record is no duplicate: the check sees the logged user's rows only.
        QCOMPARE(name.validate(cursor), user == 5 ? 2 : 0);
    }
    GVSession::setLoggedUserId(before);
}

void tst_GVDbField::lengthCountsCharacters_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    // One character for the database but two UTF-16 units in a QString. Ten of them have a size()
    // of 20, so a limit taken from size() would refuse a value that fits.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("ten emoji fit ten characters") << emoji.repeated(10) << 0;
    QTest::newRow("eleven emoji do not") << emoji.repeated(11) << 2;
    // Two letters and eight emoji make ten characters, held in 18 units.
    QTest::newRow("mixed fits") << QStringLiteral("ab") + emoji.repeated(8) << 0;
}

void tst_GVDbField::lengthCountsCharacters()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    GVDbTable table(QStringLiteral("GV_DT"), QStringLiteral("Test"));
    GVDbFieldId id;
    // No unique level is set, so the length alone decides the result.
    GVDbFieldVarchar name(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 10);
    table.addField(&id);
    table.addField(&name);
    GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(QStringLiteral("GV_DT")));
    cursor->setDbTable(&table);
    cursor->primeInsert()->setValue(QStringLiteral("GV_DT.NAME"), value);
    QCOMPARE(name.validate(cursor), expected);
    // Only accepted values are stored; 900 is clear of the seeded ids 1 to 3.
    if (expected == 0) {
        // The database agrees: the value fits the column.
        cursor->editRecord()->setValue(QStringLiteral("GV_DT.ID"), 900);
        QVERIFY2(cursor->insert(), qPrintable(cursor->lastError().text()));
        // Reading the value back shows that it was stored whole, not cut.
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_DT WHERE ID = 900")).toString(), value);
        // Two data rows get this far with the same id, so the first must clear it for the second.
        QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_DT WHERE ID = 900")));
    }
}

GV_TEST_MAIN(tst_GVDbField)
#include "tst_gvdbfield.moc"
