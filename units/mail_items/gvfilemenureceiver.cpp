#include "gvfilemenureceiver.h"

#include "gvmaileditwindow.h"
#include "gvmainwindow.h"

GVFileMenuReceiver::GVFileMenuReceiver(QObject* parent, const char* name)
    : QObject(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
}

GVFileMenuReceiver::~GVFileMenuReceiver() = default;

void GVFileMenuReceiver::onSend()
{
    if (m_editor)
        m_editor->onSendPressed();
}

void GVFileMenuReceiver::saveMessageInOut()
{
    if (m_editor)
        m_editor->saveMessageInOut();
}

void GVFileMenuReceiver::saveMessageInDraft()
{
    if (m_editor)
        m_editor->saveMessageInDraft();
}

void GVFileMenuReceiver::save() {}

void GVFileMenuReceiver::saveAs() {}

void GVFileMenuReceiver::saveInDir()
{
    if (m_editor)
        m_editor->saveObject();
}

void GVFileMenuReceiver::onClose()
{
    if (m_editor)
        m_editor->closeNow();
    else if (m_window)
        m_window->closeNow();
}

void GVFileMenuReceiver::setMainWindow(GVMainWindow* window)
{
    m_window = window;
    m_editor = nullptr;
}

void GVFileMenuReceiver::setMailEditWindow(GVMailEditWindow* window)
{
    m_editor = window;
    m_window = nullptr;
}
