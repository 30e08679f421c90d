/*
 * Limits the list to a date range on a column that the user picks from a combo box. The
 * constructor fills the combo box and both date editors, restores stored values, then connects
 * these widgets to createFilter and calls it once. createFilter looks up the column behind the
 * chosen label and passes the finished text to the base class, from where filter() returns it.
 */
#include "gvtoolbarcombodatefilter.h"

#include "gvappwindow.h"
#include "gvfindwindow.h"
#include "gvxdateedit.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace {
const QString ComboKey = QStringLiteral(":COMBODATEFILTER");
const QString FromKey = QStringLiteral(":COMBODATEFILTER_FROM");
const QString ToKey = QStringLiteral(":COMBODATEFILTER_TO");

// Keeps an empty date literal out of the SQL: an invalid date is replaced by the system date in
// the condition, while the editor itself stays as it is.
QString isoOrWorkingDate(const QDate& date)
{
    return (date.isValid() ? date : GVAppWindow::getSystemDate()).toString(Qt::ISODate);
}
}

struct GVToolBarComboDateFilter::Private
{
    QPointer<GVFindWindow> fw;
    QComboBox* combo = nullptr;
    GVXDateEdit* from = nullptr;
    GVXDateEdit* to = nullptr;
};

GVToolBarComboDateFilter::GVToolBarComboDateFilter(const QString& name, GVFindWindow* fw, const QStringList& labels,
                                                   const QDate& from, const QDate& to, const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    d->fw = fw;
    addWidget(new QLabel(tr("Data: "), this));
    d->combo = new QComboBox(this);
    // Either kind of label is resolved by columnReference later, so labels from the caller have to
    // be keys of getFields() too.
    d->combo->addItems(labels.isEmpty() ? columnsOfType(fw, QStringLiteral("DATE")) : labels);
    addWidget(d->combo);
    addWidget(new QLabel(tr("Od:"), this));
    d->from = new GVXDateEdit(this);
    d->from->setDate(from);
    addWidget(d->from);
    addWidget(new QLabel(tr("Do:"), this));
    d->to = new GVXDateEdit(this);
    d->to->setDate(to);
    addWidget(d->to);
    // With restoring on, the range from the arguments is replaced by the stored one; the defaults
    // for missing entries are a month either side of the system date.
    loadState();
    connect(d->from, &GVXDateEdit::dateChanged, this, &GVToolBarComboDateFilter::createFilter);
    connect(d->to, &GVXDateEdit::dateChanged, this, &GVToolBarComboDateFilter::createFilter);
    connect(d->combo, qOverload<int>(&QComboBox::activated), this, &GVToolBarComboDateFilter::createFilter);
    createFilter();
}

GVToolBarComboDateFilter::~GVToolBarComboDateFilter() = default;

QComboBox* GVToolBarComboDateFilter::columnCombo() const { return d->combo; }
GVXDateEdit* GVToolBarComboDateFilter::fromEdit() const { return d->from; }
GVXDateEdit* GVToolBarComboDateFilter::toEdit() const { return d->to; }

QString GVToolBarComboDateFilter::filter()
{
    return m_condition;
}

void GVToolBarComboDateFilter::createFilter()
{
    const QString ref = columnReference(d->fw, d->combo->currentText());
    conditionBuilt(QStringLiteral("(( ") + ref + QStringLiteral(" >=' ") + isoOrWorkingDate(d->from->date())
                   + QStringLiteral("' ) AND ( ") + ref + QStringLiteral("<='") + isoOrWorkingDate(d->to->date())
                   + QStringLiteral("' ))"));
}

void GVToolBarComboDateFilter::saveState()
{
    const QDate from = d->from->date();
    const QDate to = d->to->date();
    // The index is stored, not the label, so a changed order of labels makes an old state select
    // another column.
    writeState(d->fw, ComboKey, d->combo->currentIndex());
    writeState(d->fw, FromKey, from.isValid() ? from.toString(Qt::ISODate) : QString());
    writeState(d->fw, ToKey, to.isValid() ? to.toString(Qt::ISODate) : QString());
}

void GVToolBarComboDateFilter::loadState()
{
    if (!restoreStates())
        return;
    const QDate today = GVAppWindow::getSystemDate();
    d->combo->setCurrentIndex(readState(d->fw, ComboKey, 0).toInt());
    // addMonths keeps within the length of the month: one month back from 31 March is the last day
    // of February.
    const QString from = readState(d->fw, FromKey, today.addMonths(-1).toString(Qt::ISODate)).toString();
    const QString to = readState(d->fw, ToKey, today.addMonths(1).toString(Qt::ISODate)).toString();
    d->from->setDate(QDate::fromString(from, Qt::ISODate));
    d->to->setDate(QDate::fromString(to, Qt::ISODate));
}
