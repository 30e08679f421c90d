#ifndef WIDGETFORMS_H
#define WIDGETFORMS_H

#include "gvtestenv.h"
#include "gvuiloader.h"

#include <QTest>
#include <QWidget>

// Loads a test form of tests/widget/forms through the framework's form loader.
inline QWidget* loadWidgetForm(const QString& name)
{
    QString error;
    QWidget* w = GVUiLoader::loadForm(GVTestEnv::sourceDir() + QStringLiteral("/tests/widget/forms/") + name, nullptr, &error);
    if (!w)
        qWarning("%s", qPrintable(error));
    return w;
}

#endif // WIDGETFORMS_H
