/*
 * Shows the child rows of one parent record in an editable grid and writes the user's changes
 * back. Columns are built from the field list of the edit cursor's table. refresh() then reads
 * rows through a separate read cursor, builds a cell per column by type and notes the resulting
 * texts by record id. Edits pass through setText(), which looks up the columns taken from
 * referenced records and then signals the change. saveData() compares the grid with the noted
 * texts and deletes, updates or inserts the differences inside one transaction, so it depends on
 * the columns and the last refresh() being in step.
 */
#include "gvxproptableex.h"

#include "gvappwindow.h"
#include "gvdatetableitem.h"
#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbtable.h"
#include "gvdeferredboxes.h"
#include "gvfindcomboboxtableitem.h"
#include "gvfindtableitemex.h"
#include "gvlinktableitem.h"
#include "gvmessagebox.h"
#include "gvpropcolumn.h"
#include "gvpropcolumnlist.h"
#include "gvreferenceerror.h"
#include "gvsqlquery.h"
#include "gvsqlselectcursor.h"
#include "gvtextedittableitemex.h"
#include "gvtool.h"
#include "gvtransactionguard.h"
#include "gvunit.h"
#include "gvvarchartableitem.h"
#include "gvwaitlimit.h"
#include "gvwidgetregistry.h"
#include "gvxpixmaptable.h"
#include "gvxproptableexdelegate.h"
#include "qcurrencytableitem.h"

#include <QHash>
#include <QHeaderView>
#include <QResizeEvent>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>

#include <limits>

GV_REGISTER_WIDGET(GVXPropTableEx)

namespace {
// The value behind an icon cell, which shows no text.
constexpr int IconValueRole = Qt::UserRole + 17;

const char* const kDbErrorCaption = "Blad bazy danych";
} // namespace

// Holds the table's state. The lists parsed from the text properties sit beside the texts they
// came from, and both are set together by the property setters.
struct GVXPropTableEx::Private
{
    ~Private()
    {
        // The column objects and the read cursor are owned here through raw pointers, so a cursor
        // handed to the table must not be deleted by its giver.
        qDeleteAll(columns);
        delete cursor;
    }

    GVSqlSelectCursor* cursor = nullptr;
    GVPropColumnList columns;
    int savedTopMargin = 0;
    int savedLeftMargin = 0;
    bool topHiddenByProperty = false;
    bool leftHiddenByProperty = false;
    // While set, onSelectionChanged() passes no selection on.
    bool blind = false;
    // These are positions in the database table's field list, unlike hideList, which counts grid
    // columns after the exclusion. If four listed fields 0 to 3 lose field 1, the grid's column 1
    // is field 2, and a 1 in hideList hides that one.
    QList<int> excludeList;
    QList<int> hideList;
    // Keyed by grid column; the first string names the kind of item and the rest are its
    // parameters.
    QMap<int, QStringList> specialItems;
    // Filled by saveSelection() and emptied by loadSelection(). The ranges are row and column
    // positions, not record ids.
    QList<QTableWidgetSelectionRange> savedSelections;
    GVXPixmapTable icons;
    bool topHeaderVisible = true;
    bool leftHeaderVisible = true;
    bool semiTransparent = false;
    bool adjustRows = false;
    bool paintFocus = false;
    AutoSelectMode autoSelect = NONE;
    AdjustColumns adjustColumns = ADJUST_NONE;
    // Read in NUMBER mode alone; counted from 0.
    uint autoSelectRowNum = 0;
    QString excludeFields;
    QString hideFields;
    QString fieldsSpecialItems;
    QString fieldsIcons;
    // The rows as last read or saved, by id, and the parent they belong to.
    QHash<int, QStringList> stored;
    // Until a refresh or a save sets it, the smallest int stands here, which no ordinary parent id
    // equals, so saveData() does not take the grid's rows for stored rows of the current parent.
    int storedParent = std::numeric_limits<int>::min();
};

GVXPropTableEx::GVXPropTableEx(QWidget* parent, const char* name)
    : GVXPropTable(parent, name)
    , d(std::make_unique<Private>())
{
    // During construction a virtual call would not reach a subclass anyway, and the qualified name
    // makes that plain. A subclass with its own init() has to run it from its own constructor.
    GVXPropTableEx::init();
}

GVXPropTableEx::GVXPropTableEx(GVSqlSelectCursor* cursor, QWidget* parent, const char* name)
    : GVXPropTable(parent, name)
    , d(std::make_unique<Private>())
{
    GVXPropTableEx::init();
    // Private's destructor deletes this cursor, so the table owns it from here on.
    d->cursor = cursor;
}

// This way in sets the edit cursor but no read cursor; refresh() creates that one from the unit
// when it is first needed.
GVXPropTableEx::GVXPropTableEx(GVRefCounter<GVSqlCursor> cursor, bool flag, QWidget* parent, const char* name)
    : GVXPropTable(cursor, flag, parent, name)
    , d(std::make_unique<Private>())
{
    GVXPropTableEx::init();
}

// Defined here because Private is a complete type in this file, which deleting it requires.
GVXPropTableEx::~GVXPropTableEx() = default;

void GVXPropTableEx::init()
{
    errorMark = tr("Błąd!");
    tableLabel = QStringLiteral(" ");
    // The old delegate is fetched before the swap, as itemDelegate() would return the new one
    // afterwards. Qt neither owns nor deletes a replaced delegate, so it is deleted by hand, and
    // only once the view has stopped using it.
    QAbstractItemDelegate* plain = itemDelegate();
    setItemDelegate(new GVXPropTableExDelegate(this));
    delete plain;
    connect(this, &QTableWidget::itemSelectionChanged, this, &GVXPropTableEx::onSelectionChanged);
    connect(this, &GVXTableBase::valueChanged, this, &GVXPropTableEx::onValueChanged);
    connect(this, &QTableWidget::cellDoubleClicked, this, &GVXPropTableEx::onDoubleClicked);
}

// ---- read cursor ----

GVSqlSelectCursor* GVXPropTableEx::createSqlSelectCursor()
{
    GVUnit* unit = GVAppWindow::getUnit(unitName());
    if (!unit) {
        // A form may name a unit that is not loaded; the table then stays empty.
        GV_TRACE(QStringLiteral("if (!unit) ") + unitName());
        return nullptr;
    }
    return unit->createSqlSelectCursor();
}

// Given null, the table falls back to creating a cursor from its unit at the next refresh().
void GVXPropTableEx::setSqlSelectCursor(GVSqlSelectCursor* cursor)
{
    d->cursor = cursor;
}

GVSqlSelectCursor* GVXPropTableEx::getSqlSelectCursor() const
{
    return d->cursor;
}

