#ifndef GVUSERSUNIT_H
#define GVUSERSUNIT_H

#include "gvunit.h"

// Users of the system; the logged user is one of its rows.
class GVUsersUnit : public GVUnit
{
    Q_OBJECT
public:
    GVUsersUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVUSERSUNIT_H
