#include "gvappwindow.h"
#include "gvcontactunit.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvotherprogram.h"
#include "gvreferenceerror.h"
#include "gvrepresentativeunit.h"
#include "gvtestdeletingprogram.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using GVUnitTestHost::flush;
using GVUnitTestHost::insert;

// What a save naming a person or a contractor does against other programs, on the embedded
// database and, under the "server" label, on the test server: nothing is held on the record it
// names, the database refuses a row naming a record deleted before the save commits (the user is
// told in Polish, nothing is stored, the window keeps what was typed), a delete meeting the
// save's row not committed yet is refused, and other programs' saves naming the same record do
// not wait for the save.
class tst_GVContactOwner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void contactSavedWhileDeleted_data();
    void contactSavedWhileDeleted();
    void openContactSavedAfterItsRecordWent_data();
    void openContactSavedAfterItsRecordWent();
    void othersNotHeldUpBySave_data();
    void othersNotHeldUpBySave();
    void linkSavedWhileContractorDeleted_data();
    void linkSavedWhileContractorDeleted();

private:
    static int scalar(const QString& sql);
    // A new contact of representative rep with note typed: "Kontakt" in the representatives'
    // list, or "Nowy" in his history.
    GVEditWindow* typeContact(const QString& from, int rep, const QString& note);
    // The boxes shown, but the similar-surname notice a representative's name may bring.
    static QStringList told();
    static QString noteIn(GVEditWindow* ew);

    GVAppWindow* m_app = nullptr;
};

namespace {

// A connection of this thread that watches other programs' statements.
class Watch
{
public:
    Watch() : m_db(QSqlDatabase::cloneDatabase(QSqlDatabase::database(), QStringLiteral("watch"))) { m_db.open(); }
    ~Watch()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("watch"));
    }
    bool waiting(const QString& text) { return GVTestHeldChange::waiting(m_db, text); }

private:
    QSqlDatabase m_db;
};

// What another program does to the record a save names, as a row's "other" column says: "delete
// after the write" (deleteNow, called from inside the save), else a change held from before the
// save ("delete, …" or "change, …") that ends once the save's write waits for it, committed
// ("…, commit") or rolled back, or that it keeps ("…, hold") past the wait limit.
struct Meanwhile
{
    std::unique_ptr<GVTestHeldChange> held;
    std::unique_ptr<GVTestDeletingProgram> deleting;
    bool deleteMet = false;

    // The delete, once it waits for the save or has ended.
    void deleteNow(const QString& table, int id)
    {
        deleting = std::make_unique<GVTestDeletingProgram>(table, id);
        Watch watch;
        deleteMet = deleting->startAndWait() && GVTestEnv::eventually([&] {
            return deleting->isFinished() || watch.waiting(QStringLiteral("DELETE FROM ") + table);
        });
    }

    // The change written before the save; waitedBy: how the save's write that meets it starts.
    void hold(const QString& statement, const QString& other, const QString& waitedBy, bool limit)
    {
        held = std::make_unique<GVTestHeldChange>(QStringList{statement});
        held->commit = other.endsWith(QLatin1String("commit"));
        if (!other.endsWith(QLatin1String("hold")))
            held->endWhenWaiting = waitedBy;
        if (limit)
            GVWaitLimit::setSeconds(2);
        held->start();
        QVERIFY(held->ran.tryAcquire(1, 60000));
        QVERIFY2(held->ok, qPrintable(held->error));
    }

    // After the save: a held change saw the save wait when it was to, and ends; the delete met
    // the save's row and was refused.
    void end()
    {
        if (held) {
            QCOMPARE(bool(held->sawWaiting), !held->endWhenWaiting.isEmpty());
            held->commit = false;
            held->end.release();
            QVERIFY(held->wait(60000));
        }
        if (deleting) {
            QVERIFY(deleteMet);
            QVERIFY(deleting->wait(60000));
            QVERIFY2(deleting->connected, qPrintable(deleting->error));
            QVERIFY2(!deleting->deleted, "another program deleted the record a save had written a row naming");
            QCOMPARE(int(GVReferenceError(deleting->error).kind()), int(GVReferenceError::StillNamed));
        }
    }
};
} // namespace

