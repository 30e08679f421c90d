#include "gvrecordcheck.h"
#include "gvreferenceerror.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestolderrows.h"
#include "gvtestheldchange.h"
#include "gvwaitlimit.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>

// The database checks every reference a saved row makes by key as the row is written, against
// other programs' saves and deletes too, committed or not; it holds nothing another program's save
// of another row needs, and a write that waits for another program ends at the wait limit.
class tst_GVReferences : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void errorText_data();
    void errorText();
    void recordCheck_data();
    void recordCheck();
    void rowNamingGoneRecordRefused_data();
    void rowNamingGoneRecordRefused();
    void deleteOfNamedRecord_data();
    void deleteOfNamedRecord();
    void strayKeyKeptUnchecked();
    void checkColumnFollowsItsKey_data();
    void checkColumnFollowsItsKey();
    void rowOutlivingItsRecordSaves_data();
    void rowOutlivingItsRecordSaves();
    void olderDatabaseTakesTheChecks();
    void deleteWaitsForAnotherProgramsSave();
    void saveWaitsForAnotherProgramsDelete();
    void savesNamingOneRecordWaitForNothing();
    void waitEndsAtTheLimit_data();
    void waitEndsAtTheLimit();

private:
    std::unique_ptr<GVTestDatabase> m_db;
};

namespace {
QVariant scalar(const QString& sql)
{
    return GVTestDatabase::scalar(sql);
}

// Inserts a row (its ID given as %1, from a range the fixture's own rows leave free); its id.
int insert(const QString& sql)
{
    static int next = 1000;
    QSqlQuery q;
    if (!q.exec(sql.arg(++next) + QStringLiteral(" RETURNING ID")) || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

} // namespace

void tst_GVReferences::init()
{
    m_db = std::make_unique<GVTestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (2, 'Gdańsk')"),
        QStringLiteral("INSERT INTO GV_COUNTRY (ID, COUNTRY) VALUES (1, 'Polska')"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (101, 'A', 'A', 2)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (102, 'B', 'B', 2)"),
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (201, 'Anna', 'Kowalska')"),
        QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID, MAIL) VALUES (301, 'biuro@example.com')"),
    }));
    GVWaitLimit::setSeconds(0);
}

void tst_GVReferences::cleanup()
{
    GVWaitLimit::setSeconds(0);
    QSqlDatabase::database().rollback();
    m_db.reset();
}

void tst_GVReferences::errorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("id");
    QTest::newRow("names a gone record")
        << "violation of FOREIGN KEY constraint \"FK_CONTRACTOR_CITY\" on table \"GV_CONTRACTOR\" - Foreign key "
           "reference target does not exist - Problematic key value is (\"REF_ID_GV_CITY\" = 12)"
        << int(GVReferenceError::NamesGone) << "GV_CONTRACTOR" << "ID_GV_CITY" << 12;
    QTest::newRow("still named")
        << "violation of FOREIGN KEY constraint \"FK_ADDRESS_CITY\" on table \"GV_ADDRESS\" - Foreign key references "
           "are present for the record - Problematic key value is (\"ID\" = 7)"
        << int(GVReferenceError::StillNamed) << "GV_ADDRESS" << "" << 7;
    QTest::newRow("a key without its own column")
        << "violation of FOREIGN KEY constraint \"INTEG_5\" on table \"GV_X\" - Foreign key reference target does not "
           "exist - Problematic key value is (\"ID_GV_Y\" = -3)"
        << int(GVReferenceError::NamesGone) << "GV_X" << "ID_GV_Y" << -3;
    QTest::newRow("another error") << "update conflicts with concurrent update" << int(GVReferenceError::None) << ""
                                   << "" << -1;
    QTest::newRow("no text") << "" << int(GVReferenceError::None) << "" << "" << -1;
}

void tst_GVReferences::errorText()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, id);
    const GVReferenceError e(text);
    QCOMPARE(int(e.kind()), kind);
    QCOMPARE(e.table(), table);
    QCOMPARE(e.column(), column);
    QCOMPARE(e.id(), id);
}

void tst_GVReferences::recordCheck_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("result");
    QTest::newRow("record there") << "GV_CITY" << 1 << int(GVRecordCheck::Present);
    QTest::newRow("no such record") << "GV_CITY" << 7 << int(GVRecordCheck::Gone);
    QTest::newRow("no id") << "GV_CITY" << 0 << int(GVRecordCheck::Gone);
    QTest::newRow("not a table name") << "GV_CITY WHERE 1=1 OR ID" << 1 << int(GVRecordCheck::Unknown);
}

