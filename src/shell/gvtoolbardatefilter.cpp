/*
 * Limits the list to a date range on one column fixed by the caller. The constructor sets up both
 * editors, restores stored dates, connects the editors and builds the first condition; a later
 * date change runs createFilter again. The base class keeps the result, and filter() returns it
 * without rebuilding.
 */
#include "gvtoolbardatefilter.h"

#include "gvappwindow.h"
#include "gvfindwindow.h"
#include "gvxdateedit.h"

#include <QLabel>
#include <QPointer>

namespace {
const QString FromKey = QStringLiteral(":DATEFILTER_FROM");
const QString ToKey = QStringLiteral(":DATEFILTER_TO");

// Lets createFilter work with an editor that holds no valid date: the system date then serves as
// that end of the range.
QString isoOrWorkingDate(const QDate& date)
{
    return (date.isValid() ? date : GVAppWindow::getSystemDate()).toString(Qt::ISODate);
}
}

struct GVToolBarDateFilter::Private
{
    QPointer<GVFindWindow> fw;
    GVXDateEdit* from = nullptr;
    GVXDateEdit* to = nullptr;
};

GVToolBarDateFilter::GVToolBarDateFilter(const QString& name, const QString& column, GVFindWindow* fw,
                                         const QString& caption, const QDate& from, const QDate& to,
                                         const char* objectName)
    : GVToolBarFilter(fw ? fw->getQtMainWindow() : nullptr, objectName)
    , d(std::make_unique<Private>())
{
    m_name = name;
    m_column = column;
    d->fw = fw;
    // The caption serves as the translation key; tr returns it unchanged when no translation is
    // found.
    addWidget(new QLabel(tr(caption.toUtf8().constData()), this));
    addWidget(new QLabel(tr("Od:"), this));
    d->from = new GVXDateEdit(this);
    d->from->setDate(from);
    addWidget(d->from);
    addWidget(new QLabel(tr("Do:"), this));
    d->to = new GVXDateEdit(this);
    d->to->setDate(to);
    addWidget(d->to);
    // Comes after setDate, so restored dates win over the arguments, and before the connects, so
    // the condition is built once and not once per editor.
    loadState();
    connect(d->from, &GVXDateEdit::dateChanged, this, &GVToolBarDateFilter::createFilter);
    connect(d->to, &GVXDateEdit::dateChanged, this, &GVToolBarDateFilter::createFilter);
    createFilter();
}

GVToolBarDateFilter::~GVToolBarDateFilter() = default;

GVXDateEdit* GVToolBarDateFilter::fromEdit() const { return d->from; }
GVXDateEdit* GVToolBarDateFilter::toEdit() const { return d->to; }

QString GVToolBarDateFilter::filter()
{
    return m_condition;
}

void GVToolBarDateFilter::createFilter()
{
    // Both ends belong to the range: with 1 and 31 January in the editors, a DATE column matches
    // on either day.
    conditionBuilt(QStringLiteral("(") + m_column + QStringLiteral(">='") + isoOrWorkingDate(d->from->date())
                   + QStringLiteral("' AND ") + m_column + QStringLiteral("<='") + isoOrWorkingDate(d->to->date())
                   + QStringLiteral("')"));
}

void GVToolBarDateFilter::saveState()
{
    const QDate from = d->from->date();
    const QDate to = d->to->date();
    writeState(d->fw, FromKey, from.isValid() ? from.toString(Qt::ISODate) : QString());
    writeState(d->fw, ToKey, to.isValid() ? to.toString(Qt::ISODate) : QString());
}

void GVToolBarDateFilter::loadState()
{
    if (!restoreStates())
        return;
    const QDate today = GVAppWindow::getSystemDate();
    // The defaults span two months around the system date: on 15 May they are 15 April and 15
    // June.
    const QString from = readState(d->fw, FromKey, today.addMonths(-1).toString(Qt::ISODate)).toString();
    const QString to = readState(d->fw, ToKey, today.addMonths(1).toString(Qt::ISODate)).toString();
    d->from->setDate(QDate::fromString(from, Qt::ISODate));
    d->to->setDate(QDate::fromString(to, Qt::ISODate));
}
