#include "gvsearchaction.h"

#include "gvsearchwindow.h"
#include "gvunit.h"

GVSearchAction::GVSearchAction(QObject* parent, GVUnit* u)
    : QAction(QIcon(QStringLiteral("icons/filefind.png")), tr("Szukaj"), parent)
    , m_unit(u)
    , m_plain(QStringLiteral("icons/filefind.png"))
    , m_withDefault(QStringLiteral("icons/filefind2.png"))
{
    setShortcut(QKeySequence(tr("Ctrl+F", "Szukaj")));
    setObjectName(QStringLiteral("akcjaSzukaj"));
    update();
}

GVSearchAction::~GVSearchAction() = default;

bool GVSearchAction::hasDefaultSet() const
{
    return m_default;
}

void GVSearchAction::update()
{
    if (!m_unit)
        GV_FATAL("!unit");
    m_default = GVSearchWindow::defaultCriteriaSetId(m_unit.data()) >= 0;
    setIcon(m_default ? m_withDefault : m_plain);
}
