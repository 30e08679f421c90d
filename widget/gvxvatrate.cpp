/*
 * Fills three combo boxes from one query, so that an index means the same rate in each, and shows
 * only the descriptions; the other two serve as hidden lookup lists. A choice by the user arrives
 * at currentChanged, which moves the hidden boxes, pushes the rate's name to the field and emits
 * activated. A choice by code goes through setValue or setNumericValue to choose, which moves all
 * three boxes and pushes nothing.
 */
#include "gvxvatrate.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvsettings.h"
#include "gvwidgetregistry.h"
#include "gvxbinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

GV_REGISTER_WIDGET(GVXVatRate)

struct GVXVatRate::Private
{
    QHBoxLayout* layout = nullptr;
    QComboBox* description = nullptr;
    QComboBox* numericValue = nullptr;
    QComboBox* percentValue = nullptr;
    // Not owned; becomes null when the field is deleted.
    QPointer<GVDbField> field;
};

GVXVatRate::GVXVatRate(QWidget* parent, const char* name)
    : QWidget(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->description = new QComboBox(this);
    d->description->setObjectName(QStringLiteral("description"));
    d->description->setEditable(false);
    d->numericValue = new QComboBox(this);
    d->numericValue->setObjectName(QStringLiteral("numericValue"));
    d->numericValue->hide();
    d->percentValue = new QComboBox(this);
    d->percentValue->setObjectName(QStringLiteral("percentValue"));
    d->percentValue->hide();
    d->layout->addWidget(d->description, 1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // choose can move the box without a report to the field.
    connect(d->description, qOverload<int>(&QComboBox::activated), this, &GVXVatRate::currentChanged);
    setFocusProxy(d->description);
    fillCombos();
}

GVXVatRate::~GVXVatRate() = default;

void GVXVatRate::fillCombos()
{
    d->description->clear();
    d->numericValue->clear();
    d->percentValue->clear();
    // Inside the form designer there is no database to read the rates from.
    if (GVAppWindow::get()) {
        QSqlQuery q;
        if (q.exec(QStringLiteral("SELECT GV_VAT_RATE.DESCRIPTION,GV_VAT_RATE.RATE,GV_VAT_RATE.NAME FROM GV_VAT_RATE"))) {
            while (q.next()) {
                // The three items of a record must be added together: a box that missed one would
                // shift all later rates against the others.
                d->description->addItem(q.value(0).toString());
                d->numericValue->addItem(q.value(1).toString());
                d->percentValue->addItem(q.value(2).toString());
            }
        } else {
            GV_TRACE(QStringLiteral("VAT rates not read: ") + q.lastError().text());
        }
    }
    // The setting holds a rate's name, as setValue looks it up among the names. If it matches
    // none, the first rate read stays chosen, since a combo box selects the first item it
    // receives.
    QString def = GVSettings::readEntry(QStringLiteral("SETTINGS:DEFAULT_VAT_RATE"), tr("22%"));
    if (def.length() < 2)
        def = QStringLiteral("22%");
    setValue(def);
}

// Moves the three boxes as one; setting just one of them would pair a description with another
// rate's number.
void GVXVatRate::choose(int index)
{
    d->description->setCurrentIndex(index);
    d->numericValue->setCurrentIndex(index);
    d->percentValue->setCurrentIndex(index);
}

void GVXVatRate::currentChanged(int index)
{
    d->numericValue->setCurrentIndex(index);
    d->percentValue->setCurrentIndex(index);
    GVXBinding::push(d->field, this, QVariant(getPercentValue()));
    emit activated(index);
}

void GVXVatRate::setValue(QString val)
{
    if (d->percentValue->count() > 0 && val.length() < 2)
        return;
    // A name that matches no rate leaves the choice as it was.
    const int i = d->percentValue->findText(val);
    if (i >= 0)
        choose(i);
}

void GVXVatRate::setNumericValue(double val)
{
    // Compared as numbers: the database writes a rate of 0 as "0", not "0.00".
    for (int i = 0; i < d->numericValue->count(); ++i) {
        bool ok = false;
        const double rate = d->numericValue->itemText(i).toDouble(&ok);
        // The check of ok keeps a text that is no number, which converts to 0, from passing as the
        // zero rate. The small tolerance absorbs binary rounding, so a computed 0.22 still finds
        // the stored "0.22". With no match the choice stays as it was.
        if (ok && std::fabs(rate - val) < 1e-6) {
            choose(i);
            return;
        }
    }
}

double GVXVatRate::getNumericValue()
{
    // Gives 0 when no rates were loaded, the same as for a real zero rate.
    return d->numericValue->currentText().toDouble();
}

QString GVXVatRate::getPercentValue()
{
    return d->percentValue->currentText();
}

QString GVXVatRate::getText()
{
    return d->description->currentText();
}

void GVXVatRate::setDbField(GVDbField* field, GVAppWindow* app)
{
    GVAppWindow::set(app);
    d->field = field;
    // The user's choice reaches the field through currentChanged; the field is not told of the widget.
    if (field)
        GVXBinding::listen(field, this);
}

GVDbField* GVXVatRate::dbField() const
{
    return d->field;
}

void GVXVatRate::dbFieldValueChanged(QVariant value, const QString& name, QDialog*)
{
    // The widget's own report comes back under the field's name; others give numeric rates.
    if (GVXBinding::shows(d->field, name))
        setNumericValue(value.toDouble());
}

QVariant GVXVatRate::dataValue() const
{
    return QVariant(d->percentValue->currentText());
}

void GVXVatRate::setDataValue(const QVariant& value)
{
    setValue(value.toString());
}

void GVXVatRate::setDataField(GVDbField* field)
{
    setDbField(field, GVAppWindow::get());
}

GVDbField* GVXVatRate::dataField() const
{
    return d->field;
}

void GVXVatRate::setDataReadOnly(bool readOnly)
{
    // A combo box has no read-only mode, so it is disabled instead. isDataReadOnly reads the same
    // state and therefore also answers true while a parent widget is disabled.
    d->description->setEnabled(!readOnly);
}

bool GVXVatRate::isDataReadOnly() const
{
    return !d->description->isEnabled();
}
