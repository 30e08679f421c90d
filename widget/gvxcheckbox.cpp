/*
 * Links a check box with a database field in both directions. A toggle goes through valueChanged
 * to the field under the field's own name, and an announcement under another name comes back
 * through dbFieldValueChanged into setChecked.
 */
#include "gvxcheckbox.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

GV_REGISTER_WIDGET(GVXCheckBox)

struct GVXCheckBox::Private
{
    // Turns null when the field is destroyed, after which push and shows do nothing.
    QPointer<GVDbField> field;
};

GVXCheckBox::GVXCheckBox(QWidget* parent, const char* name)
    : QCheckBox(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
}

GVXCheckBox::~GVXCheckBox() = default;

void GVXCheckBox::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    // Binding again would otherwise add a second connection and push each toggle twice.
    connect(this, &QCheckBox::toggled, this, &GVXCheckBox::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXCheckBox::valueChanged(bool on)
{
    GVXBinding::push(d->field, this, QVariant(on));
}

void GVXCheckBox::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    // A changed state emits toggled and so pushes the value back under the field's own name; shows
    // rejects that name, which ends the round trip.
    if (GVXBinding::shows(d->field, name))
        setChecked(val.toBool());
}

GVDbField* GVXCheckBox::dbField() const
{
    return d->field;
}

QVariant GVXCheckBox::dataValue() const
{
    return QVariant(isChecked() ? 1 : 0);
}

void GVXCheckBox::setDataValue(const QVariant& value)
{
    setChecked(value.toBool());
}

void GVXCheckBox::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXCheckBox::dataField() const
{
    return dbField();
}

void GVXCheckBox::setDataReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
}

bool GVXCheckBox::isDataReadOnly() const
{
    return !isEnabled();
}
