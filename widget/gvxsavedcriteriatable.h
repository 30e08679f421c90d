#ifndef GVXSAVEDCRITERIATABLE_H
#define GVXSAVEDCRITERIATABLE_H

#include "gvglobal.h"
#include "gvsearchcriteria.h"

#include <QObject>
#include <memory>

class GVUnit;
class GVXDataTable;

// The logged user's saved criteria sets of one unit, listed through the unit "SAVED_CRITERIA";
// without that unit saving, loading and deleting do nothing.
class GVAPPF_EXPORT GVXSavedCriteriaTable : public QObject
{
    Q_OBJECT
public:
    explicit GVXSavedCriteriaTable(QObject* parent = nullptr);
    ~GVXSavedCriteriaTable() override;

    void setTable(GVXDataTable* table, int userId, const QString& unitName);
    GVUnit* unit() const;
    bool isActive() const;
    void refresh();
    int currentRow() const;
    int currentId() const;
    bool saveCriteria(const GVCriteriaList& list, int id);
    void loadCriteria(GVCriteriaList* list, int id);
    bool deleteCurrentCriteria();

    // Stores the criteria under the set id in one transaction; false, storing nothing, when a
    // criterion holds a separator of the stored form or a statement fails.
    static bool storeCriteria(const GVCriteriaList& list, int id);
    // Appends the set's criteria; rows whose stored form does not split are skipped.
    static void readCriteria(GVCriteriaList* list, int id);

signals:
    void doubleClicked();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXSAVEDCRITERIATABLE_H
