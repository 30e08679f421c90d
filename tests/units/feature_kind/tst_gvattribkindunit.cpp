/*
 * Drives the real application through its windows and compares the outcome with what SQL finds in
 * the database. One application and one database session serve the whole run: initTestCase()
 * starts them, cleanup() closes the windows after every test, and inserted rows mostly stay
 * behind. Tests therefore insert the kinds and attributes they need, find them by the returned id,
 * and compare counts with a value read beforehand or with a query narrowed to their own rows.
 * Windows are reached through their unit, and the attribute panes through object names inside
 * those windows.
 */
#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvpropunit.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxattrmanager.h"
#include "gvxattrviewcheckitem.h"
#include "gvxattrviewitem.h"
#include "gvxdatatable.h"
#include "gvxlineedit.h"
#include "gvxproptable.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using GVUnitTestHost::flush;
using GVUnitTestHost::insert;
using GVUnitTestHost::scalar;

// The three builds of the attribute-kind unit and the attribute units, loaded by the real
// start-up from the module list: their own texts, the delete check, "Dodaj pozycję", the
// defaults pane, and the contractor form that assigns attributes.
class tst_GVAttribKindUnit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order of declaration and pairs each test with the _data slot
    // of the same name. Rows left by an earlier test are visible to the later ones, so a new test
    // must not assume empty tables.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void threeBuildsKeepTheirOwnTexts_data();
    void threeBuildsKeepTheirOwnTexts();
    void noAccessNoMenuEntry();
    void deleteCheck_data();
    void deleteCheck();
    void addPositionAddsOneRowAndEnablesSave();
    void attributeRowsTypedByKeys_data();
    void attributeRowsTypedByKeys();
    void deletingKindRebuildsPane();
    void defaultsPaneKeepsTicksPerUser();
    void savingKindAfterListClosed();
    void nameIsRequired_data();
    void nameIsRequired();
    void defaultsSavedHoweverListCloses_data();
    void defaultsSavedHoweverListCloses();
    void userWithoutIdSkipsDefaults();
    void contractorFormAssignsAttributes();
    void newContractorGetsItsAttributes();

private:
    // Runs a query and returns its first column as sorted numbers, so two results can be compared
    // whatever order the database gave them in.
    static QList<int> ids(const QString& sql);
    static GVXAttrViewCheckItem* attrItem(GVXAttrManager* m, int id);
    GVFindWindow* openList(const QString& unitName);

    GVAppWindow* m_app = nullptr;
    // Filled by the start of the host in initTestCase(). cleanup() logs this user in again after
    // tests that switch to another one.
    int m_user = -1;
};

QList<int> tst_GVAttribKindUnit::ids(const QString& sql)
{
    QList<int> out;
    QSqlQuery q;
    // A failed query gives a value that no test expects, so it cannot pass for an empty result.
    if (!q.exec(sql))
        return {-999};
    while (q.next())
        out.append(q.value(0).toInt());
    std::sort(out.begin(), out.end());
    return out;
}

// Finds the tick box of one attribute by its database id. The result is null when the pane does
// not show that attribute, which is why tests check it before the first use of a fresh pane.
GVXAttrViewCheckItem* tst_GVAttribKindUnit::attrItem(GVXAttrManager* m, int id)
{
    for (GVXAttrViewCheckItem* i : m->view()->attrItems())
        if (i->getId() == id)
            return i;
    return nullptr;
}

// Opens a unit's list the way a user would and returns null when the unit or its window is not
// there. Callers check the result before they use it.
GVFindWindow* tst_GVAttribKindUnit::openList(const QString& unitName)
{
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    if (!unit)
        return nullptr;
    GVFindWindow* fw = unit->showFindWindow();
    // Tests insert their rows with plain SQL, which the program does not notice, so the list is
    // read again before anything is selected in it.
    if (fw)
        fw->refresh();
    return fw;
}

void tst_GVAttribKindUnit::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), &m_user, &error);
    // When the host cannot start, its own error text becomes the failure message, and no test
    // function runs after a failed initTestCase().
    QVERIFY2(m_app, qPrintable(error));
    m_app->getQtMainWindow()->show();
}

void tst_GVAttribKindUnit::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVAttribKindUnit::cleanup()
{
    // A test that failed half way may have left a transaction open. It is rolled back first, so
    // that nothing done while the windows close becomes part of it.
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    // An answer that a test queued but did not use would otherwise be given to the first question
    // of the next test.
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    m_app->setLoggedUserId(m_user);
    // These are the units whose windows the tests open. A test that opens a window of another unit
    // has to add its name here, or that window stays open for the tests that follow.
    for (const char* name : {"FEATURE_KIND", "FEATURE2_KIND", "FEATURE3_KIND", "CONTRACTOR"}) {
        GVUnit* unit = GVAppWindow::getUnit(QString::fromLatin1(name));
        // The edit window goes before the list. Both are looked up through the unit, as a test may
        // have closed either of them already.
        if (unit && unit->editWindow())
            unit->editWindow()->closeNow();
        if (unit && unit->findWindow())
            unit->findWindow()->close();
    }
    flush();
}

void tst_GVAttribKindUnit::threeBuildsKeepTheirOwnTexts_data()
{
    // Each row names one build by its unit, table, label and attribute unit. The three share their
    // code, so a text or table taken from the wrong build shows up as a mismatch in one of the
    // rows.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("attributeUnit");
    QTest::newRow("contractors") << "FEATURE_KIND" << "GV_FEATURE_KIND" << "Rodzaje cech kontrahenta" << "ATTRIBUTE";
    QTest::newRow("representatives") << "FEATURE2_KIND" << "GV_FEATURE2_KIND" << "Rodzaje cech reprezentantów"
                                     << "ATTRIBUTE2";
    QTest::newRow("employees") << "FEATURE3_KIND" << "GV_FEATURE3_KIND" << "Rodzaje cech pracowników" << "ATTRIBUTE3";
}

void tst_GVAttribKindUnit::threeBuildsKeepTheirOwnTexts()
{
    QFETCH(QString, unit);
    QFETCH(QString, table);
    QFETCH(QString, label);
    QFETCH(QString, attributeUnit);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    QCOMPARE(u->unitName(), unit);
    QCOMPARE(u->tableName(), table);
    QCOMPARE(u->label(), label);
    // The form's path follows from the unit name in lower case: FEATURE2_KIND gives
    // units/feature2_kind/form.ui.
    QCOMPARE(u->uiForm(), QStringLiteral("units/%1/form.ui").arg(unit.toLower()));
    QVERIFY(u->dbTable());
    QCOMPARE(u->dbTable()->tableName(), table);
    QCOMPARE(u->dbTable()->fieldCount(), 3);
    QCOMPARE(u->dbTable()->getField(1)->label(), QStringLiteral("Nazwa rodzaju cechy"));
    QCOMPARE(u->getFindWindowDetails(), GVUnit::Split);

    auto* attributes = qobject_cast<GVPropUnit*>(GVAppWindow::getUnit(attributeUnit));
    QVERIFY(attributes);
    QCOMPARE(attributes->parentUnitName(), unit);
    // The attribute table points to its kind through a column named after the kind's table: for
    // FEATURE2_KIND that is ID_GV_FEATURE2_KIND.
    QCOMPARE(attributes->joinField()->fieldName(), QStringLiteral("ID_GV_") + unit);

    QMenu* definitions = m_app->getMenu(QStringLiteral("DEFINITIONS"));
    QVERIFY(definitions);
    QStringList labels;
    // The menu actions of all three builds carry the same object name, so only the text tells them
    // apart. The labels are collected first, to be printed together when the wanted one is
    // missing.
    for (QAction* a : definitions->actions())
        if (a->objectName() == QLatin1String("GVAttribKindBaseUnit-action"))
            labels << a->text();
    QVERIFY2(labels.contains(label), qPrintable(labels.join(QLatin1Char('|'))));

    auto* tree = m_app->getQtMainWindow()->findChild<QTreeWidget*>(QStringLiteral("listView"));
    QVERIFY(tree);
    // Exactly one entry is expected at any depth of the tree: none would mean the build did not
    // register, two that it registered twice.
    QCOMPARE(tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive).size(), 1);

    // Its own list and details pane.
    GVFindWindow* fw = openList(unit);
    QVERIFY(fw);
    QCOMPARE(fw->unit(), u);
    auto* pane = fw->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults"));
    QVERIFY(pane);
    // The pane has to work on the tables of its own build. For the representatives these are
    // GV_FEATURE2_KIND and GV_ATTRIBUTE2.
    QCOMPARE(pane->getAttrKindTable(), table);
    QCOMPARE(pane->getAttrsTable(), QStringLiteral("GV_") + attributeUnit);
    QVERIFY(pane->getSetupMode());
}

// Changes the role map and calls addStandardActions() again, then counts the menu entries. The
// entry made at start-up is in the count from the beginning, so only the difference matters.
void tst_GVAttribKindUnit::noAccessNoMenuEntry()
{
    GVUnit* u = GVAppWindow::getUnit(QStringLiteral("FEATURE3_KIND"));
    QVERIFY(u);
    QMenu* definitions = m_app->getMenu(QStringLiteral("DEFINITIONS"));
    const int before = definitions->actions().size();
    // The full map is kept to be put back at the end, since cleanup() does not restore roles.
    const QMap<QString, QStringList> roles = m_app->getRole();
    QMap<QString, QStringList> without = roles;
    without.remove(QStringLiteral("FEATURE3_KIND"));
    m_app->setRole(without);
    u->addStandardActions();
    QCOMPARE(definitions->actions().size(), before);
    // Listed without "BROWSE": the entry is there, disabled.
    without.insert(QStringLiteral("FEATURE3_KIND"), QStringList{QStringLiteral("EDIT")});
    m_app->setRole(without);
    u->addStandardActions();
    QCOMPARE(definitions->actions().size(), before + 1);
    QVERIFY(!definitions->actions().last()->isEnabled());
    // The entry added by the second call is removed again, so the menu has as many entries as
    // before the test.
    delete definitions->actions().last();
    m_app->setRole(roles);
}

