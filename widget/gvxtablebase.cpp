/*
 * Runs a table whose cells may be plain items or GVXTableItem objects, telling them apart by
 * dynamic_cast. Requests to edit pass through edit(), which applies the read-only flag and the
 * cell's edit type before Qt asks the delegate for an editor. The delegate stores the result and
 * reports it through emitValueChanged or commitText, whereas setText alone does not emit
 * valueChanged. Header clicks go to columnClicked, which keeps the column and direction and calls
 * the virtual sortColumn.
 */
#include "gvxtablebase.h"

#include "gvxtabledelegate.h"
#include "gvxtableitem.h"

#include <QHeaderView>
#include <QKeyEvent>

struct GVXTableBase::Private
{
    bool readOnly = false;
    bool sorting = false;
    // -1 matches no column, so the first header click sorts ascending.
    int lastSortCol = -1;
    bool lastAscending = false;
};

GVXTableBase::GVXTableBase(QWidget* parent, const char* name)
    : QTableWidget(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // A view does not take ownership of its delegate; the table passed as parent is what deletes
    // it.
    setItemDelegate(new GVXTableDelegate(this));
    // edit() below decides per cell which of these really opens an editor.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GVXTableBase::columnClicked);
}

GVXTableBase::~GVXTableBase() = default;

bool GVXTableBase::isReadOnly() const
{
    return d->readOnly;
}

void GVXTableBase::setSorting(bool on)
{
    d->sorting = on;
}

bool GVXTableBase::sorting() const
{
    return d->sorting;
}

void GVXTableBase::setNumRows(int rows)
{
    setRowCount(rows < 0 ? 0 : rows);
}

void GVXTableBase::setNumCols(int cols)
{
    setColumnCount(cols < 0 ? 0 : cols);
}

QString GVXTableBase::text(int row, int col) const
{
    QTableWidgetItem* it = item(row, col);
    if (!it)
        return QString();
    // QTableWidgetItem::text() is not virtual, so the cast is needed to reach a text() overridden
    // by a framework cell.
    if (auto* gi = dynamic_cast<GVXTableItem*>(it))
        return gi->text();
    return it->text();
}

void GVXTableBase::setText(int row, int col, const QString& text)
{
    // Writing outside the grid is ignored; otherwise an item would be created for a cell that does
    // not exist.
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    QTableWidgetItem* it = item(row, col);
    // An existing framework cell is kept and takes the text through its own virtual setText; only
    // an empty cell gets a new plain item, which the table then owns.
    if (auto* gi = dynamic_cast<GVXTableItem*>(it)) {
        gi->setText(text);
        return;
    }
    if (it)
        it->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

void GVXTableBase::removeRow(int row)
{
    if (row >= 0 && row < rowCount())
        QTableWidget::removeRow(row);
}

GVXTableItem* GVXTableBase::gvItem(int row, int col) const
{
    return dynamic_cast<GVXTableItem*>(item(row, col));
}

void GVXTableBase::updateCell(int row, int col)
{
    viewport()->update(visualRect(model()->index(row, col)));
}

void GVXTableBase::editCell(int row, int col)
{
    const QModelIndex idx = model()->index(row, col);
    // Qt's one-argument edit() calls the override below with AllEditTriggers, so the key and
    // CurrentChanged tests there do not apply, but a Never cell stays closed.
    if (idx.isValid() && !d->readOnly)
        QAbstractItemView::edit(idx);
}

void GVXTableBase::setReadOnly(bool ro)
{
    d->readOnly = ro;
    // cellWidget() also returns an open editor. Closing it with RevertModelCache commits nothing,
    // so unfinished input is dropped.
    if (ro && state() == QAbstractItemView::EditingState) {
        if (QWidget* w = cellWidget(currentRow(), currentColumn()))
            closeEditor(w, QAbstractItemDelegate::RevertModelCache);
    }
}

QList<int> GVXTableBase::selectedRowNumbers() const
{
    QList<int> rows;
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    for (const QTableWidgetSelectionRange& r : ranges)
        for (int i = r.topRow(); i <= r.bottomRow(); ++i)
            if (!rows.contains(i))
                rows.append(i);
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool GVXTableBase::rowHasSelection(int row) const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    for (const QTableWidgetSelectionRange& r : ranges)
        if (row >= r.topRow() && row <= r.bottomRow())
            return true;
    return false;
}

bool GVXTableBase::isSingleRowSelection() const
{
    return selectionMode() == QAbstractItemView::SingleSelection
        && selectionBehavior() == QAbstractItemView::SelectRows;
}

void GVXTableBase::emitValueChanged(int row, int col)
{
    emit valueChanged(row, col);
}

void GVXTableBase::commitText(int row, int col, const QString& text)
{
    // The text is stored before the signal, so listeners that read the cell see the new value.
    setText(row, col, text);
    emitValueChanged(row, col);
}

void GVXTableBase::sortColumn(int col, bool ascending, bool wholeRows)
{
    Q_UNUSED(wholeRows); // rows always move as a whole
    if (col < 0 || col >= columnCount())
        return;
    sortItems(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void GVXTableBase::columnClicked(int col)
{
    if (!d->sorting)
        return;
    // A repeated click on one column reverses the direction, and another column starts ascending:
    // clicks on 2, 2, 0 sort ascending, descending, ascending.
    const bool ascending = (col == d->lastSortCol) ? !d->lastAscending : true;
    d->lastSortCol = col;
    d->lastAscending = ascending;
    sortColumn(col, ascending, true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void GVXTableBase::doValueChanged()
{
}

bool GVXTableBase::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // This also stops Qt's own triggers in a read-only table, not just editCell().
    if (d->readOnly || !index.isValid())
        return false;
    if (trigger == QAbstractItemView::AnyKeyPressed) {
        // Only printable keys start an edit; Backspace, Delete and friends are table keys.
        auto* ke = event && event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        if (!ke || ke->text().isEmpty() || !ke->text().at(0).isPrint())
            return false;
    }
    // Becoming current opens an editor only for WhenCurrent and Always cells. OnTyping and plain
    // cells wait for a key or a double click, and Never cells refuse every trigger.
    if (GVXTableItem* it = gvItem(index.row(), index.column())) {
        switch (it->editType()) {
        case GVXTableItem::Never:
            return false;
        case GVXTableItem::OnTyping:
            if (trigger == QAbstractItemView::CurrentChanged)
                return false;
            break;
        case GVXTableItem::WhenCurrent:
        case GVXTableItem::Always:
            break;
        }
    } else if (trigger == QAbstractItemView::CurrentChanged) {
        return false;
    }
    return QTableWidget::edit(index, trigger, event);
}
