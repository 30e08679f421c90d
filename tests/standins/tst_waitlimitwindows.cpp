#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvtestdeleteanswer.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "gvxproptable.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

// The contractor's list and window, as the host loads them, while another program holds a change
// of the contractor or of his address past the wait limit: the delete and the save (the address
// grid's removed row too) are refused in the limit's own words under their action's caption,
// nothing is written, and the window keeps what was typed.
class tst_WaitLimitWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void limitToldInWindows_data();
    void limitToldInWindows();
    void deleteHeldInReferenceWork_data();
    void deleteHeldInReferenceWork();
    void longDeleteAloneFinishes();
    void longDeleteRefusedInItsOwnWords_data();
    void longDeleteRefusedInItsOwnWords();

private:
    GVAppWindow* m_app = nullptr;
};

namespace {
// The page holding w comes to the front, as a click on its tab brings it.
void showPage(QWidget* w)
{
    for (QWidget* page = w; page && page->parentWidget(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(page);
    }
}
} // namespace

void tst_WaitLimitWindows::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")));
}

void tst_WaitLimitWindows::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_WaitLimitWindows::init()
{
    GVWaitLimit::setSeconds(2);
    GVMessageBox::clearHistory();
}

void tst_WaitLimitWindows::cleanup()
{
    GVWaitLimit::setSeconds(0);
    GVUnitTestHost::closeWindows(m_app);
}

void tst_WaitLimitWindows::limitToldInWindows_data()
{
    QTest::addColumn<QString>("action"); // "Usuń" in the list, or "Zapisz" in the window
    QTest::addColumn<QString>("held");   // another program's change, %1 the contractor
    QTest::addColumn<QString>("caption");
    QTest::newRow("delete, his address held") << "delete"
                                              << "UPDATE GV_ADDRESS SET ZIP = '00-001' WHERE ID_GV_CONTRACTOR = %1"
                                              << "Usuwanie danych";
    QTest::newRow("delete, he himself held") << "delete" << "UPDATE GV_CONTRACTOR SET PHONE2 = '2' WHERE ID = %1"
                                             << "Usuwanie danych";
    QTest::newRow("save, he himself held") << "save" << "UPDATE GV_CONTRACTOR SET PHONE2 = '2' WHERE ID = %1"
                                           << "Zapisywanie";
    QTest::newRow("save, his address removed in the grid held") << "remove"
                                                                << "UPDATE GV_ADDRESS SET ZIP = '00-001' WHERE "
                                                                   "ID_GV_CONTRACTOR = %1"
                                                                << "Zapisywanie";
}

void tst_WaitLimitWindows::limitToldInWindows()
{
    QFETCH(QString, action);
    QFETCH(QString, held);
    QFETCH(QString, caption);
    static int made = 0;
    const QString name = QStringLiteral("Trzymany %1").arg(++made);
    const int contractor =
        GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('T%1', '%2')").arg(made).arg(name));
    QVERIFY(contractor > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS) VALUES (%1, 'Stara 5')")
                                       .arg(contractor))
            > 0);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QPointer<GVEditWindow> window;
    QLineEdit* nameEdit = nullptr;
    const QString typed = name + QStringLiteral(" zmieniony");
    if (action != QLatin1String("delete")) {
        unit->showEditWindow(nullptr, contractor);
        window = unit->editWindow();
        QVERIFY(window);
        nameEdit = window->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"));
        QVERIFY(nameEdit);
        nameEdit->setText(typed);
    }
    if (action == QLatin1String("remove")) {
        auto* grid = window->getQtMainWindow()->findChild<GVXPropTable*>(QStringLiteral("addresses"));
        QVERIFY(grid);
        const int rows = grid->numRows();
        QPoint cell(-1, -1);
        for (int r = 0; cell.y() < 0 && r < rows; ++r)
            for (int c = 0; cell.y() < 0 && c < grid->numCols(); ++c)
                if (!grid->isColumnHidden(c) && grid->text(r, c) == QLatin1String("Stara 5"))
                    cell = QPoint(c, r);
        QVERIFY(cell.y() >= 0);
        showPage(grid);
        grid->setFocus();
        grid->setCurrentCell(cell.y(), cell.x());
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(grid->numRows(), rows - 1);
    }
    GVTestHeldChange other({held.arg(contractor)});
    QVERIFY2(other.hold(), qPrintable(other.error));

    GVMessageBox::clearHistory();
    if (action == QLatin1String("delete"))
        QVERIFY(GVUnitTestHost::deleteFromList(unit, contractor));
    else
        QVERIFY(!window->saveObject());
    GVUnitTestHost::flush();
    QVERIFY(!GVAppWindow::isTransactionActive());
    other.end.release();
    QVERIFY(other.wait(60000));

    const GVMessageBox::Record told = GVMessageBox::last();
    QCOMPARE(told.caption, caption);
    QCOMPARE(told.text, GVWaitLimit::text());
    // The question aside, the limit's box is the only one.
    int boxes = 0;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        boxes += r.icon == GVMessageBox::Question ? 0 : 1;
    QCOMPARE(boxes, 1);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(contractor)).toString(),
             name);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = %1")
                                        .arg(contractor))
                 .toInt(),
             1);
    if (window) {
        QVERIFY(!window->getClosed());
        QCOMPARE(nameEdit->text(), typed);
    }
}

