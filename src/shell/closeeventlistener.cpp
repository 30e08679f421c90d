#include "closeeventlistener.h"

#include "gvappwindow.h"
#include "gvmainwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>

struct CloseEventListener::Private
{
    GVMainWindow* window;
};

CloseEventListener::CloseEventListener(GVMainWindow* window)
    : QObject(window), d(std::make_unique<Private>())
{
    d->window = window;
}

namespace {
bool closeAll(const QList<QPointer<GVMainWindow>>& windows, bool editWindows)
{
    for (const QPointer<GVMainWindow>& w : windows) {
        if (!w || w->mustDestroy() || !w->getQtMainWindow() || w->inherits("GVEditWindow") != editWindows)
            continue;
        w->getQtMainWindow()->close();
        // A refused close (a save that failed after "Tak") keeps the window and its edits.
        if (w && !w->mustDestroy() && w->getQtMainWindow())
            return false;
    }
    return true;
}
} // namespace

// Closes every other window the way the user would, so that edit windows ask about unsaved
// changes and every window writes its geometry and state. False when one of them stayed open.
bool CloseEventListener::closeOtherWindows(GVMainWindow* appWindow)
{
    const QList<GVMainWindow*>* list = GVAppWindow::get() ? GVAppWindow::get()->getMainWindowCollection() : nullptr;
    if (!list)
        return true;
    QList<QPointer<GVMainWindow>> windows;
    for (GVMainWindow* w : *list)
        if (w && w != appWindow)
            windows.append(w);
    // Edit windows first: one of them may stop the quit, and then nothing else has been closed.
    return closeAll(windows, true) && closeAll(windows, false);
}

bool CloseEventListener::eventFilter(QObject* watched, QEvent* event)
{
    // Events are told apart first: a window being destroyed still sends some (child removals),
    // and it is no longer a QMainWindow to compare with then.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::WindowActivate:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    if (!d->window || watched != d->window->getQtMainWindow())
        return false;
    // The window manager's frame arrives some time after show(), before the window is first
    // painted or activated, or with a move or resize.
    if (event->type() != QEvent::Close) {
        d->window->frameChanged();
        return false;
    }

    GVMainWindow* w = d->window;
    QMainWindow* qt = w->getQtMainWindow();
    const bool appWindow = qstrcmp(w->metaObject()->className(), "GVAppWindow") == 0;
    if (appWindow) {
        const int answer = GVMessageBox::show(
            qt, GVMessageBox::Warning, QCoreApplication::translate("GVMainWindow", "Gorvane"),
            QCoreApplication::translate("GVMainWindow", "Czy chcesz zakończyć program?"),
            QStringList() << QCoreApplication::translate("GVMainWindow", "Tak")
                          << QCoreApplication::translate("GVMainWindow", "Nie"),
            0, -1);
        if (answer == 1 || !closeOtherWindows(w)) {
            event->ignore();
            return true;
        }
    }

    w->onDestroy();
    w->closeCleanup();

    // Pages of the tab widget are placed by it; only real windows keep a stored geometry. The
    // settings file is rewritten (and flushed to disk) only when the window has moved or resized.
    if (qt && qt->isWindow()) {
        const QRect g = qt->geometry();
        const QString geometry =
            QStringLiteral("%1,%2,%3,%4").arg(qt->x()).arg(qt->y()).arg(g.width()).arg(g.height());
        if (GVSettings::readEntry(w->geometryKey(), QString()) != geometry)
            GVSettings::writeEntry(w->geometryKey(), geometry);
    }
    w->setQtMainWindow(nullptr);

    if (appWindow) {
        // Deleted once this filter has returned: the listener belongs to the window.
        w->deleteLater();
    } else {
        w->setDestroy(true);
    }
    return false;
}

CloseEventListener::~CloseEventListener() = default;
