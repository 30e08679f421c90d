#include "gvsmtp.h"

#include "gvmail.h"
#include "gvmailaddr.h"
#include "gvmailmime.h"
#include "gvmailworker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <climits>
#include <mutex>
#include <utility>

// Every status and error line of a session: switched on with QT_LOGGING_RULES="gv.mail.smtp.debug=true".
Q_LOGGING_CATEGORY(lcGvSmtp, "gv.mail.smtp", QtInfoMsg)

namespace {

// The threads of clients that are gone wait here for the next client: starting a thread and
// joining it for every client costs as much as a message's round trips to a nearby server.
// The spares end with the application.
class SpareThreads
{
public:
    static SpareThreads& instance()
    {
        static SpareThreads spares;
        return spares;
    }

    QThread* take()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.isEmpty())
                return m_spare.takeLast();
        }
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("gvmail-smtp"));
        thread->start();
        return thread;
    }

    void give(QThread* thread)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_closed && m_spare.size() < maxSpare) {
                if (!m_routine) {
                    m_routine = true;
                    qAddPostRoutine(&SpareThreads::endAll);
                }
                m_spare << thread;
                return;
            }
        }
        finish(thread);
    }

private:
    static constexpr int maxSpare = 4;

    static void finish(QThread* thread)
    {
        thread->quit();
        thread->wait();
        delete thread;
    }

    static void endAll()
    {
        QList<QThread*> spare;
        {
            SpareThreads& s = instance();
            const std::lock_guard<std::mutex> lock(s.m_mutex);
            spare.swap(s.m_spare);
            s.m_closed = true;
        }
        for (QThread* t : std::as_const(spare))
            finish(t);
    }

    std::mutex m_mutex;
    QList<QThread*> m_spare;
    bool m_routine = false;
    bool m_closed = false;
};

} // namespace

struct GVSmtp::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared = std::make_shared<GVMailShared>();
    QThread* thread = nullptr;
    GVMailWorker* worker = nullptr;
    QHash<quint64, QPointer<GVMail>> pending;
    quint64 nextId = 0;
    quint64 held = 0;               // the message last held
    bool sessionFailed = false;     // of the error() being told
    QDeadlineTimer stopping{QDeadlineTimer::Forever};   // since stop(): how long waitStopped() waits

    // Credentials never leave the client, whatever a server or library put into a text.
    QString safe(const QString& text) const { return endpoint.mask(text); }
};

GVSmtp::GVSmtp(const QString& host)
    : d(std::make_unique<Private>())
{
    GVMail::initMailSystem();
    d->endpoint = GVMailEndpoint::fromText(host, false);
    d->worker = new GVMailWorker(d->endpoint, d->shared);
    d->thread = SpareThreads::instance().take();
    d->worker->moveToThread(d->thread);
    connect(d->worker, &GVMailWorker::status, this, [this](const QString& text) {
        const QString t = d->safe(text);
        qCDebug(lcGvSmtp) << t;
        emit status(t);
    });
    connect(d->worker, &GVMailWorker::sent, this, [this](quint64 id, const QString& failure, bool sessionFailed) {
        const QPointer<GVMail> mail = d->pending.take(id);
        if (!failure.isEmpty()) {
            const QString t = d->safe(failure);
            qCDebug(lcGvSmtp) << t;
            d->sessionFailed = sessionFailed;
            emit error(t);
            d->sessionFailed = false;
        } else if (mail) {
            emit sentMail(mail);
        }
    });
    connect(d->worker, &GVMailWorker::sessionClosed, this, [this] { emit disconnected(this); });
}

GVSmtp::~GVSmtp()
{
    // The worker ends its session on its own thread (a blocked call sees the stop request at
    // once), and the thread then serves the next client; nothing here waits for the server.
    d->shared->abort = true;
    // Also run by a thread that is being ended, before it stops.
    d->worker->deleteLater();
    SpareThreads::instance().give(d->thread);
}

