/*
 * Connects each entry directly to a slot of the receiver, which finds the window to act on only
 * when the entry is clicked. The menu stores no target, so the receiver can be pointed at another
 * window without rebuilding the menu.
 */
#include "gvfilemenu.h"

#include "gvfilemenureceiver.h"

#include <QAction>

GVFileMenu::GVFileMenu(GVFileMenuReceiver* receiver, QWidget* parent, const char* name)
    : QMenu(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    addAction(tr("&Wyślij"), receiver, &GVFileMenuReceiver::onSend);
    addSeparator();
    addAction(tr("Zapisz w wyjściowej"), receiver, &GVFileMenuReceiver::saveMessageInOut);
    addAction(tr("Zapisz w szkicach"), receiver, &GVFileMenuReceiver::saveMessageInDraft);
    addSeparator();
    addAction(tr("Zapisz"), receiver, &GVFileMenuReceiver::save);
    addAction(tr("Zapisz jako"), receiver, &GVFileMenuReceiver::saveAs);
    addAction(tr("Zapisz w folderze"), receiver, &GVFileMenuReceiver::saveInDir);
    addSeparator();
    addAction(tr("Zamknij"), receiver, &GVFileMenuReceiver::onClose);
}

GVFileMenu::~GVFileMenu() = default;
