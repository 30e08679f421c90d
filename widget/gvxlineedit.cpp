/*
 * A line edit that is bound to a database field and also read by forms as a data item. Typing runs
 * through valueChanged() into GVXBinding::push, and a change on the field's side comes back
 * through dbFieldValueChanged(). Forms read the text through the string filter, while the widget
 * keeps showing it as typed. The filter and the static validator are deleted here only if handed
 * over with own set.
 */
#include "gvxlineedit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvstringfilter.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

#include <QValidator>

GV_REGISTER_WIDGET(GVXLineEdit)

struct GVXLineEdit::Private
{
    QPointer<GVDbField> field;
    QValidator* staticValidator = nullptr;
    bool ownStaticValidator = false;
    const QValidator* validator = nullptr;
    GVStringFilter* filter = nullptr;
    bool ownFilter = false;
};

GVXLineEdit::GVXLineEdit(QWidget* parent, const char* name)
    : QLineEdit(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
    setStringFilter(new GVStringFilterStrip, true);
}

GVXLineEdit::~GVXLineEdit()
{
    if (d->ownStaticValidator)
        delete d->staticValidator;
    if (d->ownFilter)
        delete d->filter;
    delete d->validator;
}

void GVXLineEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    // Binding again must not connect twice, or each edit would be pushed more than once.
    connect(this, &QLineEdit::textChanged, this, &GVXLineEdit::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXLineEdit::valueChanged(const QString& text)
{
    GVXBinding::push(d->field, this, QVariant(text));
}

void GVXLineEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        setText(val.toString());
}

// The new validator is installed before the old one is deleted. Passing the current one again must
// return early, as it would otherwise be deleted while in use.
void GVXLineEdit::setValidator(const QValidator* v)
{
    if (v == d->validator)
        return;
    QLineEdit::setValidator(v);
    delete d->validator;
    d->validator = v;
}

void GVXLineEdit::setStaticValidator(QValidator* v, bool own)
{
    if (d->ownStaticValidator && d->staticValidator != v)
        delete d->staticValidator;
    d->staticValidator = v;
    d->ownStaticValidator = own;
}

// Without a static validator the result is 0, the same number as QValidator::Invalid; Intermediate
// gives 1 and Acceptable 2.
int GVXLineEdit::staticValidate()
{
    if (!d->staticValidator)
        return 0;
    QString t = text();
    int pos = 0;
    return int(d->staticValidator->validate(t, pos));
}

void GVXLineEdit::setStringFilter(GVStringFilter* filter, bool own)
{
    if (d->ownFilter && d->filter != filter)
        delete d->filter;
    d->filter = filter;
    d->ownFilter = own;
}

QString GVXLineEdit::getText() const
{
    QString t = text();
    if (d->filter)
        d->filter->filter(&t);
    return t;
}

GVDbField* GVXLineEdit::dbField() const
{
    return d->field;
}

QVariant GVXLineEdit::dataValue() const
{
    return QVariant(getText());
}

void GVXLineEdit::setDataValue(const QVariant& value)
{
    setText(value.toString());
    // setText() leaves the cursor at the end; moving it back shows a long value from its start.
    setCursorPosition(0);
}

// A field length of 40 caps typing at 40 characters, and -1 gives 32767. A null field leaves the
// previous cap in place.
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
