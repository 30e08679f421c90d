#include "gvmaileroutbox.h"

#include "gvdbconnection.h"
#include "gvdbthread.h"
#include "gvmail.h"
#include "gvmailerpresence.h"
#include "gvlog.h"
#include "gvmail_itemsunit.h"
#include "gvmailrow.h"
#include "gvsqlquery.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>

#include <algorithm>
#include <utility>

namespace {

// The message row M names an account of its user.
const QString ownAccount = QStringLiteral(
    "EXISTS (SELECT 1 FROM GV_MAIL_ACCOUNT A WHERE A.ID = M.ID_GV_MAIL_ACCOUNT AND A.ID_GV_USERS = M.ID_GV_USERS)");

// An outbox message this pass may claim: free, or claimed by this pass already, and not
// remembered as sent. A claim of a program that is gone is freed when a pass starts (settle());
// -1 (sent, copy not filed) is nobody's to send; -2 (refused: no account of its user) waits until
// the message names one again.
const QString claimable = QStringLiteral("(M.SEND_CLAIM IS NULL OR M.SEND_CLAIM = ? OR (M.SEND_CLAIM = -2 AND ")
    + ownAccount
    + QStringLiteral(")) AND NOT EXISTS (SELECT 1 FROM GV_MAIL_SENDER S WHERE S.ID = -M.ID)");

// Outbox ids are read ahead this many at a time, not all of them for every message.
const int candidateBlock = 64;

// A stored message as sending takes it (fromRow() reads them in this order), of the row M.
const QString storedColumns = QStringLiteral(
    "M.ID, M.ID_GV_MAIL_ACCOUNT, M.MAIL_DATA, M.SENDER, M.RCPT, M.SUBJECT, M.BODY, M.CC, M.BCC, M.ENCODING, "
    "(SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT A WHERE A.ID_GV_MAIL_ITEMS = M.ID), "
    "CASE WHEN COALESCE(M.ID_GV_MAIL_ACCOUNT, 0) <= 0 THEN 1 WHEN ")
    + ownAccount
    + QStringLiteral(" THEN 0 WHEN EXISTS (SELECT 1 FROM GV_MAIL_ACCOUNT A WHERE A.ID = M.ID_GV_MAIL_ACCOUNT) THEN 3 "
                     "ELSE 2 END");

// The message of a row of storedColumns; id -1 when the row holds none (a claim refused).
GVMailerOutbox::Message fromRow(QSqlDatabase& db, const QSqlQuery& q)
{
    GVMailerOutbox::Message m;
    if (q.value(0).isNull())
        return m;
    const int id = q.value(0).toInt();
    m.id = id;
    m.accountId = q.value(1).toInt();
    const QByteArray stored = q.value(2).toByteArray();
    if (!stored.isEmpty()) {
        m.raw = qUncompress(stored);
        if (m.raw.isEmpty())
            GV_TRACE(QStringLiteral("stored message %1 cannot be uncompressed").arg(id));
    }
    m.sender = q.value(3).toString();
    m.rcpt = q.value(4).toString();
    m.subject = q.value(5).toString();
    m.body = QString::fromUtf8(q.value(6).toByteArray());
    m.cc = q.value(7).toString();
    m.bcc = q.value(8).toString();
    m.encoding = q.value(9).toString();
    m.textForm = m.raw.isEmpty();
    using Account = GVMailerOutbox::Message::Account;
    switch (q.value(11).toInt()) {
    case 0:
        m.account = Account::Own;
        break;
    case 1:
        m.account = Account::None;
        break;
    case 3:
        m.account = Account::Foreign;
        break;
    default:
        m.account = Account::Deleted;
        break;
    }
    if (m.textForm && q.value(10).toInt() > 0) {
        GVSqlQuery paths(QStringLiteral("SELECT PATH FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = ? ORDER BY ID"),
                         {id}, &db);
        while (paths.next())
            m.attachments << paths.value(0).toString();
    }
    return m;
}

// The rows the statement changed; -1, traced, when the database refused it.
int execAffecting(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    GVSqlQuery q(sql, values, &db);
    if (q.lastError().isValid()) {
        GV_TRACE(QStringLiteral("Mail module : ") + q.lastError().text());
        return -1;
    }
    return q.numRowsAffected();
}

// Whether the statement changed exactly one row; a refusal is traced.
bool execAffectingOne(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return execAffecting(db, sql, values) == 1;
}

// A message sent whose copy could not be filed: its outbox row becomes that copy, in raw form
// with the text that went out (opened in the viewer, as a copy in the sent folder is), and is
// marked so that no pass sends it again. 1 when the row was changed, 0 when it is no longer in
// the outbox (filed by another program, moved or erased by the user), -1 when refused.
int markSent(QSqlDatabase& db, int id, const GVMailRow::Raw& r)
{
    const QVariant date = r.date.isValid() ? QVariant(r.date) : QVariant(QMetaType(QMetaType::QDate));
    const QVariant time = r.time.isValid() ? QVariant(r.time) : QVariant(QMetaType(QMetaType::QTime));
    return execAffecting(
        db,
        QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = -1, DRAFT = 0, MAIL_DATA = ?, BODY = NULL, "
                       "REPLY_TO = NULL, SENDER = ?, RCPT = ?, SUBJECT = ?, CC = ?, BCC = ?, MAIL_DATE = ?, "
                       "MAIL_TIME = ?, CONTENT_TYPE = ?, ENCODING = ?, ID_GV_PRIORITY = 0, ID_GV_ATTACHEMENT = 0, "
                       "ID_GV_STATUS = 0 WHERE ID = ? AND ID_GV_MAIL_DIR = 2"),
        {r.stored, r.sender, r.rcpt, r.subject, r.cc, r.bcc, date, time, r.contentType, r.encoding, id});
}

