#ifndef GVDOCUMENTUNIT_H
#define GVDOCUMENTUNIT_H

#include "gvunit.h"

// Accounting documents, as far as the other units need them: each document's archive, period
// and symbol within the archive.
class GVDocumentUnit : public GVUnit
{
    Q_OBJECT
public:
    GVDocumentUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVDOCUMENTUNIT_H
