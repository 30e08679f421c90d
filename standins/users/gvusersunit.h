#ifndef GVUSERSUNIT_H
#define GVUSERSUNIT_H

#include "gvunit.h"

// Users of the system; the logged user is one of its rows.
class GVUsersUnit : public GVUnit
{
    Q_OBJECT
public:
    GVUsersUnit();

    // Refuses to delete the logged user and the last user holding every right: either would lock
    // the office out at the next start.
    bool canDelete(GVFindWindow* fw) override;
    static bool holdsEveryRight(int userId);
    static bool anotherUserHoldsEveryRight(int userId);

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVUSERSUNIT_H
