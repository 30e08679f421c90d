#include "gvmailinboxwriter.h"

#include "gvdbthread.h"
#include "gvglobal.h"
#include "gvlog.h"
#include "gvmail.h"
#include "gvmailrow.h"
#include "gvreferenceerror.h"

#include <QDate>
#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <optional>

namespace {

// A slice ends after this long or this many messages: its messages count as received when it
// is committed, so a slice is short enough that a round's end is not held back.
const int sliceMs = 250;
const int sliceMessages = 200;

const QString digestPrefix = QStringLiteral("msg:");

struct Job
{
    enum Kind { Store, Name, Forget };
    Kind kind = Store;
    GVMail* mail = nullptr;
    int folderId = 0;
    int accountId = 0;
    int userId = 0;
    QString uid;
    QString digest;
    GVMailInboxWriter::Received gone;     // Forget: what a complete round did not find
};

// A note the server no longer lists is kept this long, so that a message it lists again later is
// still known; then it goes, and the record does not grow without bound.
constexpr int keepMissingDays = 56;

QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// The account's note of one received message.
class ReceivedNote
{
public:
    explicit ReceivedNote(const QSqlDatabase& db)
        : m_insert(db)
        , m_find(db)
    {
        m_insert.prepare(QStringLiteral("INSERT INTO GV_MAIL_RECEIVED (ID_GV_MAIL_ACCOUNT, UIDL, DIGEST) VALUES (?, ?, ?)"));
        m_find.prepare(QStringLiteral("SELECT 1 FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = ? "
                                      "AND COALESCE(UIDL, 'msg:' || DIGEST) = ?"));
    }

    bool add(int accountId, const QString& uid, const QString& digest)
    {
        m_insert.addBindValue(accountId);
        m_insert.addBindValue(orNull(uid));
        m_insert.addBindValue(orNull(digest));
        return m_insert.exec();
    }

    // Noted already: by another program receiving from the same account at the same time, or
    // (without a name) the same text twice in one mailbox.
    bool has(int accountId, const QString& uid, const QString& digest)
    {
        m_find.addBindValue(accountId);
        m_find.addBindValue(uid.isEmpty() ? digestPrefix + digest : uid);
        const bool found = m_find.exec() && m_find.next();
        m_find.finish();
        return found;
    }

