#include "gvmailingrecorder.h"

#include "gvdbthread.h"
#include "gvglobal.h"
#include "gvlog.h"
#include "gvmailtrace.h"
#include "gvreferenceerror.h"
#include "gvwaitlimit.h"

#include <QList>
#include <QStringList>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Recipients updated by one statement.
const int blockSize = 100;

struct Result
{
    int row = -1;
    bool stored = false;
    bool contactStored = false;
    bool contactGone = false;
};

} // namespace

struct GVMailingRecorder::Private
{
    GVDbThread thread{QStringLiteral("gvmail-mailing")};
    QMutex mutex;
    QList<Outcome> queue;           // guarded by mutex
    bool scheduled = false;         // guarded by mutex

    // On the thread: one transaction for everything queued, until nothing is. An outcome waits
    // for no other: it goes into the commit after the one being written when it came, so a crash
    // loses at most the outcomes of that commit (of a mailing's sent messages at most one: the
    // server takes the next one once recorded() told of it), and outcomes that come while the
    // disk writes share the next one (failures, other mailings). A commit begins when an
    // outcome finds the recorder idle, or at once when the one before ends with outcomes waiting;
    // the trace is written under the mutex, so its order is the order in which they met.
    void drain(GVMailingRecorder* q)
    {
        QMutexLocker lock(&mutex);
        while (!queue.isEmpty()) {
            QList<Outcome> batch;
            batch.swap(queue);
            lock.unlock();
            bool committed = false;
            const QList<Result> results = write(batch, &committed);
            if (q) {
                QMetaObject::invokeMethod(
                    q,
                    [q, results] {
                        for (const Result& r : results)
                            emit q->recorded(r.row, r.stored, r.contactStored, r.contactGone);
                    },
                    Qt::QueuedConnection);
            }
            lock.relock();
            GV_MAIL_STATUS_TRACE(QStringLiteral("Mailing outcomes %1: recipients %2%3")
                                        .arg(committed ? QStringLiteral("committed") : QStringLiteral("not committed"),
                                             ids(batch),
                                             queue.isEmpty() ? QString() : QStringLiteral("; next commit begins")));
        }
        scheduled = false;
    }

    static QString ids(const QList<Outcome>& batch)
    {
        QStringList out;
        for (const Outcome& o : batch)
            out << QString::number(o.itemId);
        return out.join(QLatin1Char(','));
    }

    QList<Result> write(const QList<Outcome>& batch, bool* committed)
    {
        QList<Result> results(batch.size());
        QSqlDatabase db = thread.database();
        const bool open = db.isOpen() && db.transaction();
        if (!open)
            GV_TRACE(QStringLiteral("Mailing results: no connection: ") + db.lastError().text());
        // The sent ones, the usual outcome, in a statement per block; the rest one by one.
        QList<int> sent;
        QList<int> single;
        for (int i = 0; i < batch.size(); ++i) {
            results[i].row = batch.at(i).row;
            if (!open || batch.at(i).itemId <= 0)
                continue;
            if (batch.at(i).sent && !batch.at(i).toSend)
                sent << i;
            else
                single << i;
        }
        for (int from = 0; from < sent.size(); from += blockSize) {
            const QList<int> block = sent.mid(from, blockSize);
            QSqlQuery update(db);
            QStringList marks;
            for (int k = 0; k < block.size(); ++k)
                marks << QStringLiteral("?");
            update.prepare(QStringLiteral("UPDATE GV_MAIL_MITEM SET ID_GV_SENT = 1, ID_GV_TO_SEND = 0 WHERE ID IN (%1)")
                               .arg(marks.join(QLatin1Char(','))));
            for (int i : block)
                update.addBindValue(batch.at(i).itemId);
            if (update.exec() && update.numRowsAffected() == block.size()) {
                for (int i : block)
                    results[i].stored = true;
            } else {
                // Which of them is missing is found one by one.
                single << block;
            }
        }
        QSqlQuery update(db);
        if (!single.isEmpty())
            update.prepare(QStringLiteral("UPDATE GV_MAIL_MITEM SET ID_GV_SENT = ?, ID_GV_TO_SEND = ? WHERE ID = ?"));
        for (int i : std::as_const(single)) {
            const Outcome& o = batch.at(i);
            update.addBindValue(o.sent ? 1 : 0);
            update.addBindValue(o.toSend ? 1 : 0);
            update.addBindValue(o.itemId);
            results[i].stored = update.exec() && update.numRowsAffected() == 1;
            if (!results[i].stored)
                GV_TRACE(QStringLiteral("Mailing results: recipient %1 not updated: %2")
                             .arg(o.itemId)
                             .arg(update.lastError().text()));
        }
        update.finish();
        for (int i = 0; i < batch.size(); ++i) {
            const Outcome& o = batch.at(i);
            if (open && o.contact)
                results[i].contactStored = storeContact(db, o.contractorId, o.representativeId, o.userId, o.date,
                                                        o.time, o.typeId, o.kindId, o.note, o.campaign,
                                                        &results[i].contactGone);
        }
        if (open && !db.commit()) {
            GV_TRACE(QStringLiteral("Mailing results not committed: ") + db.lastError().text());
            db.rollback();
            for (Result& r : results)
                r.stored = r.contactStored = r.contactGone = false;
            return results;
        }
        *committed = open;
        return results;
    }
};

