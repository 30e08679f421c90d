#include "gvfindwindow.h"

#include "gvappwindow.h"
#include "gvbusycursor.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gvdeferredboxes.h"
#include "gvmessagebox.h"
#include "gvreferenceerror.h"
#include "gvsearchaction.h"
#include "gvsearchwindow.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlrecord.h"
#include "gvsqlselectcursor.h"
#include "gvsumtoolbar.h"
#include "gvtoolbarfilter.h"
#include "gvtoolbarpagesfilter.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"
#include "gvxscrollview.h"
#include "gvxsplittersave.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QSqlIndex>
#include <QTableWidget>
#include <QToolBar>

#include <utility>

namespace {
// Save name of the list/details splitter, shared by every find window.
const char* const SplitterSaveName = "FindWnidow.";
}

class GVFindWindowPrivate
{
public:
    QMap<QString, QString> fields;
    QPointer<GVUnit> unit;
    QPointer<GVXDataTable> selector;
    int mode = 0;
    // Owned by the selector: it goes with the window's widgets once the window is closed.
    QPointer<GVSqlSelectCursor> cursor;
    QString userFilter;
    QString calledBy;
    int selectorCurrentId = -1;
    QPointer<GVXScrollView> scrollView;
    bool showScrollView = false;
    QPointer<QWidget> splitterWidget;
    QPointer<GVSearchAction> searchAction;
    QPointer<GVToolBarPagesFilter> pagesFilter;
    std::unique_ptr<GVXSplitterSave> splitterSave;
    QPointer<QTableWidget> chosenTable;
    bool refreshPending = false;
    // A change to the list's table announced in the open transaction, the records the
    // transaction saves from this list's edit windows and those it deletes from any list.
    bool changePending = false;
    QVariantList savedIds;
    QVariantList deletedIds;
    QList<GVToolBarFilter*> filters;
    // A delete under way: the window events its write lets through start no second one.
    bool deleting = false;
    bool canDelete = true;
    QString deleteCaption;
    QString deleteText;
};

GVFindWindow::GVFindWindow(QWidget* parent, const char* name, int mode)
    : GVMainWindow(parent, name)
    , d(std::make_unique<GVFindWindowPrivate>())
{
    initPrivate();
    if (GVAppWindow* app = GVAppWindow::get()) {
        connect(app, &GVAppWindow::onChangeData, this, &GVFindWindow::dataChanged);
        connect(app, &GVAppWindow::transactionFinished, this, &GVFindWindow::transactionFinished);
    }
    d->canDelete = true;
    d->deleteCaption = tr("BLAD!");
    d->deleteText = tr("Nie mozna usunac wybranej pozycji!");
    setMode(0);
    setWindowType(QStringLiteral("GVFindWindow"));
    // The mode is only stored: the window's own widgets do not exist yet.
    d->mode = mode;
}

GVFindWindow::~GVFindWindow() = default;

void GVFindWindow::initPrivate()
{
    // The filters and the delete rule outlive a reset of the window's state.
    GVFindWindowPrivate fresh;
    fresh.filters = std::move(d->filters);
    fresh.canDelete = d->canDelete;
    fresh.deleteCaption = std::move(d->deleteCaption);
    fresh.deleteText = std::move(d->deleteText);
    *d = std::move(fresh);
}

// ---- building ----

void GVFindWindow::init()
{
    init(QString(), QString(), false);
}

void GVFindWindow::init(const QString& uiFname)
{
    init(uiFname, QString(), false);
}

void GVFindWindow::init(const QString& uiFname, const QString& jFname)
{
    init(uiFname, jFname, false);
}

