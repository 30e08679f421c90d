#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxproptable.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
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
    void typingGoesIntoRefusedCell_data();
    void typingGoesIntoRefusedCell();
    void escapeInOpenListClosesOnlyTheList_data();
    void escapeInOpenListClosesOnlyTheList();

private:
    GVAppWindow* m_app = nullptr;
};

namespace {
// The unit's edit window of record id, opened as "Edytuj" opens it and active; null when it
// does not open.
GVEditWindow* openActive(GVUnit* unit, int id)
{
    unit->showEditWindow(nullptr, id);
    GVEditWindow* ew = unit->editWindow();
    QMainWindow* mw = ew ? ew->getQtMainWindow() : nullptr;
    if (!mw)
        return nullptr;
    mw->activateWindow();
    return QTest::qWaitForWindowActive(mw) ? ew : nullptr;
}
} // namespace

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
    GVUnitTestHost::closeWindows(m_app);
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

void tst_EditWindowFocus::typingGoesIntoRefusedCell_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("refusedColumn");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("fix");
    QTest::addColumn<QString>("stored");
    // "Dodaj pozycję", the name left empty, a description typed (the focus stays in its cell).
    QTest::newRow("attribute without a name, property form")
        << "FEATURE_KIND" << "INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Rodzaj %1')" << ":PROPS:GV_ATTRIBUTE"
        << "GV_ATTRIBUTE.NAME" << QString() << "GV_ATTRIBUTE.DESCRIPTION" << "Import"
        << "SELECT COUNT(*) FROM GV_ATTRIBUTE WHERE ID_GV_FEATURE_KIND = %1 AND NAME = 'Import' "
           "AND DESCRIPTION = 'bez nazwy'";
    // A row added with Insert, a number longer than its column, then the record's own field.
    QTest::newRow("telephone too long, record form")
        << "REPRESENTATIVE" << "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Rodzaj %1')"
        << ":PROPS:GV_REPRESENTATIVE_TEL" << "GV_REPRESENTATIVE_TEL.NAME" << QString(41, QLatin1Char('1'))
        << "GV_REPRESENTATIVE:DESCRIPTION" << "123"
        << "SELECT COUNT(*) FROM GV_REPRESENTATIVE_TEL WHERE ID_GV_REPRESENTATIVE = %1 AND NAME = '123'";
    // The blank row of the address grid, an address longer than its column, then the name.
    QTest::newRow("address too long, grid with a blank row")
        << "CONTRACTOR" << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('R%1', 'Rodzaj %1')" << "addresses"
        << "GV_ADDRESS.ADDRESS" << QString(201, QLatin1Char('a')) << "GV_CONTRACTOR:NAME" << "Polna 1"
        << "SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = %1 AND ADDRESS = 'Polna 1'";
}

// A row of a property table refused on save ("Złe dane"): after the box the refused cell is the
// current one, with the focus in its grid, wherever the user was when saving; what is typed next
// fills it, and the save then goes through.
void tst_EditWindowFocus::typingGoesIntoRefusedCell()
{
    QFETCH(QString, unit);
    QFETCH(QString, seed);
    QFETCH(QString, table);
    QFETCH(QString, refusedColumn);
    QFETCH(QString, refused);
    QFETCH(QString, elsewhere);
    QFETCH(QString, fix);
    QFETCH(QString, stored);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    static int serial = 0;
    const int id = GVUnitTestHost::insert(seed.arg(++serial));
    QVERIFY(id > 0);
    QPointer<GVEditWindow> ew = openActive(u, id);
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    auto* grid = mw->findChild<GVXPropTable*>(table);
    QVERIFY(grid);
    const int column = grid->fields().indexOf(refusedColumn);
    QVERIFY(column >= 0);
    const auto type = [mw](const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(mw->windowHandle(), c.toLatin1());
    };

    int row = -1;
    if (unit == QLatin1String("FEATURE_KIND")) {
        const QList<QToolBar*> bars = mw->findChildren<QToolBar*>(QStringLiteral("Dodaj"));
        QCOMPARE(bars.size(), 1);
        bars.first()->actions().first()->trigger();
        row = grid->numRows() - 1;
        QTRY_COMPARE(QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()), true);
        QTest::keyClick(mw->windowHandle(), Qt::Key_Tab);
        QCOMPARE(grid->currentColumn(), grid->fields().indexOf(elsewhere));
        type(QStringLiteral("bez nazwy"));
    } else {
        for (QWidget* page = grid; page && page->parentWidget(); page = page->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
            if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                tabs->setCurrentWidget(page);
        }
        grid->setFocus();
        if (unit == QLatin1String("REPRESENTATIVE")) {
            QTest::keyClick(mw->windowHandle(), Qt::Key_Insert);
            row = grid->numRows() - 1;
        } else {
            row = grid->numRows() - 1; // the blank row
            grid->setCurrentCell(row, column);
        }
        QCOMPARE(grid->currentRow(), row);
        QCOMPARE(grid->currentColumn(), column);
        type(refused);
        auto* edit = mw->findChild<QLineEdit*>(elsewhere);
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
        type(QStringLiteral(" inny"));
        QCOMPARE(grid->text(row, column), refused);
    }

    GVMessageBox::clearHistory();
    QTest::keyClick(mw->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
    QVERIFY(ew && !ew->getClosed());
    QTRY_VERIFY(QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(grid->currentRow(), row);
    QCOMPARE(grid->currentColumn(), column);

    // Typed at the window, as the keyboard types: the refused cell takes it.
    type(fix);
    QTest::keyClick(mw->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    GVUnitTestHost::flush();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVUnitTestHost::scalar(stored.arg(id)).toInt(), 1);
}

void tst_EditWindowFocus::escapeInOpenListClosesOnlyTheList_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("Miejscowość, a find widget") << "GV_CONTRACTOR:ID_GV_CITY";
    QTest::newRow("Kraj, a list without typing") << "GV_CONTRACTOR:COUNTRY";
}

// A contractor's "Edytuj", a field's list opened with F4, Escape: the list closes and the window
// stays, unchanged; the next Escape closes the window, which asks nothing.
void tst_EditWindowFocus::escapeInOpenListClosesOnlyTheList()
{
    QFETCH(QString, field);
    GVUnit* u = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QVERIFY(u);
    const int id = GVUnitTestHost::scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CONTRACTOR WHERE ID_GV_CITY IS NOT NULL")).toInt();
    QVERIFY(id > 0);
    QPointer<GVEditWindow> ew = openActive(u, id);
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    QWidget* w = mw->findChild<QWidget*>(field);
    QVERIFY2(w, qPrintable(field));
    auto* list = w->findChild<QComboBox*>();
    QVERIFY(list);
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    QVERIFY(save && !save->isEnabled());
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    const QString shown = list->currentText();
    QVERIFY(!shown.isEmpty());
    GVMessageBox::clearHistory();

    QTest::keyClick(mw->windowHandle(), Qt::Key_F4);
    QTRY_VERIFY(list->view()->isVisible());
    QTest::keyClick(mw->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(ew && !ew->getClosed() && mw->isVisible());
    QVERIFY(!list->view()->isVisible());
    QCOMPARE(list->currentText(), shown);
    QVERIFY(!save->isEnabled());

    QTest::keyClick(mw->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!ew || ew->getClosed());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

GV_TEST_MAIN(tst_EditWindowFocus)
#include "tst_editwindowfocus.moc"
