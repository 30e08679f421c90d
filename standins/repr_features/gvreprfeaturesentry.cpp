// The representatives' attribute assignments: an attribute-set unit over GV_REPR_FEATURES.
#include "gvappwindow.h"
#include "gvattribute_set.h"

// Creates the shared attribute-set unit with this table's names, initialises it and returns it
// ready for use. C linkage keeps the exported function name unmangled, so it can be found by name.
extern "C" Q_DECL_EXPORT GVUnit* gv_unit_init(GVAppWindow* app)
{
    auto* unit = new GVAttributeSetUnit(QStringLiteral("REPR_FEATURES"), QStringLiteral("GV_REPR_FEATURES"),
                                        QStringLiteral("Cechy reprezentantów"), QStringLiteral("REPRESENTATIVE"),
                                        QStringLiteral("ID_GV_ATTRIBUTE2"),
                                        QStringLiteral("units/repr_features/chooser.ui"));
    unit->initUnit(app);
    return unit;
}