void GVFindWindow::init(const QString& uiFname, const QString& jFname, bool showScrollView)
{
    GVMainWindow::init(uiFname, jFname);
    QMainWindow* mw = getQtMainWindow();
    if (mw) {
        d->selector = mw->findChild<GVXDataTable*>(QStringLiteral("selector"));
        d->splitterWidget = mw->findChild<QWidget*>(QStringLiteral("splitter1"));
        d->scrollView = mw->findChild<GVXScrollView*>(QStringLiteral("Scroll_GVXScrollView"));
    }
    setShowScrollView(showScrollView);
    if (d->selector) {
        GVXDataTable* s = d->selector;
        connect(s, qOverload<QSqlRecord*>(&GVXDataTable::currentChanged), this,
                &GVFindWindow::currentRecordChanged);
        connect(s, qOverload<>(&GVXDataTable::selectionChanged), this, &GVFindWindow::onSelectionChanged);
        // In a list of one chosen row the current row is drawn as the chosen one, so it is: a row
        // made current with nothing selected (the list taking the focus) is selected.
        if (QItemSelectionModel* sm = s->selectionModel())
            connect(sm, &QItemSelectionModel::currentRowChanged, this, [s, sm](const QModelIndex& current) {
                if (current.isValid() && !sm->hasSelection()
                    && s->selectionMode() == QAbstractItemView::SingleSelection)
                    sm->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            });
    }
    if (d->unit && d->unit->usePageSplit()
        && GVSettings::readEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0")) != QLatin1String("0")) {
        d->pagesFilter = new GVToolBarPagesFilter(QStringLiteral("100"), this, "pages");
        connect(d->pagesFilter, &GVToolBarFilter::filterChanged, this, &GVFindWindow::changePage);
        // A page is small and bounded: load it whole, so the row count tells the last page.
        if (d->selector)
            d->selector->setFetchAll(true);
    }
    if (QSplitter* splitter = mw ? mw->findChild<QSplitter*>(QStringLiteral("splitter")) : nullptr) {
        d->splitterSave = std::make_unique<GVXSplitterSave>(splitter, QString::fromLatin1(SplitterSaveName));
        d->splitterSave->load();
    }
    if (d->mode == SplitSelect)
        setSplitedSelect(true);
}

void GVFindWindow::setSqlCursor(GVSqlSelectCursor* cursor)
{
    if (!d->selector)
        return;
    if (cursor)
        cursor->setFindWindow(this);
    d->selector->setSqlCursor(cursor, false, true);
    if (GVDbTable* table = cursor ? cursor->dbTable() : nullptr) {
        for (int i = 0; i < table->fieldCount(); ++i) {
            GVDbField* f = table->getField(i);
            if (f && f->showFind() != 0)
                addField(f->sqlFieldName(), f->label(), f->showFind(), f->isHidden(), f->getColWidth(),
                         f->getUnvisible());
        }
    }
    connect(d->selector.data(), qOverload<int, int, int, const QPoint&>(&GVXDataTable::doubleClicked), this,
            &GVFindWindow::rowDoubleClicked, Qt::UniqueConnection);
    connect(d->selector.data(), qOverload<int, int, int, const QPoint&>(&GVXDataTable::clicked), this,
            &GVFindWindow::rowClicked, Qt::UniqueConnection);
    d->cursor = cursor;
}

GVSqlSelectCursor* GVFindWindow::sqlCursor()
{
    return d->selector ? d->selector->sqlCursor() : nullptr;
}

void GVFindWindow::addField(const QString& fieldName, const QString& label, int show_find, bool hidden,
                            int width, bool hidden2)
{
    Q_UNUSED(show_find)
    if (!d->selector)
        return;
    d->fields[label] = fieldName;
    if (hidden)
        return;
    addColumn(fieldName, label, width);
    const int col_num = d->selector->numCols();
    if (col_num < 0)
        GV_FATAL("if (col_num < 0)");
    if (hidden2) {
        d->selector->hideColumn(col_num - 1);
        if (d->chosenTable)
            d->chosenTable->hideColumn(col_num);
    }
}

void GVFindWindow::addColumn(const QString& fieldName, const QString& label, int width)
{
    if (!d->selector)
        return;
    d->selector->addColumn(fieldName, label, width);
    if (d->chosenTable) {
        const int c = d->chosenTable->columnCount();
        d->chosenTable->setColumnCount(c + 1);
        d->chosenTable->setHorizontalHeaderItem(c, new QTableWidgetItem(label.isNull() ? fieldName : label));
        d->chosenTable->setColumnWidth(c, width);
    }
}

void GVFindWindow::addStandardActions()
{
    QMainWindow* mw = getQtMainWindow();
    if (!mw)
        return;
    auto* bar = new QToolBar(mw);
    bar->setObjectName(QStringLiteral("Edycja"));
    bar->setWindowTitle(tr("Edycja"));
    mw->addToolBar(Qt::TopToolBarArea, bar);

    auto makeAction = [&](const char* name, const QString& icon, const QString& text, const QKeySequence& key) {
        auto* a = new QAction(GVMainWindow::icon(icon), text, mw);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        bar->addAction(a);
        return a;
    };
    QAction* editAct = makeAction("fwEditAct", QStringLiteral("icons/edit.png"), tr("Edytuj"),
                                  QKeySequence(tr("Ctrl+E", "edytuj")));
    connect(editAct, &QAction::triggered, this, &GVFindWindow::editObject);
    QAction* newAct = makeAction("fwNewAct", QStringLiteral("icons/filenew.png"), tr("Nowy"),
                                 QKeySequence(tr("Ctrl+N", "nowy")));
    connect(newAct, &QAction::triggered, this, &GVFindWindow::newObject);
    QAction* delAct = makeAction("fwDelAct", QStringLiteral("icons/editdelete.png"), tr("Usuń"),
                                 QKeySequence(tr("Ctrl+D", "usun")));
    connect(delAct, &QAction::triggered, this, &GVFindWindow::deleteObject);
    QAction* refreshAct = makeAction("refreshAct", QStringLiteral("icons/reload.png"), tr("Odśwież"),
                                     QKeySequence(tr("Ctrl+R", "Odswież")));
    connect(refreshAct, &QAction::triggered, this, &GVFindWindow::refreshClicked);

    if (!d->unit)
        GV_FATAL("void GVFindWindow::addStandardActions (); Unit not set!");
    GVAppWindow* app = GVAppWindow::get();
    const QString unitName = d->unit->unitName();
    editAct->setEnabled(app && app->hasAccess(unitName, QStringLiteral("EDIT")));
    newAct->setEnabled(app && app->hasAccess(unitName, QStringLiteral("INSERT")));
    delAct->setEnabled(app && app->hasAccess(unitName, QStringLiteral("DELETE")));
    if (d->unit->getAdvancedSearch()) {
        d->searchAction = new GVSearchAction(mw, d->unit);
        connect(d->searchAction.data(), &QAction::triggered, this, &GVFindWindow::onSearch);
        connect(this, &GVFindWindow::search, d->unit.data(), &GVUnit::onSearch, Qt::UniqueConnection);
        bar->addAction(d->searchAction);
        // The action has just looked the set up; each lookup costs the window a transaction.
        applyDefaultCriteriaSet();
    }

    QAction* exitAct = makeAction("fwExitAct", QStringLiteral("icons/exit.png"), tr("Zamknij"),
                                  QKeySequence(tr("Ctrl+X", "Zamknij")));
    connect(exitAct, &QAction::triggered, this, &GVFindWindow::close);

    if (d->mode == SplitSelect) {
        for (QAction* a : {editAct, newAct, delAct, refreshAct, static_cast<QAction*>(d->searchAction.data())})
            if (a)
                a->setVisible(false);
        GVMainWindow::addToolBar(QStringLiteral("SplitedOK"));
        GVMainWindow::addAction(QStringLiteral("SplitedOK"), QStringLiteral("SplitedOK"),
                                QPixmap(QStringLiteral("icons/plus.png")), tr("Zatwierdź"), QKeySequence(),
                                this, SLOT(onSplittedOKActivated()));
    }
    emit findWindowCreated(this);
}

void GVFindWindow::setMode(int mode)
{
    d->mode = mode;
    if (mode != ChooseVisible)
        return;
    QMainWindow* mw = getQtMainWindow();
    if (!mw)
        return;
    auto* bar = new QToolBar(mw);
    bar->setObjectName(QStringLiteral("multi"));
    bar->setOrientation(Qt::Vertical);
    mw->addToolBar(Qt::RightToolBarArea, bar);
    auto* a = new QAction(GVMainWindow::icon(QStringLiteral("icons/button_ok.png")), tr("Wybierz widoczne"), mw);
    a->setObjectName(QStringLiteral("fwMultiAct"));
    a->setShortcut(QKeySequence(tr("Ctrl+W", "multiselect")));
    bar->addAction(a);
    connect(a, &QAction::triggered, this, &GVFindWindow::multiSelect);
}

