#include "gvmovemenu.h"

#include "gvfindwindow.h"
#include "gvmaildirchooser.h"
#include "gvmail_itemsunit.h"

#include <QAction>

GVMoveMenu::GVMoveMenu(GVMailItemsUnit* unit, GVFindWindow* window, QWidget* parent, const char* name)
    : GVSendingMenu(window, parent, name)
    , m_unit(unit)
{
    addSeparator();
    addAction(tr("Przenieś do folderu"), this, &GVMoveMenu::onMove);
    addAction(tr("Skopiuj do folderu"), this, &GVMoveMenu::onCopy);
}

GVMoveMenu::~GVMoveMenu() = default;

void GVMoveMenu::onAboutToShow() {}

GVMailItemsUnit* GVMoveMenu::unit() const
{
    return m_unit;
}

void GVMoveMenu::onMove()
{
    const int folder = GVMailDirChooser::execConstrained();
    if (folder <= 0 || !m_unit || !findWindow())
        return;
    m_unit->moveMailsToFolder(findWindow()->getSelectedIds(0), folder);
    m_unit->updateGui();
}

void GVMoveMenu::onCopy()
{
    const int folder = GVMailDirChooser::execConstrained();
    if (folder <= 0 || !m_unit || !findWindow())
        return;
    m_unit->copyMailsToFolder(findWindow()->getSelectedIds(0), folder);
    m_unit->updateGui();
}
