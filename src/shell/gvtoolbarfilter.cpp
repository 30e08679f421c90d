#include "gvtoolbarfilter.h"

#include <QMainWindow>

GVToolBarFilter::GVToolBarFilter(QMainWindow* parent, const char* name)
    : QToolBar(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (parent)
        parent->addToolBar(Qt::TopToolBarArea, this);
}

GVToolBarFilter::~GVToolBarFilter() = default;

QString GVToolBarFilter::filter()
{
    return QString();
}

void GVToolBarFilter::saveState()
{
}

void GVToolBarFilter::clearFilter()
{
}

void GVToolBarFilter::loadState()
{
}
