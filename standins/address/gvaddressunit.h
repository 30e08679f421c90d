#ifndef GVADDRESSUNIT_H
#define GVADDRESSUNIT_H

#include "gvpropunit.h"

// Addresses of contractors: rows of the contractor's record, deleted with it, and a register of
// their own.
class GVAddressUnit : public GVPropUnit
{
    Q_OBJECT
public:
    GVAddressUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVADDRESSUNIT_H
