#ifndef GVTESTSCRIPTEDSMTPSERVER_H
#define GVTESTSCRIPTEDSMTPSERVER_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;

// A tiny SMTP peer on 127.0.0.1 (or ::1) that keeps to the letter of the protocol where a real test
// server is lenient: it offers PIPELINING or not, answers a pipelined envelope only once DATA
// has arrived, and notes a client that sends a command before the answer to the last one when
// PIPELINING was not offered. It can offer STARTTLS (and complete it with the untrusted test
// certificate, or refuse it) and AUTH PLAIN LOGIN, and logs every line with whether it came
// inside TLS. It runs on the thread it lives on: the test's event loop serves it while the client
// works, or a thread of its own while the test's thread waits for the client.
class GVTestScriptedSmtpServer : public QObject
{
    Q_OBJECT
public:
    struct Received
    {
        QByteArray sender;
        QList<QByteArray> recipients;
        QByteArray data;    // after dot-unstuffing, without the closing dot line
    };

    enum class StartTls { NotOffered, Completed, Refused454, Refused502 };
    struct Line
    {
        bool encrypted = false;
        QByteArray text;    // a command line, or a line of an AUTH exchange (not the message text)
    };

    explicit GVTestScriptedSmtpServer(QObject* parent = nullptr);
    ~GVTestScriptedSmtpServer() override;

    void setPipelining(bool offered) { m_pipelining = offered; }
    void setRejectedRecipient(const QByteArray& address) { m_reject = address.toLower(); }
    // A text with this line among its headers is refused after its final dot.
    void setRejectedHeader(const QByteArray& line) { m_rejectHeader = line; }
    void setStartTls(StartTls mode) { m_startTls = mode; }
    void setAuthOffered(bool offered) { m_auth = offered; }
    // The answer to the final dot of the text-th text (counted over all sessions, from 1) waits
    // until releaseAnswer(); the message counts as taken at its dot when the answer is 250.
    void holdAnswer(int text, const QByteArray& answer);
    void releaseAnswer();
    // On 127.0.0.1 unless another address of this machine is given (::1 for IPv6).
    bool start(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    int port() const;
    QString address() const; // host:port, an IPv6 host in brackets

    QList<Received> received() const { return m_received; }
    // Every command verb received, in order, over all sessions ("MAIL", "RCPT", "RSET", ...).
    QStringList commands() const { return m_commands; }
    int sessions() const { return m_sessions; }
    // Commands that came before the answer to the previous one without PIPELINING offered.
    int unaskedPipelining() const { return m_unasked; }
    QList<Line> lines() const { return m_lines; }

signals:
    // The final dot of the text-th text came (its answer may be held).
    void textEnded(int text);

private:
    struct Session;
    void serve(QTcpSocket* socket);
    void process(QTcpSocket* socket, const std::shared_ptr<Session>& session);

    QTcpServer* m_server = nullptr;
    bool m_pipelining = false;
    QByteArray m_reject;
    QByteArray m_rejectHeader;
    QList<Received> m_received;
    QStringList m_commands;
    QList<Line> m_lines;
    StartTls m_startTls = StartTls::NotOffered;
    bool m_auth = false;
    int m_sessions = 0;
    int m_unasked = 0;
    int m_texts = 0;
    int m_holdText = 0;
    QByteArray m_heldAnswer;
    QPointer<QTcpSocket> m_heldSocket;
    std::shared_ptr<Session> m_heldSession;
};

#endif // GVTESTSCRIPTEDSMTPSERVER_H