void tst_WaitLimitWindows::deleteHeldInReferenceWork_data()
{
    QTest::addColumn<QString>("unit");   // whose list deletes the record
    QTest::addColumn<QString>("record"); // inserts it (%1: a number of this row)
    QTest::addColumn<QString>("naming"); // a row naming the record %1, committed; empty: none
    QTest::addColumn<QString>("held");   // another program's change of the record %1, not committed
    QTest::addColumn<QString>("kept");   // counts the record %1 and what is his
    QTest::newRow("representative, his contact held")
        << "REPRESENTATIVE" << "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Trzymany%1')"
        << "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('n', %1)"
        << "UPDATE GV_CONTACT SET NOTE = 'x' WHERE ID_GV_REPRESENTATIVE = %1"
        << "SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1";
    QTest::newRow("contractor, his contact held")
        << "CONTRACTOR" << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('K%1', 'Trzymany %1')"
        << "INSERT INTO GV_CONTACT (NOTE, ID_GV_CONTRACTOR) VALUES ('n', %1)"
        << "UPDATE GV_CONTACT SET NOTE = 'x' WHERE ID_GV_CONTRACTOR = %1"
        << "SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1";
    QTest::newRow("city, a new contractor naming it held")
        << "CITY" << "INSERT INTO GV_CITY (NAME) VALUES ('Trzymanowo %1')" << ""
        << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, ID_GV_CITY) VALUES ('N%1', 'Nowy', %1)"
        << "SELECT COUNT(*) FROM GV_CITY WHERE ID = %1";
}

// "Usuń" → "Tak" in a register's list while another program holds, not committed, a row that the
// engine's own reference work must reach (a foreign key's action on the rows naming the record, or
// its check that none does): the delete ends at the limit with the limit's box under the delete's
// caption, and nothing is deleted.
void tst_WaitLimitWindows::deleteHeldInReferenceWork()
{
    QFETCH(QString, unit);
    QFETCH(QString, record);
    QFETCH(QString, naming);
    QFETCH(QString, held);
    QFETCH(QString, kept);
    static int made = 0;
    const int id = GVUnitTestHost::insert(record.arg(++made));
    QVERIFY(id > 0);
    if (!naming.isEmpty())
        QVERIFY(GVUnitTestHost::insert(naming.arg(id)) > 0);
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    GVTestHeldChange other({held.arg(id)});
    QVERIFY2(other.hold(), qPrintable(other.error));

    QElapsedTimer took;
    took.start();
    QVERIFY(GVUnitTestHost::deleteFromList(u, id));
    const qint64 elapsed = took.elapsed();
    QVERIFY(!GVAppWindow::isTransactionActive());
    other.end.release();
    QVERIFY(other.wait(60000));

    // The other program holds its change until told, long after the limit; the margin is for a
    // busy machine.
    QVERIFY2(elapsed < GVWaitLimit::seconds() * 1000 + 8000, qPrintable(QString::number(elapsed)));
    QCOMPARE(GVMessageBox::history().size(), 2);
    QCOMPARE(GVMessageBox::history().first().icon, GVMessageBox::Question);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie danych"));
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    QCOMPARE(GVUnitTestHost::scalar(kept.arg(id)).toInt(), 1);
}