// init() already made the double click connection. Qt::UniqueConnection adds it only if it is
// missing, so a double click is reported once however often the cursor is set.
void GVXPropTableEx::setCursor(GVRefCounter<GVSqlCursor> curs)
{
    GVXPropTable::setCursor(curs);
    // The base table rewires the table's double clicks to itself; keep reporting them.
    connect(this, &QTableWidget::cellDoubleClicked, this, &GVXPropTableEx::onDoubleClicked, Qt::UniqueConnection);
}

void GVXPropTableEx::setUnitName(const QString& name)
{
    GVXPropTable::setUnitName(name);
    // A read cursor that is already there, for instance one given to the constructor, is kept.
    // Without an application window there is no unit to ask, and refresh() tries again later.
    if (GVAppWindow::get() && !d->cursor)
        d->cursor = createSqlSelectCursor();
}

// ---- columns ----

const GVPropColumnList& GVXPropTableEx::getColumnList() const
{
    return d->columns;
}

QMap<int, QStringList> GVXPropTableEx::getSpecialItems() const
{
    return d->specialItems;
}

// Rebuilds the column list from the table's fields. It needs the edit cursor set beforehand, and
// the grid itself takes the new columns at the next refreshColumns().
void GVXPropTableEx::autoColumns()
{
    // The flag is set directly instead of through setBlind(), so selection signals are held back
    // but painting goes on.
    d->blind = true;
    GVDbTable* table = dCursor() ? dCursor()->dbTable() : nullptr;
    if (!table)
        GV_FATAL("GVXPropTableEx::autoColumns, cursor has no dbTable");
    qDeleteAll(d->columns);
    d->columns.clear();
    clearFlds();
    for (int p = 0; p < table->fieldCount(); ++p) {
        GVDbField* f = table->getField(p);
        // p counts all the table's fields, including those that showFind() drops, so the numbers
        // in excludeFields do not shift when another field is left out.
        if (f && f->showFind() != 0 && !d->excludeList.contains(p))
            addColumn(f);
    }
    d->blind = false;
}

void GVXPropTableEx::addColumn(GVDbField* field)
{
    // The size is taken before the append, so the first column gets index 0 and a column's index
    // equals its place in the list. Lookups use that index as the grid column, so inserting or
    // removing in the middle would break them.
    d->columns.append(new GVPropColumn(field, int(d->columns.size())));
    addColumn(field->sqlFieldName(), field->label(), -1, QIcon());
}

void GVXPropTableEx::addColumn(const QString& fieldName, const QString& label, int width, const QIcon& iconset)
{
    GVXPropTable::addColumn(fieldName, label, width, iconset);
}

// Brings the grid's column count, labels, widths and visibility in line with the column list.
// refresh() runs it before any row is built, because cells are placed by these columns.
void GVXPropTableEx::refreshColumns()
{
    setNumCols(int(d->columns.size()));
    for (int c = 0; c < d->columns.size(); ++c) {
        GVPropColumn* col = d->columns.at(c);
        if (d->topHeaderVisible)
            setHorizontalHeaderItem(c, new QTableWidgetItem(col->label()));
        GVDbField* f = col->field();
        if (!f->foreignFieldName().isEmpty())
            continue; // fields of referenced records keep their width and are never hidden
        // A column is hidden either by its own field or by hideFields. The other branch shows it
        // explicitly, since an earlier refresh may have hidden it.
        if (!f->getUnvisible() && !d->hideList.contains(c)) {
            setColumnHidden(c, false);
            setColumnWidth(c, f->getColWidth());
        } else {
            hideColumn(c);
        }
    }
}

// ---- rows ----

void GVXPropTableEx::clearRows()
{
    // Two counts are kept in step: dRows() is the table's own row counter and numRows() the
    // grid's. Setting one without the other would leave loops over rows with the wrong end.
    dRows() = 0;
    setNumRows(0);
}

// The rows as read, by id: a save writes only those the user changed.
void GVXPropTableEx::rememberStoredRows()
{
    d->stored.clear();
    d->storedParent = dForeignId();
    GVRefCounter<GVSqlCursor> cur = dCursor();
    // If the key column is not among the columns, this is -1 and nothing is remembered. saveData()
    // then finds no key either and replaces all rows of the parent.
    const int key = cur && cur->dbTable() ? keyColumn(cur->dbTable()->tableName() + QStringLiteral(".ID")) : -1;
    for (int r = 0; key >= 0 && r < dRows(); ++r) {
        // Rows without a positive id are not in the database yet, so there is nothing to compare
        // them with later.
        const int id = text(r, key).trimmed().toInt();
        if (id > 0)
            d->stored.insert(id, storedTexts(r));
    }
}

// Gives each cell of the row its item: first by fieldsSpecialItems, otherwise by the field's SQL
// type. The row must already exist in the grid.
void GVXPropTableEx::createRowItems(int row, GVUnit* unit)
{
    Q_UNUSED(unit)
    for (int c = 0; c < d->columns.size(); ++c) {
        GVXTableItem* it = nullptr;
        if (d->specialItems.contains(c)) {
            it = createSpecialTableItem(c, this, GVXTableItem::WhenCurrent, true);
        } else {
            const QString type = d->columns.at(c)->field()->sqlType();
            if (type == QLatin1String("DOUBLE"))
                it = new QCurrencyTableItem(this, GVXTableItem::OnTyping, true, QColor(0, 0, 0), false, 2);
            else if (type == QLatin1String("VARCHAR"))
                it = new GVVarCharTableItem(this, GVXTableItem::OnTyping, true, Qt::AlignLeft | Qt::AlignVCenter);
            else if (type == QLatin1String("LINK"))
                it = new GVLinkTableItem(this, 1);
            else if (type == QLatin1String("DATE"))
                it = new GVDateTableItem(this, GVXTableItem::WhenCurrent, true);
        }
        // A type without a branch above gets no item here; the cell is filled later as plain text
        // through the base table's setText().
        if (!it)
            continue;
        // The grid takes ownership of the item. It has to be in the grid before a persistent
        // editor is opened, as the editor is tied to the item's cell.
        setItem(row, c, it);
        // Such a cell shows its editor (the link label) at all times.
        if (it->editType() == GVXTableItem::Always)
            openPersistentEditor(it);
    }
}

void GVXPropTableEx::addNewRow()
{
    // The counter grows first and the grid follows it. With 3 rows it becomes 4, the grid gets 4
    // rows, and the new row is dRows() - 1 = 3.
    ++dRows();
    setNumRows(dRows());
    GVUnit* unit = GVAppWindow::getUnit(unitName());
    if (!unit)
        GV_FATAL("if (!unit)");
    createRowItems(dRows() - 1, unit);
    // Comes after createRowItems(), so that the new cells are in place when the row is noted.
    // saveData() later asks rowLeftEmpty() whether such a row was left as it came.
    rememberAddedRow(dRows() - 1);
}

