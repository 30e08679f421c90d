/*
 * Plays an SMTP server that records what it is sent and can refuse or delay chosen answers. Bytes
 * from a connection collect in its Session, and process() takes complete command lines or a
 * complete message text out of them until only an unfinished piece is left. A finished text is
 * counted, stored in m_received unless refused, announced by textEnded and then answered. One
 * answer can be kept back with holdAnswer(), set before its text ends, and sent later by
 * releaseAnswer(), which also resumes reading.
 */
#include "gvtestscriptedsmtpserver.h"

#include "gvtesttlsserver.h"

#include <QSslSocket>
#include <memory>
#include <utility>

// What one connection needs between two arrivals of data. The read handler shares ownership of it
// with m_heldSession while an answer is held.
struct GVTestScriptedSmtpServer::Session
{
    // Bytes received but not yet used; a command or text may arrive in several pieces.
    QByteArray buffer;
    bool inData = false;
    QByteArray data;
    // The envelope being built; MAIL, RSET and the end of a text each start it afresh.
    Received current;
    QList<QByteArray> held;     // answers to a pipelined envelope, sent when DATA arrives
    int authStep = 0;           // lines of an AUTH exchange still to come
    bool answerHeld = false;    // nothing more is read until the held answer went
};

GVTestScriptedSmtpServer::GVTestScriptedSmtpServer(QObject* parent)
    : QObject(parent)
    , m_server(new GVTestTlsServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection())
            serve(s);
    });
}

GVTestScriptedSmtpServer::~GVTestScriptedSmtpServer() = default;

bool GVTestScriptedSmtpServer::start(const QHostAddress& address)
{
    return m_server->listen(address, 0);
}

QString GVTestScriptedSmtpServer::address() const
{
    const QHostAddress host = m_server->serverAddress();
    // An IPv6 address contains colons itself, so brackets keep the port apart.
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return name + QLatin1Char(':') + QString::number(port());
}

int GVTestScriptedSmtpServer::port() const
{
    return m_server->serverPort();
}

void GVTestScriptedSmtpServer::serve(QTcpSocket* tcp)
{
    auto* socket = static_cast<QSslSocket*>(tcp);
    ++m_sessions;
    auto session = std::make_shared<Session>();
    // The socket deletes itself once the client is gone, which is why the held one is kept in a
    // QPointer.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, session] {
        session->buffer += socket->readAll();
        process(socket, session);
    });
    socket->write("220 peer ESMTP\r\n");
}

// Texts are counted from 1 over all sessions. The answer is given without its line end and is read
// again on release, so it must not be changed while a text is held.
void GVTestScriptedSmtpServer::holdAnswer(int text, const QByteArray& answer)
{
    m_holdText = text;
    m_heldAnswer = answer;
}

void GVTestScriptedSmtpServer::releaseAnswer()
{
    // Both are taken and emptied at once, so a second call does nothing. Nothing is sent either
    // when the client's socket has been deleted meanwhile.
    const std::shared_ptr<Session> session = std::exchange(m_heldSession, nullptr);
    const QPointer<QTcpSocket> socket = std::exchange(m_heldSocket, nullptr);
    if (!session || !socket)
        return;
    session->answerHeld = false;
    socket->write(m_heldAnswer + "\r\n");
    // Commands that came during the hold already sit in the buffer, and no further readyRead need
    // come for them. The flag has to be cleared first, or this would return at once.
    process(socket, session);
}

