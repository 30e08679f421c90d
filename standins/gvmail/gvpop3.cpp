#include "gvpop3.h"

#include "gvmail.h"
#include "gvmailworker.h"

#include <QCoreApplication>
#include <QHash>
#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>
#include <QSet>
#include <QThread>


// Every status and error line of a round: switched on with QT_LOGGING_RULES="gv.mail.pop3.debug=true".
Q_LOGGING_CATEGORY(lcGvPop3, "gv.mail.pop3", QtInfoMsg)

namespace {

QSettings* openSettings()
{
    return new QSettings(QSettings::IniFormat, QSettings::UserScope,
                         QCoreApplication::organizationName().isEmpty()
                             ? QStringLiteral("GV") : QCoreApplication::organizationName(),
                         QCoreApplication::applicationName().isEmpty()
                             ? QStringLiteral("gvcrm") : QCoreApplication::applicationName());
}

const QString digestPrefix = QStringLiteral("msg:");

// What the client knows of a delivered message until it is answered.
struct Receipt
{
    QString uid;
    QString digest;
};

} // namespace

struct GVPop3::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared = std::make_shared<GVMailShared>();
    QThread thread;
    GVMailWorker* worker = nullptr;
    // Parses what the worker fetched (and compresses a small message, which the worker leaves
    // whole), while the worker fetches the next message.
    QThread parseThread;
    QObject* parser = nullptr;
    bool busy = false;
    bool confirm = false;
    // Of this mailbox: UIDLs and "msg:" + digest of what was received, as handed over and as
    // stored since.
    QSet<QString> known;
    // Digests of messages received while the server named none: read by the parsing thread
    // during a round, written between rounds only.
    QMutex digestsMutex;
    QSet<QString> unnamedDigests;
    QHash<GVMail*, Receipt> receipts;   // delivered and not freed yet
    QSet<GVMail*> awaiting;             // delivered, not answered yet
    QList<QPair<QString, QString>> given;   // the record handed over for the round
    bool fetchEnded = false;
    QStringList onServer;   // the round's UIDLs and "msg:" digests
    QString failure;

    QString safe(const QString& text) const { return endpoint.mask(text); }

    // Where the settings file kept the list of received messages.
    QString settingsKey() const
    {
        const QByteArray account = (endpoint.user + QLatin1Char('@') + endpoint.display()).toUtf8();
        return QStringLiteral("/GVCRM/SETTINGS/MAIL:UIDL_")
               + QString::fromLatin1(QCryptographicHash::hash(account, QCryptographicHash::Sha1).toHex());
    }

    void markReceived(const Receipt& r)
    {
        if (!r.uid.isEmpty())
            known.insert(r.uid);
        if (r.digest.isEmpty())
            return;
        known.insert(digestPrefix + r.digest);
        QMutexLocker lock(&digestsMutex);
        if (r.uid.isEmpty())
            unnamedDigests.insert(r.digest);
        else
            unnamedDigests.remove(r.digest);
    }

    bool isUnnamed(const QString& digest)
    {
        QMutexLocker lock(&digestsMutex);
        return unnamedDigests.contains(digest);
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
    d->parser = new QObject;
    d->parser->moveToThread(&d->parseThread);
    QThread* home = thread();
    // On the parsing thread: a message is parsed there, not on the client's.
    connect(d->worker, &GVMailWorker::fetched, d->parser,
            [this, home](const QString& uid, const QString& digest, const QByteArray& data,
                         const QByteArray& compressed) {
        // Received before the server named it: only its name is new.
        if (!uid.isEmpty() && d->isUnnamed(digest)) {
            QMetaObject::invokeMethod(this, [this, uid, digest] {
                d->markReceived({uid, digest});
                emit recognised(uid, digest);
            }, Qt::QueuedConnection);
            return;
        }
        auto delivery = std::make_shared<GVMailDelivery>();
        delivery->uid = uid;
        delivery->digest = digest;
        delivery->mail = new GVMail(nullptr);
        delivery->mail->setReceivedData(data, compressed);
        delivery->mail->compressedData();
        delivery->mail->moveToThread(home);
        QMetaObject::invokeMethod(this, [this, delivery] { deliver(delivery); }, Qt::QueuedConnection);
    });
    // Through the parsing thread as well, so that the round ends after its last message.
    connect(d->worker, &GVMailWorker::fetchDone, d->parser, [this](const QStringList& onServer, const QString& failure) {
        QMetaObject::invokeMethod(this, [this, onServer, failure] {
            d->fetchEnded = true;
            d->onServer = onServer;
            d->failure = failure;
            finishRound();
        }, Qt::QueuedConnection);
    });
    d->thread.setObjectName(QStringLiteral("gvmail-pop3"));
    d->thread.start();
    d->parseThread.setObjectName(QStringLiteral("gvmail-pop3-parse"));
    d->parseThread.start();
}

