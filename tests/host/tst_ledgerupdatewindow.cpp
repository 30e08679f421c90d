#include "gvappwindow.h"
#include "gvbackup.h"
#include "gvbackupwaitdialog.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvupdatewaitdialog.h"
#include "ledgerhost.h"
#include "../backup/waitdialoganswerer.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The window a start shows while it brings a database up to date: there from the update's first
// step, painted and answering while a single statement runs, never closed by the user, the only
// window while the update's backups and restores run, gone before anything else is shown; an
// up-to-date database shows none.
class tst_LedgerUpdateWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowWhileUpdateRuns_data();
    void windowWhileUpdateRuns();
    void onlyTheUpdateWindowWhileBackupsRun_data();
    void onlyTheUpdateWindowWhileBackupsRun();
    void backupAfterTheUpdateShowsItsBox();
    void upToDateShowsNoWindow();
    // Last: it leaves the shell's units loaded.
    void mainWindowAfterUpdateWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static GVUpdateWaitDialog* updateWindow();
    // The start's update over updates, the user ending the program at a box the update shows;
    // windowAtBox: whether the update window still showed when that box came.
    static bool updateAnsweringEnd(const QString& updates, bool* windowAtBox, QString* error);
    static bool writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static int count(const QString& sql) { return GVTestDatabase::scalar(sql).toInt(); }

    // What the filter saw, in order: "update shown: <step>", "update gone" (deleted), "main shown",
    // "window shown: <class>: <the update window's step>" for any other window.
    QStringList m_seen;
};

namespace {
// A gbak that says it was called (its first argument, a line of the file log) and then waits for
// the test's word, the file log.go<n> for its n-th call (a minute at most), before it does its work.
QString heldGbak(const QString& log)
{
    const QString path = log + QStringLiteral(".sh");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(QStringLiteral("#!/bin/sh\n"
                           "echo \"$1\" >> '%1'\n"
                           "n=$(wc -l < '%1')\n"
                           "i=0\n"
                           "while [ ! -e \"%1.go$n\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
                           "exec gbak \"$@\"\n")
                .arg(log)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// What the user sees at one call of gbak: the call, the update window's step and texts, and the
// windows shown.
struct Moment
{
    QString call;
    QString step;
    QString texts;
    QStringList windows;
};

const QString kRestoredNotice = QStringLiteral("Poprzednia aktualizacja bazy danych została przerwana. Baza danych "
                                               "została przywrócona z kopii zapasowej wykonanej przed nią");
} // namespace

void tst_LedgerUpdateWindow::init()
{
    m_seen.clear();
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    qApp->installEventFilter(this);
}

void tst_LedgerUpdateWindow::cleanup()
{
    qApp->removeEventFilter(this);
    GVMessageBox::setResponder(nullptr);
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"));
}

bool tst_LedgerUpdateWindow::updateAnsweringEnd(const QString& updates, bool* windowAtBox, QString* error)
{
    GVMessageBox::setResponder([windowAtBox](const GVMessageBox::Record& r) {
        *windowAtBox = updateWindow() != nullptr;
        return int(r.buttons.indexOf(QStringLiteral("Zakończ")));
    });
    return LedgerHost::bringUpToDate(updates, error);
}

GVUpdateWaitDialog* tst_LedgerUpdateWindow::updateWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<GVUpdateWaitDialog*>(w))
            return dialog;
    }
    return nullptr;
}

bool tst_LedgerUpdateWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<GVUpdateWaitDialog*>(watched)) {
            m_seen << QStringLiteral("update shown: ") + dialog->stepText();
            connect(dialog, &QObject::destroyed, this, [this] { m_seen << QStringLiteral("update gone"); });
        }
        else if (qobject_cast<QMainWindow*>(watched))
            m_seen << QStringLiteral("main shown");
        else if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            m_seen << QStringLiteral("window shown: ") + QLatin1String(window->metaObject()->className())
                          + QStringLiteral(": ") + (updateWindow() ? updateWindow()->stepText() : QString());
    }
    return false;
}

