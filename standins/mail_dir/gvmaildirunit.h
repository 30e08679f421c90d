#ifndef GVMAILDIRUNIT_H
#define GVMAILDIRUNIT_H

#include "gvunit.h"

// Mail folders; the mail code relies on folders 1 to 6.
class GVMailDirUnit : public GVUnit
{
    Q_OBJECT
public:
    GVMailDirUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    bool canDelete(GVFindWindow* fw) override;
};

#endif // GVMAILDIRUNIT_H