// Builds the item that fieldsSpecialItems names for a column. An entry such as
// 2:GVFindTableItem:NAME:CITY:places gives column 2 four strings: the kind, then three parameters,
// so given is 3 and matches what that kind expects. A wrong number of parameters or an unknown
// kind is a fatal error in the form's setup.
GVXTableItem* GVXPropTableEx::createSpecialTableItem(int col, GVXTableBase* table, GVXTableItem::EditType type,
                                                      bool flag)
{
    Q_UNUSED(flag)
    const QStringList params = d->specialItems.value(col);
    if (params.isEmpty())
        GV_FATAL("Property fieldsSpecialItems tabeli GVXPropTableEx musi zawierac string formatu : "
                 "col_num:item_type:item_param1:item_param2,col_num:item_type:item_param1:item_param2...");
    const QString kind = params.first();
    const int given = int(params.size()) - 1;
    // Both names lead to the same extended item, so forms may use either.
    if (kind == QLatin1String("GVFindTableItem") || kind == QLatin1String("GVFindTableItemEx")) {
        if (given != 3)
            GV_FATAL(QStringLiteral("item GVFindTableItem przyjmuje 3 parametry : "
                                    "col_num:GVFindTableItem:field:tableName:unitName. Ty podales : %1")
                         .arg(given));
        auto* it = new GVFindTableItemEx(table, type);
        it->setField(params.at(1));
        it->setTableName(params.at(2));
        it->setUnitName(params.at(3));
        return it;
    }
    if (kind == QLatin1String("GVTextEditTableItemEx")) {
        if (given != 0)
            GV_FATAL(QStringLiteral("0 parametrow. Ty podales : %1").arg(given));
        return new GVTextEditTableItemEx(table, type);
    }
    if (kind == QLatin1String("GVFindComboBoxTableItem")) {
        if (given != 3)
            GV_FATAL(QStringLiteral("item GVFindComboTableItem przyjmuje 3 parametry : "
                                    "col_num:GVFindTableItem:field:tableName:unitName. Ty podales : %1")
                         .arg(given));
        auto* it = new GVFindComboBoxTableItem(table, type);
        it->setField(params.at(1));
        it->setTableName(params.at(2));
        it->setUnitName(params.at(3));
        return it;
    }
    GV_FATAL(QStringLiteral("Not imlplemented (%1)").arg(kind));
    return nullptr;
}

void GVXPropTableEx::setIconCell(int row, int col, const QString& value)
{
    QTableWidgetItem* it = item(row, col);
    // An icon cell must hold a plain item: text() tells it from an editable cell by gvItem() being
    // null. So an item of the table's own kind is replaced here, and the grid deletes the old one.
    if (!it || gvItem(row, col)) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    it->setData(Qt::DisplayRole, QString());
    const QPixmap icon = d->icons.getFieldIcon(col, value);
    it->setData(Qt::DecorationRole, icon.isNull() ? QVariant() : QVariant(icon));
    // The value is kept beside the icon because the cell's text is empty. text() hands it back, so
    // saving and lookups see the value as in any other cell.
    it->setData(IconValueRole, value);
}

// Fills one cell from the database without signals or lookups. Icon columns are tested first, as
// their cell is drawn as an icon whatever the SQL type. After that the item's own class decides
// how the value goes in.
void GVXPropTableEx::setLoadedCell(int row, int col, GVDbField* field, const QVariant& value)
{
    Q_UNUSED(field)
    const QString t = value.isNull() ? QString() : value.toString();
    if (d->icons.iconField(col)) {
        setIconCell(row, col, t);
        return;
    }
    GVXTableItem* it = gvItem(row, col);
    if (auto* amount = dynamic_cast<QCurrencyTableItem*>(it)) {
        // An amount is read as a number: its text is formatted once, from the value.
        if (!value.isNull())
            amount->setValue(value.toDouble());
        // For a null amount the item is left with what it showed when created.
        return;
    }
    // A null value arrives here as an invalid QDate, which storedValue() reads back as an empty
    // text.
    if (auto* date = dynamic_cast<GVDateTableItem*>(it)) {
        date->setValue(value.toDate());
        return;
    }
    // The base version is called on purpose: this class's setText() would query referenced records
    // and emit valueChanged for each loaded cell.
    GVXTableBase::setText(row, col, t);
}

// Reloads the grid from the database; edits not yet saved are lost. Selection signals and painting
// stay off from start to end, so each way out has to call setBlind(false), or the table would stay
// frozen.
void GVXPropTableEx::refresh()
{
    setBlind(true);
    // The selection must be saved before clearRows() removes it. With an automatic selection mode
    // the old one is not wanted, as performAutoSelect() chooses the row.
    if (d->autoSelect == NONE)
        saveSelection();
    refreshColumns();
    clearRows();
    if (!d->cursor)
        d->cursor = createSqlSelectCursor();
    if (!d->cursor) {
        GV_TRACE("!dEx->cursor");
        setBlind(false);
        return;
    }
    // With a foreign field PARENT_ID and parent 7 the filter is PARENT_ID=7. Without a foreign
    // field it is empty and does not narrow the rows.
    const QString filter = foreignFieldName().isEmpty()
                               ? QString()
                               : foreignFieldName() + QLatin1Char('=') + QString::number(dForeignId());
    d->cursor->select(filter, QSqlIndex());

    // The whole result first, then the grid grows once: one query for every row and column.
    const int columns = int(d->columns.size());
    QStringList names;
    for (GVPropColumn* col : std::as_const(d->columns))
        names << col->field()->sqlFieldName();
    QList<QVector<QVariant>> records;
    while (d->cursor->next()) {
        QVector<QVariant> values(columns);
        for (int c = 0; c < columns; ++c)
            values[c] = d->cursor->value(names.at(c));
        records.append(values);
    }
    GVUnit* unit = GVAppWindow::getUnit(unitName());
    if (!unit)
        GV_FATAL("if (!unit)");
    // The list query joins the referenced tables, so it leaves out child rows whose key is empty or
    // names a missing record. Those rows are read from the table itself: a save rewrites every
    // child row, and a row the user never saw would be lost.
    const int firstUnjoined = int(records.size());
    appendUnjoinedRows(names, &records);
    dRows() = int(records.size());
    setNumRows(dRows());
    for (int r = 0; r < records.size(); ++r) {
        createRowItems(r, unit);
        const QVector<QVariant>& values = records.at(r);
        for (int c = 0; c < columns; ++c)
            setLoadedCell(r, c, d->columns.at(c)->field(), values.at(c));
    }

    // The joined rows came with the referenced records' fields already filled. The appended ones
    // carry only their own columns, so the rest is looked up here, or marked as an error when the
    // record is missing.
    for (int r = firstUnjoined; r < records.size(); ++r)
        refreshRow(r);
    // Taken after the cells are filled, because the save compares cell texts and not database
    // values: an amount counts as unchanged when its formatted text is the same.
    rememberStoredRows();

    performAdjustColumns(d->adjustColumns);
    if (d->adjustRows)
        performAdjustRows();
    // Both ways of selecting run while the table is still blind, so a reload by itself emits
    // neither selectionChangedRow nor selectionChangedId.
    performAutoSelect();
    if (d->autoSelect == NONE)
        loadSelection();
    setBlind(false);
}

