#include "gvxtextedit.h"
#include "gvtext.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvmessagebox.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

GV_REGISTER_WIDGET(GVXTextEdit)

GVXTextEdit::GVXTextEdit(QWidget* parent, const char* name)
    : QTextEdit(parent), m_lastText(QStringLiteral(""))
{
    setObjectName(QString::fromLatin1(name));
    setAcceptRichText(false);
}

void GVXTextEdit::setText(const QString& text)
{
    setPlainText(text);
}

QString GVXTextEdit::text() const
{
    return toPlainText();
}

void GVXTextEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    m_field = f;
    if (!f)
        return;
    f->setWidget(this);
    connect(this, &QTextEdit::textChanged, this, &GVXTextEdit::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXTextEdit::valueChanged()
{
    GVXBinding::push(m_field, this, QVariant(text()));
    checkLength();
}

void GVXTextEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(m_field, name))
        setText(val.toString());
}

void GVXTextEdit::checkLength()
{
    if (!m_field || m_field->length() < 0)
        return;
    if (m_field->length() < GVText::characterCount(text())) {
        GVMessageBox::warning(this, tr("Uwaga"),
                              tr("Wprowadzony tekst jest zbyt dlugi") + QLatin1Char('\n')
                                  + tr("Pole: %1, dopuszczalna liczba znaków: %2.")
                                        .arg(m_field->label())
                                        .arg(m_field->length()));
        setText(m_lastText);
        return;
    }
    m_lastText = text();
}

GVDbField* GVXTextEdit::dbField() const
{
    return m_field;
}

QVariant GVXTextEdit::dataValue() const
{
    return QVariant(toPlainText());
}

void GVXTextEdit::setDataValue(const QVariant& value)
{
    setText(value.toString());
}

void GVXTextEdit::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXTextEdit::dataField() const
{
    return dbField();
}

void GVXTextEdit::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXTextEdit::isDataReadOnly() const
{
    return isReadOnly();
}