int tst_GVContactOwner::scalar(const QString& sql)
{
    const QVariant v = GVUnitTestHost::scalar(sql);
    return v.isValid() ? v.toInt() : -999;
}

QStringList tst_GVContactOwner::told()
{
    QStringList out;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        if (r.caption != QLatin1String("Reprezentanci"))
            out << r.caption + QStringLiteral(": ") + r.text;
    return out;
}

QString tst_GVContactOwner::noteIn(GVEditWindow* ew)
{
    auto* note = ew ? ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE")) : nullptr;
    return note ? note->text() : QStringLiteral("(no window)");
}

GVEditWindow* tst_GVContactOwner::typeContact(const QString& from, int rep, const QString& note)
{
    auto* contacts = qobject_cast<GVContactUnit*>(GVAppWindow::getUnit(QStringLiteral("CONTACT")));
    if (from == QLatin1String("history")) {
        GVFindWindow* history = contacts->showHistory(GVContactUnit::Representative, rep, QStringLiteral("Anna Trwała"));
        if (!history)
            return nullptr;
        history->getAction(QStringLiteral("fwNewAct"))->trigger();
    } else {
        contacts->newContact(rep, GVContactUnit::Representative, -1);
    }
    GVEditWindow* ew = contacts->editWindow();
    auto* edit = ew ? ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE")) : nullptr;
    if (!edit)
        return nullptr;
    edit->insert(note);
    return ew;
}

