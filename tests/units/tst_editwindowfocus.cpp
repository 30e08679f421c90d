#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QtTest>

// The edit windows of the loaded units, opened as "Nowy" and "Edytuj" open them: what the user
// types at once lands in the first field of the form.
class tst_EditWindowFocus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void typingGoesToFirstField_data();
    void typingGoesToFirstField();
    void typingGoesOnAfterRefusedName();

private:
    GVAppWindow* m_app = nullptr;
};

void tst_EditWindowFocus::initTestCase()
{
    QString error;
    // The demo records of a first start, so that every unit has a record to edit.
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error, true);
    QVERIFY2(m_app, qPrintable(error));
}

void tst_EditWindowFocus::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_EditWindowFocus::cleanup()
{
    const QList<GVMainWindow*> windows = *m_app->getMainWindowCollection();
    for (GVMainWindow* w : windows) {
        auto* ew = qobject_cast<GVEditWindow*>(w);
        if (!ew || ew->getClosed() || !ew->getQtMainWindow())
            continue;
        GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
        ew->closeNow();
    }
    GVMessageBox::clearAnswers();
    GVUnitTestHost::flush();
}

void tst_EditWindowFocus::typingGoesToFirstField_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("field");
    const struct {
        const char* unit;
        const char* field;
    } units[] = {
        {"COUNTRY", "GV_COUNTRY:COUNTRY"},
        {"CITY", "GV_CITY:NAME"},
        {"REPRESENTATIVE", "GV_REPRESENTATIVE:NAME"},
        {"FEATURE_KIND", "GV_FEATURE_KIND:NAME"},
        {"CONTRACTOR", "GV_CONTRACTOR:SYMBOL"},
    };
    for (const auto& u : units) {
        QTest::addRow("%s new", u.unit) << QString::fromLatin1(u.unit) << false << QString::fromLatin1(u.field);
        QTest::addRow("%s existing", u.unit) << QString::fromLatin1(u.unit) << true << QString::fromLatin1(u.field);
    }
}

void tst_EditWindowFocus::typingGoesToFirstField()
{
    QFETCH(QString, unit);
    QFETCH(bool, existing);
    QFETCH(QString, field);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    int id = -1;
    if (existing) {
        id = GVUnitTestHost::scalar(QStringLiteral("SELECT MIN(ID) FROM ") + u->tableName()).toInt();
        if (id <= 0)
            id = GVUnitTestHost::insert(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(u->tableName()));
        QVERIFY(id > 0);
    }
    u->showEditWindow(nullptr, id);
    QPointer<GVEditWindow> ew = u->editWindow();
    QVERIFY(ew && ew->getQtMainWindow());
    QMainWindow* mw = ew->getQtMainWindow();
    auto* edit = mw->findChild<QLineEdit*>(field);
    QVERIFY2(edit, qPrintable(field));
    QTRY_COMPARE(mw->focusWidget(), static_cast<QWidget*>(edit));
    const QString before = edit->text();
    edit->end(false);
    QTest::keyClicks(mw->focusWidget(), QStringLiteral("Ab1"));
    QCOMPARE(edit->text(), before + QStringLiteral("Ab1"));
}

// "Miejscowości", "Nowy", a name the list already has, Ctrl+S: after the "Złe dane" box the name
// field has the focus again, and what the user types next lands in it.
void tst_EditWindowFocus::typingGoesOnAfterRefusedName()
{
    GVUnit* u = GVAppWindow::getUnit(QStringLiteral("CITY"));
    QVERIFY(u);
    const QString taken = QStringLiteral("Brzozowo");
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Brzozowo')")) > 0);
    GVFindWindow* fw = u->showFindWindow();
    QVERIFY(fw);
    QAction* newAct = fw->getAction(QStringLiteral("fwNewAct"));
    QVERIFY(newAct);
    newAct->trigger();
    QPointer<GVEditWindow> ew = u->editWindow();
    QVERIFY(ew && ew->getQtMainWindow());
    QMainWindow* mw = ew->getQtMainWindow();
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw));
    auto* name = mw->findChild<QLineEdit*>(QStringLiteral("GV_CITY:NAME"));
    QVERIFY(name);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    QTest::keyClicks(name, taken);
    QCOMPARE(name->text(), taken);
    const int before = GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt();
    GVMessageBox::clearHistory();
    QTest::keyClick(mw->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
    QVERIFY(ew && !ew->getClosed());
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt(), before);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    // Typed at the window, as the keyboard types: the focused field takes it.
    for (char c : QByteArray(" Dolna"))
        QTest::keyClick(mw->windowHandle(), c);
    QCOMPARE(name->text(), taken + QStringLiteral(" Dolna"));
    QTest::keyClick(mw->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    GVUnitTestHost::flush();
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")).toInt(), before + 1);
    fw->closeNow();
}

GV_TEST_MAIN(tst_EditWindowFocus)
#include "tst_editwindowfocus.moc"