void tst_GVReferences::recordCheck()
{
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(int, result);
    QCOMPARE(int(GVRecordCheck::exists(table, id)), result);
}

void tst_GVReferences::rowNamingGoneRecordRefused_data()
{
    QTest::addColumn<QString>("write");   // names the record %1
    QTest::addColumn<QString>("record");  // the table of the named record, which is created and deleted
    QTest::addColumn<QString>("column");  // the key the refusal names
    QTest::newRow("contractor's city") << "UPDATE GV_CONTRACTOR SET ID_GV_CITY = %1 WHERE ID = 101" << "GV_CITY"
                                       << "ID_GV_CITY";
    QTest::newRow("new contractor's city") << "INSERT INTO GV_CONTRACTOR (SYMBOL, ID_GV_CITY) VALUES ('N', %1)"
                                           << "GV_CITY" << "ID_GV_CITY";
    QTest::newRow("address's city") << "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (101, %1)"
                                    << "GV_CITY" << "ID_GV_CITY";
    QTest::newRow("address's country") << "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID_GV_COUNTRY) VALUES (101, %1)"
                                       << "GV_COUNTRY" << "ID_GV_COUNTRY";
    QTest::newRow("address's contractor") << "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR) VALUES (%1)"
                                          << "GV_CONTRACTOR" << "ID_GV_CONTRACTOR";
    QTest::newRow("message's account") << "INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES ('s', %1)"
                                       << "GV_MAIL_ACCOUNT" << "ID_GV_MAIL_ACCOUNT";
    QTest::newRow("contact's person") << "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('n', %1)"
                                      << "GV_REPRESENTATIVE" << "ID_GV_REPRESENTATIVE";
    QTest::newRow("contact's contractor") << "INSERT INTO GV_CONTACT (NOTE, ID_GV_CONTRACTOR) VALUES ('n', %1)"
                                          << "GV_CONTRACTOR" << "ID_GV_CONTRACTOR";
    QTest::newRow("link's contractor")
        << "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (%1, 201)"
        << "GV_CONTRACTOR" << "ID_GV_CONTRACTOR";
    QTest::newRow("link's representative")
        << "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (101, %1)"
        << "GV_REPRESENTATIVE" << "ID_GV_REPRESENTATIVE";
    QTest::newRow("mailing's template") << "INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('m', %1)"
                                        << "GV_MAIL_ITEMS" << "ID_GV_MAIL_ITEMS";
}

// A row written to name a record deleted before is refused, whatever program deleted it; the
// refusal names the key. None (-1) and a record that is there are taken.
void tst_GVReferences::rowNamingGoneRecordRefused()
{
    QFETCH(QString, write);
    QFETCH(QString, record);
    QFETCH(QString, column);
    const int gone = insert(QStringLiteral("INSERT INTO %1 (ID) VALUES (%2)").arg(record, QStringLiteral("%1")));
    QVERIFY(gone > 0);
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(record).arg(gone)));
    QSqlQuery q;
    QVERIFY(!q.exec(write.arg(gone)));
    const GVReferenceError e(q.lastError());
    QCOMPARE(int(e.kind()), int(GVReferenceError::NamesGone));
    QCOMPARE(e.column(), column);
    QCOMPARE(e.id(), gone);
    QVERIFY2(q.exec(write.arg(-1)), qPrintable(q.lastError().text()));
    const int there = insert(QStringLiteral("INSERT INTO %1 (ID) VALUES (%2)").arg(record, QStringLiteral("%1")));
    QVERIFY2(q.exec(write.arg(there)), qPrintable(q.lastError().text()));
}

void tst_GVReferences::deleteOfNamedRecord_data()
{
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QString>("after");  // a count after a delete that went
    QTest::addColumn<int>("count");      // -1: the delete is refused
    QTest::newRow("city of a contractor") << "DELETE FROM GV_CITY WHERE ID = 2" << "" << -1;
    QTest::newRow("city of an address") << "DELETE FROM GV_CITY WHERE ID = 1" << "" << -1;
    QTest::newRow("country of an address") << "DELETE FROM GV_COUNTRY WHERE ID = 1" << "" << -1;
    QTest::newRow("account of a message") << "DELETE FROM GV_MAIL_ACCOUNT WHERE ID = 301" << "" << -1;
    QTest::newRow("contractor: his addresses and links go")
        << "DELETE FROM GV_CONTRACTOR WHERE ID = 101"
        << "SELECT (SELECT COUNT(*) FROM GV_ADDRESS) + (SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS) FROM RDB$DATABASE"
        << 0;
    QTest::newRow("representative of a link") << "DELETE FROM GV_REPRESENTATIVE WHERE ID = 201" << "" << -1;
    QTest::newRow("representative once unlinked: his contact stays")
        << "EXECUTE BLOCK AS BEGIN DELETE FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_REPRESENTATIVE = 201; "
           "DELETE FROM GV_REPRESENTATIVE WHERE ID = 201; END"
        << "SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_REPRESENTATIVE = 201" << 1;
    QTest::newRow("template: the mailing's log stays")
        << "DELETE FROM GV_MAIL_ITEMS WHERE SUBJECT = 'szablon'"
        << "SELECT COUNT(*) FROM GV_MAIL_BULK WHERE NAME = 'm' AND ID_GV_MAIL_ITEMS > 0" << 1;
}