void tst_LedgerUpdateWindow::windowWhileUpdateRuns_data()
{
    QTest::addColumn<bool>("holderCommits");
    // The held row let go: the update goes on and ends.
    QTest::newRow("update applied") << false;
    // The held row changed meanwhile: the waiting statement is refused and the database put back.
    QTest::newRow("update refused") << true;
}

// An update whose fourth of six steps waits for a row another connection holds: while the engine
// says that statement waits, the window is there and answers, says what happens and which step
// runs, and a close does not end it; it is gone once the update is over. On a server nobody else
// may be attached meanwhile: the statement waits for the test's word instead, while a program
// trying to attach is refused, in Polish, and writes nothing.
void tst_LedgerUpdateWindow::windowWhileUpdateRuns()
{
    QFETCH(bool, holderCommits);
    const bool server = GVTestDatabase::useServer();
    QTemporaryDir backups(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), backups.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QVERIFY(db.exec(QStringList() << QStringLiteral("CREATE TABLE TST_HELD (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER)")
                                  << QStringLiteral("INSERT INTO TST_HELD (ID, X) VALUES (1, 1)")));
    // The test's word on a server: a line in a file the server reads as a table, "Y" to go on,
    // "N" to refuse the statement. The server has the file open once the statement reads it.
    QString go;
    if (server) {
        go = QString::fromLocal8Bit(qgetenv("GV_TEST_FB_SERVER")) + QStringLiteral("/external/")
             + QFileInfo(db.folder()).fileName() + QStringLiteral(".go");
        QVERIFY(writeFile(go, QByteArray()));
        QVERIFY(db.exec(QStringList() << QStringLiteral("CREATE TABLE TST_GO EXTERNAL FILE '%1' (C CHAR(1) CHARACTER SET ASCII, "
                                                      "NL CHAR(1) CHARACTER SET ASCII)").arg(go)
                                      << QStringLiteral("CREATE EXCEPTION TST_REFUSED 'odmowa'")));
    }
    const auto removeGo = qScopeGuard([go] {
        if (!go.isEmpty())
            QFile::remove(go);
    });
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/order.update"), "a.update\nb.update\n"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/a.update"),
                      "$tst-a-1\nCREATE TABLE GV_TST_A (ID INTEGER NOT NULL PRIMARY KEY)\n"
                      "INSERT INTO GV_TST_A (ID) VALUES (1)\n"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/b.update"),
                      server ? "$tst-b-1\n# waits for the test's word\nEXECUTE BLOCK AS BEGIN WHILE (NOT EXISTS (SELECT 1 "
                               "FROM TST_GO)) DO BEGIN END IF (EXISTS (SELECT 1 FROM TST_GO WHERE C = 'N')) THEN "
                               "EXCEPTION TST_REFUSED; UPDATE TST_HELD SET X = 3 WHERE ID = 1; END\n"
                               "CREATE TABLE GV_TST_B (ID INTEGER NOT NULL PRIMARY KEY)\n"
                             : "$tst-b-1\n# waits for the row the test holds\nUPDATE TST_HELD SET X = 3 WHERE ID = 1\n"
                               "CREATE TABLE GV_TST_B (ID INTEGER NOT NULL PRIMARY KEY)\n"));

    // Another program's change of the row, not committed yet; it ends when the test has seen the
    // window, or by itself after two minutes.
    GVTestHeldChange holder(QStringList{QStringLiteral("UPDATE TST_HELD SET X = 2 WHERE ID = 1")});
    QSqlDatabase watch;
    if (!server) {
        holder.commit = holderCommits;
        QVERIFY(holder.startAndWait());
        QVERIFY(holder.ran.tryAcquire(1, 60000));
        QVERIFY2(holder.ok, qPrintable(holder.error));
        watch = db.openSecond(QStringLiteral("watch"));
    }
    // What a program starting on a server meanwhile meets.
    bool intruderIn = false;
    QString intruderTold;

    // Played from the update's own event handling while its statement waits for the row.
    QString heldStep;
    QString heldText;
    int barValue = -1;
    int barMaximum = -1;
    bool openAfterClose = false;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        GVUpdateWaitDialog* window = updateWindow();
        if (!heldStep.isEmpty() || !window || !window->isVisible()
            || !window->stepText().startsWith(QStringLiteral("Krok 4 z 6"))
            || (server ? !GVTestDatabase::serverHasOpen(go)
                       : !GVTestHeldChange::waiting(watch, QStringLiteral("UPDATE TST_HELD"))))
            return;
        heldStep = window->stepText();
        heldText = window->text();
        barValue = window->progressBar()->value();
        barMaximum = window->progressBar()->maximum();
        window->close();
        QTest::keyClick(window, Qt::Key_Escape);
        openAfterClose = window->isVisible();
        if (server) {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("intruder"));
                other.setDatabaseName(db.path());
                other.setUserName(GVDbConnection::adminUser());
                other.setPassword(GVDbConnection::adminPassword());
                intruderIn = other.open();
                if (intruderIn)
                    QSqlQuery(other).exec(QStringLiteral("INSERT INTO TST_HELD (ID, X) VALUES (2, 2)"));
                intruderTold = GVDbConnection::openFailureText(db.path(), other.lastError().text());
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("intruder"));
            QVERIFY(writeFile(go, holderCommits ? "N\n" : "Y\n"));
            return;
        }
        // A restore ends every other attachment.
        watch.close();
        holder.end.release();
    });
    watcher.start();
    bool windowAtBox = true;
    QString error;
    const bool ok = updateAnsweringEnd(updates.path(), &windowAtBox, &error);
    watcher.stop();
    if (!server)
        holder.wait();

    QVERIFY2(!heldStep.isEmpty(), qPrintable(m_seen.join(QLatin1Char('\n'))));
    if (server) {
        QVERIFY(!intruderIn);
        QVERIFY2(intruderTold.contains(QStringLiteral("chwilowo zamknięta dla innych programów")), qPrintable(intruderTold));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TST_HELD WHERE ID = 2")), 0);
    }
    QCOMPARE(heldStep, QStringLiteral("Krok 4 z 6: zmiana bazy danych"));
    QVERIFY2(heldText.contains(QStringLiteral("Trwa aktualizacja bazy danych")), qPrintable(heldText));
    QVERIFY2(heldText.contains(QStringLiteral("Nie zamykaj programu")), qPrintable(heldText));
    QCOMPARE(barMaximum, 6);
    QCOMPARE(barValue, 3);
    QVERIFY(openAfterClose);
    // Shown before the backup, the first step, and the only window while it lasts, the restore
    // of a refused update included (onlyTheUpdateWindowWhileBackupsRun looks at those moments).
    QVERIFY2(!m_seen.isEmpty() && m_seen.first().startsWith(QStringLiteral("update shown: Krok 1 z 6")),
             qPrintable(m_seen.join(QLatin1Char('\n'))));
    QCOMPARE(m_seen.filter(QStringLiteral("window shown: ")), QStringList());
    QCOMPARE(updateWindow(), nullptr);
    QCOMPARE(m_seen.last(), QStringLiteral("update gone"));
    if (!holderCommits) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(count(QStringLiteral("SELECT X FROM TST_HELD WHERE ID = 1")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$tst-b-1'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GV_TST_B' "
                                      "AND RDB$FIELD_NAME = 'VERSION'")),
                 1);
        QCOMPARE(GVMessageBox::history().size(), 0);
    } else {
        QVERIFY(!ok);
        // The database was put back, and the box came once the window was gone.
        QCOMPARE(GVMessageBox::history().size(), 1);
        QVERIFY(!windowAtBox);
        QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("Baza danych została przywrócona")),
                 qPrintable(GVMessageBox::last().text));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_TST_A'")), 0);
        // As the backup holds it: the database is as it was before the update.
        QCOMPARE(count(QStringLiteral("SELECT X FROM TST_HELD WHERE ID = 1")), 1);
    }
    QCOMPARE(user.texts, QStringList());
}

