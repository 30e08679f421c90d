/*
 * An action for opening the search that shows by its icon whether a default criteria set exists.
 * update() asks GVSearchWindow for the set's id, keeps it and picks the icon. The two getters
 * return that kept answer, so update() has to run again after the default changes.
 */
#include "gvsearchaction.h"

#include "gvmainwindow.h"
#include "gvsearchwindow.h"
#include "gvunit.h"

#include <QPointer>

struct GVSearchAction::Private
{
    QPointer<GVUnit> unit;
    QIcon plain{GVMainWindow::icon(QStringLiteral("icons/filefind.png"))};
    QIcon withDefault{GVMainWindow::icon(QStringLiteral("icons/filefind2.png"))};
    int defaultId = -1;
};

GVSearchAction::GVSearchAction(QObject* parent, GVUnit* u)
    : QAction(tr("Szukaj"), parent) // the icon is set by update()
    , d(std::make_unique<Private>())
{
    d->unit = u;
    setShortcut(QKeySequence(tr("Ctrl+F", "Szukaj")));
    setObjectName(QStringLiteral("akcjaSzukaj"));
    // Needs d->unit, which update() treats as fatal when null.
    update();
}

GVSearchAction::~GVSearchAction() = default;

bool GVSearchAction::hasDefaultSet() const
{
    return d->defaultId >= 0;
}

int GVSearchAction::defaultSetId() const
{
    return d->defaultId;
}

void GVSearchAction::update()
{
    if (!d->unit)
        GV_FATAL("!unit");
    d->defaultId = GVSearchWindow::defaultCriteriaSetId(d->unit.data());
    setIcon(d->defaultId >= 0 ? d->withDefault : d->plain);
}
