#include "gvtoolbarpicture.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// A few windows' worth: tool bars of one width and height share a copy.
const qint64 MaxBytes = 8 * 1024 * 1024;
const char* const InstalledProperty = "gvToolBarPicture";

// QToolBar::initStyleOption is protected; a pointer to it taken through a subclass may be
// called on any tool bar.
struct OptionOf : QToolBar
{
    static QStyleOptionToolBar of(const QToolBar* bar)
    {
        QStyleOptionToolBar opt;
        const auto init = &OptionOf::initStyleOption;
        (bar->*init)(&opt);
        return opt;
    }
};

// Everything of the style option the style may draw from, with the style and the scale.
QString lookOf(const QToolBar* bar, const QStyleOptionToolBar& o)
{
    return QStringLiteral("%1/%2/%3x%4/%5/%6/%7/%8/%9/%10/%11/%12/%13/%14/%15")
        .arg(reinterpret_cast<quintptr>(bar->style()))
        .arg(bar->devicePixelRatioF())
        .arg(o.rect.width())
        .arg(o.rect.height())
        .arg(int(o.state))
        .arg(int(o.direction))
        .arg(int(o.toolBarArea))
        .arg(int(o.positionOfLine))
        .arg(int(o.positionWithinLine))
        .arg(int(o.features))
        .arg(o.lineWidth)
        .arg(o.midLineWidth)
        .arg(o.palette.cacheKey())
        .arg(int(o.palette.currentColorGroup()))
        .arg(o.fontMetrics.height());
}
} // namespace

struct GVToolBarPicture::Private
{
    QHash<QString, QPixmap> pictures;
    qint64 bytes = 0;
    int drawn = 0;
};

GVToolBarPicture::GVToolBarPicture()
    : d(std::make_unique<Private>())
{
}

GVToolBarPicture::~GVToolBarPicture() = default;

GVToolBarPicture* GVToolBarPicture::instance()
{
    static QPointer<GVToolBarPicture> one;
    if (!one) {
        one = new GVToolBarPicture;
        one->setParent(qApp);
    }
    return one;
}

void GVToolBarPicture::install(QToolBar* bar)
{
    if (!bar || bar->property(InstalledProperty).toBool())
        return;
    bar->setProperty(InstalledProperty, true);
    bar->installEventFilter(instance());
}

int GVToolBarPicture::drawnCount()
{
    return instance()->d->drawn;
}

bool GVToolBarPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        d->pictures.clear(); // a style's place in memory may be taken by another one
        d->bytes = 0;
    }
    if (event->type() != QEvent::Paint)
        return false;
    auto* bar = qobject_cast<QToolBar*>(watched);
    // A floating or opened-out tool bar fills its background first: Qt paints those itself.
    if (!bar || bar->isWindow() || bar->width() <= 0 || bar->height() <= 0)
        return false;
    // One that does not fit may be opened out, or opening with an animation.
    const auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"),
                                                         Qt::FindDirectChildrenOnly);
    if (extension && !extension->isHidden())
        return false;
    QStyleOptionToolBar opt = OptionOf::of(bar);
    const QString look = lookOf(bar, opt);
    auto it = d->pictures.constFind(look);
    if (it == d->pictures.constEnd()) {
        const qreal scale = bar->devicePixelRatioF();
        QPixmap picture(bar->size() * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        {
            // What QToolBar::paintEvent draws for a tool bar in its place, with the painter set
            // up as on the tool bar itself.
            QPainter p(&picture);
            p.setFont(bar->font());
            p.setPen(bar->palette().color(bar->foregroundRole()));
            p.setBrush(bar->palette().brush(bar->backgroundRole()));
            p.setLayoutDirection(bar->layoutDirection());
            QStyle* style = bar->style();
            style->drawControl(QStyle::CE_ToolBar, &opt, &p, bar);
            opt.rect = style->subElementRect(QStyle::SE_ToolBarHandle, &opt, bar);
            if (opt.rect.isValid())
                style->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &opt, &p, bar);
        }
        ++d->drawn;
        const qint64 size = qint64(picture.width()) * picture.height() * 4;
        if (d->bytes + size > MaxBytes) {
            d->pictures.clear();
            d->bytes = 0;
        }
        d->bytes += size;
        it = d->pictures.insert(look, picture);
    }
    QPainter painter(bar);
    painter.drawPixmap(0, 0, *it);
    return true;
}