// Adds to records the child rows that the joined query left out, read through the edit cursor. If
// the joined query gave ids 4 and 9 and the table holds 4, 7 and 9, only 7 is added, at the end.
void GVXPropTableEx::appendUnjoinedRows(const QStringList& names, QList<QVector<QVariant>>* records)
{
    GVRefCounter<GVSqlCursor> cur = dCursor();
    GVDbTable* table = cur ? cur->dbTable() : nullptr;
    if (!table)
        return;
    const QString idName = table->tableName() + QStringLiteral(".ID");
    const int idCol = int(names.indexOf(idName));
    // Without the id among the columns there is no telling which rows are already loaded, and
    // adding them blindly would show rows twice.
    if (idCol < 0)
        return;
    QSet<int> loaded;
    for (const QVector<QVariant>& values : std::as_const(*records))
        loaded.insert(values.at(idCol).toInt());
    const QString filter = foreignFieldName().isEmpty()
                               ? QString()
                               : foreignFieldName() + QLatin1Char('=') + QString::number(dForeignId());
    // If this read fails, the joined rows are still shown.
    if (!cur->select(filter, QSqlIndex()))
        return;
    while (cur->next()) {
        if (loaded.contains(cur->value(idName).toInt()))
            continue;
        QVector<QVariant> values(names.size());
        // Values of referenced records stay null; refresh() has refreshRow() fill them in.
        for (int c = 0; c < names.size(); ++c)
            if (d->columns.at(c)->field()->foreign() == 0)
                values[c] = cur->value(names.at(c));
        records->append(values);
    }
}

// Follows each key in the row to the record it names and shows that record's fields in the columns
// that belong to the key. It runs one query per filled key, which is why refresh() uses it just
// for the rows the joined query missed.
void GVXPropTableEx::refreshRow(int row)
{
    for (GVPropColumn* col : std::as_const(d->columns)) {
        if (!col->isForeign())
            continue;
        const QString t = text(row, col->index());
        const QString table = col->foreignTableName();
        if (t.isEmpty())
            continue;
        GVUnit* unit = col->foreignUnit();
        GVRefCounter<GVSqlCursor> cursor = unit ? unit->createSqlCursor() : GVRefCounter<GVSqlCursor>();
        if (!cursor)
            GV_FATAL("if (!cursor)");
        bool isNumber = false;
        // The filter is built from the parsed number, not from the typed text: 12 gives ID=12,
        // while 12a is no number, sends no query and puts the error mark in the shown columns.
        const int id = t.trimmed().toInt(&isNumber, 10);
        const bool found = isNumber
                           && cursor->select(table + QStringLiteral(".ID=") + QString::number(id), QSqlIndex())
                           && cursor->next();
        const GVPropColumnList shown = d->columns.getForeignColumns(col);
        for (GVPropColumn* f : shown) {
            const QString value = found
                                      ? cursor->value(table + QLatin1Char('.') + f->field()->foreignFieldName()).toString()
                                      : errorMark;
            // The base setText() is needed here. This class's own would call refreshRow() again,
            // without end.
            GVXTableBase::setText(row, f->index(), value);
        }
    }
}

// Looks up the referenced records again without re-reading the rows, so changes not yet saved stay
// in the grid.
void GVXPropTableEx::touch()
{
    setBlind(true);
    for (int r = 0; r < numRows(); ++r)
        refreshRow(r);
    performAdjustColumns(d->adjustColumns);
    if (d->adjustRows)
        performAdjustRows();
    setBlind(false);
}

void GVXPropTableEx::setText(int row, int col, const QString& text)
{
    if (d->icons.iconField(col) && row >= 0 && row < numRows() && col < numCols())
        setIconCell(row, col, text);
    else
        GVXPropTable::setText(row, col, text);
    // The lookups come before the signal, so a listener already finds the referenced columns up to
    // date. Those columns emit nothing of their own; the one signal names the cell that was set.
    refreshRow(row);
    emit valueChanged(row, col);
}

// A committed edit takes the same way as a text set by code, with lookup and signal.
void GVXPropTableEx::commitText(int row, int col, const QString& text)
{
    setText(row, col, text);
}

QString GVXPropTableEx::text(int row, int col) const
{
    QTableWidgetItem* it = item(row, col);
    // Three signs together mark an icon cell: a plain item, no text, and a value under
    // IconValueRole. A cell with icon value 3 thus shows no text but returns 3.
    if (it && !gvItem(row, col) && it->text().isEmpty()) {
        const QVariant v = it->data(IconValueRole);
        if (v.isValid())
            return v.toString();
    }
    return GVXTableBase::text(row, col);
}

// ---- saving ----

// The value a cell gives its column, and the text that decides whether the row holds anything.
QString GVXPropTableEx::storedValue(int row, int col, QVariant* value) const
{
    GVDbField* f = d->columns.at(col)->field();
    const QString type = f->sqlType();
    // This is null for a plain cell, for example an icon one; dates and amounts are then parsed
    // from the text instead of asked of the item.
    GVXTableItem* it = gvItem(row, col);
    if (type == QLatin1String("DATE")) {
        QDate day;
        if (auto* di = dynamic_cast<GVDateTableItem*>(it))
            day = di->getValue();
        else
            day = QDate::fromString(text(row, col).trimmed(), Qt::ISODate);
        *value = day;
        // The ISO form is independent of how the cell displays dates, so a change in display does
        // not make a row look changed. An invalid date counts as empty.
        return day.isValid() ? day.toString(Qt::ISODate) : QString();
    }
    if (type == QLatin1String("DOUBLE")) {
        // Amounts are written as numbers, never as their grouped display text.
        const QString shown = text(row, col).trimmed();
        if (auto* amount = dynamic_cast<QCurrencyTableItem*>(it))
            *value = amount->getValue();
        else
            *value = QCurrencyTableItem::getCurrency(shown);
        return shown;
    }
    const QString t = text(row, col);
    *value = t;
    return t;
}

