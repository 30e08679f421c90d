/*
 * Keeps the page number of a find window and announces each step through the list. A step updates
 * the number, the buttons and the label first and emits filterChanged() afterwards, so a receiver
 * that asks currentPage() gets the new page. The list's refreshed signal leads back to pageRead(),
 * which judges from the row count whether forward stays enabled.
 */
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

struct GVToolBarPagesFilter::Private
{
    QPointer<GVFindWindow> fw;
    int current = 1;
    QPushButton* back = nullptr;
    QPushButton* forward = nullptr;
    QLabel* page = nullptr;
};

GVToolBarPagesFilter::GVToolBarPagesFilter(const QString& name, GVFindWindow* fw, const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    d->fw = fw;
    m_name = name;
    setWindowTitle(tr("Strony"));
    d->back = pageButton(this, QStringLiteral("icons/back2.png"), false);
    addWidget(d->back);
    addWidget(new GVXLabel(tr("Str.:"), this));
    d->page = new GVXLabel(QStringLiteral("1"), this);
    addWidget(d->page);
    d->forward = pageButton(this, QStringLiteral("icons/forward2.png"), true);
    addWidget(d->forward);
    connect(d->back, &QPushButton::clicked, this, &GVToolBarPagesFilter::prevPage);
    connect(d->forward, &QPushButton::clicked, this, &GVToolBarPagesFilter::nextPage);
    // Every read of the list tells whether a later page can exist: a page that came back short is
    // the last, whether it was reached by "->", opened first or read again after a filter change.
    if (GVXDataTable* selector = fw ? fw->getSelector() : nullptr)
        connect(selector, &GVXDataTable::refreshed, this, &GVToolBarPagesFilter::pageRead);
}

void GVToolBarPagesFilter::pageRead()
{
    GVXDataTable* selector = d->fw ? d->fw->getSelector() : nullptr;
    const int rows = selector ? selector->numRows() : 0;
    // With a split of 100, 100 rows keep forward enabled and 99 disable it. A last page that
    // happens to be full still offers one more step, and the 0 rows read there then disable the
    // button.
    d->forward->setEnabled(rows >= GVDbTable::splitCount());
}

GVToolBarPagesFilter::~GVToolBarPagesFilter() = default;

int GVToolBarPagesFilter::currentPage() const
{
    return d->current;
}

// Changes the toolbar only: filterChanged() is not emitted, so the caller has to see to the
// reading of the list. For a page other than 1 the forward button keeps its state until the next
// read.
void GVToolBarPagesFilter::setCurrentPage(int page)
{
    d->current = page;
    d->page->setText(QString::number(page));
    if (page == 1) {
        d->back->setEnabled(false);
        d->forward->setEnabled(true);
    } else {
        d->back->setEnabled(true);
    }
}

void GVToolBarPagesFilter::nextPage()
{
    ++d->current;
    d->back->setEnabled(true);
    d->page->setText(QString::number(d->current));
    emit filterChanged();
    // Checked again after the emit, so the button follows the selector's row count even when no
    // refreshed signal came.
    pageRead();
}

void GVToolBarPagesFilter::prevPage()
{
    if (d->current <= 1)
        return;
    --d->current;
    if (d->current == 1)
        d->back->setEnabled(false);
    // Enabled before the emit, so that a read it starts can still disable the button.
    d->forward->setEnabled(true);
    d->page->setText(QString::number(d->current));
    emit filterChanged();
}

QPushButton* GVToolBarPagesFilter::backButton() const { return d->back; }
QPushButton* GVToolBarPagesFilter::forwardButton() const { return d->forward; }
QLabel* GVToolBarPagesFilter::pageLabel() const { return d->page; }
