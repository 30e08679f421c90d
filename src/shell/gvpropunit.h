#ifndef GVPROPUNIT_H
#define GVPROPUNIT_H

#include "gvglobal.h"
#include "gvunit.h"

#include <QVariant>

#include <memory>

class GVAppWindow;
class GVDbField;
class GVEditWindow;
class GVPropUnitPrivate;
class GVXPropTable;

// A unit of child rows: it has no edit window of its own but adds a page with a property table to
// every edit window of its parent unit; the rows are written when the parent record is saved.
class GVAPPF_EXPORT GVPropUnit : public GVUnit
{
    Q_OBJECT
public:
    GVPropUnit();
    ~GVPropUnit() override;

    QVariant getParentFieldValue(QString name);
    void setParentFieldValue(QString name, QVariant value);

public slots:
    int initUnit(GVAppWindow* app, bool addForm = true);
    virtual GVXPropTable* getProp();
    virtual void addPropForm(GVEditWindow* ew);
    QString parentUnitName() const;
    void setParentUnitName(const QString& v);
    GVDbField* joinField() const;
    void setJoinField(GVDbField* v);
    void setProp(GVXPropTable* p);

private:
    std::unique_ptr<GVPropUnitPrivate> const d;
};

#endif // GVPROPUNIT_H
