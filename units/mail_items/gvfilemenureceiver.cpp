/*
 * Passes commands on to one of two targets, chosen after construction by setMailEditWindow or
 * setMainWindow. Setting one clears the other, and with neither set a command does nothing. Both
 * are guarded pointers, so a command that comes after its window is destroyed is dropped as well.
 */
#include "gvfilemenureceiver.h"

#include "gvmaileditwindow.h"
#include "gvmainwindow.h"

struct GVFileMenuReceiver::Private
{
    QPointer<GVMainWindow> window;
    QPointer<GVMailEditWindow> editor;
};

GVFileMenuReceiver::GVFileMenuReceiver(QObject* parent, const char* name)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QLatin1String(name));
}

GVFileMenuReceiver::~GVFileMenuReceiver() = default;

void GVFileMenuReceiver::onSend()
{
    if (d->editor)
        d->editor->onSendPressed();
}

void GVFileMenuReceiver::saveMessageInOut()
{
    if (d->editor)
        d->editor->saveMessageInOut();
}

void GVFileMenuReceiver::saveMessageInDraft()
{
    if (d->editor)
        d->editor->saveMessageInDraft();
}

void GVFileMenuReceiver::save() {}

void GVFileMenuReceiver::saveAs() {}

void GVFileMenuReceiver::saveInDir()
{
    if (d->editor)
        d->editor->saveObject();
}

void GVFileMenuReceiver::onClose()
{
    if (d->editor)
        d->editor->closeNow();
    else if (d->window)
        d->window->closeNow();
}

void GVFileMenuReceiver::setMainWindow(GVMainWindow* window)
{
    d->window = window;
    // Without an editor the sending and saving slots do nothing, and onClose falls through to the
    // plain window.
    d->editor = nullptr;
}

void GVFileMenuReceiver::setMailEditWindow(GVMailEditWindow* window)
{
    d->editor = window;
    d->window = nullptr;
}
