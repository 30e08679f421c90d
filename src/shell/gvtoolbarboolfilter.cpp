/*
 * Turns a three-state check box into an SQL condition on a 0/1 column. The constructor restores
 * the stored state, connects the box and builds the first condition; after that each state change
 * runs createFilter, which picks the caption and hands the condition to the base class. filter()
 * only returns the condition kept there.
 */
#include "gvtoolbarboolfilter.h"

#include "gvfindwindow.h"

#include <QCheckBox>
#include <QPointer>

namespace {
const QString BoolKey = QStringLiteral(":BOOLFILTER");
}

struct GVToolBarBoolFilter::Private
{
    QPointer<GVFindWindow> fw;
    QCheckBox* box = nullptr;
    QString checkedText;
    QString uncheckedText;
    QString partialText;
    // When false, the box still changes its caption but the condition stays the neutral one.
    bool active = true;
};

GVToolBarBoolFilter::GVToolBarBoolFilter(const QString& name, const QString& column, GVFindWindow* fw,
                                         const QString& checkedText, const QString& uncheckedText,
                                         const QString& partialText, const char* objectName, bool active)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    m_column = column;
    d->fw = fw;
    d->checkedText = checkedText;
    d->uncheckedText = uncheckedText;
    d->partialText = partialText;
    d->active = active;
    d->box = new QCheckBox(checkedText, this);
    d->box->setTristate(true);
    d->box->setCheckState(Qt::Checked);
    addWidget(d->box);
    // Runs before the connect, so restoring builds nothing by itself and createFilter below makes
    // the first condition from the final state.
    loadState();
    connect(d->box, &QCheckBox::stateChanged, this, &GVToolBarBoolFilter::createFilter);
    createFilter();
}

GVToolBarBoolFilter::~GVToolBarBoolFilter() = default;

QCheckBox* GVToolBarBoolFilter::checkBox() const { return d->box; }

QString GVToolBarBoolFilter::filter()
{
    return m_condition;
}

// The number doubles as the column value to look for: 1 and 0 are compared as they are, while 2
// stands for both. With column DOCS.PAID an unchecked box gives (DOCS.PAID=1) and a partial one
// (DOCS.PAID=0).
int GVToolBarBoolFilter::getSelectionNumber()
{
    switch (d->box->checkState()) {
    case Qt::Checked: return 2;
    case Qt::Unchecked: return 1;
    default: return 0;
    }
}

void GVToolBarBoolFilter::createFilter()
{
    const int n = getSelectionNumber();
    d->box->setText(n == 2 ? d->checkedText : n == 1 ? d->uncheckedText : d->partialText);
    QString condition;
    if (!d->active)
        condition = neutralCondition(d->fw);
    else if (n == 2)
        condition = QStringLiteral("(") + m_column + QStringLiteral("=0 OR ") + m_column + QStringLiteral("=1)");
    else
        condition = QStringLiteral("(") + m_column + QLatin1Char('=') + QString::number(n) + QLatin1Char(')');
    conditionBuilt(condition);
}

void GVToolBarBoolFilter::saveState()
{
    writeState(d->fw, BoolKey, d->box->checkState() != Qt::Unchecked);
}

void GVToolBarBoolFilter::loadState()
{
    if (!restoreStates())
        return;
    d->box->setCheckState(readState(d->fw, BoolKey, true).toBool() ? Qt::Checked : Qt::Unchecked);
}
