/*
 * Runs posted work in order on a separate thread by queueing it to an object that lives there. The
 * database connection is cloned on first use and closed when the thread finishes. After stop() the
 * context object is gone, so nothing may be posted any more.
 */
#include "gvdbthread.h"

#include <QObject>
#include <QThread>
#include <atomic>

namespace {
// Shared by all instances, so two threads of the same name still get different connection names.
std::atomic<int> counter{0};
} // namespace

struct GVDbThread::Private
{
    QThread thread;
    QObject* context = nullptr;     // lives on the thread
    QString name;
    QString connection;             // empty until first used

    void closeConnection()
    {
        if (connection.isEmpty())
            return;
        {
            // This handle must be gone before removeDatabase(), hence the inner block; Qt warns
            // about a connection still in use otherwise. The false keeps a closed connection from
            // being opened again.
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        connection.clear();
    }
};

GVDbThread::GVDbThread(const QString& name)
    : d(std::make_unique<Private>())
{
    d->name = name;
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    // Direct, because finished is emitted on the ending thread itself, whose event loop no longer
    // delivers queued calls.
    QObject::connect(&d->thread, &QThread::finished, d->context, [this] { d->closeConnection(); },
                     Qt::DirectConnection);
    d->thread.setObjectName(name);
    d->thread.start();
}

GVDbThread::~GVDbThread()
{
    stop();
}

void GVDbThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(d->context, std::move(work), Qt::QueuedConnection);
}

QObject* GVDbThread::context() const
{
    return d->context;
}

QSqlDatabase GVDbThread::database()
{
    if (d->connection.isEmpty()) {
        d->connection = QStringLiteral("%1-%2").arg(d->name).arg(++counter);
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QSqlDatabase::defaultConnection, d->connection);
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::database(d->connection, false);
    if (!db.isOpen())
        db.open();
    return db;
}

void GVDbThread::stop()
{
    if (!d->context)
        return;
    post([] { QThread::currentThread()->quit(); });
    d->thread.wait();
    // Deleted only after the wait, when no work can be using it; the null then makes a second
    // stop(), such as the destructor's, return at once.
    delete d->context;
    d->context = nullptr;
}
