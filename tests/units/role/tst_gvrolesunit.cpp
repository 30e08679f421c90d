/*
 * Drives the role unit through a live application object, with rows written straight to the
 * database as input and the trees, tables, menus and message boxes as output. One application is
 * started for the whole run and shared, so a test that swaps a menu, a role map or a registered
 * unit has to put it back itself. Content typically goes in through newRole, is opened with
 * openRole, read from the widgets with treeOf and read back from the database with contentOf.
 * Between tests cleanup closes windows and empties the message box state, but committed rows stay,
 * so tests find their records by id or by a name of their own.
 */
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "gvunittesthost.h"
#include "gvxlineedit.h"
#include "gvxproptable.h"
#include "ledgerhost.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>

using Tree = QMap<QString, QStringList>;
using Content = QList<QPair<QString, QString>>;
// The aliases are needed here as well as handy: the preprocessor would split QMap<QString,
// QStringList> at its comma and see two macro arguments. The declarations let the test table carry
// these types as columns.
Q_DECLARE_METATYPE(Tree)
Q_DECLARE_METATYPE(Content)

// The role unit in the application as the host starts it: the two trees of a role's edit window
// built from the stored content, moves between them and what saving writes, the "SYSTEM" menu
// under different role maps, the numbering of documents in an archive.
class tst_GVRolesUnit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots through the meta-object and runs them in this order. A slot ending
    // in _data fills the rows for the slot of the same name, so the two must be renamed together.
    // Helpers belong in the plain private section, where they are not taken for tests.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void unitDefinition();
    void treesFromStoredContent_data();
    void treesFromStoredContent();
    void movesAndSaveWriteExactContent();
    void moveInAndOutLeavesContent();
    void savedRoleIsWhatTheHostGrants();
    void menuEntries_data();
    void menuEntries();
    void nameIsLimitedTo30();
    void nameIsRequired_data();
    void nameIsRequired();
    void heldRoleIsNotDeleted_data();
    void heldRoleIsNotDeleted();
    void archivesNumber_data();
    void archivesNumber();
    void archivesNumberInPeriod_data();
    void archivesNumberInPeriod();
    void archivesNumberWithoutDocumentUnit();
    void importFrom2XDoesNothing();

private:
    static Tree treeOf(QTreeWidget* tree);
    static QStringList contentOf(int roleId);
    Tree allPermissions() const;
    GVEditWindow* openRole(int id);
    QTreeWidget* tree(const char* name) const;
    int newRole(const QString& name, const Content& content);
    static int count(const QString& sql, int id);

    // Set once by initTestCase and given back to the host in cleanupTestCase.
    GVAppWindow* m_app = nullptr;
    // Looked up from the running application and not deleted here. The tests and cleanup use it
    // without a null check, relying on initTestCase having verified it.
    GVUnit* m_role = nullptr;
    // Id of the logged-in user, filled in by the host at start. menuEntries needs it to read the
    // real role map back after trying others.
    int m_user = -1;
};

// Flattens a two-level tree into unit name and sorted permissions, so comparisons do not depend on
// item order. A null tree gives an empty map. Two top-level items with the same text would
// collapse into one key, so a check for duplicate units has to count the items themselves.
Tree tst_GVRolesUnit::treeOf(QTreeWidget* tree)
{
    Tree out;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* unit = tree->topLevelItem(i);
        QStringList permissions;
        for (int c = 0; c < unit->childCount(); ++c)
            permissions << unit->child(c)->text(0);
        permissions.sort();
        out.insert(unit->text(0), permissions);
    }
    return out;
}

// Reads the stored rows as sorted "UNIT/PERMISSION" strings, for example "CONTRACTOR/BROWSE". A
// failed query returns the single entry "error", so it cannot pass for a role without content.
QStringList tst_GVRolesUnit::contentOf(int roleId)
{
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT UNIT_NAME, PERMISSION FROM GV_ROLE_CONTENT WHERE ID_GV_ROLE = ?"));
    q.addBindValue(roleId);
    if (!q.exec())
        return {QStringLiteral("error")};
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    out.sort();
    return out;
}

