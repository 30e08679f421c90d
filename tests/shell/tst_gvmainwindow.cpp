/*
 * Checks how windows live beside the application window: where they open, what closing stores,
 * when they are deleted, and how tabs, tool bars and the quit question behave. The tests write a
 * minimal form into a ShellTree, start the application window, then open windows on that form,
 * mostly through openWindow(). Settings, message-box history and queued answers are shared by the
 * whole process, so init() resets the common ones and the tests set or remove the geometry keys
 * they rely on. Much of the teardown uses deferred deletion, which the tests flush by hand before
 * looking at the result.
 */
#include "gvappwindow.h"
#include "gvmainwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "shelltree.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>
#include <QFile>
#include <QSettings>

#include <sys/stat.h>

namespace {
const QByteArray kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>W</class>
 <widget class="QMainWindow" name="W">
  <widget class="QWidget" name="central"/>
 </widget>
</ui>
)";

// A window of another class, so geometry keys differ by class.
class OtherWindow : public GVMainWindow
{
    Q_OBJECT
public:
    using GVMainWindow::GVMainWindow;
};

// Tests declare it after their ShellTree; locals die in reverse order, so the application window
// goes before the tree does.
struct App {
    // The window deletes itself when its main window is closed.
    QPointer<GVAppWindow> app;
    App()
    {
        app = new GVAppWindow(nullptr, "GVAppWindow");
        app->init(QStringLiteral("ui/mainwindow.ui"));
    }
    // If the window has already deleted itself, the QPointer is null and the delete does nothing.
    ~App() { delete app; }
};

QString settingsFile()
{
    // Pending writes must reach the disk first, or a later flush could replace the file and change
    // the inode being compared. The temporary QSettings below serves only to work out the path,
    // with "GV" and "gvcrm" standing in for empty names.
    GVSettings::sync();
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QCoreApplication::organizationName().isEmpty() ? QStringLiteral("GV")
                                                                    : QCoreApplication::organizationName(),
                     QCoreApplication::applicationName().isEmpty() ? QStringLiteral("gvcrm")
                                                                   : QCoreApplication::applicationName())
        .fileName();
}

// Gives 0 when stat fails, so a caller must rule out 0 before comparing two results.
ino_t inode(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}

// Sets the unit before init() and show(), because it is part of the key the geometry is stored
// under. The caller gets its own pointer back, but a closed window is deleted when the next
// GVMainWindow is constructed, so the pointer must not be used after that.
GVMainWindow* openWindow(GVMainWindow* w, const QString& unit)
{
    w->setUnitName(unit);
    w->init(QStringLiteral("w.ui"));
    w->show();
    return w;
}
} // namespace

class tst_GVMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void geometryPerClassAndUnit_data();
    void geometryPerClassAndUnit();
    void firstOpeningIsCentredOverMainWindow_data();
    void firstOpeningIsCentredOverMainWindow();
    void storedGeometryFitsTheScreen_data();
    void storedGeometryFitsTheScreen();
    void closedWindowsDeletedByNextWindow();
    void mainWindowWidgetsStayInsideIt();
    void tabLayout_data();
    void tabLayout();
    void quitQuestion_data();
    void quitQuestion();
    void flagsToolbarsAndActions();
    void toolBarTitlesArePolish_data();
    void toolBarTitlesArePolish();
};

// Runs before each data row. Without the removal, the "tabs" row of tabLayout would leave later
// tests opening pages instead of separate windows.
void tst_GVMainWindow::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    GVSettings::removeEntry("SETTINGS:TABLAYOUT");
}

