#include "gvsendingmenu.h"

#include "gvfindwindow.h"

#include <QAction>

GVSendingMenu::GVSendingMenu(GVFindWindow* window, QWidget* parent, const char* name)
    : QMenu(parent)
    , m_window(window)
{
    if (name)
        setObjectName(QLatin1String(name));
    m_reply = addAction(tr("Odpowiedz"), this, [this]() {
        if (m_window)
            QMetaObject::invokeMethod(m_window, "onReplyPressed");
    });
    // One connection; the most derived menu's operation runs.
    connect(this, &QMenu::aboutToShow, this, &GVSendingMenu::onAboutToShow);
}

GVSendingMenu::~GVSendingMenu() = default;

void GVSendingMenu::setReplyVisible(bool visible)
{
    m_reply->setVisible(visible);
}

QAction* GVSendingMenu::replyAction() const
{
    return m_reply;
}

void GVSendingMenu::onAboutToShow() {}

GVFindWindow* GVSendingMenu::findWindow() const
{
    return m_window;
}
