#ifndef GVMAILACCOUNTUNIT_H
#define GVMAILACCOUNTUNIT_H

#include "gvumunit.h"

// Mail accounts of the logged user: the address and the SMTP and POP3 servers the mail unit
// sends and receives through.
class GVMailAccountUnit : public GVUMUnit
{
    Q_OBJECT
public:
    GVMailAccountUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    bool canDelete(GVFindWindow* fw) override;
};

#endif // GVMAILACCOUNTUNIT_H