void tst_LedgerUpdateWindow::onlyTheUpdateWindowWhileBackupsRun_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("script");
    // At each call of gbak: its switch, and the update window's step.
    QTest::addColumn<QStringList>("calls");
    // At each call: whether the window says the database was put back after an interrupted update.
    QTest::addColumn<QList<bool>>("restoredTold");
    const QString backup = QStringLiteral("-B | Krok 1 z 3: kopia zapasowa bazy danych przed aktualizacją");
    const QByteArray script = "$x-1\nCREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)\n";
    QTest::newRow("backup before the update") << "update" << script << QStringList{backup} << QList<bool>{false};
    QTest::newRow("restore after a refused statement")
        << "refused" << script + "INSERT INTO GV_NOWHERE (ID) VALUES (1)\n"
        << QStringList{QStringLiteral("-B | Krok 1 z 4: kopia zapasowa bazy danych przed aktualizacją"),
                       QStringLiteral("-C | Aktualizacja nie powiodła się. Przywracanie bazy danych z kopii zapasowej "
                                      "wykonanej przed aktualizacją")}
        << QList<bool>{false, false};
    // The program ended half-way through the update: the start puts the database back and runs the
    // update again, saying so on the window as it does.
    QTest::newRow("restore after an interrupted update")
        << "interrupted" << script + "CREATE TABLE GV_X2 (ID INTEGER NOT NULL PRIMARY KEY)\n"
        << QStringList{QStringLiteral("-C | Poprzednia aktualizacja została przerwana. Przywracanie bazy danych z "
                                      "kopii zapasowej wykonanej przed nią"),
                       QStringLiteral("-B | Krok 1 z 4: kopia zapasowa bazy danych przed aktualizacją")}
        << QList<bool>{false, true};
}

