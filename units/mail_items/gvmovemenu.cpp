/*
 * Adds a move and a copy entry to the menu of GVSendingMenu; both ask for a folder first and then
 * hand the ids selected in the list window to the mail unit.
 */
#include "gvmovemenu.h"

#include "gvfindwindow.h"
#include "gvmaildirchooser.h"
#include "gvmail_itemsunit.h"

#include <QAction>

struct GVMoveMenu::Private
{
    QPointer<GVMailItemsUnit> unit;
};

GVMoveMenu::GVMoveMenu(GVMailItemsUnit* unit, GVFindWindow* window, QWidget* parent, const char* name)
    : GVSendingMenu(window, parent, name)
    , d(std::make_unique<Private>())
{
    d->unit = unit;
    addSeparator();
    addAction(tr("Przenieś do folderu"), this, &GVMoveMenu::onMove);
    addAction(tr("Skopiuj do folderu"), this, &GVMoveMenu::onCopy);
}

GVMoveMenu::~GVMoveMenu() = default;

void GVMoveMenu::onAboutToShow() {}

GVMailItemsUnit* GVMoveMenu::unit() const
{
    return d->unit;
}

// Unit and window are checked after the chooser, since either may be destroyed while it is open; a
// folder id of 0 or less ends the move with nothing changed.
void GVMoveMenu::onMove()
{
    const int folder = GVMailDirChooser::execConstrained();
    if (folder <= 0 || !d->unit || !findWindow())
        return;
    d->unit->moveMailsToFolder(findWindow()->getSelectedIds(0), folder);
    d->unit->updateGui();
}

void GVMoveMenu::onCopy()
{
    const int folder = GVMailDirChooser::execConstrained();
    if (folder <= 0 || !d->unit || !findWindow())
        return;
    d->unit->copyMailsToFolder(findWindow()->getSelectedIds(0), folder);
    d->unit->updateGui();
}
