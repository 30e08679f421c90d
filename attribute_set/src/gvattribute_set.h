#ifndef GVATTRIBUTE_SET_H
#define GVATTRIBUTE_SET_H

#include "gvattributesetglobal.h"
#include "gvpropunit.h"

#include <memory>

// Assignments of attributes to the records of a parent unit; assigns one chosen attribute to every
// record a query lists.
class GVREPRESENTATIVE_EXPORT GVAttributeSetUnit : public GVPropUnit
{
    Q_OBJECT
public:
    GVAttributeSetUnit(const QString& unitName, const QString& tableName, const QString& label,
                       const QString& parentUnit, const QString& attributeField, const QString& chooserForm);
    ~GVAttributeSetUnit() override;

    int initUnit(GVAppWindow* app);
    int initDb();
    void addStandardActions() override;
    // query lists the ids of the records to mark; values are bound to its placeholders.
    void showAttribChooser(const QString& query, const QVariantList& values = QVariantList());

public slots:
    void onSelectionMade(int attributeId);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVATTRIBUTE_SET_H