// Deleting a record that rows name: a register's record is refused (its list tells who uses it),
// a contractor's own rows go with him, rows that outlived their record before still do.
void tst_GVReferences::deleteOfNamedRecord()
{
    QFETCH(QString, remove);
    QFETCH(QString, after);
    QFETCH(int, count);
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID_GV_CITY, ID_GV_COUNTRY) VALUES (101, 1, 1)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (101, 201)"),
        QStringLiteral("INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('n', 201)"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES ('szablon', 301)"),
        QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) "
                       "SELECT 'm', ID FROM GV_MAIL_ITEMS WHERE SUBJECT = 'szablon'"),
    }));
    QSqlQuery q;
    if (count < 0) {
        QVERIFY(!q.exec(remove));
        QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::StillNamed));
        return;
    }
    // The message that named the deleted account is no template: the account goes first.
    QVERIFY2(q.exec(remove), qPrintable(q.lastError().text()));
    QCOMPARE(scalar(after).toInt(), count);
}

// A row that named a record deleted before the database checked references keeps its key: a save
// that leaves the key is taken, one that sets it anew is checked.
void tst_GVReferences::strayKeyKeptUnchecked()
{
    const int lost = insert(QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (%1, 'Skasowo')"));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = %1 WHERE ID = 101").arg(lost),
    }));
    QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("ID_GV_CITY"),
                                             QStringLiteral("ID = 101")));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("DELETE FROM GV_CITY WHERE ID = %1").arg(lost),
        QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = '1' WHERE ID = 101"),
    }));
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_CITY || '|' || CITY FROM GV_CONTRACTOR WHERE ID = 101")).toString(),
             QStringLiteral("%1|Skasowo").arg(lost));
    QSqlQuery q;
    QVERIFY(!q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = %1 WHERE ID = 102").arg(lost)));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::NamesGone));
}

void tst_GVReferences::checkColumnFollowsItsKey_data()
{
    QTest::addColumn<QString>("row");     // inserts the row naming the record %1, its ID given as %2
    QTest::addColumn<QString>("table");   // the row's
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");  // the named record's table
    QTest::addColumn<QString>("check");   // written to the check column: "NULL" or another record's id
    QTest::addColumn<QString>("deleted"); // what the record's delete does: "refused", "takes the row", "leaves the row"
    const struct {
        const char* name;
        const char* row;
        const char* table;
        const char* key;
        const char* record;
        const char* deleted;
    } refs[] = {
        {"contractor's city", "INSERT INTO GV_CONTRACTOR (SYMBOL, ID_GV_CITY, ID) VALUES ('N', %1, %2)", "GV_CONTRACTOR",
         "ID_GV_CITY", "GV_CITY", "refused"},
        {"address's city", "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID_GV_CITY, ID) VALUES (101, %1, %2)", "GV_ADDRESS",
         "ID_GV_CITY", "GV_CITY", "refused"},
        {"address's country", "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID_GV_COUNTRY, ID) VALUES (101, %1, %2)",
         "GV_ADDRESS", "ID_GV_COUNTRY", "GV_COUNTRY", "refused"},
        {"address's contractor", "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID) VALUES (%1, %2)", "GV_ADDRESS",
         "ID_GV_CONTRACTOR", "GV_CONTRACTOR", "takes the row"},
        {"message's account", "INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_MAIL_ACCOUNT, ID) VALUES ('s', %1, %2)",
         "GV_MAIL_ITEMS", "ID_GV_MAIL_ACCOUNT", "GV_MAIL_ACCOUNT", "refused"},
        {"link's contractor", "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_REPRESENTATIVE, ID_GV_CONTRACTOR, ID) VALUES (201, %1, %2)",
         "GV_CONTRACTOR_AGENTS", "ID_GV_CONTRACTOR", "GV_CONTRACTOR", "takes the row"},
        {"link's representative", "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE, ID) VALUES (101, %1, %2)",
         "GV_CONTRACTOR_AGENTS", "ID_GV_REPRESENTATIVE", "GV_REPRESENTATIVE", "refused"},
        {"contact's person", "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE, ID) VALUES ('n', %1, %2)", "GV_CONTACT",
         "ID_GV_REPRESENTATIVE", "GV_REPRESENTATIVE", "leaves the row"},
        {"contact's contractor", "INSERT INTO GV_CONTACT (NOTE, ID_GV_CONTRACTOR, ID) VALUES ('n', %1, %2)", "GV_CONTACT",
         "ID_GV_CONTRACTOR", "GV_CONTRACTOR", "leaves the row"},
        {"mailing's template", "INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS, ID) VALUES ('m', %1, %2)", "GV_MAIL_BULK",
         "ID_GV_MAIL_ITEMS", "GV_MAIL_ITEMS", "leaves the row"},
    };
    for (const auto& r : refs)
        for (const char* check : {"NULL", "another"})
            QTest::newRow(qPrintable(QStringLiteral("%1, check column set to %2").arg(QLatin1String(r.name), QLatin1String(check))))
                << r.row << r.table << r.key << r.record << check << r.deleted;
}

