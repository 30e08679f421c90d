#ifndef GVCONTRACTORUNIT_H
#define GVCONTRACTORUNIT_H

#include "gvunit.h"

// Contractors register: the companies the other units link records to.
class GVContractorUnit : public GVUnit
{
    Q_OBJECT
public:
    GVContractorUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVCONTRACTORUNIT_H