// What the row holds in the columns of its own table, as the save compares it.
QStringList GVXPropTableEx::storedTexts(int row) const
{
    // The list skips columns of referenced records, so a position in it is not a grid column. The
    // row's id, if shown, is included.
    QStringList out;
    QVariant value;
    for (int c = 0; c < d->columns.size(); ++c)
        if (d->columns.at(c)->field()->foreign() == 0)
            out << storedValue(row, c, &value);
    return out;
}

// Puts row's values into the cursor's buffer; true when the row holds anything. Foreign keys
// below 1 and empty texts are left out of a new row, so that it takes the database's defaults;
// an updated row has them emptied.
bool GVXPropTableEx::fillBuffer(QSqlRecord* buf, int row, const QString& idName, bool update) const
{
    bool written = false;
    for (int c = 0; c < d->columns.size(); ++c) {
        GVDbField* f = d->columns.at(c)->field();
        // Columns looked up from referenced records belong to other tables, and the row's own id
        // is not the user's to write.
        if (f->foreign() != 0 || f->sqlFieldName() == idName)
            continue;
        QVariant value;
        const QString valueText = storedValue(row, c, &value);
        bool set = false;
        bool counts = false;
        // A row with nothing but 0,00 has the zero put in the buffer but does not count as filled:
        // the function returns false, and the caller drops a new row or deletes a stored one.
        if (f->sqlType() == QLatin1String("DOUBLE") && value.toDouble() == 0.0) {
            // An empty amount cell shows 0,00: zero alone makes no row.
            set = !valueText.isEmpty();
        } else if (f->fieldName().left(6) == QLatin1String("ID_GV_")) {
            // In a foreign key column an empty text, 0 and -1 all mean that no record is chosen,
            // as each reads as a number below 1.
            set = counts = valueText.trimmed().toInt() >= 1;
        } else {
            set = counts = !valueText.isEmpty();
        }
        if (set)
            buf->setValue(f->sqlFieldName(), value);
        else if (update)
            buf->setNull(f->sqlFieldName());
        // One filled cell is enough. When the result is false the buffer may still have been
        // changed, so the caller must not write it.
        written = written || counts;
    }
    return written;
}

// True for a column that shows a field of a referenced record, which is looked up and not saved.
// An index outside the column list gives false.
bool GVXPropTableEx::isDerivedColumn(int col) const
{
    return col >= 0 && col < d->columns.size() && d->columns.at(col)->field()->foreign() != 0;
}

// Finds the grid column by the full name, table and field. Hidden columns are found too, so the id
// need not be visible for saving. Gives -1 when there is none.
int GVXPropTableEx::keyColumn(const QString& idName) const
{
    for (int c = 0; c < d->columns.size(); ++c)
        if (d->columns.at(c)->field()->sqlFieldName() == idName)
            return c;
    return -1;
}

