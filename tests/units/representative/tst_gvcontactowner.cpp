#include "gvappwindow.h"
#include "gvcontactunit.h"
#include "gvdbconnection.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunittesthost.h"
#include "ledgerhost.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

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

namespace {
// Another program, on a thread of its own so that its delete may wait for this program's
// transaction: it begins its transaction, says so, then tries to delete the representative.
class DeletingProgram : public QThread
{
public:
    explicit DeletingProgram(int id) : m_id(id)
    {
        const QSqlDatabase db = QSqlDatabase::database();
        m_driver = db.driverName();
        m_name = db.databaseName();
        m_user = db.userName();
        m_password = db.password();
        m_host = db.hostName();
        m_port = db.port();
        m_options = db.connectOptions();
    }
    QSemaphore started;
    bool connected = false;
    bool deleted = false;
    QString error;

protected:
    void run() override
    {
        const QString connection = QStringLiteral("deleting-program");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, connection);
            db.setDatabaseName(m_name);
            db.setUserName(m_user);
            db.setPassword(m_password);
            db.setHostName(m_host);
            db.setPort(m_port);
            db.setConnectOptions(m_options);
            if (!db.open() || !db.transaction()) {
                error = db.lastError().text();
                started.release();
                return;
            }
            connected = true;
            QSqlQuery q(db);
            // Its snapshot is taken here, while the save still runs.
            q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE"));
            q.finish();
            started.release();
            deleted = q.exec(QStringLiteral("DELETE FROM GV_REPRESENTATIVE WHERE ID = %1").arg(m_id))
                      && q.numRowsAffected() == 1;
            error = q.lastError().text();
            q.finish();
            if (deleted)
                deleted = db.commit();
            else
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

private:
    int m_id;
    QString m_driver, m_name, m_user, m_password, m_host, m_options;
    int m_port = -1;
};
} // namespace

void tst_GVContactOwner::initTestCase()
{
    QString error;
    // On the test server the database is made there as its administrator would make it; the
    // program then starts on it as on any database of a server.
    QString host;
    if (GVTestDatabase::useServer(&host)) {
        const QString folder = GVTestEnv::tempPath() + QStringLiteral("/server");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/gv.fdb");
        const QString name = host + QLatin1Char(':') + file;
        QVERIFY2(GVDbConnection::createDatabase(name, &error), qPrintable(error));
        QVERIFY2(GVDbConnection::openDefault(name, &error), qPrintable(error));
        QVERIFY2(LedgerHost::applyUpdates(QStringLiteral("updates"), &error, false), qPrintable(error));
        QVERIFY2(LedgerHost::createUser(QStringLiteral("ewa"), LedgerHost::listedUnits(QStringLiteral("units/crm.xml")),
                                        &error) > 0,
                 qPrintable(error));
        GVDbConnection::closeDefault();
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), file);
    }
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

    DeletingProgram other(rep);
    bool waited = false;
    // Inside the save, once the contact is written and before it is committed.
    connect(ew, &GVEditWindow::saveObjectSignal, this, [&] {
        other.start();
        waited = other.started.tryAcquire(1, 60000);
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
