#include "gvmessage.h"

#include "gvappwindow.h"
#include "gvmessagewindow.h"
#include "gvunit.h"

#include <QMetaObject>

GVMessage::GVMessage()
    : m_title(tr("Niezainicjowane")), m_body(tr("Niezainicjowane"))
{
    init();
}

GVMessage::~GVMessage() = default;

void GVMessage::init()
{
    m_sendDate = GVAppWindow::getSystemDate();
    m_sendTime = QTime::currentTime();
    m_simpleLayout = false;
    m_middleWidget = nullptr;
    m_bottomWidget = nullptr;
}

bool GVMessage::sendMessage(const GVMessage& message)
{
    if (!GVAppWindow::get())
        GV_FATAL(QStringLiteral("if (!appWin)"));
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("MESSAGES"));
    if (!unit) {
        GV_TRACE(QStringLiteral("Message not sent: the MESSAGES unit is not loaded."));
        return false;
    }
    auto* copy = new GVMessage(message);
    // The unit is reached by name across libraries; it takes ownership of the copy.
    if (!QMetaObject::invokeMethod(unit, "acceptMessage", Qt::DirectConnection, Q_ARG(GVMessage*, copy))) {
        GV_TRACE(QStringLiteral("Message not sent: the MESSAGES unit does not accept messages."));
        delete copy;
        return false;
    }
    return true;
}

void GVMessage::show(const GVMessage& message)
{
    auto* window = new GVMessageWindow(nullptr, nullptr);
    window->showWindow(message);
}
