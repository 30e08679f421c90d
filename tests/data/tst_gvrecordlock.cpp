#include "gvdbconnection.h"
#include "gvrecordlock.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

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

int cityCount(int id)
{
    return GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE ID = %1").arg(id)).toInt();
}

// Another program's connection, in a thread of its own so that a statement waiting for this
// program's transaction does not stop the test. Its transaction begins before it says "ready";
// then it tries to delete the city and tells how that went.
class OtherProgram : public QThread
{
public:
    OtherProgram(const QString& path, int id) : m_path(path), m_id(id) {}
    std::atomic<bool> ready{false};
    bool deleted = false;
    QString error;

protected:
    void run() override
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("other"));
            db.setDatabaseName(m_path);
            db.setUserName(GVDbConnection::adminUser());
            db.setPassword(GVDbConnection::adminPassword());
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (!db.open() || !db.transaction()) {
                error = db.lastError().text();
                ready = true;
                return;
            }
            QSqlQuery q(db);
            // The snapshot is taken now, while this program still holds the city.
            q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_CITY"));
            q.finish();
            ready = true;
            deleted = q.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = %1").arg(m_id)) && q.numRowsAffected() == 1;
            error = q.lastError().text();
            q.finish();
            if (deleted)
                deleted = db.commit();
            else
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

private:
    QString m_path;
    int m_id;
};
} // namespace

void tst_GVRecordLock::init()
{
    m_db = std::make_unique<GVTestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList{QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
                                   QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (2, 'Gdańsk')")}));
}

void tst_GVRecordLock::cleanup()
{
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
    QTest::newRow("deleted meanwhile") << "GV_CITY" << 1 << "DELETE FROM GV_CITY WHERE ID = 1"
                                       << int(GVRecordLock::Busy) << 1;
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
        QSqlQuery q(other);
        QVERIFY2(q.exec(meanwhile), qPrintable(q.lastError().text()));
    }
    QCOMPARE(int(GVRecordLock::hold(table, id)), result);
    QVERIFY(QSqlDatabase::database().commit());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt(), citiesAfter);
}

void tst_GVRecordLock::heldRecordOutlivesAnotherProgramsDelete()
{
    QVERIFY(QSqlDatabase::database().transaction());
    QCOMPARE(int(GVRecordLock::hold(QStringLiteral("GV_CITY"), 1)), int(GVRecordLock::Held));
    OtherProgram other(m_db->path(), 1);
    other.start();
    QTRY_VERIFY_WITH_TIMEOUT(other.ready, 60000);
    // Whether its delete already waits for this transaction or comes after it, it fails.
    QVERIFY(QSqlDatabase::database().commit());
    QVERIFY(other.wait(60000));
    QVERIFY2(!other.deleted, "another program deleted a held record");
    QCOMPARE(cityCount(1), 1);
}

GV_TEST_MAIN(tst_GVRecordLock)
#include "tst_gvrecordlock.moc"
