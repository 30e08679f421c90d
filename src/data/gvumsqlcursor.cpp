/*
 * Ties a cursor to the logged user: insert() puts the user's id into the edit record before the
 * base class writes it, and select() adds the same id to the filter.
 */
#include "gvumsqlcursor.h"

#include "gvsession.h"

#include <QSqlRecord>

struct GVUMSqlCursor::Private
{
    bool perUser = true;
};

GVUMSqlCursor::GVUMSqlCursor(const QString& name, bool autopopulate, QSqlDatabase* db)
    : GVSqlCursor(name, autopopulate, db), d(new Private)
{
}

GVUMSqlCursor::~GVUMSqlCursor() = default;

int GVUMSqlCursor::insert(bool invalidate)
{
    if (d->perUser)
        editRecord()->setValue(tableName() + QStringLiteral(".ID_GV_USERS"),
                               QVariant(GVSession::loggedUserId()));
    return GVSqlCursor::insert(invalidate);
}

bool GVUMSqlCursor::select(const QString& filter, const QSqlIndex& sort)
{
    if (!d->perUser)
        return GVSqlCursor::select(filter, sort);
    QString f = filter;
    if (!f.isEmpty())
        f += QStringLiteral(" AND ");
    // For user 7 and table T, the filter "A=1" becomes "A=1 AND T.ID_GV_USERS=7".
    f += tableName() + QStringLiteral(".ID_GV_USERS=") + QString::number(GVSession::loggedUserId());
    return GVSqlCursor::select(f, sort);
}
