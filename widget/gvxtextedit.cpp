/*
 * Binds a plain-text editor to a database field and holds the text to the field's length. Every
 * change runs valueChanged, which pushes the text and then checks it. Text that is too long brings
 * a warning and is replaced by the last accepted text; that replacement is itself a change, so it
 * is pushed and checked too.
 */
#include "gvxtextedit.h"
#include "gvtext.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvmessagebox.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

GV_REGISTER_WIDGET(GVXTextEdit)

struct GVXTextEdit::Private
{
    QPointer<GVDbField> field;
    // The last text that passed checkLength, put back when a longer one is refused.
    QString lastText;
};

GVXTextEdit::GVXTextEdit(QWidget* parent, const char* name)
    : QTextEdit(parent)
    , d(std::make_unique<Private>())
{
    d->lastText = QStringLiteral("");
    setObjectName(QString::fromLatin1(name));
    // Pasted text loses its formatting, in keeping with text(), which returns plain text only.
    setAcceptRichText(false);
}

GVXTextEdit::~GVXTextEdit() = default;

void GVXTextEdit::setText(const QString& text)
{
    // QTextEdit::setText guesses between HTML and plain text; this one shows "<b>" as typed.
    setPlainText(text);
}

QString GVXTextEdit::text() const
{
    return toPlainText();
}

void GVXTextEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    connect(this, &QTextEdit::textChanged, this, &GVXTextEdit::valueChanged, Qt::UniqueConnection);
    GVXBinding::listen(f, this);
}

void GVXTextEdit::valueChanged()
{
    GVXBinding::push(d->field, this, QVariant(text()));
    checkLength();
}

void GVXTextEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    // Setting the text emits textChanged, so a value from the field passes through valueChanged
    // and the length check as well.
    if (GVXBinding::shows(d->field, name))
        setText(val.toString());
}

void GVXTextEdit::checkLength()
{
    // Without a field, or with a negative length, there is no limit and lastText stays as it was.
    if (!d->field || d->field->length() < 0)
        return;
    // The limit itself is allowed: with length 10, ten characters pass and eleven are refused.
    if (d->field->length() < GVText::characterCount(text())) {
        GVMessageBox::warning(this, tr("Uwaga"),
                              tr("Wprowadzony tekst jest zbyt dlugi") + QLatin1Char('\n')
                                  + tr("Pole: %1, dopuszczalna liczba znaków: %2.")
                                        .arg(d->field->label())
                                        .arg(d->field->length()));
        setText(d->lastText);
        return;
    }
    d->lastText = text();
}

GVDbField* GVXTextEdit::dbField() const
{
    return d->field;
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
