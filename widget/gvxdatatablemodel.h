#ifndef GVXDATATABLEMODEL_H
#define GVXDATATABLEMODEL_H

#include "gvglobal.h"
#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QVector>
#include <memory>

class GVSqlSelectCursor;
class GVXPixmapTable;

// Rows of a select cursor for the record list. Columns are matched to the result by field name.
// Rows come in blocks as the view asks for them, or all at once when the result is one page.
// The cursor reads forward only, so each fetched row is held once, here.
class GVAPPF_EXPORT GVXDataTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString label;
        int width = 20;
    };

    explicit GVXDataTableModel(QObject* parent = nullptr);
    ~GVXDataTableModel() override;

    static constexpr int FetchBlock = 256;

    void setCursor(GVSqlSelectCursor* cursor);
    GVSqlSelectCursor* cursor() const;
    void setFetchAll(bool all);
    // Icons shown in place of values of the columns they name; not owned.
    void setIcons(const GVXPixmapTable* icons);
    bool fetchAll() const;

    int addColumn(const QString& fieldName, const QString& label, int width);
    const Column& column(int c) const;
    int columnCountTotal() const;

    // Runs the cursor's query again and loads the first block (or every row). The statement it
    // ran last, with the same values, reads as many rows as were loaded before: a list read again
    // after a change keeps every row the user has scrolled through. The new rows take the places
    // of the old ones (their data changed), only the difference in number inserted or removed.
    bool reload(const QString& filter);
    // Whether the last reload ran the statement of the reload before it, the rows loaded then
    // read again.
    bool reloadedSameList() const;
    // After a change to the records `ids` (values of the result field idField, "TABLE.ID"): reads
    // back only those records and places each where the list's order now puts it among the loaded
    // rows, gone when it no longer meets the list's conditions; the other rows stay, and as many
    // are loaded as before. A record placed beyond the loaded rows comes in its turn as the list
    // is read further. False, with nothing changed, where the list cannot be mended that way (a
    // list of one page, a fixed statement, no such field): it is to be read again.
    // `hint` is the row where the first record likely is (the view's current row).
    bool refreshRecords(const QString& idField, const QVariantList& ids, int hint = -1);
    // Reads the records `ids` now, in the open save transaction, for the refreshRecords after its
    // commit: that one then starts no transaction of its own. The rows stay as they are until
    // then. False, with nothing read, outside a save transaction of the list's connection.
    bool readRecordsAhead(const QString& idField, const QVariantList& ids, int hint = -1);
    // Drops what readRecordsAhead read (a refused commit, no refreshRecords to follow).
    void forgetRecordsReadAhead();
    // After the records `ids` were deleted: their rows go from the loaded ones, each found by its
    // id (starting at row `hint`), and as many rows of the result as went are read on behind the
    // others, so as many stay loaded; nothing else is read. *rows (when given) gets the rows that
    // went, in turn, each numbered as the rows stood when it went. False, with nothing changed,
    // where the list is to be read again instead (a list of one page, no such field).
    bool removeRecords(const QString& idField, const QVariantList& ids, int hint = -1, QList<int>* rows = nullptr);
    // Rows read from the database, by the list's statement and by those of refreshRecords, since
    // the model was made: what a change costs, for tests and benchmarks.
    qint64 rowsRead() const;
    void clearRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

    // Row whose result field fieldName holds value, fetching further blocks until it turns up;
    // -1 when the result has no such row or field.
    int findRow(const QString& fieldName, const QVariant& value);
    // The same among the rows already fetched only: the result is not read any further.
    int findLoadedRow(const QString& fieldName, const QVariant& value) const;

    QVariant value(int row, int col) const;
    // Raw text of a value, as ids and copies need it; NULL gives "".
    QString text(int row, int col) const;
    // The whole result row under the result's field names; empty outside the rows.
    QSqlRecord record(int row) const;
    // The result's field (type and name) shown in a column; an empty field when the result lacks it.
    QSqlField resultField(int col) const;

private:
    int fetchRows(int max);
    void showReplacedRows(int shown, int n);
    void dropRows();
    // Drops the records placed or read ahead by refreshRecords and readRecordsAhead.
    void forgetPlacing();
    // Whether the loaded rows can be mended record by record (a list read in blocks whose result
    // has the id field, whose index is then kept); false where the list is to be read again.
    bool mendable(const QString& idField);
    bool prepareRecords();
    bool placeRecord(const QVariant& id, int hint);
    // The record (its id's text) is passed over where the open result still holds it, and no
    // longer waits beyond the loaded rows.
    void passOver(const QString& id);
    void takeRow(int row);
    // The record id's row by the list's statement into *row, left empty when the list lacks it.
    bool readRecord(const QVariant& id, QVector<QVariant>* row);
    int newPlace(const QVariant& id, int old);
    int rowOf(const QVariant& id, int hint) const;
    // Whether the record id sorts before the record `other` in the list's order.
    bool sortsBefore(const QVariant& id, const QVariant& other);
    // The first row of [from, to) that the record id sorts before; `to` when none.
    int placeAmong(const QVariant& id, int from, int to);
    int mergePending(int from, int n);
    QVariant rowId(int row) const;
    void mapColumn(int c);
    void mapColumns();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDATATABLEMODEL_H
