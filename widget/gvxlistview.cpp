/*
 * A thin QTreeWidget subclass that sets its object name when one is given and resets its private
 * data through init().
 */
#include "gvxlistview.h"
#include "gvwidgetregistry.h"

class GVXListViewPrivate
{
};

GVXListView::GVXListView(QWidget* parent, const char* name)
    : QTreeWidget(parent)
    , d(std::make_unique<GVXListViewPrivate>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    init();
}

GVXListView::~GVXListView() = default;

void GVXListView::init()
{
    *d = GVXListViewPrivate();
}

GV_REGISTER_WIDGET(GVXListView)