bool GVSmtp::sessionFailed() const
{
    return d->sessionFailed;
}

void GVSmtp::send(GVMail* mail)
{
    hand(mail, false);
}

void GVSmtp::hold(GVMail* mail)
{
    hand(mail, true);
}

void GVSmtp::release(bool go)
{
    const quint64 id = std::exchange(d->held, 0);
    if (!id)
        return;
    GVMailWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, id, go] { worker->finish(id, go); }, Qt::QueuedConnection);
}

void GVSmtp::stop()
{
    d->shared->ending = true;
    d->stopping.setRemainingTime(2 * qint64(d->shared->timeoutMs.load()));
    if (d->shared->answering)
        qCInfo(lcGvSmtp, "ending: the server %s has a whole message; waiting for its answer",
               qPrintable(d->endpoint.display()));
    release(false);
}

bool GVSmtp::waitStopped()
{
    // Queued behind everything handed to the worker, which now ends each at once but the one
    // whose answer it waits for.
    auto over = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(d->worker, [over] { over->release(); }, Qt::QueuedConnection);
    const bool done = over->tryAcquire(1, int(qBound(qint64(0), d->stopping.remainingTime(), qint64(INT_MAX))));
    if (!done)
        d->shared->abort = true;
    // What the worker told meanwhile, told here before the caller goes on.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return done;
}

void GVSmtp::hand(GVMail* mail, bool held)
{
    if (!mail)
        return;
    d->shared->timeoutMs = GVMailWorker::configuredTimeoutMs();
    GVMailWorker* worker = d->worker;
    GVSmtpJob job;
    job.id = ++d->nextId;
    const QString subject = mail->subject().trimmed();
    job.label = QStringLiteral("„%1” do %2")
                    .arg(subject.isEmpty() ? QStringLiteral("(bez tematu)") : subject, mail->to());
    job.sender = GVMailMime::addrSpecs(mail->from()).value(0);
    job.recipients = GVMailMime::addrSpecs(mail->to()) + GVMailMime::addrSpecs(mail->cc())
                     + GVMailMime::addrSpecs(mail->bcc());
    // Every address as typed: a list the envelope would read otherwise (two addresses without a
    // comma between them) must not reach only some of them.
    QStringList faults;
    for (const QString& list : {mail->from(), mail->to(), mail->cc(), mail->bcc()}) {
        QString bad;
        if (GVMailAddr::testMulti(bad, list) != 0)
            faults << bad;
    }
    if (!faults.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1. Błędny adres: %2")
                          .arg(job.label, faults.join(QLatin1String(", ")));
    else if (job.sender.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1: brak nadawcy.").arg(job.label);
    else if (job.recipients.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1: brak odbiorców.").arg(job.label);
    ++d->shared->queued;
    d->shared->lastQueued = job.id;
    // The envelope goes to the server while the text is composed here.
    if (job.refusal.isEmpty()) {
        QMetaObject::invokeMethod(
            worker, [worker, id = job.id, label = job.label, sender = job.sender, to = job.recipients] {
                worker->begin(id, label, sender, to);
            },
            Qt::QueuedConnection);
    }
    // The stored text keeps Bcc; the wire never carries it.
    job.data = mail->bcc().isEmpty() ? mail->sendData()
                                     : GVMailMime::replaceHeader(mail->sendData(), QStringLiteral("Bcc"), QByteArray());
    // The transport ends the DATA with its own line break before the final dot.
    if (job.data.endsWith("\r\n"))
        job.data.chop(2);
    if (job.refusal.isEmpty() && job.data.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1: nie udało się jej złożyć.").arg(job.label);
    job.held = held;
    if (held)
        d->held = job.id;
    d->pending.insert(job.id, mail);
    QMetaObject::invokeMethod(worker, [worker, job] { worker->send(job); }, Qt::QueuedConnection);
}
