#ifndef GVXTABLE_H
#define GVXTABLE_H

#include "gvglobal.h"

#include <memory>
#include "gvxtablebase.h"

class GVXTablePrivate;

// A plain editable table for record forms: Insert appends a row, Delete (and, when enabled,
// Backspace) removes the current row; each switched by a flag that forms set as properties.
class GVAPPF_EXPORT GVXTable : public GVXTableBase
{
    Q_OBJECT
    Q_PROPERTY(bool allowBackSpaceDelete READ allowBackSpaceDelete WRITE setAllowBackSpaceDelete)
    Q_PROPERTY(bool allowDelete READ allowDelete WRITE setAllowDelete)
    Q_PROPERTY(bool allowInsert READ allowInsert WRITE setAllowInsert)
public:
    explicit GVXTable(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXTable() override;

public slots:
    void setAllowEdit(bool edit) const;
    bool allowEdit() const;
    void setAllowInsert(bool insert) const;
    bool allowInsert() const;
    void setAllowDelete(bool del) const;
    bool allowDelete() const;
    void addNewRow();
    void delRow();
    void sortColumn(int col, bool ascending = true, bool wholeRows = true) override;
    void setAllowBackSpaceDelete(bool del) const;
    bool allowBackSpaceDelete() const;
    // Moves the current cell to the next column, then to the first column of the next row,
    // wrapping to the first cell; inside a larger selection it stays within the selection.
    void activateNextCell2();

signals:
    void rowDeleted(int row);
    void rowInserted();
    void resized();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<GVXTablePrivate> const d;
};

#endif // GVXTABLE_H
