#ifndef GVTESTSCRIPTEDPOP3SERVER_H
#define GVTESTSCRIPTEDPOP3SERVER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// A tiny POP3 peer on 127.0.0.1 for the faults a real server does not produce: no UIDL, a RETR
// that stops half-way and then stays silent, a refusal that echoes the password back, STLS offered
// and completed (with the untrusted test certificate) or refused, one UIDL for several messages,
// a listing that leaves messages out. It logs every line with whether it came inside TLS. It runs on
// the thread that made it, so the test's event loop serves it while the client works.
class GVTestScriptedPop3Server : public QObject
{
    Q_OBJECT
public:
    enum class Stls { NotOffered, Completed, Refused };
    struct Line
    {
        bool encrypted = false;
        QByteArray text;
    };

    explicit GVTestScriptedPop3Server(QObject* parent = nullptr);
    ~GVTestScriptedPop3Server() override;

    void setMessages(const QList<QByteArray>& messages);   // LF or CRLF lines
    void setUidl(bool offered) { m_uidl = offered; }
    void setStls(Stls mode) { m_stls = mode; }
    // The UIDL the server gives each message instead of its own digest (empty: its own).
    void setUids(const QList<QByteArray>& uids) { m_uids = uids; }
    // Messages (1-based) the listings leave out, as if the server held them back.
    void setHidden(const QList<int>& numbers) { m_hidden = numbers; }
    void setTop(bool offered) { m_top = offered; }
    // The size LIST gives every message instead of its own (0: its own).
    void setListedSize(qsizetype size) { m_listedSize = size; }
    // RETR answers "+OK" and half the message, then nothing more; from message fromMessage on.
    void setStallInRetr(bool stall, int fromMessage = 1)
    {
        m_stall = stall;
        m_stallFrom = fromMessage;
    }
    // The whole line sent for a refused PASS (the password is refused when this is set).
    void setPassRefusal(const QByteArray& line) { m_passRefusal = line; }
    bool start(const QString& user, const QString& password);
    int port() const;
    // Every command line received, in order, over all sessions.
    QStringList commands() const { return m_commands; }
    QList<Line> lines() const { return m_lines; }
    int count(const QString& command) const;
    int sessions() const { return m_sessions; }

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& line);

    QTcpServer* m_server = nullptr;
    QList<QByteArray> m_messages;
    qsizetype m_listedSize = 0;
    bool m_uidl = true;
    Stls m_stls = Stls::NotOffered;
    QList<QByteArray> m_uids;
    QList<int> m_hidden;
    QList<Line> m_lines;
    bool m_top = true;
    bool m_stall = false;
    int m_stallFrom = 1;
    QByteArray m_passRefusal;
    QString m_user;
    QString m_password;
    QStringList m_commands;
    int m_sessions = 0;
};

#endif // GVTESTSCRIPTEDPOP3SERVER_H