void tst_GVAttribKindUnit::deleteCheck_data()
{
    // "own" assigns an attribute of the kind to be deleted, "other" an attribute of a second kind.
    // The "other" rows prove that the check looks at the kind's own attributes and not at whether
    // any assignment exists.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("assignment"); // none, own, other
    QTest::addColumn<bool>("allowed");
    QTest::newRow("contractors: no assignment") << "FEATURE_KIND" << "none" << true;
    QTest::newRow("contractors: own attribute assigned") << "FEATURE_KIND" << "own" << false;
    QTest::newRow("contractors: other kind's attribute assigned") << "FEATURE_KIND" << "other" << true;
    QTest::newRow("representatives: no assignment") << "FEATURE2_KIND" << "none" << true;
    QTest::newRow("representatives: own attribute assigned") << "FEATURE2_KIND" << "own" << false;
    QTest::newRow("representatives: other kind's attribute assigned") << "FEATURE2_KIND" << "other" << true;
}

void tst_GVAttribKindUnit::deleteCheck()
{
    QFETCH(QString, unit);
    QFETCH(QString, assignment);
    QFETCH(bool, allowed);
    const bool contractors = unit == QLatin1String("FEATURE_KIND");
    // Table and column names are built from the unit name. FEATURE2_KIND gives the table
    // GV_FEATURE2_KIND and, with "ID_" in front, the column by which GV_ATTRIBUTE2 refers to it.
    const QString kinds = QStringLiteral("GV_") + unit;
    const QString attrs = contractors ? QStringLiteral("GV_ATTRIBUTE") : QStringLiteral("GV_ATTRIBUTE2");
    const int kind = insert(QStringLiteral("INSERT INTO %1 (NAME) VALUES ('Usuwany')").arg(kinds));
    const int other = insert(QStringLiteral("INSERT INTO %1 (NAME) VALUES ('Inny')").arg(kinds));
    // The first arg() call fills %1 and %2 together, the second fills %3 with the id of the kind.
    // Both kinds get an attribute in every row of the data; only the assignment differs.
    const int own = insert(QStringLiteral("INSERT INTO %1 (ID_%2, NAME) VALUES (%3, 'Własna')").arg(attrs, kinds).arg(kind));
    const int foreign = insert(QStringLiteral("INSERT INTO %1 (ID_%2, NAME) VALUES (%3, 'Obca')").arg(attrs, kinds).arg(other));
    QVERIFY(kind > 0 && other > 0 && own > 0 && foreign > 0);
    const QString assignments = contractors ? QStringLiteral("GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE)")
                                            : QStringLiteral("GV_REPR_FEATURES (ID_GV_REPRESENTATIVE, ID_GV_ATTRIBUTE2)");
    // Stays -1 for "none", which also tells the end of the test that there is no assignment to
    // remove.
    int row = -1;
    if (assignment != QLatin1String("none"))
        row = insert(QStringLiteral("INSERT INTO %1 VALUES (77, %2)").arg(assignments).arg(assignment == QLatin1String("own") ? own : foreign));

    GVFindWindow* fw = openList(unit);
    QVERIFY(fw);
    fw->setSelection(kind);
    // canDelete() is given the window, so the test first makes sure that the right kind is
    // selected there.
    QCOMPARE(fw->getSelectedId(), kind);
    GVMessageBox::clearHistory();
    QCOMPARE(GVAppWindow::getUnit(unit)->canDelete(fw), allowed);
    // A permitted deletion must not show any box at this point. A refused one shows a single box
    // with the reason.
    if (allowed) {
        QVERIFY(GVMessageBox::history().isEmpty());
    } else {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text,
                 QStringLiteral("Istnieją cechy tego typu przypisane do kontrahenta. Proszę skorzystac z wyszukiwania."));
    }
    // cleanup() closes windows but deletes no rows, so the assignment is taken out here and does
    // not reach later tests.
    if (row > 0)
        QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM %1 WHERE ID=%2")
                                     .arg(contractors ? QStringLiteral("GV_CONTRACTOR_FEATURES") : QStringLiteral("GV_REPR_FEATURES"))
                                     .arg(row)));
}

