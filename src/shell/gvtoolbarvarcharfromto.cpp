#include "gvtoolbarvarcharfromto.h"

#include "gvfindwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {
const QString FromKey = QStringLiteral(":VARCHARFROM");
const QString ToKey = QStringLiteral(":VARCHARTO");
const QString ComboKey = QStringLiteral(":VARCHARFROMTO_COMBO");
}

struct GVToolBarVarcharFromTo::Private
{
    QPointer<GVFindWindow> fw;
    QComboBox* combo = nullptr;
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    QString where;
    QString lower;
    QString upper;
    bool ready = false;
};

GVToolBarVarcharFromTo::GVToolBarVarcharFromTo(const QString& name, GVFindWindow* fw, const QStringList& labels,
                                               const QString& whereClause, const QString& lowerDefault,
                                               const QString& upperDefault, const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    d->fw = fw;
    d->where = whereClause;
    d->lower = lowerDefault;
    d->upper = upperDefault;
    addWidget(new QLabel(tr("Wartość: "), this));
    d->combo = new QComboBox(this);
    d->combo->addItems(labels.isEmpty() ? columnsOfType(fw, QStringLiteral("VARCHAR")) : labels);
    addWidget(d->combo);
    addWidget(new QLabel(tr("od: "), this));
    d->from = new QLineEdit(this);
    addWidget(d->from);
    addWidget(new QLabel(tr("do: "), this));
    d->to = new QLineEdit(this);
    addWidget(d->to);
    loadState();
    connect(d->combo, qOverload<int>(&QComboBox::activated), this, &GVToolBarVarcharFromTo::createFilter);
    connect(d->from, &QLineEdit::textChanged, this, &GVToolBarVarcharFromTo::createFilter);
    connect(d->to, &QLineEdit::textChanged, this, &GVToolBarVarcharFromTo::createFilter);
    createFilter();
    d->ready = true;
}

GVToolBarVarcharFromTo::~GVToolBarVarcharFromTo() = default;

QComboBox* GVToolBarVarcharFromTo::columnCombo() const { return d->combo; }
QLineEdit* GVToolBarVarcharFromTo::fromEdit() const { return d->from; }
QLineEdit* GVToolBarVarcharFromTo::toEdit() const { return d->to; }

QString GVToolBarVarcharFromTo::filter()
{
    return m_condition;
}

QString GVToolBarVarcharFromTo::getWhereClause()
{
    return d->where;
}

void GVToolBarVarcharFromTo::setWhereClause(QString clause)
{
    d->where = clause;
}

void GVToolBarVarcharFromTo::createFilter()
{
    const QString ref = columnReference(d->fw, d->combo->currentText());
    const QString low = quoteTyped(d->from->text().isEmpty() ? d->lower : d->from->text());
    const QString high = quoteTyped(d->to->text().isEmpty() ? d->upper : d->to->text());
    const QString extra = d->where.isEmpty() ? QString() : QStringLiteral(" AND ") + d->where + QLatin1Char(' ');
    // Both sides upper-cased by the database, which knows the Polish letters.
    conditionBuilt(QStringLiteral("(UPPER(") + ref + QStringLiteral(") >= UPPER('") + low
                   + QStringLiteral("')  AND UPPER(") + ref + QStringLiteral(") <= UPPER('") + high
                   + QStringLiteral("') ") + extra + QStringLiteral(" )"));
}

void GVToolBarVarcharFromTo::clearFilter()
{
    if (!d->ready)
        return;
    const QSignalBlocker blockFrom(d->from);
    const QSignalBlocker blockTo(d->to);
    d->from->clear();
    d->to->clear();
    createFilter();
}

void GVToolBarVarcharFromTo::saveState()
{
    writeState(d->fw, FromKey, d->from->text());
    writeState(d->fw, ToKey, d->to->text());
    writeState(d->fw, ComboKey, d->combo->currentIndex());
}

void GVToolBarVarcharFromTo::loadState()
{
    if (!restoreStates())
        return;
    d->from->setText(readState(d->fw, FromKey, QString()).toString());
    d->to->setText(readState(d->fw, ToKey, QString()).toString());
    d->combo->setCurrentIndex(readState(d->fw, ComboKey, 0).toInt());
}
