#include "gvxdatatable.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvsqlselectcursor.h"
#include "gvwidgetregistry.h"
#include "gvxdatatabledelegate.h"
#include "gvxdatatablemodel.h"
#include "gvxdatatablerowheader.h"
#include "gvxpixmaptable.h"
#include "gvappwindow.h"
#include "gvtool.h"
#include "gvamounttext.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QSqlField>
#include <algorithm>
#include <cmath>

struct GVXDataTable::Private
{
    GVXDataTableModel* model = nullptr;
    bool ownsCursor = false;
    QString filter;
    QStringList sort;
    QSet<int> hiddenRows;
    QSqlRecord current;
    bool readOnly = true;
    GVXPixmapTable icons;
    bool sortAscending = false;
    QString fieldsIcons;
    Qt::PenStyle gridStyle = Qt::SolidLine;
};

GVXDataTable::GVXDataTable(QWidget* parent, const char* name)
    : QTableView(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->model = new GVXDataTableModel(this);
    d->model->setIcons(&d->icons);
    setVerticalHeader(new GVXDataTableRowHeader(this));
    setModel(d->model);
    setItemDelegate(new GVXDataTableDelegate(this));
    // A row is one line high: a long text is cut short with "…" where the column ends, not
    // wrapped after its first word.
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setGridStyle(Qt::SolidLine);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GVXDataTable::columnClicked);
    connect(this, &QWidget::customContextMenuRequested, this, &GVXDataTable::onContextMenu);
}

GVXDataTable::~GVXDataTable()
{
    GVSqlSelectCursor* c = d->model->cursor();
    d->model->setCursor(nullptr);
    if (d->ownsCursor)
        delete c;
}

bool GVXDataTable::lastSortAscending() const
{
    return d->sortAscending;
}

void GVXDataTable::setSqlCursor(GVSqlSelectCursor* cursor, bool autoPopulate, bool autoDelete)
{
    Q_UNUSED(autoPopulate)
    GVSqlSelectCursor* old = d->model->cursor();
    d->model->setCursor(cursor);
    if (d->ownsCursor && old && old != cursor)
        delete old;
    d->ownsCursor = autoDelete;
}

GVSqlSelectCursor* GVXDataTable::sqlCursor() const
{
    return d->model->cursor();
}

GVXDataTableModel* GVXDataTable::dataModel() const
{
    return d->model;
}

bool GVXDataTable::selectRecord(const QString& fieldName, const QVariant& value)
{
    return chooseRow(d->model->findRow(fieldName, value));
}

bool GVXDataTable::selectLoadedRecord(const QString& fieldName, const QVariant& value)
{
    return chooseRow(d->model->findLoadedRow(fieldName, value));
}

