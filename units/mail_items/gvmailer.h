#ifndef GVMAILER_H
#define GVMAILER_H

#include "gvmailitemsglobal.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>

class GVMail;
class GVMailItemsUnit;
class GVPop3;
class GVSmtp;

// Mail transport of the mail unit: one SMTP and one POP3 client per account of the logged user.
// A send pass sends the outbox one message at a time, each claimed first so that no other program
// sends it too; once the server accepted it, a raw copy goes to the sent folder and the outbox row
// is erased (GVMailerOutbox). Received messages are stored in the inbox. Distributions send a stored message to one address and store nothing.
// Nothing is sent through, fetched through or filed under an account that is gone (deleted, also by
// another program): it is looked up as a message goes or a fetch starts, and a message the database
// refuses because its account is gone ends that account's part of the round.
// Also converts between stored rows and GVMail objects (text form: columns and attachment files;
// raw form: the compressed message text).
class GVMAILITEMS_EXPORT GVMailer : public QObject
{
    Q_OBJECT
public:
    GVMailer();
    // Ends as the program ends, telling nobody: nothing more goes; a message whose whole text a
    // server has is heard out first (within its client's time-out) and filed or given back.
    ~GVMailer() override;

    void setUnit(GVMailItemsUnit* unit);
    // Reloads the clients of the logged user's accounts; whether at least one was loaded.
    bool updateServers();
    // Starts a send pass; while one is in flight, another follows it (for a message put into the
    // outbox after its last look there). A failure of the connection, the greeting or the login
    // ends the pass with one warning; a message the server refuses stays in the outbox with its
    // reason and the rest go. A pass that cannot start says why, once.
    void sendAll();
    bool isSending() const;
    // The user saved a message into the outbox again: a copy that could not be filed no longer
    // keeps it from being sent.
    void release(int mailId);
    // The faulty addresses among sender and recipients, empty when all are valid.
    static QString badAddresses(GVMail* mail);
    // testAddresses() for lists that reach the wire: control characters are faults too.
    static int checkAddresses(QString& bad, const QString& list);
    void performReceive();
    // Hands one message to the SMTP client of an account; false (with a warning) when the account
    // is not loaded. The mailer owns the message from here on.
    bool performSend(GVMail* mail, int accountId);
    // held: the server does not take the message until releaseDistribution(); its text waits at
    // its client meanwhile (or, where that client holds another message, here).
    int performDistribute(const QString& address, int mailId, bool held = false);
    // A held distribution goes, or never goes and reports nothing; none that is over already. One
    // whose account is gone by now does not go: it fails as distributionAccountGone().
    void releaseDistribution(int transactionId, bool go);
    // The distribution failed because its message's mail account is gone: every address of that
    // message would fail the same way.
    bool distributionAccountGone(int transactionId) const;
    void setCurrentMail(int mailId);
    GVMail* currentMail(int* mailId = nullptr) const;
    int accountCount() const;
    static int testAddresses(QString& bad, const QString& list);

    // Stored message <-> GVMail. New objects belong to the caller; none when the id names no row.
    GVMail* createMail(int mailId);
    GVMail* loadMailFromData(int mailId);
    GVMail* loadMailFromColumns(int mailId);
    void addAttachments(GVMail* mail, int mailId);
    // Stores a message in raw form in a folder under an account; the new id or -1.
    int saveMail(GVMail* mail, int folderId, int accountId);
    // Stores one row of GV_MAIL_ITEMS; textForm keeps body in BODY, otherwise raw (compressed) in
    // MAIL_DATA. The new id or -1.
    static int insertMail(int accountId, const QString& sender, const QString& rcpt, const QString& subject,
                          const QByteArray& raw, const QString& body, bool textForm, const QString& cc,
                          const QString& bcc, const QDate& date, const QTime& time, const QString& contentType,
                          const QString& encoding, int folderId, int userId, int priority, int attachment,
                          int read);

public slots:
    void onSentMail(GVMail* mail);
    void onSmtpStatus(const QString& text);
    void onSmtpError(const QString& text);
    void onSmtpDisconnected(GVSmtp* client);
    void onNewMail(GVMail* mail);
    void onPop3Status(const QString& text);
    void onPop3Error(const QString& text);
    void onPop3Disconnected(GVPop3* client);

signals:
    void updateGui();
    void status(const QString& text, bool urgent);
    void mailSent(int mailId);
    void mailSentError(int mailId, const QString& error);
    void distributeMailSent(int transactionId);
    void distributeMailError(int transactionId, const QString& error);
    void mailRecv(int mailId);
    void mailRecvError(int mailId, const QString& error);

private:
    void clearServers();
    bool loadServers();
    void reportDistributionError(int transactionId, const QString& text, bool accountGone = false);
    // The status (and progress trace) telling how many files a message to be sent carries.
    void attachmentStatus(int count);
    // The files attached to a stored message, in the order they were added.
    static QStringList attachmentPaths(int mailId);
    // Why a message does not go: a file attached to it cannot be read.
    static QString missingAttachment(const QString& path);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILER_H
