#ifndef GVXPROPTABLEEXDELEGATE_H
#define GVXPROPTABLEEXDELEGATE_H

#include "gvglobal.h"
#include "gvxtabledelegate.h"
#include <memory>

class GVXPropTableEx;

// Paints the cells of an extended property table with the palette the table gives each cell, and
// draws the current cell's focus frame when the table asks for it.
class GVAPPF_EXPORT GVXPropTableExDelegate : public GVXTableDelegate
{
    Q_OBJECT
public:
    explicit GVXPropTableExDelegate(GVXPropTableEx* table);
    ~GVXPropTableExDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXPROPTABLEEXDELEGATE_H
