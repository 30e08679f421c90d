#include "gvxdateedit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"
#include "popupcalendar.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

GV_REGISTER_WIDGET(GVXDateEdit)

namespace {
// The one day before the earliest real date: the inner editor shows it as a blank.
const QDate kNoDate(100, 1, 1);

QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(200, 40, 40));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.fillRect(3 + c * 3, 7 + r * 2, 2, 1, Qt::black);
    return QIcon(pm);
}
} // namespace

GVXDateEdit::GVXDateEdit(QWidget* parent, const char* name)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_edit = new QDateEdit(this);
    m_edit->setObjectName(QStringLiteral("dateedit"));
    m_edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_edit->setMinimumDate(kNoDate);
    m_edit->setSpecialValueText(QStringLiteral(" "));
    if (GVAppWindow::get())
        m_edit->setDate(GVAppWindow::getSystemDate());
    connect(m_edit, &QDateEdit::dateChanged, this, [this] { emit dateChanged(date()); });

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("calendar"));
    m_button->setIcon(calendarIcon());
    m_button->setMaximumSize(22, 22);
    m_button->setFocusPolicy(Qt::NoFocus);

    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button, 0);
    connect(m_button, &QPushButton::clicked, this, &GVXDateEdit::popupStartCalendar);
    setFocusProxy(m_edit);
}

void GVXDateEdit::popupStartCalendar()
{
    const QPoint pos = m_button->mapToGlobal(QPoint(0, m_button->height()));
    const QDate start = date().isValid() ? date() : (GVAppWindow::get() ? GVAppWindow::getSystemDate()
                                                                          : QDate::currentDate());
    const QDate d = PopupCalendar::getDate(this, start, pos);
    setDate(d);
    m_edit->setFocus();
}

QDate GVXDateEdit::date() const
{
    const QDate d = m_edit->date();
    return d == m_edit->minimumDate() ? QDate() : d;
}

QDate GVXDateEdit::minValue() const
{
    return m_edit->minimumDate().addDays(1);
}

QDate GVXDateEdit::maxValue() const
{
    return m_edit->maximumDate();
}

void GVXDateEdit::setDate(const QDate& date)
{
    if (!date.isValid() || date <= m_edit->minimumDate())
        m_edit->setDate(m_edit->minimumDate());
    else
        m_edit->setDate(date);
}

void GVXDateEdit::setEnabled(bool on)
{
    m_edit->setEnabled(on);
    m_button->setEnabled(on);
    m_enabled = on;
}

void GVXDateEdit::setMinValue(const QDate& date)
{
    if (date.isValid())
        m_edit->setMinimumDate(date.addDays(-1));
}

void GVXDateEdit::setMaxValue(const QDate& date)
{
    m_edit->setMaximumDate(date);
}

void GVXDateEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    m_field = f;
    if (!f)
        return;
    f->setWidget(this);
    connect(m_edit, &QDateEdit::dateChanged, this, &GVXDateEdit::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXDateEdit::valueChanged(const QDate&)
{
    GVXBinding::push(m_field, this, QVariant(date()));
}

void GVXDateEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(m_field, name))
        setDate(val.toDate());
}

GVDbField* GVXDateEdit::dbField() const
{
    return m_field;
}

QVariant GVXDateEdit::dataValue() const
{
    return QVariant(date());
}

void GVXDateEdit::setDataValue(const QVariant& value)
{
    setDate(value.toDate());
}

void GVXDateEdit::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXDateEdit::dataField() const
{
    return dbField();
}

void GVXDateEdit::setDataReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
}

bool GVXDateEdit::isDataReadOnly() const
{
    return !enabled();
}
