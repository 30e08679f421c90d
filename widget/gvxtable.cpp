/*
 * Adds row insertion and deletion by key, header sorting and cell-to-cell movement to
 * GVXTableBase. keyPressEvent tests the flags and calls addNewRow or delRow, which change the rows
 * first and emit their signal afterwards. The flags guard the keys only: code that calls these
 * slots directly is not held back by them.
 */
#include "gvxtable.h"

#include "gvwidgetregistry.h"

#include <QKeyEvent>

GV_REGISTER_WIDGET(GVXTable)

class GVXTablePrivate
{
public:
    // Forms that set nothing get a table that inserts and deletes, as the property tables do.
    bool allowInsert = true;
    bool allowEdit = true;
    bool allowDelete = true;
    bool allowBackSpaceDelete = false;
};

GVXTable::GVXTable(QWidget* parent, const char* name) : GVXTableBase(parent, name), d(std::make_unique<GVXTablePrivate>())
{
    setSorting(true);
}

GVXTable::~GVXTable() = default;

// The setters can be const because they write through d: the pointer is constant, the object
// behind it is not.
void GVXTable::setAllowEdit(bool edit) const { d->allowEdit = edit; }
bool GVXTable::allowEdit() const { return d->allowEdit; }
void GVXTable::setAllowInsert(bool insert) const { d->allowInsert = insert; }
bool GVXTable::allowInsert() const { return d->allowInsert; }
void GVXTable::setAllowDelete(bool del) const { d->allowDelete = del; }
bool GVXTable::allowDelete() const { return d->allowDelete; }
void GVXTable::setAllowBackSpaceDelete(bool del) const { d->allowBackSpaceDelete = del; }
bool GVXTable::allowBackSpaceDelete() const { return d->allowBackSpaceDelete; }

void GVXTable::addNewRow()
{
    setNumRows(numRows() + 1);
    emit rowInserted();
}

void GVXTable::delRow()
{
    // currentRow() is -1 when no cell is current.
    const int row = currentRow();
    if (row < 0 || row >= numRows())
        return;
    removeRow(row);
    // The number is the index the row had; after the removal the following row, if there is one,
    // has that index.
    emit rowDeleted(row);
}

void GVXTable::sortColumn(int col, bool ascending, bool)
{
    GVXTableBase::sortColumn(col, ascending, true);
}

void GVXTable::activateNextCell2()
{
    if (numRows() <= 0 || numCols() <= 0)
        return;
    // Without a current cell the walk starts from (0, 0), so the first move already leaves that
    // cell.
    int row = currentRow() < 0 ? 0 : currentRow();
    int col = currentColumn() < 0 ? 0 : currentColumn();
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    // In a selection of rows 1 to 2 and columns 1 to 3, (1, 3) leads to (2, 1) and (2, 3) back to
    // (1, 1). A single selected cell does not count as an area.
    if (ranges.size() == 1 && (ranges.first().rowCount() > 1 || ranges.first().columnCount() > 1)) {
        const QTableWidgetSelectionRange r = ranges.first();
        if (col < r.rightColumn()) {
            ++col;
        } else if (row < r.bottomRow()) {
            ++row;
            col = r.leftColumn();
        } else {
            row = r.topRow();
            col = r.leftColumn();
        }
        // NoUpdate moves the current cell but keeps the area selected, so the next call still
        // finds it.
        setCurrentCell(row, col, QItemSelectionModel::NoUpdate);
        return;
    }
    if (col + 1 < numCols()) {
        ++col;
    } else {
        col = 0;
        // With 2 rows and 3 columns, (0, 2) leads to (1, 0) and (1, 2) back to (0, 0).
        row = row + 1 < numRows() ? row + 1 : 0;
    }
    clearSelection();
    setCurrentCell(row, col);
}

void GVXTable::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
        if (d->allowBackSpaceDelete)
            delRow();
        break;
    case Qt::Key_Insert:
        if (d->allowInsert)
            addNewRow();
        break;
    case Qt::Key_Delete:
        if (d->allowDelete)
            delRow();
        break;
    default:
        break;
    }
    // The base gets the key even after a row was added or removed; its edit() opens no editor for
    // these keys.
    GVXTableBase::keyPressEvent(e);
}
