#ifndef GVPOP3_H
#define GVPOP3_H

#include "gvmailglobal.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class GVMail;
struct GVMailDelivery;

// POP3 client of one account, working on a worker thread. Each round delivers the messages not
// received before (known by UIDL, or where the server has no UIDL by a digest of the message,
// downloaded to be recognised) as new GVMail objects owned by the receiver, already parsed; with
// deleteFromServer false they stay on the server. The host is "name[:port]" (STLS when offered),
// "pop3s://name" (TLS from the start) or "pop3://name" (a server without TLS, chosen so): the
// login goes only inside TLS, unless so chosen or the server is on this machine.
//
// The client keeps no record between runs: the receiver keeps it (with the messages, so that the
// two cannot part) and hands it over with setReceived() before a round. A message received while
// the server named none and named by it now is the same message: it is not delivered again, and
// recognised() tells the receiver its name.
//
// A receiver that stores the messages itself calls setConfirmStorage(true) and answers each
// delivered message with confirmStored(): only a stored message counts as received, any other
// (also one deleted unanswered) comes again next round. The round then ends, with
// disconnected(), once every delivered message is answered.
class GVMAIL_EXPORT GVPop3 : public QObject
{
    Q_OBJECT
public:
    GVPop3(const QString& host, const QString& user, const QString& password);
    ~GVPop3() override;

    void setConfirmStorage(bool confirm);
    void confirmStored(GVMail* mail, bool stored);

    // What was received from this mailbox before: per message its UIDL (empty where the server
    // named none) and the digest of its text (empty where not known). Taken for the next round;
    // ignored while a round runs.
    void setReceived(const QList<QPair<QString, QString>>& received);
    // A delivered message's UIDL (empty where the server names none) and digest, while it lives
    // and is not answered.
    QString uidOf(GVMail* mail) const;
    QString digestOf(GVMail* mail) const;
    // The list of received messages that the settings file held for this mailbox (UIDLs, and
    // "msg:" + digest for messages without one); forgetSettingsList() removes it from the file
    // once the receiver has taken it over.
    QStringList settingsList() const;
    void forgetSettingsList();

public slots:
    void getAllMails(bool deleteFromServer);

signals:
    void status(const QString& text);
    void error(const QString& text);
    void newMail(GVMail* mail);
    void disconnected(GVPop3* client);
    // A message received while the server named none is now named uid.
    void recognised(const QString& uid, const QString& digest);
    // After each complete round: the messages of the record handed over that it did not find on
    // the server (UIDL and digest as setReceived() had them), empty when it found them all. A
    // server may leave a message out of one listing and list it again later, so a receiver keeps
    // their record a while.
    void vanished(const QList<QPair<QString, QString>>& gone);

private:
    void deliver(const std::shared_ptr<GVMailDelivery>& delivery);
    void finishRound();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVPOP3_H