    QString error() const { return m_insert.lastError().text(); }

private:
    QSqlQuery m_insert;
    QSqlQuery m_find;
};

// How a message fared in a slice. AccountGone: its account is not in the database (deleted meanwhile,
// also by another program), so no row of it can be written.
enum class Outcome { Stored, Failed, Contested, AccountGone };

// The row was refused because the account it names is gone.
bool accountGone(const QSqlQuery& row)
{
    const GVReferenceError e(row.lastError());
    return e.kind() == GVReferenceError::NamesGone && e.column() == QLatin1String("ID_GV_MAIL_ACCOUNT");
}

// Stores one message with its note through the slice's prepared row statement (none when the
// database refused it); false in broken when the transaction holds a row without its note and must
// not be committed. A note refused although this transaction sees none like it is contested:
// another program is noting the same message, and only a transaction begun after the other one
// ended can tell whether it stored it.
Outcome storeOne(QSqlDatabase& db, QSqlQuery* row, ReceivedNote& note, const Job& j, bool* broken)
{
    const int id = row ? GVMailRow::insertRaw(*row, j.mail, j.folderId, j.accountId, j.userId) : -1;
    if (id <= 0)
        return row && accountGone(*row) ? Outcome::AccountGone : Outcome::Failed;
    if (note.add(j.accountId, j.uid, j.digest))
        return Outcome::Stored;
    GV_TRACE(QStringLiteral("Mail module : received message not noted: ") + note.error());
    const bool elsewhere = note.has(j.accountId, j.uid, j.digest);
    QSqlQuery undo(db);
    undo.prepare(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = ?"));
    undo.addBindValue(id);
    if (!undo.exec())
        *broken = true;
    return elsewhere ? Outcome::Stored : Outcome::Contested;
}

// A contested message once more, in transactions of its own begun after the slice's: stored by
// this program, or found noted by the other one once that one has ended (a note the other program
// still holds makes the insert wait for its end). Stored, Failed or AccountGone.
Outcome storeContested(QSqlDatabase& db, const Job& j)
{
    constexpr int attempts = 3;
    for (int i = 0; i < attempts; ++i) {
        if (!db.transaction())
            return Outcome::Failed;
        bool broken = false;
        Outcome outcome = Outcome::Failed;
        {
            ReceivedNote note(db);
            QSqlQuery row(db);
            const bool prepared = GVMailRow::prepare(db, &row, false);
            outcome = storeOne(db, prepared ? &row : nullptr, note, j, &broken);
        }
        if (outcome == Outcome::Stored && !broken && db.commit())
            return Outcome::Stored;
        db.rollback();
        if (outcome == Outcome::Failed || outcome == Outcome::AccountGone)
            return outcome;
        // Refused again: a transaction begun now sees what the other program committed.
        if (!db.transaction())
            return Outcome::Failed;
        bool noted = false;
        {
            ReceivedNote note(db);
            noted = note.has(j.accountId, j.uid, j.digest);
        }
        db.commit();
        if (noted) {
            GV_TRACE(QStringLiteral("Mail module : received message stored by another program"));
            return Outcome::Stored;
        }
    }
    return Outcome::Failed;
}

// A message received without a name gets the one its server gives it now.
void nameNote(QSqlDatabase& db, const Job& j)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE GV_MAIL_RECEIVED SET UIDL = ? WHERE ID_GV_MAIL_ACCOUNT = ? AND DIGEST = ? "
                             "AND UIDL IS NULL ROWS 1"));
    q.addBindValue(j.uid);
    q.addBindValue(j.accountId);
    q.addBindValue(j.digest);
    if (!q.exec())
        GV_TRACE(QStringLiteral("Mail module : record of received messages not changed: ") + q.lastError().text());
}

// After a complete round: the notes of messages the server left out are marked missing from
// today, those it lists again lose the mark, and a note missing for longer than keepMissingDays goes.
void settleNotes(QSqlDatabase& db, const Job& j)
{
    QSet<QString> gone;
    for (const auto& g : j.gone)
        gone.insert(g.first + QLatin1Char('\n') + g.second.trimmed());
    QList<int> mark;
    QList<int> unmark;
    QList<int> drop;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ID, UIDL, DIGEST, MISSING_SINCE FROM GV_MAIL_RECEIVED "
                                 "WHERE ID_GV_MAIL_ACCOUNT = ?"));
        q.addBindValue(j.accountId);
        if (!q.exec()) {
            GV_TRACE(QStringLiteral("Mail module : record of received messages not read: ") + q.lastError().text());
            return;
        }
        const QDate oldest = QDate::currentDate().addDays(-keepMissingDays);
        while (q.next()) {
            const bool missing = !q.value(3).isNull();
            const bool isGone =
                gone.contains(q.value(1).toString() + QLatin1Char('\n') + q.value(2).toString().trimmed());
            if (isGone && !missing)
                mark << q.value(0).toInt();
            else if (isGone && q.value(3).toDate() < oldest)
                drop << q.value(0).toInt();
            else if (!isGone && missing)
                unmark << q.value(0).toInt();
        }
    }
    const auto apply = [&db](const QString& sql, const QList<int>& ids) {
        if (ids.isEmpty())
            return;
        QSqlQuery q(db);
        q.prepare(sql);
        for (const int id : ids) {
            q.addBindValue(id);
            if (!q.exec()) {
                GV_TRACE(QStringLiteral("Mail module : record of received messages not changed: ")
                         + q.lastError().text());
                return;
            }
        }
    };
    apply(QStringLiteral("UPDATE GV_MAIL_RECEIVED SET MISSING_SINCE = CURRENT_DATE WHERE ID = ?"), mark);
    apply(QStringLiteral("UPDATE GV_MAIL_RECEIVED SET MISSING_SINCE = NULL WHERE ID = ?"), unmark);
    apply(QStringLiteral("DELETE FROM GV_MAIL_RECEIVED WHERE ID = ?"), drop);
}

