#include "gvrecordcheck.h"
#include "gvreferenceerror.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvwaitlimit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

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
    void olderDatabaseTakesTheChecks();
    void deleteWaitsForAnotherProgramsSave();
    void saveWaitsForAnotherProgramsDelete();
    void savesNamingOneRecordWaitForNothing();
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
        QStringLiteral("UPDATE GV_CONTRACTOR SET REF_ID_GV_CITY = NULL WHERE ID = 101"),
        QStringLiteral("DELETE FROM GV_CITY WHERE ID = %1").arg(lost),
        QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = '1' WHERE ID = 101"),
    }));
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_CITY || '|' || CITY FROM GV_CONTRACTOR WHERE ID = 101")).toString(),
             QStringLiteral("%1|Skasowo").arg(lost));
    QSqlQuery q;
    QVERIFY(!q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = %1 WHERE ID = 102").arg(lost)));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::NamesGone));
}

// A database of the version before, holding rows that name records it lost, takes the update that
// brings the checks: those rows keep their keys and texts, unchecked; the others are checked from
// then on.
void tst_GVReferences::olderDatabaseTakesTheChecks()
{
    m_db.reset();
    m_db = std::make_unique<GVTestDatabase>(false);
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The update scripts of this version but the last, which brings the checks.
    const QString updates = GVTestEnv::runDir() + QStringLiteral("/updates");
    QTemporaryDir before(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    QStringList order;
    {
        QFile f(updates + QStringLiteral("/order.update"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                order << line.trimmed();
    }
    QCOMPARE(order.last(), QStringLiteral("references_0001.update"));
    for (const QString& name : order.mid(0, order.size() - 1))
        QVERIFY(QFile::copy(updates + QLatin1Char('/') + name, before.filePath(name)));
    {
        QFile f(before.filePath(QStringLiteral("order.update")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write((order.mid(0, order.size() - 1).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    QString error;
    QVERIFY2(GVTestDatabase::applyScripts(before.path(), &error), qPrintable(error));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (9, 'Skasowo')"),
        QStringLiteral("INSERT INTO GV_MAIL_ACCOUNT (ID, MAIL) VALUES (301, 'biuro@example.com')"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (101, 'A', 'A', 9)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (102, 'B', 'B', 1)"),
        QStringLiteral("DELETE FROM GV_CITY WHERE ID = 9"),
        QStringLiteral("INSERT INTO GV_ADDRESS (ID, ID_GV_CONTRACTOR, ID_GV_CITY, ID_GV_COUNTRY) VALUES (201, 102, 1, 77)"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES (401, 'lost', 88)"),
        QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT, ID_GV_MAIL_ACCOUNT) VALUES (402, 'kept', 301)"),
        QStringLiteral("INSERT INTO GV_CONTACT (ID, NOTE, ID_GV_REPRESENTATIVE) VALUES (501, 'n', 66)"),
    }));
    QVERIFY2(GVTestDatabase::applyScripts(updates, &error), qPrintable(error));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$references-0001'")).toInt(), 1);
    const auto row = [](const QString& sql) { return scalar(sql).toString(); };
    QCOMPARE(row(QStringLiteral("SELECT ID_GV_CITY || '|' || CITY || '|' || COALESCE(REF_ID_GV_CITY, '-') FROM "
                                "GV_CONTRACTOR WHERE ID = 101")),
             QStringLiteral("9|Skasowo|-"));
    QCOMPARE(row(QStringLiteral("SELECT REF_ID_GV_CITY FROM GV_CONTRACTOR WHERE ID = 102")), QStringLiteral("1"));
    QCOMPARE(row(QStringLiteral("SELECT REF_ID_GV_CITY || '|' || COALESCE(REF_ID_GV_COUNTRY, '-') || '|' || "
                                "REF_ID_GV_CONTRACTOR FROM GV_ADDRESS WHERE ID = 201")),
             QStringLiteral("1|-|102"));
    QCOMPARE(row(QStringLiteral("SELECT LIST(COALESCE(REF_ID_GV_MAIL_ACCOUNT, '-'), ',') FROM (SELECT "
                                "REF_ID_GV_MAIL_ACCOUNT FROM GV_MAIL_ITEMS WHERE ID IN (401, 402) ORDER BY ID)")),
             QStringLiteral("-,301"));
    QCOMPARE(row(QStringLiteral("SELECT ID_GV_REPRESENTATIVE || '|' || COALESCE(REF_ID_GV_REPRESENTATIVE, '-') FROM "
                                "GV_CONTACT WHERE ID = 501")),
             QStringLiteral("66|-"));
    // The lost record's row is saved as before; a record it names now is checked.
    QSqlQuery q;
    QVERIFY2(q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = '1' WHERE ID = 101")), qPrintable(q.lastError().text()));
    QCOMPARE(row(QStringLiteral("SELECT CITY FROM GV_CONTRACTOR WHERE ID = 101")), QStringLiteral("Skasowo"));
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = 1")));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::StillNamed));
    QVERIFY(!q.exec(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_ACCOUNT = 99 WHERE ID = 402")));
    QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::NamesGone));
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

// A write held up by another program's change that is not committed ends at the limit, told as
// such; the next statement on the connection runs as usual.
void tst_GVReferences::waitEndsAtTheLimit()
{
    GVWaitLimit::setSeconds(1);
    GVTestHeldChange holding({QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'x' WHERE ID = 101")});
    holding.commit = false;
    holding.start();
    QVERIFY(holding.ran.tryAcquire(1, 60000));
    QVERIFY2(holding.ok, qPrintable(holding.error));
    QSqlDatabase db = QSqlDatabase::database();
    QVERIFY(db.transaction());
    bool expired = false;
    bool written = true;
    {
        GVWaitLimit limit;
        QSqlQuery save;
        written = save.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'y' WHERE ID = 101"));
        expired = limit.expired();
    }
    QVERIFY(!written);
    QVERIFY(expired);
    QVERIFY(GVWaitLimit::text().contains(QStringLiteral("1 s")));
    QSqlQuery next;
    QVERIFY2(next.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE2 = 'z' WHERE ID = 102")),
             qPrintable(next.lastError().text()));
    QVERIFY(db.commit());
    holding.end.release();
    QVERIFY(holding.wait(60000));
    // A limit that no wait reached tells nothing.
    GVWaitLimit quick;
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'w' WHERE ID = 101")));
    QVERIFY(!quick.expired());
}

GV_TEST_MAIN(tst_GVReferences)
#include "tst_gvreferences.moc"
