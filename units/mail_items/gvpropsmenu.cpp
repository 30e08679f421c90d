/*
 * Adds the two read marks to the move menu: onAboutToShow reads the selection into ids and decides
 * which marks to show, and the chosen mark's slot then works on those same ids.
 */
#include "gvpropsmenu.h"

#include "gvfindwindow.h"
#include "gvmail_itemsunit.h"

#include <QAction>

struct GVPropsMenu::Private
{
    QAction* read = nullptr;
    QAction* unread = nullptr;
    QList<int> ids;
};

GVPropsMenu::GVPropsMenu(GVMailItemsUnit* unit, GVFindWindow* window, QWidget* parent, const char* name)
    : GVMoveMenu(unit, window, parent, name), d(std::make_unique<Private>())
{
    addSeparator();
    d->read = addAction(tr("Oznacz jako przeczytane"), this, &GVPropsMenu::onRead);
    d->unread = addAction(tr("Oznacz jako nieprzeczytane"), this, &GVPropsMenu::onUnread);
}

GVPropsMenu::~GVPropsMenu() = default;

QAction* GVPropsMenu::readAction() const
{
    return d->read;
}

QAction* GVPropsMenu::unreadAction() const
{
    return d->unread;
}

void GVPropsMenu::onAboutToShow()
{
    d->ids = findWindow() ? findWindow()->getSelectedIds(0) : QList<int>();
    bool anyRead = false;
    bool anyUnread = false;
    // Stops once both states are found, as nothing further can change the answer.
    for (int id : qAsConst(d->ids)) {
        if (!unit())
            break;
        if (unit()->getIsRead(id))
            anyRead = true;
        else
            anyUnread = true;
        if (anyRead && anyUnread)
            break;
    }
    // A selection of one read and one unread message shows both marks; two read ones show only the
    // unread mark, and an empty selection neither.
    d->read->setVisible(anyUnread);
    d->unread->setVisible(anyRead);
}

void GVPropsMenu::onRead()
{
    if (!unit())
        return;
    unit()->setIsRead(d->ids, true);
    unit()->updateGui();
}

void GVPropsMenu::onUnread()
{
    if (!unit())
        return;
    unit()->setIsRead(d->ids, false);
    unit()->updateGui();
}