// Builds what the "modules" tree should offer for a role with no grants: every registered unit
// that is not a prop unit, with its sorted permissions. The null check comes first because
// getIsProp is called on the same pointer.
Tree tst_GVRolesUnit::allPermissions() const
{
    Tree out;
    const QMap<QString, GVUnit*> units = m_app->getUnitManager()->getUnitsCollection();
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        if (!it.value() || it.value()->getIsProp())
            continue;
        QStringList p = it.value()->getPermissions();
        p.sort();
        out.insert(it.key(), p);
    }
    return out;
}

// An id of -1 opens the window for a new role, which gets its row on saving.
GVEditWindow* tst_GVRolesUnit::openRole(int id)
{
    m_role->showEditWindow(nullptr, id);
    return m_role->editWindow();
}

// Finds a tree by its object name inside the current edit window; null when no window or tab
// dialog is open. The pointer belongs to that window and must not be kept past its closing.
QTreeWidget* tst_GVRolesUnit::tree(const char* name) const
{
    GVEditWindow* w = m_role->editWindow();
    return w && w->tabDialog() ? w->tabDialog()->findChild<QTreeWidget*>(QLatin1String(name)) : nullptr;
}

// Writes a role directly to the tables, bypassing the edit window, so a test can store content the
// window would not offer, such as a unit that is not loaded. Returns the new id, or -1 on failure;
// if a content row fails, the role row has already been inserted.
int tst_GVRolesUnit::newRole(const QString& name, const Content& content)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_ROLE (NAME) VALUES (?) RETURNING ID"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return -1;
    const int id = q.value(0).toInt();
    QSqlQuery c;
    c.prepare(QStringLiteral("INSERT INTO GV_ROLE_CONTENT (ID_GV_ROLE, UNIT_NAME, PERMISSION) VALUES (?, ?, ?)"));
    // The statement is prepared once. After exec, addBindValue starts again at the first
    // placeholder, so each pass must bind all three values in column order.
    for (const auto& p : content) {
        c.addBindValue(id);
        c.addBindValue(p.first);
        c.addBindValue(p.second);
        if (!c.exec())
            return -1;
    }
    return id;
}

// The statement must have exactly one placeholder and return a number in its first column. Failure
// gives -1, a value no real count can have.
int tst_GVRolesUnit::count(const QString& sql, int id)
{
    QSqlQuery q;
    q.prepare(sql);
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// A failure here makes Qt Test skip the test functions, so they can rely on m_app and m_role being
// set.
void tst_GVRolesUnit::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("admin"), &m_user, &error);
    QVERIFY2(m_app, qPrintable(error));
    m_role = GVAppWindow::getUnit(QStringLiteral("ROLE"));
    QVERIFY(m_role);
}

void tst_GVRolesUnit::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

// Runs after every test function and every data row, including failed ones, so it cannot assume
// that a window was closed or a transaction ended.
void tst_GVRolesUnit::cleanup()
{
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    if (m_role->editWindow()) {
        // With saveAct switched off the window closes in the state of one that has nothing to
        // save, whatever the test left in it.
        m_role->editWindow()->getAction(QStringLiteral("saveAct"))->setEnabled(false);
        m_role->editWindow()->closeNow();
    }
    if (m_role->findWindow())
        m_role->findWindow()->close();
    // processEvents alone does not deliver deferred deletes posted at this level, so they are sent
    // explicitly. Otherwise a closed window could outlive its test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void tst_GVRolesUnit::unitDefinition()
{
    QCOMPARE(m_role->unitName(), QStringLiteral("ROLE"));
    QCOMPARE(m_role->tableName(), QStringLiteral("GV_ROLE"));
    QCOMPARE(m_role->label(), QStringLiteral("Role użytkownikow"));
    QCOMPARE(m_role->uiForm(), QStringLiteral("units/role/form.ui"));
    QVERIFY(m_role->dbTable());
    QCOMPARE(m_role->dbTable()->fieldCount(), 2);
    // Field 1 is the role name. Its label also appears in the message nameIsRequired expects, so
    // changing it affects both tests.
    QCOMPARE(m_role->dbTable()->getField(1)->label(), QStringLiteral("Nazwa roli"));
    QCOMPARE(m_role->dbTable()->getField(1)->getColWidth(), 200);
}

void tst_GVRolesUnit::treesFromStoredContent_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<Tree>("granted");
    QTest::addColumn<QStringList>("leftInModules");   // unit: permissions still offered, "-" when gone
    const QString b = QStringLiteral("BROWSE"), e = QStringLiteral("EDIT"), de = QStringLiteral("DELETE"),
                  in = QStringLiteral("INSERT");
    QTest::newRow("new role") << Content{} << Tree{} << QStringList{};
    QTest::newRow("partial grant") << Content{{"ROLE", b}, {"ROLE", e}}
                                   << Tree{{"ROLE", {b, e}}} << QStringList{"ROLE:DELETE,INSERT"};
    QTest::newRow("full grant") << Content{{"CONTRACTOR", b}, {"CONTRACTOR", e},
                                                                  {"CONTRACTOR", de}, {"CONTRACTOR", in}}
                                << Tree{{"CONTRACTOR", {b, de, e, in}}} << QStringList{"CONTRACTOR:-"};
    // GHOST matches no registered unit, so neither tree shows it, though its stored row is still
    // counted in the hidden table.
    QTest::newRow("unit not loaded") << Content{{"GHOST", b}, {"USERS", b}}
                                     << Tree{{"USERS", {b}}} << QStringList{"USERS:DELETE,EDIT,INSERT"};
    // A stored permission the unit does not declare is shown as granted but takes nothing from the
    // offer: USERS keeps all four of its own.
    QTest::newRow("permission not declared") << Content{{"USERS", "PRINT"}}
                                             << Tree{{"USERS", {"PRINT"}}}
                                             << QStringList{"USERS:BROWSE,DELETE,EDIT,INSERT"};
}