// Not selectRow(): that reads the keys held at the moment, and a save by Ctrl+S still holds
// Ctrl, which in a multiple-choice list takes the saved row out of the selection.
bool GVXDataTable::chooseRow(int row)
{
    if (row < 0 || !selectionModel())
        return false;
    const int column = currentIndex().isValid() ? currentIndex().column() : std::max(columnAt(0), 0);
    const QModelIndex index = d->model->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

void GVXDataTable::addColumn(const QString& fieldName, const QString& label, int width, const QIcon& icon)
{
    Q_UNUSED(icon)
    const int c = d->model->addColumn(fieldName, label, width);
    if (width > 0)
        setColumnWidth(c, width);
}

int GVXDataTable::numCols() const
{
    return d->model->columnCountTotal();
}

int GVXDataTable::numRows() const
{
    return d->model->rowCount();
}

QString GVXDataTable::text(int row, int col) const
{
    return d->model->text(row, col);
}

QVariant GVXDataTable::value(int row, int col) const
{
    return d->model->value(row, col);
}

QString GVXDataTable::columnField(int col) const
{
    if (col < 0 || col >= d->model->columnCountTotal())
        return QString();
    return d->model->column(col).fieldName;
}

void GVXDataTable::setFilter(const QString& filter)
{
    d->filter = filter;
}

QString GVXDataTable::filter() const
{
    return d->filter;
}

void GVXDataTable::setSort(const QStringList& sort)
{
    d->sort = sort;
}

QStringList GVXDataTable::sort() const
{
    return d->sort;
}

void GVXDataTable::setFetchAll(bool all)
{
    d->model->setFetchAll(all);
}

QString GVXDataTable::idField() const
{
    GVSqlSelectCursor* cursor = sqlCursor();
    GVDbTable* table = cursor ? cursor->dbTable() : nullptr;
    return table ? table->tableName() + QStringLiteral(".ID") : QString();
}

void GVXDataTable::refresh()
{
    // Where the user is: a list read again after a change (a save, a delete, "Odśwież") stays
    // there, its current record found again by id; another list starts at its top.
    const int across = horizontalScrollBar()->value();
    const int down = verticalScrollBar()->value();
    const QModelIndex current = currentIndex();
    const bool selected = current.isValid() && selectionModel() && selectionModel()->isRowSelected(current.row());
    QString id = idField();
    QVariant currentId;
    if (current.isValid()) {
        const QSqlRecord r = d->model->record(current.row());
        if (r.contains(id))
            currentId = r.value(id);
        else
            id.clear();
    }

    // The rows are read anew in their places (not removed and inserted again), so the choice
    // goes first, as it went with the old rows: made again below only in the same list.
    if (selectionModel()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    }
    // The database may sort or scan before the first row comes: show that the list is busy.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    d->model->reload(d->filter);
    QGuiApplication::restoreOverrideCursor();
    // Rows are remembered by number; hide them again in the new result.
    for (int r : std::as_const(d->hiddenRows))
        QTableView::hideRow(r);

    if (d->model->reloadedSameList()) {
        int row = -1;
        if (!id.isEmpty())
            row = d->model->findLoadedRow(id, currentId);
        else if (current.isValid() && current.row() < d->model->rowCount())
            row = current.row(); // no id to go by: the same row
        // Only a chosen row is chosen again: a list of one chosen row draws its current row as
        // chosen, so a current row the user left unselected is not made current again.
        if (row >= 0 && selected && selectionModel())
            selectionModel()->setCurrentIndex(d->model->index(row, std::max(current.column(), 0)),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The scroll bars' ranges follow the rows read at once, not at the next layout.
        updateGeometries();
        verticalScrollBar()->setValue(down);
        horizontalScrollBar()->setValue(across);
    } else {
        verticalScrollBar()->setValue(0);
    }
    emit refreshed();
}

void GVXDataTable::refreshRecords(const QVariantList& ids)
{
    const QString id = idField();
    const int across = horizontalScrollBar()->value();
    const int down = verticalScrollBar()->value();
    const QModelIndex current = currentIndex();
    const bool selected = current.isValid() && selectionModel() && selectionModel()->isRowSelected(current.row());
    const QVariant currentId = current.isValid() ? d->model->record(current.row()).value(id) : QVariant();
    // A changed record's row may move or leave: the view must not hand its current row to a
    // neighbour meanwhile (a list of one chosen row would choose that neighbour).
    const bool currentChanged = !currentId.isNull() && ids.contains(currentId);
    if (currentChanged && selectionModel())
        selectionModel()->clear();
    if (id.isEmpty() || !d->model->refreshRecords(id, ids, current.row())) {
        refresh();
        return;
    }
    if (currentChanged && selected && selectionModel()) {
        const int row = d->model->findLoadedRow(id, currentId);
        if (row >= 0)
            selectionModel()->setCurrentIndex(d->model->index(row, std::max(current.column(), 0)),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateGeometries();
    verticalScrollBar()->setValue(down);
    horizontalScrollBar()->setValue(across);
    emit refreshed();
}

void GVXDataTable::removeRecords(const QVariantList& ids)
{
    const QString id = idField();
    const QModelIndex current = currentIndex();
    QItemSelectionModel* sm = selectionModel();
    const bool selected = current.isValid() && sm && sm->isRowSelected(current.row());
    const QVariant currentId = current.isValid() ? d->model->record(current.row()).value(id) : QVariant();
    const bool currentGoes = !currentId.isNull() && ids.contains(currentId);
    // Rows that go leave the choice first, so that the view hands neither the current row nor the
    // choice to a neighbour meanwhile (each would tell the window of a record change).
    if (sm && !id.isEmpty()) {
        QItemSelection leaving;
        for (const QVariant& v : ids) {
            const int row = currentGoes && v == currentId ? current.row() : d->model->findLoadedRow(id, v);
            if (row >= 0 && sm->isRowSelected(row))
                leaving.select(d->model->index(row, 0), d->model->index(row, 0));
        }
        if (!leaving.isEmpty())
            sm->select(leaving, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        if (currentGoes)
            sm->clearCurrentIndex();
    }
    int at = current.row();
    QList<int> gone;
    if (!id.isEmpty() && d->model->removeRecords(id, ids, currentGoes ? current.row() : -1, &gone)) {
        int top = rowAt(0);
        for (int row : std::as_const(gone)) {
            if (row < top)
                --top;
            if (row < at)
                --at;
            // Hidden rows are remembered by number: those below move up with their rows.
            QSet<int> hidden;
            for (int h : std::as_const(d->hiddenRows))
                if (h != row)
                    hidden.insert(h > row ? h - 1 : h);
            d->hiddenRows = hidden;
        }
        // The row on top stays there (the one after it, when it went).
        updateGeometries();
        if (top >= 0 && top < d->model->rowCount() && rowAt(0) != top)
            scrollTo(d->model->index(top, std::max(columnAt(0), 0)), QAbstractItemView::PositionAtTop);
        emit refreshed();
    } else {
        refresh();
    }
    if (currentGoes && sm && d->model->rowCount() > 0) {
        // The row now in the deleted one's place, or the last one when it was the last.
        const QModelIndex next = d->model->index(std::min(at, d->model->rowCount() - 1), std::max(current.column(), 0));
        sm->setCurrentIndex(next, selected && !sm->hasSelection()
                                      ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                      : QItemSelectionModel::NoUpdate);
    }
}

void GVXDataTable::readRecordsAhead(const QVariantList& ids)
{
    const QString id = idField();
    if (!id.isEmpty())
        d->model->readRecordsAhead(id, ids, currentIndex().row());
}

void GVXDataTable::forgetRecordsReadAhead()
{
    d->model->forgetRecordsReadAhead();
}

QSqlRecord* GVXDataTable::currentRecord()
{
    const int r = currentRow();
    if (r < 0 || r >= d->model->rowCount())
        return nullptr;
    d->current = d->model->record(r);
    return &d->current;
}

int GVXDataTable::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int GVXDataTable::currentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void GVXDataTable::setReadOnly(bool readOnly)
{
    // The list never edits its rows; the flag is kept for forms that switch pages to read-only.
    d->readOnly = readOnly;
}

bool GVXDataTable::isReadOnly() const
{
    return d->readOnly;
}

int GVXDataTable::numSelections() const
{
    return selectionModel() ? int(selectionModel()->selection().size()) : 0;
}

QItemSelectionRange GVXDataTable::selection(int i) const
{
    if (!selectionModel())
        return QItemSelectionRange();
    const QItemSelection s = selectionModel()->selection();
    return i >= 0 && i < s.size() ? s.at(i) : QItemSelectionRange();
}

QList<int> GVXDataTable::selectedRowList() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    QSet<int> seen;
    const QItemSelection s = selectionModel()->selection();
    for (const QItemSelectionRange& range : s) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            if (!seen.contains(r)) {
                seen.insert(r);
                rows.append(r);
            }
        }
    }
    return rows;
}

QString GVXDataTable::getFieldsIcons() const
{
    return d->fieldsIcons;
}

void GVXDataTable::setFieldsIcons(const QString& text)
{
    d->fieldsIcons = text;
    // The form designer has no application window and loads no pictures.
    if (!GVAppWindow::get())
        return;
    if (text.isEmpty()) {
        d->icons.deleteFieldIcons();
    } else {
        d->icons.setIconFields(GVTool::parseMap(text));
        d->icons.createFieldIcons();
    }
    viewport()->update();
}

void GVXDataTable::resetFieldsIcons()
{
    setFieldsIcons(QString());
}

QString GVXDataTable::amountText(double value)
{
    // The list keeps the minus sign next to the first digit; the rest is the shared amount text.
    const QString text = GVAmountText::currency2(QStringLiteral("%1").arg(std::fabs(value), 0, 'f', 2));
    return value < 0 && text != QLatin1String("0,00") ? QLatin1Char('-') + text : text;
}

bool GVXDataTable::isRowHidden(int row) const
{
    return d->hiddenRows.contains(row);
}

void GVXDataTable::hideRow(int row)
{
    QTableView::hideRow(row);
    d->hiddenRows.insert(row);
}

void GVXDataTable::showRow(int row)
{
    QTableView::showRow(row);
    d->hiddenRows.remove(row);
    refresh();
}

int GVXDataTable::hidCnt() const
{
    return int(d->hiddenRows.size());
}

void GVXDataTable::sortColumn(int col, bool ascending, bool wholeRows)
{
    Q_UNUSED(wholeRows)
    GVSqlSelectCursor* cursor = sqlCursor();
    if (!cursor)
        return;
    GVDbTable* table = cursor->dbTable();
    if (!table)
        GV_FATAL("if (!table)");
    // The column keeps the field it shows, so columns a unit adds itself still map correctly.
    GVDbField* field = table->findSqlField(columnField(col));
    if (!field)
        return;
    QString expr = field->foreign() ? field->tableAlias() + QLatin1Char('.') + field->foreignFieldName()
                                    : table->tableName() + QLatin1Char('.') + field->fieldName();
    // Texts sort case-blind in Polish alphabetical order; numbers and dates by value.
    const QSqlField result = d->model->resultField(col);
    const bool isText = !result.isValid() || result.metaType().id() == QMetaType::QString;
    if (isText)
        expr = QStringLiteral("UPPER (") + expr + QStringLiteral(") COLLATE PL_UNICODE");
    expr += ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    cursor->setSortOrder(expr);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(col, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    d->sortAscending = ascending;
    refresh();
}

void GVXDataTable::columnClicked(int col)
{
    if (!sqlCursor())
        return;
    sortColumn(col, !d->sortAscending, true);
    emit currentChanged(currentRecord());
}

void GVXDataTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.row() != previous.row() || current.isValid() != previous.isValid())
        emit currentChanged(currentRecord());
}

void GVXDataTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    emit selectionChanged();
}

void GVXDataTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    emit clicked(i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1, int(event->button()),
                 event->globalPosition().toPoint());
}

void GVXDataTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    if (!i.isValid())
        return;
    emit doubleClicked(i.row(), i.column(), int(event->button()), event->globalPosition().toPoint());
}

void GVXDataTable::onContextMenu(const QPoint& pos)
{
    const QModelIndex i = indexAt(pos);
    emit contextMenuRequested(i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1,
                              viewport()->mapToGlobal(pos));
}

void GVXDataTable::setGridStyle(Qt::PenStyle style)
{
    d->gridStyle = style;
    // The table view draws its grid a pixel at a time, as much as all the texts of a page cost;
    // a solid grid is filled here as one-pixel rectangles, the cells left as the view lays them out.
    QTableView::setGridStyle(style == Qt::SolidLine ? Qt::NoPen : style);
}

Qt::PenStyle GVXDataTable::gridStyle() const
{
    return d->gridStyle;
}

void GVXDataTable::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (showGrid() && d->gridStyle == Qt::SolidLine && QTableView::gridStyle() == Qt::NoPen)
        drawGrid(event->region());
}

// The lines QTableView::paintEvent draws: below each row and beside each column shown in the
// region, as far as the rows and columns reach.
void GVXDataTable::drawGrid(const QRegion& region)
{
    QHeaderView* across = horizontalHeader();
    QHeaderView* down = verticalHeader();
    if (across->count() == 0 || down->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool rightToLeft = isRightToLeft();
    const int x = across->length() - across->offset() - (rightToLeft ? 0 : 1);
    const int y = down->length() - down->offset() - 1;
    const bool drawWhenHidden = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    QPainter painter(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), y));
        if (rightToLeft)
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - x));
        else
            dirty.setRight(std::min(dirty.right(), x));
        if (!dirty.isValid())
            continue;
        int left = across->visualIndexAt(dirty.left());
        int right = across->visualIndexAt(dirty.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = across->count() - 1;
        int bottom = down->visualIndexAt(dirty.bottom());
        if (bottom == -1)
            bottom = down->count() - 1;
        const int top = down->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom)
            continue;
        while (bottom > top && down->isSectionHidden(down->logicalIndex(bottom)))
            --bottom;
        for (int v = top; v <= bottom; ++v) {
            const int row = down->logicalIndex(v);
            if (!down->isSectionHidden(row))
                painter.fillRect(QRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1),
                                 color);
        }
        for (int h = left; h <= right; ++h) {
            const int col = across->logicalIndex(h);
            if (across->isSectionHidden(col))
                continue;
            const int at = columnViewportPosition(col) + (rightToLeft ? 0 : columnWidth(col) - 1);
            painter.fillRect(QRect(at, dirty.top(), 1, dirty.height()), color);
        }
        if (drawWhenHidden && across->isHidden())
            painter.fillRect(QRect(dirty.left(), rowViewportPosition(down->logicalIndex(top)), dirty.width(), 1), color);
        if (drawWhenHidden && down->isHidden())
            painter.fillRect(QRect(columnViewportPosition(across->logicalIndex(left)), dirty.top(), 1, dirty.height()),
                             color);
    }
}

GV_REGISTER_WIDGET(GVXDataTable)