int GVFindWindow::getMode() const
{
    return d->mode;
}

// ---- plain accessors ----

QList<GVToolBarFilter*> GVFindWindow::getFilters() const
{
    return d->filters;
}

QMap<QString, QString> GVFindWindow::getFields() const
{
    return d->fields;
}

int GVFindWindow::getFindRowsCount() const
{
    return d->selector ? d->selector->numRows() : -1;
}

void GVFindWindow::setSelector(GVXDataTable* selector)
{
    d->selector = selector;
}

GVXDataTable* GVFindWindow::getSelector() const
{
    return d->selector;
}

void GVFindWindow::setCalledBy(const QString& calledBy)
{
    d->calledBy = calledBy;
}

QString GVFindWindow::getCalledBy() const
{
    return d->calledBy;
}

QString GVFindWindow::getSelectorFilter() const
{
    return d->selector ? d->selector->filter() : QString();
}

int GVFindWindow::getSelectorCurrentId() const
{
    return d->selectorCurrentId;
}

void GVFindWindow::setShowScrollView(bool show)
{
    d->showScrollView = show;
    if (d->scrollView)
        d->scrollView->setVisible(show);
    if (d->splitterWidget)
        d->splitterWidget->setVisible(show);
}

bool GVFindWindow::getShowScrollView() const
{
    return d->showScrollView;
}

GVXScrollView* GVFindWindow::getScrollView() const
{
    return d->scrollView;
}

QWidget* GVFindWindow::getSplitter() const
{
    return d->splitterWidget;
}

void GVFindWindow::updateSearchAction()
{
    if (d->searchAction)
        d->searchAction->update();
}

int GVFindWindow::getCurrentPage() const
{
    return d->pagesFilter ? d->pagesFilter->currentPage() - 1 : 0;
}

void GVFindWindow::setUnit(GVUnit* unit)
{
    d->unit = unit;
    if (unit)
        setUnitName(unit->unitName());
}

GVUnit* GVFindWindow::unit() const
{
    return d->unit;
}

void GVFindWindow::setCanDelete(bool canDelete, QString errorLab, QString errorStr)
{
    d->canDelete = canDelete;
    d->deleteCaption = errorLab;
    d->deleteText = errorStr;
}

bool GVFindWindow::getCanDelete() const
{
    return d->canDelete;
}

QString GVFindWindow::getFilterSetByUser() const
{
    return d->userFilter;
}

void GVFindWindow::searchColumn(const QString& label)
{
    Q_UNUSED(label)
}

void GVFindWindow::sortColumn(const QString& field)
{
    if (d->selector)
        d->selector->setSort(QStringList() << field);
}

