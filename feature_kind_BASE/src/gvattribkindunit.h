#ifndef GVATTRIBKINDUNIT_H
#define GVATTRIBKINDUNIT_H

#include "gvfeature_kind_BASEunit.h"

// This build's attribute-kind unit: the base unit with the texts of the build's configuration.
class GVAttribKindUnit : public GVAttribKindBaseUnit
{
    Q_OBJECT
public:
    GVAttribKindUnit();
};

#endif // GVATTRIBKINDUNIT_H
