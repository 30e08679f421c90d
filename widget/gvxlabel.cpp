/*
 * A text label that takes part in forms as a data item: values arrive through setDataValue, which
 * passes them as text to the virtual setText, and dataValue reads the shown text back. The bound
 * field is only remembered, and the read-only state is fixed. The hidden property is stored apart
 * from the widget's real visibility.
 */
#include "gvxlabel.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"

GV_REGISTER_WIDGET(GVXLabel)

struct GVXLabel::Private
{
    // The value asked for, which can differ from the widget's own state when no application window
    // exists.
    bool hidden = false;
    QPointer<GVDbField> field;
};

GVXLabel::GVXLabel(QWidget* parent, const char* name)
    : QLabel(parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

GVXLabel::GVXLabel(const QString& text, QWidget* parent, const char* name)
    : QLabel(text, parent)
    , d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

GVXLabel::~GVXLabel() = default;

bool GVXLabel::getHidden() const
{
    return d->hidden;
}

void GVXLabel::setText(const QString& text)
{
    // QLabel::setText is not virtual, so a call through a QLabel pointer bypasses this method and
    // any override of it.
    QLabel::setText(text);
}

void GVXLabel::setHidden(bool hidden)
{
    d->hidden = hidden;
    // In the form designer there is no application window: only the property is kept.
    if (GVAppWindow::get())
        QLabel::setHidden(hidden);
}

void GVXLabel::resetHidden()
{
    setHidden(false);
}

QVariant GVXLabel::dataValue() const
{
    return QVariant(text());
}

void GVXLabel::setDataValue(const QVariant& value)
{
    // Goes through the virtual method, so a subclass's text handling applies to form data as well.
    setText(value.toString());
}

void GVXLabel::setDataField(GVDbField* field)
{
    // Shown only: the label announces no edits.
    d->field = field;
}

GVDbField* GVXLabel::dataField() const
{
    return d->field;
}

void GVXLabel::setDataReadOnly(bool readOnly)
{
    // A label is never edited.
    Q_UNUSED(readOnly);
}

bool GVXLabel::isDataReadOnly() const
{
    return true;
}
