/*
 * Shows and edits the child rows of one parent record in a grid and writes them back to the unit's
 * table. refresh() needs the unit name, foreign field and parent id set first; it fills typed
 * cells and notes each row's state in m_states and its texts in m_loaded, both by record id. Edits
 * then mark rows as touched and removals set the state -2. saveData() turns these into deletions,
 * inserts and updates within one transaction, after which the grid is read again or only its notes
 * are updated, at once or when an enclosing transaction commits.
 */
#include "gvxproptable.h"

#include "gvappwindow.h"
#include "gvdatetableitem.h"
#include "gvdbfield.h"
#include "gvdbfielddouble.h"
#include "gvdbtable.h"
#include "gvdeferredboxes.h"
#include "gvmessagebox.h"
#include "gvrecordcheck.h"
#include "gvreferenceerror.h"
#include "gvsqlquery.h"
#include "gvtransactionguard.h"
#include "gvunit.h"
#include "gvvarchartableitem.h"
#include "gvwaitlimit.h"
#include "gvwidgetregistry.h"
#include "gvxpickerlookup.h"
#include "gvxrecordtableitem.h"
#include "qcurrencytableitem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

GV_REGISTER_WIDGET(GVXPropTable)

struct GVXPropTable::Private
{
    bool autoUpdate = true;
    int foreignId = -1;
    QString foreignField;
    // The text form of foreignId: refresh() puts this one into its query, while saveData() writes
    // the number into each row.
    QString foreignSid;
    GVRefCounter<GVSqlCursor> cursor;
    bool allowInsert = true;
    bool allowEdit = true;
    bool allowDelete = true;
    QStringList columns;
    QStringList labels;
    QPointer<GVAppWindow> app;
    // The grid's logical row count, kept beside numRows(). addNewRow() grows the grid from it and
    // saveData() skips rows at or past it, so code that adds or removes rows has to keep it in
    // step.
    int rows = 0;
    QString unitName;
    // Saved inside a transaction still open: what to do with the grid once it commits.
    bool pendingReload = false;
    // Signatures by record id. Several saves within one open transaction add to it, a row's later
    // signature replacing its earlier one.
    QHash<int, QStringList> pendingWritten;
    // Rows added or whose cells changed since the load: a save looks only at these (and the
    // current row). Without a load by refresh() (tracking off) it looks at every row.
    QSet<QPersistentModelIndex> touched;
    bool tracking = false;
    // Set while refresh() fills the cells, so that its own writes do not mark rows as touched.
    bool loading = false;
    // Rows added since the load, with what each showed then.
    QList<QPair<QPersistentModelIndex, QStringList>> added;
};

namespace {
const char* const kDbErrorCaption = "Blad bazy danych";

QString noBlanks(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

// A null field gives false here and in isDoubleText(), so the result of columnField() can be
// passed on unchecked. The two exclude each other: a DOUBLE field is either an amount or a number
// kept as text.
bool isAmount(GVDbField* f)
{
    return f && f->sqlType() == QLatin1String("DOUBLE") && !f->isDoubleVarchar();
}

bool isDoubleText(GVDbField* f)
{
    return f && f->sqlType() == QLatin1String("DOUBLE") && f->isDoubleVarchar();
}
} // namespace

GVXPropTable::GVXPropTable(QWidget* parent, const char* name)
    : GVXTableBase(parent, name)
    , d(std::make_unique<Private>())
{
    GVXPropTable::init();
    setSorting(true);
    trackEdits();
}

GVXPropTable::GVXPropTable(GVRefCounter<GVSqlCursor> cursor, bool, QWidget* parent, const char* name)
    : GVXTableBase(parent, name)
    , d(std::make_unique<Private>())
{
    GVXPropTable::init();
    setSorting(true);
    trackEdits();
    setCursor(cursor);
}

// Touched rows are held as persistent indexes of column 0, which follow their row when others are
// inserted or removed above it and become invalid once the row itself is gone. Plain row numbers
// would point at the wrong rows after the first removal.
void GVXPropTable::trackEdits()
{
    // Every change of a cell, typed or set by code, reaches the grid's model as dataChanged.
    auto mark = [this](int first, int last) {
        // Without tracking the set is not needed, as saveData() then goes through all rows.
        if (d->loading || !d->tracking)
            return;
        for (int r = first; r <= last; ++r)
            d->touched.insert(QPersistentModelIndex(model()->index(r, 0)));
    };
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [mark](const QModelIndex& from, const QModelIndex& to) { mark(from.row(), to.row()); });
    // A new row counts as touched before anything is typed in it; whether it holds something worth
    // saving is decided later by rowLeftEmpty().
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [mark](const QModelIndex&, int first, int last) { mark(first, last); });
}

GVXPropTable::~GVXPropTable() = default;

void GVXPropTable::init()
{
    d->autoUpdate = true;
    // The unique connection keeps a repeated init() from connecting the slot twice.
    connect(this, &GVXPropTable::deleteRow, this, &GVXPropTable::onDeleteRowDummy, Qt::UniqueConnection);
}

// The default answer to deleteRow, which allows the removal. It is connected in the constructor,
// and Qt calls slots in the order of their connection, so a slot connected later can still set the
// flag to false.
void GVXPropTable::onDeleteRowDummy(GVXPropTable*, int, bool* flag)
{
    if (flag)
        *flag = true;
}

// ---- accessors ----

