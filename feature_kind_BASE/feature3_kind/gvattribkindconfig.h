#ifndef GVATTRIBKINDCONFIG_H
#define GVATTRIBKINDCONFIG_H

// The texts that make this build of the attribute-kind unit: kinds of employees' attributes.
#define GV_KIND_DETAILS_FORM "./units/feature3_kind/details.ui"
#define GV_KIND_UNIT_NAME "FEATURE3_KIND"
#define GV_KIND_TABLE_NAME "GV_FEATURE3_KIND"
#define GV_KIND_LABEL QT_TRANSLATE_NOOP("GVAttribKindUnit", "Rodzaje cech pracowników")
#define GV_KIND_RECORD_FORM "units/feature3_kind/form.ui"
#define GV_KIND_ATTRIBUTE_UNIT "ATTRIBUTE3"
#define GV_KIND_ATTRIBUTE_TABLE "GV_ATTRIBUTE3"
#define GV_KIND_ASSIGNMENT_UNIT "EMPL_FEATURES"

#endif // GVATTRIBKINDCONFIG_H
