#include "gvmailworker.h"

#include "gvmail.h"
#include "gvmailcompressor.h"
#include "gvmailmime.h"
#include "gvmailsocket.h"
#include "gvmailtesting.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vmime/net/smtp/SMTPCommand.hpp>
#include <vmime/net/smtp/SMTPConnection.hpp>
#include <vmime/net/smtp/SMTPExceptions.hpp>
#include <vmime/net/smtp/SMTPResponse.hpp>
#include <vmime/net/smtp/SMTPTransport.hpp>
#include <vmime/net/pop3/POP3Command.hpp>
#include <vmime/net/pop3/POP3Connection.hpp>
#include <vmime/net/pop3/POP3Response.hpp>
#include <vmime/net/pop3/POP3Store.hpp>
#include <vmime/security/cert/defaultCertificateVerifier.hpp>
#include <vmime/security/sasl/defaultSASLAuthenticator.hpp>

using GVMailMime::fromStd;
using GVMailMime::toStd;

Q_LOGGING_CATEGORY(lcGvMailWorker, "gv.mail")

namespace {

// An SMTP session stays open this long after its last message: a caller that sends the next
// message on hearing of the last one (the outbox, a mailing) goes on in the same session.
constexpr int smtpLingerMs = 1000;

// The longest UIDL a receiver's record keeps.
constexpr int maxUidLength = 200;
// How often a round tells its progress.
constexpr int progressMs = 200;
// The most memory a server's stated message size reserves ahead.
constexpr size_t maxReserve = 256u * 1024 * 1024;

// Stops a blocked vmime call when the server is silent too long or the client goes away.
class TimeoutHandler : public vmime::net::timeoutHandler
{
public:
    explicit TimeoutHandler(std::shared_ptr<GVMailShared> shared)
        : m_shared(std::move(shared))
    {
        m_timer.start();
    }
    bool isTimeOut() override { return m_shared->cut() || m_timer.elapsed() >= m_shared->timeoutMs; }
    void resetTimeOut() override { m_timer.restart(); }
    bool handleTimeOut() override
    {
        if (!m_shared->cut())
            m_shared->timedOut = true;
        return false;
    }

private:
    std::shared_ptr<GVMailShared> m_shared;
    QElapsedTimer m_timer;
};

class TimeoutFactory : public vmime::net::timeoutHandlerFactory
{
public:
    explicit TimeoutFactory(std::shared_ptr<GVMailShared> shared)
        : m_shared(std::move(shared))
    {
    }
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override
    {
        return vmime::make_shared<TimeoutHandler>(m_shared);
    }

private:
    std::shared_ptr<GVMailShared> m_shared;
};

// The server's refusal of one message (its envelope or its text) on a session that works.
class MessageRefusal : public vmime::net::smtp::SMTPCommandError
{
public:
    using SMTPCommandError::SMTPCommandError;
};

// A mail transaction on an open SMTP session is its envelope (MAIL, RCPT for each recipient,
// DATA), then its dot-stuffed text. vmime's own send() starts every further message of a session
// with a RSET, a round trip that a session ended by a completed transaction does not need; any
// failure drops the session, so the next message always starts clean. The envelope goes first,
// while the client still composes the text; size is 0 where the text is not known yet.
[[noreturn]] void refuse(const vmime::shared_ptr<vmime::net::smtp::SMTPCommand>& command,
                         const vmime::shared_ptr<vmime::net::smtp::SMTPResponse>& resp)
{
    // 421: the server is closing the session, whatever the message.
    if (resp->getCode() == 421)
        throw vmime::net::smtp::SMTPCommandError(command->getText(), resp->getText(), resp->getCode(),
                                                 resp->getEnhancedCode());
    throw MessageRefusal(command->getText(), resp->getText(), resp->getCode(), resp->getEnhancedCode());
}

void startTransaction(vmime::net::smtp::SMTPConnection& conn, const QByteArray& sender,
                      const QList<QByteArray>& recipients, qsizetype size)
{
    using namespace vmime::net::smtp;
    bool nonAscii = std::any_of(sender.begin(), sender.end(), [](char c) { return uchar(c) >= 0x80; });
    for (const QByteArray& r : recipients)
        nonAscii = nonAscii || std::any_of(r.begin(), r.end(), [](char c) { return uchar(c) >= 0x80; });
    const bool utf8 = nonAscii && conn.hasExtension("SMTPUTF8");
    const auto mailbox = [](const QByteArray& a) { return vmime::mailbox(vmime::emailAddress(toStd(a))); };

    std::vector<vmime::shared_ptr<SMTPCommand>> commands;
    commands.push_back(size > 0 && conn.hasExtension("SIZE") ? SMTPCommand::MAIL(mailbox(sender), utf8, size_t(size))
                                                             : SMTPCommand::MAIL(mailbox(sender), utf8));
    for (const QByteArray& r : recipients)
        commands.push_back(SMTPCommand::RCPT(mailbox(r), utf8));
    commands.push_back(SMTPCommand::DATA());
    // MAIL wants 250, RCPT 250 or 251 (forwarded), DATA 354 (go ahead).
    const auto acceptable = [&commands](size_t i, int code) {
        if (i == 0)
            return code == 250;
        if (i + 1 < commands.size())
            return code == 250 || code == 251;
        return code == 354;
    };
    if (conn.hasExtension("PIPELINING")) {
        // The whole envelope in one write; the answers are read in order after it.
        for (const auto& c : commands)
            conn.sendRequest(c);
        size_t failed = commands.size();
        vmime::shared_ptr<SMTPResponse> refusal;
        for (size_t i = 0; i < commands.size(); ++i) {
            const auto resp = conn.readResponse();
            if (!refusal && !acceptable(i, resp->getCode())) {
                failed = i;
                refusal = resp;
            }
        }
        if (refusal)
            refuse(commands[failed], refusal);
    } else {
        for (size_t i = 0; i < commands.size(); ++i) {
            conn.sendRequest(commands[i]);
            const auto resp = conn.readResponse();
            if (!acceptable(i, resp->getCode()))
                refuse(commands[i], resp);
        }
    }
}

// The line that ends the text: the server takes the message once it answers it. Not sent once
// the client ends; once sent, its answer is waited for also when the client ends meanwhile
// (within the time-out): the server may have taken the message, and only its answer tells.
void endText(vmime::net::smtp::SMTPConnection& conn, GVMailShared& shared)
{
    using namespace vmime::net::smtp;
    shared.answering = true;
    const auto answered = qScopeGuard([&shared] { shared.answering = false; });
    // After answering is set: a client ending from here on waits for the answer.
    if (shared.ending)
        throw vmime::exceptions::operation_cancelled();
    conn.getSocket()->sendRaw(reinterpret_cast<const vmime::byte_t*>("\r\n.\r\n"), 5);
    const auto resp = conn.readResponse();
    if (resp->getCode() != 250)
        refuse(SMTPCommand::createCommand("DATA"), resp);
}

// The text; ended unless held (then endText() ends it, or the session is dropped and the server
// discards it).
void sendText(vmime::net::smtp::SMTPConnection& conn, const QByteArray& data, bool held, GVMailShared& shared)
{
    using namespace vmime::net::smtp;
    // A line starting with a dot gets a second one; the socket gathers the pieces into one write.
    const auto socket = conn.getSocket();
    const auto out = [&socket](const char* p, qsizetype n) {
        if (n > 0)
            socket->sendRaw(reinterpret_cast<const vmime::byte_t*>(p), size_t(n));
    };
    qsizetype from = 0;
    if (data.startsWith('.'))
        out(".", 1);
    for (qsizetype at = data.indexOf("\n."); at >= 0; at = data.indexOf("\n.", at + 1)) {
        out(data.constData() + from, at + 1 - from);
        out(".", 1);
        from = at + 1;
    }
    out(data.constData() + from, data.size() - from);
    if (!held)
        endText(conn, shared);
}

// TLS peers are checked against the system's certificate authorities.
vmime::shared_ptr<vmime::security::cert::X509Certificate> importCertificate(const QByteArray& der)
{
    try {
        return vmime::security::cert::X509Certificate::import(reinterpret_cast<const vmime::byte_t*>(der.constData()),
                                                              size_t(der.size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

vmime::shared_ptr<vmime::security::cert::certificateVerifier> certificateVerifier()
{
    using Roots = std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>>;
    static Roots roots;
    static vmime::shared_ptr<vmime::security::cert::defaultCertificateVerifier> verifier;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates()) {
            if (auto cert = importCertificate(c.toDer()))
                roots.push_back(cert);
        }
        verifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
        verifier->setX509RootCAs(roots);
    });
    const QList<QByteArray> extra = GVMailTesting::trustedCertificates();
    if (extra.isEmpty())
        return verifier;
    Roots all = roots;
    for (const QByteArray& pem : extra) {
        for (const QSslCertificate& c : QSslCertificate::fromData(pem)) {
            if (auto cert = importCertificate(c.toDer()))
                all.push_back(cert);
        }
    }
    auto withExtra = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
    withExtra->setX509RootCAs(all);
    return withExtra;
}

// A login withheld because the connection is not encrypted. Not one of the library's exceptions,
// which its sessions catch and copy as their base type.
class LoginWithheld : public std::runtime_error
{
public:
    LoginWithheld(const char* command, bool offered)
        : std::runtime_error("login withheld from an unencrypted connection")
        , command(command)
        , offered(offered)
    {
    }
    const char* command;    // STARTTLS or STLS
    bool offered;           // the server offered it (and then refused or failed it)
};

// Hands the account's credentials to a session only where they may go: inside TLS, or where the
// endpoint allows plain text. Asked before any mechanism is named to the server and before USER.
class GuardedAuthenticator : public vmime::security::sasl::defaultSASLAuthenticator
{
public:
    explicit GuardedAuthenticator(const GVMailEndpoint& endpoint)
        : m_allowed(endpoint.plainLoginAllowed())
    {
    }

    const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> getAcceptableMechanisms(
        const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>>& available,
        vmime::shared_ptr<vmime::security::sasl::SASLMechanism> suggested) const override
    {
        check();
        return defaultSASLAuthenticator::getAcceptableMechanisms(available, suggested);
    }
    const vmime::string getUsername() const override
    {
        check();
        return defaultSASLAuthenticator::getUsername();
    }
    const vmime::string getPassword() const override
    {
        check();
        return defaultSASLAuthenticator::getPassword();
    }

private:
    void check() const
    {
        if (m_allowed)
            return;
        const auto service = getService().lock();
        if (service && service->isSecuredConnection())
            return;
        if (const auto smtp = vmime::dynamicCast<vmime::net::smtp::SMTPTransport>(service)) {
            const auto conn = smtp->getConnection();
            throw LoginWithheld("STARTTLS", conn && conn->hasExtension("STARTTLS"));
        }
        bool offered = false;
        if (const auto pop3 = vmime::dynamicCast<vmime::net::pop3::POP3Store>(service)) {
            try {
                if (const auto conn = pop3->getConnection()) {
                    vmime::net::pop3::POP3Command::CAPA()->send(conn);
                    const auto capa = vmime::net::pop3::POP3Response::readMultilineResponse(conn);
                    for (size_t i = 0; capa->isSuccess() && i < capa->getLineCount(); ++i)
                        offered = offered || QByteArray::fromStdString(capa->getLineAt(i)).trimmed().toUpper() == "STLS";
                }
            } catch (const std::exception&) {
            }
        }
        throw LoginWithheld("STLS", offered);
    }

    bool m_allowed;
};

// One message as RETR gave it: its text, the SHA-1 of the text without the line break before the
// closing dot (as records made before have it), and for a large message its compressed form.
struct Retrieved
{
    QByteArray text;
    QByteArray digest;
    QByteArray compressed;      // empty: not made while reading
};

// RETR of one message, read straight from the session's socket (vmime's chain of filtering
// streams takes a large message byte by byte): the text dot-unstuffed, up to and with the line
// break before the closing dot. The digest is taken and a large text compressed while the rest is
// still arriving. Throws what the library throws.
Retrieved retrieve(vmime::net::pop3::POP3Store& store, size_t number, size_t sizeHint)
{
    const auto conn = store.getConnection();
    if (!conn)
        throw vmime::exceptions::not_connected();
    vmime::net::pop3::POP3Command::RETR(number)->send(conn);
    const auto socket = conn->getSocket();
    const auto handler = conn->getTimeoutHandler();
    if (handler)
        handler->resetTimeOut();
    Retrieved r;
    QByteArray& out = r.text;
    out.reserve(qsizetype(std::min(sizeHint, maxReserve)) + 64);
    std::unique_ptr<GVMailCompressor> compressor;
    if (qsizetype(sizeHint) >= GVMailCompressor::minimumSize)
        compressor = std::make_unique<GVMailCompressor>(out.data(), out.capacity());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qsizetype hashed = 0;
    // Text added: the digest follows it two bytes behind (they may be the closing line break).
    const auto add = [&](const char* from, qsizetype n) {
        // The buffer is about to move: compressing as it arrives ends, the message does it whole.
        if (compressor && out.size() + n > out.capacity())
            compressor.reset();
        out.append(from, n);
        if (out.size() - 2 > hashed) {
            hash.addData(QByteArrayView(out.constData() + hashed, out.size() - 2 - hashed));
            hashed = out.size() - 2;
        }
        if (compressor)
            compressor->grown(out.size());
    };
    const auto done = [&]() -> Retrieved {
        const qsizetype textEnd = out.endsWith("\r\n") ? out.size() - 2 : out.size();
        hash.addData(QByteArrayView(out.constData() + hashed, textEnd - hashed));
        r.digest = hash.result();
        if (compressor)
            r.compressed = compressor->finish(out.size());
        compressor.reset();
        return std::move(r);
    };
    QByteArray status;          // the status line, until its end came
    bool statusDone = false;
    bool lineStart = true;      // the next byte starts a line
    QByteArray carry;           // a line's leading dot and what follows, too short to tell
    std::vector<char> chunk(256 * 1024);
    for (;;) {
        const size_t n = socket->receiveRaw(reinterpret_cast<vmime::byte_t*>(chunk.data()), chunk.size());
        if (n == 0) {
            if (handler && handler->isTimeOut()) {
                if (!handler->handleTimeOut())
                    throw vmime::exceptions::operation_timed_out();
                handler->resetTimeOut();
            }
            if (socket->getStatus() & vmime::net::socket::STATUS_WANT_WRITE)
                socket->waitForWrite();
            else
                socket->waitForRead();
            continue;
        }
        if (handler)
            handler->resetTimeOut();
        const char* p = chunk.data();
        const char* end = p + n;
        if (!statusDone) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            status.append(p, eol ? eol + 1 - p : end - p);
            if (!eol)
                continue;
            if (!status.startsWith("+OK"))
                throw vmime::exceptions::command_error("RETR", status.trimmed().toStdString());
            statusDone = true;
            p = eol + 1;
        }
        QByteArray joined;
        if (!carry.isEmpty()) {
            joined = carry + QByteArray::fromRawData(p, end - p);
            carry.clear();
            p = joined.constData();
            end = p + joined.size();
        }
        while (p < end) {
            if (lineStart && *p == '.') {
                // ".\r\n" ends the text; any other line starting with a dot lost one to stuffing.
                if (end - p < 3 && !(end - p == 2 && p[1] == '\n')) {
                    carry = QByteArray(p, end - p);
                    break;
                }
                if (p[1] == '\n' || (p[1] == '\r' && p[2] == '\n')) {
                    return done();
                }
                ++p;
            }
            // Up to the next line that starts with a dot, copied as it is.
            const char* next = static_cast<const char*>(::memmem(p, size_t(end - p), "\n.", 2));
            if (!next) {
                add(p, end - p);
                lineStart = end[-1] == '\n';
                break;
            }
            add(p, next + 1 - p);
            p = next + 1;
            lineStart = true;
        }
    }
}

// Only the command's name: arguments may carry addresses or credentials.
QString commandName(const std::string& command)
{
    QString name;
    for (const QChar c : QString::fromStdString(command)) {
        if (!(c.isUpper() || c == QLatin1Char(' ')))
            break;
        name += c;
    }
    return name.trimmed();
}

// What a server answered, as a short printable excerpt: a peer sending garbage gets no raw bytes
// into a message box.
QString responseText(const std::string& response)
{
    constexpr int maxLength = 120;
    QString text;
    bool skipped = false;
    for (const QChar c : QString::fromUtf8(fromStd(response)).simplified()) {
        if (c.isPrint() && c != QChar::ReplacementCharacter && c.category() != QChar::Other_PrivateUse) {
            if (skipped && !text.endsWith(QLatin1Char('?')))
                text += QLatin1Char('?');
            skipped = false;
            text += c;
        } else {
            skipped = true;
        }
    }
    if (skipped && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('?');
    if (text.size() > maxLength)
        text = text.left(maxLength - 1).trimmed() + QChar(0x2026);
    return text;
}

} // namespace

GVMailEndpoint GVMailEndpoint::fromText(const QString& text, bool pop3)
{
    const QString plain = pop3 ? QStringLiteral("pop3") : QStringLiteral("smtp");
    const QString secure = pop3 ? QStringLiteral("pop3s") : QStringLiteral("smtps");
    QString t = text.trimmed();
    if (!t.contains(QLatin1String("://")))
        t = plain + QLatin1String("://") + t;
    const QUrl url(t);
    GVMailEndpoint e;
    e.protocol = url.scheme().toLower() == secure ? secure : plain;
    e.plainChosen = text.trimmed().startsWith(plain + QLatin1String("://"), Qt::CaseInsensitive);
    e.host = url.host();
    e.port = url.port(e.protocol == secure ? (pop3 ? 995 : 465) : (pop3 ? 110 : 25));
    e.user = url.userName();
    e.password = url.password();
    return e;
}

QString GVMailEndpoint::display() const
{
    // An IPv6 address in brackets, as an account names it: the text can be typed in as shown.
    const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return name + QLatin1Char(':') + QString::number(port);
}

bool GVMailEndpoint::implicitTls() const
{
    return protocol.endsWith(QLatin1Char('s'));
}

bool GVMailEndpoint::plainLoginAllowed() const
{
    if (plainChosen)
        return true;
    if (!GVMailTesting::loopbackExempt())
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString GVMailEndpoint::mask(const QString& text) const
{
    if (password.isEmpty())
        return text;
    const QByteArray pw = password.toUtf8();
    const QByteArray u = user.toUtf8();
    QStringList forms;
    // A very short password as typed would hide ordinary words; its encoded forms are long enough.
    if (password.size() >= 3) {
        forms << password;
        if (password.simplified() != password && password.simplified().size() >= 3)
            forms << password.simplified();
    }
    forms << QString::fromLatin1(pw.toBase64())
          << QString::fromLatin1((QByteArray(1, '\0') + u + '\0' + pw).toBase64())
          << QString::fromLatin1((u + '\0' + u + '\0' + pw).toBase64());
    // The longest first, so that no part of a longer form is left beside its mask.
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString out = text;
    for (const QString& f : std::as_const(forms))
        out.replace(f, QLatin1String("***"), Qt::CaseInsensitive);
    return out;
}

GVMailDelivery::~GVMailDelivery()
{
    delete mail;
}

GVMail* GVMailDelivery::take()
{
    GVMail* m = mail;
    mail = nullptr;
    return m;
}

struct GVMailWorker::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared;
    QTimer* idle = nullptr;     // ends an SMTP session left idle (worker thread)
    // The message whose envelope begin() sent: whether the server now waits for its text, or
    // why the envelope failed (told with that message).
    quint64 begun = 0;
    bool begunOpen = false;
    QString beginFailure;
    bool beginSessionFailed = false;
    // A failed session fails the messages queued when it failed as well, at once: trying each
    // again would make every one of them wait for a server that is not there.
    quint64 failedThrough = 0;
    QString sessionFailure;
    // The message whose text waits for its end (finish()), and what was handed over meanwhile.
    quint64 held = 0;
    QString heldLabel;
    QList<GVSmtpJob> behind;
    // The last message ended with its session failing: a message held behind it goes only if it
    // is let go, so it opens no session of its own until then (its pass ends with that failure).
    bool sessionDown = false;
    bool heldUnstarted = false;
    GVSmtpJob heldJob;

    // SMTP servers ("name:port") that did not offer STARTTLS when last asked, shared by the
    // process's clients: asking again at every connection would only cost two more exchanges.
    // Remembered for a minute only, so a server that starts offering it is soon asked again.
    static QHash<QString, QDeadlineTimer>& withoutStartTls()
    {
        static QHash<QString, QDeadlineTimer> servers;
        return servers;
    }
    static std::mutex& startTlsMutex()
    {
        static std::mutex m;
        return m;
    }
    bool noStartTls() const
    {
        const std::lock_guard<std::mutex> lock(startTlsMutex());
        const auto it = withoutStartTls().constFind(endpoint.display());
        return it != withoutStartTls().cend() && !it->hasExpired();
    }
    void setNoStartTls(bool none) const
    {
        const std::lock_guard<std::mutex> lock(startTlsMutex());
        if (none)
            withoutStartTls().insert(endpoint.display(), QDeadlineTimer(60000));
        else
            withoutStartTls().remove(endpoint.display());
    }
    vmime::shared_ptr<vmime::net::session> session;
    vmime::shared_ptr<vmime::net::transport> transport;

    // STARTTLS whenever the server offers it unless skipStartTls; smtps/pop3s are secured from the start.
    template <class Service>
    void prepare(const vmime::shared_ptr<Service>& service, bool needAuth, bool skipStartTls = false)
    {
        service->setProperty("server.address", endpoint.host.toStdString());
        service->setProperty("server.port", endpoint.port);
        service->setProperty("connection.tls", !endpoint.implicitTls() && !skipStartTls);
        service->setProperty("connection.tls.required", false);
        service->setProperty("options.need-authentication", needAuth);
        service->setProperty("options.sasl", true);
        service->setProperty("options.sasl.fallback", true);
        if (needAuth) {
            service->setProperty("auth.username", toStd(endpoint.user.toUtf8()));
            service->setProperty("auth.password", toStd(endpoint.password.toUtf8()));
        }
        service->setTimeoutHandlerFactory(vmime::make_shared<TimeoutFactory>(shared));
        service->setSocketFactory(GVMailSocket::factory());
        service->setCertificateVerifier(certificateVerifier());
    }

    vmime::utility::url url() const
    {
        return vmime::utility::url(endpoint.protocol.toStdString(), endpoint.host.toStdString(),
                                   vmime::port_t(endpoint.port));
    }

    // Connects the SMTP session unless it is open; throws what the library throws.
    void openSmtp(GVMailWorker* q)
    {
        if (transport && transport->isConnected())
            return;
        closeTransport();
        emit q->status(QStringLiteral("Łączenie z serwerem %1").arg(endpoint.display()));
        if (!session)
            session = vmime::net::session::create();
        const bool needAuth = !endpoint.user.isEmpty();
        // A server that offered no STARTTLS within the last minute is not asked again, unless a
        // password is to be sent: a login never goes out in the clear on the strength of the memory.
        const bool skipped = !endpoint.implicitTls() && !needAuth && noStartTls();
        transport = session->getTransport(url(), vmime::make_shared<GuardedAuthenticator>(endpoint));
        prepare(transport, needAuth, skipped);
        transport->connect();
        if (endpoint.implicitTls() || transport->isSecuredConnection())
            return;
        const auto smtp = vmime::dynamicCast<vmime::net::smtp::SMTPTransport>(transport);
        const bool offered = smtp && smtp->getConnection() && smtp->getConnection()->hasExtension("STARTTLS");
        setNoStartTls(!offered);
        // Another server on the same address since it was remembered (or the same one changed):
        // nothing has been sent yet, so connect again and secure the session.
        if (offered && skipped) {
            closeTransport();
            openSmtp(q);
        }
    }

    // Opens the session if need be and sends a message's envelope; size 0 where the text is not
    // known yet. Throws what the library throws.
    void startMessage(GVMailWorker* q, const QString& label, const QString& sender, const QStringList& recipients,
                      qsizetype size)
    {
        openSmtp(q);
        emit q->status(QStringLiteral("Wysyłanie wiadomości %1").arg(label));
        QList<QByteArray> to;
        for (const QString& r : recipients)
            to << r.toUtf8();
        startTransaction(connection(), sender.toUtf8(), to, size);
    }

    vmime::net::smtp::SMTPConnection& connection()
    {
        const auto smtp = vmime::dynamicCast<vmime::net::smtp::SMTPTransport>(transport);
        if (!smtp || !smtp->getConnection())
            throw vmime::exceptions::not_connected();
        return *smtp->getConnection();
    }

    // A session that failed half-way is not trusted for the next message; ending it waits for
    // nothing more from the peer (a transaction left without its text is discarded by the server).
    void dropTransport()
    {
        shared->dropping = true;
        closeTransport();
        shared->dropping = false;
    }

    void closeTransport()
    {
        if (transport) {
            try {
                if (transport->isConnected())
                    transport->disconnect();
            } catch (const std::exception&) {
            }
        }
        transport.reset();
    }

    // Notes a failure that ended the session, for the messages queued behind it.
    bool noteFailure(const std::exception& e, const QString& text)
    {
        if (dynamic_cast<const MessageRefusal*>(&e) || shared->abort || shared->ending)
            return false;
        failedThrough = shared->lastQueued;
        sessionFailure = text;
        return true;
    }

    QString describe(const std::exception& e) const
    {
        const QString server = endpoint.display();
        if (shared->abort || (shared->ending && !dynamic_cast<const MessageRefusal*>(&e)))
            return QStringLiteral("Przerwano połączenie z serwerem %1.").arg(server);
        if (const auto* w = dynamic_cast<const LoginWithheld*>(&e)) {
            if (w->offered)
                return QStringLiteral("Serwer %1 nie nawiązał połączenia szyfrowanego (odmówił %2), więc hasło nie "
                                      "zostało wysłane.")
                    .arg(server, QLatin1String(w->command));
            return QStringLiteral("Serwer %1 nie oferuje połączenia szyfrowanego, więc hasło nie zostało wysłane. "
                                  "Serwer bez szyfrowania można wybrać w koncie świadomie, wpisując %2://%1.")
                .arg(server, endpoint.protocol);
        }
        if (shared->timedOut || dynamic_cast<const vmime::exceptions::operation_timed_out*>(&e))
            return QStringLiteral("Serwer %1 nie odpowiada: minął czas oczekiwania (%2 s).")
                .arg(server).arg((shared->timeoutMs + 999) / 1000);
        if (const auto* a = dynamic_cast<const vmime::exceptions::authentication_error*>(&e))
            return QStringLiteral("Serwer %1 nie przyjął logowania: %2").arg(server, responseText(a->response()));
        if (dynamic_cast<const vmime::exceptions::authentication_exception*>(&e))
            return QStringLiteral("Serwer %1 nie przyjął logowania.").arg(server);
        if (const auto* c = dynamic_cast<const vmime::exceptions::command_error*>(&e))
            return QStringLiteral("Serwer %1 odrzucił polecenie %2: %3")
                .arg(server, commandName(c->command()), responseText(c->response()));
        if (const auto* g = dynamic_cast<const vmime::exceptions::connection_greeting_error*>(&e))
            return QStringLiteral("Serwer %1 nie przyjął połączenia: %2").arg(server, responseText(g->response()));
        // The library's own wording is English: it goes to the trace, the user reads Polish.
        qCWarning(lcGvMailWorker, "%s: %s", qPrintable(server), qPrintable(endpoint.mask(QString::fromLocal8Bit(e.what()))));
        if (dynamic_cast<const vmime::exceptions::tls_exception*>(&e)
            || dynamic_cast<const vmime::security::cert::certificateException*>(&e))
            return QStringLiteral("Nie udało się zabezpieczyć połączenia z serwerem %1 (certyfikat serwera nie jest "
                                  "zaufany albo serwer nie obsługuje szyfrowania)")
                .arg(server);
        if (dynamic_cast<const vmime::exceptions::socket_exception*>(&e))
            return QStringLiteral("Brak połączenia z serwerem %1 (serwer nie działa albo jest nieosiągalny)").arg(server);
        return QStringLiteral("Błąd połączenia z serwerem %1").arg(server);
    }
};

GVMailWorker::GVMailWorker(const GVMailEndpoint& endpoint, std::shared_ptr<GVMailShared> shared)
    : d(std::make_unique<Private>())
{
    d->endpoint = endpoint;
    d->shared = std::move(shared);
}

GVMailWorker::~GVMailWorker()
{
    d->closeTransport();
}

int GVMailWorker::configuredTimeoutMs()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QCoreApplication::organizationName().isEmpty()
                                 ? QStringLiteral("GV") : QCoreApplication::organizationName(),
                             QCoreApplication::applicationName().isEmpty()
                                 ? QStringLiteral("gvcrm") : QCoreApplication::applicationName());
    bool ok = false;
    const int seconds = settings.value(QStringLiteral("/GVCRM/SETTINGS/MAIL:TIMEOUT")).toInt(&ok);
    return (ok && seconds > 0 ? seconds : 60) * 1000;
}