void GVXPropTable::setAutoUpdate(bool on) { d->autoUpdate = on; }
bool GVXPropTable::getAutoUpdate() const { return d->autoUpdate; }
// The accessors from here to dUnitName() hand out writable references. Changing dForeignId() alone
// leaves dForeignSid() at the old parent, so rows would be read for one parent and saved for
// another; setForeignId() sets both.
int& GVXPropTable::dForeignId() { return d->foreignId; }
QString& GVXPropTable::dForeignField() { return d->foreignField; }
QString& GVXPropTable::dForeignSid() { return d->foreignSid; }
GVRefCounter<GVSqlCursor>& GVXPropTable::dCursor() { return d->cursor; }
int& GVXPropTable::dRows() { return d->rows; }
QString& GVXPropTable::dUnitName() { return d->unitName; }
QStringList GVXPropTable::fields() const { return d->columns; }
void GVXPropTable::setUnitName(const QString& txt) { d->unitName = txt; }
QString GVXPropTable::unitName() const { return d->unitName; }
// This and the allow setters can be const because they change the object behind d, not the pointer
// itself.
void GVXPropTable::setForeignFieldName(const QString& f_name) const { d->foreignField = f_name; }
QString GVXPropTable::foreignFieldName() const { return d->foreignField; }
void GVXPropTable::setAllowEdit(bool edit) const { d->allowEdit = edit; }
bool GVXPropTable::allowEdit() const { return d->allowEdit; }
void GVXPropTable::setAllowInsert(bool insert) const { d->allowInsert = insert; }
bool GVXPropTable::allowInsert() const { return d->allowInsert; }
void GVXPropTable::setAllowDelete(bool del) const { d->allowDelete = del; }
bool GVXPropTable::allowDelete() const { return d->allowDelete; }

void GVXPropTable::clearFlds()
{
    d->columns.clear();
    d->labels.clear();
}

// The result is the field's position among the columns, -1 when it is not listed. Names must match
// exactly: a column added as "T.PRICE" is not found as "PRICE".
int GVXPropTable::rowFromFieldName(const QString& name) const
{
    return d->columns.indexOf(name);
}

void GVXPropTable::setForeignId(int id)
{
    d->foreignId = id;
    d->foreignSid = QString::number(id);
}

void GVXPropTable::setAppWin(GVAppWindow* app)
{
    d->app = app;
    GVAppWindow::set(app);
}

GVUnit* GVXPropTable::lookupUnit() const
{
    // getUnit() is static and takes only a name, so this grid's own window is set again before
    // each lookup, in case another window was set in the meantime.
    if (d->app)
        GVAppWindow::set(d->app);
    return GVAppWindow::getUnit(d->unitName);
}

// A table prefix is cut off at the first dot, so "T.PRICE" is looked up as "PRICE". Null comes
// back for a missing unit or table, a column out of range and a name the table does not have;
// callers must check for it.
GVDbField* GVXPropTable::columnField(GVUnit* unit, int col) const
{
    if (!unit || !unit->dbTable() || col < 0 || col >= d->columns.size())
        return nullptr;
    const QString name = d->columns.at(col);
    const int dot = name.indexOf(QLatin1Char('.'));
    GVDbField* f = unit->dbTable()->getField(dot < 0 ? name : name.mid(dot + 1));
    if (!f)
        GV_TRACE(QStringLiteral("GVXPropTable: no field for column ") + name);
    return f;
}

// Relies on column 0 holding the record's id. An empty or non-numeric cell gives 0, so rows not
// saved yet share the key 0. The base class's text() is read because the one of this class gives
// blanks while no window is set.
int GVXPropTable::rowKey(int row) const
{
    return GVXTableBase::text(row, 0).trimmed().toInt();
}

// ---- cursor and columns ----

void GVXPropTable::setCursor()
{
    setCursor(GVRefCounter<GVSqlCursor>());
}

void GVXPropTable::setCursor(GVRefCounter<GVSqlCursor> curs)
{
    // A null cursor stands for the one the unit creates itself.
    if (!curs) {
        GVUnit* unit = lookupUnit();
        if (!unit)
            GV_FATAL(QStringLiteral("!unit ") + d->unitName);
        curs = unit->createSqlPropCursor();
    }
    d->cursor = curs;
    // The edit permission is read for the double click at this moment only; a later setAllowEdit()
    // affects the keys but neither adds nor removes this connection.
    if (d->allowEdit) {
        // A cursor may be set more than once, and without this each call would add one more editor
        // opening per double click. It removes all cellDoubleClicked connections that have this
        // grid as receiver.
        disconnect(this, &QTableWidget::cellDoubleClicked, this, nullptr);
        connect(this, &QTableWidget::cellDoubleClicked, this, [this](int, int) { editPropPosition(); });
    }
}

void GVXPropTable::addColumn(const QString& fieldName)
{
    addColumn(fieldName, QString(), -1, QIcon());
}

void GVXPropTable::addColumn(const QString& fieldName, const QString& label)
{
    addColumn(fieldName, label, -1, QIcon());
}

void GVXPropTable::addColumn(const QString& fieldName, const QString& label, int width)
{
    addColumn(fieldName, label, width, QIcon());
}

void GVXPropTable::addColumn(const QString& fieldName, const QString& label, int, const QIcon&)
{
    // Both lists grow together, so one index gives a column's field name and its header label.
    d->columns.append(fieldName);
    d->labels.append(label);
}

