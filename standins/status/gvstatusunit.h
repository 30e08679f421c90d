#ifndef GVSTATUSUNIT_H
#define GVSTATUSUNIT_H

#include "gvunit.h"

// Read mark of a message as the mail list shows it (0 unread, 1 read).
class GVStatusUnit : public GVUnit
{
    Q_OBJECT
public:
    GVStatusUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    bool canDelete(GVFindWindow* fw) override;
};

#endif // GVSTATUSUNIT_H
