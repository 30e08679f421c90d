/*
 * Checks what GVRecordLock::hold() answers inside an open transaction, and what its hold does to a
 * delete from elsewhere. The table-driven test opens a transaction, lets a second connection
 * change GV_CITY, then compares the answer with Held, Gone or Busy. The last test reverses the
 * order: it holds city 1 first, then starts a competing delete and commits. Both work on the
 * default connection, on a database that init() fills anew.
 */
#include "gvrecordlock.h"
#include "gvtestdeletingprogram.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// A record that a saved row names is held by a locking read inside the save's transaction: one
// deleted or changed by another program before the read is reported, and a held one outlives a
// delete another program tries before the save ends.
class tst_GVRecordLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hold_data();
    void hold();
    void heldRecordOutlivesAnotherProgramsDelete();

private:
    std::unique_ptr<GVTestDatabase> m_db;
};

namespace {
const QString second = QStringLiteral("second");

// An invalid result also converts to 0, so a failed query looks like a missing city.
int cityCount(int id)
{
    return GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE ID = %1").arg(id)).toInt();
}
} // namespace

// Qt Test calls this before each data row too, so a row that deletes a city doesn't affect the
// next.
void tst_GVRecordLock::init()
{
    m_db = std::make_unique<GVTestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList{QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
                                   QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (2, 'Gdańsk')")}));
}

void tst_GVRecordLock::cleanup()
{
    // A failed check returns from the test early and can leave its transaction open, so it is
    // ended before the database object goes.
    QSqlDatabase::database().rollback();
    m_db.reset();
}

void tst_GVRecordLock::hold_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("id");
    // What another program does after this program's transaction began, before the read.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("citiesAfter");
    QTest::newRow("record there") << "GV_CITY" << 1 << "" << int(GVRecordLock::Held) << 2;
    QTest::newRow("no such record") << "GV_CITY" << 7 << "" << int(GVRecordLock::Gone) << 2;
    QTest::newRow("no id") << "GV_CITY" << 0 << "" << int(GVRecordLock::Gone) << 2;
    // Busy, not Gone: the city was there when the transaction began. One of the two cities is
    // left.
    QTest::newRow("deleted meanwhile") << "GV_CITY" << 1 << "DELETE FROM GV_CITY WHERE ID = 1"
                                       << int(GVRecordLock::Busy) << 1;
    // The name written is the one already stored, so the write alone, not a new value, has to give
    // Busy.
    QTest::newRow("changed meanwhile") << "GV_CITY" << 1 << "UPDATE GV_CITY SET NAME = 'Kraków' WHERE ID = 1"
                                       << int(GVRecordLock::Busy) << 2;
    QTest::newRow("another record deleted meanwhile") << "GV_CITY" << 1 << "DELETE FROM GV_CITY WHERE ID = 2"
                                                      << int(GVRecordLock::Held) << 1;
    QTest::newRow("not a table name") << "GV_CITY WHERE 1=1 OR ID" << 1 << "" << int(GVRecordLock::Busy) << 2;
}

void tst_GVRecordLock::hold()
{
    QFETCH(QString, table);
    QFETCH(int, id);
    QFETCH(QString, meanwhile);
    QFETCH(int, result);
    QFETCH(int, citiesAfter);
    QSqlDatabase other = m_db->openSecond(second);
    QVERIFY(other.isOpen());
    QVERIFY(QSqlDatabase::database().transaction());
    QVERIFY(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).isValid());
    if (!meanwhile.isEmpty()) {
        // No transaction is opened on this connection, so the statement commits by itself before
        // hold() reads.
        QSqlQuery q(other);
        QVERIFY2(q.exec(meanwhile), qPrintable(q.lastError().text()));
    }
    QCOMPARE(int(GVRecordLock::hold(table, id)), result);
    QVERIFY(QSqlDatabase::database().commit());
    // Counted after the commit, so the other connection's delete shows: 2 - 1 = 1.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt(), citiesAfter);
}

void tst_GVRecordLock::heldRecordOutlivesAnotherProgramsDelete()
{
    QVERIFY(QSqlDatabase::database().transaction());
    QCOMPARE(int(GVRecordLock::hold(QStringLiteral("GV_CITY"), 1)), int(GVRecordLock::Held));
    GVTestDeletingProgram other(QStringLiteral("GV_CITY"), 1);
    QVERIFY(other.startAndWait());
    QVERIFY2(other.connected, qPrintable(other.error));
    // Whether its delete already waits for this transaction or comes after it, it fails.
    QVERIFY(QSqlDatabase::database().commit());
    // The outcome is read only once the other side has finished.
    QVERIFY(other.wait(60000));
    QVERIFY2(!other.deleted, "another program deleted a held record");
    QCOMPARE(cityCount(1), 1);
}

GV_TEST_MAIN(tst_GVRecordLock)
#include "tst_gvrecordlock.moc"