void tst_GVAttribKindUnit::addPositionAddsOneRowAndEnablesSave()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Region')"));
    // One stored attribute gives the table a known start: one row before the button is used, two
    // after it.
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Północ')").arg(kind)) > 0);
    GVFindWindow* fw = openList(QStringLiteral("FEATURE_KIND"));
    QVERIFY(fw);
    fw->setSelection(kind);
    fw->editObject();
    GVEditWindow* ew = GVAppWindow::getUnit(QStringLiteral("FEATURE_KIND"))->editWindow();
    QVERIFY(ew);
    QCOMPARE(ew->currentId(), kind);
    auto* table = ew->tabDialog()->findChild<GVXPropTable*>(QStringLiteral(":PROPS:GV_ATTRIBUTE"));
    QVERIFY(table);
    QCOMPARE(table->numRows(), 1);
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    QVERIFY(save);
    // Save has to be disabled before the click. Otherwise finding it enabled afterwards would not
    // show that adding a row did it.
    QVERIFY(!save->isEnabled());

    // One "Dodaj" tool bar: the other builds leave this window alone.
    const QList<QToolBar*> bars = ew->getQtMainWindow()->findChildren<QToolBar*>(QStringLiteral("Dodaj"));
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first()->actions().size(), 1);
    QAction* add = bars.first()->actions().first();
    QCOMPARE(add->text(), QStringLiteral("Dodaj pozycję"));
    QCOMPARE(add->shortcut(), QKeySequence(Qt::Key_Insert));
    add->trigger();
    QCOMPARE(table->numRows(), 2);
    QVERIFY(save->isEnabled());

    // The new row's name is open for typing, on the page of the attributes.
    QCOMPARE(ew->tabDialog()->currentWidget()->findChild<GVXPropTable*>(), table);
    // The column is looked up by field name, so the test does not depend on the order of the
    // columns.
    const int nameColumn = table->fields().indexOf(QStringLiteral("GV_ATTRIBUTE.NAME"));
    QCOMPARE(table->currentColumn(), nameColumn);
    // Rows count from 0, so row 1 is the new one below the stored attribute. A cell has an editor
    // widget here only while it is open for typing.
    auto* editor = qobject_cast<QLineEdit*>(table->cellWidget(1, nameColumn));
    QVERIFY(editor);
    editor->insert(QStringLiteral("Południe"));
    QVERIFY(ew->saveObject());
    // Two queries are needed: the first shows that exactly one row was added, the second that it
    // carries the typed name.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE WHERE ID_GV_FEATURE_KIND=%1").arg(kind)).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE WHERE ID_GV_FEATURE_KIND=%1 AND NAME='Południe'")
                        .arg(kind)).toInt(), 1);
    // The saved kind's new attribute shows in the defaults pane at once.
    flush();
    auto* pane = fw->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults"));
    QVERIFY(pane);
    QList<int> all;
    pane->getAttributes(&all, GVXAttrView::AttrAll);
    // The pane lists the attributes of all kinds, including those left by earlier tests, so the
    // expected number comes from the table and is not a constant.
    QCOMPARE(all.size(), scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE")).toInt());
}

void tst_GVAttribKindUnit::attributeRowsTypedByKeys_data()
{
    // Every row starts from the stored attribute "Północ", which is therefore part of each
    // expected result. An entry is the name alone, or name and description joined by a bar, as the
    // query in the test writes them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("stored");
    const QString north = QString::fromUtf8("Północ");
    QTest::newRow("named row, Enter adds an empty one")
        << QString::fromUtf8("Zachód") << QString() << false << QStringList{north, QString::fromUtf8("Zachód")};
    QTest::newRow("named row with a description")
        << QString::fromUtf8("Wschód") << QStringLiteral("strona") << false
        << QStringList{north, QString::fromUtf8("Wschód|strona")};
    QTest::newRow("nothing typed") << QString() << QString() << false << QStringList{north};
    QTest::newRow("description without a name") << QString() << QStringLiteral("bez nazwy") << true << QStringList{north};
}

