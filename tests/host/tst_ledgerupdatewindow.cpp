#include "gvappwindow.h"
#include "gvbackupwaitdialog.h"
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
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The window a start shows while it brings a database up to date: there from the update's first
// step, painted and answering while a single statement runs, never closed by the user, gone before
// anything else is shown; an up-to-date database shows none.
class tst_LedgerUpdateWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowWhileUpdateRuns_data();
    void windowWhileUpdateRuns();
    void upToDateShowsNoWindow();
    // Last: it leaves the shell's units loaded.
    void mainWindowAfterUpdateWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static GVUpdateWaitDialog* updateWindow();
    static bool writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    static int count(const QString& sql) { return GVTestDatabase::scalar(sql).toInt(); }

    // What the filter saw, in order: "update shown: <step>", "update gone" (deleted), "main shown",
    // "backup wait: <the update window's step>".
    QStringList m_seen;
};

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
        else if (qobject_cast<GVBackupWaitDialog*>(watched))
            m_seen << QStringLiteral("backup wait: ") + (updateWindow() ? updateWindow()->stepText() : QString());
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
// runs, and a close does not end it; it is gone once the update is over.
void tst_LedgerUpdateWindow::windowWhileUpdateRuns()
{
    QFETCH(bool, holderCommits);
    QTemporaryDir backups(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), backups.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    QVERIFY(db.exec(QStringList() << QStringLiteral("CREATE TABLE TST_HELD (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER)")
                                  << QStringLiteral("INSERT INTO TST_HELD (ID, X) VALUES (1, 1)")));
    QTemporaryDir updates(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/order.update"), "a.update\nb.update\n"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/a.update"),
                      "$tst-a-1\nCREATE TABLE GV_TST_A (ID INTEGER NOT NULL PRIMARY KEY)\n"
                      "INSERT INTO GV_TST_A (ID) VALUES (1)\n"));
    QVERIFY(writeFile(updates.path() + QStringLiteral("/b.update"),
                      "$tst-b-1\n# waits for the row the test holds\nUPDATE TST_HELD SET X = 3 WHERE ID = 1\n"
                      "CREATE TABLE GV_TST_B (ID INTEGER NOT NULL PRIMARY KEY)\n"));

    // Another program's change of the row, not committed yet; it ends when the test has seen the
    // window, or by itself after two minutes.
    GVTestHeldChange holder(QStringList{QStringLiteral("UPDATE TST_HELD SET X = 2 WHERE ID = 1")});
    holder.commit = holderCommits;
    QVERIFY(holder.startAndWait());
    QVERIFY(holder.ran.tryAcquire(1, 60000));
    QVERIFY2(holder.ok, qPrintable(holder.error));
    QSqlDatabase watch = db.openSecond(QStringLiteral("watch"));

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
            || !GVTestHeldChange::waiting(watch, QStringLiteral("UPDATE TST_HELD")))
            return;
        heldStep = window->stepText();
        heldText = window->text();
        barValue = window->progressBar()->value();
        barMaximum = window->progressBar()->maximum();
        window->close();
        QTest::keyClick(window, Qt::Key_Escape);
        openAfterClose = window->isVisible();
        // A restore ends every other attachment.
        watch.close();
        holder.end.release();
    });
    watcher.start();
    bool windowAtBox = true;
    GVMessageBox::setResponder([&windowAtBox](const GVMessageBox::Record& r) {
        windowAtBox = updateWindow() != nullptr;
        return int(r.buttons.indexOf(QStringLiteral("Zakończ")));
    });
    QString error;
    const bool ok = LedgerHost::bringUpToDate(updates.path(), &error);
    watcher.stop();
    holder.wait();

    QVERIFY2(!heldStep.isEmpty(), qPrintable(m_seen.join(QLatin1Char('\n'))));
    QCOMPARE(heldStep, QStringLiteral("Krok 4 z 6: zmiana bazy danych"));
    QVERIFY2(heldText.contains(QStringLiteral("Trwa aktualizacja bazy danych")), qPrintable(heldText));
    QVERIFY2(heldText.contains(QStringLiteral("Nie zamykaj programu")), qPrintable(heldText));
    QCOMPARE(barMaximum, 6);
    QCOMPARE(barValue, 3);
    QVERIFY(openAfterClose);
    // Shown before the backup, the first step, which waits in a window of its own.
    QVERIFY2(!m_seen.isEmpty() && m_seen.first().startsWith(QStringLiteral("update shown: Krok 1 z 6")),
             qPrintable(m_seen.join(QLatin1Char('\n'))));
    QVERIFY2(m_seen.contains(QStringLiteral("backup wait: Krok 1 z 6: kopia zapasowa bazy danych przed aktualizacją")),
             qPrintable(m_seen.join(QLatin1Char('\n'))));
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
        // The database was put back with the window up, and the box came once it was gone.
        QVERIFY2(m_seen.contains(QStringLiteral("backup wait: Aktualizacja nie powiodła się. Przywracanie bazy danych "
                                                "z kopii zapasowej wykonanej przed aktualizacją")),
                 qPrintable(m_seen.join(QLatin1Char('\n'))));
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

    const QStringList expected{QStringLiteral("update shown: Krok 1 z 2: kopia zapasowa bazy danych przed aktualizacją"),
                               QStringLiteral("backup wait: Krok 1 z 2: kopia zapasowa bazy danych przed aktualizacją"),
                               QStringLiteral("update gone"), QStringLiteral("main shown")};
    QCOMPARE(seen, expected);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GV_TST_NEW' "
                                  "AND RDB$FIELD_NAME = 'VERSION'")),
             1);
}

GV_TEST_MAIN(tst_LedgerUpdateWindow)
#include "tst_ledgerupdatewindow.moc"
