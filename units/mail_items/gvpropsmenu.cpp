#include "gvpropsmenu.h"

#include "gvfindwindow.h"
#include "gvmail_itemsunit.h"

#include <QAction>

GVPropsMenu::GVPropsMenu(GVMailItemsUnit* unit, GVFindWindow* window, QWidget* parent, const char* name)
    : GVMoveMenu(unit, window, parent, name)
{
    addSeparator();
    m_read = addAction(tr("Oznacz jako przeczytane"), this, &GVPropsMenu::onRead);
    m_unread = addAction(tr("Oznacz jako nieprzeczytane"), this, &GVPropsMenu::onUnread);
}

GVPropsMenu::~GVPropsMenu() = default;

QAction* GVPropsMenu::readAction() const
{
    return m_read;
}

QAction* GVPropsMenu::unreadAction() const
{
    return m_unread;
}

void GVPropsMenu::onAboutToShow()
{
    m_ids = findWindow() ? findWindow()->getSelectedIds(0) : QList<int>();
    bool anyRead = false;
    bool anyUnread = false;
    for (int id : qAsConst(m_ids)) {
        if (!unit())
            break;
        if (unit()->getIsRead(id))
            anyRead = true;
        else
            anyUnread = true;
        if (anyRead && anyUnread)
            break;
    }
    m_read->setVisible(anyUnread);
    m_unread->setVisible(anyRead);
}

void GVPropsMenu::onRead()
{
    if (!unit())
        return;
    for (int id : qAsConst(m_ids))
        unit()->setIsRead(id, true);
    unit()->updateGui();
}

void GVPropsMenu::onUnread()
{
    if (!unit())
        return;
    for (int id : qAsConst(m_ids))
        unit()->setIsRead(id, false);
    unit()->updateGui();
}
