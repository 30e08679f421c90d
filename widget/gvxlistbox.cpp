/*
 * A list box whose value, as forms read it, is the text of the current row. The field is only
 * remembered here: no value is passed to or from it.
 */
#include "gvxlistbox.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"

#include <QPointer>

struct GVXListBox::Private
{
    QPointer<GVDbField> field;
};

GVXListBox::GVXListBox(QWidget* parent, const char* name)
    : QListWidget(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
}

GV_REGISTER_WIDGET(GVXListBox)

GVXListBox::~GVXListBox() = default;

QVariant GVXListBox::dataValue() const
{
    return QVariant(currentItem() ? currentItem()->text() : QString());
}

// Selects the first row with exactly this text, case included; if none matches, the current row
// stays as it was.
void GVXListBox::setDataValue(const QVariant& value)
{
    const QString text = value.toString();
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text() == text) {
            setCurrentRow(i);
            return;
        }
    }
}

void GVXListBox::setDataField(GVDbField* field)
{
    d->field = field;
}

GVDbField* GVXListBox::dataField() const
{
    return d->field;
}

// Read-only is kept as the widget's enabled state, so disabling the list elsewhere also makes it
// report read-only.
void GVXListBox::setDataReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
}

bool GVXListBox::isDataReadOnly() const
{
    return !isEnabled();
}