// Only the database writes a key's check column: a save that writes it itself, to nothing or to
// another record, with the key or without, leaves it naming what the key names, and the record
// stays guarded: its delete is refused, takes the row, or (a row outliving its record) leaves the
// row with its key, saving as before.
void tst_GVReferences::checkColumnFollowsItsKey()
{
    QFETCH(QString, row);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(QString, check);
    QFETCH(QString, deleted);
    const auto newRecord = [&record] {
        return insert(QStringLiteral("INSERT INTO %1 (ID) VALUES (%2)").arg(record, QStringLiteral("%1")));
    };
    const int named = newRecord();
    const int other = newRecord();
    QVERIFY(named > 0 && other > 0);
    const int id = insert(row.arg(named).arg(QStringLiteral("%1")));
    QVERIFY(id > 0);
    const QString value = check == QLatin1String("NULL") ? check : QString::number(other);
    const QString follows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2 AND REF_%3 = %3 AND %3 = %4")
                                .arg(table)
                                .arg(id)
                                .arg(key)
                                .arg(named);
    for (const QString& write : {QStringLiteral("UPDATE %1 SET REF_%2 = %3 WHERE ID = %4"),
                                 QStringLiteral("UPDATE %1 SET %2 = %2, REF_%2 = %3 WHERE ID = %4")}) {
        QVERIFY(m_db->exec(write.arg(table, key, value).arg(id)));
        QCOMPARE(scalar(follows).toInt(), 1);
    }
    // A new row naming its check column itself.
    const int fresh = insert(QStringLiteral("INSERT INTO %1 (%2, REF_%2, ID) VALUES (%3, %4, %5)")
                                 .arg(table, key)
                                 .arg(named)
                                 .arg(value, QStringLiteral("%1")));
    QVERIFY(fresh > 0);
    QCOMPARE(scalar(QStringLiteral("SELECT REF_%1 FROM %2 WHERE ID = %3").arg(key, table).arg(fresh)).toInt(), named);
    QSqlQuery q;
    if (deleted == QLatin1String("takes the row")) {
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(record).arg(named)), qPrintable(q.lastError().text()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID IN (%2, %3)").arg(table).arg(id).arg(fresh)).toInt(), 0);
    } else if (deleted == QLatin1String("leaves the row")) {
        // Only the check goes with the record; the rows keep their keys and save as before.
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(record).arg(named)), qPrintable(q.lastError().text()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID IN (%2, %3) AND %4 = %5 AND REF_%4 IS NULL")
                            .arg(table)
                            .arg(id)
                            .arg(fresh)
                            .arg(key)
                            .arg(named))
                     .toInt(),
                 2);
        QVERIFY(m_db->exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE ID IN (%3, %4)").arg(table, key).arg(id).arg(fresh)));
    } else {
        QVERIFY(!q.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(record).arg(named)));
        QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::StillNamed));
    }
    // The other record was never named.
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(record).arg(other)), qPrintable(q.lastError().text()));
}

