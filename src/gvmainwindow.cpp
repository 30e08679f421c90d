/*
 * Sets the object name only when one is given and ties the Qt window's lifetime to this wrapper.
 */
#include "gvmainwindow.h"

#include <QMainWindow>

GVMainWindow::GVMainWindow(QWidget* parent, const char* name) : QObject(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

GVMainWindow::~GVMainWindow()
{
    delete me_qt;
}

QMainWindow* GVMainWindow::getQtMainWindow() const
{
    return me_qt;
}

void GVMainWindow::setQtMainWindow(QMainWindow* w)
{
    me_qt = w;
}
