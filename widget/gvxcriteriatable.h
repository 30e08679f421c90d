#ifndef GVXCRITERIATABLE_H
#define GVXCRITERIATABLE_H

#include "gvglobal.h"
#include "gvsearchcriteria.h"

#include <memory>

class QTableWidget;

// The criteria being edited in the search window: a two-column table (element, value) and the
// criteria of its rows, which it owns.
class GVAPPF_EXPORT GVXCriteriaTable
{
public:
    GVXCriteriaTable();
    ~GVXCriteriaTable();
    GVXCriteriaTable(const GVXCriteriaTable&) = delete;
    GVXCriteriaTable& operator=(const GVXCriteriaTable&) = delete;

    void setTable(QTableWidget* table);
    void addCriteria(GVSearchCriteria* crit);
    void removeCriteria(int row);
    bool removeCurrentCriteria();
    void clear();
    // Takes ownership of the criteria.
    void setCriteria(const GVCriteriaList& list);
    // Not owning.
    GVCriteriaList getCriteria() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXCRITERIATABLE_H
