#ifndef GVMAIL_ITEMSUNIT_H
#define GVMAIL_ITEMSUNIT_H

#include "gvmailitemsglobal.h"
#include "gvumunit.h"

#include <QList>
#include <QString>

#include <memory>

class GVMailEditWindow;
class GVMailEditWindowBase;
class GVMailer;

// E-mail of the logged user: messages stored in GV_MAIL_ITEMS, sorted into folders, and sent and
// received through the user's accounts by the unit's mailer. Other units store and send messages
// with sendMail() and send stored ones to single addresses with distributeMail().
class GVMAILITEMS_EXPORT GVMailItemsUnit : public GVUMUnit
{
    Q_OBJECT
public:
    // Folders (GV_MAIL_DIR.ID) the code relies on.
    enum Folder { Inbox = 1, Outbox = 2, Sent = 3, Deleted = 4, Drafts = 5, Templates = 6 };

    GVMailItemsUnit();
    ~GVMailItemsUnit() override;

    GVMailer* mailer() const;

    // Stores a message in the outbox and starts a send pass; the new id, -1 when storing failed.
    // The outcome arrives as userMailSent(id) or userMailError(id).
    int sendMail(int accountId, const QString& sender, const QString& rcpt, const QString& subject,
                 const QString& body, const QString& cc, const QString& bcc);
    // Sends stored message mailId to one address; returns the transaction id at once, the outcome
    // arrives as distributeUserMailSent(id) or distributeUserMailError(id).
    int distributeMail(const QString& address, int mailId);
    // The same for a caller that tells the user of a failure itself (one box at a time, its
    // own): while reporter lives, the unit shows no box of its own for this distribution, and
    // the reason is read with distributionError().
    int distributeMail(const QString& address, int mailId, QObject* reporter);
    // As distributeMail() for a reporter, except that the server does not take the message until
    // releaseDistribution(): its text waits at its client meanwhile, so that the caller can make
    // the outcome before it durable first. One at a time per caller.
    int holdDistribution(const QString& address, int mailId, QObject* reporter);
    // The held distribution goes; or it never goes, and no result follows for it.
    void releaseDistribution(int transactionId, bool go);
    // Why a distribution failed (the server's or the check's words); empty when it did not.
    QString distributionError(int transactionId) const;
    // The distribution failed because its message's mail account is gone (deleted, also by another
    // program meanwhile): every other address of that message would fail the same way.
    bool distributionAccountGone(int transactionId) const;
    bool setSendSlots(QObject* receiver, const char* sentSlot, const char* errorSlot);
    bool setDistributeSlots(QObject* receiver, const char* sentSlot, const char* errorSlot);

    int getAccount(const QString& address, int userId);
    bool checkDraft(int mailId) const;
    using GVUnit::canDelete;
    bool canDelete(int mailId);
    void moveMailsToFolder(const QList<int>& ids, int folderId);
    void copyMailsToFolder(const QList<int>& ids, int folderId);
    void eraseMail(int mailId);
    void eraseMails(const QList<int>& ids);
    bool getIsRead(int mailId);
    void setIsRead(int mailId, bool read);
    void setIsRead(const QList<int>& ids, bool read);
    int getMailFolder(int mailId);
    void setMailFolder(int mailId, int folderId);
    int getMailAccount(int mailId);
    void setMailAccount(int mailId, int accountId);
    // A message editor of its own for a new message, beside any window the unit has open (a
    // reply must not take over a draft or the viewer); none, after telling the user, without the
    // right to write messages.
    GVMailEditWindow* openNewEditor(GVFindWindow* fw);
    // The unit's cursor without the compressed message text: no form shows it, and it may be
    // tens of megabytes; the mailer reads it for the message shown.
    GVRefCounter<GVSqlCursor> createSqlCursor() override;
    void updateGui();
    void updateServers();
    void checkAdditionalInfo();
    void init();
    void deleteSearch();

public slots:
    int initUnit(GVAppWindow* app);
    void onReceive();
    void onSend();
    void showEditWindow(GVFindWindow* fw = nullptr, int id = -1) override;
    int initDb();
    void initSearch() override;
    void createCustomActions(GVEditWindow* ew);
    void myFindWindowCreated(GVFindWindow* fw);
    void myFindWindowReady(GVFindWindow* fw);
    void onMailSent(int mailId);
    void onMailSentError(int mailId, const QString& error);
    void onDistributeMailSent(int transactionId);
    void onDistributeMailSentError(int transactionId, const QString& error);
    void onMailRecv(int mailId);
    void onMailRecvError(int mailId, const QString& error);

    void addFilters(GVFindWindow* fw) override;
    bool canSave() override;
    void addStandardActions() override;
    GVEditWindow* editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                            const char* name) override;
    GVFindWindow* findWindowConstructorCall(QWidget* parent, const char* name, int mode) override;
    void findWindowInitCall(GVFindWindow* fw) override;
    bool findWindowPostSetCursor(GVFindWindow* fw, GVSqlSelectCursor* cursor) override;

signals:
    void userMailSent(int mailId);
    void userMailError(int mailId);
    void distributeUserMailSent(int transactionId);
    void distributeUserMailError(int transactionId);

private:
    QList<GVMailEditWindowBase*> openMailWindows() const;
    // The window of one message (id -1: a new one), opened beside the unit's other windows.
    GVEditWindow* openWindow(GVFindWindow* fw, int id);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAIL_ITEMSUNIT_H
