/*
 * Each cell is painted in layers: the table supplies the cell's palette, a base colour that
 * differs from the given one is filled in, the base delegate draws the cell over it, and the focus
 * frame comes last. The delegate holds no cell state, only the table pointer that it asks again at
 * every paint.
 */
#include "gvxproptableexdelegate.h"

#include "gvxproptableex.h"

#include <QApplication>
#include <QPainter>

struct GVXPropTableExDelegate::Private
{
    GVXPropTableEx* ex = nullptr;
};

GVXPropTableExDelegate::GVXPropTableExDelegate(GVXPropTableEx* table)
    : GVXTableDelegate(table)
    , d(std::make_unique<Private>())
{
    d->ex = table;
}

GVXPropTableExDelegate::~GVXPropTableExDelegate() = default;

void GVXPropTableExDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    opt.palette = d->ex->cellPalette(index.row(), index.column(), option.palette);
    const bool selected = option.state & QStyle::State_Selected;
    // A plain cell paints no background of its own: a marked row's base colour is filled here.
    if (!selected && opt.palette.color(QPalette::Base) != option.palette.color(QPalette::Base))
        painter->fillRect(option.rect, opt.palette.brush(QPalette::Base));
    GVXTableDelegate::paint(painter, opt, index);
    if (d->ex->getPaintFocus() && (option.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect frame;
        // Copies just the common QStyleOption part, such as state and palette, since the source is
        // another subclass; rect and backgroundColor are set afterwards.
        frame.QStyleOption::operator=(option);
        frame.rect = option.rect.adjusted(1, 1, -1, -1);
        frame.backgroundColor = opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        QStyle* style = d->ex->style() ? d->ex->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, d->ex);
    }
}