void tst_GVRolesUnit::treesFromStoredContent()
{
    QFETCH(Content, content);
    QFETCH(Tree, granted);
    QFETCH(QStringList, leftInModules);
    // The row tag doubles as the role name, cut to the 30 characters the name may have.
    const int id = newRole(QString::fromLatin1(QTest::currentDataTag()).left(30), content);
    QVERIFY(id > 0);
    QVERIFY(openRole(id));
    QCOMPARE(treeOf(tree("modulesEnabled")), granted);
    // Starts from the full offer and applies the exceptions: "ROLE:DELETE,INSERT" replaces the
    // list of ROLE with those two, "CONTRACTOR:-" removes the unit. The permissions in the row
    // must be in alphabetical order, because treeOf sorts its side and this list is not sorted
    // again.
    Tree expected = allPermissions();
    for (const QString& left : leftInModules) {
        const QString unit = left.section(QLatin1Char(':'), 0, 0);
        const QString rest = left.section(QLatin1Char(':'), 1);
        if (rest == QLatin1String("-"))
            expected.remove(unit);
        else
            expected[unit] = rest.split(QLatin1Char(','));
    }
    QCOMPARE(treeOf(tree("modules")), expected);
    // The hidden table holds the stored rows themselves, including those the trees leave out. For
    // the "unit not loaded" row it has 2 rows while "modulesEnabled" shows one unit.
    auto* content_ = m_role->editWindow()->tabDialog()->findChild<GVXPropTable*>(QStringLiteral(":PROPS:GV_ROLE_CONTENT"));
    QVERIFY(content_);
    QVERIFY(content_->isHidden());
    QCOMPARE(content_->numRows(), content.size());
}

