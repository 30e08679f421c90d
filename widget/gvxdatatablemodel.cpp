#include "gvxdatatablemodel.h"
#include "gvxpixmaptable.h"
#include "gvsqlselectcursor.h"
#include "gvxdatatable.h"
#include "gvtransactions.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

namespace {
int findFrom(const QVector<QVariant>& values, int stride, int field, int from, int rows, const QVariant& wanted)
{
    // Numbers compared as numbers: no text made for each loaded row.
    bool number = false;
    const qlonglong n = wanted.toLongLong(&number);
    const QString text = wanted.toString();
    for (int row = from; row < rows; ++row) {
        const QVariant& v = values.at(qsizetype(row) * stride + field);
        const int type = v.typeId();
        if (number && (type == QMetaType::Int || type == QMetaType::LongLong)) {
            if (v.toLongLong() == n)
                return row;
        } else if (!v.isNull() && v.toString() == text) {
            return row;
        }
    }
    return -1;
}
} // namespace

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
    // While reload reads a new result into the rows: how many rows of the old one the view still
    // shows (-1 otherwise). They are shown anew in place once read.
    int replacing = -1;
    QString filter;                  // of the last reload

    // Records read back after a change (refreshRecords), by their id's text.
    int idIndex = -1;
    QSqlQuery records;               // the list narrowed to two ids
    bool ordered = false;            // whether the list has an order the records are placed by
    // The open result may still hold such a record, as it was or where it now sorts: it is
    // passed over there, as the record is in its place already or waits in `pending`.
    QSet<QString> placed;
    // Records that now sort beyond the loaded rows, each a whole row; placed among the rows read next.
    QList<QVector<QVariant>> pending;
    QHash<QString, int> lastPlaced;  // rows the last refreshRecords put the records in
    // Read in a save's transaction by readRecordsAhead, used by the refreshRecords after its
    // commit: each record's row by its id's text (empty when the list no longer holds it), and
    // the order of a record and a loaded row as the placing asked for it.
    QHash<QString, QVector<QVariant>> readAhead;
    QHash<QPair<QString, QString>, bool> sortedAhead;
    bool readingAhead = false;
    qint64 rowsRead = 0;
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
    d->records = QSqlQuery();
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
    dropRows();
    forgetPlacing();
    // The old result's driver buffers go too, not only at the next select.
    if (d->cursor)
        d->cursor->query().finish();
}

void GVXDataTableModel::dropRows()
{
    if (d->rowCount == 0)
        return;
    d->changing = true;
    beginRemoveRows(QModelIndex(), 0, d->rowCount - 1);
    d->values = QVector<QVariant>(); // gives the memory back, unlike clear()
    d->rowCount = 0;
    endRemoveRows();
    d->changing = false;
}

void GVXDataTableModel::forgetPlacing()
{
    d->placed.clear();
    d->pending.clear();
    d->lastPlaced.clear();
    forgetRecordsReadAhead();
}

bool GVXDataTableModel::reload(const QString& filter)
{
    const int loaded = d->rowCount;
    const int stride = d->stride;
    d->sameList = false;
    if (!d->cursor || loaded == 0) {
        clearRows();
        if (!d->cursor)
            return false;
    } else {
        // Listeners of a change meanwhile must not read on in the old result.
        d->atEnd = true;
        forgetPlacing();
    }
    // A scrollable result would keep a second copy of every row in the driver.
    d->cursor->query().setForwardOnly(true);
    d->filter = filter;
    const bool ok = d->cursor->select(filter);
    QSqlRecord header = ok ? d->cursor->record() : QSqlRecord();
    header.clearValues();
    // The view keeps the rows it shows while the new ones are read into their places and is then
    // told which changed: it repaints them, its row numbers, row sizes and scroll bars left as
    // they are, instead of dropping every row and making them again. A result of other fields
    // starts from no rows.
    if (loaded > 0 && ok && header.count() == stride) {
        d->replacing = loaded;
        d->values = QVector<QVariant>(); // read anew: the memory of the old rows goes first
    } else {
        dropRows();
    }
    d->header = header;
    mapColumns();
    d->records = QSqlQuery();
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
    // Nothing read (a reload from within a change of the rows): the old rows go.
    if (d->replacing >= 0)
        showReplacedRows(std::exchange(d->replacing, -1), 0);
    return ok;
}

// The n rows read in place of the `shown` rows of the old result: the rows both have changed,
// the rest are inserted or removed.
void GVXDataTableModel::showReplacedRows(int shown, int n)
{
    d->changing = true;
    if (n < shown) {
        beginRemoveRows(QModelIndex(), n, shown - 1);
        d->rowCount = n;
        endRemoveRows();
    }
    const int kept = std::min(n, shown);
    if (kept > 0 && !d->columns.isEmpty())
        emit dataChanged(index(0, 0), index(kept - 1, int(d->columns.size()) - 1));
    if (n > shown) {
        beginInsertRows(QModelIndex(), shown, n - 1);
        d->rowCount = n;
        endInsertRows();
    }
    d->changing = false;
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
    const int skipField = d->placed.isEmpty() ? -1 : d->idIndex;
    int n = 0;
    while (max < 0 || n < max) {
        if (!d->cursor->next()) {
            d->atEnd = true;
            break;
        }
        ++d->rowsRead;
        if (skipField >= 0 && d->placed.contains(d->cursor->value(skipField).toString()))
            continue;
        for (int i = 0; i < fields; ++i)
            d->values.append(d->cursor->value(i));
        ++n;
    }
    if (d->replacing >= 0) {
        showReplacedRows(std::exchange(d->replacing, -1), n);
        return n;
    }
    const int first = d->rowCount;
    if (!d->pending.isEmpty()) {
        // Within refreshRecords its statement serves; otherwise one is prepared for this block.
        const bool own = d->records.lastQuery().isEmpty();
        if (!own || prepareRecords())
            n += mergePending(first, n);
        if (own)
            d->records = QSqlQuery();
    }
    if (n == 0)
        return 0;
    d->changing = true;
    beginInsertRows(QModelIndex(), first, first + n - 1);
    d->rowCount += n;
    endInsertRows();
    d->changing = false;
    return n;
}

qint64 GVXDataTableModel::rowsRead() const
{
    return d->rowsRead;
}

QVariant GVXDataTableModel::rowId(int row) const
{
    return d->values.at(qsizetype(row) * d->stride + d->idIndex);
}

int GVXDataTableModel::rowOf(const QVariant& id, int hint) const
{
    if (hint >= 0 && hint < d->rowCount && rowId(hint).toString() == id.toString())
        return hint;
    return findFrom(d->values, d->stride, d->idIndex, 0, d->rowCount, id);
}

bool GVXDataTableModel::sortsBefore(const QVariant& id, const QVariant& other)
{
    if (!d->ordered)
        return false;
    const QPair<QString, QString> key(id.toString(), other.toString());
    const auto known = d->sortedAhead.constFind(key);
    if (known != d->sortedAhead.constEnd())
        return *known;
    if (d->records.lastQuery().isEmpty() && !prepareRecords())
        return false;
    QSqlQuery& q = d->records;
    for (const QVariant& v : std::as_const(d->statementValues))
        q.addBindValue(v);
    q.addBindValue(id);
    q.addBindValue(other);
    bool first = false;
    if (q.exec() && q.next()) {
        ++d->rowsRead;
        first = q.value(d->idIndex).toString() == id.toString();
    }
    q.finish();
    if (d->readingAhead)
        d->sortedAhead.insert(key, first);
    return first;
}

int GVXDataTableModel::placeAmong(const QVariant& id, int from, int to)
{
    while (from < to) {
        const int mid = from + (to - from) / 2;
        if (sortsBefore(id, rowId(mid)))
            to = mid;
        else
            from = mid + 1;
    }
    return from;
}

// Records waiting beyond the loaded rows go among the n rows just read behind them where they
// sort before the last of those, or at their end once the result has ended.
int GVXDataTableModel::mergePending(int from, int n)
{
    int added = 0;
    for (auto it = d->pending.begin(); it != d->pending.end();) {
        const QVariant id = it->at(d->idIndex);
        const int end = from + n + added;
        int at = -1;
        if (d->atEnd)
            at = placeAmong(id, from, end);
        else if (end > from && sortsBefore(id, rowId(end - 1)))
            at = placeAmong(id, from, end - 1);
        if (at < 0) {
            ++it;
            continue;
        }
        d->values.insert(qsizetype(at) * d->stride, d->stride, QVariant());
        std::move(it->begin(), it->end(), d->values.begin() + qsizetype(at) * d->stride);
        ++added;
        it = d->pending.erase(it);
    }
    return added;
}

bool GVXDataTableModel::mendable(const QString& idField)
{
    // A page is read again whole: the rows of the next page would have to come up into it.
    if (!d->cursor || d->fetchAll || d->changing || d->stride <= 0)
        return false;
    const int idIndex = d->header.indexOf(idField);
    if (idIndex < 0)
        return false;
    d->idIndex = idIndex;
    return true;
}

