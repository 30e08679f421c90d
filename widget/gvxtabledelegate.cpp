#include "gvxtabledelegate.h"

#include "gvxtablebase.h"
#include "gvxtableitem.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

struct GVXTableDelegate::Private
{
    GVXTableBase* table = nullptr;
};

GVXTableDelegate::GVXTableDelegate(GVXTableBase* table)
    : QStyledItemDelegate(table)
    , d(std::make_unique<Private>())
{
    d->table = table;
}

GVXTableDelegate::~GVXTableDelegate() = default;

QWidget* GVXTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (GVXTableItem* it = d->table->gvItem(index.row(), index.column())) {
        QWidget* w = it->createEditor();
        if (w && w->parentWidget() != parent)
            w->setParent(parent);
        return w;
    }
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    Q_UNUSED(option);
    return e;
}

void GVXTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A framework cell fills its own editor when it makes it; refilling would undo that
    // (an amount cell leaves its editor empty for a zero amount).
    if (d->table->gvItem(index.row(), index.column()))
        return;
    if (auto* le = qobject_cast<QLineEdit*>(editor))
        le->setText(d->table->text(index.row(), index.column()));
}

void GVXTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    Q_UNUSED(model);
    const int row = index.row();
    const int col = index.column();
    if (GVXTableItem* it = d->table->gvItem(row, col)) {
        it->setContentFromEditor(editor);
        d->table->emitValueChanged(row, col);
    } else if (auto* le = qobject_cast<QLineEdit*>(editor)) {
        d->table->commitText(row, col, le->text());
    }
}

void GVXTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    GVXTableItem* it = d->table->gvItem(index.row(), index.column());
    if (!it) {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    painter->save();
    painter->setClipRect(option.rect);
    painter->translate(option.rect.topLeft());
    it->paint(painter, option.palette, QRect(0, 0, option.rect.width(), option.rect.height()),
              option.state & QStyle::State_Selected);
    painter->restore();
}

bool GVXTableDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