void tst_GVContactOwner::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(qobject_cast<GVContactUnit*>(GVAppWindow::getUnit(QStringLiteral("CONTACT"))));
    QVERIFY(qobject_cast<GVRepresentativeUnit*>(GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE"))));
}

void tst_GVContactOwner::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_GVContactOwner::init()
{
    GVWaitLimit::setSeconds(0);
    GVMessageBox::clearHistory();
}

void tst_GVContactOwner::cleanup()
{
    GVWaitLimit::setSeconds(0);
    qobject_cast<GVRepresentativeUnit*>(GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE")))
        ->setAppendToContractor(-1, false);
    GVUnitTestHost::closeWindows(m_app);
}

void tst_GVContactOwner::contactSavedWhileDeleted_data()
{
    QTest::addColumn<QString>("from");     // "Kontakt" or "history"
    QTest::addColumn<QString>("other");    // what another program does to him meanwhile
    QTest::addColumn<bool>("stored");      // the contact is stored as his
    QTest::addColumn<QString>("message");  // what the user is told; empty: nothing
    QTest::addColumn<bool>("stays");       // he is still there after all

    const QString gone = QStringLiteral("Uwaga: Reprezentant, do którego należy ten kontakt, został usunięty. Kontakt "
                                        "nie został zapisany.");
    for (const char* from : {"Kontakt", "history"}) {
        const QByteArray f = QByteArray(from) + ", ";
        QTest::newRow(f + "deletes him once the contact is written: refused")
            << from << "delete after the write" << true << "" << true;
        QTest::newRow(f + "has deleted him, commits while the save waits: save refused")
            << from << "delete, commit" << false << gone << false;
        QTest::newRow(f + "has deleted him, rolls back while the save waits: stored")
            << from << "delete, roll back" << true << "" << true;
        QTest::newRow(f + "has deleted him and keeps it past the wait limit: save refused")
            << from << "delete, hold" << false << "limit" << true;
        QTest::newRow(f + "has changed him, commits while the save waits: stored")
            << from << "change, commit" << true << "" << true;
    }
}

// A contact being saved for a representative while another program deletes or changes him: a
// delete that meets the written contact is refused; one the contact's write meets makes it wait,
// and the save is refused in Polish once the delete is committed (at the wait limit, with the
// limit's own message), nothing stored and the note kept; a change of him refuses nothing (the
// write waits for it as for a delete, and goes on once it is committed).
void tst_GVContactOwner::contactSavedWhileDeleted()
{
    QFETCH(QString, from);
    QFETCH(QString, other);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    QFETCH(bool, stays);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Trwała')"));
    QVERIFY(rep > 0);
    const QString note = QStringLiteral("zapisywana %1 %2").arg(other).arg(rep);
    GVEditWindow* ew = typeContact(from, rep, note);
    QVERIFY(ew);
    const QPointer<GVEditWindow> window = ew;

    Meanwhile meanwhile;
    if (other == QLatin1String("delete after the write")) {
        // Inside the save, once the contact and its owner are written and before the commit.
        connect(ew, &GVEditWindow::saveObjectSignal, this,
                [&] { meanwhile.deleteNow(QStringLiteral("GV_REPRESENTATIVE"), rep); }, Qt::SingleShotConnection);
    } else {
        const bool removes = other.startsWith(QLatin1String("delete"));
        meanwhile.hold((removes ? QStringLiteral("DELETE FROM GV_REPRESENTATIVE WHERE ID = %1")
                                : QStringLiteral("UPDATE GV_REPRESENTATIVE SET DESCRIPTION = 'zmieniany' WHERE ID = %1"))
                           .arg(rep),
                       other, QStringLiteral("UPDATE GV_CONTACT"), message == QLatin1String("limit"));
        if (QTest::currentTestFailed())
            return;
    }
    if (message == QLatin1String("limit"))
        message = QStringLiteral("Zapisywanie: ") + GVWaitLimit::text();

    QCOMPARE(ew->saveObject(), stored);
    flush();
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(told(), message.isEmpty() ? QStringList() : QStringList{message});
    meanwhile.end();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)), stays ? 1 : 0);
    // The contact's key and its checked reference; "none" when it is not stored.
    const auto storedAs = [&note] {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT ID_GV_REPRESENTATIVE || '/' || COALESCE(REF_ID_GV_REPRESENTATIVE, '-') FROM "
                                 "GV_CONTACT WHERE NOTE = ?"));
        q.addBindValue(note);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("none");
    };
    const QString his = QStringLiteral("%1/%1").arg(rep);
    if (stored) {
        QCOMPARE(storedAs(), his);
        return;
    }
    QCOMPARE(storedAs(), QStringLiteral("none"));
    QVERIFY(window && !window->getClosed());
    QCOMPARE(noteIn(window), note);
    // Held past the limit, and then rolled back: saved again, it is his.
    if (stays) {
        GVMessageBox::clearHistory();
        QVERIFY(window->saveObject());
        flush();
        QVERIFY2(told().isEmpty(), qPrintable(told().join(QLatin1Char('\n'))));
        QCOMPARE(storedAs(), his);
    }
}

void tst_GVContactOwner::openContactSavedAfterItsRecordWent_data()
{
    QTest::addColumn<QString>("table"); // the record another program deletes
    QTest::newRow("his person") << "GV_REPRESENTATIVE";
    QTest::newRow("his contractor") << "GV_CONTRACTOR";
}

// A contact open in its window while another program deletes the person or the contractor it
// names: the note changed and saved is stored, the key as it was, and nothing is refused.
void tst_GVContactOwner::openContactSavedAfterItsRecordWent()
{
    QFETCH(QString, table);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Odchodząca')"));
    const int contractor = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Odchodzący')"));
    QVERIFY(rep > 0 && contractor > 0);
    const int contact = insert(QStringLiteral("INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE, ID_GV_CONTRACTOR) "
                                              "VALUES ('przed', %1, %2)")
                                   .arg(rep)
                                   .arg(contractor));
    QVERIFY(contact > 0);
    auto* contacts = qobject_cast<GVContactUnit*>(GVAppWindow::getUnit(QStringLiteral("CONTACT")));
    contacts->showEditWindow(nullptr, contact);
    GVEditWindow* ew = contacts->editWindow();
    QVERIFY(ew);
    auto* note = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"));
    QVERIFY(note);
    QCOMPARE(note->text(), QStringLiteral("przed"));
    {
        GVOtherProgram other;
        QSqlQuery del(other.db());
        QVERIFY2(del.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2")
                              .arg(table)
                              .arg(table == QLatin1String("GV_CONTRACTOR") ? contractor : rep)),
                 qPrintable(del.lastError().text()));
        QCOMPARE(del.numRowsAffected(), 1);
    }
    note->clear();
    note->insert(QStringLiteral("po"));
    QVERIFY(ew->saveObject());
    flush();
    QVERIFY2(told().isEmpty(), qPrintable(told().join(QLatin1Char('\n'))));
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("SELECT NOTE || '|' || ID_GV_REPRESENTATIVE || '|' || ID_GV_CONTRACTOR FROM GV_CONTACT "
                                  "WHERE ID = %1")
                       .arg(contact)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("po|%1|%2").arg(rep).arg(contractor));
}

