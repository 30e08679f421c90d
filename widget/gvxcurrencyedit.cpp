/*
 * Formats an amount while it is typed and hands it to a bound field as a number. Each text change,
 * typed or set by code, runs through valueChanged, which regroups the digits, pushes the value and
 * then checks the range. Leaving the widget runs onLostFocus, which writes the amount with its
 * full number of decimals. The busy flag stops valueChanged from answering its own setText.
 */
#include "gvxcurrencyedit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"
#include "gvamounttext.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

GV_REGISTER_WIDGET(GVXCurrencyEdit)

struct GVXCurrencyEdit::Private
{
    char sep = ',';
    QRegularExpressionValidator* validator = nullptr;
    int precision = 2;
    // Set by the first text change while enabled; until then onLostFocus leaves text and colour
    // alone.
    bool edited = false;
    bool busy = false;
    QPointer<GVDbField> field;
    // The last text within the range, put back when a change exceeds it.
    QString lastGood;
};

GVXCurrencyEdit::GVXCurrencyEdit(QWidget* parent, const char* name)
    : QLineEdit(parent)
    , d(std::make_unique<Private>())
{
    setObjectName(QString::fromLatin1(name));
    d->validator = new QRegularExpressionValidator();
    setDecimalSep(',');
    setPrecision(2);
    setValue(0.0);
    setAlignment(Qt::AlignRight);
    // A first change out of range falls back to the initial amount, never to an empty text.
    d->lastGood = text();
    d->edited = false;
    d->busy = false;
    // Connected only after the initial amount is in place, so building the widget does not count
    // as an edit.
    connect(this, &QLineEdit::textChanged, this, &GVXCurrencyEdit::valueChanged);
    connect(this, &GVXCurrencyEdit::lostFocus, this, &GVXCurrencyEdit::onLostFocus);
}

GVXCurrencyEdit::~GVXCurrencyEdit()
{
    // The validator has no parent and is deleted here; the line edit must let go of it first.
    setValidator(nullptr);
    delete d->validator;
}

char GVXCurrencyEdit::getDecimalSep() const
{
    return d->sep;
}

int GVXCurrencyEdit::getPrecision() const
{
    return d->precision;
}

// Affects later formatting only; the text on display is not rewritten.
void GVXCurrencyEdit::setDecimalSep(char sep)
{
    d->sep = sep;
}

void GVXCurrencyEdit::setPrecision(int p)
{
    d->precision = p;
    // Limits the digits after the separator: precision 3 gives {1,3}, so "1 234,567" passes and a
    // fourth decimal is refused. The pattern takes a comma or a dot, whatever separator is set.
    QString quant = QStringLiteral("{1,2}");
    switch (p) {
    case 1: quant = QStringLiteral("{1}"); break;
    case 3: quant = QStringLiteral("{1,3}"); break;
    case 4: quant = QStringLiteral("{1,4}"); break;
    case 5: quant = QStringLiteral("{1,5}"); break;
    default: break;
    }
    d->validator->setRegularExpression(
        QRegularExpression(QStringLiteral("^-?[\\d\\ ]+([\\,\\.]\\d") + quant + QStringLiteral(")?$")));
    setValidator(d->validator);
}

void GVXCurrencyEdit::setValue(double v)
{
    // With precision 2, 1234.5 becomes "1234,50" here; the text change then lets valueChanged
    // group it to "1 234,50" if the widget is enabled.
    setText(QString::number(v, 'f', d->precision).replace(QLatin1Char('.'), QLatin1Char(d->sep)));
}

double GVXCurrencyEdit::getValue() const
{
    return GVAmountText::getCurrency(text());
}