void tst_GVReferences::rowOutlivingItsRecordSaves_data()
{
    QTest::addColumn<QString>("row");    // inserts the row naming the record %1, its ID given as %2
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("other");  // another column of the row, written with 'x'
    QTest::newRow("contact's person") << "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE, ID) VALUES ('n', %1, %2)"
                                      << "GV_CONTACT" << "ID_GV_REPRESENTATIVE" << "GV_REPRESENTATIVE" << "NOTE";
    QTest::newRow("contact's contractor") << "INSERT INTO GV_CONTACT (NOTE, ID_GV_CONTRACTOR, ID) VALUES ('n', %1, %2)"
                                          << "GV_CONTACT" << "ID_GV_CONTRACTOR" << "GV_CONTRACTOR" << "NOTE";
    QTest::newRow("mailing's template") << "INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS, ID) VALUES ('m', %1, %2)"
                                        << "GV_MAIL_BULK" << "ID_GV_MAIL_ITEMS" << "GV_MAIL_ITEMS" << "NAME";
}

// A contact outlives its person and its contractor, a mailing's log its template: the record's
// delete leaves the row as it was, key and all, and the row saves as before while its key stays;
// a save setting the key to a record that is gone is refused in the checks' words.
void tst_GVReferences::rowOutlivingItsRecordSaves()
{
    QFETCH(QString, row);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, record);
    QFETCH(QString, other);
    const int named = insert(QStringLiteral("INSERT INTO %1 (ID) VALUES (%2)").arg(record, QStringLiteral("%1")));
    QVERIFY(named > 0);
    const int id = insert(row.arg(named).arg(QStringLiteral("%1")));
    QVERIFY(id > 0);
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(record).arg(named)));
    QCOMPARE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(key, table).arg(id)).toInt(), named);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE %1 SET %2 = 'x' WHERE ID = %3").arg(table, other).arg(id)));
    QVERIFY(m_db->exec(QStringLiteral("UPDATE %1 SET %2 = 'y', %3 = %4 WHERE ID = %5").arg(table, other, key).arg(named).arg(id)));
    QSqlQuery q;
    QVERIFY(!q.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ID = %4").arg(table, key).arg(named + 1000000).arg(id)));
    const GVReferenceError e(q.lastError());
    QCOMPARE(int(e.kind()), int(GVReferenceError::NamesGone));
    QCOMPARE(e.table(), table);
    QCOMPARE(e.column(), key);
    QCOMPARE(e.id(), named + 1000000);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE %1 SET %2 = -1 WHERE ID = %3").arg(table, key).arg(id)));
}