void GVMailWorker::begin(quint64 id, const QString& label, const QString& sender, const QStringList& recipients)
{
    // Behind a held message its send() starts it.
    if (d->held)
        return;
    if (d->idle)
        d->idle->stop();
    d->begun = id;
    d->begunOpen = false;
    d->beginFailure.clear();
    d->beginSessionFailed = false;
    if (d->shared->abort || d->shared->ending || id <= d->failedThrough || d->sessionDown)
        return;     // told by send(), or started when its turn comes
    d->shared->timedOut = false;
    try {
        d->startMessage(this, label, sender, recipients, 0);
        d->begunOpen = true;
    } catch (const std::exception& e) {
        d->beginFailure = d->describe(e);
        d->beginSessionFailed = d->noteFailure(e, d->beginFailure);
        d->dropTransport();
    }
}

void GVMailWorker::send(const GVSmtpJob& job)
{
    if (d->held) {
        d->behind << job;
        return;
    }
    if (d->idle)
        d->idle->stop();
    const bool begun = d->begun == job.id;
    const bool open = begun && d->begunOpen;
    const QString beginFailure = begun ? d->beginFailure : QString();
    bool sessionFailed = begun && d->beginSessionFailed;
    d->begun = 0;
    d->begunOpen = false;
    d->beginFailure.clear();
    d->beginSessionFailed = false;
    QString failure = job.refusal;
    if (failure.isEmpty() && !beginFailure.isEmpty())
        failure = QStringLiteral("Nie wysłano wiadomości %1. %2").arg(job.label, beginFailure);
    else
        sessionFailed = false;
    if (failure.isEmpty() && job.id <= d->failedThrough) {
        failure = QStringLiteral("Nie wysłano wiadomości %1. %2").arg(job.label, d->sessionFailure);
        sessionFailed = true;
    }
    if (failure.isEmpty() && (d->shared->abort || d->shared->ending))
        failure = QStringLiteral("Przerwano połączenie z serwerem %1.").arg(d->endpoint.display());
    if (failure.isEmpty() && job.held && !open && d->sessionDown) {
        d->held = job.id;
        d->heldLabel = job.label;
        d->heldUnstarted = true;
        d->heldJob = job;
        return;
    }
    if (failure.isEmpty()) {
        d->shared->timedOut = false;
        try {
            if (!open)
                d->startMessage(this, job.label, job.sender, job.recipients, job.data.size());
            sendText(d->connection(), job.data, job.held, *d->shared);
            if (job.held) {
                d->held = job.id;
                d->heldLabel = job.label;
                return;
            }
        } catch (const std::exception& e) {
            const QString reason = d->describe(e);
            failure = QStringLiteral("Nie wysłano wiadomości %1. %2").arg(job.label, reason);
            sessionFailed = d->noteFailure(e, reason);
            d->dropTransport();
        }
    } else if (open) {
        // The server waits for a text that is not coming.
        d->dropTransport();
    }
    done(job.id, failure, sessionFailed);
}

