#ifndef GVSAVEDCRITERIAUNIT_H
#define GVSAVEDCRITERIAUNIT_H

#include "gvunit.h"

// Saved criteria sets of the advanced search: their names and descriptions are edited here; the
// search window stores the criteria and the owner.
class GVSavedCriteriaUnit : public GVUnit
{
    Q_OBJECT
public:
    GVSavedCriteriaUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVSAVEDCRITERIAUNIT_H
