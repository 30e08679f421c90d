/*
 * Keeps a unit's description (table, forms, menus, permissions) and opens its windows. Showing a
 * window starts with a search of the application's window collection for one of the same type and
 * unit; a match is brought to the front, otherwise a new window is built, with virtual hooks
 * called at fixed steps for derived units. Edits reach the unit through the changeValue signals of
 * its table's fields, are matched to a watched edit window and go out again as formChanged(). The
 * current edit window is shared state: saving, version refresh and change tracking all work on it.
 */
#include "gvunit.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvmainwindow.h"
#include "gvmessagebox.h"
#include "gvpropwindow.h"
#include "gvsearchwindow.h"
#include "gvsettings.h"
#include "gvsettingswindow.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvunitfwshow.h"
#include "gvunitmanager.h"
#include "gvxdatatable.h"
#include "node.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>

// State behind GVUnit's accessors. Windows and menus are held in QPointers, which turn null when
// Qt deletes the object; the two table pointers are plain and are not deleted here.
class GVUnitPrivate
{
public:
    QString unitName;
    QString label;
    QString tableName;
    GVDbTable* dbTable = nullptr;
    QPointer<GVAppWindow> appWindow;
    QString uiForm;
    QString propUiForm;
    QString propUiWindow;
    QString settingsForm;
    GVDbTable* settingsTable = nullptr;
    // Starting set: addPermission() appends to these four, and duplicates are not filtered out.
    QStringList permissions{QStringLiteral("BROWSE"), QStringLiteral("EDIT"), QStringLiteral("DELETE"),
                            QStringLiteral("INSERT")};
    QStringList children;
    QStringList aliases;
    QPointer<QMenu> menu;
    QPointer<QMenu> popupMenu;
    bool showPopupMenu = false;
    // Owned here; setSearchRoot() replaces or releases it.
    std::unique_ptr<Node> searchRoot;
    bool advancedSearch = false;
    GVUnit::GVDetailsType details = GVUnit::Plain;
    bool usePageSplit = true;
    bool multiSelect = false;
    QString saveChangesMonit;
    QString additionalInfo;
    // Raised by markFormChanged() and lowered when showEditWindow() or showPropWindow() is about
    // to build a new window.
    bool formChanged = false;
    bool isProp = false;
    // The current edit window, the one emitRecordSaved() and updateVersion() act on even when
    // several are open.
    QPointer<GVEditWindow> editWindow;
    QPointer<GVFindWindow> findWindow;
    // Edit windows whose forms' edits count as changes of their records.
    QList<QPointer<GVEditWindow>> watchedWindows;
    // The window the change being announced belongs to, while formChanged() is emitted.
    bool announcing = false;
    // Null during an announcement means that the change concerns every window.
    QPointer<GVEditWindow> changedWindow;
};

GVUnit::GVUnit() : QObject(nullptr), d(std::make_unique<GVUnitPrivate>())
{
}

GVUnit::~GVUnit() = default;

// A null app makes no connection, so no createSettingsWindow signal leads to a settings page for
// this unit; the result is 0 either way.
int GVUnit::initUnit(GVAppWindow* app)
{
    d->appWindow = app;
    GVAppWindow::set(app);
    if (app)
        connect(app, SIGNAL(createSettingsWindow(GVSettingsWindow*)), this,
                SLOT(addSettingsForm(GVSettingsWindow*)));
    return 0;
}

// ---- plain accessors ----

void GVUnit::setUnitName(const QString& v) { d->unitName = v; }
QString GVUnit::unitName() const { return d->unitName; }
void GVUnit::setLabel(const QString& label) { d->label = label; }
QString GVUnit::label() const { return d->label; }
void GVUnit::setTableName(const QString& name) { d->tableName = name; }
QString GVUnit::tableName() const { return d->tableName; }
void GVUnit::setDbTable(GVDbTable* v) { d->dbTable = v; }
GVDbTable* GVUnit::dbTable() const { return d->dbTable; }
GVAppWindow* GVUnit::appWindow() const { return d->appWindow; }
void GVUnit::setUiForm(const QString& v) { d->uiForm = v; }
QString GVUnit::uiForm() const { return d->uiForm; }
void GVUnit::setPropUiForm(const QString& v) { d->propUiForm = v; }
QString GVUnit::propUiForm() const { return d->propUiForm; }
void GVUnit::setPropUiWindow(QString file) { d->propUiWindow = file; }
QString GVUnit::propUiWindow() const { return d->propUiWindow; }
void GVUnit::setSettingsForm(QString file) { d->settingsForm = file; }
QString GVUnit::settingsForm() const { return d->settingsForm; }
void GVUnit::setSettingsTable(GVDbTable* table) { d->settingsTable = table; }
GVDbTable* GVUnit::settingsTable() const { return d->settingsTable; }
void GVUnit::addPermission(QString permission) { d->permissions.append(permission); }
QStringList GVUnit::getPermissions() const { return d->permissions; }
void GVUnit::registerChild(QString child) { d->children.append(child); }
QStringList GVUnit::getChildren() const { return d->children; }
void GVUnit::addAlias(const QString& alias) { d->aliases.append(alias); }
QStringList GVUnit::getAliases() const { return d->aliases; }
void GVUnit::setMenu(QMenu* menu) { d->menu = menu; }
QMenu* GVUnit::getMenu() const { return d->menu; }
void GVUnit::setShowPopupMenu(bool can) { d->showPopupMenu = can; }
bool GVUnit::canShowPopupMenu() const { return d->showPopupMenu; }
void GVUnit::setAdvancedSearch(bool on) { d->advancedSearch = on; }
bool GVUnit::getAdvancedSearch() const { return d->advancedSearch; }
void GVUnit::setUsePageSplit(bool on) { d->usePageSplit = on; }
bool GVUnit::usePageSplit() const { return d->usePageSplit; }
void GVUnit::setMultiSelect(bool on) { d->multiSelect = on; }
bool GVUnit::getMultiSelect() const { return d->multiSelect; }
void GVUnit::setSaveChangesMonit(const QString& text) { d->saveChangesMonit = text; }
QString GVUnit::getSaveChangesMonit() const { return d->saveChangesMonit; }
void GVUnit::setAdditionalInfo(const QString& info) { d->additionalInfo = info; }
QString GVUnit::getAdditionalInfo() const { return d->additionalInfo; }
void GVUnit::setFormChanged(bool changed) { d->formChanged = changed; }
bool GVUnit::isFormChanged() const { return d->formChanged; }
void GVUnit::setIsProp(bool prop) { d->isProp = prop; }
bool GVUnit::getIsProp() const { return d->isProp; }
void GVUnit::setEditWindow(GVEditWindow* ew) { d->editWindow = ew; }
GVEditWindow* GVUnit::editWindow() const { return d->editWindow; }
GVFindWindow* GVUnit::findWindow() const { return d->findWindow; }
void GVUnit::setFindWindowDetails(GVUnit::GVDetailsType details) { d->details = details; }
GVUnit::GVDetailsType GVUnit::getFindWindowDetails() const { return d->details; }

// Giving a menu also switches it on, even after setShowPopupMenu(false), so a unit that wants to
// hold its menu back has to call that afterwards.
void GVUnit::setPopupMenu(QMenu* menu, bool showStandardPopupMenu)
{
    Q_UNUSED(showStandardPopupMenu);
    d->popupMenu = menu;
    d->showPopupMenu = true;
}

QMenu* GVUnit::getPopupMenu() const
{
    return d->popupMenu;
}

// Takes ownership of root and deletes the tree held before; null just drops the tree.
void GVUnit::setSearchRoot(Node* root)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the tree and leave the
    // member dangling, hence the comparison.
    if (root != d->searchRoot.get())
        d->searchRoot.reset(root);
}

Node* GVUnit::getSearchRoot() const
{
    return d->searchRoot.get();
}

void GVUnit::registerAsChild(QString parent)
{
    GVAppWindow::registerChild(parent, unitName());
}

// Needs a table that has a field of this name; otherwise the value is dropped and the call only
// leaves a trace.
void GVUnit::setFieldValue(QString name, QVariant value)
{
    GVDbField* field = d->dbTable ? d->dbTable->getField(name) : nullptr;
    if (!field) {
        GV_TRACE(QStringLiteral("setFieldValue : no field ") + name);
        return;
    }
    // A null dialog is what onFieldValueChanged() treats as a change made outside any form.
    field->setValue(value, QString(), nullptr);
}

QVariant GVUnit::getFieldValue(QString name)
{
    GVDbField* field = d->dbTable ? d->dbTable->getField(name) : nullptr;
    if (!field) {
        GV_TRACE(QStringLiteral("getFieldValue : no field ") + name);
        // A missing table or field reads as the integer 0, not as an invalid QVariant, so
        // isValid() does not reveal it.
        return QVariant(0);
    }
    return field->getValue();
}

// Announces a saved property with the same signal as a saved record, but leaves the edit window
// alone, unlike emitRecordSaved().
void GVUnit::propSaved()
{
    emit recordSaved();
}

// Marks the current edit window whatever the value or text; when there is no edit window, the
// change concerns every listener.
void GVUnit::gotFormChangedSignal(QVariant value, const QString& text)
{
    Q_UNUSED(value);
    Q_UNUSED(text);
    markFormChanged(d->editWindow);
}

void GVUnit::markFormChanged(GVEditWindow* window)
{
    d->formChanged = true;
    // The previous announcement is kept and put back after the emit, because a slot may mark
    // another window and re-enter this method. If a slot called for window A marks B, the inner
    // call announces B and then restores A, so the slots of A still to run get the right answer
    // from formChangeConcerns().
    const bool wasAnnouncing = d->announcing;
    const QPointer<GVEditWindow> wasChanged = d->changedWindow;
    d->announcing = true;
    d->changedWindow = window;
    emit formChanged();
    d->announcing = wasAnnouncing;
    d->changedWindow = wasChanged;
}

bool GVUnit::formChangeConcerns(const GVEditWindow* window) const
{
    // True in three cases: nothing is being announced, the change has no window, or it is this
    // window's change. A changed window deleted during the emit turns null and so falls under the
    // second case.
    return !d->announcing || !d->changedWindow || d->changedWindow == window;
}

void GVUnit::watchFormChanges(GVEditWindow* window)
{
    // Deleted and closed windows are pruned at each call, so the list does not grow as edit
    // windows come and go.
    d->watchedWindows.removeIf([](const QPointer<GVEditWindow>& w) { return !w || w->getClosed(); });
    if (window && !d->watchedWindows.contains(window))
        d->watchedWindows.append(window);
    GVDbTable* table = dbTable();
    const int fields = table ? table->fieldCount() : 0;
    // The unit holds one connection per field, however many windows it watches: the unique
    // connection stops repeated calls from adding more, and onFieldValueChanged() works out which
    // window a change belongs to.
    for (int i = 0; i < fields; ++i)
        connect(table->getField(i), &GVDbField::changeValue, this, &GVUnit::onFieldValueChanged,
                Qt::UniqueConnection);
}

// Every form bound to the unit's fields announces through them: each open edit window, a list's
// details pane, a window still loading its record. Only what changes in an edit window's own
// form marks that window, and code outside any form marks the unit's current edit window.
void GVUnit::onFieldValueChanged(QVariant value, const QString& name, QDialog* dialog)
{
    Q_UNUSED(value);
    Q_UNUSED(name);
    if (!dialog) {
        markFormChanged(d->editWindow);
        return;
    }
    // Climbs from the dialog through its parents until it meets a watched window's main window. A
    // form in a list's details pane lies under none of them, so the climb ends at null each time
    // and nothing is marked.
    for (const QPointer<GVEditWindow>& w : qAsConst(d->watchedWindows)) {
        // For a window that is deleted or closed this is null, so the climb below runs out of
        // parents and finds no match.
        QWidget* window = w && !w->getClosed() ? w->getQtMainWindow() : nullptr;
        QWidget* p = dialog;
        while (p && p != window)
            p = p->parentWidget();
        if (window && p) {
            markFormChanged(w);
            return;
        }
    }
}

