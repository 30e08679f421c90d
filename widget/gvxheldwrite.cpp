/*
 * Turns a write error caused by another program's uncommitted change into at most one message.
 * Outside a transaction the message appears at once; inside one, the edit window holding the
 * widget is looked up and its save is marked as failed first.
 */
#include "gvxheldwrite.h"

#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvwaitlimit.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSqlError>

namespace {
// The edit window whose save is running with widget on one of its pages.
GVEditWindow* savingWindowOf(const QWidget* widget)
{
    GVAppWindow* app = GVAppWindow::get();
    const QList<GVMainWindow*>* windows = app ? app->getMainWindowCollection() : nullptr;
    if (!windows || !widget)
        return nullptr;
    for (GVMainWindow* w : *windows) {
        auto* ew = qobject_cast<GVEditWindow*>(w);
        const QWidget* top = ew && !ew->getClosed() ? ew->getQtMainWindow() : nullptr;
        // isAncestorOf does not count the widget itself, hence the separate comparison, and it is
        // false for a child in a window of its own, such as a dialog.
        if (top && (top == widget || top->isAncestorOf(widget)))
            return ew;
    }
    return nullptr;
}
} // namespace

bool GVXHeldWrite::told(QWidget* widget, const QSqlError& error, const QString& caption)
{
    // False leaves any other error to the caller; true means it is dealt with, even where nothing
    // was shown.
    if (!GVWaitLimit::heldByOther(error))
        return false;
    if (!GVAppWindow::isTransactionActive()) {
        GVMessageBox::critical(widget, caption, GVWaitLimit::text());
        return true;
    }
    GVEditWindow* window = savingWindowOf(widget);
    // A save already failing has said why.
    if (!window || window->saveFailed())
        return true;
    window->formSaveFailed();
    // Asked again because only a window that now reports the failure has a save to speak for;
    // otherwise the message is left to the transaction's owner.
    if (window->saveFailed())
        GVMessageBox::critical(widget, QCoreApplication::translate("GVXHeldWrite", "Zapisywanie"), GVWaitLimit::text());
    return true;
}
