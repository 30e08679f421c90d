#include "gvappwindow.h"
#include "gvcontactunit.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvtestdeletingprogram.h"
#include "gvtestenv.h"
#include "gvunittesthost.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using GVUnitTestHost::flush;
using GVUnitTestHost::insert;

// A contact written for a representative holds him from the check its save makes to its commit:
// another program that deletes him meanwhile fails, and the contact is his. On the embedded
// database and, under the "server" label, on the test server.
class tst_GVContactOwner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void ownerHeldThroughSave_data();
    void ownerHeldThroughSave();

private:
    GVAppWindow* m_app = nullptr;
};

void tst_GVContactOwner::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(qobject_cast<GVContactUnit*>(GVAppWindow::getUnit(QStringLiteral("CONTACT"))));
}

void tst_GVContactOwner::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVContactOwner::cleanup()
{
    GVUnitTestHost::closeWindows(m_app);
}

void tst_GVContactOwner::ownerHeldThroughSave_data()
{
    QTest::addColumn<bool>("inHistory");
    QTest::newRow("Kontakt") << false;
    QTest::newRow("Nowy in his history") << true;
}

void tst_GVContactOwner::ownerHeldThroughSave()
{
    QFETCH(bool, inHistory);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Trwała')"));
    QVERIFY(rep > 0);
    auto* contacts = qobject_cast<GVContactUnit*>(GVAppWindow::getUnit(QStringLiteral("CONTACT")));
    if (inHistory) {
        GVFindWindow* history = contacts->showHistory(GVContactUnit::Representative, rep, QStringLiteral("Anna Trwała"));
        QVERIFY(history);
        history->getAction(QStringLiteral("fwNewAct"))->trigger();
    } else {
        contacts->newContact(rep, GVContactUnit::Representative, -1);
    }
    GVEditWindow* ew = contacts->editWindow();
    QVERIFY(ew);
    auto* note = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"));
    QVERIFY(note);
    const QString text = QStringLiteral("zapisywana przy usuwaniu %1").arg(rep);
    note->insert(text);

    GVTestDeletingProgram other(QStringLiteral("GV_REPRESENTATIVE"), rep);
    bool waited = false;
    // Inside the save, once the contact is written and before it is committed.
    connect(ew, &GVEditWindow::saveObjectSignal, this, [&] {
        waited = other.startAndWait();
    }, Qt::SingleShotConnection);
    QVERIFY(ew->saveObject());
    flush();
    QVERIFY(waited);
    QVERIFY(other.wait(60000));
    QVERIFY2(other.connected, qPrintable(other.error));
    QVERIFY2(!other.deleted, "another program deleted the representative of a contact being saved");
    // Its delete met this program's hold on the row.
    QVERIFY2(other.error.contains(QLatin1String("conflict"), Qt::CaseInsensitive)
                 || other.error.contains(QLatin1String("deadlock"), Qt::CaseInsensitive),
             qPrintable(other.error));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));

    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID_GV_REPRESENTATIVE FROM GV_CONTACT WHERE NOTE = ?"));
    q.addBindValue(text);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), rep);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)).toInt(),
             1);
}

GV_TEST_MAIN(tst_GVContactOwner)
#include "tst_gvcontactowner.moc"