// A database of the version before, holding rows that name records it lost (deleted), rows that
// name nothing and rows that name records that are there, takes the update that brings the checks:
// every column of every row stays as it was, the texts of lost and renamed cities too; only rows
// naming a record are rewritten, to fill their check columns; rows that name nothing or a record
// lost stay unchecked, the others are checked from then on.
void tst_GVReferences::olderDatabaseTakesTheChecks()
{
    m_db.reset();
    m_db = std::make_unique<GVTestDatabase>(false);
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The update scripts before the one that brings the checks.
    const QString updates = GVTestEnv::runDir() + QStringLiteral("/updates");
    const int checksAt = int(GVTestDatabase::updateOrder(updates).indexOf(QStringLiteral("references_0001.update")));
    QVERIFY(checksAt > 0);
    QString error;
    QVERIFY2(GVTestDatabase::applyFirstScripts(updates, checksAt, &error), qPrintable(error));
    QVERIFY(m_db->exec(GVTestOlderRows::statements()));
    const QStringList tables{QStringLiteral("GV_CONTRACTOR"), QStringLiteral("GV_ADDRESS"), QStringLiteral("GV_MAIL_ITEMS"),
                             QStringLiteral("GV_CONTACT"), QStringLiteral("GV_CONTRACTOR_AGENTS"),
                             QStringLiteral("GV_MAIL_BULK")};
    const GVTestOlderRows::Snapshot before = GVTestOlderRows::snapshot(tables);
    QCOMPARE(before.rows.size(), 24);
    QCOMPARE(scalar(QStringLiteral("SELECT CITY FROM GV_CONTRACTOR WHERE ID = 103")).toString(), QStringLiteral("Stara Wieś"));

    QVERIFY2(GVTestDatabase::applyScripts(updates, &error), qPrintable(error));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$references-0001'")).toInt(), 1);
    const GVTestOlderRows::Snapshot after = GVTestOlderRows::snapshot(tables);
    QCOMPARE(after.rows, before.rows);
    // Rewritten: the rows naming a record that is there, and no other.
    QCOMPARE(GVTestOlderRows::rewritten(before, after),
             (QStringList{"GV_ADDRESS:201", "GV_ADDRESS:202", "GV_ADDRESS:205", "GV_CONTACT:502", "GV_CONTRACTOR:102",
                          "GV_CONTRACTOR:103", "GV_CONTRACTOR_AGENTS:601", "GV_CONTRACTOR_AGENTS:604",
                          "GV_MAIL_BULK:701", "GV_MAIL_ITEMS:402"}));

    const auto row = [](const QString& sql) { return scalar(sql).toString(); };
    const auto checks = [&row](const QString& table, const QString& keys) {
        QStringList refs;
        for (const QString& key : keys.split(QLatin1Char(',')))
            refs << QStringLiteral("COALESCE(REF_%1, '-')").arg(key);
        return row(QStringLiteral("SELECT LIST(R, ' ') FROM (SELECT ID || ':' || %1 AS R FROM %2 ORDER BY ID)")
                       .arg(refs.join(QStringLiteral(" || '/' || ")), table));
    };
    QCOMPARE(checks(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("ID_GV_CITY")),
             QStringLiteral("101:- 102:1 103:3 104:- 105:-"));
    QCOMPARE(checks(QStringLiteral("GV_ADDRESS"), QStringLiteral("ID_GV_CITY,ID_GV_COUNTRY,ID_GV_CONTRACTOR")),
             QStringLiteral("201:1/-/102 202:-/1/101 203:-/-/- 204:-/-/- 205:3/-/103 206:-/-/-"));
    QCOMPARE(checks(QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT")),
             QStringLiteral("401:- 402:301 403:- 404:-"));
    QCOMPARE(checks(QStringLiteral("GV_CONTRACTOR_AGENTS"), QStringLiteral("ID_GV_CONTRACTOR,ID_GV_REPRESENTATIVE")),
             QStringLiteral("601:102/51 602:-/- 603:-/- 604:103/52"));
    QCOMPARE(checks(QStringLiteral("GV_CONTACT"), QStringLiteral("ID_GV_REPRESENTATIVE,ID_GV_CONTRACTOR")),
             QStringLiteral("501:-/- 502:51/102 503:-/-"));
    QCOMPARE(checks(QStringLiteral("GV_MAIL_BULK"), QStringLiteral("ID_GV_MAIL_ITEMS")), QStringLiteral("701:402 702:-"));
    // The lost record's row is saved as before, its text kept; a record it names now is checked.
    QSqlQuery q;
    QVERIFY2(q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = '1' WHERE ID = 101")), qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("UPDATE GV_ADDRESS SET ZIP = '1' WHERE ID = 202")), qPrintable(q.lastError().text()));
    QCOMPARE(row(QStringLiteral("SELECT C.CITY || '|' || A.CITY FROM GV_CONTRACTOR C, GV_ADDRESS A WHERE C.ID = 101 AND A.ID = 202")),
             QStringLiteral("Skasowo|Skasowo"));
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = 1")));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::StillNamed));
    QVERIFY(!q.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = 99 WHERE ID = 402")));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::NamesGone));
    QVERIFY(!q.exec(QStringLiteral("UPDATE GV_CONTACT SET ID_GV_REPRESENTATIVE = 67 WHERE ID = 501")));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::NamesGone));
    QVERIFY2(q.exec(QStringLiteral("UPDATE GV_CONTACT SET NOTE = 'z' WHERE ID = 501")), qPrintable(q.lastError().text()));
    // The city triggers are on again.
    QVERIFY2(q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 3 WHERE ID = 104")), qPrintable(q.lastError().text()));
    QCOMPARE(row(QStringLiteral("SELECT CITY FROM GV_CONTRACTOR WHERE ID = 104")), QStringLiteral("Nowa Wieś"));
}

// Another program deletes the city while this program's save naming it is written but not yet
// committed: the delete waits for the save and, once it is committed, is refused.
void tst_GVReferences::deleteWaitsForAnotherProgramsSave()
{
    QSqlDatabase db = QSqlDatabase::database();
    QVERIFY(db.transaction());
    QSqlQuery save;
    QVERIFY(save.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 1 WHERE ID = 101")));
    GVTestHeldChange deleting({QStringLiteral("DELETE FROM GV_CITY WHERE ID = 1")});
    deleting.start();
    QSqlDatabase watch = m_db->openSecond(QStringLiteral("watch"));
    QVERIFY(GVTestEnv::eventually([&] { return GVTestHeldChange::waiting(watch, QStringLiteral("DELETE FROM GV_CITY")); }));
    QVERIFY(db.commit());
    QVERIFY(deleting.ran.tryAcquire(1, 60000));
    QVERIFY(!deleting.ok);
    QCOMPARE(int(GVReferenceError(deleting.error).kind()), int(GVReferenceError::StillNamed));
    deleting.end.release();
    QVERIFY(deleting.wait(60000));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE ID = 1")).toInt(), 1);
}

// The other way round: another program's delete is written, not yet committed, when this
// program's save names the city. The save waits for it and, once it is committed, is refused;
// rolled back, the save goes through.
void tst_GVReferences::saveWaitsForAnotherProgramsDelete()
{
    for (const bool commit : {true, false}) {
        // It ends its transaction once this program's save is seen waiting for it.
        GVTestHeldChange deleting({QStringLiteral("DELETE FROM GV_CITY WHERE ID = 1")});
        deleting.commit = commit;
        deleting.endWhenWaiting = QStringLiteral("UPDATE GV_CONTRACTOR");
        deleting.start();
        QVERIFY(deleting.ran.tryAcquire(1, 60000));
        QVERIFY2(deleting.ok, qPrintable(deleting.error));
        QSqlDatabase db = QSqlDatabase::database();
        QVERIFY(db.transaction());
        QSqlQuery save;
        const bool saved = save.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 1 WHERE ID = 101"));
        const QSqlError error = save.lastError();
        save.finish();
        QVERIFY(deleting.wait(60000));
        QVERIFY(deleting.sawWaiting);
        if (commit) {
            QVERIFY(!saved);
            QCOMPARE(int(GVReferenceError(error).kind()), int(GVReferenceError::NamesGone));
            QVERIFY(db.rollback());
        } else {
            QVERIFY2(saved, qPrintable(error.text()));
            QVERIFY(db.commit());
        }
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = 101 AND ID_GV_CITY = 1")).toInt(),
                 commit ? 0 : 1);
        if (!commit)
            QVERIFY(m_db->exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 2 WHERE ID = 101")));
        else
            QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')")));
    }
}

// While this program's save naming Gdańsk is written and not committed (its user reads a box),
// other programs save, insert and delete other records naming Gdańsk without waiting for it.
void tst_GVReferences::savesNamingOneRecordWaitForNothing()
{
    QSqlDatabase db = QSqlDatabase::database();
    QVERIFY(db.transaction());
    QSqlQuery save;
    QVERIFY(save.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 1, PHONE1 = '1' WHERE ID = 101")));
    QVERIFY(save.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 2, PHONE1 = '1' WHERE ID = 101")));
    GVTestHeldChange other({QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 1, PHONE2 = '2' WHERE ID = 102"),
                        QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = 2 WHERE ID = 102"),
                        QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, ID_GV_CITY) VALUES ('C', 2)"),
                        QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (102, 2)"),
                        QStringLiteral("DELETE FROM GV_CONTRACTOR WHERE SYMBOL = 'C'")});
    other.start();
    // This program's transaction stays open until the other has said it ran every statement.
    QVERIFY2(other.ran.tryAcquire(1, 60000), "another program's saves wait for this program's open save");
    QVERIFY2(other.ok, qPrintable(other.error));
    other.end.release();
    QVERIFY(other.wait(60000));
    QVERIFY(other.ok);
    QVERIFY(db.commit());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID_GV_CITY = 2")).toInt(), 2);
}

void tst_GVReferences::waitEndsAtTheLimit_data()
{
    // A statement of real engine work for three seconds, with a limit of two: rows written one by
    // one until then, and then (%1) what it writes last.
    const QString working = QStringLiteral(
        "EXECUTE BLOCK AS DECLARE UNTIL_T TIMESTAMP; BEGIN "
        "UNTIL_T = DATEADD(3000 MILLISECOND TO CAST('NOW' AS TIMESTAMP)); "
        "WHILE (CAST('NOW' AS TIMESTAMP) < UNTIL_T) DO "
        "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ID_GV_CITY) VALUES (102, 'praca', 1); %1 END");
    const QString contractorHeld = QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'x' WHERE ID = 101");
    const QString wanted = QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'y' WHERE ID = 101");
    const QString contactHeld = QStringLiteral("UPDATE GV_CONTACT SET NOTE = 'x' WHERE NOTE = 'trzymany'");
    QTest::addColumn<QStringList>("rows"); // committed before
    QTest::addColumn<QString>("held");     // another program's change it holds, not committed
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("kept");     // a count of 1 while nothing of the write stays
    QTest::addColumn<bool>("cut");
    const QString contractorKept = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = 101 AND PHONE1 IS NULL");
    QTest::newRow("waits for another program's change")
        << QStringList() << contractorHeld << wanted << contractorKept << true;
    QTest::newRow("works alone past the limit") << QStringList() << QString() << working.arg(QString()) << QString()
                                                << false;
    QTest::newRow("works past the limit, then waits")
        << QStringList() << contractorHeld << working.arg(wanted + QLatin1Char(';')) << contractorKept << true;
    // The waits inside the engine's own reference work: a foreign key's action on the rows naming
    // the record, and its check that no row names it.
    QTest::newRow("representative's delete, his contact held")
        << QStringList{QStringLiteral("INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('trzymany', 201)")}
        << contactHeld << "DELETE FROM GV_REPRESENTATIVE WHERE ID = 201"
        << "SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = 201" << true;
    QTest::newRow("contractor's delete, his contact held")
        << QStringList{QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS) VALUES (101, 'Stara 5')"),
                       QStringLiteral("INSERT INTO GV_CONTACT (NOTE, ID_GV_CONTRACTOR) VALUES ('trzymany', 101)")}
        << contactHeld << "DELETE FROM GV_CONTRACTOR WHERE ID = 101"
        << "SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = 101 AND ADDRESS = 'Stara 5'" << true;
    QTest::newRow("city's delete, a new contractor naming it held")
        << QStringList() << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, ID_GV_CITY) VALUES ('N', 'Nowy', 1)"
        << "DELETE FROM GV_CITY WHERE ID = 1" << "SELECT COUNT(*) FROM GV_CITY WHERE ID = 1" << true;
    QTest::newRow("template's delete, its mailing held")
        << QStringList{QStringLiteral("INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES ('szablon', 301)"),
                       QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) "
                                      "SELECT 'm', ID FROM GV_MAIL_ITEMS WHERE SUBJECT = 'szablon'")}
        << "UPDATE GV_MAIL_BULK SET NAME = 'n' WHERE NAME = 'm'" << "DELETE FROM GV_MAIL_ITEMS WHERE SUBJECT = 'szablon'"
        << "SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE SUBJECT = 'szablon'" << true;
}

