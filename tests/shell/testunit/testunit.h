#ifndef TESTUNIT_H
#define TESTUNIT_H

#include "gvunit.h"

// A unit for the shell tests: records its loading and every find-window request on the
// application window, so tests can see order and calls without a database.
class TestUnit : public GVUnit
{
    Q_OBJECT
public:
    TestUnit();
    int initUnit(GVAppWindow* app);

public slots:
    GVFindWindow* showFindWindow(bool select = false, const QString& calledBy = QString(), int mode = 0) override;
};

#endif // TESTUNIT_H
