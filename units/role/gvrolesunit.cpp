/*
 * Registers the role unit with its table and menu actions, and runs the permission editor inside
 * the role's edit window. The editor keeps three views in step: a tree of permissions still open,
 * a tree of those granted, and a hidden property table with one row per granted permission.
 * fillModulesTree() builds both trees from the loaded units and that table; afterwards each
 * double-click goes through moveItem(), which moves the item and adds or removes the matching
 * rows. Two further methods work out running numbers for archive symbols.
 */
#include "gvrolesunit.h"

#include "gvappwindow.h"
#include "gvbackup.h"
#include "gvdbfieldid.h"
#include "gvdbfieldrequiredvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvrolesunit_p.h"
#include "gvsqlcursor.h"
#include "gvunitmanager.h"
#include "gvxproptable.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>

GVRolesUnit::GVRolesUnit() : d(std::make_unique<GVRolesUnitPrivate>()) {}

GVRolesUnit::~GVRolesUnit() = default;

// The unit name, table name and label must be set before initDb() and addStandardActions(), which
// read them. The connection at the end makes fillModulesTree() run for each edit window the
// application announces, not just those of roles.
int GVRolesUnit::initUnit(GVAppWindow* app)
{
    GVUnit::initUnit(app);
    GV_TRACE(QStringLiteral("Entering init role"));
    setUnitName(QStringLiteral("ROLE"));
    setTableName(QStringLiteral("GV_ROLE"));
    setLabel(tr("Role użytkownikow"));
    setUiForm(QStringLiteral("units/role/form.ui"));
    initDb();
    addStandardActions();
    connect(app, &GVAppWindow::createEditWindow, this, &GVRolesUnit::fillModulesTree);
    GV_TRACE(QStringLiteral("Quiting init"));
    return 0;
}

int GVRolesUnit::initDb()
{
    auto* table = new GVDbTable(tableName(), label());
    auto* id = new GVDbFieldId();
    id->setShowFind(1);
    id->setHidden(true);
    table->addField(id);
    // A role without a name would be a blank row of the list.
    auto* name = new GVDbFieldRequiredVarchar(QStringLiteral("NAME"), tr("Nazwa roli"), 30);
    name->setShowFind(1);
    name->setColWidth(200);
    table->addField(name);
    setDbTable(table);
    return 0;
}

void GVRolesUnit::addStandardActions()
{
    GVAppWindow* app = appWindow();
    // Without access to the unit no menu entry is created at all; with access but without BROWSE
    // the role list entry is there but disabled.
    if (!app || !app->hasAccess(unitName(), QString()))
        return;
    QMenu* system = app->getMenu(QStringLiteral("SYSTEM"));
    QMainWindow* parent = app->getQtMainWindow();

    // Both actions belong to the main window, so Qt deletes them with it even when the menu was
    // not found and they were added nowhere.
    auto* roles = new QAction(QIcon(QStringLiteral("icons/kpager.png")), label(), parent);
    connect(roles, &QAction::triggered, this, [this]() { showFindWindow(); });
    roles->setEnabled(app->hasAccess(unitName(), QStringLiteral("BROWSE")));
    auto* backupAct = new QAction(QIcon(QStringLiteral("icons/backup.png")), tr("Utwórz kopię zapasową danych"), parent);
    connect(backupAct, &QAction::triggered, this, &GVRolesUnit::backup);
    if (system) {
        system->addAction(roles);
        system->addAction(backupAct);
    }
}

// Allows the deletion only when the query proves that no user holds the role; a failed query
// refuses as well. Without a selected row there is nothing to protect and the answer is true.
bool GVRolesUnit::canDelete(GVFindWindow* fw)
{
    const int id = fw ? fw->getSelectedId() : -1;
    if (id < 0)
        return true;
    // Users keep the id of their role: deleted from under them, it would take their rights with
    // it at their next start without a word. They are named, as no list shows a user's role.
    const int shown = 10;
    QSqlQuery q;
    // One row more than will be shown is fetched, just to learn whether there are others. A user
    // whose name is missing or blank appears by login, and the sort follows the text shown.
    q.prepare(QStringLiteral("SELECT FIRST %1 COALESCE(NULLIF(TRIM(NAME), ''), LOGIN) FROM GV_USER "
                             "WHERE ID_GV_ROLE = ? ORDER BY 1").arg(shown + 1));
    q.addBindValue(id);
    // A null window has already left through the negative id above.
    QWidget* parent = fw->getQtMainWindow();
    if (!q.exec()) {
        GV_TRACE(QStringLiteral("role holders: ") + q.lastError().text());
        GVMessageBox::warning(parent, tr("Uwaga"),
                              tr("Nie udało się sprawdzić, czy ta rola jest przypisana do użytkowników. Rola "
                                 "nie została usunięta."));
        return false;
    }
    QStringList holders;
    while (q.next())
        holders << q.value(0).toString();
    if (holders.isEmpty())
        return true;
    // With 11 rows the last is dropped and the "and others" ending is added; with exactly 10 all
    // are named and the ending is left out.
    const bool more = holders.size() > shown;
    if (more)
        holders.removeLast();
    GVMessageBox::warning(parent, tr("Uwaga"),
                          tr("Ta rola jest przypisana do użytkowników: %1.")
                              .arg(holders.join(QStringLiteral(", ")) + (more ? tr(" i innych") : QString())));
    return false;
}

void GVRolesUnit::backup()
{
    // The backup reports its own outcome when gbak ends, so it outlives this call.
    auto* b = new GVBackup();
    b->createBackup(false, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
}

void GVRolesUnit::importFrom2X() {}

// Finds a unit's node by the text of its first column, the unit name; null when the tree has none.
static QTreeWidgetItem* topItem(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

// Tells whether the item is in that tree now. A permission that has moved to the other tree since
// its double-click was queued fails the test, so the second of two quick clicks does not move it
// back.
static bool holds(QTreeWidget* tree, QTreeWidgetItem* item)
{
    return tree && item && item->treeWidget() == tree;
}

// Fills the trees in two passes: first every permission is listed as open, then each row of the
// property table moves its permission to the granted side. The stored pointers change with each
// window that contains this unit, so they refer to the latest one; other windows return before
// touching them.
void GVRolesUnit::fillModulesTree(GVEditWindow* w)
{
    if (!w || !w->containsUnit(unitName()))
        return;
    QTabWidget* tabs = w->tabDialog();
    d->modulesTree = tabs ? tabs->findChild<QTreeWidget*>(QStringLiteral("modules")) : nullptr;
    d->modulesEnabledTree = tabs ? tabs->findChild<QTreeWidget*>(QStringLiteral("modulesEnabled")) : nullptr;
    d->propTable = tabs ? tabs->findChild<GVXPropTable*>(QStringLiteral(":PROPS:GV_ROLE_CONTENT")) : nullptr;
    if (!d->modulesTree || !d->modulesEnabledTree || !d->propTable) {
        GV_TRACE(QStringLiteral("Tree not found"));
        return;
    }
    // The table stays the form's record of what is granted, but the user works with the trees
    // instead.
    d->propTable->hide();
    QTreeWidget* modules = d->modulesTree;
    QTreeWidget* enabled = d->modulesEnabledTree;
    modules->clear();
    enabled->clear();

    const QMap<QString, GVUnit*> units = appWindow()->getUnitManager()->getUnitsCollection();
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        GVUnit* unit = it.value();
        // Units that are properties of others get no node and so cannot be granted from here.
        if (!unit || unit->getIsProp())
            continue;
        auto* unitItem = new QTreeWidgetItem(modules, QStringList{it.key(), unit->label()});
        for (const QString& permission : unit->getPermissions())
            new QTreeWidgetItem(unitItem, QStringList{permission});
    }
    GV_TRACE(QStringLiteral("filled"));

    // Moving the clicked item inside its own double-click signal would pull it from under the view.
    for (QTreeWidget* tree : {modules, enabled}) {
        // A double-click already means move, so it must not open or close the node as well.
        tree->setExpandsOnDoubleClick(false);
        const bool grant = tree == modules;
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree, grant](QTreeWidgetItem* item, int) {
            // The queued call runs after the signal has returned to the event loop, and the item's
            // place is checked again at that point.
            QMetaObject::invokeMethod(
                this,
                [this, tree, item, grant]() {
                    if (!holds(tree, item))
                        return;
                    if (grant)
                        insertRole(item);
                    else
                        removeRoleItem(item);
                },
                Qt::QueuedConnection);
        });
    }
    // The tab widget is not null here, since the trees were found through it. The unique
    // connection keeps one click from starting the import twice if this slot runs again for the
    // same window.
    if (QAbstractButton* import = tabs->findChild<QAbstractButton*>(QStringLiteral("importButton")))
        connect(import, &QAbstractButton::clicked, this, &GVRolesUnit::importData, Qt::UniqueConnection);
    if (QAbstractButton* assets = tabs->findChild<QAbstractButton*>(QStringLiteral("importFixedAssetsButton")))
        connect(assets, &QAbstractButton::clicked, this, &GVRolesUnit::importFixedAssets, Qt::UniqueConnection);

    // With open permissions BROWSE and EDIT and one row for BROWSE, the unit appears on both
    // sides: BROWSE granted, EDIT open. A second row for EDIT empties the open node, which is then
    // removed.
    GVXPropTable* content = d->propTable;
    for (int r = 0; r < content->numRows(); ++r) {
        const QString unitName = content->text(r, 1);
        const QString permission = content->text(r, 2);
        GVUnit* unit = GVAppWindow::getUnit(unitName);
        // A row whose unit is not loaded gets no node but stays in the property table.
        if (!unit)
            continue;
        QTreeWidgetItem* granted = topItem(enabled, unitName);
        if (!granted)
            granted = new QTreeWidgetItem(enabled, QStringList{unitName, unit->label()});
        new QTreeWidgetItem(granted, QStringList{permission});
        QTreeWidgetItem* open = topItem(modules, unitName);
        // The unit has no open node left, for instance after its last permission was taken by an
        // earlier row; the granted item has been added all the same.
        if (!open)
            continue;
        for (int c = 0; c < open->childCount(); ++c) {
            if (open->child(c)->text(0) == permission) {
                // takeChild() only detaches the item, so it has to be deleted here. Leaving the
                // loop at once matters, as the child count has changed.
                delete open->takeChild(c);
                break;
            }
        }
        if (open->childCount() == 0)
            delete modules->takeTopLevelItem(modules->indexOfTopLevelItem(open));
    }
    // Unit names are the keys the roles store: show them whole.
    modules->resizeColumnToContents(0);
    enabled->setColumnWidth(0, modules->columnWidth(0));
    GV_TRACE(QStringLiteral("end"));
}

void GVRolesUnit::insertRole(QTreeWidgetItem* item)
{
    if (holds(d->modulesTree, item))
        moveItem(item, true);
}

void GVRolesUnit::removeRoleItem(QTreeWidgetItem* item)
{
    if (holds(d->modulesEnabledTree, item))
        moveItem(item, false);
}

// Moves a permission, or a unit with all its permissions, to the other tree and makes the same
// change in the property table. A unit keeps one top node per tree, so an existing node on the
// other side is reused. The item passed in may be deleted here; callers must not use it
// afterwards.
void GVRolesUnit::moveItem(QTreeWidgetItem* item, bool grant)
{
    QTreeWidget* from = grant ? d->modulesTree : d->modulesEnabledTree;
    QTreeWidget* to = grant ? d->modulesEnabledTree : d->modulesTree;
    if (!from || !to || !d->propTable)
        return;
    auto contentRow = [this, grant](const QString& unit, const QString& permission) {
        if (grant)
            addRoleContentRow(unit, permission);
        else
            removeRoleContentRow(unit, permission);
    };
    gotFormChangedSignal(QVariant(0), QString());

    if (!item->parent()) {
        const QString unit = item->text(0);
        QTreeWidgetItem* target = topItem(to, unit);
        if (target) {
            // Each takeChild(0) shifts the rest down, so the loop takes the first child until none
            // is left; counting upwards would miss every second one.
            while (item->childCount() > 0) {
                QTreeWidgetItem* child = item->takeChild(0);
                target->addChild(child);
                contentRow(unit, child->text(0));
            }
            // All its children now hang under the other node, so the emptied unit node is detached
            // and deleted.
            delete from->takeTopLevelItem(from->indexOfTopLevelItem(item));
        } else {
            // Nothing to merge with: the node moves whole, children included, and only the table
            // rows remain to be written. It must leave the old tree before the other can take it.
            from->takeTopLevelItem(from->indexOfTopLevelItem(item));
            to->addTopLevelItem(item);
            for (int c = 0; c < item->childCount(); ++c)
                contentRow(unit, item->child(c)->text(0));
        }
        return;
    }

    QTreeWidgetItem* parent = item->parent();
    // Counted before the move, so 1 means that the item is the last permission of its unit on this
    // side.
    const int before = parent->childCount();
    QTreeWidgetItem* target = topItem(to, parent->text(0));
    // The new node copies both columns, the unit name and its label, to look like those made by
    // fillModulesTree().
    if (!target)
        target = new QTreeWidgetItem(to, QStringList{parent->text(0), parent->text(1)});
    parent->removeChild(item);
    target->addChild(item);
    contentRow(parent->text(0), item->text(0));
    // The emptied unit node goes last, because the row change above still reads the unit name from
    // it.
    if (before == 1)
        delete from->takeTopLevelItem(from->indexOfTopLevelItem(parent));
}

// Relies on addNewRow() appending at the end. Unit name in column 1 and permission in column 2 is
// the layout that fillModulesTree() and removeRoleContentRow() read.
void GVRolesUnit::addRoleContentRow(const QString& unitName, const QString& permission)
{
    GVXPropTable* content = d->propTable;
    if (!content)
        return;
    content->addNewRow();
    const int row = content->numRows() - 1;
    content->setText(row, 1, unitName);
    content->setText(row, 2, permission);
}

// Deletes the first row that matches both texts and stops there, so the row numbers that shift
// after a deletion do not matter. Without a match nothing changes.
void GVRolesUnit::removeRoleContentRow(const QString& unitName, const QString& permission)
{
    GVXPropTable* content = d->propTable;
    if (!content)
        return;
    for (int r = 0; r < content->numRows(); ++r) {
        if (content->text(r, 1) == unitName && content->text(r, 2) == permission) {
            content->delRow(r);
            GV_TRACE(QStringLiteral("removed from prop ") + unitName + QStringLiteral("  ") + permission);
            return;
        }
    }
}

// Pads to six digits: 42 gives "000042". Longer numbers are kept whole, so 1234567 stays as it is,
// and anything below 1 gives "000000".
QString GVRolesUnit::makeNextArchivesNumber(int val)
{
    if (val < 1)
        return QStringLiteral("000000");
    const QString digits = QString::number(val);
    return digits.length() >= 6 ? digits : QString(6 - digits.length(), QLatin1Char('0')) + digits;
}

// Continues from the highest number in use in this archive and period, not from the count of
// documents, so gaps are not filled: symbols ending in /000007 and /000012 give "000013". The
// first document gets "000001"; an empty text means the documents could not be reached. The number
// is only computed, not reserved, so asking twice before a document is stored gives the same one.
QString GVRolesUnit::makeNextArchivesNumberInPeriod(int archivesId, int periodId)
{
    GVUnit* documents = GVAppWindow::getUnit(QStringLiteral("DOCUMENT"));
    if (!documents)
        return QString();
    GVRefCounter<GVSqlCursor> cursor = documents->createSqlCursor();
    GVSqlCursor* c = cursor;
    if (!c || !c->dbTable())
        return QString();
    const QString t = c->dbTable()->tableName();
    c->select(QStringLiteral(" ( ") + t + QStringLiteral(".ID_GV_ARCHIVES=") + QString::number(archivesId)
                  + QStringLiteral(" AND ") + t + QStringLiteral(".ID_GV_PERIOD=") + QString::number(periodId)
                  + QStringLiteral(" ) "),
              QSqlIndex());
    if (!c->first())
        return makeNextArchivesNumber(1);
    int largest = 0;
    // first() already stands on a row, so that row is read before moving on.
    do {
        const QString symbol = c->value(t + QStringLiteral(".SYMBOL_IN_ARCHIVES")).toString();
        bool ok = false;
        // Takes the part after the last slash, or the whole symbol if it has none. A part that is
        // not a number counts as 0 and cannot raise the maximum.
        const int tail = symbol.section(QLatin1Char('/'), -1).toInt(&ok);
        largest = qMax(largest, ok ? tail : 0);
    } while (c->next());
    return makeNextArchivesNumber(largest + 1);
}

GV_UNIT_ENTRY(GVRolesUnit)
