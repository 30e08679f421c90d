#include "gvpop3.h"

#include "gvmail.h"
#include "gvmailworker.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QSet>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(lcGvPop3, "gv.mail.pop3")

namespace {

QSettings* openSettings()
{
    return new QSettings(QSettings::IniFormat, QSettings::UserScope,
                         QCoreApplication::organizationName().isEmpty()
                             ? QStringLiteral("GV") : QCoreApplication::organizationName(),
                         QCoreApplication::applicationName().isEmpty()
                             ? QStringLiteral("gvcrm") : QCoreApplication::applicationName());
}

} // namespace

struct GVPop3::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared = std::make_shared<GVMailShared>();
    QThread thread;
    GVMailWorker* worker = nullptr;
    bool busy = false;
    QStringList delivered;      // of the current round's mailbox, as stored

    QString safe(QString text) const
    {
        if (endpoint.password.size() >= 3)
            text.replace(endpoint.password, QLatin1String("***"));
        return text;
    }

    // Messages already delivered from this mailbox, kept between runs so that mail left on the
    // server is not stored twice.
    QString uidKey() const
    {
        const QByteArray account = (endpoint.user + QLatin1Char('@') + endpoint.display()).toUtf8();
        return QStringLiteral("/GVCRM/SETTINGS/MAIL:UIDL_")
               + QString::fromLatin1(QCryptographicHash::hash(account, QCryptographicHash::Sha1).toHex());
    }

    QStringList knownUids() const
    {
        const std::unique_ptr<QSettings> s(openSettings());
        return s->value(uidKey()).toStringList();
    }

    void storeUids(const QStringList& uids) const
    {
        const std::unique_ptr<QSettings> s(openSettings());
        s->setValue(uidKey(), uids);
        s->sync();
        QFile(s->fileName()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
};

GVPop3::GVPop3(const QString& host, const QString& user, const QString& password)
    : d(std::make_unique<Private>())
{
    GVMail::initMailSystem();
    d->endpoint = GVMailEndpoint::fromText(host, true);
    d->endpoint.user = user;
    d->endpoint.password = password;
    d->worker = new GVMailWorker(d->endpoint, d->shared);
    d->worker->moveToThread(&d->thread);
    connect(d->worker, &GVMailWorker::status, this, [this](const QString& text) {
        const QString t = d->safe(text);
        qCDebug(lcGvPop3) << t;
        emit status(t);
    });
    connect(d->worker, &GVMailWorker::fetched, this, [this](const QString& uid, const QByteArray& data) {
        // Stored at once, so that a round cut short does not deliver this message again.
        if (!uid.isEmpty() && !d->delivered.contains(uid)) {
            d->delivered << uid;
            d->storeUids(d->delivered);
        }
        auto* mail = new GVMail(nullptr);
        mail->setData(data);
        emit newMail(mail);
    });
    connect(d->worker, &GVMailWorker::fetchDone, this, [this](const QStringList& serverUids, const QString& failure) {
        d->busy = false;
        if (failure.isEmpty()) {
            // Forget what the server no longer holds.
            const QSet<QString> onServer(serverUids.begin(), serverUids.end());
            d->delivered.erase(std::remove_if(d->delivered.begin(), d->delivered.end(),
                                              [&](const QString& u) { return !onServer.contains(u); }),
                               d->delivered.end());
            d->storeUids(d->delivered);
        } else {
            const QString t = d->safe(failure);
            qCDebug(lcGvPop3) << t;
            emit error(t);
        }
    });
    connect(d->worker, &GVMailWorker::sessionClosed, this, [this] { emit disconnected(this); });
    d->thread.setObjectName(QStringLiteral("gvmail-pop3"));
    d->thread.start();
}

GVPop3::~GVPop3()
{
    d->shared->abort = true;
    d->thread.quit();
    d->thread.wait();
    delete d->worker;
}

void GVPop3::getAllMails(bool deleteFromServer)
{
    // One round at a time: a second one now would fetch the same messages again.
    if (d->busy) {
        emit status(QStringLiteral("Trwa pobieranie poczty z serwera %1").arg(d->endpoint.display()));
        return;
    }
    d->busy = true;
    d->shared->timeoutMs = GVMailWorker::configuredTimeoutMs();
    d->delivered = d->knownUids();
    const QSet<QString> knownSet(d->delivered.begin(), d->delivered.end());
    GVMailWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, knownSet, deleteFromServer] {
        worker->fetch(knownSet, deleteFromServer);
    }, Qt::QueuedConnection);
}