void tst_GVContactOwner::othersNotHeldUpBySave_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("write"); // another program's, %1 his id, %2 his other contact's
    QTest::newRow("Kontakt: another contact of his") << "Kontakt"
                                                     << "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('inny program', %1)";
    QTest::newRow("history: another contact of his") << "history"
                                                     << "INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('inny program', %1)";
    QTest::newRow("history: his other contact moved to him again")
        << "history" << "UPDATE GV_CONTACT SET ID_GV_REPRESENTATIVE = %1, NOTE = 'inny program' WHERE ID = %2";
    QTest::newRow("Kontakt: he himself changed") << "Kontakt"
                                                 << "UPDATE GV_REPRESENTATIVE SET DESCRIPTION = 'inny program' WHERE ID = %1";
}

// While this program's contact for a representative is written and not committed (its user
// reading a box), another program saves rows naming him and commits without waiting for it.
void tst_GVContactOwner::othersNotHeldUpBySave()
{
    QFETCH(QString, from);
    QFETCH(QString, write);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Wspólna')"));
    const int elsewhere = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ola', 'Inna')"));
    const int his = insert(QStringLiteral("INSERT INTO GV_CONTACT (NOTE, ID_GV_REPRESENTATIVE) VALUES ('dawna', %1)").arg(elsewhere));
    QVERIFY(rep > 0 && his > 0);
    const QString note = QStringLiteral("nasz %1").arg(rep);
    GVEditWindow* ew = typeContact(from, rep, note);
    QVERIFY(ew);
    GVTestHeldChange other({write.arg(rep).arg(his)});
    bool ran = false;
    connect(ew, &GVEditWindow::saveObjectSignal, this, [&] {
        other.start();
        // This save's transaction stays open until the other program has written; one held up
        // by it goes on once it is committed.
        ran = other.ran.tryAcquire(1, 60000);
        other.end.release();
    }, Qt::SingleShotConnection);
    QVERIFY(ew->saveObject());
    flush();
    QVERIFY(other.wait(60000));
    QVERIFY2(ran, "another program's save waited for this program's open save");
    QVERIFY2(other.ok, qPrintable(other.error));
    QVERIFY2(told().isEmpty(), qPrintable(told().join(QLatin1Char('\n'))));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE NOTE = '%1' AND ID_GV_REPRESENTATIVE = %2")
                        .arg(note).arg(rep)),
             1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT WHERE NOTE = 'inny program' AND ID_GV_REPRESENTATIVE = %1")
                        .arg(rep))
                 + scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE DESCRIPTION = 'inny program' AND ID = %1")
                              .arg(rep)),
             1);
}

