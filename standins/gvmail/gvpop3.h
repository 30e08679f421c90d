#ifndef GVPOP3_H
#define GVPOP3_H

#include "gvmailglobal.h"

#include <QObject>
#include <QString>
#include <memory>

class GVMail;

// POP3 client of one account, working on a worker thread. Each round delivers the messages not
// delivered before (tracked by UIDL) as new GVMail objects owned by the receiver; with
// deleteFromServer false they stay on the server. The host is "name[:port]" or "pop3s://name".
class GVMAIL_EXPORT GVPop3 : public QObject
{
    Q_OBJECT
public:
    GVPop3(const QString& host, const QString& user, const QString& password);
    ~GVPop3() override;

public slots:
    void getAllMails(bool deleteFromServer);

signals:
    void status(const QString& text);
    void error(const QString& text);
    void newMail(GVMail* mail);
    void disconnected(GVPop3* client);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVPOP3_H
