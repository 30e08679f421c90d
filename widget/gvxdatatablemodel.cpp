#include "gvxdatatablemodel.h"
#include "gvxpixmaptable.h"
#include "gvsqlselectcursor.h"
#include "gvxdatatable.h"

#include <QDateTime>
#include <QSqlField>

struct GVXDataTableModel::Private
{
    GVSqlSelectCursor* cursor = nullptr;
    const GVXPixmapTable* icons = nullptr;
    QList<Column> columns;
    QVector<int> resultIndex;        // column -> index in the result record, -1 when missing
    QVector<bool> amount;            // column -> shows an amount (a double of the result)
    QSqlRecord header;               // the result's fields, values empty
    // Row r's values are values[r * stride ...]: one allocation for the whole result.
    QVector<QVariant> values;
    int stride = 0;
    int rowCount = 0;
    bool atEnd = true;
    bool fetchAll = false;
    // What the rows were read by, to tell a list read again from another one.
    QString statement;
    QVariantList statementValues;
    bool sameList = false;
    // Set while rows are inserted or removed: listeners of the change must not start another.
    bool changing = false;
};

GVXDataTableModel::GVXDataTableModel(QObject* parent)
    : QAbstractTableModel(parent)
    , d(std::make_unique<Private>())
{
}

GVXDataTableModel::~GVXDataTableModel() = default;

GVSqlSelectCursor* GVXDataTableModel::cursor() const
{
    return d->cursor;
}

void GVXDataTableModel::setFetchAll(bool all)
{
    d->fetchAll = all;
}

void GVXDataTableModel::setIcons(const GVXPixmapTable* icons)
{
    d->icons = icons;
}

bool GVXDataTableModel::fetchAll() const
{
    return d->fetchAll;
}

const GVXDataTableModel::Column& GVXDataTableModel::column(int c) const
{
    return d->columns.at(c);
}

int GVXDataTableModel::columnCountTotal() const
{
    return int(d->columns.size());
}

void GVXDataTableModel::setCursor(GVSqlSelectCursor* cursor)
{
    clearRows();
    d->cursor = cursor;
    d->header = QSqlRecord();
    d->statement.clear();
    d->statementValues.clear();
    mapColumns();
}

int GVXDataTableModel::addColumn(const QString& fieldName, const QString& label, int width)
{
    const int c = int(d->columns.size());
    beginInsertColumns(QModelIndex(), c, c);
    Column col;
    col.fieldName = fieldName;
    col.label = label.isNull() ? fieldName : label;
    col.width = width;
    d->columns.append(col);
    d->resultIndex.append(-1);
    d->amount.append(false);
    mapColumn(c);
    endInsertColumns();
    return c;
}

// Worked out once per result, not for every cell painted.
void GVXDataTableModel::mapColumn(int c)
{
    const int i = d->header.isEmpty() ? -1 : d->header.indexOf(d->columns.at(c).fieldName);
    d->resultIndex[c] = i;
    d->amount[c] = i >= 0 && d->header.field(i).metaType().id() == QMetaType::Double;
}

void GVXDataTableModel::mapColumns()
{
    d->resultIndex.resize(d->columns.size());
    d->amount.resize(d->columns.size());
    for (int c = 0; c < d->columns.size(); ++c)
        mapColumn(c);
}

void GVXDataTableModel::clearRows()
{
    // Listeners of the removal (a view moving its current row) must not fetch the old result.
    d->atEnd = true;
    if (d->rowCount > 0) {
        d->changing = true;
        beginRemoveRows(QModelIndex(), 0, d->rowCount - 1);
        d->values = QVector<QVariant>(); // gives the memory back, unlike clear()
        d->rowCount = 0;
        endRemoveRows();
        d->changing = false;
    }
    // The old result's driver buffers go too, not only at the next select.
    if (d->cursor)
        d->cursor->query().finish();
}

bool GVXDataTableModel::reload(const QString& filter)
{
    const int loaded = d->rowCount;
    clearRows();
    d->sameList = false;
    if (!d->cursor)
        return false;
    // A scrollable result would keep a second copy of every row in the driver.
    d->cursor->query().setForwardOnly(true);
    const bool ok = d->cursor->select(filter);
    d->header = ok ? d->cursor->record() : QSqlRecord();
    d->header.clearValues();
    mapColumns();
    d->atEnd = !ok;
    const QString statement = ok ? d->cursor->lastQuery() : QString();
    const QVariantList values = ok ? d->cursor->lastQueryValues() : QVariantList();
    d->sameList = ok && loaded > 0 && statement == d->statement && values == d->statementValues;
    d->statement = statement;
    d->statementValues = values;
    if (ok) {
        // Whole blocks, as scrolling would have read them.
        const int blocks = d->sameList ? (loaded + FetchBlock - 1) / FetchBlock : 1;
        fetchRows(d->fetchAll ? -1 : blocks * FetchBlock);
    }
    return ok;
}

