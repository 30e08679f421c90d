#include "gvunitfwshow.h"
#include "gvfindwindow.h"
#include "gvsqlselectcursor.h"
#include "gvunit.h"

#include <QPixmap>
#include <QToolBar>

GVUnitFWShow::GVUnitFWShow(QObject* parent, const char* name, int selection, GVUnit* unit)
    : QObject(parent)
    , m_selection(selection)
    , m_unit(unit)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

GVUnitFWShow::~GVUnitFWShow() = default;

void GVUnitFWShow::run(QObject* receiver, const char* slot)
{
    if (!connect(this, SIGNAL(done(QList<int>)), receiver, slot))
        GV_FATAL("!connect to done signal");
    if (!m_unit)
        GV_FATAL("if (!unit)");
    // An earlier request on the same unit that was never answered would answer this choice too.
    for (GVUnitFWShow* other : m_unit->findChildren<GVUnitFWShow*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != this && !other->m_finished)
            other->finish();
    connect(m_unit.data(), &GVUnit::findWindowCreated, this, &GVUnitFWShow::onFindWindowCreated,
            Qt::UniqueConnection);
    connect(m_unit.data(), &GVUnit::findWindowReady, this, &GVUnitFWShow::onFindWindowReady,
            Qt::UniqueConnection);
    m_unit->showFindWindow(false, QString(), 0);
}

void GVUnitFWShow::addWhereClause(const QString& clause)
{
    m_where.append(clause);
}

void GVUnitFWShow::addFromClause(const QString& clause)
{
    m_from.append(clause);
}

void GVUnitFWShow::clearClauses()
{
    m_from.clear();
    m_where.clear();
}

void GVUnitFWShow::setClauses(GVSqlSelectCursor* cursor)
{
    if (!cursor)
        return;
    for (const QString& f : std::as_const(m_from))
        cursor->addFromClause(f);
    for (const QString& w : std::as_const(m_where))
        cursor->addWhereClause(w, GVSqlAnd);
}

void GVUnitFWShow::onFindWindowCreated(GVFindWindow* fw)
{
    Q_UNUSED(fw)
    if (m_unit)
        disconnect(m_unit.data(), &GVUnit::findWindowCreated, this, &GVUnitFWShow::onFindWindowCreated);
    if (!m_unit)
        GV_FATAL("!unit");
    GVFindWindow* w = m_unit->findWindow();
    if (!w)
        GV_FATAL("!FW");
    w->addToolBar(QStringLiteral("SelectionToolbar"));
    w->addAction(QStringLiteral("SelectionToolbar"), QStringLiteral("Select"), QPixmap(QStringLiteral("icons/plus.png")),
                 tr("Wybierz zaznaczone"), QKeySequence(), this, SLOT(onAddPressed()));
}

void GVUnitFWShow::onFindWindowReady(GVFindWindow* fw)
{
    if (m_unit)
        disconnect(m_unit.data(), &GVUnit::findWindowReady, this, &GVUnitFWShow::onFindWindowReady);
    if (!fw)
        GV_FATAL("if (!fw)");
    GVSqlSelectCursor* cur = fw->sqlCursor();
    if (!cur)
        GV_FATAL("if (!cur)");
    m_window = fw;
    cur->clearAdditionalClauses();
    setClauses(cur);
    fw->refresh();
    fw->setMode(GVFindWindow::ChooseOne);
    connect(fw, &GVFindWindow::currentRecordSelected, this, &GVUnitFWShow::onCurrentRecordSelected,
            Qt::UniqueConnection);
    connect(fw, &GVMainWindow::closed, this, &GVUnitFWShow::onFindWindowClosed, Qt::UniqueConnection);
    fw->setSelection(m_selection);
    if (fw->metaObject()->indexOfSignal("addClicked()") >= 0)
        connect(fw, SIGNAL(addClicked()), this, SLOT(onAddPressed()), Qt::UniqueConnection);
}

void GVUnitFWShow::onCurrentRecordSelected(int id)
{
    if (m_finished)
        return;
    emit done(QList<int>() << id);
    finish();
}

void GVUnitFWShow::onAddPressed()
{
    if (m_finished)
        return;
    if (!m_unit)
        GV_FATAL("!unit");
    GVFindWindow* fw = m_window ? m_window.data() : m_unit->findWindow();
    if (!fw)
        GV_FATAL("!FW");
    const QList<int> ids = fw->getSelectedIds(0);
    emit done(ids);
    if (QObject* bar = fw->getToolBar(QStringLiteral("SelectionToolbar")))
        bar->deleteLater();
    finish();
    fw->closeNow();
}

void GVUnitFWShow::onFindWindowClosed()
{
    // Closing without a choice answers nobody; the request has nothing left to wait for.
    if (!m_finished)
        emit closedWithoutChoice();
    finish();
}

void GVUnitFWShow::finish()
{
    // Deferred: the window's signal that brought us here may still have other receivers.
    m_finished = true;
    if (m_window)
        disconnect(m_window.data(), nullptr, this, nullptr);
    deleteLater();
}
