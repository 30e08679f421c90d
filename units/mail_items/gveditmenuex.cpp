#include "gveditmenuex.h"

#include "gvxtextedit.h"
#include "gvxtexteditex.h"

#include <QAction>

GVEditMenuEx::GVEditMenuEx(GVXTextEditEx* editor, QWidget* parent, const char* name)
    : GVEditMenu(editor ? editor->getTextEdit() : nullptr, parent, name)
    , m_editor(editor)
{
    addSeparator();
    addAction(tr("Szukaj"), this, &GVEditMenuEx::onSearch);
    addAction(tr("Zamień"), this, &GVEditMenuEx::onReplace);
    addAction(tr("Ukryj wyszukiwanie"), this, &GVEditMenuEx::onPaneNone);
}

GVEditMenuEx::~GVEditMenuEx() = default;

void GVEditMenuEx::onSearch()
{
    if (m_editor)
        m_editor->setPaneMode(GVXTextEditEx::PaneFind);
}

void GVEditMenuEx::onReplace()
{
    if (m_editor)
        m_editor->setPaneMode(GVXTextEditEx::PaneReplace);
}

void GVEditMenuEx::onPaneNone()
{
    if (m_editor)
        m_editor->setPaneMode(GVXTextEditEx::PaneHidden);
}
