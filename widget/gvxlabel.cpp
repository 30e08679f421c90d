#include "gvxlabel.h"

#include "gvappwindow.h"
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