void tst_GVMainWindow::cleanup()
{
    // Carries out pending deleteLater() calls for all objects, so that nothing closed in one row
    // survives into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Only class GVMainWindow with UNIT1 has a stored geometry, so changing either half of the key
// must miss it.
void tst_GVMainWindow::geometryPerClassAndUnit_data()
{
    QTest::addColumn<bool>("otherClass");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("restored");
    QTest::newRow("same class and unit") << false << "UNIT1" << true;
    QTest::newRow("other unit") << false << "UNIT2" << false;
    QTest::newRow("other class") << true << "UNIT1" << false;
}

void tst_GVMainWindow::geometryPerClassAndUnit()
{
    QFETCH(bool, otherClass);
    QFETCH(QString, unit);
    QFETCH(bool, restored);
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    GVSettings::writeEntry("GVMainWindow:UNIT1", "10,20,640,480");
    GVSettings::removeEntry("GVMainWindow:UNIT2");
    GVSettings::removeEntry("OtherWindow:UNIT1");

    GVMainWindow* w = openWindow(otherClass ? new OtherWindow : new GVMainWindow, unit);
    QMainWindow* mw = w->getQtMainWindow();
    // Position and size are folded into one bool: a row that expects no restoring fails only if
    // both match the stored values.
    QCOMPARE(mw->pos() == QPoint(10, 20) && mw->size() == QSize(640, 480), restored);

    // Closing writes the geometry under the window's own key; the next window of that key takes it.
    mw->resize(500, 300);
    mw->move(33, 44);
    mw->close();
    // w outlives the close, so its key can still be asked for here; opening the next window
    // deletes it.
    QCOMPARE(GVSettings::readEntry(w->geometryKey()), QString("33,44,500,300"));
    GVMainWindow* again = openWindow(otherClass ? new OtherWindow : new GVMainWindow, unit);
    QCOMPARE(again->getQtMainWindow()->pos(), QPoint(33, 44));
    QCOMPARE(again->getQtMainWindow()->size(), QSize(500, 300));
    // A window closed where it was opened leaves the settings file alone: no rewrite, no flush
    // to disk while the user waits (a rewrite replaces the file, so its inode changes).
    const QString file = settingsFile();
    const ino_t before = inode(file);
    // Two failed stat calls would both give 0 and pass the final comparison as equal.
    QVERIFY(before != 0);
    // Read before closing, so the check below does not depend on the object outliving closeNow().
    const QString key = again->geometryKey();
    again->closeNow();
    QCOMPARE(GVSettings::readEntry(key), QString("33,44,500,300"));
    QCOMPARE(inode(file), before);
}

// "10,20,640" lacks the height, the last of four numbers, and must be treated as if nothing were
// stored.
void tst_GVMainWindow::firstOpeningIsCentredOverMainWindow_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("nothing stored") << QString();
    QTest::newRow("short value") << QString("10,20,640");
}

void tst_GVMainWindow::firstOpeningIsCentredOverMainWindow()
{
    QFETCH(QString, stored);
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    if (stored.isEmpty())
        GVSettings::removeEntry("GVMainWindow:SHORT");
    else
        GVSettings::writeEntry("GVMainWindow:SHORT", stored);
    GVMainWindow w;
    w.setUnitName("SHORT");
    w.init("w.ui");
    // Puts the window in a corner first, so that the centring has to come from show() and not from
    // an earlier position.
    w.getQtMainWindow()->move(0, 0);
    w.show();
    const QPoint offset = w.getQtMainWindow()->frameGeometry().center()
                          - a.app->getQtMainWindow()->frameGeometry().center();
    // The window frame, known only once shown, may shift it by its width.
    QVERIFY2(qAbs(offset.x()) <= 3 && qAbs(offset.y()) <= 3, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

// Values are x, y, width, height. The first row is larger than an ordinary screen, the second ends
// at x = -4000 + 300 = -3700, wholly outside, and the third ends at 700 + 300 = 1000, which
// overhangs a screen 800 wide by 200.
void tst_GVMainWindow::storedGeometryFitsTheScreen_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("larger screen") << "1900,1100,3000,2000";
    QTest::newRow("off to the left") << "-4000,-3000,300,200";
    QTest::newRow("partly beyond the right edge") << "700,10,300,200";
}

void tst_GVMainWindow::storedGeometryFitsTheScreen()
{
    QFETCH(QString, stored);
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    GVSettings::writeEntry("GVMainWindow:BIG", stored);
    GVMainWindow* w = openWindow(new GVMainWindow, "BIG");
    const QRect area = w->getQtMainWindow()->screen()->availableGeometry();
    // The whole client rectangle must lie inside the available area, so an oversized window has to
    // shrink as well as move.
    QVERIFY2(area.contains(w->getQtMainWindow()->geometry()),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(w->getQtMainWindow()->x()).arg(w->getQtMainWindow()->y())
                            .arg(w->getQtMainWindow()->width()).arg(w->getQtMainWindow()->height())));
    w->closeNow();
}

// Closing takes two steps. close() emits closed once, drops the QMainWindow and marks the object
// with mustDestroy(), but leaves it alive and in the collection. Constructing the next
// GVMainWindow then deletes it, while deleting a window directly takes it out of the collection at
// once.
void tst_GVMainWindow::closedWindowsDeletedByNextWindow()
{
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    QPointer<GVMainWindow> first = openWindow(new GVMainWindow, "U");
    QSignalSpy closed(first.data(), &GVMainWindow::closed);
    QVERIFY(a.app->getMainWindowCollection()->contains(first));
    first->getQtMainWindow()->close();

    QCOMPARE(closed.count(), 1);
    QVERIFY(first);
    QVERIFY(first->getClosed());
    QVERIFY(first->mustDestroy());
    QVERIFY(!first->getQtMainWindow());
    QVERIFY(a.app->getMainWindowCollection()->contains(first));

    QPointer<GVMainWindow> second = new GVMainWindow;
    QVERIFY(!first);
    QVERIFY(!a.app->getMainWindowCollection()->contains(first.data()));
    QVERIFY(a.app->getMainWindowCollection()->contains(second));
    delete second;
    QVERIFY(!a.app->getMainWindowCollection()->contains(second.data()));
}

// A window opened over the main window is a window of its own; the main window's bars and
// central widget stay painted inside the main window's, not turned into windows of their own.
void tst_GVMainWindow::mainWindowWidgetsStayInsideIt()
{
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    QMainWindow* main = a.app->getQtMainWindow();
    main->show();
    // The main window needs its native handle before the others open over it, as it has in normal
    // use.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    GVSettings::writeEntry("GVMainWindow:STORED", "30,40,300,200");
    GVMainWindow* first = openWindow(new GVMainWindow, "STORED");
    GVMainWindow* second = openWindow(new GVMainWindow, "NEW");
    for (GVMainWindow* w : {first, second}) {
        // internalWinId() reports a handle without creating one; winId() would create it and so
        // make the check pass by itself.
        QVERIFY(w->getQtMainWindow()->internalWinId());
        QCOMPARE(w->getQtMainWindow()->parentWidget(), main);
    }
    QStringList native;
    // The search is recursive and also finds the two opened windows, which are children of main;
    // isWindow() skips them, but their inner widgets are checked too.
    for (QWidget* w : main->findChildren<QWidget*>())
        if (!w->isWindow() && (w->internalWinId() || w->testAttribute(Qt::WA_NativeWindow)))
            native << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    QVERIFY2(native.isEmpty(), qPrintable(native.join(QStringLiteral(", "))));
    first->closeNow();
    second->closeNow();
}

void tst_GVMainWindow::tabLayout_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("page");
    QTest::newRow("windows") << "0" << false;
    QTest::newRow("tabs") << "1" << true;
}

void tst_GVMainWindow::tabLayout()
{
    QFETCH(QString, setting);
    QFETCH(bool, page);
    GVSettings::writeEntry("SETTINGS:TABLAYOUT", setting);
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    QTabWidget* tabs = a.app->getTabs();
    QVERIFY(tabs);
    GVMainWindow* w = new GVMainWindow(nullptr, "okno");
    w->setUnitName("U");
    w->init("w.ui");
    w->show();
    w->setCaption("Przeglądanie");
    QMainWindow* mw = w->getQtMainWindow();
    // indexOf() gives -1 for a separate window and 0 is the page that stays, so only a value above
    // 0 means an added page.
    QCOMPARE(tabs->indexOf(mw) > 0, page);
    QCOMPARE(mw->isWindow(), !page);
    if (page)
        QCOMPARE(tabs->tabText(tabs->indexOf(mw)), QString("Przeglądanie"));
    else
        QCOMPARE(mw->windowTitle(), QString("Przeglądanie"));

    // Closing a page through the close button removes it; page 0 stays.
    if (page) {
        // closeTab() is given no page, so the one to close is made current first.
        tabs->setCurrentWidget(mw);
        a.app->closeTab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tabs->count(), 1);
        // The GVMainWindow object outlives its page and waits, marked, for the next window to
        // delete it.
        QVERIFY(w->mustDestroy());
    } else {
        w->closeNow();
    }
}

void tst_GVMainWindow::quitQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Nie") << "Nie" << false;
    QTest::newRow("Tak") << "Tak" << true;
}

