/*
 * Time editor bound to a database field, with the time passed as text both ways. A changed time
 * raises timeChanged, which leads through onValueChanged to valueChanged, where the text is pushed
 * to the field. Text from the field or the form is cut to eight characters and parsed by setTime.
 */
#include "gvxtimeedit.h"

#include "gvappwindow.h"

#include "gvdbfield.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

GV_REGISTER_WIDGET(GVXTimeEdit)

struct GVXTimeEdit::Private
{
    // Not owned; the pointer turns null by itself if the field is deleted first.
    QPointer<GVDbField> field;
};

GVXTimeEdit::GVXTimeEdit(QWidget* parent, const char* name)
    : QTimeEdit(QTime::currentTime(), parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTimeEdit::timeChanged, this, &GVXTimeEdit::onValueChanged);
}

GVXTimeEdit::~GVXTimeEdit() = default;

QString GVXTimeEdit::timeText() const
{
    return time().toString(QStringLiteral("HH:mm:ss"));
}

void GVXTimeEdit::onValueChanged(const QTime&)
{
    valueChanged();
}

void GVXTimeEdit::valueChanged()
{
    GVXBinding::push(d->field, this, QVariant(timeText()));
}

void GVXTimeEdit::setTime(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // A missing part reads as 0: "7:05" gives 7, 5 and 0, so 07:05:00.
    auto part = [&parts](int i) { return i < parts.size() ? parts.at(i).trimmed().toInt() : 0; };
    QTimeEdit::setTime(QTime(part(0), part(1), part(2)));
}

void GVXTimeEdit::setDbField(GVDbField* f, GVAppWindow*)
{
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    GVXBinding::listen(f, this);
}

void GVXTimeEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    // Eight characters are the length of "HH:mm:ss". Without the cut, "08:15:30.000" would lose
    // its seconds, because "30.000" is no integer and would count as 0.
    if (GVXBinding::shows(d->field, name))
        setTime(val.toString().left(8));
}

GVDbField* GVXTimeEdit::dbField() const
{
    return d->field;
}

QVariant GVXTimeEdit::dataValue() const
{
    return QVariant(timeText());
}

void GVXTimeEdit::setDataValue(const QVariant& value)
{
    setTime(value.toString().left(8));
}

void GVXTimeEdit::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXTimeEdit::dataField() const
{
    return dbField();
}

void GVXTimeEdit::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXTimeEdit::isDataReadOnly() const
{
    return isReadOnly();
}