// Accepts just one name, compared with case, and opens an ordinary list, not a selection; another
// name is only traced.
void GVUnit::methodByName(const QString& name)
{
    if (name == QLatin1String("showFindWindow"))
        showFindWindow(false, QString(), 0);
    else
        GV_TRACE(QStringLiteral("Wrong method name: %1").arg(name));
}

// ---- the unit contract: defaults ----

void GVUnit::addFilters(GVFindWindow*) {}
void GVUnit::addRecordDetails(GVFindWindow*) {}
bool GVUnit::canSave() { return true; }

// The default inserts nothing and returns false, yet it marks the form changed. An override that
// does not call it has to do the marking itself.
bool GVUnit::insertToProp(GVXPropTable*, int)
{
    gotFormChangedSignal(QVariant(0), QString());
    return false;
}

QStringList GVUnit::getWhereClauses() const
{
    return QStringList();
}

// Builds the unit's menu with the action that opens its list. Without access to the unit nothing
// is built; with access but no BROWSE right the menu is there, but its action is disabled.
void GVUnit::addStandardActions()
{
    GVAppWindow* app = GVAppWindow::get();
    if (!app || !app->hasAccess(unitName(), QString()))
        return;
    QMainWindow* mw = app->getQtMainWindow();
    QMenu* popup = new QMenu(label(), mw);
    popup->setObjectName(label());
    setMenu(popup);
    QAction* a = new QAction(QCoreApplication::translate("GVUnit", label().toUtf8().constData()), mw);
    // The shortcut comes from the translations, looked up with the label as disambiguation, so it
    // can differ by language; an empty result leaves the action without one.
    const QString accel = QCoreApplication::translate("GVUnit", "", label().toUtf8().constData());
    if (!accel.isEmpty())
        a->setShortcut(QKeySequence(accel));
    // The lambda lets the default arguments of showFindWindow() apply, which open an ordinary
    // list.
    connect(a, &QAction::triggered, this, [this]() { showFindWindow(); });
    popup->addAction(a);
    if (mw)
        mw->menuBar()->addMenu(popup);
    if (!app->hasAccess(unitName(), QStringLiteral("BROWSE")))
        a->setEnabled(false);
}

bool GVUnit::canDelete(GVFindWindow*) { return true; }

void GVUnit::onSearch(GVFindWindow* fw)
{
    showSearchWindow(fw);
}

void GVUnit::onEditWindowClosed() {}

// The default drops the tree, and showSearchWindow() then warns that the list has no search
// fields. A unit with a search overrides this and passes its tree to setSearchRoot().
void GVUnit::initSearch()
{
    setSearchRoot(nullptr);
}

void GVUnit::addSumToolBar(GVFindWindow*) {}

bool GVUnit::findWindowPostSetCursor(GVFindWindow*, GVSqlSelectCursor*)
{
    return false;
}

GVRefCounter<GVSqlCursor> GVUnit::createSqlCursor()
{
    GVRefCounter<GVSqlCursor> cursor(new GVSqlCursor(tableName(), true));
    cursor->setDbTable(dbTable());
    if (!getChildren().isEmpty())
        cursor->setChildrenUnits(getChildren());
    return cursor;
}

GVSqlSelectCursor* GVUnit::createSqlSelectCursor()
{
    return new GVSqlSelectCursor(dbTable());
}

// Property rows get the unit's ordinary cursor by default. The call is virtual, so an override of
// createSqlCursor() covers them as well.
GVRefCounter<GVSqlCursor> GVUnit::createSqlPropCursor()
{
    return createSqlCursor();
}

void GVUnit::addSettingsForm(GVSettingsWindow* window)
{
    // The opening unit's page is already there; no unit gets a second page.
    if (!window || window->unitName() == unitName() || settingsForm().isEmpty() || window->containsUnit(unitName()))
        return;
    auto* form = new GVForm(nullptr, nullptr, false);
    form->setParent(window);
    form->init(settingsForm());
    form->setUnit(this);
    form->setSettingsWindow(window);
    form->loadSettings();
    window->addDialog(form->dialog(), label());
    // Pairs with the containsUnit() test above, which keeps a repeated signal for the same window
    // from adding this unit again.
    window->addUnitName(unitName());
}