void GVXPropTable::autoColumns()
{
    GVDbTable* table = d->cursor ? d->cursor->dbTable() : nullptr;
    if (!table)
        GV_FATAL(QStringLiteral("GVXPropTable::autoColumns, cursor has no dbTable"));
    // Columns set earlier are replaced, so a second call does not double them.
    clearFlds();
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* f = table->getField(i);
        // The field that links to the parent is left out because saveData() fills it in for each
        // row it writes.
        if (!f || f->foreign() != 0 || f->sqlFieldName() == d->foreignField)
            continue;
        addColumn(f->sqlFieldName(), f->label(), -1, QIcon());
    }
}

void GVXPropTable::refreshColumns()
{
    setNumCols(d->columns.size());
    setHorizontalHeaderLabels(d->labels);
    GVDbTable* table = d->cursor ? d->cursor->dbTable() : nullptr;
    if (!table)
        return;
    int shown = 0;
    for (const QString& name : std::as_const(d->columns)) {
        const int dot = name.indexOf(QLatin1Char('.'));
        GVDbField* f = table->getField(dot < 0 ? name : name.mid(dot + 1));
        if (!f || f->foreign() != 0 || name == d->foreignField)
            continue;
        // A field whose showFind() is 0 is hidden, not left out: its cells are still loaded and
        // saved.
        if (f->showFind() == 0) {
            setColumnHidden(shown, true);
        } else {
            setColumnHidden(shown, false);
            setColumnWidth(shown, f->getColWidth());
        }
        ++shown;
    }
}

// ---- cells ----

GVXTableItem* GVXPropTable::createCellItem(GVDbField* field)
{
    // Null is a normal result, for a missing field as well as for a type without an item of its
    // own. Callers then place no item, and the value goes in as plain text through the base class.
    if (!field)
        return nullptr;
    const QString type = field->sqlType();
    if (type == QLatin1String("DOUBLE") && !field->isDoubleVarchar()) {
        auto* dbl = dynamic_cast<GVDbFieldDouble*>(field);
        return new QCurrencyTableItem(this, GVXTableItem::OnTyping, true, QColor(0, 0, 0), false,
                                      dbl ? dbl->getPrecision() : 2);
    }
    if (type == QLatin1String("VARCHAR"))
        return new GVVarCharTableItem(this, GVXTableItem::OnTyping, true, Qt::AlignLeft | Qt::AlignVCenter);
    if (type == QLatin1String("DATE"))
        return new GVDateTableItem(this, GVXTableItem::WhenCurrent, true);
    return nullptr;
}

QString GVXPropTable::text(int row, int col) const
{
    // Without a window or a unit a cell reads as blanks, which is not an empty text. Code that
    // needs the real content in that state has to call GVXTableBase::text().
    if (!d->app)
        return QStringLiteral("  ");
    GVUnit* unit = GVAppWindow::getUnit(d->unitName);
    if (!unit)
        return QStringLiteral(" ");
    return cellValueText(row, col, columnField(unit, col));
}

// Gives the text in the form that is compared and saved: an amount converted from its currency
// text, a number kept as text without its blanks, so "1 234" becomes "1234", anything else
// unchanged. The field is passed in so that loops over many rows look it up once.
QString GVXPropTable::cellValueText(int row, int col, GVDbField* field) const
{
    const QString t = GVXTableBase::text(row, col);
    if (isAmount(field))
        return QCurrencyTableItem::textFromCurrency(t);
    if (isDoubleText(field))
        return noBlanks(t);
    return t;
}

void GVXPropTable::setText(int row, int col, const QString& text)
{
    GVXTableItem* it = gvItem(row, col);
    if (auto* date = dynamic_cast<GVDateTableItem*>(it)) {
        // Only the first ten characters, YYYY-MM-DD, are parsed, so a time part after the date
        // does no harm.
        const QDate dt = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
        // An empty text sets an invalid date, which saveData() stores as NULL. A text that is
        // neither empty nor a date falls through to the base class's setText() below.
        if (dt.isValid() || text.trimmed().isEmpty()) {
            date->setValue(dt);
            updateCell(row, col);
            return;
        }
    } else if (auto* amount = dynamic_cast<QCurrencyTableItem*>(it)) {
        amount->setValue(QCurrencyTableItem::getCurrency(text));
        return;
    }
    GVXTableBase::setText(row, col, text);
}

QVariant GVXPropTable::cellValue(int row, QString fieldName)
{
    // The fallbacks differ: a negative row or a missing unit gives 0, an unknown field an empty
    // string.
    if (row < 0)
        return QVariant(0);
    const int col = d->columns.indexOf(fieldName);
    if (col < 0)
        return QVariant(QString());
    GVUnit* unit = lookupUnit();
    if (!unit)
        return QVariant(0);
    GVDbField* f = columnField(unit, col);
    if (isAmount(f)) {
        auto* it = dynamic_cast<QCurrencyTableItem*>(gvItem(row, col));
        // Without an amount item the number is parsed from the cell's text.
        return QVariant(it ? it->getValue() : QCurrencyTableItem::getCurrency(GVXTableBase::text(row, col)));
    }
    if (isDoubleText(f))
        return QVariant(QCurrencyTableItem::textFromCurrency(GVXTableBase::text(row, col)));
    return QVariant(GVXTableBase::text(row, col));
}

