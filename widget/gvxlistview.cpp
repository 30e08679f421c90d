#include "gvxlistview.h"
#include "gvwidgetregistry.h"

class GVXListViewPrivate
{
};

GVXListView::GVXListView(QWidget* parent, const char* name)
    : QTreeWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    init();
}

GVXListView::~GVXListView()
{
    delete d;
}

void GVXListView::init()
{
    delete d;
    d = new GVXListViewPrivate;
}

GV_REGISTER_WIDGET(GVXListView)