// The record of one account, with the entries of a settings file's list it lacked added; none of
// an account that is gone.
GVMailInboxWriter::Reading readRecord(QSqlDatabase& db, int accountId, const QStringList& settingsList,
                                      GVMailInboxWriter::Received* received)
{
    using Reading = GVMailInboxWriter::Reading;
    received->clear();
    {
        // A plain read: the account deleted after it is told by the refusal of its first message.
        QSqlQuery account(db);
        if (!account.prepare(QStringLiteral("SELECT 1 FROM GV_MAIL_ACCOUNT WHERE ID = ?")))
            return Reading::Failed;
        account.addBindValue(accountId);
        if (!account.exec())
            return Reading::Failed;
        if (!account.next())
            return Reading::AccountGone;
    }
    QSet<QString> uids;
    QSet<QString> digests;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT UIDL, DIGEST FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = ?")))
            return Reading::Failed;
        q.addBindValue(accountId);
        if (!q.exec())
            return Reading::Failed;
        while (q.next()) {
            const QString uid = q.value(0).toString();
            const QString digest = q.value(1).toString().trimmed();
            uids.insert(uid);
            digests.insert(digest);
            received->append(qMakePair(uid, digest));
        }
    }
    GVMailInboxWriter::Received missing;
    for (const QString& entry : settingsList) {
        const bool byDigest = entry.startsWith(digestPrefix);
        const QString key = byDigest ? entry.mid(digestPrefix.size()) : entry;
        if (key.isEmpty() || (byDigest ? digests : uids).contains(key))
            continue;
        (byDigest ? digests : uids).insert(key);
        missing.append(byDigest ? qMakePair(QString(), key) : qMakePair(key, QString()));
    }
    if (missing.isEmpty())
        return Reading::Read;
    if (!db.transaction())
        return Reading::Failed;
    {
        ReceivedNote note(db);
        for (const auto& m : std::as_const(missing)) {
            if (!note.add(accountId, m.first, m.second)) {
                GV_TRACE(QStringLiteral("Mail module : list of received messages not carried over: ") + note.error());
                db.rollback();
                return Reading::Failed;
            }
        }
    }
    if (!db.commit()) {
        db.rollback();
        return Reading::Failed;
    }
    received->append(missing);
    return Reading::Read;
}

// What the owner hears of one stored message.
struct Told
{
    GVMail* mail = nullptr;
    bool ok = false;
    bool accountGone = false;
};

} // namespace

struct GVMailInboxWriter::Private
{
    GVDbThread thread{QStringLiteral("gvmail-inbox")};
    QMutex mutex;
    QList<Job> queue;               // guarded by mutex
    bool scheduled = false;         // guarded by mutex
    std::atomic<bool> stopping{false};

    // The thread's connection with a transaction begun; a connection the engine ended (a restore
    // ends the program's other attachments) is opened again once.
    bool begin(QSqlDatabase& db)
    {
        db = thread.database();
        if (db.isOpen() && db.transaction())
            return true;
        db.close();
        db = thread.database();
        return db.isOpen() && db.transaction();
    }

