#include "gvxdatatablerowheader.h"

#include <QEvent>
#include <QHash>

namespace {
const int MaxLabels = 4096;
} // namespace

struct GVXDataTableRowHeader::Private
{
    QHash<QString, QSize> sizes; // by label, in the header's present font and style
};

GVXDataTableRowHeader::GVXDataTableRowHeader(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
    , d(std::make_unique<Private>())
{
    // As the table view sets up its own row header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

GVXDataTableRowHeader::~GVXDataTableRowHeader() = default;

QSize GVXDataTableRowHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Only a plain label is kept: a picture or a size of the model's own is asked for every time.
    const QAbstractItemModel* m = model();
    if (!m || m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid()
        || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid()
        || m->headerData(logicalIndex, orientation(), Qt::FontRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString label = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    auto it = d->sizes.constFind(label);
    if (it != d->sizes.constEnd())
        return *it;
    if (d->sizes.size() >= MaxLabels)
        d->sizes.clear();
    return *d->sizes.insert(label, QHeaderView::sectionSizeFromContents(logicalIndex));
}

void GVXDataTableRowHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        d->sizes.clear();
    QHeaderView::changeEvent(event);
}