void GVFindWindow::setSelectionMulti()
{
    if (d->selector)
        d->selector->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// ---- filters and refresh ----

void GVFindWindow::addFilter(GVToolBarFilter* filter)
{
    if (!filter)
        return;
    d->filters.append(filter);
    connect(filter, &GVToolBarFilter::filterChanged, this, &GVFindWindow::setFindInFieldFilter);
}

QString GVFindWindow::joinedFilters(QVariantList* values) const
{
    QString text;
    for (GVToolBarFilter* f : d->filters) {
        if (f && f->objectName() != QLatin1String("pages")) {
            text += f->filter() + QStringLiteral(" AND ");
            if (values)
                *values += f->filterValues();
        }
    }
    text.chop(5);
    return text;
}

void GVFindWindow::applyFilter(const QString& filter, const QVariantList& values)
{
    // Typed filter values are bound to the placeholders of the filter text, never written into it.
    if (GVSqlSelectCursor* cursor = sqlCursor())
        cursor->setFilterValues(filter, values);
    d->selector->setFilter(filter);
    refresh();
    emit selectorFilterSignal(d->selector ? d->selector->filter() : QString());
}

void GVFindWindow::setFindInFieldFilter()
{
    if (!d->selector)
        return;
    QVariantList values;
    const QString text = joinedFilters(&values);
    if (d->pagesFilter)
        d->pagesFilter->setCurrentPage(1);
    applyFilter(text, values);
}

void GVFindWindow::changePage()
{
    if (!d->pagesFilter || !d->selector)
        return;
    QVariantList values;
    const QString text = joinedFilters(&values);
    applyFilter(text, values);
}

void GVFindWindow::setFindStringInFieldFilter(QString filterString)
{
    if (!d->selector)
        return;
    d->userFilter = filterString;
    applyFilter(filterString);
}

void GVFindWindow::refresh()
{
    if (getClosed() || !d->selector)
        return;
    // A list read inside a write transaction would hold it open while the query runs, and the
    // commit would close the list's cursor under it; it is read again once the transaction ends.
    if (GVAppWindow::isTransactionActive()) {
        d->refreshPending = true;
        return;
    }
    d->refreshPending = false;
    d->selector->refresh();
    emit selectorFilled(d->selector);
}

void GVFindWindow::refreshClicked()
{
    setDefaultCriteriaSet();
    refresh();
}

void GVFindWindow::setDefaultCriteriaSet()
{
    if (!d->searchAction || d->mode != Browse)
        return;
    d->searchAction->update();
    applyDefaultCriteriaSet();
}

// The set the search action last found, its icon telling the same.
void GVFindWindow::applyDefaultCriteriaSet()
{
    if (!d->searchAction || d->mode != Browse)
        return;
    if (GVSqlSelectCursor* c = sqlCursor())
        c->clearAdditionalClauses();
    GVSearchWindow::runDefaultCriteriaSet(this, d->searchAction->defaultSetId());
}

void GVFindWindow::dataChanged(const QString& tableName)
{
    if (getClosed() || !d->selector || !d->cursor)
        return;
    GVDbTable* table = d->cursor->dbTable();
    if (!table || tableName != table->tableName())
        return;
    if (GVAppWindow::isTransactionActive())
        d->changePending = true;
    else
        refresh();
}

void GVFindWindow::recordSaved(int id)
{
    if (id >= 0 && !d->savedIds.contains(QVariant(id)))
        d->savedIds << QVariant(id);
    // Read back now, in the save's transaction: after the commit the reading would start one of
    // its own. The list shows it only once the commit has gone through.
    if (!d->refreshPending && !getClosed() && d->selector && GVAppWindow::isTransactionActive())
        d->selector->readRecordsAhead(d->savedIds);
}

void GVFindWindow::transactionFinished(bool committed)
{
    const bool changed = d->changePending;
    const QVariantList saved = std::exchange(d->savedIds, QVariantList());
    const QVariantList deleted = std::exchange(d->deletedIds, QVariantList());
    d->changePending = false;
    // A closed list shows nothing more; its rows may be gone with its window.
    if (getClosed())
        return;
    const bool mend = committed && changed && !d->refreshPending && !(saved.isEmpty() && deleted.isEmpty());
    // What was read in a refused or rolled-back transaction was never stored.
    if ((!mend || saved.isEmpty()) && d->selector)
        d->selector->forgetRecordsReadAhead();
    if (!d->refreshPending && !changed)
        return;
    // Also after a rollback: the refresh may have been asked for a new filter or sort order.
    if (!mend || !d->selector) {
        refresh();
        return;
    }
    // Only the records this transaction saved from this list or deleted changed its table: those
    // are read back or taken out, not the whole list read again.
    if (!deleted.isEmpty())
        d->selector->removeRecords(deleted);
    if (!saved.isEmpty())
        d->selector->refreshRecords(saved);
    emit selectorFilled(d->selector);
}

void GVFindWindow::addSumToolBar(GVSumToolBar* sum)
{
    if (!sum)
        return;
    connect(this, &GVFindWindow::selectorFilled, sum, &GVSumToolBar::refreshSum);
    connect(this, &GVFindWindow::selectorFilterSignal, sum, &GVSumToolBar::refreshSum);
}

// ---- selection ----

int GVFindWindow::getSelectedId(int* topRow)
{
    if (topRow)
        *topRow = -1;
    GVXDataTable* s = d->selector;
    if (!s || s->numRows() == 0 || s->numSelections() == 0)
        return -1;
    // The row the list shows as chosen: the current one when it is selected, else the first
    // selected one (the current row may have moved on without selecting).
    const QList<int> rows = s->selectedRowList();
    const int current = s->currentRow();
    const int row = rows.contains(current) ? current : rows.value(0, -1);
    int top = s->selection(0).top();
    for (int i = 0; i < s->numSelections(); ++i) {
        const QItemSelectionRange r = s->selection(i);
        if (row >= r.top() && row <= r.bottom()) {
            top = r.top();
            break;
        }
    }
    if (topRow)
        *topRow = top;
    GVSqlSelectCursor* c = s->sqlCursor();
    GVDbTable* table = c ? c->dbTable() : nullptr;
    if (row < 0 || row >= s->numRows() || !table)
        return -1;
    const QVariant id = s->dataModel()->record(row).value(table->tableName() + QStringLiteral(".ID"));
    return id.isValid() && !id.isNull() ? id.toInt() : -1;
}

QList<int> GVFindWindow::getSelectedIds(int idColumn)
{
    QList<int> ids;
    if (!d->selector)
        return ids;
    for (int row : d->selector->selectedRowList()) {
        bool ok = false;
        const int id = d->selector->text(row, idColumn).toInt(&ok, 10);
        if (ok && id != 0 && id != -1)
            ids.append(id);
    }
    return ids;
}

int GVFindWindow::getSelectedIdsNum(int idColumn)
{
    return int(getSelectedIds(idColumn).size());
}

GVSqlRecord* GVFindWindow::getSelectedRecord()
{
    QSqlRecord* rec = d->selector ? d->selector->currentRecord() : nullptr;
    return rec ? new GVSqlRecord(rec) : nullptr;
}

void GVFindWindow::setSelection(int id)
{
    selectId(id, false);
}

void GVFindWindow::selectSavedRecord(int id)
{
    selectId(id, true);
}

void GVFindWindow::selectId(int id, bool loadedOnly)
{
    // An edit window may outlive its list: a closed list has no rows to choose from.
    if (getClosed())
        return;
    GVSqlSelectCursor* c = d->cursor;
    if (!c)
        GV_FATAL("void GVFindWindow::setSelection (int id) : if (!cursor)");
    GVDbTable* table = c->dbTable();
    if (!table)
        GV_FATAL("void GVFindWindow::setSelection (int id) : if (!table)");
    if (!table->findSqlField(table->tableName() + QStringLiteral(".ID")))
        GV_FATAL("There is no ID column in selector.");
    if (GVXDataTable* s = d->selector) {
        const QString idField = table->tableName() + QStringLiteral(".ID");
        if (loadedOnly)
            s->selectLoadedRecord(idField, QVariant(id));
        else
            s->selectRecord(idField, QVariant(id));
    }
    d->selectorCurrentId = id;
    currentRecordChanged(nullptr);
}

void GVFindWindow::currentRecordChanged(QSqlRecord* record)
{
    Q_UNUSED(record)
    emit currentChanged(this, getSelectedId());
}

void GVFindWindow::onSelectionChanged()
{
    emit currentChanged(this, getSelectedId());
}

// ---- records ----

bool GVFindWindow::checkAccess(const QString& action)
{
    GVAppWindow* app = GVAppWindow::get();
    if (app && d->unit && app->hasAccess(d->unit->unitName(), action))
        return true;
    GVMessageBox::warning(getQtMainWindow(), tr("Brak dostępu"),
                          tr("Nie masz uprawnień do edycji dokumentów tego typu!"));
    return false;
}

void GVFindWindow::newObject()
{
    if (!d->unit)
        GV_FATAL("GVFindWindow::newObject, unit not set!");
    // The slot is reachable by name, so it asks for the right itself, not only through the action.
    if (!checkAccess(QStringLiteral("INSERT")))
        return;
    d->unit->showEditWindow(this, -1);
}

void GVFindWindow::editObject()
{
    if (!d->unit)
        GV_FATAL("GVFindWindow::editObject, unit not set!");
    if (!checkAccess(QStringLiteral("EDIT")))
        return;
    // Only "Nowy" creates a record: an edit window opened with no id would insert one on save.
    const int id = getSelectedId();
    if (id < 0) {
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    d->unit->showEditWindow(this, id);
}

void GVFindWindow::deleteObject()
{
    if (!d->unit || d->deleting)
        return;
    const QScopedValueRollback<bool> deleting(d->deleting, true);
    if (!d->unit->canDelete(this))
        return;
    if (!checkAccess(QStringLiteral("DELETE")))
        return;
    const int id = getSelectedId();
    emit beforeRecordDelete(id);
    if (!d->canDelete) {
        GVMessageBox::critical(nullptr, d->deleteCaption, d->deleteText);
        return;
    }
    GVRefCounter<GVSqlCursor> cursor = d->unit->createSqlCursor();
    if (!cursor)
        return;
    if (!cursor->select(QStringLiteral("id=") + QString::number(id), QSqlIndex()) || !cursor->next())
        return;
    const int answer = GVMessageBox::question(getQtMainWindow(), tr("Usuwanie danych"), tr("Usunąć wybrane pozycje?"),
                                              QStringList() << tr("&Tak") << tr("&Nie"), 1, 1);
    if (answer != 0)
        return;
    // The record and its child rows go together or not at all: the cursor's statements join
    // this transaction, and a failure among them makes the stop roll back. What the delete tells
    // comes once the transaction is over.
    GVAppWindow* app = GVAppWindow::get();
    const bool own = app && !GVAppWindow::isTransactionActive();
    bool ok = false;
    bool stillNamed = false;
    bool taken = false;
    {
        GVDeferredBoxes tellAfterwards;
        // Ends before the boxes the delete raised are shown.
        const GVBusyCursor busy;
        if (own)
            GVAppWindow::startTransaction();
        cursor->primeDelete();
        cursor->setTellsStillNamed(false);
        ok = cursor->del(true) > 0;
        stillNamed = !ok && GVReferenceError(cursor->lastError()).kind() == GVReferenceError::StillNamed;
        // Said inside the transaction: the lists change once it is committed, as after a save.
        taken = ok && announceDelete(cursor, id);
        if (own) {
            // The cursor has already told the user why the delete failed; the stop would say it again.
            if (ok)
                ok = app->stopTransaction();
            else
                GVAppWindow::rollbackTransaction();
        }
    }
    // Rows of other tables name the record (another program's save may have come to name it after
    // the check before the question): the register tells who uses it, where it can.
    if (stillNamed && d->unit->canDelete(this))
        GVMessageBox::warning(getQtMainWindow(), tr("Uwaga"),
                              tr("Pozycja jest używana w innych danych i nie może zostać usunięta."));
    if (!ok)
        return;
    emit recordDeleted();
    emit recordDeleted2(id);
    // Without an application window no broadcast or transaction's end comes; a list of another
    // table than the unit's cursor hears none.
    GVDbTable* listTable = d->cursor ? d->cursor->dbTable() : nullptr;
    if (!app && taken)
        transactionFinished(true);
    else if (!app || !listTable || listTable->tableName() != cursor->tableName())
        refresh();
}

bool GVFindWindow::announceDelete(GVSqlCursor* cursor, int id)
{
    const QString table = cursor->tableName();
    const QStringList children = cursor->cascadedTables();
    bool taken = false;
    // Every list of the table takes the record out of its loaded rows; one of a table whose other
    // rows went too, through the cascade, is read again.
    if (!children.contains(table)) {
        // Closed lists wait in the collection for deletion; takeDeleted leaves them alone.
        QList<GVFindWindow*> lists{this};
        if (GVAppWindow* app = GVAppWindow::get())
            for (GVMainWindow* w : *app->getMainWindowCollection())
                if (auto* fw = qobject_cast<GVFindWindow*>(w); fw && fw != this)
                    lists << fw;
        for (GVFindWindow* fw : std::as_const(lists))
            if (fw->takeDeleted(table, id) && fw == this)
                taken = true;
    }
    GVAppWindow::changeData(table);
    for (const QString& t : children)
        if (t != table)
            GVAppWindow::changeData(t);
    return taken;
}

bool GVFindWindow::takeDeleted(const QString& table, int id)
{
    if (getClosed() || !d->selector || !d->cursor)
        return false;
    GVDbTable* t = d->cursor->dbTable();
    if (!t || t->tableName() != table)
        return false;
    d->deletedIds << QVariant(id);
    d->changePending = true;
    return true;
}

// ---- clicks and choosing ----

void GVFindWindow::rowDoubleClicked()
{
    if (!d->selector || !d->selector->currentRecord() || !d->unit)
        return;
    GVAppWindow* app = GVAppWindow::get();
    if (!(app && app->hasAccess(d->unit->unitName(), QStringLiteral("EDIT"))) && d->mode != ChooseOne) {
        GVMessageBox::warning(getQtMainWindow(), tr("Brak dostępu"),
                              tr("Nie masz uprawnień do edycji dokumentów tego typu!"));
        return;
    }
    switch (d->mode) {
    case Browse:
        editObject();
        break;
    case ChooseOne:
        emit currentRecordSelected(getSelectedId());
        close();
        break;
    case SplitSelect: {
        int topRow = -1;
        const int id = getSelectedId(&topRow);
        splitedRewrite(id, topRow);
        break;
    }
    default:
        break;
    }
}

void GVFindWindow::rowClicked()
{
    if (d->mode == ChooseOnClick)
        emit currentRecordSelected(getSelectedId());
}

void GVFindWindow::emitSelectorRowIdByUser(int selectorsRowId)
{
    if (selectorsRowId == -100) {
        if (d->selector && d->selector->currentRecord()) {
            emit currentRecordSelected(getSelectedId());
            close();
        }
    } else if (selectorsRowId >= -1) {
        emit currentRecordSelected(selectorsRowId);
        close();
    }
}

void GVFindWindow::multiSelect()
{
    emit multiSelected(d->selector);
    close();
}

void GVFindWindow::setSplitedSelect(bool on)
{
    if (on)
        splitedSelectOn();
    else
        splitedSelectOff();
}

void GVFindWindow::splitedSelectOn()
{
    QMainWindow* mw = getQtMainWindow();
    QLayout* lay = mw ? mw->findChild<QLayout*>(QStringLiteral("lay1")) : nullptr;
    if (!lay)
        GV_FATAL("");
    if (d->chosenTable)
        return;
    auto* t = new QTableWidget(lay->parentWidget());
    t->setColumnCount(1);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->hideColumn(0);
    lay->addWidget(t);
    d->chosenTable = t;
}

void GVFindWindow::splitedSelectOff()
{
    delete d->chosenTable.data();
}

bool GVFindWindow::getSplitedSelect() const
{
    return d->chosenTable;
}

QTableWidget* GVFindWindow::getSplitedTable() const
{
    return d->chosenTable;
}

void GVFindWindow::splitedRewrite(int id, int row)
{
    QTableWidget* t = d->chosenTable;
    if (!t || !d->selector)
        return;
    const QString idText = QString::number(id);
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == idText)
            return;
    const int r = t->rowCount();
    t->insertRow(r);
    t->setItem(r, 0, new QTableWidgetItem(idText));
    for (int c = 0; c < d->selector->numCols() && c + 1 < t->columnCount(); ++c)
        t->setItem(r, c + 1, new QTableWidgetItem(d->selector->text(row, c)));
}

void GVFindWindow::onSplittedOKActivated()
{
    QList<int> ids;
    if (QTableWidget* t = d->chosenTable) {
        for (int r = 0; r < t->rowCount(); ++r)
            ids.append(t->item(r, 0) ? t->item(r, 0)->text().toInt() : 0);
    }
    emit splitSelected(d->selector, ids);
    close();
}

void GVFindWindow::onSearch()
{
    emit search(this);
}

// ---- closing ----

void GVFindWindow::close()
{
    if (QMainWindow* mw = getQtMainWindow())
        mw->close();
}

void GVFindWindow::onDestroy()
{
    if (d->splitterSave)
        d->splitterSave->save();
    GVMainWindow::onDestroy();
}

void GVFindWindow::closeCleanup()
{
    // Derived find windows keep their list and filters to themselves.
    if (qstrcmp(metaObject()->className(), "GVFindWindow") != 0)
        return;
    setSelector(nullptr);
    if (GVMainWindow* ew = d->unit ? d->unit->checkWindowAlreadyOpened(QStringLiteral("GVEditWindow")) : nullptr)
        QMetaObject::invokeMethod(ew, "setFindWindow", Q_ARG(GVFindWindow*, nullptr));
    for (GVToolBarFilter* f : std::as_const(d->filters))
        if (f)
            f->saveState();
}