void GVXPropTable::setCellValue(int row, QString fieldName, QVariant val)
{
    if (fieldName.isEmpty())
        return;
    GVUnit* unit = nullptr;
    bool looked = false;
    // Every column of that name is set, not just the first. The unit is looked up at the first
    // match only, so a name that is no column costs no lookup.
    for (int col = 0; col < d->columns.size(); ++col) {
        if (d->columns.at(col) != fieldName)
            continue;
        if (!looked) {
            unit = lookupUnit();
            looked = true;
        }
        if (!unit)
            return;
        GVDbField* f = columnField(unit, col);
        const QString type = f ? f->sqlType() : QString();
        // A NULL shows as an empty cell, not as the "0" of a typed null.
        const QString valText = val.isNull() ? QString() : val.toString();
        // The field's type decides the way, not the kind of cell found: an amount, VARCHAR or date
        // field whose cell lacks its item keeps what it had. A null value becomes 0 in an amount
        // and an invalid date in a date cell. A DOUBLE kept as text, like the remaining types,
        // goes in as plain text.
        if (isAmount(f)) {
            if (auto* it = dynamic_cast<QCurrencyTableItem*>(gvItem(row, col)))
                it->setValue(val.toDouble());
            else
                GV_TRACE(QStringLiteral("no amount cell at %1,%2").arg(row).arg(col));
        } else if (type == QLatin1String("VARCHAR")) {
            if (auto* it = dynamic_cast<GVVarCharTableItem*>(gvItem(row, col)))
                it->setText(valText);
        } else if (type == QLatin1String("DATE")) {
            if (auto* it = dynamic_cast<GVDateTableItem*>(gvItem(row, col)))
                it->setValue(val.toDate());
            else
                GV_TRACE(QStringLiteral("no date cell at %1,%2").arg(row).arg(col));
        } else {
            GVXTableBase::setText(row, col, valText);
        }
    }
}

GVXTableItem* GVXPropTable::cellItem(int row, const QString& fieldName)
{
    const int col = d->columns.indexOf(fieldName);
    // An unknown column or a row outside the grid gives null, whereas a missing unit or a column
    // the unit's table does not know is treated as fatal.
    if (col < 0 || row < 0 || row >= numRows())
        return nullptr;
    GVUnit* unit = lookupUnit();
    if (!unit)
        GV_FATAL(QStringLiteral("!unit ") + d->unitName);
    if (!columnField(unit, col))
        GV_FATAL(QStringLiteral("!fld ") + fieldName);
    return gvItem(row, col);
}

double GVXPropTable::columnSum(QString fieldName)
{
    const int col = d->columns.indexOf(fieldName);
    // Column 0 holds the record's id, which makes no sense as a sum, so it gives 0 just as an
    // unknown field does.
    if (col <= 0)
        return 0.0;
    double sum = 0.0;
    for (int r = 0; r < numRows(); ++r)
        sum += text(r, col).toDouble(); // not a number counts 0
    return sum;
}

// ---- loading ----

void GVXPropTable::refresh()
{
    GVUnit* unit = lookupUnit();
    if (!unit) {
        GV_TRACE(QStringLiteral("GVXPropTable::refresh, no unit ") + d->unitName);
        return;
    }
    emit beforeRefresh();
    if (!d->cursor)
        setCursor(unit->createSqlPropCursor());
    refreshColumns();
    const QString table = d->cursor->tableName();
    // With the foreign field T.PARENT and the parent id 17 the cursor gets "T.PARENT=17 ORDER BY
    // T.ID".
    d->cursor->select(d->foreignField + QLatin1Char('=') + d->foreignSid + QStringLiteral(" ORDER BY ")
                          + table + QStringLiteral(".ID"),
                      QSqlIndex());
    // All that is known by row or by id goes together. A state or signature left from the load
    // before would make the next save delete a record or skip a change on outdated grounds.
    d->rows = 0;
    setNumRows(0);
    m_states.clear();
    m_loaded.clear();
    d->added.clear();

    // Fields once per load, not per cell.
    QList<GVDbField*> colFields;
    for (int c = 0; c < d->columns.size(); ++c)
        colFields.append(columnField(unit, c));
    const QString prefix = unit->dbTable() ? unit->dbTable()->tableName() + QLatin1Char('.') : QString();
    const QString keyName = table + QStringLiteral(".ID");
    // Read the result first: the grid then grows once instead of once per record.
    QList<QVariantList> records;
    while (d->cursor->next()) {
        QVariantList values;
        values.reserve(d->columns.size() + 1);
        // The id goes first, so the value of column c stands at index c + 1. A column without a
        // field adds an empty value to keep that offset.
        values << d->cursor->value(keyName);
        for (int c = 0; c < d->columns.size(); ++c)
            values << (colFields.at(c) ? d->cursor->value(d->columns.at(c)) : QVariant());
        records << values;
    }
    // The earlier setting is put back at the end, so painting stays off for a caller that had
    // switched it off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    d->loading = true;
    setNumRows(records.size());
    int row = 0;
    for (const QVariantList& values : std::as_const(records)) {
        // State 1 means the record is in the database: saveData() updates such a row and inserts
        // one with any other state.
        m_states[values.at(0).toInt()] = 1;
        for (int c = 0; c < d->columns.size(); ++c) {
            GVDbField* f = colFields.at(c);
            if (!f)
                continue; // a column the unit's table does not know stays empty
            if (GVXTableItem* it = createCellItem(f))
                setItem(row, c, it);
            // setCellValue() finds the cell by its column name, so the field needs its table
            // prefix; column names are expected in the form TABLE.FIELD.
            setCellValue(row, prefix + f->fieldName(), values.at(c + 1));
        }
        // The signature is read back from the filled cells, not taken from the database values, so
        // the formatting done by the items cannot later pass for an edit.
        m_loaded.insert(rowKey(row), rowSignature(row, colFields));
        ++row;
    }
    d->loading = false;
    // Marks from before the load are dropped; from here on a save looks only at rows changed
    // since.
    d->touched.clear();
    d->tracking = true;
    setUpdatesEnabled(updates);
    d->rows = row;
    emit refreshed();
}

