#include "gvencodemenuro.h"

#include <QAction>

GVEncodeMenuRo::GVEncodeMenuRo(GVMainWindow* window)
    : GVEncodeMenu(window)
{
    addSeparator();
    const int id = addEncoding(tr("Domyślne"), QStringLiteral("default"));
    // Checked, but never the last choice: it stays checked beside the one the user picks.
    actionOf(id)->setText(tr("Domyślne"));
    actionOf(id)->setChecked(true);
}

GVEncodeMenuRo::~GVEncodeMenuRo() = default;

void GVEncodeMenuRo::onActivated(int id)
{
    GVEncodeMenu::onActivated(id);
}
