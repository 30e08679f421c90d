/*
 * Base of the mail list's menus: it owns the reply entry and connects aboutToShow to the virtual
 * onAboutToShow, so a derived menu overrides that slot and must not connect it again.
 */
#include "gvsendingmenu.h"

#include "gvfindwindow.h"

#include <QAction>

struct GVSendingMenu::Private
{
    QPointer<GVFindWindow> window;
    QAction* reply = nullptr;
};

GVSendingMenu::GVSendingMenu(GVFindWindow* window, QWidget* parent, const char* name)
    : QMenu(parent)
    , d(std::make_unique<Private>())
{
    d->window = window;
    if (name)
        setObjectName(QLatin1String(name));
    // onReplyPressed is called by name through the meta-object, so the window has to keep it as a
    // slot or invokable.
    d->reply = addAction(tr("Odpowiedz"), this, [this]() {
        if (d->window)
            QMetaObject::invokeMethod(d->window, "onReplyPressed");
    });
    // One connection; the most derived menu's operation runs.
    connect(this, &QMenu::aboutToShow, this, &GVSendingMenu::onAboutToShow);
}

GVSendingMenu::~GVSendingMenu() = default;

void GVSendingMenu::setReplyVisible(bool visible)
{
    d->reply->setVisible(visible);
}

QAction* GVSendingMenu::replyAction() const
{
    return d->reply;
}

void GVSendingMenu::onAboutToShow() {}

GVFindWindow* GVSendingMenu::findWindow() const
{
    return d->window;
}
