#ifndef GVXTABLEBASE_H
#define GVXTABLEBASE_H

#include "gvglobal.h"

#include <QList>
#include <QTableWidget>
#include <memory>

class GVXTableItem;

// The editable grid every table of the framework builds on: row and column counts, cell text
// through virtual text/setText, framework cells with their own editors, whole-row sorting by a
// header click, a read-only switch, and valueChanged(row, col) for edits made by the user only.
class GVAPPF_EXPORT GVXTableBase : public QTableWidget
{
    Q_OBJECT
public:
    explicit GVXTableBase(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXTableBase() override;

    int numRows() const { return rowCount(); }
    virtual void setNumRows(int rows);
    int numCols() const { return columnCount(); }
    virtual void setNumCols(int cols);

    virtual QString text(int row, int col) const;
    virtual void setText(int row, int col, const QString& text);
    // Removes a row; derived tables may refuse (the base always removes).
    virtual void removeRow(int row);

    // The framework cell at (row, col), null for a plain or empty cell. The open editor of a
    // cell is QTableWidget::cellWidget(row, col) while it is being edited.
    GVXTableItem* gvItem(int row, int col) const;
    void updateCell(int row, int col);
    void editCell(int row, int col);

    void setReadOnly(bool ro);
    bool isReadOnly() const;
    void setSorting(bool on);
    bool sorting() const;

    // Rows with at least one selected cell, ascending.
    QList<int> selectedRowNumbers() const;
    bool rowHasSelection(int row) const;
    // Selection of whole rows, one at a time.
    bool isSingleRowSelection() const;

    // Called by the delegate after it stored an editor's content.
    void emitValueChanged(int row, int col);
    // Stores the text a user typed into a plain cell and reports the edit.
    virtual void commitText(int row, int col, const QString& text);

public slots:
    virtual void sortColumn(int col, bool ascending = true, bool wholeRows = true);
    virtual void columnClicked(int col);
    // Cell editors report every change here; tables that care override it.
    virtual void doValueChanged();

signals:
    void valueChanged(int row, int col);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXTABLEBASE_H
