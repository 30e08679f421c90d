/*
 * Shows column totals in read-only boxes at the bottom of a find window's main window. The
 * constructor builds a label and a box for each usable map entry; refreshSum later fills the boxes
 * with what findSum gets from the database for the list's current cursor and filter. The two steps
 * meet through the box's object name, which is the summed field's name.
 */
#include "gvsumtoolbar.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvsqlselectcursor.h"
#include "gvxdatatable.h"
#include "gvxlabel.h"
#include "gvxlineedit.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

struct GVSumToolBar::Private
{
    QMap<QString, QStringList> sums;
    GVDbTable* table = nullptr;
    // Becomes null when the window is destroyed, so a late refreshSum shows zero sums instead of
    // following a dangling pointer.
    QPointer<GVFindWindow> findWindow;
};

GVSumToolBar::GVSumToolBar(QMap<QString, QStringList> sums, GVDbTable* table, GVFindWindow* fw, const char* name)
    : QToolBar(fw ? fw->getQtMainWindow() : nullptr)
    , d(std::make_unique<Private>())
{
    d->sums = sums;
    d->table = table;
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Reads d->sums only, so it can run before findWindow is set. It computes no sums; that waits
    // for refreshSum.
    createDesign();
    d->findWindow = fw;
    if (QMainWindow* mw = fw ? fw->getQtMainWindow() : nullptr)
        mw->addToolBar(Qt::BottomToolBarArea, this);
}

GVSumToolBar::~GVSumToolBar() = default;

void GVSumToolBar::createDesign()
{
    for (auto it = d->sums.cbegin(); it != d->sums.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        addWidget(new GVXLabel(it.value().at(0), this));
        auto* box = new GVXLineEdit(this);
        // refreshSum finds the box by this name and findChild returns a single match, so a field
        // should appear in one entry only.
        box->setObjectName(it.value().at(1));
        box->setAlignment(Qt::AlignRight);
        box->setReadOnly(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, QColor(255, 0, 0));
        box->setPalette(pal);
        addWidget(box);
    }
}

void GVSumToolBar::refreshSum()
{
    GVXDataTable* selector = d->findWindow ? d->findWindow->getSelector() : nullptr;
    for (auto it = d->sums.cbegin(); it != d->sums.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QString field = it.value().at(1);
        auto* box = findChild<QLineEdit*>(field);
        if (!box)
            continue;
        box->setText(GVXDataTable::amountText(findSum(field, selector)));
    }
}

// Returns 0.0 for a true zero and also when no sum can be made: no table or cursor, no matching
// field that is shown, an empty statement or a failed query.
double GVSumToolBar::findSum(const QString& fieldName, GVXDataTable* selector)
{
    GVSqlSelectCursor* cursor = selector ? selector->sqlCursor() : nullptr;
    if (!d->table || !cursor)
        return 0.0;
    GVDbField* field = nullptr;
    for (int i = 0; i < d->table->fieldCount() && !field; ++i) {
        GVDbField* f = d->table->getField(i);
        if (f && f->showFind() != 0 && !f->isHidden() && f->fieldName() == fieldName)
            field = f;
    }
    if (!field)
        return 0.0;
    // Summed by the database over the list's whole result: the list itself holds only the rows
    // fetched so far (or one page).
    const QString sql = cursor->buildAggregateStatement(QStringLiteral("SUM(") + field->sqlFieldName()
                                                            + QLatin1Char(')'),
                                                        selector->filter());
    if (sql.isEmpty())
        return 0.0;
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    q.prepare(sql);
    // The values fill the statement's placeholders by position, so they have to come from the same
    // filter that built it.
    for (const QVariant& v : cursor->filterValues(selector->filter()))
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        GV_TRACE(QStringLiteral("sum failed : ") + q.lastError().text());
        return 0.0;
    }
    return q.value(0).toDouble();
}
