#include "gvmaileroutbox.h"

#include "gvdbthread.h"
#include "gvlog.h"
#include "gvmail_itemsunit.h"
#include "gvmailrow.h"
#include "gvsqlquery.h"

#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

// An outbox message this program may claim: free, its own, or claimed by a connection that is
// gone (a program killed while sending). -1 (sent, copy not filed) is nobody's to take.
QString claimable(const QString& table)
{
    return QStringLiteral("(%1.SEND_CLAIM IS NULL OR %1.SEND_CLAIM = CURRENT_CONNECTION OR (%1.SEND_CLAIM > 0 AND "
                          "NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID = %1.SEND_CLAIM)))")
        .arg(table);
}

bool execAffectingOne(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    GVSqlQuery q(sql, values, &db);
    if (q.lastError().isValid()) {
        GV_TRACE(QStringLiteral("Mail module : ") + q.lastError().text());
        return false;
    }
    return q.numRowsAffected() == 1;
}

} // namespace

struct GVMailerOutbox::Private
{
    GVDbThread thread{QStringLiteral("gvmail-outbox")};
    // The pass, on the thread only.
    int userId = 0;
    int walked = 0;         // the highest outbox id the pass has come to
    QSet<int> tried;        // claimed or passed over by this pass
    QSet<int> held;         // sent, copy not filed, and the mark could not be written either

    // The next message of the pass, claimed in the open transaction: in id order, then a last
    // look over the whole outbox for one put there meanwhile under a lower id. A message
    // another program holds is passed over without a word. Claiming comes first in its
    // transaction: waiting for another program's claim, it holds no row that program could wait
    // for in turn.
    Message claim(QSqlDatabase& db)
    {
        for (const bool sweep : {false, true}) {
            GVSqlQuery ids(QStringLiteral("SELECT M.ID FROM GV_MAIL_ITEMS M WHERE M.ID_GV_MAIL_DIR = 2 "
                                          "AND M.ID_GV_USERS = ? AND M.ID > ? AND ")
                               + claimable(QStringLiteral("M")) + QStringLiteral(" ORDER BY M.ID"),
                           {userId, sweep ? 0 : walked}, &db);
            QList<int> candidates;
            while (ids.next())
                candidates << ids.value(0).toInt();
            for (const int id : std::as_const(candidates)) {
                if (tried.contains(id) || held.contains(id))
                    continue;
                walked = qMax(walked, id);
                tried.insert(id);
                // Refused (0 rows or a conflict): another program is sending it.
                if (!execAffectingOne(db,
                                      QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = CURRENT_CONNECTION "
                                                     "WHERE ID = ? AND ID_GV_MAIL_DIR = 2 AND ")
                                          + claimable(QStringLiteral("GV_MAIL_ITEMS")),
                                      {id}))
                    continue;
                Message m = GVMailerOutbox::read(db, id);
                if (m.id > 0)
                    return m;
            }
        }
        return Message();
    }

    // The copy filed and the outbox row erased, together or not at all.
    bool file(QSqlDatabase& db, GVMail* mail, int outboxId, int accountId)
    {
        return GVMailRow::insertRaw(db, mail, GVMailItemsUnit::Sent, accountId, userId) > 0
            && execAffectingOne(db,
                                QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = ? AND SEND_CLAIM = CURRENT_CONNECTION"),
                                {outboxId});
    }

    void run(GVMailerOutbox* q, Outcome outcome, int outboxId, GVMail* mail, int accountId, bool claimNext)
    {
        QSqlDatabase db = thread.database();
        bool open = db.isOpen() && db.transaction();
        if (!open)
            GV_TRACE(QStringLiteral("Mail module : no connection for the outbox: ") + db.lastError().text());
        // A claim rolled back is made again in its turn: the pass steps back to where it stood.
        const int walkedBefore = walked;
        const auto unclaim = [this, walkedBefore](Message& next) {
            if (next.id > 0)
                tried.remove(next.id);
            walked = walkedBefore;
            next = Message();
        };
        Message next;
        if (open && claimNext)
            next = claim(db);
        bool filed = false;
        if (open && outcome == Outcome::Sent) {
            filed = file(db, mail, outboxId, accountId);
            if (!filed) {
                // The claim went with it: made again beside the mark below.
                db.rollback();
                unclaim(next);
                open = db.transaction();
                if (open && claimNext)
                    next = claim(db);
            }
        }
        if (outcome == Outcome::Sent && !filed) {
            // Sent, not filed: marked so that no pass, here or after a restart, sends it again.
            if (!open || !execAffectingOne(db, QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = -1 WHERE ID = ?"),
                                           {outboxId}))
                held.insert(outboxId);
        }
        if (open && outcome == Outcome::Returned)
            execAffectingOne(db,
                             QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = NULL WHERE ID = ? "
                                            "AND SEND_CLAIM = CURRENT_CONNECTION"),
                             {outboxId});
        if (open && !db.commit()) {
            GV_TRACE(QStringLiteral("Mail module : outbox step not committed: ") + db.lastError().text());
            db.rollback();
            if (outcome == Outcome::Sent) {
                filed = false;
                held.insert(outboxId);
            }
            unclaim(next);
        }
        QMetaObject::invokeMethod(
            q, [q, outboxId, mail, filed, next] { emit q->stepped(outboxId, mail, filed, next); }, Qt::QueuedConnection);
    }
};

