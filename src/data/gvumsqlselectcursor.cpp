/*
 * Adds the user condition to a list cursor at construction and again each time the added clauses
 * are cleared.
 */
#include "gvumsqlselectcursor.h"

#include "gvsession.h"
#include "gvdbtable.h"

struct GVUMSqlSelectCursor::Private
{
    bool perUser = true;
};

GVUMSqlSelectCursor::GVUMSqlSelectCursor(GVDbTable* table, QSqlDatabase* db)
    : GVSqlSelectCursor(table, db), d(new Private)
{
    addWhereClause(userCondition(), GVSqlAnd);
}

QString GVUMSqlSelectCursor::userCondition()
{
    // The enclosing parentheses keep the OR together when the condition is ANDed with others.
    const QString u = QString::number(GVSession::loggedUserId());
    if (!dbTable())
        return QStringLiteral("(ID_GV_USERS=") + u + QStringLiteral(" OR ID_GV_USERS=-2)");
    const QString n = dbTable()->tableName();
    return QLatin1Char('(') + n + QStringLiteral(".ID_GV_USERS=") + u + QStringLiteral(" OR ") + n
           + QStringLiteral(".ID_GV_USERS=-2)");
}

GVUMSqlSelectCursor::~GVUMSqlSelectCursor() = default;

void GVUMSqlSelectCursor::clearAdditionalClauses()
{
    // The base class clears first, so the condition added afterwards is not cleared with the rest.
    GVSqlSelectCursor::clearAdditionalClauses();
    if (d->perUser)
        addWhereClause(userCondition(), GVSqlAnd);
}
