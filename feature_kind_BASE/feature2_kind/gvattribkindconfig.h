#ifndef GVATTRIBKINDCONFIG_H
#define GVATTRIBKINDCONFIG_H

// The texts that make this build of the attribute-kind unit: kinds of representatives' attributes.
#define GV_KIND_DETAILS_FORM "./units/feature2_kind/details.ui"
#define GV_KIND_UNIT_NAME "FEATURE2_KIND"
#define GV_KIND_TABLE_NAME "GV_FEATURE2_KIND"
#define GV_KIND_LABEL QT_TRANSLATE_NOOP("GVAttribKindUnit", "Rodzaje cech reprezentantów")
#define GV_KIND_RECORD_FORM "units/feature2_kind/form.ui"
#define GV_KIND_ATTRIBUTE_UNIT "ATTRIBUTE2"
#define GV_KIND_ATTRIBUTE_TABLE "GV_ATTRIBUTE2"
#define GV_KIND_ASSIGNMENT_UNIT "REPR_FEATURES"

#endif // GVATTRIBKINDCONFIG_H
