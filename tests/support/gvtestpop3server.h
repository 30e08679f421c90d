#ifndef GVTESTPOP3SERVER_H
#define GVTESTPOP3SERVER_H

#include <QByteArray>
#include <QProcess>
#include <QString>

// A real POP3 server (dovecot) on 127.0.0.1 with a throw-away configuration and one mailbox.
class GVTestPop3Server
{
public:
    GVTestPop3Server();
    ~GVTestPop3Server();

    static QString binary();     // empty when dovecot is not installed
    static int freePort();

    // Puts a message into the mailbox; call before start().
    bool addMessage(const QByteArray& data);
    bool start(const QString& user, const QString& password);
    int port() const { return m_port; }
    QString errorText() const { return m_error; }

private:
    QString m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_count = 0;
    QString m_error;
};

#endif // GVTESTPOP3SERVER_H
