/*
 * Extends the text menu with entries that show the find pane, the replace pane or neither. The
 * inherited entries act on the inner text edit, while these go through the menu's own slots to the
 * editor around it.
 */
#include "gveditmenuex.h"

#include "gvxtextedit.h"
#include "gvxtexteditex.h"

#include <QAction>

struct GVEditMenuEx::Private
{
    // Turns null when the editor is destroyed, so the slots then do nothing.
    QPointer<GVXTextEditEx> editor;
};

GVEditMenuEx::GVEditMenuEx(GVXTextEditEx* editor, QWidget* parent, const char* name)
    : GVEditMenu(editor ? editor->getTextEdit() : nullptr, parent, name)
    , d(std::make_unique<Private>())
{
    d->editor = editor;
    addSeparator();
    addAction(tr("Szukaj"), this, &GVEditMenuEx::onSearch);
    addAction(tr("Zamień"), this, &GVEditMenuEx::onReplace);
    addAction(tr("Ukryj wyszukiwanie"), this, &GVEditMenuEx::onPaneNone);
}

GVEditMenuEx::~GVEditMenuEx() = default;

void GVEditMenuEx::onSearch()
{
    if (d->editor)
        d->editor->setPaneMode(GVXTextEditEx::PaneFind);
}

void GVEditMenuEx::onReplace()
{
    if (d->editor)
        d->editor->setPaneMode(GVXTextEditEx::PaneReplace);
}

void GVEditMenuEx::onPaneNone()
{
    if (d->editor)
        d->editor->setPaneMode(GVXTextEditEx::PaneHidden);
}