// Saves in a fixed order: commit the open editor, delete stored rows missing from the grid, then
// update or insert row by row until the first error, and finally commit. The noted texts are
// replaced only after the data is really committed. Returns false when anything was refused, with
// nothing of its own kept.
bool GVXPropTableEx::saveData()
{
    // Without a foreign field the rows belong to no parent, so there is nothing to save and
    // nothing failed.
    if (foreignFieldName().isEmpty())
        return true;
    if (!dCursor())
        setCursor();
    // The row being typed is saved as it stands on screen.
    if (state() == QAbstractItemView::EditingState)
        if (QWidget* w = cellWidget(currentRow(), currentColumn()))
            commitData(w);

    GVSqlCursor* cur = dCursor().get();
    const QString table = cur->tableName();
    const QString idName = (cur->dbTable() ? cur->dbTable()->tableName() : table) + QStringLiteral(".ID");
    const QString foreign = foreignFieldName();
    const int parentId = dForeignId();
    const int rows = qMin(dRows(), numRows());
    // Rows read from this parent keep their ids: the user's changes are written over them and the
    // rest is left alone, so columns the grid does not show and records that refer to a row stay.
    // Rows of another parent (a copied record) are new rows of this one.
    const int idCol = keyColumn(idName);
    // Two indexes are kept: key says whether the grid's ids may be trusted as stored rows of this
    // parent, while idCol is simply where the id is shown. For a copied record key is -1, so all
    // rows are inserted, yet their new ids still go into idCol.
    const int key = d->storedParent == parentId ? idCol : -1;

    // A refusal is told once the table's own transaction is rolled back (inside a window's save,
    // once the save's transaction is over), never while the rows written so far stay held.
    GVDeferredBoxes tellAfterwards;
    // Must stay declared after tellAfterwards. Locals are destroyed in reverse order, so the
    // transaction ends before the held messages are released.
    GVTransactionGuard tx;
    QString error;
    QString deleteError;
    // A record a cell names that is gone: told here, as the cursor does not.
    QString refusal;
    // Old rows go only together with the new ones: a refused delete writes nothing.
    QVariantList gone;
    // Without a usable key this stays as it is and clears all rows of the parent, since the grid's
    // rows are then inserted anew.
    QString goneSql =
        QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + foreign + QStringLiteral("=?");
    if (key >= 0) {
        QSet<int> kept;
        for (int r = 0; r < rows; ++r)
            kept.insert(text(r, key).trimmed().toInt());
        QStringList marks;
        // Stored ids that no row shows any more are to be deleted. With 4, 7 and 9 stored and 4
        // and 9 in the grid, gone holds 7 and the condition ends in IN (?). New rows add a
        // harmless 0 to kept.
        for (auto it = d->stored.cbegin(); it != d->stored.cend(); ++it) {
            if (!kept.contains(it.key())) {
                gone << it.key();
                marks << QStringLiteral("?");
            }
        }
        goneSql += QStringLiteral(" AND ") + idName + QStringLiteral(" IN (") + marks.join(QLatin1Char(','))
                   + QLatin1Char(')');
    }
    // With a key and nothing gone the list would be an empty IN (), so the statement is skipped.
    // The parent id is bound first and the ids after it, in the order of the placeholders.
    if (key < 0 || !gone.isEmpty()) {
        GVSqlQuery del(goneSql, QVariantList() << parentId << gone);
        if (!del.isActive()) {
            error = deleteError = del.lastError().text();
            // When another user's lock caused the refusal, the user gets the waiting message
            // instead of the database's text.
            if (GVWaitLimit::heldByOther(del.lastError()))
                error = refusal = GVWaitLimit::text();
        }
    }

    // Collects the texts that will replace stored after a successful save: unchanged, updated and
    // inserted rows. Rows deleted because they were emptied are not entered.
    QHash<int, QStringList> written;
    const auto rowError = [&]() {
        return cur->lastError().isValid() && !cur->lastError().text().trimmed().isEmpty()
                   ? cur->lastError().text()
                   : tr("Nie zapisano pozycji w tabeli %1.").arg(table);
    };
    // The cell of row whose record is gone, looked at before the row is written (stored: the
    // row's texts as read, empty for a new row) or named by the database's refusal; true when so,
    // with the user's message in refusal and the cell made current.
    // Which stored text stands for column c: only columns without a foreign field are kept.
    QHash<int, int> at;
    // With an own column 0, a looked-up column 1 and an own column 2, the map holds 0 to 0 and 2
    // to 1, the order in which storedTexts() lists them.
    for (int c = 0, i = 0; c < d->columns.size(); ++c)
        if (d->columns.at(c)->field()->foreign() == 0)
            at.insert(c, i++);
    const auto goneRecord = [&](int row, const QStringList* stored) {
        int col = -1;
        if (stored) {
            QVariant value;
            // The callback answers true for a cell whose text differs from the one read. A column
            // without a stored text counts as changed too, which is how an empty list stands for a
            // new row.
            col = goneRecordColumn(row, [&](int c) {
                const int i = at.value(c, -1);
                return i < 0 || i >= stored->size() || stored->at(i) != storedValue(row, c, &value);
            });
        } else if (const GVReferenceError e(cur->lastError()); e.kind() == GVReferenceError::NamesGone) {
            // After a refused statement the database names a field, not a grid column. It is
            // matched against the column's own field or against the field it is joined through.
            for (int c = 0; col < 0 && c < d->columns.size(); ++c) {
                GVDbField* f = d->columns.at(c)->field();
                if (f->fieldName() == e.column() || (f->joinField() && f->joinField()->fieldName() == e.column()))
                    col = c;
            }
        }
        if (col < 0)
            return false;
        // Setting error also ends the row loop, as its condition asks for an empty error.
        error = refusal = goneRecordText(row, col);
        showRefusedCell(row, d->columns.at(col)->field());
        return true;
    };
    const QStringList newRow;
    for (int r = 0; error.isEmpty() && r < rows; ++r) {
        const int id = key >= 0 ? text(r, key).trimmed().toInt() : 0;
        const QStringList texts = storedTexts(r);
        if (id > 0 && d->stored.contains(id)) {
            // An unchanged row costs no statement, but it still goes into written; otherwise the
            // next save would no longer know it as stored.
            if (d->stored.value(id) == texts) {
                written.insert(id, texts);
                continue;
            }
            // The parent is part of the condition, so a row that has meanwhile been moved to
            // another parent is not overwritten; it is treated as gone and inserted again.
            const QString own = idName + QLatin1Char('=') + QString::number(id) + QStringLiteral(" AND ") + foreign
                                + QLatin1Char('=') + QString::number(parentId);
            if (cur->select(own, QSqlIndex()) && cur->next()) {
                const QStringList stored = d->stored.value(id);
                if (goneRecord(r, &stored))
                    continue;
                QSqlRecord* buf = cur->primeUpdate();
                if (!fillBuffer(buf, r, idName, true)) {
                    // A row the user emptied is gone, as a new empty row is never written.
                    GVSqlQuery del(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + idName
                                       + QStringLiteral("=?"),
                                   QVariantList() << id);
                    if (!del.isActive()) {
                        error = deleteError = del.lastError().text();
                        if (GVWaitLimit::heldByOther(del.lastError()))
                            error = refusal = GVWaitLimit::text();
                    }
                    continue;
                }
                // A positive result means the row was written. Zero is a refused statement still
                // to be reported, and the lines below tell it from a refusal the cursor has
                // already shown.
                const int updated = cur->update(true);
                if (updated > 0) {
                    written.insert(id, texts);
                    continue;
                }
                if (goneRecord(r, nullptr))
                    continue;
                error = rowError();
                showRefusedCell(r, cur->invalidField());
                // A refused buffer has been reported by the cursor; a refused statement has not.
                if (cur->waitedTooLong())
                    refusal = error;
                else if (updated == 0)
                    cur->informError(error);
                continue;
            }
            // Gone meanwhile: written again as a new row.
        }
        // A row added and left as it came (its date cell still on the working date) is no record.
        if (rowLeftEmpty(r))
            continue;
        // The empty list has every filled key checked as if newly typed.
        if (goneRecord(r, &newRow))
            continue;
        QSqlRecord* buf = cur->primeInsert();
        // A form may name the key with or without its table.
        buf->setValue(buf->contains(foreign) ? foreign : table + QLatin1Char('.') + foreign, parentId);
        // The parent id set just before does not count as content: fillBuffer() judges by the
        // row's cells, so a row without any is not inserted.
        if (!fillBuffer(buf, r, idName, false))
            continue;
        const int newId = cur->insert(true);
        if (newId <= 0) {
            if (!goneRecord(r, nullptr)) {
                error = rowError();
                showRefusedCell(r, cur->invalidField());
            }
        } else if (idCol >= 0) {
            // The row is the stored one from now on: a second save updates it.
            GVXTableBase::setText(r, idCol, QString::number(newId));
            written.insert(newId, texts);
        }
    }

    if (!error.isEmpty()) {
        // The transaction is marked as failed before any message is raised, so rows written so far
        // are not kept.
        tx.fail(error);
        // A refused insert or update has been reported; a delete and a record gone are reported here.
        if (!refusal.isEmpty())
            GVMessageBox::critical(this, refusal == GVWaitLimit::text() ? tr("Zapisywanie") : tr("Złe dane"), refusal);
        else if (!deleteError.isEmpty())
            GVMessageBox::critical(this, QString::fromLatin1(kDbErrorCaption), error);
        return false;
    }
    // When this save is part of a larger transaction, the owner of that one reports the failure,
    // so no second message is shown here.
    if (!tx.commit()) {
        if (!tx.joined())
            GVMessageBox::critical(this, QString::fromLatin1(kDbErrorCaption),
                                   tr("Nie zapisano pozycji w tabeli %1.").arg(table));
        return false;
    }
    // What the database holds once the record's save is committed; a rolled-back save leaves the
    // next one to write every change again.
    const auto adopt = [this, parentId, written]() {
        // The lambda holds copies of written and the parent id, because it may run long after
        // saveData() has returned.
        d->stored = written;
        d->storedParent = parentId;
    };
    GVAppWindow* app = GVAppWindow::get();
    // Inside a window's save the rows are not final yet. The new texts are adopted once that
    // transaction reports its end, and only if it was committed. The connection fires a single
    // time and, bound to this table, goes away with it.
    if (tx.joined() && app && GVAppWindow::isTransactionActive()) {
        connect(
            app, &GVAppWindow::transactionFinished, this,
            [adopt](bool committed) {
                if (committed)
                    adopt();
            },
            Qt::SingleShotConnection);
    } else {
        adopt();
    }
    return true;
}

