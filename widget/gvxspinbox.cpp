/*
 * Ties an integer spin box to a database field in both directions. setDbField stores the field,
 * connects the box's change signal to the slot that hands the number to GVXBinding::push, and
 * passes the box to GVXBinding::listen; dbFieldValueChanged brings a field value back into the
 * box. The GVDataItem methods end in the same code.
 */
#include "gvxspinbox.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

GV_REGISTER_WIDGET(GVXSpinBox)

struct GVXSpinBox::Private
{
    QPointer<GVDbField> field;
};

GVXSpinBox::GVXSpinBox(QWidget* parent, const char* name)
    : QSpinBox(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
}

GVXSpinBox::~GVXSpinBox() = default;

void GVXSpinBox::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    // The unique connection lets setDbField run again for another field without pushing every
    // change twice.
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &GVXSpinBox::valueChanged,
            Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXSpinBox::valueChanged(int value)
{
    GVXBinding::push(d->field, this, QVariant(value));
}

void GVXSpinBox::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    // setValue emits valueChanged only when the number differs, so a value that comes back
    // unchanged ends the round trip here.
    if (GVXBinding::shows(d->field, name))
        setValue(val.toInt());
}

GVDbField* GVXSpinBox::dbField() const
{
    return d->field;
}

QVariant GVXSpinBox::dataValue() const
{
    return QVariant(value());
}

void GVXSpinBox::setDataValue(const QVariant& value)
{
    // A value that is no number becomes 0, and setValue clamps to the range: with Qt's default of
    // 0 to 99, 150 shows as 99.
    setValue(value.toInt());
}

void GVXSpinBox::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXSpinBox::dataField() const
{
    return dbField();
}

void GVXSpinBox::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXSpinBox::isDataReadOnly() const
{
    return isReadOnly();
}
