/*
 * Sets up a frameless scroll area that resizes its one widget along with the viewport.
 */
#include "gvxscrollview.h"
#include "gvwidgetregistry.h"

class GVXScrollViewPrivate
{
};

GVXScrollView::GVXScrollView(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QScrollArea(parent)
    , d(std::make_unique<GVXScrollViewPrivate>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (flags)
        setWindowFlags(flags);
    setWidgetResizable(true);
    setLineWidth(0);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
}

GVXScrollView::~GVXScrollView() = default;

void GVXScrollView::addChild(QWidget* child, int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    if (!child)
        return;
    // The scroll area takes ownership of the child and deletes the one it held before.
    setWidget(child);
    child->move(0, 0);
    child->show();
}

GV_REGISTER_WIDGET(GVXScrollView)