// ---- editing ----

void GVXPropTable::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (d->allowDelete)
            removeSelectedRows();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (d->allowEdit)
            editPropPosition();
        break;
    case Qt::Key_Insert:
        if (d->allowInsert)
            editPropPosition();
        break;
    case Qt::Key_F7:
        doGetFromList();
        break;
    case Qt::Key_F10:
        saveData();
        break;
    default:
        break;
    }
    // Each key goes on to the base class too, also when it was handled above.
    GVXTableBase::keyPressEvent(e);
}

void GVXPropTable::editPropPosition()
{
    // The unit has the first say: when its insertToProp() returns true nothing more happens here.
    // Otherwise, and without a unit, an empty row is added, also for Enter on an existing row.
    GVUnit* unit = GVAppWindow::getUnit(d->unitName);
    if (unit && unit->insertToProp(this, currentRow()))
        return;
    addNewRow();
}

void GVXPropTable::addNewRow()
{
    // The row is added before the unit is looked up, so it appears even without one, but then with
    // no typed cells and not remembered as added.
    ++d->rows;
    setNumRows(d->rows);
    GVUnit* unit = lookupUnit();
    if (!unit) {
        GV_TRACE(QStringLiteral("GVXPropTable::addNewRow, no unit ") + d->unitName);
        return;
    }
    const int row = d->rows - 1;
    for (int c = 0; c < d->columns.size(); ++c)
        if (GVXTableItem* it = createCellItem(columnField(unit, c)))
            setItem(row, c, it);
    // Has to come after the items are placed: a fresh item may already show a text of its own, and
    // rowLeftEmpty() compares with what is noted here.
    rememberAddedRow(row);
}

void GVXPropTable::rememberAddedRow(int row)
{
    const QPersistentModelIndex at(model()->index(row, 0));
    if (!at.isValid())
        return;
    // Entries whose rows have been removed meanwhile are cleared out, so the list does not keep
    // growing.
    d->added.removeIf([](const QPair<QPersistentModelIndex, QStringList>& a) { return !a.first.isValid(); });
    QStringList shown;
    for (int c = 0; c < numCols(); ++c)
        shown << text(row, c);
    d->added.append(qMakePair(at, shown));
}

// A row is empty when each cell either has no text or still shows what it showed when added. If a
// new row came up as "" and "0.00", it stays empty until, say, the second becomes "5.00"; clearing
// a cell does not count as input. For a row that was not remembered there is nothing to compare
// with, so any text makes it filled.
bool GVXPropTable::rowLeftEmpty(int row) const
{
    QStringList shown;
    for (const auto& a : std::as_const(d->added)) {
        if (a.first.isValid() && a.first.row() == row) {
            shown = a.second;
            break;
        }
    }
    for (int c = 0; c < numCols(); ++c) {
        if (isDerivedColumn(c))
            continue;
        const QString t = text(row, c);
        if (!t.isEmpty() && (c >= shown.size() || t != shown.at(c)))
            return false;
    }
    return true;
}

// No column is derived in this class. One reported as derived is passed over by rowLeftEmpty(), so
// that a computed text does not turn an untouched row into a record.
bool GVXPropTable::isDerivedColumn(int) const
{
    return false;
}

// Takes the user to the refused cell: the field's column if it is visible, else the current
// column, else the first visible one. field may be null when the refusal concerns the whole row.
void GVXPropTable::showRefusedCell(int row, GVDbField* field)
{
    if (row < 0 || row >= numRows())
        return;
    const auto shown = [this](int c) { return c >= 0 && c < numCols() && !isColumnHidden(c); };
    int col = -1;
    // A column is named by the field's SQL name, or by the field alone.
    for (int c = 0; field && col < 0 && c < d->columns.size(); ++c)
        if (d->columns.at(c) == field->sqlFieldName() || d->columns.at(c) == field->fieldName())
            col = c;
    if (!shown(col))
        col = currentColumn();
    // Stops at the first visible column. If there is none, col ends on a hidden one and the next
    // check leaves the current cell alone.
    for (int c = 0; !shown(col) && c < numCols(); ++c)
        col = c;
    if (!shown(col))
        return;
    setCurrentCell(row, col);
    scrollTo(model()->index(row, col));
}

void GVXPropTable::removeSelectedRows()
{
    const int answer = GVMessageBox::question(this, tr("Usuwanie danych"), tr("Usunąć wybrane pozycje?"),
                                              QStringList() << tr("&Tak") << tr("&Nie"), 1, 1);
    // Only the first button, 0, goes on.
    if (answer != 0)
        return;
    QList<int> toRemove;
    for (int row = numRows() - 1; row >= 0; --row) {
        if (!rowHasSelection(row))
            continue;
        bool flag = true;
        emit deleteRow(this, row, &flag);
        // For a single selected row a listener can call the removal off; nothing has been marked
        // or removed by then.
        if (isSingleRowSelection() && !flag)
            return;
        toRemove.append(row);
        // The database is not touched here. The mark -2 makes saveData() delete the record, and a
        // refresh() before that brings the row back.
        m_states[rowKey(row)] = -2;
    }
    const int cur = currentRow();
    if (cur >= 0 && cur < numRows() && !toRemove.contains(cur)) {
        toRemove.append(cur);
        m_states[rowKey(cur)] = -2;
    }
    // From the bottom up, as each removal shifts the rows below it: with rows 2 and 5, taking out
    // 2 first would turn 5 into 4 and the next removal would hit the wrong row.
    std::sort(toRemove.begin(), toRemove.end(), std::greater<int>());
    for (int row : std::as_const(toRemove)) {
        const int before = numRows();
        removeRow(row);
        // The count goes down only when the grid has really lost a row.
        if (numRows() < before && d->rows > 0)
            --d->rows;
    }
    emit rowsDeleted();
}