void GVMailWorker::finish(quint64 id, bool go)
{
    if (!d->held || d->held != id)
        return;
    d->held = 0;
    const QString label = std::exchange(d->heldLabel, QString());
    const bool unstarted = std::exchange(d->heldUnstarted, false);
    const GVSmtpJob whole = std::exchange(d->heldJob, GVSmtpJob());
    QString failure;
    bool sessionFailed = false;
    if (go && !d->shared->abort && !d->shared->ending) {
        d->shared->timedOut = false;
        try {
            if (unstarted) {
                d->startMessage(this, whole.label, whole.sender, whole.recipients, whole.data.size());
                sendText(d->connection(), whole.data, false, *d->shared);
            } else {
                endText(d->connection(), *d->shared);
            }
        } catch (const std::exception& e) {
            const QString reason = d->describe(e);
            failure = QStringLiteral("Nie wysłano wiadomości %1. %2").arg(label, reason);
            sessionFailed = d->noteFailure(e, reason);
            d->dropTransport();
        }
    } else {
        // Never ended: the server discards it with the session.
        d->dropTransport();
        failure = QStringLiteral("Nie wysłano wiadomości %1: wysyłanie przerwano.").arg(label);
    }
    done(id, failure, sessionFailed);
    // In their order; one of them may be held in turn, the rest then wait behind it again.
    const QList<GVSmtpJob> behind = std::exchange(d->behind, {});
    for (const GVSmtpJob& job : behind)
        send(job);
}