void GVTestScriptedSmtpServer::process(QTcpSocket* tcp, const std::shared_ptr<Session>& session)
{
    auto* socket = static_cast<QSslSocket*>(tcp);
    Session& s = *session;
    for (;;) {
        if (s.answerHeld)
            return;
        if (s.inData) {
            // A text without lines consists of the closing dot alone. Otherwise, for
            // "Hi\r\n.\r\nQUIT\r\n" end is 2: the text takes 4 bytes with its line end, 7 are
            // removed, and QUIT is left to be read as a command.
            const qsizetype end = s.buffer.startsWith(".\r\n") ? 0 : s.buffer.indexOf("\r\n.\r\n");
            if (end < 0)
                return;
            s.data += s.buffer.left(end == 0 ? 0 : end + 2);
            s.buffer.remove(0, end == 0 ? 3 : end + 5);
            s.inData = false;
            QByteArray text;
            // Undoes the client's dot doubling, so "..b" is stored as ".b". The chop removes the
            // newline added after the last piece.
            for (const QByteArray& line : s.data.split('\n'))
                text += (line.startsWith('.') ? line.mid(1) : line) + '\n';
            text.chop(1);
            s.current.data = text;
            // Refused texts count as well. The held text goes by its answer alone: one that starts
            // with 250 is stored right away, before the release, and the header check is skipped.
            const bool held = ++m_texts == m_holdText;
            const bool refused = held ? !m_heldAnswer.startsWith("250")
                                      : !m_rejectHeader.isEmpty()
                                            && text.left(text.indexOf("\r\n\r\n") + 2).contains(m_rejectHeader + "\r\n");
            if (!refused)
                m_received << s.current;
            s.current = Received();
            s.data.clear();
            // Sent before the client has its answer. A directly connected slot cannot release this
            // text yet, because the held session is set only below.
            emit textEnded(m_texts);
            if (held) {
                s.answerHeld = true;
                m_heldSocket = socket;
                m_heldSession = session;
                return;
            }
            socket->write(refused ? "554 5.7.1 Message refused\r\n" : "250 OK queued\r\n");
            continue;
        }
        const qsizetype eol = s.buffer.indexOf("\r\n");
        if (eol < 0)
            return;
        const QByteArray line = s.buffer.left(eol);
        s.buffer.remove(0, eol + 2);
        m_lines << Line{socket->isEncrypted(), line};
        // These lines are logged in m_lines but not in m_commands. LOGIN without a first response
        // starts at 2: the first line brings another prompt, the second the success. Whatever they
        // contain is accepted.
        if (s.authStep > 0) {
            // A PLAIN response, or LOGIN's user name and then password.
            --s.authStep;
            socket->write(s.authStep > 0 ? "334 UGFzc3dvcmQ6\r\n" : "235 2.7.0 Authentication successful\r\n");
            continue;
        }
        // Four letters are enough to tell the commands apart, so STARTTLS appears as "STAR" in
        // m_commands and is compared in full below.
        const QByteArray verb = line.left(4).toUpper();
        m_commands << QString::fromLatin1(verb);
        // Without PIPELINING a client waits for each answer: nothing may follow in the same breath.
        if (!m_pipelining && !s.buffer.isEmpty())
            ++m_unasked;
        const QByteArray arg = line.mid(line.indexOf(':') + 1).trimmed();
        // "RCPT TO:<ann> X=1" leaves "<ann> X=1", where the bracket at 4 gives 3 characters,
        // "ann". An empty sender "<>" gives empty text.
        const QByteArray address = arg.mid(1, arg.indexOf('>') - 1);
        QByteArray answer;
        if (verb == "EHLO") {
            answer = "250-peer\r\n";
            if (m_pipelining)
                answer += "250-PIPELINING\r\n";
            if (m_startTls != StartTls::NotOffered && !socket->isEncrypted())
                answer += "250-STARTTLS\r\n";
            if (m_auth)
                answer += "250-AUTH PLAIN LOGIN\r\n";
            // A space after the code ends the reply, so this unconditional line has to stay last.
            answer += "250 SIZE 10000000\r\n";
        } else if (verb == "STAR" && line.toUpper() == "STARTTLS" && m_startTls != StartTls::NotOffered
                   && !socket->isEncrypted()) {
            if (m_startTls == StartTls::Refused454) {
                answer = "454 4.7.0 TLS not available due to temporary reason\r\n";
            } else if (m_startTls == StartTls::Refused502) {
                answer = "502 5.5.1 Command not implemented\r\n";
            } else {
                socket->write("220 2.0.0 Ready to start TLS\r\n");
                // Plain bytes sent ahead of the handshake must not be read as commands that came
                // inside TLS.
                s.buffer.clear();
                GVTestTlsServer::startTls(socket);
                continue;
            }
        } else if (verb == "AUTH" && m_auth) {
            const QList<QByteArray> words = line.split(' ');
            const QByteArray mechanism = words.value(1).toUpper();
            // A response sent along with the command saves one line: PLAIN is then done at once,
            // and LOGIN waits for one line instead of two.
            const bool initial = words.size() > 2;
            if (mechanism == "PLAIN") {
                s.authStep = initial ? 0 : 1;
                answer = initial ? "235 2.7.0 Authentication successful\r\n" : "334 \r\n";
            } else if (mechanism == "LOGIN") {
                s.authStep = initial ? 1 : 2;
                answer = initial ? "334 UGFzc3dvcmQ6\r\n" : "334 VXNlcm5hbWU6\r\n";
            } else {
                answer = "504 5.5.4 Unrecognized authentication type\r\n";
            }
        } else if (verb == "MAIL") {
            s.current = Received();
            s.current.sender = address;
            answer = "250 OK\r\n";
        } else if (verb == "RCPT") {
            // Compared in lower case, so m_reject must be lower case to match. A refused recipient
            // is not recorded, and DATA fails when none is left.
            if (!m_reject.isEmpty() && address.toLower() == m_reject) {
                answer = "550 5.1.1 Recipient address rejected\r\n";
            } else {
                s.current.recipients << address;
                answer = "250 OK\r\n";
            }
        } else if (verb == "DATA") {
            answer = s.current.recipients.isEmpty() ? "554 No valid recipients\r\n" : "354 Go ahead\r\n";
            // Text is expected only after 354; otherwise the next line is read as a command.
            s.inData = answer.startsWith("354");
        } else if (verb == "RSET") {
            s.current = Received();
            answer = "250 OK\r\n";
        } else if (verb == "QUIT") {
            socket->write("221 Bye\r\n");
            socket->disconnectFromHost();
            return;
        } else if (verb == "NOOP") {
            answer = "250 OK\r\n";
        } else {
            answer = "502 Command not implemented\r\n";
        }
        // A pipelined envelope is answered only when its DATA has come: a client that waits for
        // the answer to MAIL before sending the rest waits in vain.
        if (m_pipelining && (verb == "MAIL" || verb == "RCPT")) {
            s.held << answer;
            continue;
        }
        // Held answers go first and in order, since the client matches them to its commands by
        // position: MAIL, a good RCPT, a refused one and DATA bring 250, 250, 550 and 354.
        for (const QByteArray& h : std::as_const(s.held))
            socket->write(h);
        s.held.clear();
        socket->write(answer);
    }
}