bool GVXDataTableModel::refreshRecords(const QString& idField, const QVariantList& ids, int hint)
{
    if (!mendable(idField))
        return false;
    // Records read ahead need no statement; one is prepared only for what was not.
    bool readAll = !d->readAhead.isEmpty();
    for (const QVariant& id : ids)
        readAll = readAll && d->readAhead.contains(id.toString());
    if (!readAll && !prepareRecords()) {
        forgetRecordsReadAhead();
        return false;
    }
    d->ordered = !d->cursor->sortOrder().isEmpty();
    d->lastPlaced.clear();
    bool ok = true;
    for (const QVariant& id : ids) {
        ok = placeRecord(id, hint);
        if (!ok)
            break;
        hint = -1;
    }
    d->records = QSqlQuery();
    forgetRecordsReadAhead();
    return ok;
}

void GVXDataTableModel::passOver(const QString& id)
{
    d->placed.insert(id);
    d->pending.erase(std::remove_if(d->pending.begin(), d->pending.end(),
                                    [&](const QVector<QVariant>& p) { return p.at(d->idIndex).toString() == id; }),
                     d->pending.end());
}

void GVXDataTableModel::takeRow(int row)
{
    d->changing = true;
    beginRemoveRows(QModelIndex(), row, row);
    d->values.remove(qsizetype(row) * d->stride, d->stride);
    --d->rowCount;
    endRemoveRows();
    d->changing = false;
}

bool GVXDataTableModel::removeRecords(const QString& idField, const QVariantList& ids, int hint, QList<int>* rows)
{
    if (!mendable(idField))
        return false;
    int removed = 0;
    for (const QVariant& id : ids) {
        if (id.isNull())
            continue;
        // The open result read the list before the delete: met there, the record is passed over.
        passOver(id.toString());
        const int row = rowOf(id, hint);
        hint = -1;
        if (row < 0)
            continue;
        if (rows)
            rows->append(row);
        takeRow(row);
        ++removed;
    }
    if (removed > 0)
        fetchRows(removed);
    return true;
}

bool GVXDataTableModel::readRecordsAhead(const QString& idField, const QVariantList& ids, int hint)
{
    forgetRecordsReadAhead();
    // Only the save's own transaction sees the record as it will be once committed.
    if (!d->cursor || d->fetchAll || d->changing || d->stride <= 0 || !GVTransactions::isActive()
        || d->cursor->database().connectionName() != QSqlDatabase::database().connectionName())
        return false;
    const int idIndex = d->header.indexOf(idField);
    if (idIndex < 0 || !prepareRecords())
        return false;
    d->idIndex = idIndex;
    d->ordered = !d->cursor->sortOrder().isEmpty();
    d->readingAhead = true;
    bool ok = true;
    for (const QVariant& id : ids) {
        if (id.isNull())
            continue;
        QVector<QVariant> row;
        ok = readRecord(id, &row);
        if (!ok)
            break;
        d->readAhead.insert(id.toString(), row);
        // The questions the placing will ask, the rows as they are now.
        if (!row.isEmpty())
            newPlace(id, rowOf(id, hint));
        hint = -1;
    }
    d->readingAhead = false;
    d->records = QSqlQuery();
    if (!ok)
        forgetRecordsReadAhead();
    return ok;
}

void GVXDataTableModel::forgetRecordsReadAhead()
{
    d->readAhead.clear();
    d->sortedAhead.clear();
}

bool GVXDataTableModel::readRecord(const QVariant& id, QVector<QVariant>* row)
{
    QSqlQuery& q = d->records;
    for (const QVariant& v : std::as_const(d->statementValues))
        q.addBindValue(v);
    q.addBindValue(id);
    q.addBindValue(id);
    if (!q.exec())
        return false;
    if (q.next()) {
        ++d->rowsRead;
        row->reserve(d->stride);
        for (int i = 0; i < d->stride; ++i)
            row->append(q.value(i));
    }
    q.finish();
    return true;
}

// Where a loaded record (at `old`, -1 when not loaded) sorts now: `old` when it stays.
int GVXDataTableModel::newPlace(const QVariant& id, int old)
{
    const int rows = d->rowCount;
    if (old >= 0) {
        // Most saves leave a record between its neighbours.
        const bool afterPrevious = old == 0 || !sortsBefore(id, rowId(old - 1));
        if (!d->ordered || (afterPrevious && old + 1 < rows && sortsBefore(id, rowId(old + 1)))
            || (afterPrevious && old + 1 == rows && d->atEnd))
            return old;
        const int at = afterPrevious ? placeAmong(id, old + 1, rows) : placeAmong(id, 0, old);
        if ((at == old || at == old + 1) && !(at == rows && !d->atEnd))
            return old;
        return at;
    }
    return d->ordered ? placeAmong(id, 0, rows) : rows;
}

// Prepared anew for each use and dropped after it: a statement kept prepared would go on reading
// in the transaction of its first run, which sees no later save and holds old record versions.
bool GVXDataTableModel::prepareRecords()
{
    const QString sql = d->cursor ? d->cursor->buildRecordStatement(d->filter, 2) : QString();
    if (sql.isEmpty())
        return false;
    d->records = QSqlQuery(d->cursor->database());
    d->records.setForwardOnly(true);
    return d->records.prepare(sql);
}

bool GVXDataTableModel::placeRecord(const QVariant& id, int hint)
{
    if (id.isNull())
        return true;
    const QString key = id.toString();
    QVector<QVariant> row;
    const auto ahead = d->readAhead.constFind(key);
    if (ahead != d->readAhead.constEnd())
        row = *ahead;
    else if ((d->records.lastQuery().isEmpty() && !prepareRecords()) || !readRecord(id, &row))
        return false;
    const bool found = !row.isEmpty();

    passOver(key);
    const int old = rowOf(id, hint);
    const int rows = d->rowCount;
    const auto setRow = [&](int r) {
        std::move(row.begin(), row.end(), d->values.begin() + qsizetype(r) * d->stride);
        d->lastPlaced.insert(key, r);
        d->changing = true;
        if (!d->columns.isEmpty())
            emit dataChanged(index(r, 0), index(r, int(d->columns.size()) - 1));
        d->changing = false;
    };

    if (!found) {
        // Gone from the list: the rows below move up and one more is read, as many loaded as before.
        if (old >= 0) {
            takeRow(old);
            fetchRows(1);
        }
        return true;
    }

    const int at = newPlace(id, old);
    if (old >= 0 && at == old) {
        setRow(old);
        return true;
    }

    if (at == rows && !d->atEnd) {
        // Beyond the loaded rows: it comes when the list is read that far.
        d->pending.append(row);
        if (old >= 0) {
            takeRow(old);
            fetchRows(1);
        }
        return true;
    }
    if (old < 0) {
        // A record come from beyond the loaded rows pushes the last of them beyond, to come in
        // its turn: as many rows loaded as before.
        if (!d->atEnd && rows > 0) {
            const qsizetype last = qsizetype(rows - 1) * d->stride;
            d->pending.prepend(QVector<QVariant>(d->values.begin() + last, d->values.end()));
            takeRow(rows - 1);
        }
        d->changing = true;
        beginInsertRows(QModelIndex(), at, at);
        d->values.insert(qsizetype(at) * d->stride, d->stride, QVariant());
        ++d->rowCount;
        endInsertRows();
        d->changing = false;
        setRow(at);
        return true;
    }
    // Moved among the loaded rows: only the rows between its two places shift.
    d->changing = true;
    beginMoveRows(QModelIndex(), old, old, QModelIndex(), at);
    const auto base = d->values.begin();
    const qsizetype s = d->stride;
    if (at > old)
        std::rotate(base + old * s, base + (old + 1) * s, base + at * s);
    else
        std::rotate(base + at * s, base + old * s, base + (old + 1) * s);
    endMoveRows();
    d->changing = false;
    setRow(at > old ? at - 1 : at);
    return true;
}

int GVXDataTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->rowCount;
}

int GVXDataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->columns.size());
}


int GVXDataTableModel::findRow(const QString& fieldName, const QVariant& value)
{
    const int i = d->header.indexOf(fieldName);
    if (i < 0 || value.isNull())
        return -1;
    int from = 0;
    do {
        const int row = findFrom(d->values, d->stride, i, from, d->rowCount, value);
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
    const QString wanted = value.toString();
    // A record just placed is looked for where it was put, not through every loaded row.
    const int placed = d->lastPlaced.value(wanted, -1);
    if (placed >= 0 && placed < d->rowCount && d->values.at(qsizetype(placed) * d->stride + i).toString() == wanted)
        return placed;
    return findFrom(d->values, d->stride, i, 0, d->rowCount, value);
}

QVariant GVXDataTableModel::value(int row, int col) const
{
    if (row < 0 || row >= d->rowCount || col < 0 || col >= d->columns.size())
        return QVariant();
    const int i = d->resultIndex.value(col, -1);
    const qsizetype at = qsizetype(row) * d->stride + i;
    // Rows on their way out of a reload have no values any more.
    if (i < 0 || i >= d->stride || at >= d->values.size())
        return QVariant();
    return d->values.at(at);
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
    if (row < 0 || row >= d->rowCount || qsizetype(row + 1) * d->stride > d->values.size())
        return QSqlRecord();
    QSqlRecord r = d->header;
    for (int i = 0; i < d->stride && i < r.count(); ++i)
        r.setValue(i, d->values.at(row * d->stride + i));
    return r;
}