// Closing the main window asks whether to quit. "Nie" must leave both windows open and store
// nothing; "Tak" must close both, store their geometry and delete the application window.
void tst_GVMainWindow::quitQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, ends);
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    // Both keys are removed so that finding them later proves this close wrote them. The
    // application window has no unit, so its key ends at the colon.
    GVSettings::removeEntry("GVAppWindow:");
    GVSettings::removeEntry("GVMainWindow:U");
    QPointer<GVAppWindow> app = new GVAppWindow(nullptr, "GVAppWindow");
    app->init(QStringLiteral("ui/mainwindow.ui"));
    app->show();
    GVMainWindow* other = openWindow(new GVMainWindow, "U");
    // The answer must be queued before close(), which shows the box and returns only once it is
    // answered.
    GVMessageBox::enqueueAnswer(answer);
    app->getQtMainWindow()->close();
    // The application window goes by deferred deletion, so app becomes null only after this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QString("Gorvane"));
    QCOMPARE(GVMessageBox::last().text, QString("Czy chcesz zakończyć program?"));
    QCOMPARE(GVMessageBox::last().buttons, (QStringList{"Tak", "Nie"}));
    QCOMPARE(app.isNull(), ends);
    QCOMPARE(GVSettings::contains("GVAppWindow:"), ends);
    // Quitting closes the other windows too, so they keep their geometry.
    QCOMPARE(GVSettings::contains("GVMainWindow:U"), ends);
    if (!ends) {
        QVERIFY(app->getQtMainWindow()->isVisible());
        // Looked at only on this path, since after "Tak" the window has been closed and may no
        // longer exist.
        QVERIFY(other->getQtMainWindow());
        delete app;
    }
    QVERIFY(!GVAppWindow::get());
}

void tst_GVMainWindow::flagsToolbarsAndActions()
{
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    GVMainWindow* w = openWindow(new GVMainWindow, "U");
    // The results fit a call that returns the previous flag: false at first, then true as left by
    // the default setClose(), with mustClose() false at the end.
    QVERIFY(!w->setClose());
    QVERIFY(w->setClose(false));
    QVERIFY(!w->mustClose());

    QToolBar* bar = w->addToolBar("Edycja");
    QCOMPARE(w->getToolBar("Edycja"), bar);
    QVERIFY(!w->getToolBar("Brak"));
    QSignalSpy spy(a.app, &GVAppWindow::initialised);
    // The action is connected to a signal instead of a slot, so triggering it emits initialised()
    // again. The spy is created after App has run init(), so it counts just this one emission.
    w->addAction("Edycja", "emitAct", QPixmap(), "Wyślij", QKeySequence("Ctrl+E"), a.app, SIGNAL(initialised()));
    QAction* act = w->getAction("emitAct");
    QVERIFY(act);
    QCOMPARE(GVAppWindow::getAction("emitAct", w), act);
    QCOMPARE(act->shortcut(), QKeySequence("Ctrl+E"));
    QVERIFY(bar->actions().contains(act));
    act->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(w->getToolBarNum(), 0);
    w->closeNow();
}

void tst_GVMainWindow::toolBarTitlesArePolish_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("main tool bar") << "Main toolbar" << "Główny pasek narzędzi";
    QTest::newRow("additional") << "Additional" << "Dodatkowe";
    QTest::newRow("selection") << "SelectionToolbar" << "Wybór";
    QTest::newRow("split approval") << "SplitedOK" << "Zatwierdzanie";
    QTest::newRow("Polish already") << "Edycja" << "Edycja";
}

// A tool bar keeps the name it is found by; the tool bar menu of its window shows its Polish title.
void tst_GVMainWindow::toolBarTitlesArePolish()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    ShellTree tree;
    tree.writeFile("w.ui", kForm);
    App a;
    // The "Main toolbar" row uses the bar that the application window already has; the other rows
    // open a window and add theirs.
    GVMainWindow* w = a.app;
    if (name != QLatin1String("Main toolbar")) {
        w = openWindow(new GVMainWindow, "U");
        w->addToolBar(name);
    }
    QToolBar* bar = w->getToolBar(name);
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), name);
    QCOMPARE(bar->windowTitle(), title);
    // The caller owns the menu that createPopupMenu() returns, and the unique_ptr frees it even
    // when a check returns early. It is null for a window with no tool bars or docks.
    std::unique_ptr<QMenu> menu(w->getQtMainWindow()->createPopupMenu());
    QVERIFY(menu);
    QStringList shown;
    for (QAction* action : menu->actions())
        shown << action->text();
    QVERIFY2(shown.contains(title), qPrintable(shown.join(", ")));
    // The application window is left for App's destructor to delete.
    if (w != a.app)
        w->closeNow();
}

GV_TEST_MAIN(tst_GVMainWindow)
#include "tst_gvmainwindow.moc"