bool GVXDataTableModel::reloadedSameList() const
{
    return d->sameList;
}

int GVXDataTableModel::fetchRows(int max)
{
    if (d->atEnd || !d->cursor || d->changing)
        return 0;
    const int fields = d->header.count();
    d->stride = fields;
    // The first read of a result knows its size: one allocation, not a copy per doubling. Rows
    // are stored in place behind the ones shown and count once inserted below.
    if (max > 0 && d->values.isEmpty())
        d->values.reserve(qsizetype(max) * fields);
    int n = 0;
    while (max < 0 || n < max) {
        if (!d->cursor->next()) {
            d->atEnd = true;
            break;
        }
        for (int i = 0; i < fields; ++i)
            d->values.append(d->cursor->value(i));
        ++n;
    }
    if (n == 0)
        return 0;
    const int first = d->rowCount;
    d->changing = true;
    beginInsertRows(QModelIndex(), first, first + n - 1);
    d->rowCount += n;
    endInsertRows();
    d->changing = false;
    return n;
}

int GVXDataTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->rowCount;
}

int GVXDataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->columns.size());
}

namespace {
int findFrom(const QVector<QVariant>& values, int stride, int field, int from, int rows, const QString& wanted)
{
    for (int row = from; row < rows; ++row) {
        const QVariant& v = values.at(row * stride + field);
        if (!v.isNull() && v.toString() == wanted)
            return row;
    }
    return -1;
}
} // namespace

int GVXDataTableModel::findRow(const QString& fieldName, const QVariant& value)
{
    const int i = d->header.indexOf(fieldName);
    if (i < 0 || value.isNull())
        return -1;
    const QString wanted = value.toString();
    int from = 0;
    do {
        const int row = findFrom(d->values, d->stride, i, from, d->rowCount, wanted);
        if (row >= 0)
            return row;
        from = d->rowCount;
    } while (fetchRows(FetchBlock) > 0);
    return -1;
}

int GVXDataTableModel::findLoadedRow(const QString& fieldName, const QVariant& value) const
{
    const int i = d->header.indexOf(fieldName);
    if (i < 0 || value.isNull())
        return -1;
    return findFrom(d->values, d->stride, i, 0, d->rowCount, value.toString());
}

QVariant GVXDataTableModel::value(int row, int col) const
{
    if (row < 0 || row >= d->rowCount || col < 0 || col >= d->columns.size())
        return QVariant();
    const int i = d->resultIndex.value(col, -1);
    if (i < 0 || i >= d->stride)
        return QVariant();
    return d->values.at(row * d->stride + i);
}

namespace {
// A time of day without milliseconds, as users write it (QVariant gives "09:15:00.000").
QString shownText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime().toString(Qt::ISODate);
    return v.toString();
}
} // namespace

QString GVXDataTableModel::text(int row, int col) const
{
    return shownText(value(row, col));
}

QSqlField GVXDataTableModel::resultField(int col) const
{
    const int i = d->resultIndex.value(col, -1);
    return i < 0 ? QSqlField() : d->header.field(i);
}

QVariant GVXDataTableModel::data(const QModelIndex& index, int role) const
{
    // The view asks for many roles per cell painted; the list answers only these.
    if (!index.isValid()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole
            && role != Qt::DecorationRole))
        return QVariant();
    const bool amount = d->amount.value(index.column());
    // An icon column shows the picture of its value in place of the text, where there is one.
    const bool iconColumn = d->icons && d->icons->iconField(index.column());
    if (iconColumn && (role == Qt::DecorationRole || role == Qt::DisplayRole)) {
        const QPixmap icon = d->icons->getFieldIcon(index.column(), text(index.row(), index.column()));
        if (!icon.isNull())
            return role == Qt::DecorationRole ? QVariant(icon) : QVariant(QString());
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QVariant v = value(index.row(), index.column());
        if (amount)
            return GVXDataTable::amountText(v.isNull() ? 0.0 : v.toDouble());
        return shownText(v);
    }
    case Qt::TextAlignmentRole:
        if (amount)
            return QVariant(Qt::AlignRight | Qt::AlignTop);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant GVXDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < d->columns.size() ? d->columns.at(section).label : QVariant();
    return section + 1;
}

bool GVXDataTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !d->atEnd && !d->changing;
}

void GVXDataTableModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchRows(FetchBlock);
}

QSqlRecord GVXDataTableModel::record(int row) const
{
    if (row < 0 || row >= d->rowCount)
        return QSqlRecord();
    QSqlRecord r = d->header;
    for (int i = 0; i < d->stride && i < r.count(); ++i)
        r.setValue(i, d->values.at(row * d->stride + i));
    return r;
}