// While gbak writes the update's backup or puts the database back, the update window is the only
// window, and its step says which; what happened to an interrupted update is said there, as it
// happens, and no box follows a start that went on.
void tst_LedgerUpdateWindow::onlyTheUpdateWindowWhileBackupsRun()
{
    if (GVTestDatabase::useServer())
        QSKIP("the moments are the same on a server; the run here is embedded");
    QFETCH(QString, start);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, calls);
    QFETCH(QList<bool>, restoredTold);
    QTemporaryDir backups(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), backups.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/order.update"), "x.update\n"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/x.update"), script));
    if (start == QLatin1String("interrupted")) {
        // The run ends before its last statement, as when the program ends: its mark stays.
        const GVDatabaseUpdater::StopFunction previous = GVDatabaseUpdater::setStopFunction(
            [] { return count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X1'")) > 0; });
        {
            const GVDatabaseUpdater updater(updates.path());
            QVERIFY(updater.wasStopped());
        }
        GVDatabaseUpdater::setStopFunction(previous);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X2'")), 0);
        m_seen.clear();
        GVMessageBox::clearHistory();
    }

    const QString log = backups.path() + QStringLiteral("/gbak.log");
    const QString gbak = heldGbak(log);
    QVERIFY(!gbak.isEmpty());
    GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), gbak);
    // Each call of gbak waits until what the user sees is taken down.
    QList<Moment> moments;
    QTimer watcher;
    watcher.setInterval(10);
    connect(&watcher, &QTimer::timeout, this, [&] {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QStringList said = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (moments.size() < said.size()) {
            Moment m;
            m.call = said.at(moments.size());
            if (GVUpdateWaitDialog* window = updateWindow(); window && window->isVisible()) {
                m.step = window->stepText();
                for (const QLabel* label : window->findChildren<QLabel*>()) {
                    if (label->isVisible())
                        m.texts += label->text() + QLatin1Char('\n');
                }
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible())
                    m.windows << QLatin1String(w->metaObject()->className());
            }
            moments << m;
            QVERIFY(writeFile(log + QStringLiteral(".go") + QString::number(moments.size()), QByteArray()));
        }
    });
    watcher.start();
    bool windowAtBox = true;
    QString error;
    const bool ok = updateAnsweringEnd(updates.path(), &windowAtBox, &error);
    watcher.stop();

    QStringList seenCalls;
    QList<bool> seenTold;
    for (const Moment& m : std::as_const(moments)) {
        seenCalls << m.call + QStringLiteral(" | ") + m.step;
        seenTold << m.texts.contains(kRestoredNotice);
        QVERIFY2(m.windows == QStringList{QStringLiteral("GVUpdateWaitDialog")},
                 qPrintable(m.call + QStringLiteral(": ") + m.windows.join(QStringLiteral(", "))));
    }
    QCOMPARE(seenCalls, calls);
    QCOMPARE(seenTold, restoredTold);
    QCOMPARE(m_seen.filter(QStringLiteral("window shown: ")), QStringList());
    QCOMPARE(user.texts, QStringList());
    if (start == QLatin1String("refused")) {
        QVERIFY(!ok);
        // The one box of a failed update, once the window is gone.
        QCOMPARE(GVMessageBox::history().size(), 1);
        QVERIFY(!windowAtBox);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X1'")), 0);
    } else {
        QVERIFY2(ok, qPrintable(error));
        // Nothing holds the start once the update is over: what happened was said on the way.
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$x-1'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION STARTING WITH '~'")), 0);
        if (start == QLatin1String("interrupted"))
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X2'")), 1);
    }
}

