/*
 * Plays a POP3 server from a list of messages and a few switches that make it misbehave. Each new
 * connection goes to serve(), which greets the client and passes every complete line to answer(),
 * where it is logged and then answered. The state of one session lives in properties on its
 * socket, while messages, switches and logs are shared by all sessions. The switches are read at
 * each command, so a change takes effect from the next one, even in an open session.
 */
#include "gvtestscriptedpop3server.h"

#include "gvtesttlsserver.h"

#include <QCryptographicHash>
#include <QSslSocket>

namespace {

// Going through bare LF first keeps an existing CRLF from becoming CR CR LF. The forced line end
// matters to RETR, which puts the closing dot straight after the text; empty input becomes one
// empty line.
QByteArray crlf(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    if (!text.endsWith("\r\n"))
        text += "\r\n";
    return text;
}

// A line that starts with a dot gets a second one, so the client cannot take it for the end of the
// answer: ".b" goes out as "..b".
QByteArray dotStuffed(const QByteArray& text)
{
    QByteArray out;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('.'))
            out += '.';
        out += line + '\n';
    }
    // Splitting text that ends in a newline yields one empty last piece, and the loop gave that a
    // newline too.
    out.chop(1);
    return out;
}

} // namespace

GVTestScriptedPop3Server::GVTestScriptedPop3Server(QObject* parent)
    : QObject(parent)
    , m_server(new GVTestTlsServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all are taken until null comes
        // back.
        while (QTcpSocket* s = m_server->nextPendingConnection())
            serve(s);
    });
}

GVTestScriptedPop3Server::~GVTestScriptedPop3Server() = default;

void GVTestScriptedPop3Server::setMessages(const QList<QByteArray>& messages)
{
    // UIDs and hidden numbers are kept apart from the messages and stay set when the list is
    // replaced.
    m_messages.clear();
    for (const QByteArray& m : messages)
        m_messages << crlf(m);
}

bool GVTestScriptedPop3Server::start(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
    // Port 0 lets the system choose a free one; port() tells which after this succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

int GVTestScriptedPop3Server::port() const
{
    return m_server->serverPort();
}

int GVTestScriptedPop3Server::count(const QString& command) const
{
    int n = 0;
    // Only the first word counts, in any case: "retr 2" counts for "RETR". Refused commands count
    // too.
    for (const QString& c : m_commands)
        n += c.section(QLatin1Char(' '), 0, 0).compare(command, Qt::CaseInsensitive) == 0;
    return n;
}

void GVTestScriptedPop3Server::serve(QTcpSocket* socket)
{
    ++m_sessions;
    // The socket now belongs to this object rather than to the listening server, and lives until
    // this object is destroyed.
    socket->setParent(this);
    socket->setProperty("user", QString());
    socket->setProperty("authorized", false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // A half-received line stays in the socket until its end arrives, and several lines that
        // came together are answered in order.
        while (socket->canReadLine())
            answer(socket, socket->readLine().trimmed());
    });
    socket->write("+OK scripted POP3 ready\r\n");
}