void GVXPropTableEx::showInvalidDataWarning()
{
    // tableLabel is joined in without spaces of its own. The default set in init() is a single
    // space that separates the two words, so a label put there has to bring its spaces along.
    GVMessageBox::warning(this, tr("Uwaga"),
                          tr("W tabeli") + tableLabel
                              + tr("znajdują się nieprawidłowe dane. Zaznaczono je symbolem ") + errorMark
                              + QLatin1Char('.'));
}

// Checks the form of the foreign keys before a save: an empty key passes and so does 12, while 0,
// -1 or abc is refused, as text that is no number reads as 0. Whether the named record still
// exists is left to saveData().
bool GVXPropTableEx::canSave()
{
    for (GVPropColumn* col : std::as_const(d->columns)) {
        if (!col->isForeign())
            continue;
        for (int r = 0; r < dRows() && r < numRows(); ++r) {
            const QString t = text(r, col->index());
            if (!t.isEmpty() && t.trimmed().toInt() < 1) {
                showInvalidDataWarning();
                return false;
            }
        }
    }
    return true;
}

// ---- list properties ----

QString GVXPropTableEx::getExcludeFields() const { return d->excludeFields; }
// Takes effect when autoColumns() next builds the columns.
void GVXPropTableEx::setExcludeFields(const QString& text)
{
    d->excludeFields = text;
    d->excludeList = GVTool::parseComa(text);
}
void GVXPropTableEx::resetExcludeFields() { setExcludeFields(QString()); }

QString GVXPropTableEx::getHideFields() const { return d->hideFields; }
// Takes effect at the next refresh(), through refreshColumns().
void GVXPropTableEx::setHideFields(const QString& text)
{
    d->hideFields = text;
    d->hideList = GVTool::parseComa(text);
}
void GVXPropTableEx::resetHideFields() { setHideFields(QString()); }

QString GVXPropTableEx::getFieldsSpecialItems() const { return d->fieldsSpecialItems; }
// Cells already built keep their items; the new setting is used for rows created from now on.
void GVXPropTableEx::setFieldsSpecialItems(const QString& text)
{
    d->fieldsSpecialItems = text;
    d->specialItems = GVTool::parseMap(text);
}
void GVXPropTableEx::resetFieldsSpecialItems() { setFieldsSpecialItems(QString()); }

QString GVXPropTableEx::getFieldsIcons() const { return d->fieldsIcons; }
void GVXPropTableEx::setFieldsIcons(const QString& text)
{
    d->fieldsIcons = text;
    // Without the application window only the text is kept and the icon map is left alone.
    if (!GVAppWindow::get())
        return;
    if (text.isEmpty()) {
        d->icons.deleteFieldIcons();
    } else {
        d->icons.setIconFields(GVTool::parseMap(text));
        d->icons.createFieldIcons();
    }
}
void GVXPropTableEx::resetFieldsIcons() { setFieldsIcons(QString()); }

// ---- headers and layout ----

void GVXPropTableEx::setTopHeaderVisible(bool visible)
{
    // refreshColumns() writes the column labels only while this flag is set.
    d->topHeaderVisible = visible;
    QHeaderView* head = horizontalHeader();
    if (!head)
        GV_FATAL("if (!head)");
    if (!visible) {
        d->savedTopMargin = head->isHidden() ? 0 : head->height();
        d->topHiddenByProperty = true;
        head->hide();
    } else {
        d->topHiddenByProperty = false;
        head->show();
    }
}

bool GVXPropTableEx::getTopHeaderVisible() const { return d->topHeaderVisible; }

void GVXPropTableEx::setLeftHeaderVisible(bool visible)
{
    d->leftHeaderVisible = visible;
    QHeaderView* head = verticalHeader();
    if (!head)
        GV_FATAL("if (!head)");
    if (!d->leftHeaderVisible) {
        d->savedLeftMargin = head->isHidden() ? 0 : head->width();
        d->leftHiddenByProperty = true;
        head->hide();
    } else {
        d->leftHiddenByProperty = false;
        head->show();
    }
}

bool GVXPropTableEx::getLeftHeaderVisible() const { return d->leftHeaderVisible; }

// Only notes the mode. The widths change at the next refresh() or touch(), or on a resize in the
// ADJUST_MAXIMUM mode.
void GVXPropTableEx::setAdjustColumns(AdjustColumns mode) { d->adjustColumns = mode; }
GVXPropTableEx::AdjustColumns GVXPropTableEx::getAdjustColumns() const { return d->adjustColumns; }

void GVXPropTableEx::performAdjustColumns(AdjustColumns mode, int)
{
    switch (mode) {
    case ADJUST_NONE:
        break;
    case ADJUST_MINIMUM:
        for (int c = 0; c < d->columns.size(); ++c) {
            GVPropColumn* col = d->columns.at(c);
            if (!col->field()->getUnvisible())
                resizeColumnToContents(col->index());
            // Columns with special items get 50 pixels beyond their contents: 80 becomes 130. A
            // visible column is first fitted to its contents again, so the extra does not add up
            // over repeated calls.
            if (d->specialItems.contains(c))
                setColumnWidth(c, columnWidth(c) + 50);
        }
        break;
    case ADJUST_MAXIMUM: {
        const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
        const int m = left + 0 + 5;
        for (GVPropColumn* col : std::as_const(d->columns)) {
            if (col->field()->getUnvisible())
                continue;
            // The first column whose field is visible takes the table's whole width less the left
            // header and 5 pixels: 400 wide with a header of 25 gives 370. The loop then stops,
            // and the other columns keep their widths.
            setColumnWidth(col->index(), width() - m);
            break;
        }
        break;
    }
    }
}

void GVXPropTableEx::setAdjustRows(bool on)
{
    // Switching it on resizes the rows at once; switching it off leaves the heights as they are.
    d->adjustRows = on;
    if (on)
        performAdjustRows();
}

bool GVXPropTableEx::getAdjustRows() const { return d->adjustRows; }
void GVXPropTableEx::resetAdjustRows() { setAdjustRows(false); }

void GVXPropTableEx::performAdjustRows()
{
    for (int r = 0; r < numRows(); ++r)
        resizeRowToContents(r);
}

void GVXPropTableEx::performAdjustWidth()
{
    QHeaderView* head = horizontalHeader();
    if (!head)
        GV_FATAL("if (!head)");
    // The header's length is the sum of its visible columns; the left header is not counted.
    setFixedWidth(head->length() + 5);
}

