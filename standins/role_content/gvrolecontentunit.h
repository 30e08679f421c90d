#ifndef GVROLECONTENTUNIT_H
#define GVROLECONTENTUNIT_H

#include "gvpropunit.h"

// What a role grants: one row per unit name and permission, edited in the role's edit window.
class GVRoleContentUnit : public GVPropUnit
{
    Q_OBJECT
public:
    GVRoleContentUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVROLECONTENTUNIT_H
