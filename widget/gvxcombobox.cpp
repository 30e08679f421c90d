/*
 * Keeps a combo box's selection in step with text values: setDataValue and dbFieldValueChanged
 * both end in setValue, which looks the text up among the items. User selections are not pushed to
 * the field; dataValue hands out the current text on request.
 */
#include "gvxcombobox.h"

#include "gvappwindow.h"

#include "gvdbfield.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

GV_REGISTER_WIDGET(GVXComboBox)

struct GVXComboBox::Private
{
    QPointer<GVDbField> field;
};

GVXComboBox::GVXComboBox(QWidget* parent, const char* name)
    : QComboBox(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
}

GVXComboBox::~GVXComboBox() = default;

void GVXComboBox::setDbField(GVDbField* f, GVAppWindow*)
{
    // Passing null unbinds: shows then turns down every announcement.
    d->field = f;
    if (f)
        f->setWidget(this);
}

void GVXComboBox::setValue(const QString& s)
{
    const int n = count();
    if (n == 0)
        return;
    // With no current item the index is -1, so the search starts at 0.
    const int start = currentIndex() < 0 ? 0 : currentIndex();
    for (int k = 0; k < n; ++k) {
        // Wraps round the end: with 4 items and item 2 current, the order is 2, 3, 0, 1. The
        // current item is tried first, so among equal texts the selection does not jump.
        const int i = (start + k) % n;
        if (itemText(i).compare(s, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    }
}

void GVXComboBox::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        setValue(val.toString());
}

GVDbField* GVXComboBox::dbField() const
{
    return d->field;
}

QVariant GVXComboBox::dataValue() const
{
    return QVariant(currentText());
}

void GVXComboBox::setDataValue(const QVariant& value)
{
    setValue(value.toString());
}

void GVXComboBox::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXComboBox::dataField() const
{
    return dbField();
}

void GVXComboBox::setDataReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
}

bool GVXComboBox::isDataReadOnly() const
{
    return !isEnabled();
}
