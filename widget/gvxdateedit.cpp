/*
 * Edits a date that may be missing: the inner editor's minimum stays one day below the first real
 * date, and that day is shown as a blank. Typed dates, dates picked in the calendar and values
 * from a bound field all end up in the inner editor. Its change signal first announces the new
 * date and then, once a field is bound, pushes it to that field. Reading goes through date(),
 * which turns the blank day back into an invalid QDate.
 */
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

struct GVXDateEdit::Private
{
    QDateEdit* edit = nullptr;
    QPushButton* button = nullptr;
    QPointer<GVDbField> field;
    // Kept apart from the inner widgets' own state, which also reads as disabled while a parent is
    // disabled.
    bool enabled = true;
};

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
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    d->edit = new QDateEdit(this);
    d->edit->setObjectName(QStringLiteral("dateedit"));
    d->edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->edit->setMinimumDate(kNoDate);
    // One space, because an empty text would switch the special display off and the minimum day
    // would show as 01.01.0100.
    d->edit->setSpecialValueText(QStringLiteral(" "));
    if (GVAppWindow::get())
        d->edit->setDate(GVAppWindow::getSystemDate());
    // Connected after the starting date is set, so that date is not announced.
    connect(d->edit, &QDateEdit::dateChanged, this, [this] { emit dateChanged(date()); });

    d->button = new QPushButton(this);
    d->button->setObjectName(QStringLiteral("calendar"));
    d->button->setIcon(calendarIcon());
    d->button->setMaximumSize(22, 22);
    d->button->setFocusPolicy(Qt::NoFocus);

    layout->addWidget(d->edit, 1);
    layout->addWidget(d->button, 0);
    connect(d->button, &QPushButton::clicked, this, &GVXDateEdit::popupStartCalendar);
    setFocusProxy(d->edit);
}

GVXDateEdit::~GVXDateEdit() = default;

QDateEdit* GVXDateEdit::dateEdit() const
{
    return d->edit;
}

QPushButton* GVXDateEdit::calendarButton() const
{
    return d->button;
}

bool GVXDateEdit::enabled() const
{
    return d->enabled;
}

void GVXDateEdit::popupStartCalendar()
{
    const QPoint pos = d->button->mapToGlobal(QPoint(0, d->button->height()));
    // The calendar opens on the date held; for a blank it opens on the system date, or on the
    // computer's date when there is no application window.
    const QDate start = date().isValid() ? date() : (GVAppWindow::get() ? GVAppWindow::getSystemDate()
                                                                          : QDate::currentDate());
    const QDate chosen = PopupCalendar::getDate(this, start, pos);
    setDate(chosen);
    d->edit->setFocus();
}

QDate GVXDateEdit::date() const
{
    const QDate shown = d->edit->date();
    return shown == d->edit->minimumDate() ? QDate() : shown;
}

QDate GVXDateEdit::minValue() const
{
    return d->edit->minimumDate().addDays(1);
}

QDate GVXDateEdit::maxValue() const
{
    return d->edit->maximumDate();
}

void GVXDateEdit::setDate(const QDate& date)
{
    if (!date.isValid() || date <= d->edit->minimumDate())
        d->edit->setDate(d->edit->minimumDate());
    else
        d->edit->setDate(date);
}

void GVXDateEdit::setEnabled(bool on)
{
    d->edit->setEnabled(on);
    d->button->setEnabled(on);
    d->enabled = on;
}

// The inner minimum goes one day lower to make room for the blank: for 10.03.2024 it becomes
// 09.03.2024, which date() reports as invalid, and minValue() gives 10.03.2024 again. An invalid
// date leaves the limit as it was.
void GVXDateEdit::setMinValue(const QDate& date)
{
    if (date.isValid())
        d->edit->setMinimumDate(date.addDays(-1));
}

void GVXDateEdit::setMaxValue(const QDate& date)
{
    d->edit->setMaximumDate(date);
}

void GVXDateEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    // Unique, so that binding again does not push every change twice.
    connect(d->edit, &QDateEdit::dateChanged, this, &GVXDateEdit::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXDateEdit::valueChanged(const QDate&)
{
    // The signal's argument is passed over because for a blank it is the minimum day; date() gives
    // the field an invalid date instead.
    GVXBinding::push(d->field, this, QVariant(date()));
}

void GVXDateEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        setDate(val.toDate());
}

GVDbField* GVXDateEdit::dbField() const
{
    return d->field;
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