void tst_GVRolesUnit::movesAndSaveWriteExactContent()
{
    QVERIFY(openRole(-1));
    GVEditWindow* w = m_role->editWindow();
    auto* name = w->tabDialog()->findChild<GVXLineEdit*>(QStringLiteral("GV_ROLE:NAME"));
    QVERIFY(name);
    QVERIFY(!w->getAction(QStringLiteral("saveAct"))->isEnabled());
    name->setText(QStringLiteral("Księgowa"));
    // Setting the name may have enabled saving already. Switching it off again lets the check
    // after the move prove that the move itself enables it.
    w->getAction(QStringLiteral("saveAct"))->setEnabled(false);
    QTreeWidget* modules = tree("modules");
    QTreeWidget* enabled = tree("modulesEnabled");

    // A whole unit over, then one of its permissions back, then one permission of another unit.
    QTreeWidgetItem* contractor = modules->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).value(0);
    QVERIFY(contractor);
    // The slot is called by name, and runs before invokeMethod returns because both sides are in
    // the same thread. Items are looked up again after each move instead of reusing the old
    // pointers.
    QMetaObject::invokeMethod(m_role, "insertRole", Q_ARG(QTreeWidgetItem*, contractor));
    QVERIFY(w->getAction(QStringLiteral("saveAct"))->isEnabled());
    QVERIFY(modules->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).isEmpty());
    QTreeWidgetItem* granted = enabled->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).value(0);
    QVERIFY(granted);
    QCOMPARE(granted->childCount(), 4);
    QTreeWidgetItem* del = nullptr;
    for (int c = 0; c < granted->childCount(); ++c)
        if (granted->child(c)->text(0) == QLatin1String("DELETE"))
            del = granted->child(c);
    QVERIFY(del);
    QMetaObject::invokeMethod(m_role, "removeRoleItem", Q_ARG(QTreeWidgetItem*, del));
    QCOMPARE(treeOf(modules).value(QStringLiteral("CONTRACTOR")), QStringList{QStringLiteral("DELETE")});

    QTreeWidgetItem* users = modules->findItems(QStringLiteral("USERS"), Qt::MatchExactly).value(0);
    QVERIFY(users);
    QMetaObject::invokeMethod(m_role, "insertRole", Q_ARG(QTreeWidgetItem*, users->child(0)));
    // Which permission is the first child is not assumed. Its name is read back from the granted
    // tree and used in the final comparison.
    const QString first = treeOf(enabled).value(QStringLiteral("USERS")).value(0);

    // The remaining permissions of a unit that already has some join its existing item.
    QTreeWidgetItem* rest = modules->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).value(0);
    QMetaObject::invokeMethod(m_role, "insertRole", Q_ARG(QTreeWidgetItem*, rest));
    QVERIFY(modules->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).isEmpty());
    QCOMPARE(enabled->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).size(), 1);

    QVERIFY(w->saveObject());
    // The role was created by the window, so its id is not known here and the row is found by its
    // name.
    QSqlQuery q(QStringLiteral("SELECT ID FROM GV_ROLE WHERE NAME = 'Księgowa'"));
    QVERIFY(q.next());
    QCOMPARE(contentOf(q.value(0).toInt()),
             (QStringList{"CONTRACTOR/BROWSE", "CONTRACTOR/DELETE", "CONTRACTOR/EDIT", "CONTRACTOR/INSERT",
                          "USERS/" + first}));
}

// The role also holds GHOST/EDIT, which no tree shows. Saving after a move out and back must keep
// that row as well as restore CONTRACTOR/BROWSE.
void tst_GVRolesUnit::moveInAndOutLeavesContent()
{
    const int id = newRole(QStringLiteral("Sprzedawca"), {{"CONTRACTOR", "BROWSE"}, {"GHOST", "EDIT"}});
    QVERIFY(openRole(id));
    QTreeWidget* modules = tree("modules");
    QTreeWidget* enabled = tree("modulesEnabled");
    // Granted last permission goes back: the unit item leaves "modulesEnabled".
    QTreeWidgetItem* granted = enabled->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).value(0);
    QVERIFY(granted);
    // BROWSE is the one permission granted for CONTRACTOR, so child 0 is certain to be it.
    QMetaObject::invokeMethod(m_role, "removeRoleItem", Q_ARG(QTreeWidgetItem*, granted->child(0)));
    QVERIFY(enabled->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).isEmpty());
    QTreeWidgetItem* offered = modules->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).value(0);
    QVERIFY(offered);
    QTreeWidgetItem* browse = nullptr;
    for (int c = 0; c < offered->childCount(); ++c)
        if (offered->child(c)->text(0) == QLatin1String("BROWSE"))
            browse = offered->child(c);
    QVERIFY(browse);
    QMetaObject::invokeMethod(m_role, "insertRole", Q_ARG(QTreeWidgetItem*, browse));
    QVERIFY(m_role->editWindow()->saveObject());
    QCOMPARE(contentOf(id), (QStringList{"CONTRACTOR/BROWSE", "GHOST/EDIT"}));
}

