#ifndef GVSMTP_H
#define GVSMTP_H

#include "gvmailglobal.h"

#include <QObject>
#include <QString>
#include <memory>

class GVMail;

// SMTP client of one account. The session runs on a worker thread; every send() ends in exactly
// one sentMail() or error(), in the order of the calls. The host is "name[:port]" (STARTTLS when
// the server offers it); "smtps://" asks for TLS from the start, "user:password@" before the name
// for authentication. Certificates are checked against the system's authorities.
class GVMAIL_EXPORT GVSmtp : public QObject
{
    Q_OBJECT
public:
    explicit GVSmtp(const QString& host);
    ~GVSmtp() override;

public slots:
    void send(GVMail* mail);

signals:
    void status(const QString& text);
    void error(const QString& text);
    void sentMail(GVMail* mail);
    void disconnected(GVSmtp* client);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSMTP_H