void GVMailWorker::done(quint64 id, const QString& failure, bool sessionFailed)
{
    d->sessionDown = sessionFailed;
    emit sent(id, failure, sessionFailed);
    if (--d->shared->queued <= 0) {
        if (!d->idle) {
            d->idle = new QTimer(this);
            d->idle->setSingleShot(true);
            connect(d->idle, &QTimer::timeout, this, [this] {
                if (d->shared->queued > 0)
                    return;     // a message is on its way: it restarts the wait
                d->closeTransport();
                emit sessionClosed();
            });
            // The thread stops the timer itself before the client deletes this worker.
            connect(thread(), &QThread::finished, d->idle, &QTimer::stop, Qt::DirectConnection);
        }
        d->idle->start(smtpLingerMs);
    }
}

void GVMailWorker::fetch(const QSet<QString>& known, bool remove)
{
    QStringList serverUids;
    QString failure;
    d->shared->timedOut = false;
    d->shared->dropping = false;
    vmime::shared_ptr<vmime::net::store> store;
    // Outside the try: disconnecting the store calls back into its open folders, so the folder
    // must outlive the disconnect also when an error ends the round.
    vmime::shared_ptr<vmime::net::folder> folder;
    try {
        emit status(QStringLiteral("Łączenie z serwerem %1").arg(d->endpoint.display()));
        if (!d->session)
            d->session = vmime::net::session::create();
        store = d->session->getStore(d->url(), vmime::make_shared<GuardedAuthenticator>(d->endpoint));
        d->prepare(store, true);
        store->connect();
        const auto pop3 = vmime::dynamicCast<vmime::net::pop3::POP3Store>(store);
        if (!pop3)
            throw vmime::exceptions::not_connected();
        folder = store->getDefaultFolder();
        folder->open(vmime::net::folder::MODE_READ_WRITE);
        const size_t count = folder->getMessageCount();
        std::vector<size_t> toDelete;
        if (count > 0) {
            auto messages = folder->getMessages(vmime::net::messageSet::byNumber(1, count));
            // Sizes too (one LIST), so that a large message is read into a buffer of its size.
            folder->fetchMessages(messages, vmime::net::fetchAttributes::UID | vmime::net::fetchAttributes::SIZE);
            const auto uidOf = [](const vmime::shared_ptr<vmime::net::message>& message) {
                QString uid = QString::fromStdString(static_cast<vmime::string>(message->getUID()));
                // A name longer than the record keeps (never one the standard allows) by its digest.
                if (uid.size() > maxUidLength)
                    uid = QStringLiteral("uidl:") + QString::fromLatin1(QCryptographicHash::hash(
                              uid.toUtf8(), QCryptographicHash::Sha1).toHex());
                return uid;
            };
            // A name the listing gives to several messages names none of them: they are known by
            // their text, as on a server without UIDL.
            QHash<QString, int> named;
            for (const auto& message : messages)
                ++named[uidOf(message)];
            QStringList shared;
            for (auto it = named.cbegin(); it != named.cend(); ++it) {
                if (!it.key().isEmpty() && it.value() > 1)
                    shared << it.key();
            }
            if (!shared.isEmpty())
                qCInfo(lcGvMailWorker, "%s: one UIDL for several messages (%s); they are told apart by their text",
                       qPrintable(d->endpoint.display()), qPrintable(shared.join(QLatin1String(", ")).left(400)));
            size_t done = 0;
            QDeadlineTimer progress;
            for (const auto& message : messages) {
                if (d->shared->abort)
                    break;
                // Without UIDL a message is known by a digest of its text, so it is downloaded to
                // be recognised (a refused TOP leaves vmime waiting, so headers alone are no way).
                // The digest of every downloaded message goes with it: a message received while the
                // server named none is recognised by it once the server starts naming it.
                QString uid = uidOf(message);
                if (!uid.isEmpty()) {
                    serverUids << uid;
                    if (named.value(uid) > 1)
                        uid.clear();
                    else if (known.contains(uid))
                        continue;
                }
                // Progress a few times a second: a line per small message would only keep the
                // window busy repainting its status bar.
                ++done;
                if (done == 1 || progress.hasExpired()) {
                    emit status(QStringLiteral("Pobieranie wiadomości %1 z %2").arg(done).arg(count));
                    progress.setRemainingTime(progressMs);
                }
                // The size is the server's word: a hint, never more than a sane message.
                const Retrieved r = retrieve(*pop3, message->getNumber(), message->getSize());
                const QString digest = QString::fromLatin1(r.digest.toHex());
                serverUids << QStringLiteral("msg:") + digest;
                if (uid.isEmpty() && known.contains(QStringLiteral("msg:") + digest))
                    continue;
                emit fetched(uid, digest, r.text, r.compressed);
                if (remove)
                    toDelete.push_back(message->getNumber());
            }
        }
        if (!toDelete.empty())
            folder->deleteMessages(vmime::net::messageSet::byNumber(toDelete));
        folder->close(!toDelete.empty());
        store->disconnect();
    } catch (const std::exception& e) {
        failure = QStringLiteral("Nie pobrano poczty. %1").arg(d->describe(e));
        // The session is broken: end it at once instead of waiting for the peer again.
        d->shared->dropping = true;
        try {
            if (store && store->isConnected())
                store->disconnect();
        } catch (const std::exception&) {
        }
    }
    folder.reset();
    store.reset();
    d->shared->dropping = false;
    emit fetchDone(serverUids, failure);
    emit sessionClosed();
}
