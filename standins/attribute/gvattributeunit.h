#ifndef GVATTRIBUTEUNIT_H
#define GVATTRIBUTEUNIT_H

#include "gvpropunit.h"

// The attributes of one kind unit's kinds: child rows of a kind, edited in the kind's edit window.
class GVAttributeUnit : public GVPropUnit
{
    Q_OBJECT
public:
    GVAttributeUnit();

public slots:
    int initUnit(GVAppWindow* app);
    // Appends an attribute row to the kind being edited and selects its name for typing.
    bool insertToProp(GVXPropTable* table, int row) override;
    void addPropForm(GVEditWindow* ew) override;
};

#endif // GVATTRIBUTEUNIT_H
