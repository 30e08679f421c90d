#include "gvxdatatablerowheader.h"

#include <QEvent>
#include <QHash>
#include <QStyle>

namespace {
const int MaxLabels = 4096;

// Label sizes by style and font, then by label, shared by every list's row header: each opening
// of a list would otherwise measure the same numbers again.
using LabelSizes = QHash<QString, QSize>;
QHash<QString, LabelSizes>& sharedSizes()
{
    static QHash<QString, LabelSizes> sizes;
    return sizes;
}
} // namespace

struct GVXDataTableRowHeader::Private
{
    QString sizesKey; // the header's present style and font; empty until first asked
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
    // A header measures its labels in its own font made bold, through its style.
    if (d->sizesKey.isEmpty())
        d->sizesKey = QString::number(reinterpret_cast<quintptr>(style())) + QLatin1Char('/') + style()->objectName()
                      + QLatin1Char('/') + font().key() + QLatin1Char('/') + QString::number(isSortIndicatorShown());
    LabelSizes& sizes = sharedSizes()[d->sizesKey];
    const QString label = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    auto it = sizes.constFind(label);
    if (it != sizes.constEnd())
        return *it;
    if (sizes.size() >= MaxLabels)
        sizes.clear();
    return *sizes.insert(label, QHeaderView::sectionSizeFromContents(logicalIndex));
}

void GVXDataTableRowHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        d->sizesKey.clear();
    // A style's place in memory may be taken by another one once it is gone.
    if (event->type() == QEvent::StyleChange) {
        d->sizesKey.clear();
        sharedSizes().clear();
    }
    QHeaderView::changeEvent(event);
}