void GVTestScriptedPop3Server::answer(QTcpSocket* socket, const QByteArray& line)
{
    m_commands << QString::fromLatin1(line);
    // The cast holds only as long as m_server hands out QSslSocket objects. Logging comes before
    // the stall check, so what a client sends into a silent session is still seen.
    m_lines << Line{static_cast<QSslSocket*>(socket)->isEncrypted(), line};
    // A session that stalled stays silent, whatever the client sends next.
    if (socket->property("stalled").toBool())
        return;
    const qsizetype space = line.indexOf(' ');
    const QByteArray command = (space < 0 ? line : line.left(space)).toUpper();
    // Everything after the first space is kept, so a password may contain spaces.
    const QByteArray arg = space < 0 ? QByteArray() : line.mid(space + 1);
    // "TOP 2 0" gives 2. A missing or unreadable number gives 0, which is never a known message.
    const int n = arg.split(' ').value(0).toInt();
    const bool authorized = socket->property("authorized").toBool();
    // What this listing shows: every message but the hidden ones, numbered from 1.
    QList<int> shown;
    // With three messages and number 2 hidden, shown holds 0 and 2, so the client's message 2 is
    // the third one stored.
    for (int i = 0; i < m_messages.size(); ++i) {
        if (!m_hidden.contains(i + 1))
            shown << i;
    }
    const bool known = n >= 1 && n <= shown.size();
    auto message = [this, &shown](int i) -> const QByteArray& { return m_messages.at(shown.at(i - 1)); };
    auto uid = [this, &shown, &message](int i) {
        // The UID is looked up by stored position, so hiding a message does not shift the others.
        // Without a given one, the digest makes equal messages share a UID.
        const QByteArray given = m_uids.value(shown.at(i - 1));
        return given.isEmpty() ? QCryptographicHash::hash(message(i), QCryptographicHash::Md5).toHex() : given;
    };
    QByteArray out;
    if (command == "CAPA") {
        const bool stls = m_stls != Stls::NotOffered && !static_cast<QSslSocket*>(socket)->isEncrypted();
        out = "+OK\r\nUSER\r\n" + QByteArray(m_top ? "TOP\r\n" : "") + QByteArray(m_uidl ? "UIDL\r\n" : "")
              + QByteArray(stls ? "STLS\r\n" : "") + ".\r\n";
    } else if (command == "STLS" && m_stls != Stls::NotOffered && !static_cast<QSslSocket*>(socket)->isEncrypted()) {
        if (m_stls == Stls::Refused) {
            out = "-ERR TLS not available\r\n";
        } else {
            // The go-ahead must leave in plain text before the handshake starts, and nothing may
            // be written in plain after it.
            socket->write("+OK Begin TLS negotiation\r\n");
            GVTestTlsServer::startTls(static_cast<QSslSocket*>(socket));
            return;
        }
    } else if (command == "USER") {
        socket->setProperty("user", QString::fromUtf8(arg));
        out = "+OK\r\n";
    } else if (command == "PASS") {
        if (m_passRefusal.isEmpty() && socket->property("user").toString() == m_user
            && QString::fromUtf8(arg) == m_password) {
            socket->setProperty("authorized", true);
            out = "+OK logged in\r\n";
        } else {
            out = (m_passRefusal.isEmpty() ? QByteArray("-ERR wrong") : m_passRefusal) + "\r\n";
        }
    } else if (command == "QUIT") {
        socket->write("+OK bye\r\n");
        socket->disconnectFromHost();
        return;
    } else if (!authorized) {
        // The branches below need a login; those above work without one.
        out = "-ERR not logged in\r\n";
    } else if (command == "STAT") {
        qsizetype size = 0;
        for (int i = 1; i <= shown.size(); ++i)
            size += message(i).size();
        out = "+OK " + QByteArray::number(shown.size()) + ' ' + QByteArray::number(size) + "\r\n";
    } else if (command == "LIST" || (command == "UIDL" && m_uidl)) {
        auto item = [&](int i) {
            return QByteArray::number(i) + ' '
                   + (command == "LIST" ? QByteArray::number(m_listedSize > 0 ? m_listedSize : message(i).size()) : uid(i));
        };
        // With a number the answer is a single line; without one it is a list closed by a dot,
        // even when the mailbox is empty.
        if (!arg.isEmpty()) {
            out = known ? "+OK " + item(n) + "\r\n" : QByteArray("-ERR no such message\r\n");
        } else {
            out = "+OK\r\n";
            for (int i = 1; i <= shown.size(); ++i)
                out += item(i) + "\r\n";
            out += ".\r\n";
        }
    } else if (command == "RETR" && known) {
        const QByteArray body = dotStuffed(message(n));
        // With m_stallFrom at 2, message 1 is sent whole and message 2 stops half-way.
        if (m_stall && n >= m_stallFrom) {
            socket->setProperty("stalled", true);
            socket->write("+OK " + QByteArray::number(message(n).size()) + " octets\r\n"
                          + body.left(body.size() / 2));
            return;
        }
        out = "+OK\r\n" + body + ".\r\n";
    } else if (command == "TOP" && known && m_top) {
        const QByteArray& m = message(n);
        const qsizetype end = m.indexOf("\r\n\r\n");
        // The 4 keeps the last header's line end and the blank line. Text without a blank line is
        // sent whole.
        out = "+OK\r\n" + dotStuffed(end < 0 ? m : m.left(end + 4)) + ".\r\n";
    } else if (command == "NOOP" || command == "RSET" || (command == "DELE" && known)) {
        // DELE removes nothing, so message numbers stay the same.
        out = "+OK\r\n";
    } else {
        out = "-ERR unknown command\r\n";
    }
    socket->write(out);
}