// Rows added to a kind's attributes with "Dodaj pozycję" and the keys, as a user adds them: a row
// left empty (Enter appends one) is no attribute and is not stored; a row with a description but
// no name is refused with the reason, and the window keeps what was typed.
void tst_GVAttribKindUnit::attributeRowsTypedByKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(bool, refused);
    QFETCH(QStringList, stored);
    // The row's tag becomes part of the kind's name and goes into the SQL text as it is, so a tag
    // must not contain an apostrophe.
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Strona %1')")
                                .arg(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Północ')").arg(kind)) > 0);
    // A NULL description leaves the name alone, while an empty but stored one would give "Zachód|"
    // and fail the comparison. Ordering by ID keeps the rows in the order they were inserted, with
    // "Północ" first.
    const QString attributes =
        QStringLiteral("SELECT COALESCE(NAME, '') || CASE WHEN DESCRIPTION IS NULL THEN '' ELSE '|' || DESCRIPTION END "
                       "FROM GV_ATTRIBUTE WHERE ID_GV_FEATURE_KIND=%1 ORDER BY ID")
            .arg(kind);
    GVFindWindow* fw = openList(QStringLiteral("FEATURE_KIND"));
    QVERIFY(fw);
    fw->setSelection(kind);
    fw->editObject();
    // A QPointer becomes null when the window is deleted. The refused case relies on this at the
    // end, to prove that the window survived the attempt to save.
    QPointer<GVEditWindow> ew = GVAppWindow::getUnit(QStringLiteral("FEATURE_KIND"))->editWindow();
    QVERIFY(ew);
    QWidget* top = ew->getQtMainWindow()->window();
    top->activateWindow();
    // Key events go to the widget with the focus, and there is none in the application until its
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(top, 60000));
    auto* table = ew->tabDialog()->findChild<GVXPropTable*>(QStringLiteral(":PROPS:GV_ATTRIBUTE"));
    QVERIFY(table);
    const QList<QToolBar*> bars = ew->getQtMainWindow()->findChildren<QToolBar*>(QStringLiteral("Dodaj"));
    QCOMPARE(bars.size(), 1);
    // The focused widget is asked for again at each character, because typing may open or change
    // the cell's editor. The check on its window stops keys from going to another window
    // unnoticed.
    const auto keys = [top](const QString& text) {
        for (const QChar c : text) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused && focused->window() == top);
            // Polish letters have no key of their own in the test's key table: sent as text.
            if (c.unicode() < 128)
                QTest::keyClicks(focused, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };
    const auto press = [top](Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && focused->window() == top);
        QTest::keyClick(focused, key);
    };

    // From here on the test acts through the button and keys alone, without touching the cells
    // directly.
    bars.first()->actions().first()->trigger();
    QCOMPARE(table->numRows(), 2);
    keys(name);
    press(Qt::Key_Tab);
    keys(description);
    // Enter stores what is being typed; on a cell not being edited it appends an empty row.
    if (!description.isEmpty())
        press(Qt::Key_Return);
    // With a description two Returns are sent, the first to store the text and the second to
    // append a row. Without one a single Return is enough. Either way three rows result: the
    // stored one, the typed one and an empty one.
    press(Qt::Key_Return);
    QCOMPARE(table->numRows(), 3);

    GVMessageBox::clearHistory();
    QCOMPARE(ew->saveObject(), !refused);
    // The count comes back as a single number, so the expected list is {0}. A query that fails
    // yields another value and cannot look like success.
    QCOMPARE(ids(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE WHERE ID_GV_FEATURE_KIND=%1 AND "
                               "(NAME IS NULL OR TRIM(NAME) = '')").arg(kind)),
             QList<int>{0});
    QStringList rows;
    QSqlQuery q;
    QVERIFY(q.exec(attributes));
    while (q.next())
        rows << q.value(0).toString();
    QCOMPARE(rows, stored);
    // The accepted rows end here, after a check that saving showed no message. What follows
    // concerns the refusal only.
    if (!refused) {
        QCOMPARE(GVMessageBox::history().size(), 0);
        return;
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::history().first().caption, QStringLiteral("Złe dane"));
    QVERIFY2(GVMessageBox::history().first().text.contains(QStringLiteral("Nazwa cechy")),
             qPrintable(GVMessageBox::history().first().text));
    // The window stays open with the rows as the user left them.
    QVERIFY(ew);
    QCOMPARE(table->numRows(), 3);
    const int descriptionColumn = table->fields().indexOf(QStringLiteral("GV_ATTRIBUTE.DESCRIPTION"));
    // The description sits in row 1, the row that was refused, and must still read as it was
    // typed.
    QCOMPARE(table->text(1, descriptionColumn), description);
}

void tst_GVAttribKindUnit::deletingKindRebuildsPane()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Do usunięcia')"));
    GVFindWindow* fw = openList(QStringLiteral("FEATURE_KIND"));
    QVERIFY(fw);
    auto* pane = fw->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults"));
    QVERIFY(pane);
    // Searches the pane's present items by id on every call. No item pointer is kept, because
    // deleting a kind rebuilds the pane.
    auto kindShown = [pane, kind]() {
        for (GVXAttrViewItem* k : pane->view()->kindItems())
            if (k->getId() == kind)
                return true;
        return false;
    };
    // The kind has to be visible before the deletion, or its absence afterwards would prove
    // nothing.
    QVERIFY(kindShown());
    fw->setSelection(kind);
    // The answer is queued before deleteObject(), which asks its question and goes on with the
    // reply within the same call.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    fw->deleteObject();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_FEATURE_KIND WHERE ID=%1").arg(kind)).toInt(), 0);
    QVERIFY(!kindShown());
    // The rebuilt tree has to be unfolded again. Kinds without attributes have nothing to unfold
    // and are left out.
    for (GVXAttrViewItem* k : pane->view()->kindItems())
        if (k->childCount() > 0)
            QVERIFY(k->isExpanded());
}

