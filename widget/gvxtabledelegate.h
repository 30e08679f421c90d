#ifndef GVXTABLEDELEGATE_H
#define GVXTABLEDELEGATE_H

#include "gvglobal.h"

#include <QStyledItemDelegate>
#include <memory>

class GVXTableBase;

// Hands editing and painting of framework cells to the cells themselves; a plain cell is edited
// in a line edit and stored through the table's virtual setText. Every stored edit is announced
// by the table's valueChanged(row, col).
class GVAPPF_EXPORT GVXTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GVXTableDelegate(GVXTableBase* table);
    ~GVXTableDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // Enter stores a line editor's text as it stands: cells read empty amount editors as zero,
    // which the editor's own validator would refuse.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXTABLEDELEGATE_H