void tst_GVRolesUnit::savedRoleIsWhatTheHostGrants()
{
    const int role = newRole(QStringLiteral("Kadry"), {{"USERS", "BROWSE"}, {"MESSAGES", "INSERT"}});
    int user = -1;
    {
        // An INSERT ... RETURNING outside a transaction commits when its query goes.
        QSqlQuery q;
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN) VALUES ('Ola', 'ola') RETURNING ID")) && q.next(),
                 qPrintable(q.lastError().text()));
        user = q.value(0).toInt();
    }
    QSqlQuery assign;
    assign.prepare(QStringLiteral("UPDATE GV_USER SET ID_GV_ROLE = ? WHERE ID = ?"));
    assign.addBindValue(role);
    assign.addBindValue(user);
    QVERIFY2(assign.exec(), qPrintable(assign.lastError().text()));
    // The lookup goes by user id, so it covers the link from user to role as well as the content.
    // The size check below rules out units that were never granted.
    const QMap<QString, QStringList> roles = LedgerHost::readRoles(user);
    QCOMPARE(roles.value(QStringLiteral("USERS")), QStringList{QStringLiteral("BROWSE")});
    QCOMPARE(roles.value(QStringLiteral("MESSAGES")), QStringList{QStringLiteral("INSERT")});
    QCOMPARE(roles.size(), 2);
}

void tst_GVRolesUnit::menuEntries_data()
{
    QTest::addColumn<QStringList>("actions");   // null: ROLE not listed
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("rolesEnabled");
    QTest::newRow("not listed") << QStringList() << 0 << false;
    // Listing ROLE at all brings both entries into the menu; BROWSE decides whether the roles
    // entry is enabled. The backup entry stays enabled in either case.
    QTest::newRow("listed without BROWSE") << QStringList{QStringLiteral("EDIT")} << 2 << false;
    QTest::newRow("full") << QStringList{"BROWSE", "EDIT", "DELETE", "INSERT"} << 2 << true;
}

void tst_GVRolesUnit::menuEntries()
{
    QFETCH(QStringList, actions);
    QFETCH(int, entries);
    QFETCH(bool, rolesEnabled);
    QMap<QString, QStringList> map;
    if (!actions.isEmpty())
        map.insert(QStringLiteral("ROLE"), actions);
    // The unit adds its actions to whatever menu is registered as "SYSTEM", so an empty one is put
    // in its place to count them from zero. The real role map and menu are restored before the
    // first check: a failing check returns at once, and the application would be left pointing at
    // a local menu already destroyed.
    QMenu* original = m_app->getMenu(QStringLiteral("SYSTEM"));
    QMenu system;
    m_app->addMenu(&system, QStringLiteral("SYSTEM"));
    m_app->setRole(map);
    m_role->addStandardActions();
    m_app->setRole(LedgerHost::readRoles(m_user));
    m_app->addMenu(original, QStringLiteral("SYSTEM"));
    const QList<QAction*> added = system.actions();
    QCOMPARE(added.size(), entries);
    if (!entries)
        return;
    QCOMPARE(added.at(0)->text(), QStringLiteral("Role użytkownikow"));
    QCOMPARE(added.at(0)->isEnabled(), rolesEnabled);
    QCOMPARE(added.at(1)->text(), QStringLiteral("Utwórz kopię zapasową danych"));
    QVERIFY(added.at(1)->isEnabled());
    QVERIFY(!added.at(0)->icon().isNull());
    QVERIFY(!added.at(1)->icon().isNull());
    // The backup entry asks first; refusing leaves no backup behind.
    GVMessageBox::enqueueAnswer(QStringLiteral("Anuluj"));
    added.at(1)->trigger();
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Kopie zapasowe"));
    // Destroying a menu does not delete actions owned by another object, so they are deleted here.
    // A deleted action removes itself from the menus that hold it, which leaves the local menu
    // valid until it goes out of scope.
    qDeleteAll(added);
}

void tst_GVRolesUnit::nameIsLimitedTo30()
{
    QVERIFY(openRole(-1));
    GVEditWindow* w = m_role->editWindow();
    auto* name = w->tabDialog()->findChild<GVXLineEdit*>(QStringLiteral("GV_ROLE:NAME"));
    QVERIFY(name);
    // One character over the limit.
    name->setText(QString(31, QLatin1Char('x')));
    m_role->gotFormChangedSignal();
    // The editor takes no more than the column holds, or the save refuses the name.
    const bool saved = w->saveObject();
    QVERIFY(saved ? name->text().length() == 30 : GVMessageBox::last().text.contains(QStringLiteral("jest za długie")));
    // Counts over the whole table, so it also covers names stored by other tests.
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM GV_ROLE WHERE CHAR_LENGTH(NAME) > 30"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void tst_GVRolesUnit::nameIsRequired_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("named") << "Magazynier" << true;
}

