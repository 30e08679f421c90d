/*
 * Draws a month grid by hand and turns clicks and keys into a new current date. Painting and hit
 * testing both count days from the 1st of the current date's month, so no separate month is
 * stored: changing the date is what turns the page. Input handlers go through setDate(), which
 * schedules the repaint, and accept() ends the modal loop that getDate() runs.
 */
#include "popupcalendar.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

struct PopupCalendar::Private
{
    QFont font;
    QDate date;
    // Date given at construction; setDate() leaves it alone so that Escape can return to it.
    QDate start;
};

PopupCalendar::PopupCalendar(const QDate& date, const QPoint& pos, QWidget* parent, const char* name)
    : QDialog(parent)
    , d(std::make_unique<Private>())
{
    d->date = date;
    d->start = date;
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(tr("Kalendarz"));
    if (!pos.isNull())
        move(pos);
    d->font = font();
    if (d->font.pointSize() >= 10) {
        d->font.setPointSize(d->font.pointSize() - 2);
        d->font.setBold(true);
    }
    // Needs d->font to be final, because sizeHint() measures with it.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
}

PopupCalendar::~PopupCalendar() = default;

QDate PopupCalendar::date() const
{
    return d->date;
}

QFont PopupCalendar::calendarFont() const
{
    return d->font;
}

QDate PopupCalendar::getDate(QWidget* parent, const QDate& date, const QPoint& pos)
{
    PopupCalendar* c = new PopupCalendar(date, pos, parent);
    // The result code is ignored: however the dialog closes, the date it then holds is returned,
    // so a caller can't tell a cancel from picking the start date again.
    c->exec();
    const QDate d = c->date();
    delete c;
    return d;
}

void PopupCalendar::setDate(const QDate& date)
{
    d->date = date;
    update();
}

QSize PopupCalendar::sizeHint() const
{
    const QFontMetrics fm(d->font);
    return QSize(7 * fm.horizontalAdvance(tr("Wed")), int(fm.lineSpacing() * 8 * 1.2));
}

void PopupCalendar::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRegion(e->region());
    p.setFont(d->font);
    const int rh = height() / 8;
    const int cw = width() / 7;
    const QLocale loc;
    p.drawText(QRect(1, 1, width() - 1, rh - 1), Qt::AlignHCenter | Qt::AlignVCenter,
               loc.toString(d->date, tr("<<  yyyy MMMM  >>")));
    // Column 0 is the weekday of the 1st, not a fixed Monday or Sunday, so the names are taken
    // from the first seven days. The 42 cells run on into the following month.
    const QDate first(d->date.year(), d->date.month(), 1);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(cw * i + 1, rh, cw, rh - 1), Qt::AlignHCenter | Qt::AlignVCenter,
                   loc.toString(first.addDays(i), tr("ddd")));
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            const QDate day = first.addDays(r * 7 + c);
            p.fillRect(QRect(cw * c + 1, 2 * rh + rh * r + 1, cw - 1, rh - 1),
                       day == d->date ? palette().mid() : palette().light());
            p.drawText(QRect(cw * c + 2, 2 * rh + rh * r + 2, cw, rh), Qt::AlignLeft | Qt::AlignTop,
                       loc.toString(day, tr("d")));
        }
    }
}

void PopupCalendar::mousePressEvent(QMouseEvent* e)
{
    const int x = int(e->position().x());
    const int y = int(e->position().y());
    const int hb = 2 * (height() / 8);
    QDate day;
    if (y < hb) {
        // addMonths() clamps the day to the month's length: 31 January goes to the last day of
        // February.
        day = d->date.addMonths(x < width() / 2 ? -1 : 1);
    } else {
        const int rowH = qMax(1, (height() - hb) / 6);
        const int colW = qMax(1, width() / 7);
        const int row = (y - hb) / rowH;
        const int col = x / colW;
        // Row 2, column 3 is 2 * 7 + 3 = 17 days after the 1st, the 18th.
        day = QDate(d->date.year(), d->date.month(), 1).addDays(row * 7 + col);
    }
    if (day != d->date)
        setDate(day);
}

void PopupCalendar::mouseDoubleClickEvent(QMouseEvent*)
{
    // The first press of the double click has already set the date through mousePressEvent().
    accept();
}

void PopupCalendar::moveBy(int days)
{
    const QDate day = d->date.addDays(days);
    if (day != d->date)
        setDate(day);
}

void PopupCalendar::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left: moveBy(-1); break;
    case Qt::Key_Right: moveBy(1); break;
    case Qt::Key_Up: moveBy(-7); break;
    case Qt::Key_Down: moveBy(7); break;
    // Month and year steps are turned into day counts for moveBy(): from 31 March back to 28
    // February is -31.
    case Qt::Key_PageUp: moveBy(int(d->date.daysTo(d->date.addMonths(-1)))); break;
    case Qt::Key_PageDown: moveBy(int(d->date.daysTo(d->date.addMonths(1)))); break;
    case Qt::Key_Home: moveBy(int(d->date.daysTo(d->date.addYears(-1)))); break;
    case Qt::Key_End: moveBy(int(d->date.daysTo(d->date.addYears(1)))); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        accept();
        break;
    case Qt::Key_Escape:
        setDate(d->start);
        accept();
        break;
    default:
        QDialog::keyPressEvent(e);
    }
}
