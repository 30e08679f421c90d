#include "gvxtabledelegate.h"

#include "gvxfindcombobox.h"
#include "gvxtablebase.h"
#include "gvxtableitem.h"

#include <QComboBox>
#include <QCoreApplication>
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

namespace {
// The keys a list cell hands to its list: typed text picks the entry that begins so, Space, F4
// and Alt with an arrow open the list. The arrows alone stay the grid's, which moves between
// cells with them, so walking through a column changes no value.
bool opensOrSearchesList(const QKeyEvent* ke)
{
    const int key = ke->key();
    if (key == Qt::Key_F4)
        return true;
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && (ke->modifiers() & Qt::AltModifier))
        return true;
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = ke->text();
    return !text.isEmpty() && text.at(0).isPrint();
}
} // namespace

bool GVXTableDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // A list cell's editor keeps the keyboard focus itself; its list is reached through here.
        if (auto* list = qobject_cast<GVXFindComboBox*>(object)) {
            if (opensOrSearchesList(ke) && list->getCbox() && list->getCbox()->isEnabled()) {
                QCoreApplication::sendEvent(list->getCbox(), ke);
                ke->accept();
                return true;
            }
        }
        const int key = ke->key();
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
