#ifndef GVXDATATABLE_H
#define GVXDATATABLE_H

#include "gvglobal.h"
#include <memory>
#include <QIcon>
#include <QItemSelectionRange>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QTableView>

class GVSqlSelectCursor;
class GVXDataTableModel;

// The record list of a find window: the rows of a select cursor, sorted by the database when a
// header is clicked, with amounts shown as "1 234,50". It keeps the record-table vocabulary that
// windows and units use (numRows, text, currentRecord, filter, refresh and the row signals).
class GVAPPF_EXPORT GVXDataTable : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString fieldsIcons READ getFieldsIcons WRITE setFieldsIcons RESET resetFieldsIcons)
    Q_PROPERTY(Qt::PenStyle gridStyle READ gridStyle WRITE setGridStyle)
public:
    explicit GVXDataTable(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXDataTable() override;

    // The table owns the cursor when autoDelete is true; columns are never made automatically.
    void setSqlCursor(GVSqlSelectCursor* cursor, bool autoPopulate = false, bool autoDelete = true);
    GVSqlSelectCursor* sqlCursor() const;
    GVXDataTableModel* dataModel() const;

    void addColumn(const QString& fieldName, const QString& label = QString(), int width = -1,
                   const QIcon& icon = QIcon());
    int numCols() const;
    int numRows() const;
    QString text(int row, int col) const;
    QVariant value(int row, int col) const;
    // Selects the row whose result field fieldName ("TABLE.ID") holds value, loading further
    // blocks when it is not among the loaded rows; false when there is no such row.
    bool selectRecord(const QString& fieldName, const QVariant& value);
    // The same among the loaded rows only, which never reads the rest of a long result; false,
    // with the selection left as it was, when the record is not among them.
    bool selectLoadedRecord(const QString& fieldName, const QVariant& value);
    // Field name ("TABLE.COLUMN") shown in a column.
    QString columnField(int col) const;

    void setFilter(const QString& filter);
    QString filter() const;
    void setSort(const QStringList& sort);
    QStringList sort() const;
    // The whole result is loaded at every refresh (a paged list holds one page).
    void setFetchAll(bool all);

    // The current row as a record with "TABLE.COLUMN" fields; null without a current row.
    QSqlRecord* currentRecord();
    int currentRow() const;
    int currentColumn() const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    int numSelections() const;
    QItemSelectionRange selection(int i) const;
    // Rows of every selected range, in range order, each row once.
    QList<int> selectedRowList() const;

    QString getFieldsIcons() const;
    void setFieldsIcons(const QString& text);
    void resetFieldsIcons();

    bool lastSortAscending() const;

    // As the table view's: a solid grid (the default) is drawn by the list itself, the same lines.
    void setGridStyle(Qt::PenStyle style);
    Qt::PenStyle gridStyle() const;

    // Two decimals, a decimal comma and blanks between groups of three digits: 1 234 567,89.
    static QString amountText(double value);

public slots:
    virtual bool isRowHidden(int row) const;
    void hideRow(int row);
    void showRow(int row);
    int hidCnt() const;
    void refresh();
    // After a change to the records `ids` (of the cursor's table): reads back only those and puts
    // each where the list's order now puts it, or takes it out of the list; the list stays where
    // it was, a chosen record chosen again. Read again whole where it cannot be mended so.
    void refreshRecords(const QVariantList& ids);
    // After the records `ids` (of the cursor's table) were deleted: their rows go and nothing is
    // read again; the rows around them, the view's place and the chosen rows stay, and a chosen
    // current row that went hands over to the row now in its place. Read again whole where the
    // list cannot be mended so.
    void removeRecords(const QVariantList& ids);
    // Reads the records `ids` in the open save transaction for the refreshRecords after its commit.
    void readRecordsAhead(const QVariantList& ids);
    void forgetRecordsReadAhead();
    virtual void sortColumn(int col, bool ascending = true, bool wholeRows = true);
    virtual void columnClicked(int col);

signals:
    void currentChanged(QSqlRecord* record);
    void selectionChanged();
    void clicked(int row, int col, int button, const QPoint& pos);
    void doubleClicked(int row, int col, int button, const QPoint& pos);
    void contextMenuRequested(int row, int col, const QPoint& pos);
    void refreshed();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool chooseRow(int row);
    void drawGrid(const QRegion& region);
    void onContextMenu(const QPoint& pos);
    // "TABLE.ID" of the cursor's table; empty without a table.
    QString idField() const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDATATABLE_H