// Where the mark lives when the outbox row refuses it (a trigger, a right, a full page): a row of
// GV_MAIL_SENDER keyed by the message's id negated, which no token (a generator value) can be.
// No pass claims a message so remembered, whichever program or login runs it, also once the
// program that sent it is gone; a pass that can mark the row does so and lets the row go.
bool rememberSent(QSqlDatabase& db, int id)
{
    GVSqlQuery q(QStringLiteral("UPDATE OR INSERT INTO GV_MAIL_SENDER (ID) VALUES (?) MATCHING (ID)"),
                 {-qint64(id)}, &db);
    if (!q.lastError().isValid())
        return true;
    GV_TRACE(QStringLiteral("Mail module : sent message %1 not remembered: ").arg(id) + q.lastError().text());
    return false;
}

// Why a pass could not start, for the user: the rights its database login lacks, when that is
// the reason.
QString notStarted(const QSqlDatabase& db, int missing)
{
    const QString folder = GVMailerOutbox::tr("wiadomości czekają w folderze „Do wysłania”");
    QStringList rights;
    QStringList grants;
    const QString login = db.userName().isEmpty() ? GVDbConnection::adminUser() : db.userName();
    if (missing & GVMailerPresence::GeneratorRight) {
        rights << GVMailerOutbox::tr("do generatora GV_MAIL_SENDER_gen");
        grants << QStringLiteral("GRANT USAGE ON GENERATOR GV_MAIL_SENDER_gen TO USER ") + login;
    }
    if (missing & GVMailerPresence::TableRight) {
        rights << GVMailerOutbox::tr("do tabeli GV_MAIL_SENDER");
        grants << QStringLiteral("GRANT ALL ON GV_MAIL_SENDER TO USER ") + login;
    }
    if (rights.isEmpty())
        return GVMailerOutbox::tr("Nie udało się rozpocząć wysyłania (brak połączenia z bazą danych albo baza "
                                  "danych odmówiła); %1")
            .arg(folder);
    return GVMailerOutbox::tr("Login bazy danych %1 nie ma uprawnień %2, więc wysyłanie się nie rozpoczęło; %3. "
                              "Administrator bazy danych może je nadać (%4)")
        .arg(login, rights.join(GVMailerOutbox::tr(" ani ")), folder, grants.join(QLatin1String("; ")));
}

} // namespace

struct GVMailerOutbox::Private
{
    explicit Private(Builder b)
        : builder(std::move(b))
    {
    }