// Ticks an attribute as one user, opens the list as a second user and then as the first again. The
// second must not see the tick nor get a row by closing the list, and the first must find the tick
// kept.
void tst_GVAttribKindUnit::defaultsPaneKeepsTicksPerUser()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Kanał')"));
    const int attr = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Internet')").arg(kind));
    QVERIFY(attr > 0);
    // Opens the list and returns its pane. The list is closed between the three steps, so the pane
    // has to be fetched anew each time and the old pointer must not be used.
    auto pane = [this]() -> GVXAttrManager* {
        GVFindWindow* fw = openList(QStringLiteral("FEATURE_KIND"));
        return fw ? fw->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults")) : nullptr;
    };
    GVXAttrManager* m = pane();
    QVERIFY(m);
    QCOMPARE(m->getUserId(), m_user);
    QVERIFY(attrItem(m, attr));
    // The attribute was inserted a moment ago and nobody has ticked it, so the tick found later
    // can only come from the next step.
    QVERIFY(!attrItem(m, attr)->isOn());
    attrItem(m, attr)->setOn(true);
    GVFindWindow* fw = GVAppWindow::getUnit(QStringLiteral("FEATURE_KIND"))->findWindow();
    // The tick is saved by closing the list; there is no separate save step.
    fw->getAction(QStringLiteral("fwExitAct"))->trigger();
    flush();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1 AND ID_GV_ATTRIBUTE=%2")
                        .arg(m_user).arg(attr)).toInt(), 1);

    const int other = insert(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN) VALUES ('Piotr', 'piotr')"));
    // The user is switched while the list is closed, and the check on getUserId() confirms that
    // the reopened pane works for the new one.
    m_app->setLoggedUserId(other);
    m = pane();
    QVERIFY(m);
    QCOMPARE(m->getUserId(), other);
    QVERIFY(!attrItem(m, attr)->isOn());
    GVAppWindow::getUnit(QStringLiteral("FEATURE_KIND"))->findWindow()->getAction(QStringLiteral("fwExitAct"))->trigger();
    flush();

    m_app->setLoggedUserId(m_user);
    m = pane();
    QVERIFY(m);
    QVERIFY(attrItem(m, attr)->isOn());
    // The second user opened and closed the list without ticking anything, so no defaults may be
    // stored under that id.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1").arg(other)).toInt(), 0);
}

void tst_GVAttribKindUnit::defaultsSavedHoweverListCloses_data()
{
    // Both rows expect the same result. They differ only in how the list is closed, by its own
    // action or by a close event to the window.
    QTest::addColumn<QString>("how");
    QTest::newRow("Zamknij") << "action";
    QTest::newRow("window frame") << "frame";
}

// The ticked defaults are the list's state: written whenever the list closes, as its geometry is.
void tst_GVAttribKindUnit::defaultsSavedHoweverListCloses()
{
    QFETCH(QString, how);
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Zamykanie %1')").arg(how));
    const int attr = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Domyślna')").arg(kind));
    QVERIFY(attr > 0);
    GVFindWindow* fw = openList(QStringLiteral("FEATURE_KIND"));
    QVERIFY(fw);
    auto* m = fw->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults"));
    QVERIFY(m);
    QVERIFY(attrItem(m, attr));
    attrItem(m, attr)->setOn(true);
    // The window is fetched before the choice, so both ways of closing act on the same list.
    QMainWindow* mw = fw->getQtMainWindow();
    if (how == QLatin1String("action"))
        fw->getAction(QStringLiteral("fwExitAct"))->trigger();
    else
        mw->close(); // the frame's close button, Alt+F4, or the program quitting: a close event
    flush();
    // The unit must have let go of the window. A list that was merely hidden would still be
    // returned here.
    QVERIFY(!GVAppWindow::getUnit(QStringLiteral("FEATURE_KIND"))->findWindow());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1 AND ID_GV_ATTRIBUTE=%2")
                        .arg(m_user).arg(attr)).toInt(), 1);
}

// The edit window is opened from the list, which is then closed and gone before the save. Saving
// must work without the list that the window came from.
void tst_GVAttribKindUnit::savingKindAfterListClosed()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE2_KIND (NAME) VALUES ('Hobby')"));
    GVFindWindow* fw = openList(QStringLiteral("FEATURE2_KIND"));
    QVERIFY(fw);
    fw->setSelection(kind);
    fw->editObject();
    GVEditWindow* ew = GVAppWindow::getUnit(QStringLiteral("FEATURE2_KIND"))->editWindow();
    QVERIFY(ew);
    fw->close();
    flush();
    auto* name = ew->getQtMainWindow()->findChild<GVXLineEdit*>(QStringLiteral("GV_FEATURE2_KIND:NAME"));
    QVERIFY(name);
    name->setFocus();
    // insert() replaces the selected text, so the name becomes "Hobby i pasje" and the old "Hobby"
    // is not left in front of it.
    name->selectAll();
    name->insert(QStringLiteral("Hobby i pasje"));
    QVERIFY(ew->saveObject());
    QCOMPARE(scalar(QStringLiteral("SELECT NAME FROM GV_FEATURE2_KIND WHERE ID=%1").arg(kind)).toString(),
             QStringLiteral("Hobby i pasje"));
}

