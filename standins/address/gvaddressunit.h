#ifndef GVADDRESSUNIT_H
#define GVADDRESSUNIT_H

#include "gvunit.h"

// Addresses of contractors: rows of the contractor's record, and a register of their own.
class GVAddressUnit : public GVUnit
{
    Q_OBJECT
public:
    GVAddressUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVADDRESSUNIT_H