namespace {
// In the tab layout a window is a page of the main tab widget: make it the current one.
void showWindowTab(GVMainWindow* window)
{
    // Does nothing unless the application has tabs and the setting reads exactly 1 (it defaults to
    // 0), so the window flows can call this in either layout.
    GVAppWindow* app = GVAppWindow::get();
    QTabWidget* tabs = app ? app->getTabs() : nullptr;
    if (!tabs || !window || !window->getQtMainWindow()
        || GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")) != QLatin1String("1"))
        return;
    // A window that is not a page of the tab widget gives -1 and leaves the current tab as it is.
    const int index = tabs->indexOf(window->getQtMainWindow());
    if (index >= 0)
        tabs->setCurrentIndex(index);
}
} // namespace

void GVUnit::execPopupMenu(int row, int col, const QPoint& pos)
{
    Q_UNUSED(row);
    Q_UNUSED(col);
    Q_UNUSED(pos);
    // The menu needs three things: it is switched on, it still exists, and a find window of this
    // unit is open. It opens at the mouse cursor, not at the position the signal carries.
    if (d->showPopupMenu && d->popupMenu && checkWindowAlreadyOpened(QStringLiteral("GVFindWindow")))
        d->popupMenu->exec(QCursor::pos());
}

// ---- window flows ----

GVMainWindow* GVUnit::checkWindowAlreadyOpened(QString winType)
{
    GVAppWindow* app = GVAppWindow::get();
    QList<GVMainWindow*>* windows = app ? app->getMainWindowCollection() : nullptr;
    if (!windows)
        return nullptr;
    // The unit name is part of the match, so two units can each have a find window open. A window
    // marked for destruction is passed over, which makes the caller build a new one instead of
    // raising one that is going away.
    for (GVMainWindow* w : *windows)
        if (w && w->windowType() == winType && w->unitName() == unitName() && !w->mustDestroy())
            return w;
    return nullptr;
}

GVMainWindow* GVUnit::checkSelectFindWindowOpened(QString calledBy)
{
    GVAppWindow* app = GVAppWindow::get();
    QList<GVMainWindow*>* windows = app ? app->getMainWindowCollection() : nullptr;
    if (!windows)
        return nullptr;
    for (GVMainWindow* w : *windows) {
        auto* fw = qobject_cast<GVFindWindow*>(w);
        // A selection window is shared only by calls with the same calledBy: one opened for A is
        // not returned for B, which gets a window of its own.
        if (fw && fw->windowType() == QLatin1String("GVFindWindow") && fw->unitName() == unitName()
            && !fw->mustDestroy() && fw->getMode() == GVFindWindow::ChooseOne && fw->getCalledBy() == calledBy)
            return fw;
    }
    return nullptr;
}

void GVUnit::bringWindowToFront(GVMainWindow* window)
{
    QMainWindow* mw = window ? window->getQtMainWindow() : nullptr;
    if (!mw)
        return;
    mw->activateWindow();
    mw->hide();
    // showNormal() restores a minimized window, but it also takes a maximized one back to its
    // normal size.
    mw->showNormal();
    mw->raise();
}

void GVUnit::onFindWindowCreated(GVFindWindow* fw)
{
    // Stored before the signal goes out, because GVUnitFWShow reads the window back through
    // findWindow() in its slot.
    d->findWindow = fw;
    emit findWindowCreated(fw);
}

void GVUnit::onFindWindowClosed()
{
    // The QPointer would turn null only on deletion; clearing it here keeps findWindow() from
    // returning a window that has closed but still exists.
    d->findWindow = nullptr;
}

GVFindWindow* GVUnit::showFindWindow(bool select, const QString& calledBy, int mode)
{
    // With select, the mode and the caller have to match as well; without it, an open find window
    // of this unit is raised in whatever mode it is. The mode argument matters only when a new
    // window is built.
    GVMainWindow* open = select ? checkSelectFindWindowOpened(calledBy)
                                : checkWindowAlreadyOpened(QStringLiteral("GVFindWindow"));
    if (auto* fw = qobject_cast<GVFindWindow*>(open))
        return raiseFindWindow(fw);
    return newFindWindow(select, calledBy, mode);
}

GVFindWindow* GVUnit::raiseFindWindow(GVFindWindow* fw)
{
    bringWindowToFront(fw);
    // Repeated for a window that was already open, so that a GVUnitFWShow request waiting on this
    // unit gets its window in this case too.
    emit findWindowReady(fw);
    showWindowTab(fw);
    return fw;
}

GVFindWindow* GVUnit::newFindWindow(bool select, const QString& calledBy, int mode)
{
    GVSqlSelectCursor* cursor = createSqlSelectCursor();
    GVFindWindow* fw = findWindowConstructorCall(nullptr, nullptr, mode);
    fw->setCalledBy(calledBy);
    if (select)
        fw->setMode(GVFindWindow::ChooseOne);
    // Connected ahead of findWindowInitCall(), so a signal the window emits while it is being
    // initialized already reaches the unit.
    connect(fw, &GVFindWindow::findWindowCreated, this, &GVUnit::onFindWindowCreated);
    connect(fw, &GVMainWindow::closed, this, &GVUnit::onFindWindowClosed);
    fw->setUnit(this);
    findWindowInitCall(fw);
    fw->setSqlCursor(cursor);
    fw->addStandardActions();
    if (getMultiSelect())
        fw->setSelectionMulti();
    const bool tabLayout =
        GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")) == QLatin1String("1");
    fw->setCaption(tabLayout ? label() : label() + QStringLiteral(" - przeglądanie"));
    addFilters(fw);
    QMainWindow* mw = fw->getQtMainWindow();
    // addFilters() has to come first, since the refresh bar is added only if the window has
    // filters by now and the setting is on.
    if (mw && !fw->getFilters().isEmpty()
        && GVSettings::readEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), QStringLiteral("0"))
               == QLatin1String("1")) {
        auto* bar = new QToolBar(mw);
        bar->setObjectName(QStringLiteral("manualFiltersRefresh"));
        mw->addToolBar(Qt::TopToolBarArea, bar);
        auto* act = new QAction(GVMainWindow::icon(QStringLiteral("icons/key_enter.png")), tr("Odśwież stan filtrów"), mw);
        act->setObjectName(QStringLiteral("refreshFiltersAct"));
        // One owner per shortcut: with the advanced search, Ctrl+F stays the search's.
        if (!fw->getAction(QStringLiteral("akcjaSzukaj")))
            act->setShortcut(QKeySequence(tr("Ctrl+F", "Odśwież stan filtrów")));
        bar->addAction(act);
        disconnect(act, &QAction::triggered, fw, &GVFindWindow::setFindInFieldFilter);
        connect(act, &QAction::triggered, fw, &GVFindWindow::setFindInFieldFilter);
    }
    addSumToolBar(fw);
    // A hook that returns true has taken charge of the filtering, and the default is skipped. On
    // false, a filter set by the user takes precedence over the plain field filter.
    if (!findWindowPostSetCursor(fw, cursor)) {
        if (fw->getFilterSetByUser().isEmpty())
            fw->setFindInFieldFilter();
        else
            fw->setFindStringInFieldFilter(fw->getFilterSetByUser());
    }
    fw->show(false);
    connect(fw, &GVFindWindow::recordDeleted2, this, &GVUnit::recordDeleted);
    // Comes after the cursor, the filters and show(), because a listener such as GVUnitFWShow uses
    // the cursor and refreshes the window at once.
    emit findWindowReady(fw);
    if (GVXDataTable* s = fw->getSelector()) {
        // The window already listens to its list; unique connections keep one delivery each.
        connect(s, qOverload<QSqlRecord*>(&GVXDataTable::currentChanged), fw, &GVFindWindow::currentRecordChanged,
                Qt::UniqueConnection);
        connect(s, qOverload<>(&GVXDataTable::selectionChanged), fw, &GVFindWindow::onSelectionChanged,
                Qt::UniqueConnection);
        connect(s, &GVXDataTable::contextMenuRequested, this, &GVUnit::execPopupMenu, Qt::UniqueConnection);
    }
    showWindowTab(fw);
    return fw;
}

// Reuses an open edit window whatever id is asked for. With record 5 open, a call for 8 raises the
// window of 5, while beforeShowEditWindow and afterShowEditWindow both carry 8.
void GVUnit::showEditWindow(GVFindWindow* fw, int id)
{
    emit beforeShowEditWindow(id);
    GVEditWindow* ew = qobject_cast<GVEditWindow*>(checkWindowAlreadyOpened(QStringLiteral("GVEditWindow")));
    // Catches an open edit window that the collection search missed, for example one that reports
    // another window type.
    if (!ew && d->editWindow && !d->editWindow->getClosed())
        ew = d->editWindow;
    if (ew) {
        // The open window keeps its record.
        bringWindowToFront(ew);
    } else {
        setFormChanged(false);
        GVDbTable* table = dbTable();
        const int fields = table ? table->fieldCount() : 0;
        // Loading the record sets field values, which must not count as the user's edits. The unit
        // stops listening while the window is built, and watchFormChanges() connects the fields
        // again afterwards.
        for (int i = 0; i < fields; ++i)
            disconnect(table->getField(i), &GVDbField::changeValue, this, &GVUnit::onFieldValueChanged);
        ew = editWindowConstructorCall(this, fw, id, nullptr, nullptr);
        if (!ew)
            return;
        // Set before the window is announced, so code that reacts to the announcement finds it
        // through editWindow().
        d->editWindow = ew;
        if (!getSaveChangesMonit().isEmpty())
            ew->setSaveChangesMonit(getSaveChangesMonit());
        GVAppWindow::informCreateEditWindow(ew);
        // The window can have been told to close during its construction or announcement; it then
        // goes away without afterShowEditWindow.
        if (ew->mustClose()) {
            ew->closeNow();
            return;
        }
        watchFormChanges(ew);
    }
    emit afterShowEditWindow(id);
    GVAppWindow* app = GVAppWindow::get();
    QTabWidget* tabs = app ? app->getTabs() : nullptr;
    if (tabs && GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")) == QLatin1String("1")) {
        tabs->setCurrentIndex(0);
        if (ew->getQtMainWindow())
            tabs->setCurrentWidget(ew->getQtMainWindow());
    }
    // Reached for raised windows as well as new ones; the unique connection keeps it to one
    // onEditWindowClosed() call per closing.
    connect(ew, &GVMainWindow::closed, this, &GVUnit::onEditWindowClosed, Qt::UniqueConnection);
}

