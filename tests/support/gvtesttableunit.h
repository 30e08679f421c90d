#ifndef GVTESTTABLEUNIT_H
#define GVTESTTABLEUNIT_H

#include "gvdbtable.h"
#include "gvunit.h"

// A unit over one table definition, registered by tests and benchmarks without a library.
class GVTestTableUnit : public GVUnit
{
    Q_OBJECT
public:
    GVTestTableUnit(const QString& name, GVDbTable* table)
    {
        setUnitName(name);
        setTableName(table->tableName());
        setDbTable(table);
    }
};

#endif // GVTESTTABLEUNIT_H
