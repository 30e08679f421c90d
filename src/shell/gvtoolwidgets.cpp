// The widget listing of GVTool is built with the shell: the data layer includes no widget header.
#include "gvtool.h"

#include <QWidget>

QList<QWidget*> GVTool::listChildrenWidgets(QObject* o, bool recursive)
{
    // Widgets only: the children also hold layouts and other objects, which are no widgets.
    if (!o)
        return QList<QWidget*>();
    return o->findChildren<QWidget*>(QString(), recursive ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly);
}
