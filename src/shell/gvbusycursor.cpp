#include "gvbusycursor.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>

namespace {
// Wait cursors put on by guards and not taken off, lifted ones excluded.
int g_levels = 0;

// The write that follows holds the event loop: what a box covered until now is drawn again, and
// the cursor reaches the screen, before it starts. One pass of a loop of its own, as a modal box
// runs one: it takes no input, so nothing the user does meanwhile starts another write in the
// middle of this one, and it deletes nothing its callers left for deletion once they are done.
void showNow()
{
    QEventLoop pass;
    QTimer::singleShot(0, &pass, &QEventLoop::quit);
    pass.exec(QEventLoop::ExcludeUserInputEvents);
}

void push(int levels)
{
    for (int i = 0; i < levels; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    g_levels += levels;
}
} // namespace

GVBusyCursor::GVBusyCursor()
{
    const bool first = g_levels == 0;
    push(1);
    if (first)
        showNow();
}

GVBusyCursor::~GVBusyCursor()
{
    // Guards end in the reverse order of their start, boxes' lifts included: the last wait cursor
    // put on is this guard's.
    if (g_levels <= 0)
        return;
    --g_levels;
    QApplication::restoreOverrideCursor();
}

int GVBusyCursor::lift()
{
    const int levels = g_levels;
    for (int i = 0; i < levels; ++i)
        QApplication::restoreOverrideCursor();
    g_levels = 0;
    return levels;
}

void GVBusyCursor::resume(int levels)
{
    if (levels <= 0)
        return;
    push(levels);
    showNow();
}