GVMailerOutbox::GVMailerOutbox()
    : d(std::make_unique<Private>())
{
}

GVMailerOutbox::Message GVMailerOutbox::read(QSqlDatabase& db, int id)
{
    Message m;
    GVSqlQuery q(QStringLiteral("SELECT M.ID_GV_MAIL_ACCOUNT, M.MAIL_DATA, M.SENDER, M.RCPT, M.SUBJECT, M.BODY, "
                                "M.CC, M.BCC, M.ENCODING, (SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT A "
                                "WHERE A.ID_GV_MAIL_ITEMS = M.ID) FROM GV_MAIL_ITEMS M WHERE M.ID = ?"),
                 {id}, &db);
    if (!q.next())
        return m;
    m.id = id;
    m.accountId = q.value(0).toInt();
    const QByteArray stored = q.value(1).toByteArray();
    if (!stored.isEmpty()) {
        m.raw = qUncompress(stored);
        if (m.raw.isEmpty())
            GV_TRACE(QStringLiteral("stored message %1 cannot be uncompressed").arg(id));
    }
    m.sender = q.value(2).toString();
    m.rcpt = q.value(3).toString();
    m.subject = q.value(4).toString();
    m.body = QString::fromUtf8(q.value(5).toByteArray());
    m.cc = q.value(6).toString();
    m.bcc = q.value(7).toString();
    m.encoding = q.value(8).toString();
    m.textForm = m.raw.isEmpty();
    if (m.textForm && q.value(9).toInt() > 0) {
        GVSqlQuery paths(QStringLiteral("SELECT PATH FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = ? ORDER BY ID"),
                         {id}, &db);
        while (paths.next())
            m.attachments << paths.value(0).toString();
    }
    return m;
}

GVMailerOutbox::~GVMailerOutbox()
{
    d->thread.stop();
}

void GVMailerOutbox::startPass(int userId)
{
    d->thread.post([this, userId] {
        d->userId = userId;
        d->walked = 0;
        d->tried.clear();
    });
}

void GVMailerOutbox::step(Outcome outcome, int outboxId, GVMail* mail, int accountId, bool claimNext)
{
    d->thread.post([this, outcome, outboxId, mail, accountId, claimNext] {
        d->run(this, outcome, outboxId, mail, accountId, claimNext);
    });
}

void GVMailerOutbox::release(int mailId)
{
    d->thread.post([this, mailId] {
        d->held.remove(mailId);
        QSqlDatabase db = d->thread.database();
        GVSqlQuery q(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = NULL WHERE ID = ? AND SEND_CLAIM = -1"),
                     {mailId}, &db);
    });
}