void tst_GVAttribKindUnit::nameIsRequired_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("typed"); // typed into the name as keys (ASCII: what QTest can type)
    QTest::addColumn<int>("erased");    // BackSpace pressed after it
    QTest::addColumn<bool>("saved");
    // Three units with four cases each make twelve rows, tagged like "FEATURE2_KIND: two blanks".
    for (const char* unit : {"FEATURE_KIND", "FEATURE2_KIND", "FEATURE3_KIND"}) {
        const auto row = [&](const char* tag, const QString& typed, int erased, bool saved) {
            QTest::addRow("%s: %s", unit, tag) << QString::fromLatin1(unit) << typed << erased << saved;
        };
        row("empty", QString(), 0, false);
        row("two blanks", QStringLiteral("  "), 0, false);
        // The field is empty again but has been edited, unlike the "empty" case, where no key
        // reaches it.
        row("x then BackSpace", QStringLiteral("x"), 1, false);
        row("named", QStringLiteral("Jezyki obce"), 0, true);
    }
}

// "Nowy" in a kind's own window, a description and a name of nothing but blanks (or none), Ctrl+S:
// the "Złe dane" box names the field, nothing is stored and the window keeps what was typed.
void tst_GVAttribKindUnit::nameIsRequired()
{
    QFETCH(QString, unit);
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(bool, saved);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM %1").arg(u->tableName());
    // Earlier rows and tests leave kinds in the table, so the test compares with the count taken
    // here: one more after a save, the same after a refusal.
    const int before = scalar(rows).toInt();
    GVFindWindow* fw = openList(unit);
    QVERIFY(fw);
    fw->newObject();
    GVEditWindow* ew = u->editWindow();
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw));
    auto* description = mw->findChild<QLineEdit*>(u->tableName() + QStringLiteral(":DESCRIPTION"));
    auto* name = mw->findChild<QLineEdit*>(u->tableName() + QStringLiteral(":NAME"));
    QVERIFY(description && name);
    // The description is filled in every case, so the record has something to save and only the
    // name decides whether it is accepted.
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("Bez nazwy"));
    name->setFocus();
    QTest::keyClicks(name, typed);
    for (int i = 0; i < erased; ++i)
        QTest::keyClick(name, Qt::Key_Backspace);
    // The text is read before the save is tried, to compare it later. For two blanks it also shows
    // whether the refusal trimmed the field.
    const QString shown = name->text();
    GVMessageBox::clearHistory();
    // The shortcut is sent to the name field itself, as happens when a user saves without leaving
    // the field.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(scalar(rows).toInt(), before + (saved ? 1 : 0));
    if (saved) {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        // Each unit has a table of its own and only one data row per unit is saved, so exactly one
        // such record can exist.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME = 'Jezyki obce' AND DESCRIPTION = 'Bez nazwy'")
                            .arg(u->tableName())).toInt(), 1);
    } else {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
        QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("Pole: Nazwa rodzaju cechy musi być wypełnione.")),
                 qPrintable(GVMessageBox::last().text));
        // The window stays open with what was typed.
        QCOMPARE(u->editWindow(), ew);
        QVERIFY(!ew->getClosed());
        QCOMPARE(name->text(), shown);
        QCOMPARE(description->text(), QStringLiteral("Bez nazwy"));
    }
    // After a refusal the window still holds unsaved text, so "&Nie" is queued in case closing
    // asks about it. If nothing asks, cleanup() drops the answer.
    if (u->editWindow()) {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
        u->editWindow()->closeNow();
    }
    QVERIFY(!u->editWindow());
}

void tst_GVAttribKindUnit::userWithoutIdSkipsDefaults()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE3_KIND (NAME) VALUES ('Dział')"));
    const int attr = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE3 (ID_GV_FEATURE3_KIND, NAME) VALUES (%1, 'Kadry')").arg(kind));
    QVERIFY(attr > 0);
    // Set before the list is opened, so the pane is built without a valid user. cleanup() logs the
    // usual one in again.
    m_app->setLoggedUserId(-1);
    GVFindWindow* fw = openList(QStringLiteral("FEATURE3_KIND"));
    QVERIFY(fw);
    auto* m = fw->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("AttributeDefaults"));
    QVERIFY(m);
    QVERIFY(attrItem(m, attr));
    // Without a tick there would be nothing to store and the count below would be 0 in any case.
    attrItem(m, attr)->setOn(true);
    fw->getAction(QStringLiteral("fwExitAct"))->trigger();
    flush();
    // The whole table is counted, so this holds only while no other test leaves defaults for the
    // employees' attributes.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ATTRIBUTE3_DEFAULTS")).toInt(), 0);
}