void GVXPropTable::delRow(int a)
{
    if (a < 0 || a >= numRows())
        return;
    // Has to be marked before the removal, since rowKey() reads the id from the row's cell.
    m_states[rowKey(a)] = -2;
    const int before = numRows();
    removeRow(a);
    if (numRows() < before && d->rows > 0)
        --d->rows;
    setNumRows(d->rows);
}

void GVXPropTable::setItemsAsNew()
{
    // Every row is written at the next save.
    d->tracking = false;
    // Any state but 1 makes saveData() insert, so the rows shown become new records under the
    // current parent. Marks for deletion are overwritten as well, so rows removed before this call
    // are no longer deleted from the database.
    for (auto it = m_states.begin(); it != m_states.end(); ++it)
        it.value() = -1;
}

// Empties the grid without marking anything -2: the records stay in the database and the next save
// deletes none of them. To delete them the rows have to go through removeSelectedRows() or
// delRow().
void GVXPropTable::clearProp()
{
    d->touched.clear();
    setNumRows(0);
    d->rows = 0;
    m_states.clear();
    m_loaded.clear();
    d->added.clear();
}

// One text per column, built the same way at load and at save, so that equal lists mean an
// unedited row.
QStringList GVXPropTable::rowSignature(int row, const QList<GVDbField*>& colFields) const
{
    QStringList sig;
    for (int c = 0; c < colFields.size(); ++c) {
        GVDbField* f = colFields.at(c);
        if (!f) {
            // A column without a field still takes its place, so that an index in the signature is
            // also the column number.
            sig << QString();
        } else if (auto* di = dynamic_cast<GVDateTableItem*>(gvItem(row, c))) {
            // The date's value is used, not its displayed text; an invalid date gives an empty
            // text.
            sig << di->getValue().toString(Qt::ISODate);
        } else {
            sig << cellValueText(row, c, f);
        }
    }
    return sig;
}

void GVXPropTable::doGetFromList()
{
    emit getFromList(currentRow(), currentColumn(), this);
}

void GVXPropTable::sortColumn(int col, bool ascending, bool)
{
    GVXTableBase::sortColumn(col, ascending, true);
}

// ---- saving ----

