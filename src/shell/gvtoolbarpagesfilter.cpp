#include "gvtoolbarpagesfilter.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvxdatatable.h"
#include "gvxlabel.h"

#include <QIcon>
#include <QMainWindow>
#include <QPushButton>

namespace {
QPushButton* pageButton(QWidget* parent, const QString& icon, bool enabled)
{
    auto* b = new QPushButton(parent);
    b->setIcon(QIcon(icon));
    b->setFixedSize(24, 24);
    b->setFlat(true);
    b->setEnabled(enabled);
    return b;
}
}

GVToolBarPagesFilter::GVToolBarPagesFilter(const QString& name, GVFindWindow* fw, const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , m_fw(fw)
{
    m_name = name;
    m_back = pageButton(this, QStringLiteral("icons/back2.png"), false);
    addWidget(m_back);
    addWidget(new GVXLabel(tr("Str.:"), this));
    m_page = new GVXLabel(QStringLiteral("1"), this);
    addWidget(m_page);
    m_forward = pageButton(this, QStringLiteral("icons/forward2.png"), true);
    addWidget(m_forward);
    connect(m_back, &QPushButton::clicked, this, &GVToolBarPagesFilter::prevPage);
    connect(m_forward, &QPushButton::clicked, this, &GVToolBarPagesFilter::nextPage);
}

GVToolBarPagesFilter::~GVToolBarPagesFilter() = default;

int GVToolBarPagesFilter::currentPage() const
{
    return m_current;
}

void GVToolBarPagesFilter::setCurrentPage(int page)
{
    m_current = page;
    m_page->setText(QString::number(page));
    if (page == 1) {
        m_back->setEnabled(false);
        m_forward->setEnabled(true);
    } else {
        m_back->setEnabled(true);
    }
}

void GVToolBarPagesFilter::nextPage()
{
    ++m_current;
    m_back->setEnabled(true);
    m_page->setText(QString::number(m_current));
    emit filterChanged();
    const int perPage = GVDbTable::splitCount();
    GVXDataTable* selector = m_fw ? m_fw->getSelector() : nullptr;
    const int rows = selector ? selector->numRows() : 0;
    m_forward->setEnabled(rows >= perPage);
}

void GVToolBarPagesFilter::prevPage()
{
    if (m_current <= 1)
        return;
    --m_current;
    if (m_current == 1)
        m_back->setEnabled(false);
    m_forward->setEnabled(true);
    m_page->setText(QString::number(m_current));
    emit filterChanged();
}
