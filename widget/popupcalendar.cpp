#include "popupcalendar.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

PopupCalendar::PopupCalendar(const QDate& date, const QPoint& pos, QWidget* parent, const char* name)
    : QDialog(parent), m_date(date), m_start(date)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(tr("Kalendarz"));
    if (!pos.isNull())
        move(pos);
    m_font = font();
    if (m_font.pointSize() >= 10) {
        m_font.setPointSize(m_font.pointSize() - 2);
        m_font.setBold(true);
    }
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
}

QDate PopupCalendar::getDate(QWidget* parent, const QDate& date, const QPoint& pos)
{
    PopupCalendar* c = new PopupCalendar(date, pos, parent);
    c->exec();
    const QDate d = c->date();
    delete c;
    return d;
}

void PopupCalendar::setDate(const QDate& date)
{
    m_date = date;
    update();
}

QSize PopupCalendar::sizeHint() const
{
    const QFontMetrics fm(m_font);
    return QSize(7 * fm.horizontalAdvance(tr("Wed")), int(fm.lineSpacing() * 8 * 1.2));
}

void PopupCalendar::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRegion(e->region());
    p.setFont(m_font);
    const int rh = height() / 8;
    const int cw = width() / 7;
    const QLocale loc;
    p.drawText(QRect(1, 1, width() - 1, rh - 1), Qt::AlignHCenter | Qt::AlignVCenter,
               loc.toString(m_date, tr("<<  yyyy MMMM  >>")));
    const QDate first(m_date.year(), m_date.month(), 1);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(cw * i + 1, rh, cw, rh - 1), Qt::AlignHCenter | Qt::AlignVCenter,
                   loc.toString(first.addDays(i), tr("ddd")));
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            const QDate day = first.addDays(r * 7 + c);
            p.fillRect(QRect(cw * c + 1, 2 * rh + rh * r + 1, cw - 1, rh - 1),
                       day == m_date ? palette().mid() : palette().light());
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
    QDate d;
    if (y < hb) {
        d = m_date.addMonths(x < width() / 2 ? -1 : 1);
    } else {
        const int rowH = qMax(1, (height() - hb) / 6);
        const int colW = qMax(1, width() / 7);
        const int row = (y - hb) / rowH;
        const int col = x / colW;
        d = QDate(m_date.year(), m_date.month(), 1).addDays(row * 7 + col);
    }
    if (d != m_date)
        setDate(d);
}

void PopupCalendar::mouseDoubleClickEvent(QMouseEvent*)
{
    accept();
}

void PopupCalendar::moveBy(int days)
{
    const QDate d = m_date.addDays(days);
    if (d != m_date)
        setDate(d);
}

void PopupCalendar::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left: moveBy(-1); break;
    case Qt::Key_Right: moveBy(1); break;
    case Qt::Key_Up: moveBy(-7); break;
    case Qt::Key_Down: moveBy(7); break;
    case Qt::Key_PageUp: moveBy(int(m_date.daysTo(m_date.addMonths(-1)))); break;
    case Qt::Key_PageDown: moveBy(int(m_date.daysTo(m_date.addMonths(1)))); break;
    case Qt::Key_Home: moveBy(int(m_date.daysTo(m_date.addYears(-1)))); break;
    case Qt::Key_End: moveBy(int(m_date.daysTo(m_date.addYears(1)))); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        accept();
        break;
    case Qt::Key_Escape:
        setDate(m_start);
        accept();
        break;
    default:
        QDialog::keyPressEvent(e);
    }
}
