#ifndef STANDINMENU_H
#define STANDINMENU_H

#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldrequiredvarchar.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvtool.h"
#include "gvunit.h"

#include <QAction>
#include <QMenu>

// Puts the unit's "open the list" action into one of the host's named popups, falling back to the
// unit's own menu when the host has no such popup. Without access nothing is added; without
// "BROWSE" the action is disabled.
inline void standinAddFindAction(GVUnit* unit, const QString& popupName)
{
    GVAppWindow* app = GVAppWindow::get();
    if (!app || !app->hasAccess(unit->unitName(), QString()))
        return;
    QMenu* popup = app->getMenu(popupName);
    if (!popup) {
        unit->GVUnit::addStandardActions();
        return;
    }
    QAction* a = popup->addAction(unit->label());
    a->setObjectName(unit->unitName() + QStringLiteral(":findAct"));
    QObject::connect(a, &QAction::triggered, unit, [unit]() { unit->showFindWindow(); });
    a->setEnabled(app->hasAccess(unit->unitName(), QStringLiteral("BROWSE")));
}

// A dictionary's NAME column of the given length: listed colWidth pixels wide and searchable. A
// required one refuses a save while it holds only blanks.
inline GVDbFieldVarchar* standinAddNameField(GVDbTable* table, int length, int colWidth, bool required = false)
{
    const QString column = QStringLiteral("NAME");
    const QString label = QStringLiteral("Nazwa");
    GVDbFieldVarchar* name = required ? new GVDbFieldRequiredVarchar(column, label, length)
                                      : new GVDbFieldVarchar(column, label, length);
    name->setColWidth(colWidth);
    name->setShowFind(1);
    name->setShowSearch(true);
    table->addField(name);
    return name;
}

// The delete check of a dictionary: the record selected in the list stays while a row of another
// table refers to it ("TABLE.COLUMN" in referrers), or while inUse (a condition on the
// dictionary's own row) holds; the user is told why. One query, whatever the number of referrers.
inline bool standinCanDelete(GVUnit* unit, GVFindWindow* fw, std::initializer_list<const char*> referrers,
                             const QString& message, const QString& inUse = QString())
{
    const int id = fw ? fw->getSelectedId() : -1;
    if (id < 0)
        return true;
    const QString table = unit->tableName();
    QStringList conditions;
    if (!inUse.isEmpty())
        conditions << inUse;
    for (const char* referrer : referrers) {
        const QString column = QString::fromLatin1(referrer);
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = %3.ID)")
                          .arg(column.section(QLatin1Char('.'), 0, 0), column, table);
    }
    const QString tail = QStringLiteral("FROM %1 WHERE (%2) AND %1.ID=")
                             .arg(table, conditions.join(QStringLiteral(" OR ")));
    return GVTool::checkRelation(id, tail, QStringLiteral("Uwaga"), message);
}

#endif // STANDINMENU_H
