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

    // Puts a message into the mailbox; call before start().
    bool addMessage(const QByteArray& data);
    bool start(const QString& user, const QString& password);
    int port() const { return m_port; }
    QString errorText() const { return m_error; }

private:
    enum class Launch { Ready, PortTaken, Failed };
    // A port to name in the configuration, outside the range the system gives out by itself.
    static int candidatePort();
    // One start of dovecot on m_port.
    Launch launch(uint uid, uint gid);

    QString m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_count = 0;
    QString m_error;
};

#endif // GVTESTPOP3SERVER_H
