#ifndef GVWIDGETREGISTRY_H
#define GVWIDGETREGISTRY_H

#include "gvglobal.h"
#include <QString>
#include <QStringList>

class QWidget;

// Widget classes the form loader can create by class name. Each class registers itself in its
// own source file with GV_REGISTER_WIDGET, so the loader needs no central list.
class GVAPPF_EXPORT GVWidgetRegistry
{
public:
    using Factory = QWidget* (*)(QWidget* parent, const QString& name);
    static bool add(const QString& className, Factory factory);
    static bool contains(const QString& className);
    static QWidget* create(const QString& className, QWidget* parent, const QString& name);
    static QStringList classNames();
};

// The class must be constructible as Class(QWidget* parent).
#define GV_REGISTER_WIDGET(Class)                                                        \
    static QWidget* gvCreateWidget_##Class(QWidget* parent, const QString& name)         \
    {                                                                                    \
        Class* w = new Class(parent);                                                    \
        w->setObjectName(name);                                                          \
        return w;                                                                        \
    }                                                                                    \
    static const bool gvWidgetRegistered_##Class =                                       \
        GVWidgetRegistry::add(QStringLiteral(#Class), &gvCreateWidget_##Class);

#endif // GVWIDGETREGISTRY_H
