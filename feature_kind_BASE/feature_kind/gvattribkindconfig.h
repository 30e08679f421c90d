#ifndef GVATTRIBKINDCONFIG_H
#define GVATTRIBKINDCONFIG_H

// The texts that make this build of the attribute-kind unit: kinds of contractors' attributes.
#define GV_KIND_DETAILS_FORM "./units/feature_kind/details.ui"
#define GV_KIND_UNIT_NAME "FEATURE_KIND"
#define GV_KIND_TABLE_NAME "GV_FEATURE_KIND"
#define GV_KIND_LABEL QT_TRANSLATE_NOOP("GVAttribKindUnit", "Rodzaje cech kontrahenta")
#define GV_KIND_RECORD_FORM "units/feature_kind/form.ui"
#define GV_KIND_ATTRIBUTE_UNIT "ATTRIBUTE"
#define GV_KIND_ATTRIBUTE_TABLE "GV_ATTRIBUTE"
#define GV_KIND_ASSIGNMENT_UNIT "CONTRACTOR_FEATURES"

#endif // GVATTRIBKINDCONFIG_H
