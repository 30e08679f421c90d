/*
 * Implements a unit whose name, and optionally alias, come from build macros, so one source can
 * yield several test units. What it records goes into dynamic properties of the application
 * window.
 */
#include "testunit.h"

#include "gvappwindow.h"

TestUnit::TestUnit() = default;

int TestUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    setUnitName(QStringLiteral(TESTUNIT_NAME));
    setLabel(QStringLiteral("Label ") + QStringLiteral(TESTUNIT_NAME));
#ifdef TESTUNIT_ALIAS
    addAlias(QStringLiteral(TESTUNIT_ALIAS));
#endif
    if (app) {
        const QStringList order = app->property("loadOrder").toStringList();
        // Appends the name, so it must run after setUnitName() above.
        app->setProperty("loadOrder", order + QStringList(unitName()));
    }
    addStandardActions();
    return 0;
}

GVFindWindow* TestUnit::showFindWindow(bool select, const QString& calledBy, int mode)
{
    Q_UNUSED(select);
    Q_UNUSED(calledBy);
    Q_UNUSED(mode);
    if (GVAppWindow* app = appWindow()) {
        const QByteArray key = "showFindWindow:" + unitName().toLatin1();
        // An unset property reads as 0, so the first call stores 1 under a key such as
        // showFindWindow:TESTUNIT_A.
        app->setProperty(key.constData(), app->property(key.constData()).toInt() + 1);
    }
    return nullptr;
}

#ifndef TESTUNIT_NO_ENTRY
GV_UNIT_ENTRY(TestUnit)
#endif
