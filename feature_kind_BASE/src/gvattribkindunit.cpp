/*
 * Passes the GV_KIND_ texts of the build's configuration header to the base unit, so one source
 * serves each kind of attribute.
 */
#include "gvattribkindunit.h"

#include "gvattribkindconfig.h"
#include "gvglobal.h"

namespace {

GVAttribKindBaseUnit::Config buildConfig()
{
    GVAttribKindBaseUnit::Config c;
    c.detailsForm = QStringLiteral(GV_KIND_DETAILS_FORM);
    c.unitName = QStringLiteral(GV_KIND_UNIT_NAME);
    c.tableName = QStringLiteral(GV_KIND_TABLE_NAME);
    // Looked up once, in the GVAttribKindUnit context that the header's QT_TRANSLATE_NOOP also
    // names.
    c.label = GVAttribKindUnit::tr(GV_KIND_LABEL);
    c.recordForm = QStringLiteral(GV_KIND_RECORD_FORM);
    c.attributeUnit = QStringLiteral(GV_KIND_ATTRIBUTE_UNIT);
    c.attributeTable = QStringLiteral(GV_KIND_ATTRIBUTE_TABLE);
    c.assignmentUnit = QStringLiteral(GV_KIND_ASSIGNMENT_UNIT);
    return c;
}

} // namespace

GVAttribKindUnit::GVAttribKindUnit() : GVAttribKindBaseUnit(buildConfig())
{
}

GV_UNIT_ENTRY(GVAttribKindUnit)