void GVXPropTableEx::performAdjustHeight()
{
    // Reckons 30 pixels a row, whatever the real heights: 4 rows give 125.
    setFixedHeight(numRows() * 30 + 5);
}

void GVXPropTableEx::performAdjustSize()
{
    performAdjustWidth();
    performAdjustHeight();
}

void GVXPropTableEx::setSemiTransparent(bool on)
{
    d->semiTransparent = on;
    // Nothing is blended: the background just takes the palette's window colour instead of the
    // base one. The viewport has to fill its own background for the role to show.
    viewport()->setBackgroundRole(on ? QPalette::Window : QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

bool GVXPropTableEx::getSemiTransparent() const { return d->semiTransparent; }
void GVXPropTableEx::setPaintFocus(bool on) { d->paintFocus = on; viewport()->update(); }
bool GVXPropTableEx::getPaintFocus() const { return d->paintFocus; }
void GVXPropTableEx::resetPaintFocus() { setPaintFocus(false); }

// A hook for subclasses: the palette passes through unchanged here, while GVXPropTableBlank
// overrides it.
QPalette GVXPropTableEx::cellPalette(int, int, const QPalette& given) const
{
    return given;
}

void GVXPropTableEx::resizeEvent(QResizeEvent* event)
{
    GVXPropTable::resizeEvent(event);
    // Only this mode derives a width from the table's own size.
    if (d->adjustColumns == ADJUST_MAXIMUM)
        performAdjustColumns(ADJUST_MAXIMUM);
}

// ---- blind state and selection ----

void GVXPropTableEx::setBlind(bool on)
{
    // A plain flag, not a counter: with nested calls the first setBlind(false) already switches
    // signals and painting back on.
    d->blind = on;
    // Painting waits until the reload is done.
    viewport()->setUpdatesEnabled(!on);
}

bool GVXPropTableEx::getBlind() const { return d->blind; }

int GVXPropTableEx::getSelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    // With several ranges the first one decides, by its top row. No selection gives -1.
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

int GVXPropTableEx::getSelectedId() const
{
    const int row = getSelectedRow();
    return row < 0 ? -1 : getIdFromRow(row);
}

int GVXPropTableEx::getIdFromRow(int row) const
{
    // The id is read from column 0, so callers depend on the key being the first column, whereas
    // saveData() finds it by name. An empty or non-numeric cell gives 0.
    return text(row, 0).trimmed().toInt();
}

bool GVXPropTableEx::setSelectedRow(int row)
{
    if (row < 0 || row >= numRows() || numCols() < 1)
        return false;
    // Adds the row to the present selection; earlier ranges are not cleared.
    setRangeSelected(QTableWidgetSelectionRange(row, 0, row, numCols() - 1), true);
    return true;
}

// Selects the first row with this id. Rows not saved yet read as 0, so asking for 0 finds the
// first of those.
bool GVXPropTableEx::setSelectedId(int id)
{
    for (int r = 0; r < numRows(); ++r) {
        if (getIdFromRow(r) == id) {
            setSelectedRow(r);
            return true;
        }
    }
    return false;
}

void GVXPropTableEx::saveSelection()
{
    d->savedSelections.append(selectedRanges());
}

void GVXPropTableEx::loadSelection()
{
    clearSelection();
    for (const QTableWidgetSelectionRange& range : std::as_const(d->savedSelections)) {
        // Rows that are gone after the reload are not selected again.
        const int bottom = qMin(range.bottomRow(), numRows() - 1);
        // A range is cut to the present grid: rows 2 to 5 with four rows left become 2 to 3, and
        // with two rows left the range starts past the end and is dropped.
        const int right = qMin(range.rightColumn(), numCols() - 1);
        if (range.topRow() <= bottom && range.leftColumn() <= right)
            setRangeSelected(QTableWidgetSelectionRange(range.topRow(), range.leftColumn(), bottom, right), true);
    }
    d->savedSelections.clear();
}

QStringList GVXPropTableEx::getSelectedValues(const QString& fieldName) const
{
    QStringList values;
    // Despite its name, the call gives what is used here as the column of the field.
    const int c = rowFromFieldName(fieldName);
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    // Values are gathered range by range, so a row touched by two separate ranges is listed twice.
    for (const QTableWidgetSelectionRange& range : ranges)
        for (int r = range.topRow(); r <= range.bottomRow(); ++r)
            values << text(r, c);
    return values;
}

void GVXPropTableEx::setAutoSelect(AutoSelectMode mode) { d->autoSelect = mode; }
GVXPropTableEx::AutoSelectMode GVXPropTableEx::getAutoSelect() const { return d->autoSelect; }
void GVXPropTableEx::resetAutoSelect() { setAutoSelect(NONE); }
void GVXPropTableEx::setAutoSelectRowNum(uint row) { d->autoSelectRowNum = row; }
uint GVXPropTableEx::getAutoSelectRowNum() const { return d->autoSelectRowNum; }
void GVXPropTableEx::resetAutoSelectRowNum() { setAutoSelectRowNum(0); }

// Qt ignores selectRow() for a row outside the grid, so an empty table, where LAST asks for -1, or
// too high a number selects nothing.
void GVXPropTableEx::performAutoSelect()
{
    switch (d->autoSelect) {
    case NONE:
        break;
    case FIRST:
        selectRow(0);
        break;
    case LAST:
        selectRow(numRows() - 1);
        // Sent by hand so that direct listeners hear of it even if the same row was selected
        // before. During refresh() the table is blind, so onSelectionChanged() still passes
        // nothing on.
        emit itemSelectionChanged();
        break;
    case NUMBER:
        selectRow(int(d->autoSelectRowNum));
        break;
    }
}

void GVXPropTableEx::onSelectionChanged()
{
    const int r = getSelectedRow();
    const int i = getSelectedId();
    // Loading and restoring change the selection several times; listeners are spared these steps.
    // A cleared selection is reported with -1 for both row and id.
    if (d->blind)
        return;
    emit selectionChangedRow(r);
    emit selectionChangedId(i);
}

void GVXPropTableEx::onValueChanged(int row, int col)
{
    Q_UNUSED(col)
    if (d->adjustRows && row >= 0 && row < numRows())
        resizeRowToContents(row);
}

void GVXPropTableEx::onDoubleClicked(int row, int col)
{
    Q_UNUSED(col)
    emit doubleClickedRow(row);
    // The id is read after the row signal has been handled, so a directly connected slot that
    // changes the grid also changes the id sent here.
    emit doubleClickedId(getIdFromRow(row));
}