// A backup the user asks for once the start is over (System, or the backup list) waits in its own
// box again.
void tst_LedgerUpdateWindow::backupAfterTheUpdateShowsItsBox()
{
    QTemporaryDir backups(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), backups.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_TST_NEW (ID INTEGER NOT NULL PRIMARY KEY)")));
    QString error;
    QVERIFY2(LedgerHost::bringUpToDate(GVTestEnv::runDir() + QStringLiteral("/updates"), &error), qPrintable(error));
    QCOMPARE(m_seen, QStringList() << QStringLiteral("update shown: Krok 1 z 2: kopia zapasowa bazy danych przed "
                                                     "aktualizacją")
                                   << QStringLiteral("update gone"));
    m_seen.clear();
    GVMessageBox::setResponder([](const GVMessageBox::Record& r) { return int(r.buttons.indexOf(QStringLiteral("Utwórz"))); });
    GVBackup backup;
    backup.createBackup(false, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(m_seen, QStringList() << QStringLiteral("window shown: GVBackupWaitDialog: "));
}

// The start of a database the scripts have nothing for shows no window and runs nothing aside.
void tst_LedgerUpdateWindow::upToDateShowsNoWindow()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QString error;
    QVERIFY2(LedgerHost::bringUpToDate(GVTestEnv::runDir() + QStringLiteral("/updates"), &error), qPrintable(error));
    QCOMPARE(m_seen, QStringList());
    QCOMPARE(GVMessageBox::history().size(), 0);
}

// The whole start: the update window, then, once it is gone, the main window.
void tst_LedgerUpdateWindow::mainWindowAfterUpdateWindow()
{
    QTemporaryDir backups(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), backups.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    // A table of the database without the column every table gets: the start adds it.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_TST_NEW (ID INTEGER NOT NULL PRIMARY KEY)")));
    const QString login = QStringLiteral("tst_update");
    QString error;
    QVERIFY2(LedgerHost::createUser(login, LedgerHost::listedUnits(QStringLiteral("units/crm.xml")), &error) > 0,
             qPrintable(error));
    GVDbConnection::closeDefault();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LOGIN"), login);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), db.file());
    const auto settingsBack = qScopeGuard([] {
        GVSettings::removeEntry(QStringLiteral("SETTINGS:LOGIN"));
        if (!GVTestDatabase::useServer())
            GVSettings::removeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"));
    });

    int code = -1;
    QPointer<GVAppWindow> app = LedgerHost::startShell(&code);
    QVERIFY(app);
    QCOMPARE(code, 0);
    const QStringList seen = m_seen;
    QPointer<QMainWindow> main = app->getQtMainWindow();
    LedgerHost::deleteOtherWindows(app);
    app->setQtMainWindow(nullptr);
    delete app.data();
    delete main.data();

    // The backup, the first step, is told on the update window alone.
    const QStringList expected{QStringLiteral("update shown: Krok 1 z 2: kopia zapasowa bazy danych przed aktualizacją"),
                               QStringLiteral("update gone"), QStringLiteral("main shown")};
    QCOMPARE(seen, expected);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GV_TST_NEW' "
                                  "AND RDB$FIELD_NAME = 'VERSION'")),
             1);
}

GV_TEST_MAIN(tst_LedgerUpdateWindow)
#include "tst_ledgerupdatewindow.moc"
