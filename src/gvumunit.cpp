/*
 * Supplies a where clause with the logged user's id, 0 when no application window exists, and
 * passes cursor creation on to GVUnit.
 */
#include "gvumunit.h"

#include "gvappwindow.h"
#include "gvunitcursor_p.h"

GVUMUnit::GVUMUnit() = default;

QStringList GVUMUnit::getWhereClauses() const
{
    return QStringList() << QStringLiteral("ID_GV_USERS=") + QString::number(GVAppWindow::getLoggedUserId());
}

GVRefCounter<GVSqlCursor> GVUMUnit::createSqlCursor()
{
    return GVUnit::createSqlCursor();
}

GVSqlSelectCursor* GVUMUnit::createSqlSelectCursor()
{
    return GVUnit::createSqlSelectCursor();
}
