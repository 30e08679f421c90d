#ifndef GVMAILEROUTBOX_H
#define GVMAILEROUTBOX_H

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class GVMail;

// The outbox side of a send pass, on a thread of its own with its own connection, never in a
// user's transaction. A message is claimed (GV_MAIL_ITEMS.SEND_CLAIM = the pass's token) and
// committed before it is sent, so that another program draining the same outbox passes over it.
// The token lives while the pass's connection holds it (GVMailerPresence); a claim whose token
// is no longer held (a program killed while sending) is freed as the next pass starts, so a
// killed send costs at most one duplicate and loses nothing, whatever database logins the
// programs use. A sent message's copy is filed, its outbox row erased (with its attachment rows)
// and the next message claimed in one transaction: one durable commit per message. A copy that
// cannot be filed leaves its message marked (SEND_CLAIM = -1) and made the copy (raw form, the
// text that went out): never sent again, and moved to the sent folder as the next pass starts.
// A message that names no account of its user (deleted, or never chosen) is told once and marked
// (SEND_CLAIM = -2): it stays in the outbox, passed over by every pass of every program, until it
// is saved into the outbox again or names an account of its user.
// Where the row refuses the mark too, a row of GV_MAIL_SENDER keyed by the message's id negated
// keeps every pass of every program off it (also after a normal exit) until a pass can mark it;
// the mark is tried again by the next pass and as the program ends. While a message is on its
// way, the one after it is already claimed (in the transaction before), built for sending on
// this thread and readied, so that it goes out as soon as the copy before it is committed.
// Internal to the mail unit.
class GVMailerOutbox : public QObject
{
    Q_OBJECT
public:
    // A claimed outbox message as stored; id -1 when the pass has no message left.
    struct Message
    {
        int id = -1;
        int accountId = -1;
        QByteArray raw;     // the message text when stored in raw form
        QString sender, rcpt, subject, body, cc, bcc, encoding;
        QStringList attachments;
        bool textForm = false;
        // Whose account it names: only one of its user's own can send it.
        enum class Account { Own, None, Deleted, Foreign };
        Account account = Account::Own;
        // Handed out by a pass: built for sending (owned by the receiver of stepped()), or why
        // it cannot go.
        GVMail* mail = nullptr;
        QString failure;
    };
    // Builds a claimed message for sending, off the window's thread: the message, or none and
    // failure says why it cannot go.
    using Builder = std::function<GVMail*(const Message& stored, QString* failure)>;
    // How the message before ended. Refused: it cannot go as it is stored (it names no account of
    // its user); it stays in the outbox, and no pass of any program takes it again until it is
    // saved into the outbox again or names an account of its user.
    enum class Outcome { None, Sent, Returned, Refused };

    explicit GVMailerOutbox(Builder builder);
    // Runs the steps asked for before it; what the pass claimed and did not send goes back to
    // the outbox.
    ~GVMailerOutbox() override;

    // Starts a pass of the user's outbox: every message at most once.
    void startPass(int userId);
    // Ends the previous message (Sent: mail is filed under account, read and not freed until
    // stepped() gives it back; Returned: its claim is given up, it stays for the next pass;
    // Refused: its claim becomes the mark that keeps it from every pass until it is changed) and,
    // when claimNext, claims the next message of the pass.
    void step(Outcome outcome, int outboxId, GVMail* mail, int accountId, bool claimNext);
    // The user saved the message into the outbox again: it may be sent again, also when it was
    // sent before but not filed, or refused.
    void release(int mailId);
    // The same over db, for a mailer that has no outbox yet.
    static void release(QSqlDatabase& db, int mailId);
    // A stored message as sending takes it, over db; id -1 when there is no such row.
    static Message read(QSqlDatabase& db, int id);

signals:
    // After step(): mail is the sent message given to it (null for other outcomes); filed tells
    // whether its copy is in the sent folder and its outbox row gone (when not, the row is made
    // the copy and kept from being sent again). next is the claimed message, built; id -1 ends
    // the pass, and with a failure the pass could not start (failure says why, for the user).
    void stepped(int outboxId, GVMail* mail, bool filed, const GVMailerOutbox::Message& next);
    // After stepped(): the message after next, claimed and built (owned by the receiver), so
    // that it can wait at its client to go as soon as next's copy is committed. A later stepped()
    // hands it out by its id alone (mail null), unless the pass ends first: then it never goes.
    void readied(const GVMailerOutbox::Message& following);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILEROUTBOX_H
