/*
 * Keeps a cell's address in the private link and, once createEditor has run, also in the label
 * made there. setText writes both, and text() prefers the label.
 */
#include "gvlinktableitem.h"

#include "gvxlinklabel.h"
#include "gvxtablebase.h"

#include <QPointer>

struct GVLinkTableItem::Private
{
    QString link;
    // Turns null by itself when the label is destroyed; text() then falls back to link.
    QPointer<GVXLinkLabel> label;
};

GVLinkTableItem::GVLinkTableItem(GVXTableBase* table, int align)
    : GVXTableItem(table, Always), d(std::make_unique<Private>())
{
    Q_UNUSED(align)
}

GVLinkTableItem::~GVLinkTableItem() = default;

QString GVLinkTableItem::text() const
{
    return d->label ? d->label->getUrl() : d->link;
}

void GVLinkTableItem::setText(const QString& text)
{
    d->link = text;
    GVXTableItem::setText(text);
    // The label is the cell's text once it exists: it has to show the new link too.
    if (d->label) {
        d->label->setUrl(text);
        d->label->setText(text);
    }
}

QWidget* GVLinkTableItem::createEditor() const
{
    auto* label = new GVXLinkLabel(table() ? table()->viewport() : nullptr, "SomeName");
    label->setUrl(d->link);
    label->setText(d->link);
    d->label = label;
    return label;
}

QTableWidgetItem* GVLinkTableItem::clone() const
{
    // The 1 only fills the align parameter, which the constructor ignores.
    auto* c = new GVLinkTableItem(table(), 1);
    c->setText(d->link);
    return c;
}
