/*
 * Binds a data table to a user's stored criteria sets for one unit, and moves criteria between
 * lists in memory and database rows. setTable has to run first: it builds the filtered cursor,
 * lays out the columns and turns on the active flag that saving, loading and deleting check. The
 * selected row leads to a set id through the hidden first column, and deletion works on that id.
 * The static store and read functions do the database work and need neither a table nor the flag.
 */
#include "gvxsavedcriteriatable.h"

#include "gvappwindow.h"
#include "gvcommittedreader.h"
#include "gvsqlcursor.h"
#include "gvsqlquery.h"
#include "gvsqlselectcursor.h"
#include "gvtransactionguard.h"
#include "gvunit.h"
#include "gvxdatatable.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlIndex>

namespace {
// Byte arrays are decoded as UTF-8; other values use QVariant's own conversion, so a null column
// gives an empty string.
QString textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}
}

struct GVXSavedCriteriaTable::Private
{
    // Set as the last step of setTable, so it stays false when the unit is missing.
    bool active = false;
    // The table and the unit can be destroyed elsewhere; QPointer then turns null, which is why
    // the methods test them before use.
    QPointer<GVXDataTable> table;
    QPointer<GVUnit> unit;
    GVSqlSelectCursor* cursor = nullptr;
};

GVXSavedCriteriaTable::GVXSavedCriteriaTable(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}
GVXSavedCriteriaTable::~GVXSavedCriteriaTable() = default;

void GVXSavedCriteriaTable::setTable(GVXDataTable* table, int userId, const QString& unitName)
{
    if (!table)
        GV_FATAL("if (!table)");
    d->table = table;
    // The signal is forwarded without its arguments. The unique connection keeps a second setTable
    // on the same table from emitting doubleClicked twice per click.
    connect(table, qOverload<int, int, int, const QPoint&>(&GVXDataTable::doubleClicked), this,
            &GVXSavedCriteriaTable::doubleClicked, Qt::UniqueConnection);
    d->unit = GVAppWindow::getUnit(QStringLiteral("SAVED_CRITERIA"));
    if (!d->unit) {
        GV_TRACE(QStringLiteral("No unit SAVED_CRITERIA: saved criteria sets are unavailable"));
        return;
    }
    d->cursor = d->unit->createSqlSelectCursor();
    if (!d->cursor)
        GV_FATAL("if (!cursor)");
    // The unit name comes from code and the user id is a number.
    d->cursor->addWhereClause(QStringLiteral("GV_SAVED_CRITERIA.ID_GV_USER=%1 AND GV_SAVED_CRITERIA.UNIT='%2'")
                                  .arg(userId)
                                  .arg(GVSqlQuery::quote(unitName)),
                              GVSqlAnd);
    // The id must stay the first column: it is hidden by index 0 and currentId reads it from
    // there.
    table->addColumn(QStringLiteral("GV_SAVED_CRITERIA.ID"), tr("Id"), 30);
    table->hideColumn(0);
    table->addColumn(QStringLiteral("GV_SAVED_CRITERIA.NAME"), tr("Nazwa"), 200);
    table->addColumn(QStringLiteral("GV_SAVED_CRITERIA.DESCRIPTION"), tr("Opis"), 200);
    table->setSqlCursor(d->cursor, false, true);
    table->refresh();
    d->active = true;
}

GVUnit* GVXSavedCriteriaTable::unit() const
{
    return d->unit;
}

bool GVXSavedCriteriaTable::isActive() const
{
    return d->active;
}

void GVXSavedCriteriaTable::refresh()
{
    if (d->table)
        d->table->refresh();
}

int GVXSavedCriteriaTable::currentRow() const
{
    if (!d->table)
        return -1;
    const QList<int> rows = d->table->selectedRowList();
    if (rows.isEmpty())
        return -1;
    // The topmost selected row counts, whatever order the list has: rows 5, 2 and 7 give 2.
    return *std::min_element(rows.cbegin(), rows.cend());
}

int GVXSavedCriteriaTable::currentId() const
{
    const int row = currentRow();
    if (row < 0 || !d->table)
        return -1;
    bool ok = false;
    const int id = d->table->text(row, 0).toInt(&ok);
    // An id text that is not a number gives -1, the same answer as no selection.
    return ok ? id : -1;
}

