/*
 * Describes one widget class to Qt Designer and builds it on request. The descriptive texts are
 * constants of GVXWidgetPluginValues, read as UTF-8. createWidget() passes name() to the registry,
 * so the class name shown to Designer must also be one the registry can build.
 */
#include "gvxwidgetplugin.h"

#include "gvwidgetregistry.h"
#include "gvxwidgetpluginvalues.h"

#include <QIcon>

GVXWidgetPlugin::GVXWidgetPlugin(QObject* parent)
    : QObject(parent)
{
}

QString GVXWidgetPlugin::name() const
{
    return QString::fromUtf8(GVXWidgetPluginValues::className);
}

QString GVXWidgetPlugin::group() const
{
    return QString::fromUtf8(GVXWidgetPluginValues::group);
}

QString GVXWidgetPlugin::toolTip() const
{
    return QString::fromUtf8(GVXWidgetPluginValues::toolTip);
}

QString GVXWidgetPlugin::whatsThis() const
{
    return QString::fromUtf8(GVXWidgetPluginValues::whatsThis);
}

QString GVXWidgetPlugin::includeFile() const
{
    return QString::fromUtf8(GVXWidgetPluginValues::includeFile);
}

QIcon GVXWidgetPlugin::icon() const
{
    return QIcon(QString::fromUtf8(GVXWidgetPluginValues::iconPath));
}

bool GVXWidgetPlugin::isContainer() const
{
    // Designer therefore does not let other widgets be placed inside this one.
    return false;
}

// The same registry the framework's form loader uses, so Designer and the application build
// the widget the same way.
QWidget* GVXWidgetPlugin::createWidget(QWidget* parent)
{
    return GVWidgetRegistry::create(name(), parent, QString());
}
