/*
 * Asks the user to choose records in a unit's find window and hands their ids to a receiver
 * through done(). run() connects the receiver, ends older unanswered requests and shows the
 * window; the unit's signals then let the request add its toolbar action and attach itself to the
 * window. A chosen record, the toolbar action or the closing of the window leads to finish(),
 * after which the object deletes itself. Clauses must be added before run(), because they are put
 * on the cursor as soon as the window is ready.
 */
#include "gvunitfwshow.h"
#include "gvfindwindow.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"

#include <QPixmap>
#include <QToolBar>

struct GVUnitFWShow::Private
{
    int selection = -1;
    QStringList from;
    QStringList where;
    QPointer<GVUnit> unit;
    QPointer<GVFindWindow> window;
    // Deletion is deferred, so this flag makes signals that still arrive in between go unanswered.
    bool finished = false;
};

GVUnitFWShow::GVUnitFWShow(QObject* parent, const char* name, int selection, GVUnit* unit)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->selection = selection;
    d->unit = unit;
    if (name)
        setObjectName(QString::fromLatin1(name));
}

GVUnitFWShow::~GVUnitFWShow() = default;

void GVUnitFWShow::run(QObject* receiver, const char* slot)
{
    if (!connect(this, SIGNAL(done(QList<int>)), receiver, slot))
        GV_FATAL("!connect to done signal");
    if (!d->unit)
        GV_FATAL("if (!unit)");
    // An earlier request on the same unit that was never answered would answer this choice too.
    for (GVUnitFWShow* other : d->unit->findChildren<GVUnitFWShow*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != this && !other->d->finished)
            other->finish();
    // Both connections precede showFindWindow(), which can emit these signals before it returns.
    connect(d->unit.data(), &GVUnit::findWindowCreated, this, &GVUnitFWShow::onFindWindowCreated,
            Qt::UniqueConnection);
    connect(d->unit.data(), &GVUnit::findWindowReady, this, &GVUnitFWShow::onFindWindowReady,
            Qt::UniqueConnection);
    // Asks for an ordinary list, so an open one can be reused; onFindWindowReady() sets the
    // choosing mode.
    d->unit->showFindWindow(false, QString(), 0);
}

void GVUnitFWShow::addWhereClause(const QString& clause)
{
    d->where.append(clause);
}

void GVUnitFWShow::addFromClause(const QString& clause)
{
    d->from.append(clause);
}

void GVUnitFWShow::clearClauses()
{
    d->from.clear();
    d->where.clear();
}

void GVUnitFWShow::setClauses(GVSqlSelectCursor* cursor)
{
    if (!cursor)
        return;
    for (const QString& f : std::as_const(d->from))
        cursor->addFromClause(f);
    for (const QString& w : std::as_const(d->where))
        cursor->addWhereClause(w, GVSqlAnd);
}

// Works once: it disconnects itself, so a find window the unit creates later does not get this
// request's toolbar.
void GVUnitFWShow::onFindWindowCreated(GVFindWindow* fw)
{
    Q_UNUSED(fw)
    if (d->unit)
        disconnect(d->unit.data(), &GVUnit::findWindowCreated, this, &GVUnitFWShow::onFindWindowCreated);
    if (!d->unit)
        GV_FATAL("!unit");
    GVFindWindow* w = d->unit->findWindow();
    if (!w)
        GV_FATAL("!FW");
    w->addToolBar(QStringLiteral("SelectionToolbar"));
    w->addAction(QStringLiteral("SelectionToolbar"), QStringLiteral("Select"), QPixmap(QStringLiteral("icons/plus.png")),
                 tr("Wybierz zaznaczone"), QKeySequence(), this, SLOT(onAddPressed()));
}

void GVUnitFWShow::onFindWindowReady(GVFindWindow* fw)
{
    if (d->unit)
        disconnect(d->unit.data(), &GVUnit::findWindowReady, this, &GVUnitFWShow::onFindWindowReady);
    if (!fw)
        GV_FATAL("if (!fw)");
    GVSqlSelectCursor* cur = fw->sqlCursor();
    if (!cur)
        GV_FATAL("if (!cur)");
    d->window = fw;
    // A reused window's cursor may still carry an earlier request's clauses. They go first, and
    // the refresh comes last so that the list is read with the new ones.
    cur->clearAdditionalClauses();
    setClauses(cur);
    fw->refresh();
    fw->setMode(GVFindWindow::ChooseOne);
    connect(fw, &GVFindWindow::currentRecordSelected, this, &GVUnitFWShow::onCurrentRecordSelected,
            Qt::UniqueConnection);
    connect(fw, &GVMainWindow::closed, this, &GVUnitFWShow::onFindWindowClosed, Qt::UniqueConnection);
    fw->setSelection(d->selection);
    // Only some window classes have this signal; a connection by name to a missing one would fail
    // with a Qt warning.
    if (fw->metaObject()->indexOfSignal("addClicked()") >= 0)
        connect(fw, SIGNAL(addClicked()), this, SLOT(onAddPressed()), Qt::UniqueConnection);
}

void GVUnitFWShow::onCurrentRecordSelected(int id)
{
    if (d->finished)
        return;
    emit done(QList<int>() << id);
    finish();
}

void GVUnitFWShow::onAddPressed()
{
    if (d->finished)
        return;
    if (!d->unit)
        GV_FATAL("!unit");
    GVFindWindow* fw = d->window ? d->window.data() : d->unit->findWindow();
    if (!fw)
        GV_FATAL("!FW");
    const QList<int> ids = fw->getSelectedIds(0);
    emit done(ids);
    if (QObject* bar = fw->getToolBar(QStringLiteral("SelectionToolbar")))
        bar->deleteLater();
    // Comes before closeNow(): once disconnected, the window's closed signal cannot be taken for
    // closing without a choice.
    finish();
    fw->closeNow();
}

void GVUnitFWShow::onFindWindowClosed()
{
    // Closing without a choice answers nobody; the request has nothing left to wait for.
    if (!d->finished)
        emit closedWithoutChoice();
    finish();
}

void GVUnitFWShow::finish()
{
    // Deferred: the window's signal that brought us here may still have other receivers.
    d->finished = true;
    if (d->window)
        disconnect(d->window.data(), nullptr, this, nullptr);
    deleteLater();
}