void tst_GVContactOwner::linkSavedWhileContractorDeleted_data()
{
    QTest::addColumn<QString>("other");    // what another program does to the contractor meanwhile
    QTest::addColumn<bool>("saved");       // the representative is stored
    QTest::addColumn<bool>("linked");      // ... and linked to the contractor
    QTest::addColumn<QString>("message");  // what the user is told; empty: nothing
    QTest::addColumn<bool>("stays");       // the contractor is still there

    const QString gone = QStringLiteral("Uwaga: Kontrahent, do którego miał zostać dołączony reprezentant, już nie "
                                        "istnieje. Reprezentant został zapisany bez powiązania z kontrahentem.");
    QTest::newRow("deletes him once the link is written: refused") << "delete after the write" << true << true << ""
                                                                   << true;
    QTest::newRow("has deleted him, commits while the link waits: saved without the link")
        << "delete, commit" << true << false << gone << false;
    QTest::newRow("has deleted him, rolls back while the link waits: linked") << "delete, roll back" << true << true
                                                                              << "" << true;
    QTest::newRow("has deleted him and keeps it past the wait limit: nothing saved")
        << "delete, hold" << false << false << "limit" << true;
}

// A new representative saved with a link to a contractor another program deletes meanwhile: a
// delete that meets the written link is refused; one the link meets makes it wait, and once the
// delete is committed the representative is saved without the link and the user told after the
// save; held past the wait limit, nothing is saved and the user saves again.
void tst_GVContactOwner::linkSavedWhileContractorDeleted()
{
    QFETCH(QString, other);
    QFETCH(bool, saved);
    QFETCH(bool, linked);
    QFETCH(QString, message);
    QFETCH(bool, stays);
    auto* reps = qobject_cast<GVRepresentativeUnit*>(GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE")));
    const int contractor = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Łączący')"));
    QVERIFY(contractor > 0);
    reps->setAppendToContractor(contractor, true);
    reps->newRepr();
    GVEditWindow* ew = reps->editWindow();
    QVERIFY(ew);
    const QPointer<GVEditWindow> window = ew;
    const QString lastName = QStringLiteral("Qvlink%1").arg(contractor);
    ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:NAME"))->insert(QStringLiteral("Jan"));
    ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:LASTNAME"))->insert(lastName);

    Meanwhile meanwhile;
    if (other == QLatin1String("delete after the write")) {
        // After the unit's own handler of the save, which writes the link.
        connect(reps, &GVUnit::recordSaved, this,
                [&] { meanwhile.deleteNow(QStringLiteral("GV_CONTRACTOR"), contractor); }, Qt::SingleShotConnection);
    } else {
        meanwhile.hold(QStringLiteral("DELETE FROM GV_CONTRACTOR WHERE ID = %1").arg(contractor), other,
                       QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS"), message == QLatin1String("limit"));
        if (QTest::currentTestFailed())
            return;
    }
    if (message == QLatin1String("limit"))
        message = QStringLiteral("Zapisywanie: ") + GVWaitLimit::text();

    QCOMPARE(ew->saveObject(), saved);
    flush();
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(told(), message.isEmpty() ? QStringList() : QStringList{message});
    meanwhile.end();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1").arg(contractor)), stays ? 1 : 0);
    const QString reprs = QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE LASTNAME = '%1'").arg(lastName);
    const QString links = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS A JOIN GV_REPRESENTATIVE R ON "
                                         "R.ID = A.ID_GV_REPRESENTATIVE WHERE R.LASTNAME = '%1' AND "
                                         "A.ID_GV_CONTRACTOR = %2")
                              .arg(lastName)
                              .arg(contractor);
    QCOMPARE(scalar(reprs), saved ? 1 : 0);
    QCOMPARE(scalar(links), linked ? 1 : 0);
    // The link asked for once is spent when it was made or cannot be; a save that did not go
    // through keeps it for the next one.
    QCOMPARE(reps->getAppendToContractor(), saved ? -1 : contractor);
    if (!saved) {
        QVERIFY(window && !window->getClosed());
        GVMessageBox::clearHistory();
        QVERIFY(window->saveObject());
        flush();
        QVERIFY2(told().isEmpty(), qPrintable(told().join(QLatin1Char('\n'))));
        QCOMPARE(scalar(reprs), 1);
        QCOMPARE(scalar(links), 1);
    }
}

GV_TEST_MAIN(tst_GVContactOwner)
#include "tst_gvcontactowner.moc"
