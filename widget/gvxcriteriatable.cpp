/*
 * Keeps a list of owned criteria and the rows of a table widget in parallel: row n shows criterion
 * n. Adding and removing therefore always touch both sides. setTable has to come before the first
 * addCriteria, because rows are made only at the moment a criterion is added.
 */
#include "gvxcriteriatable.h"

#include <QPointer>
#include <QTableWidget>
#include <vector>

struct GVXCriteriaTable::Private
{
    // Not owned; becomes null when the widget is destroyed, and the criteria then live on without
    // rows.
    QPointer<QTableWidget> table;
    std::vector<std::unique_ptr<GVSearchCriteria>> criteria;
};

GVXCriteriaTable::GVXCriteriaTable() : d(std::make_unique<Private>()) {}
GVXCriteriaTable::~GVXCriteriaTable() = default;

void GVXCriteriaTable::setTable(QTableWidget* table)
{
    if (!table)
        GV_FATAL("if (!table)");
    d->table = table;
    if (table->columnCount() < 2)
        table->setColumnCount(2);
}

void GVXCriteriaTable::addCriteria(GVSearchCriteria* crit)
{
    if (!crit)
        GV_FATAL("if (!crit)");
    // Ownership passes here, so the caller must not delete the criterion.
    d->criteria.emplace_back(crit);
    if (!d->table)
        return;
    const int row = d->table->rowCount();
    d->table->insertRow(row);
    d->table->setItem(row, 0, new QTableWidgetItem(crit->getElementName()));
    d->table->setItem(row, 1, new QTableWidgetItem(crit->getValueName()));
}

void GVXCriteriaTable::removeCriteria(int row)
{
    if (row < 0 || row >= int(d->criteria.size()))
        return;
    d->criteria.erase(d->criteria.begin() + row);
    if (d->table)
        d->table->removeRow(row);
}

bool GVXCriteriaTable::removeCurrentCriteria()
{
    // -1 if there is no table or no current row; the range check then turns it into false.
    const int row = d->table ? d->table->currentRow() : -1;
    if (row < 0 || row >= int(d->criteria.size()))
        return false;
    removeCriteria(row);
    return true;
}

void GVXCriteriaTable::clear()
{
    d->criteria.clear();
    if (d->table)
        d->table->setRowCount(0);
}

void GVXCriteriaTable::setCriteria(const GVCriteriaList& list)
{
    // This deletes the criteria held so far, so the list must not contain pointers obtained from
    // getCriteria of the same object.
    clear();
    for (GVSearchCriteria* c : list)
        addCriteria(c);
}

GVCriteriaList GVXCriteriaTable::getCriteria() const
{
    // The pointers stay valid only until their row is removed or the table is cleared.
    GVCriteriaList list;
    for (const auto& c : d->criteria)
        list.append(c.get());
    return list;
}
