#ifndef GVMAILINBOXWRITER_H
#define GVMAILINBOXWRITER_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class GVMail;

// Stores received messages in raw form on a thread of its own, over its own connection to the
// application's database, one transaction per slice of messages: writing and committing a large
// message never holds the window. Each outcome comes back as stored() on the owner's thread,
// in the order the messages were given. Internal to the mail unit.
//
// It also keeps the record of what each account received (GV_MAIL_RECEIVED): a message's row and
// its note in the record are committed together, so whatever ends the program, or whichever copy
// of the database or settings file the next run finds, a message is stored exactly once.
class GVMailInboxWriter : public QObject
{
    Q_OBJECT
public:
    // Per message received: its UIDL (empty where the server named none) and the digest of its text.
    using Received = QList<QPair<QString, QString>>;
    // How reading an account's record went: the account may be gone (deleted, also by another
    // program), and then nothing is to be fetched for it.
    enum class Reading { Read, Failed, AccountGone };

    GVMailInboxWriter();
    // Waits for the slice in work; messages not written yet are neither written nor reported.
    ~GVMailInboxWriter() override;

    // The message is read, never changed or freed, until stored() names it; uid and digest go to
    // the account's record with it.
    void store(GVMail* mail, int folderId, int accountId, int userId, const QString& uid, const QString& digest);
    // What the account received before, read after what was given to store; first the list a
    // settings file kept (UIDLs, "msg:" + digest) is added to the record. done runs on the owner's
    // thread: Failed when the record could not be read or the list not added, AccountGone (nothing
    // read or added) when the account is no longer in the database.
    void readReceived(int accountId, const QStringList& settingsList,
                      std::function<void(Reading reading, const Received& received)> done);
    // A message the account received while its server named none is named uid now.
    void nameReceived(int accountId, const QString& uid, const QString& digest);
    // After a complete round, the messages of the record the server did not list: their notes are
    // kept some weeks (a message listed again meanwhile is still known), then they leave the record.
    void forgetReceived(int accountId, const Received& gone);
    // Frees a message that has no parent on the writer's thread, after what was given before it:
    // unmapping a large message's pages could hold the window.
    void dispose(GVMail* mail);

signals:
    // accountGone: the database refused the message because its account is gone (deleted, also
    // by another program, while the round ran); nothing of it was stored or noted.
    void stored(GVMail* mail, bool ok, bool accountGone);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILINBOXWRITER_H
