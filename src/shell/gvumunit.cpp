/*
 * Replaces the base unit's cursors with user-aware ones and supplies the condition on ID_GV_USERS.
 */
#include "gvumunit.h"

#include "gvappwindow.h"
#include "gvumsqlcursor.h"
#include "gvumsqlselectcursor.h"

GVUMUnit::GVUMUnit() = default;

QStringList GVUMUnit::getWhereClauses() const
{
    // With user 7 logged in this gives the single clause ID_GV_USERS=7; the id is read again at
    // each call.
    return QStringList() << QStringLiteral("ID_GV_USERS=") + QString::number(GVAppWindow::getLoggedUserId());
}

GVRefCounter<GVSqlCursor> GVUMUnit::createSqlCursor()
{
    GVRefCounter<GVSqlCursor> cursor(new GVUMSqlCursor(tableName(), true));
    cursor->setDbTable(dbTable());
    if (!getChildren().isEmpty())
        cursor->setChildrenUnits(getChildren());
    return cursor;
}

GVSqlSelectCursor* GVUMUnit::createSqlSelectCursor()
{
    return new GVUMSqlSelectCursor(dbTable());
}
