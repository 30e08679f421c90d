#include "gvxdatatablemodel.h"
#include "gvxpixmaptable.h"
#include "gvsqlselectcursor.h"
#include "gvxdatatable.h"

#include <QDateTime>
#include <QSqlField>

GVXDataTableModel::GVXDataTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

GVXDataTableModel::~GVXDataTableModel() = default;

void GVXDataTableModel::setCursor(GVSqlSelectCursor* cursor)
{
    clearRows();
    m_cursor = cursor;
    m_header = QSqlRecord();
    mapColumns();
}

int GVXDataTableModel::addColumn(const QString& fieldName, const QString& label, int width)
{
    const int c = int(m_columns.size());
    beginInsertColumns(QModelIndex(), c, c);
    Column col;
    col.fieldName = fieldName;
    col.label = label.isNull() ? fieldName : label;
    col.width = width;
    m_columns.append(col);
    m_resultIndex.append(m_header.indexOf(fieldName));
    endInsertColumns();
    return c;
}

void GVXDataTableModel::mapColumns()
{
    m_resultIndex.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_resultIndex[c] = m_header.isEmpty() ? -1 : m_header.indexOf(m_columns.at(c).fieldName);
}

void GVXDataTableModel::clearRows()
{
    // Listeners of the removal (a view moving its current row) must not fetch the old result.
    m_atEnd = true;
    if (m_rowCount > 0) {
        m_changing = true;
        beginRemoveRows(QModelIndex(), 0, m_rowCount - 1);
        m_values = QVector<QVariant>(); // gives the memory back, unlike clear()
        m_rowCount = 0;
        endRemoveRows();
        m_changing = false;
    }
    // The old result's driver buffers go too, not only at the next select.
    if (m_cursor)
        m_cursor->query().finish();
}

bool GVXDataTableModel::reload(const QString& filter)
{
    clearRows();
    if (!m_cursor)
        return false;
    // A scrollable result would keep a second copy of every row in the driver.
    m_cursor->query().setForwardOnly(true);
    const bool ok = m_cursor->select(filter);
    m_header = ok ? m_cursor->record() : QSqlRecord();
    m_header.clearValues();
    mapColumns();
    m_atEnd = !ok;
    if (ok)
        fetchRows(m_fetchAll ? -1 : FetchBlock);
    return ok;
}

int GVXDataTableModel::fetchRows(int max)
{
    if (m_atEnd || !m_cursor || m_changing)
        return 0;
    const int fields = m_header.count();
    m_stride = fields;
    QVector<QVariant> block;
    if (max > 0)
        block.reserve(max * fields);
    int n = 0;
    while (max < 0 || n < max) {
        if (!m_cursor->next()) {
            m_atEnd = true;
            break;
        }
        for (int i = 0; i < fields; ++i)
            block.append(m_cursor->value(i));
        ++n;
    }
    if (n == 0)
        return 0;
    const int first = m_rowCount;
    m_changing = true;
    beginInsertRows(QModelIndex(), first, first + n - 1);
    m_values += block;
    m_rowCount += n;
    endInsertRows();
    m_changing = false;
    return n;
}

int GVXDataTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int GVXDataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int GVXDataTableModel::findRow(const QString& fieldName, const QVariant& value)
{
    const int i = m_header.indexOf(fieldName);
    if (i < 0 || value.isNull())
        return -1;
    const QString wanted = value.toString();
    int row = 0;
    do {
        for (; row < m_rowCount; ++row) {
            const QVariant& v = m_values.at(row * m_stride + i);
            if (!v.isNull() && v.toString() == wanted)
                return row;
        }
    } while (fetchRows(FetchBlock) > 0);
    return -1;
}

QVariant GVXDataTableModel::value(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_columns.size())
        return QVariant();
    const int i = m_resultIndex.value(col, -1);
    if (i < 0 || i >= m_stride)
        return QVariant();
    return m_values.at(row * m_stride + i);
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
    const int i = m_resultIndex.value(col, -1);
    return i < 0 ? QSqlField() : m_header.field(i);
}

QVariant GVXDataTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int i = m_resultIndex.value(index.column(), -1);
    const bool amount = i >= 0 && m_header.field(i).metaType().id() == QMetaType::Double;
    // An icon column shows the picture of its value in place of the text, where there is one.
    const bool iconColumn = m_icons && m_icons->iconField(index.column());
    if (iconColumn && (role == Qt::DecorationRole || role == Qt::DisplayRole)) {
        const QPixmap icon = m_icons->getFieldIcon(index.column(), text(index.row(), index.column()));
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
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).label : QVariant();
    return section + 1;
}

bool GVXDataTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd && !m_changing;
}

void GVXDataTableModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchRows(FetchBlock);
}

QSqlRecord GVXDataTableModel::record(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return QSqlRecord();
    QSqlRecord r = m_header;
    for (int i = 0; i < m_stride && i < r.count(); ++i)
        r.setValue(i, m_values.at(row * m_stride + i));
    return r;
}