    GVDbThread thread{QStringLiteral("gvmail-outbox")};
    Builder builder;
    // The pass, on the thread only.
    GVMailerPresence presence;  // its claims are live while this holds its token
    int userId = 0;
    int walked = 0;             // the highest outbox id the walk has read
    bool sweeping = false;      // walking the outbox a second time
    QList<int> candidates;      // outbox ids read ahead, not yet tried
    QSet<int> tried;            // claimed or passed over by this pass
    // Sent, copy not filed, and the mark could not be written either: the copy to write, and
    // whether a row of GV_MAIL_SENDER remembers the message as sent meanwhile (committed). One not
    // remembered is kept from other programs by this pass's claim alone.
    struct Held
    {
        GVMailRow::Raw copy;
        bool remembered = false;
    };
    QHash<int, Held> held;
    QString startFailure;       // why the pass could not start, told with its first step
    Message ahead;              // claimed in a committed transaction, built, not handed out yet
    // The next message of the pass, claimed in the open transaction and read: in id order, then
    // one more walk over the whole outbox for one put there meanwhile under a lower id (or given
    // up by another program). A message another program holds is passed over without a word.
    // Claiming comes first in its transaction: waiting for another program's claim, it holds no
    // row that program could wait for in turn.
    Message claim(QSqlDatabase& db)
    {
        const qint64 token = presence.token();
        if (token <= 0)
            return Message();
        for (;;) {
            if (candidates.isEmpty() && !readAhead(db, token))
                return Message();
            const int id = candidates.takeFirst();
            if (tried.contains(id) || held.contains(id))
                continue;
            tried.insert(id);
            // Claimed and read in one statement. Refused (no row or a conflict): another
            // program is sending it.
            GVSqlQuery q(QStringLiteral("UPDATE GV_MAIL_ITEMS M SET M.SEND_CLAIM = ? WHERE M.ID = ? "
                                        "AND M.ID_GV_MAIL_DIR = 2 AND ")
                             + claimable + QStringLiteral(" RETURNING ") + storedColumns,
                         {token, id, token}, &db);
            if (!q.lastError().isValid() && q.next()) {
                Message m = fromRow(db, q);
                if (m.id > 0)
                    return m;
            }
        }
    }

    // The next block of the walk; false when both walks are over.
    bool readAhead(QSqlDatabase& db, qint64 token)
    {
        while (candidates.isEmpty()) {
            GVSqlQuery ids(QStringLiteral("SELECT FIRST %1 M.ID FROM GV_MAIL_ITEMS M WHERE M.ID_GV_MAIL_DIR = 2 "
                                          "AND M.ID_GV_USERS = ? AND M.ID > ? AND ")
                               .arg(candidateBlock)
                               + claimable + QStringLiteral(" ORDER BY M.ID"),
                           {userId, walked, token}, &db);
            while (ids.next())
                candidates << ids.value(0).toInt();
            if (!candidates.isEmpty()) {
                walked = candidates.last();
                return true;
            }
            if (sweeping || ids.lastError().isValid())
                return false;
            sweeping = true;
            walked = 0;
        }
        return true;
    }

    // A claim rolled back is made again in its turn.
    void unclaim(Message& m)
    {
        if (m.id > 0) {
            tried.remove(m.id);
            candidates.prepend(m.id);
        }
        drop(m);
    }

    static void drop(Message& m)
    {
        delete m.mail;
        m = Message();
    }

    // The message built for sending, on this thread.
    void build(Message& m)
    {
        if (m.id > 0 && !m.mail && m.failure.isEmpty())
            m.mail = builder(m, &m.failure);
    }

    // Messages sent that are kept from other programs by this pass's claim alone.
    int unremembered() const
    {
        return int(std::count_if(held.cbegin(), held.cend(), [](const Held& h) { return !h.remembered; }));
    }

