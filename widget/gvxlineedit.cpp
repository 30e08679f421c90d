#include "gvxlineedit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvstringfilter.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

#include <QValidator>

GV_REGISTER_WIDGET(GVXLineEdit)

GVXLineEdit::GVXLineEdit(QWidget* parent, const char* name)
    : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    setStringFilter(new GVStringFilterStrip, true);
}

GVXLineEdit::~GVXLineEdit()
{
    if (m_ownStaticValidator)
        delete m_staticValidator;
    if (m_ownFilter)
        delete m_filter;
    delete m_validator;
}

void GVXLineEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    m_field = f;
    if (!f)
        return;
    f->setWidget(this);
    connect(this, &QLineEdit::textChanged, this, &GVXLineEdit::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXLineEdit::valueChanged(const QString& text)
{
    GVXBinding::push(m_field, this, QVariant(text));
}

void GVXLineEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(m_field, name))
        setText(val.toString());
}

void GVXLineEdit::setValidator(const QValidator* v)
{
    if (v == m_validator)
        return;
    QLineEdit::setValidator(v);
    delete m_validator;
    m_validator = v;
}

void GVXLineEdit::setStaticValidator(QValidator* v, bool own)
{
    if (m_ownStaticValidator && m_staticValidator != v)
        delete m_staticValidator;
    m_staticValidator = v;
    m_ownStaticValidator = own;
}

int GVXLineEdit::staticValidate()
{
    if (!m_staticValidator)
        return 0;
    QString t = text();
    int pos = 0;
    return int(m_staticValidator->validate(t, pos));
}

void GVXLineEdit::setStringFilter(GVStringFilter* filter, bool own)
{
    if (m_ownFilter && m_filter != filter)
        delete m_filter;
    m_filter = filter;
    m_ownFilter = own;
}

QString GVXLineEdit::getText() const
{
    QString t = text();
    if (m_filter)
        m_filter->filter(&t);
    return t;
}

GVDbField* GVXLineEdit::dbField() const
{
    return m_field;
}

QVariant GVXLineEdit::dataValue() const
{
    return QVariant(getText());
}

void GVXLineEdit::setDataValue(const QVariant& value)
{
    setText(value.toString());
    setCursorPosition(0);
}

void GVXLineEdit::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
    // No limit is QLineEdit's own maximum.
    if (field)
        setMaxLength(field->length() < 0 ? 32767 : field->length());
}

GVDbField* GVXLineEdit::dataField() const
{
    return dbField();
}

void GVXLineEdit::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXLineEdit::isDataReadOnly() const
{
    return isReadOnly();
}
