/*
 * Queues boxes of at most one button while a guard lives; the outermost guard's end shows them.
 */
#include "gvdeferredboxes.h"

#include "gvmessagebox.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace {
struct Box
{
    // Becomes null if the parent is destroyed while the box waits.
    QPointer<QWidget> parent;
    int icon = 0;
    QString caption, text, detail;
    QStringList buttons;
    int defaultButton = 0, escapeButton = -1;
};

int g_depth = 0;

QList<Box>& waiting()
{
    static QList<Box> boxes;
    return boxes;
}
} // namespace

GVDeferredBoxes::GVDeferredBoxes()
{
    ++g_depth;
}

GVDeferredBoxes::~GVDeferredBoxes()
{
    // With two guards nested, the inner one's end leaves 1 and shows nothing.
    if (--g_depth > 0)
        return;
    // Each box in the order it was raised; one that the first brings up waits for nothing.
    const QList<Box> boxes = std::exchange(waiting(), {});
    // The queue was emptied first, so a guard ending while one of these boxes is open cannot show
    // them again.
    for (const Box& b : boxes)
        GVMessageBox::show(b.parent, GVMessageBox::Icon(b.icon), b.caption, b.text, b.buttons, b.defaultButton,
                           b.escapeButton, b.detail);
}

bool GVDeferredBoxes::take(QWidget* parent, int icon, const QString& caption, const QString& text,
                           const QStringList& buttons, int defaultButton, int escapeButton, const QString& detail)
{
    // An empty button list waits too; two buttons give false.
    if (g_depth <= 0 || buttons.size() > 1)
        return false;
    waiting().append(Box{parent, icon, caption, text, detail, buttons, defaultButton, escapeButton});
    return true;
}
