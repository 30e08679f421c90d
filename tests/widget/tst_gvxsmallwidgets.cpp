/*
 * Covers several small widgets: creation by class name through the registry, the scroll view's
 * placing of its child, and the label showing a user's name. The user label is tried both without
 * an application window and with a database and a logged-in user.
 */
#include "gvappwindow.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvwidgetregistry.h"
#include "gvxcurrentuser.h"
#include "gvxlistbox.h"
#include "gvxlistview.h"
#include "gvxscrollview.h"

#include <QLabel>

class tst_GVXSmallWidgets : public QObject
{
    Q_OBJECT
private slots:
    void createdByClassName_data();
    void createdByClassName();
    void scrollViewPutsChildAtOrigin();
    void currentUserWithoutApplication();
    void currentUser_data();
    void currentUser();
};

void tst_GVXSmallWidgets::createdByClassName_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("scroll view") << "GVXScrollView";
    QTest::newRow("list view") << "GVXListView";
    QTest::newRow("list box") << "GVXListBox";
    QTest::newRow("data table") << "GVXDataTable";
}

// The meta-object names the nearest class that has Q_OBJECT, so this fails if the registry makes a
// base class or a class leaves the macro out.
void tst_GVXSmallWidgets::createdByClassName()
{
    QFETCH(QString, className);
    QScopedPointer<QWidget> w(GVWidgetRegistry::create(className, nullptr, QStringLiteral("x")));
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->objectName(), QStringLiteral("x"));
}

void tst_GVXSmallWidgets::scrollViewPutsChildAtOrigin()
{
    GVXScrollView view;
    view.resize(300, 200);
    auto* child = new QLabel(QStringLiteral("details"));
    view.addChild(child, 10, 20);
    view.show();
    // Lets pending layout and resize events run before positions are measured. The offset 10, 20
    // passed to addChild must have no effect.
    QCoreApplication::processEvents();
    QCOMPARE(view.widget(), child);
    QCOMPARE(child->pos(), QPoint(0, 0));
    // One child fills the pane.
    QCOMPARE(child->width(), view.viewport()->width());
    GVXListBox box;
    QVERIFY(box.acceptDrops());
}

void tst_GVXSmallWidgets::currentUserWithoutApplication()
{
    QVERIFY(!GVAppWindow::get());
    GVXCurrentUser user;
    QCOMPARE(user.text(), QString());
    QCOMPARE(user.getForeignId(), -1);
    QWidget parent;
    auto* hidden = new GVXCurrentUser(&parent);
    // isVisible depends on the ancestors too, so the parent has to be shown before hiding and
    // showing the child can be told apart.
    parent.show();
    hidden->setHidden(true);
    QVERIFY(!hidden->isVisible());
    QVERIFY(hidden->getHidden());
    hidden->resetHidden();
    QVERIFY(hidden->isVisible());
}

// The names carry an apostrophe and a percent sign to show that they pass through query and
// display unchanged.
void tst_GVXSmallWidgets::currentUser_data()
{
    QTest::addColumn<int>("askedId");  // -2 stands for the second user's real id
    QTest::addColumn<QString>("text");
    QTest::newRow("logged user") << -1 << "Łucja O'Brien";
    QTest::newRow("other user") << -2 << "Zenon 100%";
    QTest::newRow("unknown id") << 999999 << "No such user";
}

void tst_GVXSmallWidgets::currentUser()
{
    QFETCH(int, askedId);
    QFETCH(QString, text);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVTestHost host;
    const int me = host.loginNewUser(QStringLiteral("Łucja O'Brien"));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_USER (ID, NAME) VALUES (500, 'Zenon 100%')")));
    const int id = askedId == -2 ? 500 : askedId;

    GVXCurrentUser user;
    QCOMPARE(user.getForeignId(), me);
    // Clears the text set at construction, so that the check below sees what setForeignId wrote.
    user.setText(QString());
    user.setForeignId(id);
    QCOMPARE(user.text(), text);
    // -1 resolves to the logged-in user's id; another id is kept as given, even when no user has
    // it.
    QCOMPARE(user.getForeignId(), id == -1 ? me : id);
}

GV_TEST_MAIN(tst_GVXSmallWidgets)
#include "tst_gvxsmallwidgets.moc"
