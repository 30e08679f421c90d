#ifndef GVFEATURE_KIND_BASEUNIT_H
#define GVFEATURE_KIND_BASEUNIT_H

#include "gvunit.h"

#include <memory>

class GVEditWindow;
class GVFindWindow;

// A dictionary of attribute kinds. The attributes of a kind are rows of an outside attribute unit
// edited in the kind's edit window; the find window carries a pane in which the logged user ticks
// his default attributes. Each build supplies its own names and tables through a derived class.
class GVAttribKindBaseUnit : public GVUnit
{
    Q_OBJECT
public:
    struct Config {
        QString detailsForm;
        QString unitName;
        QString tableName;
        QString label;
        QString recordForm;
        QString attributeUnit;
        QString attributeTable;
        QString assignmentUnit;
    };

    explicit GVAttribKindBaseUnit(const Config& config);
    ~GVAttribKindBaseUnit() override;

public slots:
    int initUnit(GVAppWindow* app);
    void insertPosition();
    void createCustomActions(GVEditWindow* ew);
    void myFindWindowCreated(GVFindWindow* fw);
    int initDb();
    void saveDefault();
    void refreshAttrView(int dummy = 0);

    bool canSave() override;
    void addStandardActions() override;
    bool canDelete(GVFindWindow* fw) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVFEATURE_KIND_BASEUNIT_H