// A write held up by another program's change that is not committed ends at the limit, wherever
// the engine meets the change (the write's own rows, a foreign key's action or check), told as
// such, whatever it did before; one the engine works for goes on, however long it takes. The next
// statement on the connection runs as usual.
void tst_GVReferences::waitEndsAtTheLimit()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, held);
    QFETCH(QString, write);
    QFETCH(QString, kept);
    QFETCH(bool, cut);
    QVERIFY(m_db->exec(rows));
    GVWaitLimit::setSeconds(2);
    QCOMPARE(GVWaitLimit::seconds(), 2);
    QVERIFY(GVWaitLimit::inForce());
    GVTestHeldChange holding({held});
    if (!held.isEmpty())
        QVERIFY2(holding.hold(), qPrintable(holding.error));
    QSqlDatabase db = QSqlDatabase::database();
    QVERIFY(db.transaction());
    bool expired = false;
    bool written = true;
    QString error;
    QElapsedTimer took;
    took.start();
    {
        QSqlQuery save;
        written = save.exec(write);
        error = save.lastError().text();
        expired = !written && GVWaitLimit::heldByOther(save.lastError());
    }
    const qint64 elapsed = took.elapsed();
    QVERIFY2(written != cut, qPrintable(error));
    QCOMPARE(expired, cut);
    if (cut) {
        // The engine counts whole seconds; the margin is for a busy machine, far below the
        // other program's hold.
        QVERIFY2(elapsed >= 1000 && elapsed < 2000 + 8000, qPrintable(QString::number(elapsed)));
    } else {
        QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ADDRESS WHERE ADDRESS = 'praca'")).toInt() > 0);
    }
    QVERIFY(GVWaitLimit::text().contains(QStringLiteral("2 s")));
    QSqlQuery next;
    QVERIFY2(next.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE2 = 'z' WHERE ID = 102")),
             qPrintable(next.lastError().text()));
    QVERIFY(db.commit());
    holding.end.release();
    if (!held.isEmpty())
        QVERIFY(holding.wait(60000));
    if (!kept.isEmpty())
        QCOMPARE(scalar(kept).toInt(), 1);
    // A write that ran tells no wait.
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'w' WHERE ID = 101")));
    QVERIFY(!GVWaitLimit::heldByOther(q.lastError()));
}

GV_TEST_MAIN(tst_GVReferences)
#include "tst_gvreferences.moc"