    void enqueue(const Job& job, GVMailInboxWriter* q)
    {
        QMutexLocker lock(&mutex);
        queue << job;
        if (scheduled)
            return;
        scheduled = true;
        thread.post([this, q] { drain(q); });
    }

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
            QList<Told> outcome;
            QList<Job> contested;
            // Accounts whose messages the database refused in this slice: gone, so the rest of
            // theirs is not written either.
            QSet<int> gone;
            QSqlDatabase db;
            const bool open = begin(db);
            bool broken = false;
            QElapsedTimer clock;
            clock.start();
            int done = 0;
            {
                // Prepared once per slice: preparing costs the engine more than a small row.
                std::optional<ReceivedNote> note;
                QSqlQuery row(db);
                bool rowPrepared = false;
                if (open) {
                    note.emplace(db);
                    rowPrepared = GVMailRow::prepare(db, &row, false);
                }
                for (const Job& j : std::as_const(slice)) {
                    // What the time budget leaves goes back to the front of the queue.
                    if (done > 0 && clock.elapsed() > sliceMs)
                        break;
                    ++done;
                    if (j.kind != Job::Store) {
                        if (open && j.kind == Job::Name)
                            nameNote(db, j);
                        else if (open)
                            settleNotes(db, j);
                        continue;
                    }
                    Outcome o = Outcome::Failed;
                    if (gone.contains(j.accountId))
                        o = Outcome::AccountGone;
                    else if (open)
                        o = storeOne(db, rowPrepared ? &row : nullptr, *note, j, &broken);
                    if (o == Outcome::Contested)
                        contested << j;
                    if (o == Outcome::AccountGone)
                        gone.insert(j.accountId);
                    outcome << Told{j.mail, o == Outcome::Stored, o == Outcome::AccountGone};
                }
            }
            if (done < slice.size()) {
                QMutexLocker lock(&mutex);
                queue = slice.mid(done) + queue;
            }
            if (open && (broken || !db.commit())) {
                GV_TRACE(QStringLiteral("Mail module : received messages not committed: ") + db.lastError().text());
                db.rollback();
                for (auto& o : outcome)
                    o.ok = false;
                contested.clear();
            }
            for (const Job& j : std::as_const(contested)) {
                const Outcome stored = storeContested(db, j);
                for (auto& o : outcome) {
                    if (o.mail == j.mail) {
                        o.ok = stored == Outcome::Stored;
                        o.accountGone = stored == Outcome::AccountGone;
                    }
                }
            }
            if (!open)
                GV_TRACE(QStringLiteral("Mail module : no connection for received messages: ") + db.lastError().text());
            QMetaObject::invokeMethod(q, [q, outcome] {
                for (const auto& o : outcome)
                    emit q->stored(o.mail, o.ok, o.accountGone);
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

void GVMailInboxWriter::store(GVMail* mail, int folderId, int accountId, int userId, const QString& uid,
                              const QString& digest)
{
    d->enqueue(Job{Job::Store, mail, folderId, accountId, userId, uid, digest, {}}, this);
}

void GVMailInboxWriter::nameReceived(int accountId, const QString& uid, const QString& digest)
{
    d->enqueue(Job{Job::Name, nullptr, 0, accountId, 0, uid, digest, {}}, this);
}

void GVMailInboxWriter::forgetReceived(int accountId, const Received& gone)
{
    Job job{Job::Forget, nullptr, 0, accountId, 0, QString(), QString(), gone};
    d->enqueue(job, this);
}

void GVMailInboxWriter::dispose(GVMail* mail)
{
    mail->moveToThread(d->thread.context()->thread());
    d->thread.post([mail] { delete mail; });
}

void GVMailInboxWriter::readReceived(int accountId, const QStringList& settingsList,
                                     std::function<void(Reading reading, const Received& received)> done)
{
    d->thread.post([this, accountId, settingsList, done] {
        if (d->stopping)
            return;
        Received received;
        QSqlDatabase db = d->thread.database();
        Reading reading = db.isOpen() ? readRecord(db, accountId, settingsList, &received) : Reading::Failed;
        if (reading == Reading::Failed) {
            // A connection the engine ended is opened again once.
            db.close();
            db = d->thread.database();
            reading = db.isOpen() ? readRecord(db, accountId, settingsList, &received) : Reading::Failed;
        }
        if (reading == Reading::Failed)
            GV_TRACE(QStringLiteral("Mail module : received messages not read: ") + db.lastError().text());
        QMetaObject::invokeMethod(this, [done, reading, received] { done(reading, received); },
                                  Qt::QueuedConnection);
    });
}
