#include "gvxlabel.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"

GV_REGISTER_WIDGET(GVXLabel)

GVXLabel::GVXLabel(QWidget* parent, const char* name) : QLabel(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

GVXLabel::GVXLabel(const QString& text, QWidget* parent, const char* name) : QLabel(text, parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

bool GVXLabel::getHidden() const
{
    return m_hidden;
}

void GVXLabel::setText(const QString& text)
{
    QLabel::setText(text);
}

void GVXLabel::setHidden(bool hidden)
{
    m_hidden = hidden;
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
    setText(value.toString());
}

void GVXLabel::setDataField(GVDbField* field)
{
    // Shown only: the label announces no edits.
    m_field = field;
}

GVDbField* GVXLabel::dataField() const
{
    return m_field;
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
