#ifndef GVPOP3_H
#define GVPOP3_H

#include "gvmailglobal.h"

#include <QObject>
#include <QString>
#include <memory>

class GVMail;
struct GVMailDelivery;

// POP3 client of one account, working on a worker thread. Each round delivers the messages not
// received before (known by UIDL, or where the server has no UIDL by a digest of the message,
// downloaded to be recognised) as new GVMail objects owned by the receiver, already parsed; with
// deleteFromServer false they stay on the server. What was received is written to the settings
// once, when the round ends. The host is "name[:port]" or "pop3s://name".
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

public slots:
    void getAllMails(bool deleteFromServer);

signals:
    void status(const QString& text);
    void error(const QString& text);
    void newMail(GVMail* mail);
    void disconnected(GVPop3* client);

private:
    void deliver(const std::shared_ptr<GVMailDelivery>& delivery);
    void finishRound();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVPOP3_H