bool GVXPropTable::saveData()
{
    // The steps are: finish the open editor, delete what hangs on removed rows, delete the rows,
    // then write the new and changed ones. The first error stops all further steps, and the end of
    // the method then fails the transaction as a whole.
    GVUnit* unit = lookupUnit();
    if (!unit || !unit->dbTable()) {
        GV_TRACE(QStringLiteral("GVXPropTable::saveData, no unit ") + d->unitName);
        return false;
    }
    // Rows of a parent that has no id yet would belong to no record; they are saved with the parent.
    if (!d->foreignField.isEmpty() && d->foreignId < 0)
        return false;
    // A grid that was filled row by row and never refreshed has no cursor yet.
    if (!d->cursor)
        setCursor(unit->createSqlPropCursor());
    // Commit what is being typed, so the saved row is the one on screen.
    if (state() == QAbstractItemView::EditingState)
        if (QWidget* w = cellWidget(currentRow(), currentColumn()))
            commitData(w);

    GVSqlCursor* cur = d->cursor.get();
    const QString table = cur->tableName();
    const QString keyName = unit->dbTable()->tableName() + QStringLiteral(".ID");
    QList<GVDbField*> colFields;
    for (int c = 0; c < d->columns.size(); ++c)
        colFields.append(columnField(unit, c));

    // A refusal is told once the table's own transaction is rolled back (inside a window's save,
    // once the save's transaction is over), never while the rows written so far stay held.
    GVDeferredBoxes tellAfterwards;
    // Declared after tellAfterwards because locals are destroyed in reverse order: the transaction
    // ends before the messages held back are shown.
    GVTransactionGuard tx;
    QString error;
    // Refusals the table tells itself: inside a window's save nothing else would.
    QString refusal;
    // Deletions and insertions change the rows' keys and states: the grid is read again after
    // them. Updates alone keep the grid as it is, so a save costs the edited rows, not all rows.
    bool reload = false;
    QHash<int, QStringList> written;
    QStringList removed;
    // Only positive keys name stored records; rows that were never saved have nothing hanging on
    // them.
    for (auto it = m_states.cbegin(); it != m_states.cend(); ++it)
        if (it.value() == -2 && it.key() > 0)
            removed << QString::number(it.key());
    // A removed row takes its own rows with it (an attribute its users' ticks and assignments),
    // through its unit's children, as the row's record deleted from a list would.
    if (!removed.isEmpty() && !unit->getChildren().isEmpty()) {
        GVRefCounter<GVSqlCursor> owner = unit->createSqlCursor();
        // Firebird takes at most 1500 values in one IN list.
        for (int from = 0; error.isEmpty() && from < removed.size(); from += 500) {
            // Removing 1200 rows gives lists of 500, 500 and 200 ids.
            const QString keys = removed.mid(from, 500).join(QLatin1Char(','));
            if (!owner->select(table + QStringLiteral(".ID IN (") + keys + QLatin1Char(')'), QSqlIndex())) {
                error = owner->lastError().text();
                break;
            }
            while (error.isEmpty() && owner->next()) {
                owner->primeDelete();
                // Held by another program past the limit: told as the save's refusal.
                if (!owner->deleteChildren(&error) && owner->waitedTooLong())
                    refusal = error;
            }
        }
    }
    // Runs after the children are deleted, as they may still refer to these rows.
    for (auto it = m_states.cbegin(); error.isEmpty() && it != m_states.cend(); ++it) {
        if (it.value() != -2)
            continue;
        reload = true;
        GVSqlQuery q(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + table
                     + QStringLiteral(".ID=") + QString::number(it.key()));
        // When another program holds the row, error and refusal get the same text, by which the
        // message's caption is chosen later. Any other failure sets error alone.
        if (!q.isActive())
            error = GVWaitLimit::heldByOther(q.lastError()) ? (refusal = GVWaitLimit::text()) : q.lastError().text();
    }
    QList<int> candidates;
    if (d->tracking) {
        // A cell being edited may not have reached the grid's model yet: its row is looked at too.
        QSet<int> rows{currentRow()};
        for (const QPersistentModelIndex& i : std::as_const(d->touched))
            if (i.isValid())
                rows.insert(i.row());
        // The set has merged the current row with the touched ones; sorting makes the rows go to
        // the database from top to bottom.
        candidates = rows.values();
        std::sort(candidates.begin(), candidates.end());
    } else {
        for (int row = 0; row < d->rows; ++row)
            candidates << row;
    }
    for (int row : std::as_const(candidates)) {
        if (!error.isEmpty())
            break;
        // This also drops the -1 that currentRow() gives when no cell is current.
        if (row < 0 || row >= d->rows || row >= numRows())
            continue;
        const int key = rowKey(row);
        // A row not saved yet has the key 0, which is never in state 1, and setItemsAsNew() sets
        // -1; both are inserted.
        const bool isNew = m_states.value(key, 0) != 1;
        const QStringList signature = isNew ? QStringList() : rowSignature(row, colFields);
        // A touched row may hold its old values again, for example 5 changed to 7 and back to 5;
        // it is not written.
        if (!isNew && m_loaded.value(key) == signature)
            continue;
        // A row added and left as it came holds nothing of the user's: it is no record.
        if (isNew && rowLeftEmpty(row))
            continue;
        // A record a cell names anew that is gone by now: the user chooses another.
        const QStringList loaded = isNew ? QStringList() : m_loaded.value(key);
        // A new row has no loaded texts, so each of its columns counts as changed.
        const auto changed = [&](int c) { return c >= loaded.size() || loaded.at(c) != GVXTableBase::text(row, c); };
        if (const int col = goneRecordColumn(row, changed); col >= 0) {
            error = refusal = goneRecordText(row, col);
            showRefusedCell(row, colFields.at(col));
            break;
        }
        QSqlRecord* buf = nullptr;
        if (isNew) {
            reload = true;
            buf = cur->primeInsert();
        } else {
            // The edited row alone, by its key.
            if (!cur->select(table + QStringLiteral(".ID=") + QString::number(key), QSqlIndex()) || !cur->next()
                || cur->value(keyName).toInt() != key) {
                error = refusal = tr("Pozycja została usunięta przez innego użytkownika.");
                showRefusedCell(row, nullptr);
                break;
            }
            // primeUpdate() works on the cursor's current record, which is why the row was
            // selected and its id compared first.
            buf = cur->primeUpdate();
            // Kept aside, not put into m_loaded yet: the row matches the database only once the
            // transaction has committed.
            written.insert(key, signature);
        }
        // Each written row gets its parent here, whether or not the foreign field is among the
        // columns.
        buf->setValue(d->foreignField, d->foreignId);
        for (int c = 0; c < d->columns.size(); ++c) {
            GVDbField* f = colFields.at(c);
            if (!f)
                continue;
            const QString name = d->columns.at(c);
            const QString type = f->sqlType();
            // A new row may carry 0 or, after setItemsAsNew(), the id of an existing record in its
            // cell; neither may reach the insert, so the key is NULL.
            if (name == keyName) {
                if (isNew)
                    buf->setNull(name);
                else
                    buf->setValue(name, key);
            } else if (type == QLatin1String("DATE")) {
                // If the cell has no date item, the value already in the buffer stays as it is.
                if (auto* di = dynamic_cast<GVDateTableItem*>(gvItem(row, c))) {
                    const QDate dt = di->getValue();
                    if (dt.isValid())
                        buf->setValue(name, dt);
                    else
                        buf->setNull(name);
                }
            } else if (type == QLatin1String("DOUBLE")) {
                buf->setValue(name, QCurrencyTableItem::getCurrency(cellValueText(row, c, f)));
            } else {
                const QString t = cellValueText(row, c, f);
                // An empty number cell is no value, not a text the database cannot read.
                if (t.isEmpty() && type != QLatin1String("VARCHAR"))
                    buf->setNull(name);
                else
                    buf->setValue(name, t);
            }
        }
        const int r = isNew ? cur->insert(true) : cur->update(true);
        // A result of 0 counts as a failure too, so a row that was not written cannot pass for
        // saved.
        if (r <= 0) {
            // The fallback text matters: an empty error means success to the loop and to the end
            // of the method, so a failure without a database message must still leave one.
            error = cur->lastError().isValid() && !cur->lastError().text().trimmed().isEmpty()
                        ? cur->lastError().text()
                        : tr("Nie zapisano pozycji w tabeli %1.").arg(table);
            GVDbField* refused = cur->invalidField();
            // Deleted after the look above, by another program: the database refused the row.
            const GVReferenceError gone(cur->lastError());
            // The error names the bare column while the grid's names carry the table, so MAKER is
            // searched for as T.MAKER. Any other kind of error gives -1.
            const int col = gone.kind() == GVReferenceError::NamesGone ? d->columns.indexOf(table + QLatin1Char('.')
                                                                                              + gone.column())
                                                                       : -1;
            if (col >= 0) {
                error = refusal = goneRecordText(row, col);
                refused = colFields.at(col);
            } else if (cur->waitedTooLong() && !isNew) {
                // An insert has told it already.
                refusal = error;
            }
            showRefusedCell(row, refused);
        }
    }

    if (!error.isEmpty()) {
        tx.fail(error);
        // A refusal is told here in either case; a plain database error only when the transaction
        // is this table's own.
        if (!refusal.isEmpty())
            GVMessageBox::critical(this, refusal == GVWaitLimit::text() ? tr("Zapisywanie") : tr("Złe dane"), refusal);
        else if (!tx.joined())
            GVMessageBox::critical(this, QString::fromLatin1(kDbErrorCaption), error);
        return false;
    }
    // An enclosing transaction is still open, so nothing is committed here, and true means only
    // that the statements went through.
    if (tx.joined()) {
        applyAfterSave(true, reload, written);
        return true;
    }
    if (!tx.commit()) {
        GVMessageBox::critical(this, QString::fromLatin1(kDbErrorCaption),
                               QSqlDatabase::database().lastError().text());
        return false;
    }
    applyAfterSave(false, reload, written);
    return true;
}