void GVUnit::showSearchWindow(GVFindWindow* fw)
{
    if (GVMainWindow* open = checkWindowAlreadyOpened(QStringLiteral("GVSearchWindow"))) {
        if (QMainWindow* mw = open->getQtMainWindow()) {
            mw->activateWindow();
            mw->hide();
            mw->show();
            mw->raise();
        }
        showWindowTab(open);
        return;
    }
    // The open search window keeps pointers into the tree, so it is rebuilt only here.
    initSearch();
    if (!getSearchRoot()) {
        GV_TRACE(QStringLiteral("showSearchWindow : unit %1 has no search tree").arg(unitName()));
        GVMessageBox::warning(fw ? fw->getQtMainWindow() : nullptr, tr("Uwaga"),
                              tr("Ta lista nie ma pól do wyszukiwania."));
        return;
    }
    auto* window = new GVSearchWindow(nullptr, "GVSearchWindow");
    // The unit keeps ownership of the tree, so it must not be replaced through setSearchRoot()
    // while this window is open.
    window->init(getSearchRoot(), fw, QStringLiteral("ui/searchwindow.ui"), QString());
    getSearchRoot()->print();
    window->addStandardActions();
    // A tree without searchable fields: the window has said so and closed.
    if (window->getClosed())
        return;
    window->setCaption(label());
    // checkWindowAlreadyOpened() compares this name, which is how the next call finds the window
    // and raises it.
    window->setUnitName(unitName());
    window->show(false);
    showWindowTab(window);
}