    // The marks of held messages written, in the open transaction: the copy where the row takes
    // it, else a row remembering the message as sent. What changed in held once committed.
    struct HeldChanges
    {
        QList<int> done;            // marked, or no longer in the outbox
        QList<int> remembered;
    };
    HeldChanges writeHeld(QSqlDatabase& db)
    {
        HeldChanges changes;
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (markSent(db, it.key(), it->copy) >= 0)
                changes.done << it.key();
            else if (!it->remembered && rememberSent(db, it.key()))
                changes.remembered << it.key();
        }
        return changes;
    }

    void committed(const HeldChanges& changes)
    {
        for (const int id : changes.done)
            held.remove(id);
        for (const int id : changes.remembered) {
            const auto it = held.find(id);
            if (it != held.end())
                it->remembered = true;
        }
    }

    // As a pass starts, in a transaction of its own: marks that could not be written are written;
    // a message sent before whose copy could not be filed reaches the sent folder now (the
    // message as stored stands for the copy); a claim of a program that is gone is freed.
    void settle(QSqlDatabase& db)
    {
        if (!db.isOpen() || !db.transaction())
            return;
        const HeldChanges changes = writeHeld(db);
        // Remembered as sent where the outbox row refused the mark (by any program): marked now,
        // when the row takes it, and the rows remembering them go. Rarely any: looked for first.
        const bool anyRemembered =
            GVSqlQuery(QStringLiteral("SELECT FIRST 1 1 FROM GV_MAIL_SENDER WHERE ID < 0"), &db).next();
        if (anyRemembered) {
            execAffecting(db,
                          QStringLiteral("UPDATE GV_MAIL_ITEMS M SET M.SEND_CLAIM = -1 WHERE M.ID_GV_MAIL_DIR = 2 "
                                         "AND M.ID_GV_USERS = ? AND M.SEND_CLAIM IS DISTINCT FROM -1 AND EXISTS "
                                         "(SELECT 1 FROM GV_MAIL_SENDER S WHERE S.ID = -M.ID)"),
                          {userId});
        }
        // Marked by a program that kept the message as written: the copy is made of it now. One
        // that cannot be built again (a file of it is gone) or whose copy the row refuses stays in
        // text form, a sent copy nonetheless: opened in the viewer with the files that are left.
        GVSqlQuery unconverted(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 AND "
                                              "ID_GV_USERS = ? AND SEND_CLAIM = -1 AND DRAFT <> 0"),
                               {userId}, &db);
        QList<int> written;
        while (unconverted.next())
            written << unconverted.value(0).toInt();
        for (const int id : std::as_const(written)) {
            Message m = read(db, id);
            build(m);
            if (!m.mail || markSent(db, id, GVMailRow::raw(m.mail)) != 1)
                execAffecting(db, QStringLiteral("UPDATE GV_MAIL_ITEMS SET DRAFT = 0 WHERE ID = ?"), {id});
            drop(m);
        }
        GVSqlQuery filed(QStringLiteral("UPDATE GV_MAIL_ITEMS SET ID_GV_MAIL_DIR = 3, SEND_CLAIM = NULL "
                                        "WHERE ID_GV_MAIL_DIR = 2 AND ID_GV_USERS = ? AND SEND_CLAIM = -1"),
                         {userId}, &db);
        if (filed.lastError().isValid())
            GV_TRACE(QStringLiteral("Mail module : sent messages not filed: ") + filed.lastError().text());
        if (anyRemembered) {
            // A message marked, filed or taken out of the outbox needs no row remembering it.
            execAffecting(db,
                          QStringLiteral("DELETE FROM GV_MAIL_SENDER S WHERE S.ID < 0 AND NOT EXISTS (SELECT 1 FROM "
                                         "GV_MAIL_ITEMS M WHERE M.ID = -S.ID AND M.ID_GV_MAIL_DIR = 2 AND "
                                         "M.SEND_CLAIM IS DISTINCT FROM -1)"),
                          {});
        }
        GVSqlQuery claimants(QStringLiteral("SELECT DISTINCT SEND_CLAIM FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 "
                                            "AND ID_GV_USERS = ? AND SEND_CLAIM > 0 AND SEND_CLAIM <> ?"),
                             {userId, presence.token()}, &db);
        QList<qint64> gone;
        while (claimants.next()) {
            const qint64 token = claimants.value(0).toLongLong();
            if (!GVMailerPresence::isLive(db, token))
                gone << token;
        }
        for (const qint64 token : std::as_const(gone)) {
            // Refused when another program frees it first: one of us does.
            GVSqlQuery freed(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = NULL WHERE ID_GV_MAIL_DIR = 2 "
                                            "AND SEND_CLAIM = ?"),
                             {token}, &db);
        }
        if (!db.commit()) {
            GV_TRACE(QStringLiteral("Mail module : outbox not settled: ") + db.lastError().text());
            db.rollback();
            return;
        }
        committed(changes);
    }

    void startPass(int user)
    {
        userId = user;
        walked = 0;
        sweeping = false;
        candidates.clear();
        tried.clear();
        drop(ahead);
        startFailure.clear();
        QSqlDatabase db = thread.database();
        int missing = GVMailerPresence::Nothing;
        if (!presence.token() && !presence.begin(db, &missing)) {
            startFailure = notStarted(db, missing);
            return;
        }
        settle(db);
    }

    // The pass is over: its token is let go, unless a message it sent is still claimed under it
    // and remembered nowhere else (neither its mark nor its row could be written), which keeps
    // other programs from sending it again.
    void endPass()
    {
        drop(ahead);
        if (unremembered() == 0)
            presence.end();
    }

    // The program ends: marks still held are tried once more, and what the pass claimed and did
    // not send goes back to the outbox, before the token that keeps other programs off the
    // messages goes with the connection. A message sent whose mark the database refused keeps
    // its claim.
    void finish()
    {
        drop(ahead);
        const qint64 token = presence.token();
        if (!held.isEmpty() || token > 0) {
            QSqlDatabase db = thread.database();
            if (db.isOpen() && db.transaction()) {
                const HeldChanges changes = writeHeld(db);
                if (token > 0) {
                    GVSqlQuery claimed(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_DIR = 2 AND "
                                                      "SEND_CLAIM = ?"),
                                       {token}, &db);
                    QList<int> unsent;
                    while (claimed.next()) {
                        const int id = claimed.value(0).toInt();
                        if (!held.contains(id))
                            unsent << id;
                    }
                    for (const int id : std::as_const(unsent))
                        giveBack(db, id);
                }
                if (db.commit()) {
                    committed(changes);
                } else {
                    GV_TRACE(QStringLiteral("Mail module : sent messages not marked: ") + db.lastError().text());
                    db.rollback();
                }
            }
            if (const int unmarked = unremembered())
                GV_TRACE(QStringLiteral("Mail module : the database took no mark of %1 sent message(s); the next "
                                        "pass may send them again")
                             .arg(unmarked));
        }
        presence.end();
    }

    // The copy filed, the outbox row erased with its attachment rows (the copy carries the
    // files), together or not at all.
    bool file(QSqlDatabase& db, GVMail* mail, int outboxId, int accountId)
    {
        return GVMailRow::insertRaw(db, mail, GVMailItemsUnit::Sent, accountId, userId) > 0
            && execAffectingOne(db, QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = ? AND SEND_CLAIM = ?"),
                                {outboxId, presence.token()})
            && execAffecting(db, QStringLiteral("DELETE FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = ?"),
                             {outboxId})
                   >= 0;
    }

    // This pass's claim of an outbox message let go: the message stays for the next pass.
    bool giveBack(QSqlDatabase& db, int outboxId)
    {
        return execAffectingOne(db, QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = NULL WHERE ID = ? AND SEND_CLAIM = ?"),
                                {outboxId, presence.token()});
    }

    // This pass's claim of a message that cannot go as stored becomes its mark: the user is told
    // once, and no pass takes it again until it is changed (a mark not written, the step rolled
    // back, costs one more telling).
    bool refuse(QSqlDatabase& db, int outboxId)
    {
        return execAffectingOne(db, QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = -2 WHERE ID = ? AND SEND_CLAIM = ?"),
                                {outboxId, presence.token()});
    }

    // The message handed out by this step (the one claimed ahead, or one claimed now) and the
    // one to claim ahead of it, in the open transaction.
    void claimNext(QSqlDatabase& db, Message& next, Message& following)
    {
        if (ahead.id > 0) {
            next = ahead;
            ahead = Message();
        } else {
            next = claim(db);
        }
        if (next.id > 0)
            following = claim(db);
    }

    // Claims made in a transaction that was rolled back are made again in their turn; the
    // message claimed ahead before it keeps its claim.
    void rolledBack(Message& next, Message& following, bool nextClaimedNow)
    {
        unclaim(following);
        if (nextClaimedNow) {
            unclaim(next);
        } else {
            ahead = next;
            next = Message();
        }
    }

    void run(GVMailerOutbox* q, Outcome outcome, int outboxId, GVMail* mail, int accountId, bool wantNext)
    {
        QSqlDatabase db = thread.database();
        bool open = db.isOpen() && db.transaction();
        if (!open)
            GV_TRACE(QStringLiteral("Mail module : no connection for the outbox: ") + db.lastError().text());
        Message next;
        Message following;
        bool nextClaimedNow = ahead.id <= 0;
        if (open && wantNext)
            claimNext(db, next, following);
        bool filed = false;
        if (open && outcome == Outcome::Sent) {
            filed = file(db, mail, outboxId, accountId);
            if (!filed) {
                // The claims went with it: made again beside the mark below.
                db.rollback();
                rolledBack(next, following, nextClaimedNow);
                nextClaimedNow = ahead.id <= 0;
                open = db.transaction();
                if (open && wantNext)
                    claimNext(db, next, following);
            }
        }
        if (outcome == Outcome::Sent && !filed) {
            // Sent, not filed: made the copy and marked so that no pass, here or after a restart,
            // sends it again; the next pass moves it to the sent folder. Where the row refuses the
            // mark, a row of its own remembers the message as sent, and the copy is tried again.
            const GVMailRow::Raw copy = GVMailRow::raw(mail);
            if (!open || markSent(db, outboxId, copy) != 1)
                held.insert(outboxId, {copy, open && rememberSent(db, outboxId)});
        }
        if (open && outcome == Outcome::Returned)
            giveBack(db, outboxId);
        if (open && outcome == Outcome::Refused)
            refuse(db, outboxId);
        // The pass ends here: the message claimed ahead is given up with it.
        if (open && !wantNext && ahead.id > 0) {
            giveBack(db, ahead.id);
            drop(ahead);
        }
        if (open && !db.commit()) {
            GV_TRACE(QStringLiteral("Mail module : outbox step not committed: ") + db.lastError().text());
            db.rollback();
            if (outcome == Outcome::Sent) {
                filed = false;
                held.insert(outboxId, {GVMailRow::raw(mail), false});
            }
            rolledBack(next, following, nextClaimedNow);
        }
        // Built here only when it was not claimed ahead (the first of a pass): one claimed
        // ahead was built and readied before.
        if (nextClaimedNow)
            build(next);
        if (outcome == Outcome::None && next.id <= 0 && !startFailure.isEmpty())
            next.failure = std::exchange(startFailure, QString());
        if (next.id <= 0) {
            drop(following);
            endPass();
        }
        auto handed = hand(q, next);
        QMetaObject::invokeMethod(
            q,
            [q, outboxId, mail, filed, handed] { emit q->stepped(outboxId, mail, filed, handed->take()); },
            Qt::QueuedConnection);
        // The one after it is built while it is on its way, and handed out ahead: from here on
        // the pass knows it by its id.
        build(following);
        if (following.id > 0) {
            auto readied = hand(q, following);
            QMetaObject::invokeMethod(
                q, [q, readied] { emit q->readied(readied->take()); }, Qt::QueuedConnection);
            ahead = following;
            ahead.mail = nullptr;
        }
    }

    // A message on its way to the window's thread; freed with the answer when that is never
    // delivered (the mailer gone meanwhile).
    struct Handed
    {
        Message message;
        Message take()
        {
            const Message m = message;
            message.mail = nullptr;
            return m;
        }
        ~Handed() { delete message.mail; }
    };

    static std::shared_ptr<Handed> hand(QObject* q, const Message& m)
    {
        if (m.mail)
            m.mail->moveToThread(q->thread());
        auto handed = std::make_shared<Handed>();
        handed->message = m;
        return handed;
    }
};

