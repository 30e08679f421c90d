#ifndef STANDINMENU_H
#define STANDINMENU_H

#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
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

// A dictionary's NAME column of the given length: listed colWidth pixels wide and searchable.
inline void standinAddNameField(GVDbTable* table, int length, int colWidth)
{
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), length);
    name->setColWidth(colWidth);
    name->setShowFind(1);
    name->setShowSearch(true);
    table->addField(name);
}

#endif // STANDINMENU_H
