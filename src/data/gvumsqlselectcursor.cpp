#include "gvumsqlselectcursor.h"

#include "gvappwindow.h"
#include "gvdbtable.h"

GVUMSqlSelectCursor::GVUMSqlSelectCursor(GVDbTable* table, QSqlDatabase* db) : GVSqlSelectCursor(table, db)
{
    addWhereClause(userCondition(), GVSqlAnd);
}

QString GVUMSqlSelectCursor::userCondition()
{
    const QString u = QString::number(GVAppWindow::getLoggedUserId());
    if (!dbTable())
        return QStringLiteral("(ID_GV_USERS=") + u + QStringLiteral(" OR ID_GV_USERS=-2)");
    const QString n = dbTable()->tableName();
    return QLatin1Char('(') + n + QStringLiteral(".ID_GV_USERS=") + u + QStringLiteral(" OR ") + n
           + QStringLiteral(".ID_GV_USERS=-2)");
}

void GVUMSqlSelectCursor::clearAdditionalClauses()
{
    GVSqlSelectCursor::clearAdditionalClauses();
    if (m_perUser)
        addWhereClause(userCondition(), GVSqlAnd);
}