// Opens the same contractor three times: to assign the first attribute, to exchange it for the
// second, and to see that the exchange was stored.
void tst_GVAttribKindUnit::contractorFormAssignsAttributes()
{
    const int contractor = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('CECHY', 'Cechowa')"));
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Forma prawna')"));
    const int spolka = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Spółka')").arg(kind));
    const int osoba = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Osoba fizyczna')").arg(kind));
    QVERIFY(contractor > 0 && spolka > 0 && osoba > 0);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QVERIFY(unit);
    // Opens the stored contractor without a list and returns the attribute pane of its form, or
    // null. The pane is looked up again after each opening, and so are its items.
    auto openForm = [unit, contractor]() -> GVXAttrManager* {
        unit->showEditWindow(nullptr, contractor);
        GVEditWindow* ew = unit->editWindow();
        return ew ? ew->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("GV_CONTRACTOR:ID")) : nullptr;
    };
    // LIST joins the ids with commas. One assignment gives just its id, so comparing with a single
    // number also proves that nothing else is assigned.
    const QString assigned =
        QStringLiteral("SELECT LIST(ID_GV_ATTRIBUTE) FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=%1").arg(contractor);

    GVXAttrManager* m = openForm();
    QVERIFY(m);
    GVEditWindow* ew = unit->editWindow();
    // A stored record is in edit mode; other units' edit windows get no "Dodaj" tool bar.
    QVERIFY(!m->getButton6Visible() && !m->getButton8Visible());
    QVERIFY(ew->getQtMainWindow()->findChildren<QToolBar*>(QStringLiteral("Dodaj")).isEmpty());
    // Disabled before the tick and enabled after it: a change in the pane alone must count as a
    // change of the record.
    QVERIFY(!ew->getAction(QStringLiteral("saveAct"))->isEnabled());
    attrItem(m, spolka)->setOn(true);
    QVERIFY(ew->getAction(QStringLiteral("saveAct"))->isEnabled());
    QVERIFY(ew->saveObject());
    flush();
    QCOMPARE(scalar(assigned).toString(), QString::number(spolka));

    m = openForm();
    QVERIFY(m);
    // Read from the reopened form: the saved attribute is ticked and the other one of the same
    // kind is not.
    QVERIFY(attrItem(m, spolka)->isOn());
    QVERIFY(!attrItem(m, osoba)->isOn());
    GVMessageBox::clearHistory();
    // Queued ahead, because taking the tick away asks for confirmation before setData() returns.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    // The tick is removed through the model, the way a click in the view does it, and this path
    // brings up the "Cechy" question.
    m->view()->model()->setData(m->view()->indexFromItem(attrItem(m, spolka)), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Cechy"));
    attrItem(m, osoba)->setOn(true);
    QVERIFY(unit->editWindow()->saveObject());
    flush();
    // The old assignment must be gone and the new one present, both after a single save.
    QCOMPARE(scalar(assigned).toString(), QString::number(osoba));

    m = openForm();
    QVERIFY(m);
    QVERIFY(!attrItem(m, spolka)->isOn());
    QVERIFY(attrItem(m, osoba)->isOn());
}

// Gives the user a default attribute, creates a contractor and expects it to be saved with the
// user's defaults, although the test ticks nothing in the form.
void tst_GVAttribKindUnit::newContractorGetsItsAttributes()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Status')"));
    const int vip = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'VIP')").arg(kind));
    // The user's defaults are ticked on a new record.
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, %2)")
                       .arg(m_user).arg(vip)) > 0);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    // An id of -1 opens the form for a new record; the test before this one passes the id of a
    // stored contractor.
    unit->showEditWindow(nullptr, -1);
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    auto* m = ew->getQtMainWindow()->findChild<GVXAttrManager*>(QStringLiteral("GV_CONTRACTOR:ID"));
    QVERIFY(m);
    // The opposite of the stored contractor's form, where this button is hidden.
    QVERIFY(m->getButton6Visible());
    QVERIFY(attrItem(m, vip)->isOn());
    auto* symbol = ew->getQtMainWindow()->findChild<GVXLineEdit*>(QStringLiteral("GV_CONTRACTOR:SYMBOL"));
    QVERIFY(symbol);
    // The field gets the focus before the text is inserted, as it would when a user fills it in.
    symbol->setFocus();
    symbol->insert(QStringLiteral("NOWY"));
    // A contractor needs a name to be saved.
    auto* name = ew->getQtMainWindow()->findChild<GVXLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"));
    QVERIFY(name);
    name->setFocus();
    name->insert(QStringLiteral("Nowy kontrahent"));
    QVERIFY(ew->saveObject());
    // The new id is not known to the test, so the record is found by its symbol, which no other
    // test here uses.
    const int id = scalar(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL='NOWY'")).toInt();
    QVERIFY(id > 0);
    // Earlier tests leave defaults for this user too, so the expected set is read from the table
    // and not limited to "VIP". Both lists come sorted from ids(), and the check for "VIP" rules
    // out comparing two empty ones.
    const QList<int> defaults =
        ids(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1").arg(m_user));
    QVERIFY(defaults.contains(vip));
    QCOMPARE(ids(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=%1").arg(id)),
             defaults);
}

// The test class is defined in this source file and uses Q_OBJECT, so the code moc generates for
// it has to be included here, after the class.
GV_TEST_MAIN(tst_GVAttribKindUnit)
#include "tst_gvattribkindunit.moc"