GVMailingRecorder::GVMailingRecorder()
    : d(std::make_unique<Private>())
{
}

GVMailingRecorder::~GVMailingRecorder()
{
    // Outcomes given are outcomes of sent messages: they are written before the thread ends.
    d->thread.post([this] { d->drain(nullptr); });
    d->thread.stop();
}

void GVMailingRecorder::record(const Outcome& outcome)
{
    QMutexLocker lock(&d->mutex);
    GV_MAIL_STATUS_TRACE(QStringLiteral("Mailing outcome queued: recipient %1 %2%3")
                                .arg(QString::number(outcome.itemId),
                                     outcome.sent ? QStringLiteral("sent") : QStringLiteral("failed"),
                                     d->scheduled ? QString() : QStringLiteral("; commit begins")));
    d->queue << outcome;
    if (d->scheduled)
        return;
    d->scheduled = true;
    d->thread.post([this] { d->drain(this); });
}

void GVMailingRecorder::flush()
{
    d->thread.post([this] { d->drain(this); });
}

QTime GVMailingRecorder::timeNow()
{
    const QTime t = QTime::currentTime();
    return QTime(t.hour(), t.minute(), t.second());
}

bool GVMailingRecorder::storeContact(QSqlDatabase& db, int contractorId, int representativeId, int userId,
                                     const QDate& date, const QTime& time, int typeId, int kindId,
                                     const QString& note, int campaign, bool* gone, bool* held)
{
    if (gone)
        *gone = false;
    if (held)
        *held = false;
    // -1 when the read failed.
    auto count = [&db](const QString& sql, const QList<QVariant>& values) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toInt();
    };
    // The person's link goes with a deleted contractor or representative: whether one is gone is
    // read then, and told apart from a representative who was only unlinked.
    const auto personGone = [&] {
        if (!gone)
            return;
        *gone = (contractorId > 0 && count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = ?"), {contractorId}) == 0)
            || (representativeId > 0
                && count(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = ?"), {representativeId}) == 0);
    };
    if (representativeId != -2
        && count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = ? "
                                "AND ID_GV_REPRESENTATIVE = ?"),
                 {contractorId, representativeId})
               < 1) {
        personGone();
        return false;
    }
    if (count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT_TYPE WHERE ID = ?"), {typeId}) < 1)
        return false;
    if (count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT_KIND WHERE ID = ?"), {kindId}) < 1)
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO GV_CONTACT (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE, ID_GV_USERS, "
                             "ID_GV_CONTACT_TYPE, ID_GV_CONTACT_KIND, CONTACT_DATE, CONTACT_TIME, REAL_DATE, "
                             "REAL_TIME, NOTE, ID_GV_CAMPAIGN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(contractorId);
    q.addBindValue(representativeId);
    q.addBindValue(userId);
    q.addBindValue(typeId);
    q.addBindValue(kindId);
    q.addBindValue(date);
    q.addBindValue(time);
    q.addBindValue(QDate::currentDate());
    q.addBindValue(timeNow());
    q.addBindValue(note);
    q.addBindValue(campaign);
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("newContactDb: ") + q.lastError().text());
        // The database refuses a contact naming a person deleted meanwhile, also by another
        // program; one whose delete is not committed yet holds the contact up to the limit, which
        // the engine words alike.
        const bool waited = GVWaitLimit::heldByOther(q.lastError(), db);
        if (held)
            *held = waited;
        if (gone)
            *gone = !waited && GVReferenceError(q.lastError()).kind() == GVReferenceError::NamesGone;
        return false;
    }
    return q.numRowsAffected() == 1;
}
