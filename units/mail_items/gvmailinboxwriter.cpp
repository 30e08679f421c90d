#include "gvmailinboxwriter.h"

#include "gvdbthread.h"
#include "gvglobal.h"
#include "gvlog.h"
#include "gvmailrow.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>

namespace {

// A slice ends after this long or this many messages: its messages count as received when it
// is committed, so a slice is short enough that a round's end is not held back.
const int sliceMs = 250;
const int sliceMessages = 200;


struct Job
{
    GVMail* mail = nullptr;
    int folderId = 0;
    int accountId = 0;
    int userId = 0;
};

} // namespace

struct GVMailInboxWriter::Private
{
    GVDbThread thread{QStringLiteral("gvmail-inbox")};
    QMutex mutex;
    QList<Job> queue;               // guarded by mutex
    bool scheduled = false;         // guarded by mutex
    std::atomic<bool> stopping{false};

    // On the thread: writes slices until the queue is empty.
    void drain(GVMailInboxWriter* q)
    {
        for (;;) {
            QList<Job> slice;
            {
                QMutexLocker lock(&mutex);
                if (queue.isEmpty() || stopping) {
                    scheduled = false;
                    return;
                }
                slice = queue.mid(0, sliceMessages);
                queue.remove(0, slice.size());
            }
            QList<QPair<GVMail*, bool>> outcome;
            QSqlDatabase db = thread.database();
            const bool open = db.isOpen() && db.transaction();
            QElapsedTimer clock;
            clock.start();
            int done = 0;
            for (const Job& j : std::as_const(slice)) {
                // What the time budget leaves goes back to the front of the queue.
                if (done > 0 && clock.elapsed() > sliceMs)
                    break;
                outcome << qMakePair(j.mail, open && GVMailRow::insertRaw(db, j.mail, j.folderId, j.accountId,
                                                                           j.userId) > 0);
                ++done;
            }
            if (done < slice.size()) {
                QMutexLocker lock(&mutex);
                queue = slice.mid(done) + queue;
            }
            if (open && !db.commit()) {
                GV_TRACE(QStringLiteral("Mail module : received messages not committed: ") + db.lastError().text());
                db.rollback();
                for (auto& o : outcome)
                    o.second = false;
            }
            if (!open)
                GV_TRACE(QStringLiteral("Mail module : no connection for received messages: ") + db.lastError().text());
            QMetaObject::invokeMethod(q, [q, outcome] {
                for (const auto& o : outcome)
                    emit q->stored(o.first, o.second);
            }, Qt::QueuedConnection);
        }
    }
};

GVMailInboxWriter::GVMailInboxWriter()
    : d(std::make_unique<Private>())
{
}

GVMailInboxWriter::~GVMailInboxWriter()
{
    // What is still queued stays unwritten: its messages stay on the server.
    d->stopping = true;
    d->thread.stop();
}

void GVMailInboxWriter::store(GVMail* mail, int folderId, int accountId, int userId)
{
    QMutexLocker lock(&d->mutex);
    d->queue << Job{mail, folderId, accountId, userId};
    if (d->scheduled)
        return;
    d->scheduled = true;
    d->thread.post([this] { d->drain(this); });
}
