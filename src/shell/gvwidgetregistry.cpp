/*
 * Maps class names to factory functions, filled by the registration macro during static
 * initialisation and read when a widget is wanted by name; an unknown name gives null.
 */
#include "gvwidgetregistry.h"

#include <QHash>
#include <QWidget>

namespace {
// A function-local static is built on first use, so registrations from other source files work in
// whatever order their statics are initialised.
QHash<QString, GVWidgetRegistry::Factory>& factories()
{
    static QHash<QString, GVWidgetRegistry::Factory> f;
    return f;
}
} // namespace

bool GVWidgetRegistry::add(const QString& className, Factory factory)
{
    factories().insert(className, factory);
    // The constant result lets the macro run the registration as the initialiser of a static
    // variable.
    return true;
}

bool GVWidgetRegistry::contains(const QString& className)
{
    return factories().contains(className);
}

QWidget* GVWidgetRegistry::create(const QString& className, QWidget* parent, const QString& name)
{
    const Factory f = factories().value(className, nullptr);
    return f ? f(parent, name) : nullptr;
}

QStringList GVWidgetRegistry::classNames()
{
    QStringList names = factories().keys();
    names.sort();
    return names;
}
