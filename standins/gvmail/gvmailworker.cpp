#include "gvmailworker.h"

#include "gvmailmime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <mutex>
#include <vmime/security/cert/defaultCertificateVerifier.hpp>
#include <vmime/security/sasl/defaultSASLAuthenticator.hpp>

using GVMailMime::fromStd;
using GVMailMime::toStd;

Q_LOGGING_CATEGORY(lcGvMailWorker, "gv.mail")

namespace {

// Stops a blocked vmime call when the server is silent too long or the client goes away.
class TimeoutHandler : public vmime::net::timeoutHandler
{
public:
    explicit TimeoutHandler(std::shared_ptr<GVMailShared> shared)
        : m_shared(std::move(shared))
    {
        m_timer.start();
    }
    bool isTimeOut() override { return m_shared->abort || m_timer.elapsed() >= m_shared->timeoutMs; }
    void resetTimeOut() override { m_timer.restart(); }
    bool handleTimeOut() override
    {
        if (!m_shared->abort)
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

// TLS peers are checked against the system's certificate authorities.
vmime::shared_ptr<vmime::security::cert::certificateVerifier> certificateVerifier()
{
    static vmime::shared_ptr<vmime::security::cert::defaultCertificateVerifier> verifier;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> roots;
        for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates()) {
            const QByteArray der = c.toDer();
            try {
                if (auto cert = vmime::security::cert::X509Certificate::import(
                        reinterpret_cast<const vmime::byte_t*>(der.constData()), size_t(der.size())))
                    roots.push_back(cert);
            } catch (const std::exception&) {
            }
        }
        verifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
        verifier->setX509RootCAs(roots);
    });
    return verifier;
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

QString responseText(const std::string& response)
{
    return QString::fromUtf8(fromStd(response)).simplified();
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
    e.host = url.host();
    e.port = url.port(e.protocol == secure ? (pop3 ? 995 : 465) : (pop3 ? 110 : 25));
    e.user = url.userName();
    e.password = url.password();
    return e;
}

QString GVMailEndpoint::display() const
{
    return host + QLatin1Char(':') + QString::number(port);
}

bool GVMailEndpoint::implicitTls() const
{
    return protocol.endsWith(QLatin1Char('s'));
}

struct GVMailWorker::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared;
    vmime::shared_ptr<vmime::net::session> session;
    vmime::shared_ptr<vmime::net::transport> transport;

    template <class Service>
    void prepare(const vmime::shared_ptr<Service>& service, bool needAuth)
    {
        service->setProperty("server.address", endpoint.host.toStdString());
        service->setProperty("server.port", endpoint.port);
        // STARTTLS whenever the server offers it; smtps/pop3s are secured from the start.
        service->setProperty("connection.tls", !endpoint.implicitTls());
        service->setProperty("connection.tls.required", false);
        service->setProperty("options.need-authentication", needAuth);
        service->setProperty("options.sasl", true);
        service->setProperty("options.sasl.fallback", true);
        if (needAuth) {
            service->setProperty("auth.username", toStd(endpoint.user.toUtf8()));
            service->setProperty("auth.password", toStd(endpoint.password.toUtf8()));
        }
        service->setTimeoutHandlerFactory(vmime::make_shared<TimeoutFactory>(shared));
        service->setCertificateVerifier(certificateVerifier());
    }

    vmime::utility::url url() const
    {
        return vmime::utility::url(endpoint.protocol.toStdString(), endpoint.host.toStdString(),
                                   vmime::port_t(endpoint.port));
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

    QString describe(const std::exception& e) const
    {
        const QString server = endpoint.display();
        if (shared->abort)
            return QStringLiteral("Przerwano połączenie z serwerem %1.").arg(server);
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
        qCWarning(lcGvMailWorker, "%s: %s", qPrintable(server), e.what());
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

void GVMailWorker::send(const GVSmtpJob& job)
{
    QString failure = job.refusal;
    if (failure.isEmpty() && d->shared->abort)
        failure = QStringLiteral("Przerwano połączenie z serwerem %1.").arg(d->endpoint.display());
    if (failure.isEmpty()) {
        d->shared->timedOut = false;
        try {
            if (!d->transport || !d->transport->isConnected()) {
                d->closeTransport();
                emit status(QStringLiteral("Łączenie z serwerem %1").arg(d->endpoint.display()));
                if (!d->session)
                    d->session = vmime::net::session::create();
                d->transport = d->session->getTransport(
                    d->url(), vmime::make_shared<vmime::security::sasl::defaultSASLAuthenticator>());
                d->prepare(d->transport, !d->endpoint.user.isEmpty());
                d->transport->connect();
            }
            emit status(QStringLiteral("Wysyłanie wiadomości %1").arg(job.label));
            vmime::mailboxList recipients;
            for (const QString& r : job.recipients)
                recipients.appendMailbox(vmime::make_shared<vmime::mailbox>(vmime::emailAddress(toStd(r.toUtf8()))));
            vmime::utility::inputStreamStringAdapter in(toStd(job.data));
            d->transport->send(vmime::mailbox(vmime::emailAddress(toStd(job.sender.toUtf8()))), recipients,
                               in, size_t(job.data.size()));
        } catch (const std::exception& e) {
            failure = QStringLiteral("Nie wysłano wiadomości %1. %2").arg(job.label, d->describe(e));
            // A session that failed half-way is not trusted for the next message.
            d->closeTransport();
        }
    }
    emit sent(job.id, failure);
    if (--d->shared->queued <= 0) {
        d->closeTransport();
        emit sessionClosed();
    }
}

void GVMailWorker::fetch(const QSet<QString>& known, bool remove)
{
    QStringList serverUids;
    QString failure;
    d->shared->timedOut = false;
    vmime::shared_ptr<vmime::net::store> store;
    try {
        emit status(QStringLiteral("Łączenie z serwerem %1").arg(d->endpoint.display()));
        if (!d->session)
            d->session = vmime::net::session::create();
        store = d->session->getStore(d->url(),
                                     vmime::make_shared<vmime::security::sasl::defaultSASLAuthenticator>());
        d->prepare(store, true);
        store->connect();
        auto folder = store->getDefaultFolder();
        folder->open(vmime::net::folder::MODE_READ_WRITE);
        const size_t count = folder->getMessageCount();
        std::vector<size_t> toDelete;
        if (count > 0) {
            auto messages = folder->getMessages(vmime::net::messageSet::byNumber(1, count));
            folder->fetchMessages(messages, vmime::net::fetchAttributes::UID);
            size_t done = 0;
            for (const auto& message : messages) {
                if (d->shared->abort)
                    break;
                const QString uid = QString::fromStdString(static_cast<vmime::string>(message->getUID()));
                serverUids << uid;
                if (!uid.isEmpty() && known.contains(uid))
                    continue;
                emit status(QStringLiteral("Pobieranie wiadomości %1 z %2").arg(++done).arg(count));
                vmime::string data;
                vmime::utility::outputStreamStringAdapter out(data);
                message->extract(out);
                QByteArray bytes = fromStd(data);
                // The line break before the closing dot ends the message's last line; keep it.
                if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
                    bytes += "\r\n";
                emit fetched(uid, bytes);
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
        try {
            if (store && store->isConnected())
                store->disconnect();
        } catch (const std::exception&) {
        }
    }
    emit fetchDone(serverUids, failure);
    emit sessionClosed();
}
