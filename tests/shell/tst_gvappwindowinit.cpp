/*
 * Starts the application window in a temporary tree and checks what the unit list, the user's
 * rights, the menu file and the settings make of it. Unit calls are observed through dynamic
 * properties which the test units set on the window: loadOrder for loading, and a counter per unit
 * for find-window requests. The tree must exist before the window is built, since init() is given
 * a relative path, and it is declared first so that the window is destroyed while that directory
 * is still current. Files, roles and settings have to be in place before init() runs.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "gvxtextbrowser.h"
#include "shelltree.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// The entries cover the cases of the navigation tree: ord values out of sequence, a nested level,
// a unit without rights, a unit with rights that is not loaded, a branch with nothing permitted
// inside and a branch with no children. The page two.html belongs to one entry, whereas a.html is
// used by two.
const QByteArray kMenu = R"(<?xml version="1.0"?>
<menu>
 <entry name="Kartoteki" url="crm.html" ord="1">
  <entry name="A ten" url="a.html" ord="10" action_unit="TESTUNIT_A" action="showFindWindow"/>
  <entry name="A one" url="a.html" ord="1" action_unit="TESTUNIT_A" action="showFindWindow">
   <entry name="deep refused" url="r.html" ord="1" action_unit="HIDDEN"/>
   <entry name="deep shown" url="d.html" ord="2" action_unit="TESTUNIT_A"/>
  </entry>
  <entry name="A two" url="two.html" ord="2" action_unit="TESTUNIT_A" action="showFindWindow"/>
  <entry name="Not loaded" url="n.html" ord="3" action_unit="GHOST" action="showFindWindow"/>
 </entry>
 <entry name="Only refused" url="crm.html" ord="2">
  <entry name="B" url="b.html" action_unit="TESTUNIT_B" action="showFindWindow"/>
 </entry>
 <entry name="Empty" url="crm.html" ord="3"/>
</menu>
)";

// Reads the first column of the direct children in their current order, so comparing the result
// checks filtering and sorting together.
QStringList childNames(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

// The application window as the host prepares it: role map, named menus, then init.
struct Started {
    // The window deletes itself when its main window is closed.
    QPointer<GVAppWindow> app;
    // Sets the roles and adds the two empty menus before init(), so that rights and popups are
    // known when the units and menus are set up.
    explicit Started(const QMap<QString, QStringList>& roles)
    {
        app = new GVAppWindow(nullptr, "GVAppWindow");
        app->setRole(roles);
        for (const QString& name : {QStringLiteral("DEFINITIONS"), QStringLiteral("SYSTEM")}) {
            QMenu* m = new QMenu(name);
            m->setObjectName(name);
            app->addMenu(m, name);
        }
        app->init(QStringLiteral("ui/mainwindow.ui"));
    }
    // If the window has already deleted itself the guarded pointer is null and this does nothing.
    ~Started() { delete app; }
    QTreeWidget* tree() const { return app->listView(); }
    // Finds a menu by its title in the menu bar, hidden or not, and returns null when the bar has
    // none.
    QMenu* menuTitled(const QString& title) const
    {
        for (QAction* a : app->getQtMainWindow()->menuBar()->actions())
            if (a->menu() && a->menu()->title() == title)
                return a->menu();
        return nullptr;
    }
    // Answers false both for a hidden menu and for one that is not in the bar. A test that must
    // tell the two apart also asks getMenu() or menuTitled().
    bool menuVisible(const QString& title) const
    {
        for (QAction* a : app->getQtMainWindow()->menuBar()->actions())
            if (a->menu() && a->menu()->title() == title)
                return a->isVisible();
        return false;
    }
    // Reads the counter kept by the test unit. It gives 0 if the unit was never called, since the
    // property does not exist then.
    int finds(const char* unit) const { return app->property(QByteArray("showFindWindow:") + unit).toInt(); }
};

const QStringList kAll{"BROWSE", "EDIT", "INSERT", "DELETE"};
} // namespace

class tst_GVAppWindowInit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsWithUnitsInOrder_data();
    void startsWithUnitsInOrder();
    void menusFollowRights_data();
    void menusFollowRights();
    void navigationTreeFiltersAndSorts();
    void navigationNeverOpensRefusedUnit_data();
    void navigationNeverOpensRefusedUnit();
    void startPageLinks_data();
    void startPageLinks();
    void browserSourceSelectsEntry();
    void mainToolBarSetting_data();
    void mainToolBarSetting();
    void closeTabKeepsStartPage();
};

// Removes the recorded messages and the two stored settings so that one test's toolbar or tab
// layout does not carry over into the next start.
void tst_GVAppWindowInit::init()
{
    GVMessageBox::clearHistory();
    GVSettings::removeEntry("SETTINGS:MAINTOOLBAR_HIDDEN");
    GVSettings::removeEntry("SETTINGS:TABLAYOUT");
}

void tst_GVAppWindowInit::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_GVAppWindowInit::startsWithUnitsInOrder_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("zero") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList{"testunit_b"} << QStringList{"TESTUNIT_B"};
    // Listed against the alphabet on purpose: the expected order can come only from the list and
    // not from sorting names or folders.
    QTest::newRow("two") << QStringList{"testunit_b", "testunit_a"} << QStringList{"TESTUNIT_B", "TESTUNIT_A"};
}

void tst_GVAppWindowInit::startsWithUnitsInOrder()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, order);
    ShellTree tree;
    tree.setUnits(listed);
    tree.writeFile("crm.html", "<html><body>Zażółć</body></html>");
    QMap<QString, QStringList> roles{{"TESTUNIT_A", kAll}, {"TESTUNIT_B", kAll}};
    // Built by hand and not through Started, because the spy has to be connected before init()
    // emits the signal.
    GVAppWindow* app = new GVAppWindow(nullptr, "GVAppWindow");
    QSignalSpy spy(app, &GVAppWindow::initialised);
    app->setRole(roles);
    app->init(QStringLiteral("ui/mainwindow.ui"));

    QCOMPARE(spy.count(), 1);
    QCOMPARE(app->property("loadOrder").toStringList(), order);
    QMainWindow* mw = app->getQtMainWindow();
    QVERIFY(mw);
    QVERIFY(qobject_cast<GVXTextBrowser*>(app->textBrowser()));
    QCOMPARE(app->textBrowser()->source().toString(), QString("crm.html"));
    QVERIFY(app->getUnitManager());
    QCOMPARE(app->getToolBar()->objectName(), QString("Main toolbar"));
    QCOMPARE(mw->toolBarArea(app->getToolBar()), Qt::LeftToolBarArea);
    // A first start: four fifths of the screen, at least 780 x 540 where that fits, centred.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The order of the steps matters. A 1920 x 1080 area gives 1536 x 864. An 800 x 600 area gives
    // 640 x 480, which is raised to 780 x 540. A 640 x 480 area is also raised to 780 x 540 and
    // then cut back to 640 x 480, so the window never exceeds the screen.
    const QSize first = (screen.size() * 4 / 5).expandedTo(QSize(780, 540)).boundedTo(screen.size());
    QCOMPARE(mw->size(), first);
    // The expected centre is computed from a rectangle with the same integer division, so an odd
    // difference in size does not cause a false mismatch.
    QCOMPARE(mw->geometry().center(), QRect(screen.topLeft(), first).translated((screen.width() - first.width()) / 2,
                                                                              (screen.height() - first.height()) / 2).center());
    QVERIFY(app->getAdvertiser());
    QVERIFY(app->getTabs());
    QVERIFY(qobject_cast<QPushButton*>(app->getTabs()->cornerWidget(Qt::TopRightCorner)));
    for (const QString& name : listed) {
        QVERIFY(GVAppWindow::getUnit(name));
        // The lower case library name and the upper case unit name must lead to the same unit.
        QCOMPARE(GVAppWindow::getUnit(name), GVAppWindow::getUnit(name.toUpper()));
    }
    delete app;
    // Destroying the window must also reset the global pointer, or later code would reach a dead
    // object.
    QVERIFY(!GVAppWindow::get());
}

void tst_GVAppWindowInit::menusFollowRights_data()
{
    QTest::addColumn<QStringList>("rightsA");
    QTest::addColumn<bool>("menuShown");
    QTest::addColumn<bool>("actionEnabled");
    QTest::newRow("granted") << kAll << true << true;
    QTest::newRow("listed without browse") << QStringList{"EDIT"} << true << false;
    // A lone "-" is a sign used by this test, not a right: it means the unit is left out of the
    // role map altogether.
    QTest::newRow("not listed") << QStringList{"-"} << false << false;
}

void tst_GVAppWindowInit::menusFollowRights()
{
    QFETCH(QStringList, rightsA);
    QFETCH(bool, menuShown);
    QFETCH(bool, actionEnabled);
    ShellTree tree;
    tree.setUnits({"testunit_a"});
    QMap<QString, QStringList> roles;
    // Being absent from the map and being listed without BROWSE are different cases. The first
    // removes the unit's menu, the second keeps the menu but disables its action.
    if (rightsA != QStringList{"-"})
        roles.insert("TESTUNIT_A", rightsA);
    Started s(roles);

    QMenu* unitMenu = s.menuTitled("Label TESTUNIT_A");
    QCOMPARE(unitMenu != nullptr, menuShown);
    if (unitMenu) {
        QCOMPARE(unitMenu->actions().size(), 1);
        QCOMPARE(unitMenu->actions().first()->isEnabled(), actionEnabled);
        QVERIFY(s.menuVisible("Label TESTUNIT_A"));
    }
    // Named popups nobody filled are hidden; they stay registered for look-ups.
    QVERIFY(s.app->getMenu("DEFINITIONS"));
    // No menu was added under this name, so the look-up gives null, in contrast to the hidden
    // DEFINITIONS menu.
    QVERIFY(!s.app->getMenu("MAIL"));
    QVERIFY(!s.menuVisible("DEFINITIONS"));
    QVERIFY(!s.menuVisible("SYSTEM"));
}

void tst_GVAppWindowInit::navigationTreeFiltersAndSorts()
{
    ShellTree tree;
    tree.setUnits({"testunit_a", "testunit_b"});
    tree.writeFile("crm_menu.xml", kMenu);
    // GHOST has rights but is not in the unit list, while TESTUNIT_B is loaded but lacks BROWSE.
    // Together they separate the effect of rights from that of loading.
    Started s({{"TESTUNIT_A", kAll}, {"GHOST", kAll}, {"TESTUNIT_B", {"EDIT"}}});
    QTreeWidget* t = s.tree();
    // One of three top entries remains: "Only refused" loses its single child for want of BROWSE,
    // and "Empty" never had one.
    QCOMPARE(t->topLevelItemCount(), 1);
    QTreeWidgetItem* top = t->topLevelItem(0);
    QCOMPARE(top->text(0), QString("Kartoteki"));
    // The ord values compare as text, so the sequence is 1, 10, 2, 3 and "A ten" comes before "A
    // two". "Not loaded" stays, because the filter goes by rights and not by which units are
    // present.
    QCOMPARE(childNames(top), (QStringList{"A one", "A ten", "A two", "Not loaded"}));
    // Filtering reaches the nested level as well: HIDDEN is not in the role map, so its entry is
    // gone.
    QCOMPARE(childNames(top->child(0)), QStringList{"deep shown"});
    QCOMPARE(top->child(0)->text(4), QString("TESTUNIT_A"));
    QCOMPARE(top->child(0)->text(5), QString("showFindWindow"));
    QVERIFY(!t->isColumnHidden(0));
    QVERIFY(t->isColumnHidden(2));

    // Space on an entry runs its method; on an entry of a unit that is not loaded nothing happens.
    t->setCurrentItem(top->child(2));
    // Selecting the entry alone changes the page. The unit's method is not run until the key is
    // pressed.
    QCOMPARE(s.app->textBrowser()->source().toString(), QString("two.html"));
    QTest::keyClick(t, Qt::Key_Space);
    QCOMPARE(s.finds("TESTUNIT_A"), 1);
    t->setCurrentItem(top->child(3));
    QTest::keyClick(t, Qt::Key_Space);
    // The counter must still be 1, showing that the key on the GHOST entry did not fall back to
    // another unit.
    QCOMPARE(s.finds("TESTUNIT_A"), 1);
}

void tst_GVAppWindowInit::navigationNeverOpensRefusedUnit_data()
{
    QTest::addColumn<QStringList>("rightsB");
    QTest::addColumn<int>("calls");
    QTest::newRow("browse") << QStringList{"BROWSE"} << 1;
    QTest::newRow("edit only") << QStringList{"EDIT", "INSERT"} << 0;
}

void tst_GVAppWindowInit::navigationNeverOpensRefusedUnit()
{
    QFETCH(QStringList, rightsB);
    QFETCH(int, calls);
    ShellTree tree;
    tree.setUnits({"testunit_a", "testunit_b"});
    Started s({{"TESTUNIT_A", kAll}, {"TESTUNIT_B", rightsB}});
    // Put into the tree by hand, since the menu filter would have dropped a refused entry. The
    // check at the moment of opening is thereby tested on its own. Columns 4 and 5 hold the unit
    // and the method.
    QTreeWidgetItem* item = new QTreeWidgetItem(QStringList{"B", "", "b.html", "1", "TESTUNIT_B", "showFindWindow"});
    s.tree()->addTopLevelItem(item);
    s.app->activateListView(item);
    s.app->linkClicked("unit://TESTUNIT_B/showFindWindow");
    // Two routes are tried, the tree entry and the link, so the expected count is 2 with BROWSE
    // and 0 without it.
    QCOMPARE(s.finds("TESTUNIT_B"), 2 * calls);
}

void tst_GVAppWindowInit::startPageLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<int>("callsA");
    QTest::newRow("unit method") << "unit://TESTUNIT_A/showFindWindow" << 1;
    // The count belongs to TESTUNIT_A, so 0 here says that a link naming another unit does not end
    // up at this one.
    QTest::newRow("alias of another unit") << "unit://BETA/showFindWindow" << 0;
    QTest::newRow("lower case") << "unit://testunit_a/showFindWindow" << 1;
    QTest::newRow("without slash") << "unit://TESTUNIT_AshowFindWindow" << 0;
    // The named unit exists and is permitted, yet a method other than showFindWindow must not add
    // to the counter.
    QTest::newRow("other method") << "unit://TESTUNIT_A/close" << 0;
}

void tst_GVAppWindowInit::startPageLinks()
{
    QFETCH(QString, href);
    QFETCH(int, callsA);
    ShellTree tree;
    tree.setUnits({"testunit_a", "testunit_b"});
    tree.writeFile("crm.html", "<html><body><a href=\"" + href.toUtf8() + "\">x</a></body></html>");
    Started s({{"TESTUNIT_A", kAll}, {"TESTUNIT_B", kAll}});
    // The browser reports the link instead of following it.
    s.app->textBrowser()->setSource(QUrl(href));
    QCOMPARE(s.finds("TESTUNIT_A"), callsA);
    // A unit link must not replace the page on show, whether or not it led to a call.
    QCOMPARE(s.app->textBrowser()->source().toString(), QString("crm.html"));
}

void tst_GVAppWindowInit::browserSourceSelectsEntry()
{
    ShellTree tree;
    tree.setUnits({"testunit_a"});
    tree.writeFile("crm_menu.xml", kMenu);
    tree.writeFile("two.html", "<html><body>two</body></html>");
    Started s({{"TESTUNIT_A", kAll}});
    // Tests the reverse direction: a page opened in the browser selects its entry in the tree.
    // This page belongs to a single entry, so the match is unambiguous.
    s.app->textBrowser()->setSource(QUrl("two.html"));
    QVERIFY(s.tree()->currentItem());
    QCOMPARE(s.tree()->currentItem()->text(0), QString("A two"));
    s.app->browserSourceChanged(QString("nowhere.html"));
    // A page that no entry refers to must leave the selection where it was.
    QCOMPARE(s.tree()->currentItem()->text(0), QString("A two"));
}

void tst_GVAppWindowInit::mainToolBarSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("hidden");
    // A null string stands for a setting that is not written at all, which differs from a stored
    // "0" even though both leave the toolbar shown.
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
}

void tst_GVAppWindowInit::mainToolBarSetting()
{
    QFETCH(QString, value);
    QFETCH(bool, hidden);
    if (!value.isNull())
        GVSettings::writeEntry("SETTINGS:MAINTOOLBAR_HIDDEN", value);
    ShellTree tree;
    Started s({});
    // isHidden() tells whether the toolbar itself was hidden, independent of whether its parent
    // window is on screen.
    QCOMPARE(s.app->getToolBar()->isHidden(), hidden);
}

void tst_GVAppWindowInit::closeTabKeepsStartPage()
{
    ShellTree tree;
    Started s({});
    QTabWidget* tabs = s.app->getTabs();
    QPointer<QWidget> p1 = new QWidget;
    QPointer<QWidget> p2 = new QWidget;
    // With this attribute closing a page deletes it, so the guarded pointers reveal which page was
    // really closed.
    p1->setAttribute(Qt::WA_DeleteOnClose);
    p2->setAttribute(Qt::WA_DeleteOnClose);
    tabs->addTab(p1, "one");
    tabs->addTab(p2, "two");
    tabs->setCurrentIndex(0);
    // Tab 0 was there before the two pages were added, and closing it must be refused, so the
    // count stays at 3.
    s.app->closeTab();
    QCOMPARE(tabs->count(), 3);
    tabs->setCurrentIndex(2);
    s.app->closeTab();
    // Deletion on close is deferred, so without this the pointer to the second page could still be
    // set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!p2);
    QVERIFY(p1);
    // Page "two" at index 2 is gone, leaving the start page and "one".
    QCOMPARE(tabs->count(), 2);
}

GV_TEST_MAIN(tst_GVAppWindowInit)
#include "tst_gvappwindowinit.moc"
