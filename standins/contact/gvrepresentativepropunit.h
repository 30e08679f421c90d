#ifndef GVREPRESENTATIVEPROPUNIT_H
#define GVREPRESENTATIVEPROPUNIT_H

#include "gvcontactglobal.h"
#include "gvpropunit.h"

// Child rows of a representative (telephones, e-mail addresses) edited in a property table that
// the representative's own form already holds.
class GVCONTACT_EXPORT GVRepresentativePropUnit : public GVPropUnit
{
    Q_OBJECT
public:
    GVRepresentativePropUnit();

public slots:
    bool insertToProp(GVXPropTable* table, int row) override;
};

#endif // GVREPRESENTATIVEPROPUNIT_H
