#ifndef GVPERIODUNIT_H
#define GVPERIODUNIT_H

#include "gvunit.h"

// Accounting periods, as far as the other units need them: each period's symbol, number and
// first and last day.
class GVPeriodUnit : public GVUnit
{
    Q_OBJECT
public:
    GVPeriodUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVPERIODUNIT_H