GVMailerOutbox::GVMailerOutbox(Builder builder)
    : d(std::make_unique<Private>(std::move(builder)))
{
}

GVMailerOutbox::Message GVMailerOutbox::read(QSqlDatabase& db, int id)
{
    GVSqlQuery q(QStringLiteral("SELECT ") + storedColumns + QStringLiteral(" FROM GV_MAIL_ITEMS M WHERE M.ID = ?"),
                 {id}, &db);
    return q.next() ? fromRow(db, q) : Message();
}

GVMailerOutbox::~GVMailerOutbox()
{
    // The token is let go before the connection closes; a claim left under it is taken again by
    // the next pass.
    d->thread.post([this] { d->finish(); });
    d->thread.stop();
}

void GVMailerOutbox::startPass(int userId)
{
    d->thread.post([this, userId] { d->startPass(userId); });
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
        release(db, mailId);
    });
}

void GVMailerOutbox::release(QSqlDatabase& db, int mailId)
{
    // The row remembering it goes first: a mark left without it keeps the message from going
    // (the user saves it again), never the other way round, which would file it unsent.
    GVSqlQuery remembered(QStringLiteral("DELETE FROM GV_MAIL_SENDER WHERE ID = ?"), {-qint64(mailId)}, &db);
    GVSqlQuery q(QStringLiteral("UPDATE GV_MAIL_ITEMS SET SEND_CLAIM = NULL WHERE ID = ? AND SEND_CLAIM IN (-1, -2)"),
                 {mailId}, &db);
}