// A role without a name would show as a blank row of the list, with nothing to tell it by.
void tst_GVRolesUnit::nameIsRequired()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    // The helper always binds one value; comparing ID with 0 gives it a placeholder. The count is
    // taken relative to earlier tests, whose roles are still in the table.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM GV_ROLE WHERE ID > ?"), 0);
    QVERIFY(openRole(-1));
    GVEditWindow* w = m_role->editWindow();
    auto* edit = w->tabDialog()->findChild<GVXLineEdit*>(QStringLiteral("GV_ROLE:NAME"));
    QVERIFY(edit);
    edit->setText(name);
    // Grants a whole unit before saving, so that a refused save has work in the window to
    // preserve.
    QTreeWidgetItem* contractor = tree("modules")->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).value(0);
    QVERIFY(contractor);
    QMetaObject::invokeMethod(m_role, "insertRole", Q_ARG(QTreeWidgetItem*, contractor));
    QCOMPARE(w->saveObject(), saved);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_ROLE WHERE ID > ?"), 0), before + (saved ? 1 : 0));
    if (saved) {
        QVERIFY(GVMessageBox::history().isEmpty());
        return;
    }
    QVERIFY(GVMessageBox::last().text.contains(QStringLiteral("Pole: Nazwa roli musi być wypełnione.")));
    // The window stays with what the user did.
    QVERIFY(!w->getClosed());
    QVERIFY(w->getAction(QStringLiteral("saveAct"))->isEnabled());
    QVERIFY(!tree("modulesEnabled")->findItems(QStringLiteral("CONTRACTOR"), Qt::MatchExactly).isEmpty());
}

void tst_GVRolesUnit::heldRoleIsNotDeleted_data()
{
    QTest::addColumn<QStringList>("holders");
    QTest::addColumn<QString>("message");
    QTest::newRow("held by two users") << QStringList{"Ewa Kos", "Jan Wrona"}
                                       << "Ta rola jest przypisana do użytkowników: Ewa Kos, Jan Wrona.";
    QTest::newRow("held by none") << QStringList() << QString();
}

// Users keep the id of their role; deleted from under them, their rights would go without a word.
void tst_GVRolesUnit::heldRoleIsNotDeleted()
{
    QFETCH(QStringList, holders);
    QFETCH(QString, message);
    // The prefix has 13 characters and the tag adds 8, which keeps the name within 30. Both rows
    // give the same name, so everything below goes by the role's id.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(8);
    const int role = newRole(QStringLiteral("Do usunięcia ") + tag, {{"CONTRACTOR", "BROWSE"}, {"USERS", "EDIT"}});
    QVERIFY(role > 0);
    int n = 0;
    for (const QString& holder : holders) {
        QSqlQuery q;
        q.prepare(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN, ID_GV_ROLE) VALUES (?, ?, ?)"));
        q.addBindValue(holder);
        // Role id and counter together make the logins differ: for role 12 they are holder121 and
        // holder122.
        q.addBindValue(QStringLiteral("holder%1%2").arg(role).arg(++n));
        q.addBindValue(role);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    GVFindWindow* fw = m_role->showFindWindow();
    QVERIFY(fw);
    // The role was inserted behind the window's back, so the list is reloaded before the selection
    // is set.
    fw->refresh();
    fw->setSelection(role);
    QCOMPARE(fw->getSelectedId(), role);
    // The user confirms the delete whenever it is asked.
    GVMessageBox::setResponder([](const GVMessageBox::Record& r) {
        return r.caption == QLatin1String("Usuwanie danych") ? 0 : -1;
    });
    // A failing check leaves the function early, and cleanup clears answers and history but not
    // the responder. The guard removes it on every way out.
    const auto noResponder = qScopeGuard([] { GVMessageBox::setResponder(nullptr); });
    fw->deleteObject();

    // A held role keeps its row, its 2 content rows and its 2 users. A role held by none loses its
    // row and its content together.
    const bool held = !holders.isEmpty();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_ROLE WHERE ID = ?"), role), held ? 1 : 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_ROLE_CONTENT WHERE ID_GV_ROLE = ?"), role), held ? 2 : 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_USER WHERE ID_GV_ROLE = ?"), role), int(holders.size()));
    if (held) {
        // Exactly one message means the refusal comes without the delete question having been
        // asked first.
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, message);
    } else {
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie danych"));
    }
}