// A delete that is long only for its own work (the engine clears the key of each of 200,000
// contacts) waits for nobody: it is never cut, however long it takes.
void tst_WaitLimitWindows::longDeleteAloneFinishes()
{
    const int rep = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Długi')"));
    QVERIFY(rep > 0);
    QSqlDatabase db = QSqlDatabase::database();
    QVERIFY(db.transaction());
    {
        QSqlQuery fill;
        QVERIFY2(fill.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200000) DO BEGIN "
                                          "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('n', %1); "
                                          "I = I + 1; END END")
                               .arg(rep)),
                 qPrintable(fill.lastError().text()));
    }
    QVERIFY(db.commit());
    GVUnit* u = GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE"));
    QVERIFY(u);
    QVERIFY(GVUnitTestHost::deleteFromList(u, rep));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)).toInt(), 0);
    // The contacts outlive him, their key kept, their check gone with him.
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE ID_GV_REPRESENTATIVE = %1 "
                                                   "AND REF_ID_GV_REPRESENTATIVE IS NULL")
                                        .arg(rep))
                 .toInt(),
             200000);
    QSqlQuery gone;
    QVERIFY(gone.exec(QStringLiteral("DELETE FROM GV_CONTACT WHERE ID_GV_REPRESENTATIVE = %1").arg(rep)));
}

void tst_WaitLimitWindows::longDeleteRefusedInItsOwnWords_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("record");    // inserts it (%1: a number of this row)
    QTest::addColumn<QStringList>("naming"); // another program's rows naming the record %1
    QTest::addColumn<QString>("told");
    QTest::newRow("city, a contractor saved meanwhile")
        << "CITY" << "GV_CITY" << "INSERT INTO GV_CITY (NAME) VALUES ('Zajętowo %1')"
        << QStringList{QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, ID_GV_CITY) VALUES ('Z%1', 'Zajęty', %1)")}
        << "Ta miejscowość jest przypisana do kontrahenta albo jego adresu. Proszę skorzystać z wyszukiwania.";
    QTest::newRow("representative, linked to a contractor meanwhile")
        << "REPRESENTATIVE" << "GV_REPRESENTATIVE" << "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Zajęty%1')"
        << QStringList{QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('R%1', 'Firma %1')"),
                       QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) "
                                      "VALUES ((SELECT ID FROM GV_CONTRACTOR WHERE NAME = 'Firma %1'), %1)")}
        << "Ten reprezentant jest przypisany do jakiegoś kontrahenta. Proszę skorzystac z wyszukiwania.";
}

// "Usuń" → "Tak" in a register's list while another program saves, and commits, a row naming the
// record (after the register's own look, while its question is shown); the delete works past the
// limit and is then refused. Nobody holds anything: the register tells who uses the record, and
// no box speaks of the limit.
void tst_WaitLimitWindows::longDeleteRefusedInItsOwnWords()
{
    QFETCH(QString, unit);
    QFETCH(QString, table);
    QFETCH(QString, record);
    QFETCH(QStringList, naming);
    QFETCH(QString, told);
    static int made = 0;
    const int id = GVUnitTestHost::insert(record.arg(++made));
    QVERIFY(id > 0);
    QStringList statements;
    for (const QString& s : std::as_const(naming))
        statements << s.arg(id);
    // The delete works three seconds before the engine checks what names the record.
    QSqlQuery ddl;
    QVERIFY2(ddl.exec(QStringLiteral("CREATE TRIGGER GV_TEST_SLOW FOR %1 BEFORE DELETE POSITION 99 AS DECLARE UNTIL_T "
                                     "TIMESTAMP; BEGIN UNTIL_T = DATEADD(3000 MILLISECOND TO CAST('NOW' AS TIMESTAMP)); "
                                     "WHILE (CAST('NOW' AS TIMESTAMP) < UNTIL_T) DO BEGIN END END")
                          .arg(table)),
             qPrintable(ddl.lastError().text()));
    const auto drop = qScopeGuard([] { QSqlQuery().exec(QStringLiteral("DROP TRIGGER GV_TEST_SLOW")); });
    GVUnit* u = GVAppWindow::getUnit(unit);
    QVERIFY(u);
    GVFindWindow* fw = u->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(id);
    QCOMPARE(fw->getSelectedId(), id);
    bool saved = false;
    QString error;
    const GVTestDeleteAnswer answer(
        [&statements, &saved, &error] {
            GVTestHeldChange other(statements);
            other.endAtOnce = true;
            other.requireRows = true;
            other.start();
            saved = other.wait(60000) && other.ok;
            error = other.error;
        },
        true);
    GVMessageBox::clearHistory();
    QElapsedTimer took;
    took.start();
    fw->deleteObject();
    GVUnitTestHost::flush();
    QVERIFY2(saved, qPrintable(error));
    QVERIFY2(took.elapsed() >= 2500, "the delete worked past the limit");
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(table).arg(id)).toInt(), 1);
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY2(r.text != GVWaitLimit::text(), qPrintable(r.caption));
    QCOMPARE(GVMessageBox::last().text, told);
}

GV_TEST_MAIN(tst_WaitLimitWindows)
#include "tst_waitlimitwindows.moc"
