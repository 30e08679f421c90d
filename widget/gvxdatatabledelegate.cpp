#include "gvxdatatabledelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QTextOption>
#include <algorithm>

namespace {
// Texts are kept for the cells of about two screens of the view (the one shown and the one before
// it), never for every cell of a long list scrolled through: they are dropped all at once when
// there are more.
const int MinTexts = 256;

int textsToKeep(const QWidget* widget, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    if (!view || !index.model())
        return MinTexts;
    const int rows = view->viewport()->height() / std::max(1, option.rect.height()) + 1;
    return std::max(MinTexts, 2 * rows * index.model()->columnCount());
}

// What the laid-out text depends on besides the font.
struct TextKey {
    QString text;
    int width;
    int alignment;
    int elideMode;
    bool rightToLeft;
    bool operator==(const TextKey& o) const
    {
        return width == o.width && alignment == o.alignment && elideMode == o.elideMode
               && rightToLeft == o.rightToLeft && text == o.text;
    }
};

size_t qHash(const TextKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.width, k.alignment, k.elideMode, k.rightToLeft);
}
} // namespace

struct GVXDataTableDelegate::Private
{
    QFont font; // the texts below were laid out in it
    // An empty text: the style paints that one.
    QHash<TextKey, QStaticText> texts;
};

GVXDataTableDelegate::GVXDataTableDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , d(std::make_unique<Private>())
{
}

GVXDataTableDelegate::~GVXDataTableDelegate() = default;

void GVXDataTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The margins the style leaves on both sides of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);

    const QStaticText* laidOut = nullptr;
    const bool plain = !(opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator
                                         | QStyleOptionViewItem::WrapText))
                       && !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing));
    if (plain && !opt.text.isEmpty()) {
        if (d->font != opt.font) {
            d->texts.clear();
            d->font = opt.font;
        }
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        const TextKey key{opt.text, textRect.width(), int(align), int(opt.textElideMode),
                          opt.direction == Qt::RightToLeft};
        auto it = d->texts.constFind(key);
        if (it == d->texts.constEnd()) {
            if (d->texts.size() >= textsToKeep(widget, option, index))
                d->texts.clear();
            // Several lines are left to the style; a line too long for the cell is elided as the
            // style elides it.
            const bool oneLine = !opt.text.contains(QLatin1Char('\n')) && !opt.text.contains(QChar::LineSeparator);
            QStaticText text;
            if (oneLine) {
                QTextOption o;
                o.setWrapMode(QTextOption::ManualWrap);
                o.setTextDirection(opt.direction);
                o.setAlignment(align);
                text.setText(QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width()));
                text.setTextFormat(Qt::PlainText);
                text.setTextOption(o);
                text.setTextWidth(textRect.width());
                text.setPerformanceHint(QStaticText::AggressiveCaching);
                text.prepare(QTransform(), opt.font);
            }
            it = d->texts.insert(key, text);
        }
        if (!it->text().isEmpty())
            laidOut = &*it;
    }
    if (!plain || (!opt.text.isEmpty() && !laidOut)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    painter->save();
    painter->setClipRect(opt.rect);
    // The panel: background and selection, as the style paints it for any item.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (laidOut) {
        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        painter->setPen(opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
        painter->setFont(opt.font);
        // Placed as the style places one line: across by the text's own alignment within the
        // margins, down by the item's vertical alignment.
        const QSize size = laidOut->size().toSize();
        const QRect at = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment & Qt::AlignVertical_Mask,
                                             size, textRect);
        painter->drawStaticText(QPointF(textRect.x(), at.top()), *laidOut);
    }
    painter->restore();
}
