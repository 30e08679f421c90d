#ifndef GVTESTDELETINGPROGRAM_H
#define GVTESTDELETINGPROGRAM_H

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

// Another program deleting one record while this program's transaction may hold it: a connection
// like the default one, on a thread of its own, so that its delete may wait for this program. It
// begins its transaction and takes its snapshot before it says so (started); then it tries the
// delete and commits. deleted: the record went; error (read after wait()): why not.
class GVTestDeletingProgram : public QThread
{
public:
    GVTestDeletingProgram(const QString& table, int id) : m_table(table), m_id(id) {}
    ~GVTestDeletingProgram() override { wait(); }

    QSemaphore started;
    std::atomic<bool> connected{false};
    std::atomic<bool> deleted{false};
    QString error;

    // Starts it and waits for its word that its transaction has begun.
    bool startAndWait(int ms = 60000)
    {
        start();
        return started.tryAcquire(1, ms);
    }

protected:
    void run() override
    {
        const QString connection = QStringLiteral("deleting-program");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), connection);
            if (!db.open() || !db.transaction()) {
                error = db.lastError().text();
                started.release();
                return;
            }
            connected = true;
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + m_table);
            q.finish();
            started.release();
            q.prepare(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ID = ?"));
            q.addBindValue(m_id);
            bool ok = q.exec() && q.numRowsAffected() == 1;
            error = q.lastError().text();
            q.finish();
            ok = ok && db.commit();
            if (!ok)
                db.rollback();
            deleted = ok;
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

private:
    QString m_table;
    int m_id;
};

#endif // GVTESTDELETINGPROGRAM_H