void GVUnit::showSettingsWindow()
{
    if (GVMainWindow* open = checkWindowAlreadyOpened(QStringLiteral("GVSettingsWindow"))) {
        bringWindowToFront(open);
        showWindowTab(open);
        return;
    }
    auto* window = new GVSettingsWindow(this, nullptr, nullptr);
    // Gives the other units their chance to add pages, which they do in addSettingsForm().
    GVAppWindow::informCreateSettingsWindow(window);
    showWindowTab(window);
}

// If a property window is already open it is returned as it stands: table and row are not applied
// to it, and the form-changed flag keeps its value.
GVPropWindow* GVUnit::showPropWindow(GVXPropTable* table, int row)
{
    if (GVMainWindow* open = checkWindowAlreadyOpened(QStringLiteral("GVPropWindow"))) {
        bringWindowToFront(open);
        showWindowTab(open);
        return qobject_cast<GVPropWindow*>(open);
    }
    if (!table)
        GV_TRACE(QStringLiteral("showPropWindow without a property table"));
    setFormChanged(false);
    auto* window = new GVPropWindow(this, table, row, nullptr, nullptr);
    showWindowTab(window);
    return window;
}

// The request is a child of the unit and deletes itself once it is answered or its window closes,
// so no pointer to it is kept. The slot can take the QList<int> of chosen ids.
void GVUnit::showFindWindowAndSelect(QObject* obj, const char* slot, int mode)
{
    Q_UNUSED(mode)
    auto* request = new GVUnitFWShow(this, "", -1, this);
    request->run(obj, slot);
}

// An override can supply a derived window. Returning null makes showEditWindow() stop without
// afterShowEditWindow.
GVEditWindow* GVUnit::editWindowConstructorCall(GVUnit* unit, GVFindWindow* fw, int id, QWidget* parent,
                                                const char* name)
{
    return new GVEditWindow(unit, fw, id, parent, name);
}

// An override has to return a window, as newFindWindow() uses the result at once.
GVFindWindow* GVUnit::findWindowConstructorCall(QWidget* parent, const char* name, int mode)
{
    return new GVFindWindow(parent, name, mode);
}

void GVUnit::findWindowInitCall(GVFindWindow* fw)
{
    // Only Split has a form file of its own; Plain and Details share the other one.
    const QString file = getFindWindowDetails() == Split ? QStringLiteral("ui/findwindow-split.ui")
                                                         : QStringLiteral("ui/findwindow.ui");
    fw->init(file, QString(), fw->getShowScrollView());
}

void GVUnit::emitRecordSaved()
{
    // Goes out even when there is no edit window. The current window is read only afterwards, so a
    // slot that changes it decides which one is handled below.
    emit recordSaved();
    GVEditWindow* ew = d->editWindow;
    if (!ew) {
        GV_TRACE(QStringLiteral("emitRecordSaved : no edit window"));
        return;
    }
    QPointer<QAction> a = ew->getAction(QStringLiteral("saveAct"));
    if (!a) {
        GV_FATAL(QStringLiteral("!a"));
        return;
    }
    a->setEnabled(false);
    // The edit window closes only once its transaction has been committed.
    if (ew->getCloseOnSave()) {
        if (QMainWindow* mw = ew->getQtMainWindow())
            mw->close();
    } else {
        updateVersion();
    }
    // Save is disabled a second time in case the steps above enabled it again. If closing the
    // window deleted the action, the QPointer is null and this is skipped.
    if (a)
        a->setEnabled(false);
}

// Needed after a save that leaves the window open. Only the current edit window is refreshed, so a
// unit with several has to name the saved one through setEditWindow() first.
void GVUnit::updateVersion()
{
    GVEditWindow* ew = d->editWindow;
    if (!ew) {
        GV_FATAL(QStringLiteral("if (!editWindow ())"));
        return;
    }
    // Every form takes the stored VERSION again, so the next save of the window passes the check.
    const QList<GVForm*> forms = ew->getForms();
    for (GVForm* form : forms)
        form->update(-1);
}
