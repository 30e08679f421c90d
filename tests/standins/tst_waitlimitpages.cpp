/*
 * Runs one page action twice against a contractor whose rows a second program has changed: first
 * while that change is uncommitted, then after it has ended. Each data row makes its own
 * contractor, representative, link and attribute, opens the window and leaves unsaved edits in it.
 * The first pass must change neither the database nor those edits. The second repeats the action
 * without typing again, so it also proves that the kept edits are still usable. The two attribute
 * ids are made once and shared by the rows, while the limit and the message history are set anew
 * for each.
 */
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "gvxattrmanager.h"
#include "gvxattrviewcheckitem.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

// The contractor's window, as the host loads it, while another program holds rows that its pages
// write and has not committed them: "Usuń powiązanie" on the "Reprezentanci" page and the
// attributes stored by "Zapisz" are refused in the limit's words under their action's caption,
// nothing is written, and the window keeps what was typed; once that program is done, the same
// action goes through.
class tst_WaitLimitPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void heldRowsToldAtLimit_data();
    void heldRowsToldAtLimit();

private:
    static QList<int> stored(const QString& sql);

    GVAppWindow* m_app = nullptr;
    int m_attribute = -1;
    int m_otherAttribute = -1;
};

// Ids come back ascending, so a comparison does not depend on the order in which the engine
// returns rows. A failed query gives {-999}, which matches no expected list of positive ids and
// cannot pass for an empty result.
QList<int> tst_WaitLimitPages::stored(const QString& sql)
{
    QList<int> ids;
    QSqlQuery q;
    if (!q.exec(sql))
        return {-999};
    while (q.next())
        ids << q.value(0).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void tst_WaitLimitPages::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")));
    const int kind = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Branża')"));
    QVERIFY(kind > 0);
    m_attribute = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Handel')").arg(kind));
    // Inserted second on purpose: the last comparison expects m_attribute before m_otherAttribute
    // in an ascending list, so this id has to be the larger one.
    m_otherAttribute = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Usługi')").arg(kind));
    QVERIFY(m_attribute > 0 && m_otherAttribute > 0);
}

void tst_WaitLimitPages::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_WaitLimitPages::init()
{
    GVWaitLimit::setSeconds(2);
    GVMessageBox::clearHistory();
}

// QtTest runs this after each data row, also one that a failed QVERIFY left early, so a window
// still open there does not reach the next row.
void tst_WaitLimitPages::cleanup()
{
    GVWaitLimit::setSeconds(0);
    GVUnitTestHost::closeWindows(m_app);
}

void tst_WaitLimitPages::heldRowsToldAtLimit_data()
{
    QTest::addColumn<QString>("action"); // "unlink" on the page, or "save" in the window
    QTest::addColumn<QString>("held");   // another program's change: %1 the contractor
    QTest::addColumn<QString>("caption");
    QTest::newRow("Usuń powiązanie, the link changed")
        << "unlink" << "UPDATE GV_CONTRACTOR_AGENTS SET DESCRIPTION = 'inny' WHERE ID_GV_CONTRACTOR = %1" << "Uwaga";
    QTest::newRow("Usuń powiązanie, the link being removed")
        << "unlink" << "DELETE FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = %1" << "Uwaga";
    // The column is set to itself: the values stay as they were, but the uncommitted update still
    // holds the rows.
    QTest::newRow("Zapisz, his attributes changed")
        << "save" << "UPDATE GV_CONTRACTOR_FEATURES SET ID_GV_ATTRIBUTE = ID_GV_ATTRIBUTE WHERE ID_GV_CONTRACTOR = %1"
        << "Zapisywanie";
}

