#include "gvtablemetadata.h"

#include "gvdbconnection.h"

#include <QHash>
#include <QMutex>

namespace {
struct Description {
    QSqlRecord fields;
    QSqlIndex primary;
};

struct Cache {
    QMutex lock;
    QHash<QString, Description> tables;
};

Cache& cache()
{
    static Cache c;
    return c;
}
} // namespace

void GVTableMetadata::describe(const QSqlDatabase& db, const QString& table, QSqlRecord* fields, QSqlIndex* primary)
{
    // The client library numbers attachments without reusing a number, so a database reopened
    // (after a restore, say) is described anew. A connection of another driver is not kept.
    const unsigned int attachment = GVDbConnection::nativeHandle(db);
    const QString key = QString::number(attachment) + QLatin1Char('|') + table;
    Cache& c = cache();
    if (attachment != 0) {
        QMutexLocker locked(&c.lock);
        const auto it = c.tables.constFind(key);
        if (it != c.tables.constEnd()) {
            *fields = it->fields;
            *primary = it->primary;
            return;
        }
    }
    Description read{db.record(table), db.primaryIndex(table)};
    *fields = read.fields;
    *primary = read.primary;
    if (attachment == 0 || read.fields.isEmpty())
        return;
    QMutexLocker locked(&c.lock);
    c.tables.insert(key, read);
}

void GVTableMetadata::forget()
{
    Cache& c = cache();
    QMutexLocker locked(&c.lock);
    c.tables.clear();
}
