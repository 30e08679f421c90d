#ifndef GVSMTP_H
#define GVSMTP_H

#include "gvmailglobal.h"

#include <QObject>
#include <QString>
#include <memory>

class GVMail;

// SMTP client of one account. The session runs on a worker thread; every send() ends in exactly
// one sentMail() or error(), in the order of the calls; a message with a faulty address (as
// GVMailAddr::testMulti finds it) is refused without a word to the server. The host is "name[:port]" (STARTTLS when
// the server offers it); "smtps://" asks for TLS from the start, "user:password@" before the name
// for authentication. Certificates are checked against the system's authorities. A login goes only
// inside TLS, unless the server is on this machine or the host names "smtp://" itself (a server
// without TLS, chosen so); otherwise the session ends before it, with the reason in error().
class GVMAIL_EXPORT GVSmtp : public QObject
{
    Q_OBJECT
public:
    explicit GVSmtp(const QString& host);
    ~GVSmtp() override;

    // While error() is told: whether that failure was the session's (the server not reached or
    // silent, its greeting, TLS or the login refused, the connection broken) rather than the
    // server's refusal of that one message. The messages handed to send() before such a failure
    // was found fail with it at once, each with its own error(), instead of trying again.
    bool sessionFailed() const;

    // As send(), except that the server does not take the message yet: its envelope and text go
    // now, the end of its text waits for release(). Messages handed over meanwhile wait behind it.
    // At most one message is held at a time.
    void hold(GVMail* mail);
    // The held message ends: go, and the server takes it; otherwise it never goes and fails.
    void release(bool go);

    // The program ends: no message starts or ends from here on (a held one never goes), but one
    // whose whole text the server has keeps its session until the server answers it, within the
    // time-out. Then waitStopped().
    void stop();
    // Waits until every send() before stop() has ended, at most the time-out twice over from stop(),
    // and tells each one's sentMail() or error() before it returns. False when the time was up
    // first: a message still on its way then ends without a word.
    bool waitStopped();

public slots:
    void send(GVMail* mail);

signals:
    void status(const QString& text);
    void error(const QString& text);
    void sentMail(GVMail* mail);
    void disconnected(GVSmtp* client);

private:
    void hand(GVMail* mail, bool held);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSMTP_H