// Strips the spaces, groups the integer part anew from the right and restores the cursor. For
// "1234" with the cursor at 4, one space goes in at position 1, giving "1 234", and the cursor
// moves to 4 + 1 - 0 = 5. An emptied text counts as an edit but pushes nothing.
void GVXCurrencyEdit::valueChanged(const QString& t)
{
    if (!isEnabled() || d->busy)
        return;
    d->edited = true;
    if (t.isEmpty())
        return;
    d->busy = true;
    const int c = cursorPosition();
    const QString cur = text();
    // Remembers a separator with nothing after it; otherwise "12," would turn back into "12" and
    // no decimals could be typed.
    const bool hadSep = cur.contains(QLatin1Char(d->sep));
    const int nb = int(cur.count(QLatin1Char(' ')));
    QString s = cur;
    s.remove(QLatin1Char(' '));
    const QStringList pieces = s.split(QLatin1Char(d->sep), Qt::SkipEmptyParts);
    QString head = pieces.value(0);
    const QString tail = pieces.value(1);
    int n = int(head.length());
    int k = 0;
    while (n - 3 > 0) {
        n -= 3;
        head.insert(n, QLatin1Char(' '));
        ++k;
    }
    if (!tail.isEmpty() || hadSep)
        head += QLatin1Char(d->sep) + tail;
    setText(head);
    setCursorPosition(c + k - nb);
    if (d->field)
        GVXBinding::push(d->field, this, QVariant(getValue()));
    d->busy = false;
    const int c2 = cursorPosition();
    const double v = getValue();
    // busy is already cleared, so restoring the old text runs valueChanged once more, which also
    // pushes the old amount over the one just sent to the field. The limits themselves are
    // allowed.
    if (v > maxValue || v < -maxValue)
        setText(d->lastGood);
    else
        d->lastGood = text();
    setCursorPosition(c2);
}

void GVXCurrencyEdit::onLostFocus()
{
    if (!d->edited)
        return;
    const double v = getValue();
    // Completes the decimals: "12,5" becomes "12,50" at precision 2.
    setValue(v);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, v < 0 ? Qt::red : Qt::black);
    setPalette(pal);
}

void GVXCurrencyEdit::dbFieldValueChanged(QVariant val, const QString& name, QDialog*)
{
    if (GVXBinding::shows(d->field, name))
        setValue(val.toDouble());
}

void GVXCurrencyEdit::setDbField(GVDbField* f, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = f;
    if (!f)
        return;
    f->setWidget(this);
    // A unique connection, so binding the same field again does not deliver each change twice.
    connect(f, &GVDbField::changeValue, this, &GVXCurrencyEdit::dbFieldValueChanged, Qt::UniqueConnection);
}

void GVXCurrencyEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    emit lostFocus();
}

void GVXCurrencyEdit::keyPressEvent(QKeyEvent* e)
{
    if (cursorPosition() < 0)
        setCursorPosition(0);
    const QString t = text();
    const int pos = cursorPosition();
    switch (e->key()) {
    case Qt::Key_Period: {
        // The dot key types the set separator, so a numeric dot works with a comma as well.
        QKeyEvent sep(QEvent::KeyPress, Qt::Key_Period, e->modifiers(), QString(QLatin1Char(d->sep)));
        QLineEdit::keyPressEvent(&sep);
        return;
    }
    case Qt::Key_Right:
        // Steps onto the grouping space so that the base class moves past it: in "1 234" the
        // cursor goes from 0 to 1 here and then to 2. The left key mirrors this.
        if (pos + 1 < t.length() && t.at(pos + 1) == QLatin1Char(' '))
            setCursorPosition(pos + 1);
        break;
    case Qt::Key_Left:
        if (pos - 1 >= 0 && pos - 1 < t.length() && t.at(pos - 1) == QLatin1Char(' '))
            setCursorPosition(pos - 1);
        break;
    case Qt::Key_Delete:
        if (pos == 0 && t.length() > 1 && t.at(1) == QLatin1Char(',')) {
            QString z = t;
            z[0] = QLatin1Char('0');
            setText(z);
            setCursorPosition(0);
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(e);
}

GVDbField* GVXCurrencyEdit::dbField() const
{
    return d->field;
}

QVariant GVXCurrencyEdit::dataValue() const
{
    return QVariant(getValue());
}

void GVXCurrencyEdit::setDataValue(const QVariant& value)
{
    setValue(value.toDouble());
}

void GVXCurrencyEdit::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXCurrencyEdit::dataField() const
{
    return dbField();
}

void GVXCurrencyEdit::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXCurrencyEdit::isDataReadOnly() const
{
    return isReadOnly();
}
