#include "gvsearchaction.h"

#include "gvsearchwindow.h"
#include "gvunit.h"

#include <QPointer>

struct GVSearchAction::Private
{
    QPointer<GVUnit> unit;
    QIcon plain{QStringLiteral("icons/filefind.png")};
    QIcon withDefault{QStringLiteral("icons/filefind2.png")};
    bool hasDefault = false;
};

GVSearchAction::GVSearchAction(QObject* parent, GVUnit* u)
    : QAction(QIcon(QStringLiteral("icons/filefind.png")), tr("Szukaj"), parent)
    , d(std::make_unique<Private>())
{
    d->unit = u;
    setShortcut(QKeySequence(tr("Ctrl+F", "Szukaj")));
    setObjectName(QStringLiteral("akcjaSzukaj"));
    update();
}

GVSearchAction::~GVSearchAction() = default;

bool GVSearchAction::hasDefaultSet() const
{
    return d->hasDefault;
}

void GVSearchAction::update()
{
    if (!d->unit)
        GV_FATAL("!unit");
    d->hasDefault = GVSearchWindow::defaultCriteriaSetId(d->unit.data()) >= 0;
    setIcon(d->hasDefault ? d->withDefault : d->plain);
}
