#ifndef GVTESTHELDCHANGE_H
#define GVTESTHELDCHANGE_H

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <atomic>

// Another program's change: on a thread of its own, with a connection like the default one, it
// begins its transaction and takes its snapshot (started), runs its statements in it (ran) and
// then ends it: at once with endAtOnce, else when it is told (end) or, with endWhenWaiting set,
// when it sees a statement of another connection starting with that text wait for it; it commits
// (commit) or rolls back. ok: every statement ran (each writing a row, with requireRows) and was
// committed when asked; error: why not. A program never told ends after two minutes: a failed
// test must not hang.
class GVTestHeldChange : public QThread
{
public:
    explicit GVTestHeldChange(QStringList statements) : m_statements(std::move(statements)) {}
    ~GVTestHeldChange() override
    {
        end.release();
        wait();
    }

    QSemaphore started;
    QSemaphore ran;
    QSemaphore end;
    std::atomic<bool> commit{true};
    std::atomic<bool> connected{false};
    std::atomic<bool> ok{false};
    std::atomic<bool> sawWaiting{false};
    // Set before start().
    bool endAtOnce = false;
    bool requireRows = false;
    QString endWhenWaiting;
    QString error;

    // Starts it and waits for its word that its transaction has begun.
    bool startAndWait(int ms = 60000)
    {
        start();
        return started.tryAcquire(1, ms);
    }

    // Starts it holding its change, not committed until told (end), each statement writing a row;
    // waits for its word that they ran: whether they all did (error: why not).
    bool hold(int ms = 60000)
    {
        commit = false;
        requireRows = true;
        start();
        return ran.tryAcquire(1, ms) && ok;
    }

    // Whether a statement of another connection starting with text is held up: running, and
    // counted by the engine as having waited for a record another transaction has changed. Read
    // on db, each time in a transaction of its own.
    static bool waiting(QSqlDatabase& db, const QString& text)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = "
                                 "S.MON$STAT_ID WHERE S.MON$STATE = 1 AND R.MON$RECORD_WAITS > 0 AND "
                                 "S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND S.MON$SQL_TEXT STARTING WITH ?"));
        q.addBindValue(text);
        const bool yes = q.exec() && q.next() && q.value(0).toInt() > 0;
        q.finish();
        db.commit();
        return yes;
    }

protected:
    void run() override
    {
        const QString name = QStringLiteral("held-change-%1").arg(quintptr(this));
        const QString watchName = name + QStringLiteral("-watch");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name);
            bool good = db.open() && db.transaction();
            error = db.lastError().text();
            if (good) {
                connected = true;
                QSqlQuery snapshot(db);
                good = snapshot.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
            }
            started.release();
            for (const QString& s : std::as_const(m_statements)) {
                QSqlQuery q(db);
                if (good && (!q.exec(s) || (requireRows && q.numRowsAffected() < 1))) {
                    good = false;
                    error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no row: ") + s;
                }
            }
            ok = good;
            ran.release();
            QSqlDatabase watch;
            if (!endWhenWaiting.isEmpty()) {
                watch = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), watchName);
                watch.open();
            }
            QDeadlineTimer limit(120000);
            while (!endAtOnce && !end.tryAcquire(1, 20) && !limit.hasExpired()) {
                if (watch.isOpen() && waiting(watch, endWhenWaiting)) {
                    sawWaiting = true;
                    break;
                }
            }
            if (good && commit) {
                ok = db.commit();
                if (!ok)
                    error = db.lastError().text();
            } else {
                db.rollback();
            }
            watch.close();
            watch = QSqlDatabase();
            db.close();
        }
        QSqlDatabase::removeDatabase(watchName);
        QSqlDatabase::removeDatabase(name);
    }

private:
    QStringList m_statements;
};

#endif // GVTESTHELDCHANGE_H
