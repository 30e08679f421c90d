#include "gvpop3.h"

#include "gvmail.h"
#include "gvmailworker.h"

#include <QCoreApplication>
#include <QHash>
#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QSet>
#include <QThread>

#include <algorithm>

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

} // namespace

struct GVPop3::Private
{
    GVMailEndpoint endpoint;
    std::shared_ptr<GVMailShared> shared = std::make_shared<GVMailShared>();
    QThread thread;
    GVMailWorker* worker = nullptr;
    // Parses and compresses what the worker fetched, while the worker fetches the next message.
    QThread parseThread;
    QObject* parser = nullptr;
    bool busy = false;
    bool confirm = false;
    QStringList received;               // of this mailbox: known before the round, and stored in it
    QSet<QString> receivedSet;          // the same, to look up
    QHash<GVMail*, QString> awaiting;   // delivered, not answered yet
    bool fetchEnded = false;
    QStringList serverUids;
    QString failure;

    QString safe(const QString& text) const { return endpoint.mask(text); }

    // Messages already received from this mailbox, kept between runs so that mail left on the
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

    void markReceived(const QString& uid)
    {
        if (!receivedSet.contains(uid)) {
            receivedSet.insert(uid);
            received << uid;
        }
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
    // On the parsing thread: a large message is parsed and compressed there, not on the client's.
    connect(d->worker, &GVMailWorker::fetched, d->parser, [this, home](const QString& uid, const QByteArray& data) {
        auto delivery = std::make_shared<GVMailDelivery>();
        delivery->uid = uid;
        delivery->mail = new GVMail(nullptr);
        delivery->mail->setData(data);
        delivery->mail->compressedData();
        delivery->mail->moveToThread(home);
        QMetaObject::invokeMethod(this, [this, delivery] { deliver(delivery); }, Qt::QueuedConnection);
    });
    // Through the parsing thread as well, so that the round ends after its last message.
    connect(d->worker, &GVMailWorker::fetchDone, d->parser, [this](const QStringList& serverUids, const QString& failure) {
        QMetaObject::invokeMethod(this, [this, serverUids, failure] {
            d->fetchEnded = true;
            d->serverUids = serverUids;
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
    // A round cut short keeps what its receiver stored so far.
    if (d->busy)
        d->storeUids(d->received);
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
    if (d->confirm) {
        d->awaiting.insert(mail, delivery->uid);
        // Deleted unanswered: not stored, so it stays new.
        connect(mail, &QObject::destroyed, this, [this, mail] {
            if (d->awaiting.remove(mail) > 0)
                finishRound();
        });
    } else {
        d->markReceived(delivery->uid);
    }
    emit newMail(mail);
}

void GVPop3::setConfirmStorage(bool confirm)
{
    d->confirm = confirm;
}

void GVPop3::confirmStored(GVMail* mail, bool stored)
{
    const auto it = d->awaiting.find(mail);
    if (it == d->awaiting.end())
        return;
    if (stored)
        d->markReceived(it.value());
    d->awaiting.erase(it);
    finishRound();
}

void GVPop3::finishRound()
{
    if (!d->busy || !d->fetchEnded || !d->awaiting.isEmpty())
        return;
    if (d->failure.isEmpty()) {
        // Forget what the server no longer holds.
        const QSet<QString> onServer(d->serverUids.begin(), d->serverUids.end());
        d->received.erase(std::remove_if(d->received.begin(), d->received.end(),
                                         [&](const QString& u) { return !onServer.contains(u); }),
                          d->received.end());
    }
    d->storeUids(d->received);
    d->busy = false;
    if (!d->failure.isEmpty()) {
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
    d->serverUids.clear();
    d->awaiting.clear();
    d->shared->timeoutMs = GVMailWorker::configuredTimeoutMs();
    d->received = d->knownUids();
    d->receivedSet = QSet<QString>(d->received.begin(), d->received.end());
    const QSet<QString> knownSet = d->receivedSet;
    GVMailWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, knownSet, deleteFromServer] {
        worker->fetch(knownSet, deleteFromServer);
    }, Qt::QueuedConnection);
}