bool GVXSavedCriteriaTable::saveCriteria(const GVCriteriaList& list, int id)
{
    return d->active && storeCriteria(list, id);
}

void GVXSavedCriteriaTable::loadCriteria(GVCriteriaList* list, int id)
{
    if (d->active)
        readCriteria(list, id);
}

bool GVXSavedCriteriaTable::deleteCurrentCriteria()
{
    const int id = currentId();
    if (!d->active || !d->unit || id < 0)
        return false;
    GVRefCounter<GVSqlCursor> cursor = d->unit->createSqlCursor();
    if (!cursor)
        return false;
    // The set may have gone meanwhile; then there is nothing to delete, and the list shows so.
    if (!cursor->select(QStringLiteral("ID=") + QString::number(id), QSqlIndex()) || !cursor->next()) {
        refresh();
        return false;
    }
    // The set goes with its criteria and default mark, or not at all.
    GVAppWindow* app = GVAppWindow::get();
    // A transaction already open belongs to the caller: the delete joins it and is neither
    // committed nor rolled back here.
    const bool own = app && !GVAppWindow::isTransactionActive();
    if (own)
        GVAppWindow::startTransaction();
    cursor->primeDelete();
    // A count of zero is a failure too, and rolls back a transaction started here.
    bool ok = cursor->del(true) > 0;
    // A delete refused (another program holding the set, say) has told why: it is not told
    // again as the transaction ends.
    if (own && ok)
        ok = app->stopTransaction();
    else if (own)
        GVAppWindow::rollbackTransaction();
    refresh();
    return ok;
}

bool GVXSavedCriteriaTable::storeCriteria(const GVCriteriaList& list, int id)
{
    // The whole list is checked before the transaction opens, so a bad last criterion leaves no
    // earlier ones written. A null entry also refuses the list.
    for (const GVSearchCriteria* c : list) {
        if (!c || c->containsSeparator() || GVSearchCriteria::containsSeparator(c->getElementName())
            || GVSearchCriteria::containsSeparator(c->getValueName())) {
            GV_TRACE(QStringLiteral("storeCriteria : a criterion holds a separator; the set is not stored"));
            return false;
        }
    }
    // One guard spans all the inserts: the first failure is noted with its error text, the loop
    // ends, and commit reports the outcome. Rows are added to those the set already has.
    GVTransactionGuard tx;
    for (const GVSearchCriteria* c : list) {
        QString clause, element, value;
        c->Export(&clause, &element, &value);
        GVSqlQuery q(QStringLiteral("INSERT INTO GV_SEARCH_CRITERIA (CLAUSES, ELEMENT_NAME, VALUE_NAME, "
                                    "ID_GV_SAVED_CRITERIA) VALUES (?, ?, ?, ?)"),
                     QVariantList{clause, element, value, id});
        if (!q.isActive()) {
            tx.fail(q.lastError().text());
            break;
        }
    }
    return tx.commit();
}

void GVXSavedCriteriaTable::readCriteria(GVCriteriaList* list, int id)
{
    if (!list)
        return;
    // The default set is read at every opening of its list: in a transaction without disk writes.
    GVCommittedReader reader;
    QList<QVariantList> rows;
    // Ordering by ID gives the criteria in the same order at each load.
    reader.select(QStringLiteral("SELECT GV_SEARCH_CRITERIA.CLAUSES, GV_SEARCH_CRITERIA.ELEMENT_NAME, "
                                 "GV_SEARCH_CRITERIA.VALUE_NAME FROM GV_SEARCH_CRITERIA WHERE "
                                 "GV_SEARCH_CRITERIA.ID_GV_SAVED_CRITERIA=? ORDER BY GV_SEARCH_CRITERIA.ID"),
                  QVariantList{id}, &rows);
    for (const QVariantList& row : std::as_const(rows)) {
        auto c = std::make_unique<GVSearchCriteria>();
        if (!c->importCriteria(textOf(row.value(0)), textOf(row.value(1)), textOf(row.value(2)))) {
            GV_TRACE(QStringLiteral("readCriteria : a stored criterion of set %1 does not split; skipped").arg(id));
            continue;
        }
        // Ownership leaves the unique_ptr only after a successful import; a skipped criterion is
        // freed by it.
        list->append(c.release());
    }
}
