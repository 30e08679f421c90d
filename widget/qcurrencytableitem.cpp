/*
 * Keeps a number and its formatted text side by side in one table cell. Text set through setText()
 * is parsed into the number and then formatted for display; setValue() formats the number first
 * and takes the same path. While an editor is open, getValue() and text() answer from it instead
 * of from the stored state, and setContentFromEditor() brings its content back into the cell.
 */
#include "qcurrencytableitem.h"

#include "gvdbfield.h"
#include "gvxcurrencyedit.h"
#include "gvxtablebase.h"
#include "gvamounttext.h"

#include <QPainter>

struct QCurrencyTableItem::Private
{
    double value = 0.0;
    bool editable;
    // Chooses when the editor reports to the table: on losing focus if true, otherwise on each
    // text change.
    bool focus;
    QColor color;
    int precision;
    QPointer<GVXCurrencyEdit> editor;
};

double QCurrencyTableItem::getCurrency(QString s)
{
    return GVAmountText::getCurrency(s);
}

QString QCurrencyTableItem::textFromCurrency(QString s)
{
    return GVAmountText::textFromCurrency(s);
}

QString QCurrencyTableItem::currency(QString s)
{
    return GVAmountText::currency(s);
}

QString QCurrencyTableItem::currency2(QString s)
{
    return GVAmountText::currency2(s);
}

QCurrencyTableItem::QCurrencyTableItem(GVXTableBase* table, EditType et, bool editable, QColor color,
                                       bool focus, int precision)
    : GVXTableItem(table, et, QStringLiteral("0,00"))
    , d(std::make_unique<Private>())
{
    d->editable = editable;
    d->focus = focus;
    d->color = color;
    d->precision = precision;
    setReplaceable(false);
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QCurrencyTableItem::~QCurrencyTableItem() = default;

QString QCurrencyTableItem::numberText(double v) const
{
    return QStringLiteral("%1").arg(v, 0, 'f', d->precision);
}

QWidget* QCurrencyTableItem::createEditor() const
{
    GVXTableBase* t = table();
    auto* e = new GVXCurrencyEdit(t ? t->viewport() : nullptr);
    e->setFrame(false);
    e->setPrecision(d->precision);
    e->setEnabled(d->editable);
    if (d->editable) {
        if (t) {
            // Connected before the editor is filled, so in textChanged mode the table's slot can
            // already run during the calls below.
            if (d->focus)
                QObject::connect(e, &GVXCurrencyEdit::lostFocus, t, &GVXTableBase::doValueChanged);
            else
                QObject::connect(e, &QLineEdit::textChanged, t, &GVXTableBase::doValueChanged);
        }
        e->setValue(d->value);
        // A zero amount opens as an empty field, so the user needn't delete "0,00" first.
        if (d->value == 0.0)
            e->setText(QString());
    } else {
        e->setText(QStringLiteral("0,00"));
    }
    e->selectAll();
    d->editor = e;
    return e;
}

void QCurrencyTableItem::setContentFromEditor(QWidget* w)
{
    auto* e = qobject_cast<GVXCurrencyEdit*>(w);
    if (!e) {
        GVXTableItem::setContentFromEditor(w);
        return;
    }
    if (e->isEnabled()) {
        const double v = e->getValue();
        setText(currency(numberText(v)));
        // Must follow setText(), which sets the value from text rounded to the precision; this
        // puts the editor's own number back.
        d->value = v;
    } else {
        // Committing a non-editable cell's editor writes zero, whatever amount the cell held.
        setText(QStringLiteral("0,00"));
        d->value = 0.0;
    }
}

void QCurrencyTableItem::setText(const QString& t)
{
    d->value = getCurrency(t);
    setCurrencyText(t);
}

void QCurrencyTableItem::setCurrencyText(const QString& t)
{
    // Changes the display only; d->value stays as it was unless the caller is setText().
    GVXTableItem::setText(currency(t));
}

double QCurrencyTableItem::getValue() const
{
    if (auto* e = qobject_cast<GVXCurrencyEdit*>(openEditor()))
        return e->getValue();
    return d->value;
}

void QCurrencyTableItem::setValue(double v)
{
    if (auto* e = qobject_cast<GVXCurrencyEdit*>(openEditor())) {
        e->setValue(v);
        setText(e->text());
    }
    // The number text passes through currency() twice, here and in setCurrencyText(). The stored
    // value is parsed from the rounded text: with precision 2, 1.239 is kept as 1.24.
    setText(currency(numberText(v)));
    if (GVXTableBase* t = table(); t && tableWidget())
        t->updateCell(row(), column());
}

QString QCurrencyTableItem::text() const
{
    if (auto* e = qobject_cast<GVXCurrencyEdit*>(openEditor()))
        return e->text();
    return cellText();
}

QString QCurrencyTableItem::doubleValueText() const
{
    // Six significant digits with a decimal point: an amount of 1234.50 gives "1234.5", 1234567
    // gives "1.23457e+06".
    return QString::number(getCurrency(text()), 'g', 6);
}

GVXCurrencyEdit* QCurrencyTableItem::getCurrencyEdit() const
{
    return d->editor;
}

void QCurrencyTableItem::paint(QPainter* p, const QPalette& pal, const QRect& r, bool selected)
{
    paintBackground(p, pal, r, selected);
    // Black, the constructor's default, means no colour of its own, and the painter's pen is left
    // as it is.
    if (d->color != QColor(0, 0, 0))
        p->setPen(QPen(d->color, 0, Qt::SolidLine));
    p->drawText(QRect(2, 0, r.width() - 4, r.height()), Qt::AlignRight | Qt::AlignVCenter, text());
}
