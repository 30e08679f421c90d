/*
 * Gives each object one named clone of the default connection, made by the first database() call
 * and found by name afterwards. An empty name means there is no connection, so database() after
 * close() makes a new one under a new number.
 */
#include "gvthreadconnection.h"

#include <atomic>

namespace {
std::atomic<int> counter{0};
} // namespace

struct GVThreadConnection::Private
{
    QString prefix;
    QString name;   // empty until first used
};

GVThreadConnection::GVThreadConnection(const QString& prefix)
    : d(std::make_unique<Private>())
{
    d->prefix = prefix;
}

GVThreadConnection::~GVThreadConnection() = default;

QSqlDatabase GVThreadConnection::database()
{
    if (d->name.isEmpty()) {
        d->name = QStringLiteral("%1-%2").arg(d->prefix).arg(++counter);
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QSqlDatabase::defaultConnection, d->name);
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::database(d->name, false);
    if (!db.isOpen())
        db.open();
    return db;
}

void GVThreadConnection::close()
{
    if (d->name.isEmpty())
        return;
    {
        // This handle must go out of scope before removeDatabase(), which expects no copy of the
        // connection in use.
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->name);
    d->name.clear();
}