// Returns the first column whose record no longer exists, or -1. The cheap tests come first, so
// the existence check is made only for changed cells that name a record. Only the answer Gone
// counts; any other result lets the row pass.
int GVXPropTable::goneRecordColumn(int row, const std::function<bool(int)>& changed) const
{
    for (int c = 0; c < numCols(); ++c) {
        auto* cell = dynamic_cast<GVXRecordTableItem*>(gvItem(row, c));
        if (cell && cell->id() > 0 && changed(c)
            && GVRecordCheck::exists(cell->tableName(), cell->id()) == GVRecordCheck::Gone)
            return c;
    }
    return -1;
}

QString GVXPropTable::goneRecordText(int row, int col) const
{
    auto* cell = dynamic_cast<GVXRecordTableItem*>(gvItem(row, col));
    const QTableWidgetItem* header = horizontalHeaderItem(col);
    // A column without a header item, or a cell that names no record, puts an empty text into the
    // message.
    return GVXPickerLookup::deletedRefusal(header ? header->text() : QString(), cell ? cell->displayText() : QString());
}

void GVXPropTable::applyAfterSave(bool joined, bool reload, const QHash<int, QStringList>& written)
{
    GVAppWindow* app = d->app ? d->app.data() : GVAppWindow::get();
    // Without a window there is no transactionFinished signal to wait for, so the grid is updated
    // at once.
    if (!joined || !app) {
        finishSave(reload, written);
        return;
    }
    // Inside the parent's transaction the rows become the database's only when it commits; until
    // then, and after a rollback, the grid keeps the rows as the user left them.
    d->pendingReload = d->pendingReload || reload;
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        d->pendingWritten.insert(it.key(), it.value());
    // The unique connection keeps repeated saves in one transaction from running the slot more
    // than once. Qt supports this only for member functions, so a lambda would not do here.
    connect(app, &GVAppWindow::transactionFinished, this, &GVXPropTable::onTransactionFinished,
            Qt::UniqueConnection);
}

void GVXPropTable::finishSave(bool reload, const QHash<int, QStringList>& written)
{
    // Reading again gives inserted rows their ids and clears the deletion marks; without it the
    // next save would insert the same rows a second time.
    if (reload) {
        refresh();
        return;
    }
    // The updated rows now hold in the database what the grid shows.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        m_loaded.insert(it.key(), it.value());
    // Only written rows and rows that are gone leave the set. One that was skipped, such as a new
    // row still empty, stays and is looked at again by the next save.
    for (auto it = d->touched.begin(); it != d->touched.end();) {
        if (!it->isValid() || written.contains(rowKey(it->row())))
            it = d->touched.erase(it);
        else
            ++it;
    }
}

void GVXPropTable::onTransactionFinished(bool committed)
{
    // Listens for the end of one transaction only; the next joined save connects again.
    if (auto* app = qobject_cast<GVAppWindow*>(sender()))
        disconnect(app, &GVAppWindow::transactionFinished, this, &GVXPropTable::onTransactionFinished);
    // Taken over and cleared before finishSave(), whose refresh() emits signals: a save started by
    // a listener must find the pending data empty.
    const bool reload = d->pendingReload;
    const QHash<int, QStringList> written = d->pendingWritten;
    d->pendingReload = false;
    d->pendingWritten.clear();
    // After a rollback the notes are simply dropped. m_states, m_loaded and the touched rows were
    // left alone, so they still describe the changes as unsaved and the next save writes them
    // again.
    if (committed)
        finishSave(reload, written);
}
