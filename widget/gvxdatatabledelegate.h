#ifndef GVXDATATABLEDELEGATE_H
#define GVXDATATABLEDELEGATE_H

#include "gvglobal.h"
#include <QStyledItemDelegate>
#include <memory>

// Paints the record list's cells. A one-line text cell is drawn as the style draws it (the item's
// panel, the text in the item's colours, aligned and elided within the style's margins), but from
// a laid-out text kept per text and width: a list repainted after a refresh shows mostly the
// texts it showed before, and laying out every cell's text anew (three times, in the style) was
// most of the painting. Cells with an icon, a check box, the focus frame, several lines or a text
// to be wrapped at words are left to the style.
class GVAPPF_EXPORT GVXDataTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GVXDataTableDelegate(QObject* parent = nullptr);
    ~GVXDataTableDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDATATABLEDELEGATE_H
