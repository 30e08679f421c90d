/*
 * Holds a text cell with a private copy of its text beside the base item's. createEditor fills a
 * line edit from the private copy, setContentFromEditor returns the typed text through setText,
 * which updates both copies, and painting goes through text(), so an open editor's content is what
 * gets drawn.
 */
#include "gvdbfield.h"
#include "gvvarchartableitem.h"

#include "gvxlineedit.h"
#include "gvxtablebase.h"

#include <QPainter>

struct GVVarCharTableItem::Private
{
    QString text;
    bool editable;
    int alignment;
    QPointer<GVXLineEdit> editor;
};

GVVarCharTableItem::GVVarCharTableItem(GVXTableBase* table, EditType et, bool editable, int alignment)
    : QObject(nullptr)
    , GVXTableItem(table, et)
    , d(std::make_unique<Private>())
{
    d->editable = editable;
    d->alignment = alignment;
    setReplaceable(false);
}

GVVarCharTableItem::~GVVarCharTableItem() = default;

QWidget* GVVarCharTableItem::createEditor() const
{
    GVXTableBase* t = table();
    auto* e = new GVXLineEdit(t ? t->viewport() : nullptr);
    e->setFrame(false);
    // A cell that is not editable still gets an editor, but a disabled one.
    e->setEnabled(d->editable);
    e->setAlignment(Qt::Alignment(d->alignment));
    if (t)
        QObject::connect(e, &QLineEdit::textChanged, t, &GVXTableBase::doValueChanged);
    e->setText(d->text);
    d->editor = e;
    return e;
}

void GVVarCharTableItem::setContentFromEditor(QWidget* w)
{
    // The raw text: the editor's filters (trimming) must not eat blanks the user typed.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        setText(e->QLineEdit::text());
        return;
    }
    GVXTableItem::setContentFromEditor(w);
}

void GVVarCharTableItem::setText(const QString& t)
{
    d->text = t;
    GVXTableItem::setText(t);
}

QString GVVarCharTableItem::text() const
{
    // QLineEdit::text() is not virtual, so calling it through this pointer yields the raw text,
    // with the blanks kept.
    if (auto* e = qobject_cast<QLineEdit*>(openEditor()))
        return e->text();
    return cellText();
}

void GVVarCharTableItem::paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    paintBackground(p, pal, r, selected);
    p->drawText(QRect(2, 0, r.width() - 4, r.height()), d->alignment, text());
}
