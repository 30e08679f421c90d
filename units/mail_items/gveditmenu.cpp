/*
 * Fills a menu whose entries are connected straight to the text edit's own slots, so the menu
 * keeps no state and Qt drops the connections when the edit is destroyed.
 */
#include "gveditmenu.h"

#include <QAction>
#include <QTextEdit>

GVEditMenu::GVEditMenu(QTextEdit* edit, QWidget* parent, const char* name)
    : QMenu(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    addAction(tr("Undo"), edit, &QTextEdit::undo);
    addAction(tr("Redo"), edit, &QTextEdit::redo);
    addSeparator();
    addAction(tr("Wytnij"), edit, &QTextEdit::cut);
    addAction(tr("Kopiuj"), edit, &QTextEdit::copy);
    addAction(tr("Wklej"), edit, &QTextEdit::paste);
    addSeparator();
    addAction(tr("Zaznacz wszystko"), edit, &QTextEdit::selectAll);
}

GVEditMenu::~GVEditMenu() = default;
