/*
 * Drives LedgerHost::bringUpToDate, the start's database update, into failures and checks the
 * returned error, the message boxes and the state the database is left in. Each scenario makes a
 * test database and a folder of update scripts, arranges its fault, installs a responder that
 * plays the user at the boxes, and then runs the start. One scenario goes further: it restores a
 * backup from the list and expects the same start to finish the update. Responder, box history and
 * backup path are global state, so they are reset around each test. The server scenarios skip
 * themselves when no server is configured.
 */
#include "backups.h"
#include "gvbackup.h"
#include "gvdatabaseshutdown.h"
#include "gvdbconnection.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvupdatemark.h"
#include "ledgerhost.h"
#include "../backup/waitdialoganswerer.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// A database the start cannot bring up to date: the box says why and offers the backup list, after
// which the update runs again; or the program ends with the database as it was.
class tst_LedgerUpdate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wayOutOfAFailedUpdate();
    void oneBoxSaysWhatHappened_data();
    void oneBoxSaysWhatHappened();
    void serverFailureOneBox_data();
    void serverFailureOneBox();

private:
    // toInt gives 0 for anything that is not a number, so an expected 0 covers a missing value as
    // well as a counted zero.
    int count(const QString& sql) { return GVTestDatabase::scalar(sql).toInt(); }
    // An update folder whose order names one file, x.update, holding script.
    static bool writeUpdate(const QString& folder, const QByteArray& script)
    {
        // The chain stops at the first failure, and both files are closed by their destructors on
        // return, so the scripts are complete on disk before the caller starts the update. The
        // script's first line, such as $x-1, is the version that an applied update leaves in
        // GV_UPDATE_CONTROL; statements follow, one to a line.
        QFile order(folder + QStringLiteral("/order.update"));
        QFile file(folder + QStringLiteral("/x.update"));
        return order.open(QIODevice::WriteOnly) && order.write("x.update\n") > 0 && file.open(QIODevice::WriteOnly)
               && file.write(script) == script.size();
    }
    static QStringList versions()
    {
        // Ordered by ID so that two snapshots compare equal only when the same versions stand in
        // the same order; dates are not compared.
        QStringList out;
        QSqlQuery q(QStringLiteral("SELECT VERSION FROM GV_UPDATE_CONTROL ORDER BY ID"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// Qt Test calls this before each data row too, so a history size of 1 in a test counts that row's
// boxes alone.
void tst_LedgerUpdate::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

// Runs also when a failed check has returned from the test early. The responder of
// wayOutOfAFailedUpdate holds a reference to one of that test's locals, so it must be gone before
// another box can ask it.
void tst_LedgerUpdate::cleanup()
{
    GVMessageBox::setResponder(nullptr);
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
}

void tst_LedgerUpdate::wayOutOfAFailedUpdate()
{
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QString good;
    {
        GVBackup backup;
        backup.createBackup(false, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
        QVERIFY(backup.succeeded());
        // Only the file name is kept, because the picker below looks for it among the item texts
        // of the backup list. This backup is made before the database is damaged, so restoring it
        // removes both the planted mark and GV_X1.
        good = QFileInfo(backup.backupFile()).fileName();
    }
    // Half updated by a run of another computer, whose backup is not here.
    QVERIFY(db.exec(QStringList() << QStringLiteral("INSERT INTO GV_UPDATE_CONTROL (VERSION, UPDATE_DATE) VALUES "
                                                    "('~update 0123456789abcdef0123456789abcdef', CURRENT_DATE)")
                                  << QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)")));
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    // The script creates the table the interrupted run has already left behind. It therefore
    // cannot be applied to the database as it stands: the second start succeeds only if the
    // restore really took GV_X1 away.
    QVERIFY(writeUpdate(updates.path(), "$x-1\nCREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)\n"));

    QString answer = QStringLiteral("Zakończ");
    // answer is captured by reference, so assigning it later changes the reply without installing
    // a new responder. The box offering the backup list gets answer; other boxes get the restore
    // button, or -1 if they have none.
    GVMessageBox::setResponder([&answer](const GVMessageBox::Record& r) {
        if (r.buttons.contains(LedgerHost::kBackupsButton))
            return int(r.buttons.indexOf(answer));
        return int(r.buttons.indexOf(QStringLiteral("Przywróć")));
    });
    QString error;
    QVERIFY(!LedgerHost::bringUpToDate(updates.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("na tym komputerze nie ma zapisu")), qPrintable(error));
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(box.caption, QStringLiteral("Błąd bazy danych"));
    QCOMPARE(box.buttons, QStringList() << LedgerHost::kBackupsButton << QStringLiteral("Zakończ"));
    QVERIFY2(box.text.contains(error), qPrintable(box.text));
    QVERIFY(box.text.contains(QStringLiteral("przywrócić bazę danych z kopii zapasowej")));
    // The table of the interrupted run is still there: ending the program at the box left the
    // database as it was found.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X1'")), 1);

    // The user opens the list, restores the backup made before the update, and the start goes on.
    answer = LedgerHost::kBackupsButton;
    bool restoreClicked = false;
    bool cancelClicked = false;
    // The second bringUpToDate does not return while the list is open, so the user's clicks have
    // to come from a timer that fires in the event loop running meanwhile.
    QTimer picker;
    picker.setInterval(10);
    connect(&picker, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* list = qobject_cast<backups*>(w);
            // Not while the restore's own boxes are up.
            if (!list || !list->isVisible() || QApplication::activeModalWidget() != list)
                continue;
            // The first tick that finds the list ready restores the backup. If a later tick still
            // finds the list active, it cancels, so that a restore that did not close it ends in a
            // failed check below and not in an endless wait.
            if (!restoreClicked) {
                auto* items = list->findChild<QListWidget*>(QStringLiteral("list"));
                const QList<QListWidgetItem*> found = items->findItems(good, Qt::MatchExactly);
                // Nothing is marked as done yet, so the next tick looks again, for instance when
                // the list has not been filled.
                if (found.size() != 1)
                    return;
                // Set before the click, because click() runs the restore before it returns and the
                // timer can fire again in the event loops of its boxes.
                restoreClicked = true;
                items->setCurrentItem(found.first());
                list->findChild<QPushButton*>(QStringLiteral("restore"))->click();
            } else {
                cancelClicked = true;
                list->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            }
        }
    });
    picker.start();
    // Drops the box of the first, refused start, so that the loop over the history below judges
    // the second start alone.
    GVMessageBox::clearHistory();
    QVERIFY2(LedgerHost::bringUpToDate(updates.path(), &error), qPrintable(error));
    picker.stop();
    QVERIFY(restoreClicked);
    // The list closed once the backup was restored, and nothing claimed otherwise afterwards.
    QVERIFY(!cancelClicked);
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY2(!r.text.contains(QStringLiteral("nie została przywrócona")), qPrintable(r.text));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '$x-1'")), 1);
    // The planted ~update row went with the restored database, and the run that followed left no
    // mark of its own.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION STARTING WITH '~'")), 0);
}

void tst_LedgerUpdate::oneBoxSaysWhatHappened_data()
{
    // fault selects the setup in the test; said and notSaid are fragments that the box's main text
    // must and must not contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    // The engine's own words are forbidden in the main text here; the test looks for GV_NOWHERE in
    // the detail instead.
    QTest::newRow("statement refused, database restored")
        << "statement"
        << QStringList{"Przyczyna: baza danych odrzuciła polecenie aktualizacji",
                       "Baza danych została przywrócona z kopii zapasowej wykonanej przed aktualizacją."}
        << QStringList{"GV_NOWHERE", "Table unknown", "Nie udało się przywrócić"};
    // The backup succeeds and the run stops before changing anything, so the box may claim neither
    // a failed backup nor a restore.
    QTest::newRow("update mark not written")
        << "mark"
        << QStringList{"Kopia zapasowa bazy danych została wykonana", "nie można oznaczyć bazy danych",
                       "pozostała bez zmian"}
        << QStringList{"Nie udało się wykonać kopii zapasowej", "przywrócona"};
}

// A start whose update fails shows one box: the cause in Polish, what became of the database, and
// the database's own words only as the detail.
void tst_LedgerUpdate::oneBoxSaysWhatHappened()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    // Taken before the update to be compared with the list after it: neither a version nor a
    // leftover mark may have been added.
    const QStringList before = versions();
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    if (fault == QLatin1String("statement")) {
        // The first statement succeeds and the second names a table that does not exist, so there
        // is a real change to undo when the update is refused.
        QVERIFY(writeUpdate(updates.path(), "$x-1\nCREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)\n"
                                            "INSERT INTO GV_NOWHERE (ID) VALUES (1)\n"));
    } else {
        QVERIFY(writeUpdate(updates.path(), "$x-1\nCREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)\n"));
        // The database takes the row of the backup, made first, but refuses the mark of a run
        // that is changing it.
        QVERIFY(db.exec(QStringList()
                        << QStringLiteral("CREATE EXCEPTION TST_NO_MARK 'no mark'")
                        << QStringLiteral("CREATE TRIGGER TST_NO_MARK FOR GV_UPDATE_CONTROL BEFORE INSERT AS BEGIN "
                                          "IF (NEW.VERSION STARTING WITH '~update') THEN EXCEPTION TST_NO_MARK; END")));
    }
    GVMessageBox::setResponder([](const GVMessageBox::Record& r) {
        return int(r.buttons.indexOf(QStringLiteral("Zakończ")));
    });
    QString error;
    QVERIFY(!LedgerHost::bringUpToDate(updates.path(), &error));
    QCOMPARE(GVMessageBox::history().size(), 1);
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(box.icon, GVMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Błąd bazy danych"));
    for (const QString& text : said)
        QVERIFY2(box.text.contains(text), qPrintable(box.text));
    for (const QString& text : notSaid)
        QVERIFY2(!box.text.contains(text), qPrintable(box.text));
    if (fault == QLatin1String("statement"))
        QVERIFY2(box.detail.contains(QStringLiteral("GV_NOWHERE")), qPrintable(box.detail));
    // No wait dialog was left to be closed by hand.
    QCOMPARE(user.texts, QStringList());
    // For the refused statement this shows that the restore removed the table; for the unwritten
    // mark, that the script was never started.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X1'")), 0);
    QCOMPARE(versions(), before);
    // Nothing of the run is left for the next start to find.
    QVERIFY(!QFileInfo::exists(GVUpdateMark::markFile(GVDbConnection::defaultDatabaseName())));
}

void tst_LedgerUpdate::serverFailureOneBox_data()
{
    QTest::addColumn<QString>("fault");
    // Why, what became of the database, what to do.
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("backupsOffered");
    // The other attachment is opened by this test process, so the box has to name this machine,
    // whatever it is called.
    const QString host = QSysInfo::machineHostName();
    QTest::newRow("another program attached")
        << "attached"
        << QStringList{"z bazy danych korzystają inne programy: użytkownik SYSDBA na komputerze " + host,
                       "Baza danych nie została zmieniona.", "Zamknij program na tamtym komputerze"}
        << false;
    QTest::newRow("login that may not shut the database down")
        << "clerk"
        << QStringList{"użytkownik bazy danych TST_CLERK nie ma prawa zamknąć bazy danych dla innych programów",
                       "Baza danych nie została zmieniona.", "Uruchom program z kontem administratora serwera"}
        << false;
    QTest::newRow("update under way on another computer")
        << "under way"
        << QStringList{"bazę danych aktualizuje właśnie program uruchomiony na komputerze tst-inny",
                       "Baza danych nie została zmieniona.", "Spróbuj ponownie za chwilę"}
        << false;
    // Differs from the row above in its setup by one more entry, ~update. With it the other run
    // had begun changing the database, so waiting is not enough and the backups are offered.
    QTest::newRow("update interrupted on another computer")
        << "interrupted"
        << QStringList{"została rozpoczęta na komputerze tst-inny", "Baza danych pozostała bez zmian.",
                       "Uruchom program na komputerze tst-inny"}
        << true;
    QTest::newRow("statement refused, not put back")
        << "not put back"
        << QStringList{"baza danych odrzuciła polecenie aktualizacji",
                       "Nie udało się przywrócić bazy danych z kopii zapasowej wykonanej przed aktualizacją. Baza danych "
                       "pozostaje zamknięta dla innych programów",
                       "uruchom program ponownie na tym komputerze"}
        << true;
}

// Each way a server's update fails ends in one box that says why, what became of the database and
// what to do next; a backup is offered only where restoring one can help.
void tst_LedgerUpdate::serverFailureOneBox()
{
    // Evaluated for each data row, so without a server every row reports its own skip.
    if (!GVTestDatabase::useServer())
        QSKIP("the database is on a server");
    QFETCH(QString, fault);
    QFETCH(QStringList, said);
    QFETCH(bool, backupsOffered);
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    // The put-back case switches off an existing trigger before the refused statement, which gives
    // the checks at the end a change whose undoing they can see even though gbak restores nothing.
    QVERIFY(writeUpdate(updates.path(), fault == QLatin1String("not put back")
                                            ? "$x-1\nALTER TRIGGER GV_CONTACT_REFS INACTIVE\n"
                                              "INSERT INTO GV_NOWHERE (ID) VALUES (1)\n"
                                            : "$x-1\nCREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)\n"));
    const QString run = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Leaves the database as another computer's run would: the test's own connection is detached
    // first, the database is shut down to single mode, and database() then opens the default
    // connection again for the start to use.
    const auto shutDown = [&db] {
        QVERIFY(GVDbConnection::detachDefault());
        QVERIFY2(GVDatabaseShutdown::shutDownSingle(db.path()), "not shut down");
        QVERIFY(QSqlDatabase::database().isOpen());
    };
    if (fault == QLatin1String("attached")) {
        QVERIFY(db.openSecond(QStringLiteral("other")).isOpen());
    } else if (fault == QLatin1String("clerk")) {
        // Users belong to the server and not to the test database, so CREATE OR ALTER also works
        // when an earlier run left TST_CLERK there. The grant lets the clerk use the control
        // table, so that the missing right to shut down is what stops the update.
        QVERIFY(db.exec(QStringList{QStringLiteral("CREATE OR ALTER USER TST_CLERK PASSWORD 'tst-clerk'"),
                                    QStringLiteral("GRANT ALL ON GV_UPDATE_CONTROL TO USER TST_CLERK")}));
        // The default connection is closed before the login settings change and opened after it,
        // so the start finds itself connected as TST_CLERK.
        GVDbConnection::closeDefault();
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), QStringLiteral("TST_CLERK"));
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), QStringLiteral("tst-clerk"));
        QString error;
        QVERIFY2(GVDbConnection::openDefault(db.path(), &error), qPrintable(error));
    } else if (fault == QLatin1String("under way") || fault == QLatin1String("interrupted")) {
        // Another computer's run took the database and marked it; its mark file is there, not here.
        QStringList rows{QStringLiteral("~backup ") + run, QStringLiteral("~host ") + run + QStringLiteral(" tst-inny")};
        // All rows carry the same run id. For "under way" the table gets ~backup and ~host; for
        // "interrupted" also ~update. The host row ends in tst-inny, the computer name the box
        // must show.
        if (fault == QLatin1String("interrupted"))
            rows << QStringLiteral("~update ") + run;
        for (const QString& row : rows)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_UPDATE_CONTROL (VERSION, UPDATE_DATE) VALUES ('%1', "
                                           "CURRENT_DATE)").arg(row)));
        shutDown();
    } else {
        // The put-back cannot be made: gbak restores nothing.
        const QString gbak = folder.path() + QStringLiteral("/gbak.sh");
        QFile script(gbak);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Only a first argument of -C or -REP, the restoring switches, fails with exit code 1. Any
        // other call is handed to the real gbak, so the backup before the update succeeds and just
        // the put-back breaks.
        script.write("#!/bin/sh\nif [ \"$1\" = -C ] || [ \"$1\" = -REP ]; then echo 'gbak: ERROR:I/O error' >&2; exit 1; fi\n"
                     "exec gbak \"$@\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), gbak);
    }
    // Runs on every return from here on, a failed check included, so the failing gbak does not
    // reach the next row.
    const auto settingsBack = qScopeGuard([] {
        GVSettings::removeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"));
        GVTestDatabase::useServer();
    });
    GVMessageBox::setResponder([](const GVMessageBox::Record& r) {
        return int(r.buttons.indexOf(QStringLiteral("Zakończ")));
    });
    QString error;
    QVERIFY(!LedgerHost::bringUpToDate(updates.path(), &error));
    GVMessageBox::setResponder(nullptr);
    QCOMPARE(GVMessageBox::history().size(), 1);
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(box.icon, GVMessageBox::Critical);
    for (const QString& part : said)
        QVERIFY2(box.text.contains(part), qPrintable(part + QStringLiteral("\n---\n") + box.text));
    // Compared both ways: a backup button offered where restoring cannot help fails the row just
    // as a missing one does.
    QCOMPARE(box.buttons.contains(LedgerHost::kBackupsButton), backupsOffered);
    QCOMPARE(user.texts, QStringList());
    // The clerk case replaced the administrator login in the settings; this comes before the
    // checks below query the database.
    GVTestDatabase::useServer();
    if (fault == QLatin1String("under way") || fault == QLatin1String("interrupted")) {
        // The database stays the other computer's, which this start let go of before its box.
        QVERIFY(!QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen());
        // Must follow the check above. Without the false argument database() opens the default
        // connection itself, so in the other order that check would find it open.
        QVERIFY(QSqlDatabase::database().isOpen());
        // Still single: this start did not bring online a database that another run had shut down.
        QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Single));
        return;
    }
    if (fault == QLatin1String("not put back")) {
        // Shut down for the next start here to put back; the trigger the run switched off is on.
        QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Single));
        // RDB$TRIGGER_INACTIVE is 1 for a trigger switched off; COALESCE reads a null as active,
        // so 0 means the trigger works.
        QCOMPARE(count(QStringLiteral("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                                      "WHERE RDB$TRIGGER_NAME = 'GV_CONTACT_REFS'")),
                 0);
        // Unlike in the other outcomes, the mark file stays, because the next start on this
        // computer still has to put the database back.
        QVERIFY(QFileInfo::exists(GVUpdateMark::markFile(GVDbConnection::defaultDatabaseName())));
        return;
    }
    // Reached by the "attached" and "clerk" rows alone, where the run was stopped before any
    // change: the database is open to others, without GV_X1, mark rows or a mark file.
    QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Online));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GV_X1'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION STARTING WITH '~'")), 0);
    QVERIFY(!QFileInfo::exists(GVUpdateMark::markFile(GVDbConnection::defaultDatabaseName())));
}

GV_TEST_MAIN(tst_LedgerUpdate)
#include "tst_ledgerupdate.moc"
