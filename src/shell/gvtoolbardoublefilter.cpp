/*
 * Compares an amount column of the unit's table with a typed value. The constructor lists the
 * labels of the DOUBLE fields, adds the operators and the amount editor, restores stored values
 * and builds the first condition. A later pick or text change runs createFilter, which finds the
 * field again by its label and joins column, operator and number into one condition for the base
 * class. The first operator entry switches the comparison off.
 */
#include "gvtoolbardoublefilter.h"

#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvunit.h"
#include "gvxcurrencyedit.h"
#include "gvxlabel.h"

#include <QComboBox>
#include <QPointer>

namespace {
const QString AmountKey = QStringLiteral(":DOUBLEFILTER");
const QString FieldKey = QStringLiteral(":DOUBLEFILTER_FIELDCOMBO");
const QString OperatorKey = QStringLiteral(":DOUBLEFILTER_OPCOMBO");

// Asked again at each rebuild instead of being kept, so a window that is gone, for which d->fw is
// null, yields no table.
GVDbTable* unitTable(GVFindWindow* fw)
{
    GVUnit* unit = fw ? fw->unit() : nullptr;
    return unit ? unit->dbTable() : nullptr;
}
}

struct GVToolBarDoubleFilter::Private
{
    QPointer<GVFindWindow> fw;
    QComboBox* fields = nullptr;
    QComboBox* operators = nullptr;
    GVXCurrencyEdit* amount = nullptr;
};

GVToolBarDoubleFilter::GVToolBarDoubleFilter(const QString& name, GVFindWindow* fw, const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    d->fw = fw;
    addWidget(new GVXLabel(tr("Kwota: "), this));
    d->fields = new QComboBox(this);
    if (GVDbTable* table = unitTable(fw)) {
        for (int i = 0; i < table->fieldCount(); ++i) {
            GVDbField* f = table->getField(i);
            if (f && f->sqlType() == QLatin1String("DOUBLE"))
                d->fields->addItem(f->label());
        }
    }
    addWidget(d->fields);
    d->operators = new QComboBox(this);
    // Apart from the first, the texts go into the SQL unchanged, so they have to be valid
    // operators. Stored states keep the index, so a new order would change what an old state
    // means.
    d->operators->addItems({tr("Brak"), QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("="),
                            QStringLiteral("<="), QStringLiteral("<"), QStringLiteral("<>")});
    addWidget(d->operators);
    d->amount = new GVXCurrencyEdit(this);
    addWidget(d->amount);
    // Has to come before the connects: setting the amount could otherwise fire textChanged and
    // build a condition before the combo boxes are restored.
    loadState();
    connect(d->fields, qOverload<int>(&QComboBox::activated), this, &GVToolBarDoubleFilter::createFilter);
    connect(d->operators, qOverload<int>(&QComboBox::activated), this, &GVToolBarDoubleFilter::createFilter);
    connect(d->amount, &QLineEdit::textChanged, this, &GVToolBarDoubleFilter::createFilter);
    createFilter();
}

GVToolBarDoubleFilter::~GVToolBarDoubleFilter() = default;

QComboBox* GVToolBarDoubleFilter::columnCombo() const { return d->fields; }
QComboBox* GVToolBarDoubleFilter::operatorCombo() const { return d->operators; }
GVXCurrencyEdit* GVToolBarDoubleFilter::amountEdit() const { return d->amount; }

QString GVToolBarDoubleFilter::filter()
{
    return m_condition;
}

// With the amount 1234567.89 and >= on DOCS.NET the result is (DOCS.NET>=1234567.89).
// QString::number writes a decimal point whatever the locale, as SQL needs.
void GVToolBarDoubleFilter::createFilter()
{
    // Covers the first entry and also -1, the index of a combo box with no selection.
    if (d->operators->currentIndex() <= 0) {
        conditionBuilt(neutralCondition(d->fw));
        return;
    }
    if (d->amount->text().isEmpty()) {
        // The edit's own change signal would rebuild once more in the middle of this rebuild.
        const QSignalBlocker block(d->amount);
        d->amount->setText(QStringLiteral("0"));
    }
    QString column;
    if (GVDbTable* table = unitTable(d->fw)) {
        for (int i = 0; i < table->fieldCount(); ++i) {
            GVDbField* f = table->getField(i);
            // The search stops at the first field with this label, so labels should be unique
            // within the table.
            if (f && f->label() == d->fields->currentText()) {
                column = f->sqlFieldName();
                break;
            }
        }
    }
    // Fifteen significant digits: a money amount up to the editor's maximum keeps every digit.
    conditionBuilt(QStringLiteral("(") + column + d->operators->currentText()
                   + QString::number(d->amount->getValue(), 'g', 15) + QStringLiteral(")"));
}

void GVToolBarDoubleFilter::saveState()
{
    writeState(d->fw, AmountKey, d->amount->getValue());
    writeState(d->fw, FieldKey, d->fields->currentIndex());
    writeState(d->fw, OperatorKey, d->operators->currentIndex());
}

void GVToolBarDoubleFilter::loadState()
{
    if (!restoreStates())
        return;
    d->amount->setValue(readState(d->fw, AmountKey, 0.0).toDouble());
    d->fields->setCurrentIndex(readState(d->fw, FieldKey, 0).toInt());
    d->operators->setCurrentIndex(readState(d->fw, OperatorKey, 0).toInt());
}
