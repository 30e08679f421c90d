#ifndef GVCITYUNIT_H
#define GVCITYUNIT_H

#include "gvunit.h"

// Cities register: the places other records pick their city from.
class GVCityUnit : public GVUnit
{
    Q_OBJECT
public:
    GVCityUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    bool canDelete(GVFindWindow* fw) override;
};

#endif // GVCITYUNIT_H