// Numbers are padded with zeros to six digits: 42 gives 000042. Longer ones are not cut, so
// 1000000 keeps seven, and a negative value gives the same result as 0.
void tst_GVRolesUnit::archivesNumber_data()
{
    QTest::addColumn<int>("val");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7") << 7 << "000007";
    QTest::newRow("42") << 42 << "000042";
    QTest::newRow("100") << 100 << "000100";
    QTest::newRow("100000") << 100000 << "100000";
    QTest::newRow("999999") << 999999 << "999999";
    QTest::newRow("1000000") << 1000000 << "1000000";
    QTest::newRow("0") << 0 << "000000";
    QTest::newRow("-3") << -3 << "000000";
}

void tst_GVRolesUnit::archivesNumber()
{
    QFETCH(int, val);
    QFETCH(QString, expected);
    QString result;
    // invokeMethod returns false when no slot matches the name and argument types, so a renamed or
    // changed slot fails here and not in the comparison.
    QVERIFY(QMetaObject::invokeMethod(m_role, "makeNextArchivesNumber", Q_RETURN_ARG(QString, result), Q_ARG(int, val)));
    QCOMPARE(result, expected);
}

// The next number is one more than the largest number after the last slash. Tails compare as
// numbers: of 7 and 12 the larger is 12, giving 000013, where text order would pick 7. A symbol
// without a slash counts whole, and a tail such as A1 is ignored.
void tst_GVRolesUnit::archivesNumberInPeriod_data()
{
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "000001";
    QTest::newRow("largest tail, not last row") << QStringList{"S_IMP/03/000012", "S_IMP/03/000007"} << "000013";
    QTest::newRow("other order") << QStringList{"S_IMP/03/7", "S_IMP/03/12"} << "000013";
    QTest::newRow("no slash") << QStringList{"5"} << "000006";
    QTest::newRow("tail not a number") << QStringList{"S_IMP/03/A1"} << "000001";
}

void tst_GVRolesUnit::archivesNumberInPeriod()
{
    QFETCH(QStringList, symbols);
    QFETCH(QString, expected);
    // Inserted documents stay in the table between data rows, so each row takes an archive id of
    // its own, from 101 upwards.
    static int archive = 100;
    ++archive;
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_DOCUMENT (ID_GV_ARCHIVES, ID_GV_PERIOD, SYMBOL_IN_ARCHIVES) VALUES (?, ?, ?)"));
    for (const QString& s : symbols) {
        q.addBindValue(archive);
        q.addBindValue(3);
        q.addBindValue(s);
        QVERIFY(q.exec());
    }
    // A document of another period does not count.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_DOCUMENT (ID_GV_ARCHIVES, ID_GV_PERIOD, SYMBOL_IN_ARCHIVES) VALUES (%1, 4, 'X/99')").arg(archive)));
    QString result;
    QVERIFY(QMetaObject::invokeMethod(m_role, "makeNextArchivesNumberInPeriod", Q_RETURN_ARG(QString, result),
                                      Q_ARG(int, archive), Q_ARG(int, 3)));
    QCOMPARE(result, expected);
}

void tst_GVRolesUnit::archivesNumberWithoutDocumentUnit()
{
    GVUnit* documents = GVAppWindow::getUnit(QStringLiteral("DOCUMENT"));
    QVERIFY(documents);
    // The unit is taken out for a single call and registered again before any check, since a
    // failing check would otherwise leave later tests without it.
    m_app->registerUnit(QStringLiteral("DOCUMENT"), nullptr);
    // The starting text tells a slot that returned an empty string from one that never wrote its
    // result.
    QString result = QStringLiteral("unset");
    const bool called = QMetaObject::invokeMethod(m_role, "makeNextArchivesNumberInPeriod", Q_RETURN_ARG(QString, result),
                                                  Q_ARG(int, 1), Q_ARG(int, 1));
    m_app->registerUnit(QStringLiteral("DOCUMENT"), documents);
    QVERIFY(called);
    QCOMPARE(result, QString());
}

// The slot must exist and be callable by name, and the call must raise no message box.
void tst_GVRolesUnit::importFrom2XDoesNothing()
{
    QVERIFY(QMetaObject::invokeMethod(m_role, "importFrom2X"));
    QVERIFY(GVMessageBox::history().isEmpty());
}

// The class is declared in a source file, so its generated meta-object code has to be included
// below, after the full definition.
GV_TEST_MAIN(tst_GVRolesUnit)
#include "tst_gvrolesunit.moc"
