#include "gvsmtp.h"

#include "gvmail.h"
#include "gvmailmime.h"
#include "gvmailworker.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

Q_LOGGING_CATEGORY(lcGvSmtp, "gv.mail.smtp")

struct GVSmtp::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared = std::make_shared<GVMailShared>();
    QThread thread;
    GVMailWorker* worker = nullptr;
    QHash<quint64, QPointer<GVMail>> pending;
    quint64 nextId = 0;

    // Credentials never leave the client, whatever a server or library put into a text.
    QString safe(const QString& text) const { return endpoint.mask(text); }
};

GVSmtp::GVSmtp(const QString& host)
    : d(std::make_unique<Private>())
{
    GVMail::initMailSystem();
    d->endpoint = GVMailEndpoint::fromText(host, false);
    d->worker = new GVMailWorker(d->endpoint, d->shared);
    d->worker->moveToThread(&d->thread);
    connect(d->worker, &GVMailWorker::status, this, [this](const QString& text) {
        const QString t = d->safe(text);
        qCDebug(lcGvSmtp) << t;
        emit status(t);
    });
    connect(d->worker, &GVMailWorker::sent, this, [this](quint64 id, const QString& failure) {
        const QPointer<GVMail> mail = d->pending.take(id);
        if (!failure.isEmpty()) {
            const QString t = d->safe(failure);
            qCDebug(lcGvSmtp) << t;
            emit error(t);
        } else if (mail) {
            emit sentMail(mail);
        }
    });
    connect(d->worker, &GVMailWorker::sessionClosed, this, [this] { emit disconnected(this); });
    d->thread.setObjectName(QStringLiteral("gvmail-smtp"));
    d->thread.start();
}

GVSmtp::~GVSmtp()
{
    d->shared->abort = true;
    d->thread.quit();
    d->thread.wait();
    delete d->worker;
}

void GVSmtp::send(GVMail* mail)
{
    if (!mail)
        return;
    GVSmtpJob job;
    job.id = ++d->nextId;
    const QString subject = mail->subject().trimmed();
    job.label = QStringLiteral("„%1” do %2")
                    .arg(subject.isEmpty() ? QStringLiteral("(bez tematu)") : subject, mail->to());
    // The stored text keeps Bcc; the wire never carries it.
    job.data = GVMailMime::replaceHeader(mail->sendData(), QStringLiteral("Bcc"), QByteArray());
    // The transport ends the DATA with its own line break before the final dot.
    if (job.data.endsWith("\r\n"))
        job.data.chop(2);
    job.sender = GVMailMime::addrSpecs(mail->from()).value(0);
    job.recipients = GVMailMime::addrSpecs(mail->to()) + GVMailMime::addrSpecs(mail->cc())
                     + GVMailMime::addrSpecs(mail->bcc());
    if (job.data.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1: nie udało się jej złożyć.").arg(job.label);
    else if (job.sender.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1: brak nadawcy.").arg(job.label);
    else if (job.recipients.isEmpty())
        job.refusal = QStringLiteral("Nie wysłano wiadomości %1: brak odbiorców.").arg(job.label);
    d->pending.insert(job.id, mail);
    d->shared->timeoutMs = GVMailWorker::configuredTimeoutMs();
    ++d->shared->queued;
    GVMailWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, job] { worker->send(job); }, Qt::QueuedConnection);
}