GVPop3::~GVPop3()
{
    d->shared->abort = true;
    d->thread.quit();
    d->thread.wait();
    d->parseThread.quit();
    d->parseThread.wait();
    delete d->worker;
    delete d->parser;
}

void GVPop3::deliver(const std::shared_ptr<GVMailDelivery>& delivery)
{
    GVMail* mail = delivery->take();
    if (!mail)
        return;
    const Receipt receipt{delivery->uid, delivery->digest};
    d->receipts.insert(mail, receipt);
    // Deleted unanswered: not stored, so it stays new.
    connect(mail, &QObject::destroyed, this, [this, mail] {
        d->receipts.remove(mail);
        if (d->awaiting.remove(mail))
            finishRound();
    });
    if (d->confirm)
        d->awaiting.insert(mail);
    else
        d->markReceived(receipt);
    emit newMail(mail);
}

void GVPop3::setConfirmStorage(bool confirm)
{
    d->confirm = confirm;
}

void GVPop3::confirmStored(GVMail* mail, bool stored)
{
    if (!d->awaiting.remove(mail))
        return;
    // Answered: the receiver may free the message on another thread, and a later message at the
    // same address must not lose its receipt to that.
    disconnect(mail, &QObject::destroyed, this, nullptr);
    const Receipt receipt = d->receipts.take(mail);
    if (stored)
        d->markReceived(receipt);
    finishRound();
}

void GVPop3::setReceived(const QList<QPair<QString, QString>>& received)
{
    if (d->busy)
        return;
    d->known.clear();
    d->given = received;
    {
        QMutexLocker lock(&d->digestsMutex);
        d->unnamedDigests.clear();
    }
    for (const auto& r : received)
        d->markReceived({r.first, r.second});
}

QString GVPop3::uidOf(GVMail* mail) const
{
    return d->receipts.value(mail).uid;
}

QString GVPop3::digestOf(GVMail* mail) const
{
    return d->receipts.value(mail).digest;
}

QStringList GVPop3::settingsList() const
{
    const std::unique_ptr<QSettings> s(openSettings());
    return s->value(d->settingsKey()).toStringList();
}

void GVPop3::forgetSettingsList()
{
    const std::unique_ptr<QSettings> s(openSettings());
    if (!s->contains(d->settingsKey()))
        return;
    s->remove(d->settingsKey());
    s->sync();
}

void GVPop3::finishRound()
{
    if (!d->busy || !d->fetchEnded || !d->awaiting.isEmpty())
        return;
    d->busy = false;
    if (d->failure.isEmpty()) {
        // The whole mailbox was listed: the receiver learns what it no longer holds (also that
        // nothing is missing, for messages missed before and listed again).
        const QSet<QString> onServer(d->onServer.cbegin(), d->onServer.cend());
        QList<QPair<QString, QString>> gone;
        for (const auto& r : std::as_const(d->given)) {
            if (!onServer.contains(r.first) && !onServer.contains(digestPrefix + r.second))
                gone << r;
        }
        d->given.clear();
        emit vanished(gone);
    } else {
        const QString t = d->safe(d->failure);
        qCDebug(lcGvPop3) << t;
        emit error(t);
    }
    emit disconnected(this);
}

void GVPop3::getAllMails(bool deleteFromServer)
{
    // One round at a time: a second one now would fetch the same messages again.
    if (d->busy) {
        emit status(QStringLiteral("Trwa pobieranie poczty z serwera %1").arg(d->endpoint.display()));
        return;
    }
    d->busy = true;
    d->fetchEnded = false;
    d->failure.clear();
    d->awaiting.clear();
    d->shared->timeoutMs = GVMailWorker::configuredTimeoutMs();
    const QSet<QString> known = d->known;
    GVMailWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, known, deleteFromServer] {
        worker->fetch(known, deleteFromServer);
    }, Qt::QueuedConnection);
}