void tst_WaitLimitPages::heldRowsToldAtLimit()
{
    QFETCH(QString, action);
    QFETCH(QString, held);
    QFETCH(QString, caption);
    static int made = 0;
    // The counter is static and outlives a data row, so names do not repeat: the first row makes
    // TP1, "Trzymany 1" and "Trzymany1", the second TP2 and so on. It is raised here, before the
    // inserts below use it.
    const QString name = QStringLiteral("Trzymany %1").arg(++made);
    const int contractor = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('TP%1', '%2')").arg(made).arg(name));
    const int rep = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Trzymany%1')").arg(made));
    QVERIFY(contractor > 0 && rep > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, "
                                                  "ID_GV_REPRESENTATIVE) VALUES (%1, %2)")
                                       .arg(contractor)
                                       .arg(rep))
            > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, "
                                                  "ID_GV_ATTRIBUTE) VALUES (%1, %2)")
                                       .arg(contractor)
                                       .arg(m_attribute))
            > 0);
    const QString links = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = %1").arg(contractor);
    const QString features =
        QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR = %1").arg(contractor);
    const QString storedName = QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(contractor);

    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    unit->showEditWindow(nullptr, contractor);
    // QPointer turns null if the window is destroyed, which lets the later check tell a deleted
    // window from an open one.
    QPointer<GVEditWindow> window = unit->editWindow();
    QVERIFY(window);
    QMainWindow* mw = window->getQtMainWindow();
    auto* nameEdit = mw->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"));
    auto* attributes = mw->findChild<GVXAttrManager*>(QStringLiteral("GV_CONTRACTOR:ID"));
    auto* list = mw->findChild<QTableWidget*>(QStringLiteral("representatives"));
    auto* removeLink = mw->findChild<QPushButton*>(QStringLiteral("removeLink"));
    QVERIFY(nameEdit && attributes && list && removeLink);
    const QString typed = name + QStringLiteral(" zmieniony");
    nameEdit->setText(typed);
    // The contractor starts with m_attribute only. Ticking the other one gives the save a row to
    // add, and gives the refused pass a tick that must survive.
    GVXAttrViewCheckItem* tick = nullptr;
    for (GVXAttrViewCheckItem* i : attributes->view()->attrItems())
        if (i->getId() == m_otherAttribute)
            tick = i;
    QVERIFY(tick);
    tick->setOn(true);
    QCOMPARE(list->rowCount(), 1);
    // Both passes go through this one lambda, so they differ only in whether the rows are held.
    // The answer is queued before the click, because the click is what brings up the question. The
    // result of saveObject() is not used: boxes, database and widgets decide.
    const auto act = [&] {
        if (action == QLatin1String("unlink")) {
            list->selectRow(0);
            GVMessageBox::enqueueAnswer(QStringLiteral("Tak"));
            removeLink->click();
        } else {
            window->saveObject();
        }
        GVUnitTestHost::flush();
    };

    {
        GVTestHeldChange other({held.arg(contractor)});
        // The change must not be committed: in the row where the other program deletes the link,
        // the count of 1 below holds only if that delete is undone.
        other.commit = false;
        other.requireRows = true;
        other.start();
        // Waits up to 60 seconds for the other program's statement to have run; acting sooner
        // could find the rows still free.
        QVERIFY(other.ran.tryAcquire(1, 60000));
        QVERIFY2(other.ok, qPrintable(other.error));
        GVMessageBox::clearHistory();
        act();
        // Checked before the release, so the refused action must have closed its own transaction
        // while the rows were still held. Releasing before act() would free the rows and leave
        // nothing to refuse.
        QVERIFY(!GVAppWindow::isTransactionActive());
        other.end.release();
        QVERIFY(other.wait(60000));
    }
    // The question aside, the limit's box is the only one.
    QList<GVMessageBox::Record> told;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        if (r.icon != GVMessageBox::Question)
            told << r;
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().caption, caption);
    QCOMPARE(told.first().text, GVWaitLimit::text());
    // Read once the other program has ended, so these values show what both sides left behind: one
    // link, the first attribute and the untyped name.
    QCOMPARE(GVUnitTestHost::scalar(links).toInt(), 1);
    QCOMPARE(stored(features), QList<int>{m_attribute});
    QCOMPARE(GVUnitTestHost::scalar(storedName).toString(), name);
    QVERIFY(window && !window->getClosed());
    QCOMPARE(nameEdit->text(), typed);
    QVERIFY(tick->isOn());
    QCOMPARE(list->rowCount(), 1);

    // Without this the box from the refused pass would fail the loop below, which accepts
    // questions only.
    GVMessageBox::clearHistory();
    act();
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY2(r.icon == GVMessageBox::Question, qPrintable(r.text));
    // The unlink must empty both the table and the page's list. The save must store the kept tick
    // and the kept name together.
    if (action == QLatin1String("unlink")) {
        QCOMPARE(GVUnitTestHost::scalar(links).toInt(), 0);
        QCOMPARE(list->rowCount(), 0);
    } else {
        QCOMPARE(stored(features), (QList<int>{m_attribute, m_otherAttribute}));
        QCOMPARE(GVUnitTestHost::scalar(storedName).toString(), typed);
    }
}

GV_TEST_MAIN(tst_WaitLimitPages)
#include "tst_waitlimitpages.moc"
