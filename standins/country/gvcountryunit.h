#ifndef GVCOUNTRYUNIT_H
#define GVCOUNTRYUNIT_H

#include "gvunit.h"

// Countries dictionary: the country an address names.
class GVCountryUnit : public GVUnit
{
    Q_OBJECT
public:
    GVCountryUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    bool canDelete(GVFindWindow* fw) override;
};

#endif // GVCOUNTRYUNIT_H
