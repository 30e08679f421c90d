#ifndef GVATTACHEMENTUNIT_H
#define GVATTACHEMENTUNIT_H

#include "gvunit.h"

// Attachment mark of a message as the mail list shows it (0 none).
class GVAttachementUnit : public GVUnit
{
    Q_OBJECT
public:
    GVAttachementUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVATTACHEMENTUNIT_H
