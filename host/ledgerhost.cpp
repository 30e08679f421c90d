#include "ledgerhost.h"

#include "gvappwindow.h"
#include "gvbackup.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvdblocation.h"
#include "gvglobal.h"
#include "gvmainwindow.h"
#include "gvmessagebox.h"
#include "gvmessagehandler.h"
#include "gvsettings.h"
#include "gvtransactionguard.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "gvupdatewaitdialog.h"
#include "ledgersignals.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>

#include <ibase.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace LedgerHost {

const QString kBackupsButton = QStringLiteral("Kopie zapasowe...");

namespace {
// What lower layers tell the user while the start brings the database up to date, gathered for
// the one box that says how a failed update ended, and also handed to onTold as it comes;
// questions still reach the user.
class GatheringHandler : public GVMessageHandler
{
public:
    GatheringHandler() : m_previous(GVMessageHandler::handler()) { GVMessageHandler::setHandler(this); }
    ~GatheringHandler() override { GVMessageHandler::setHandler(m_previous); }

    int show(Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
             int defaultButton, int escapeButton) override
    {
        if (buttons.size() > 1)
            return m_previous->show(icon, caption, text, buttons, defaultButton, escapeButton);
        told << text;
        if (onTold)
            onTold(text);
        return defaultButton;
    }

    QStringList told;
    std::function<void(const QString&)> onTold;

private:
    GVMessageHandler* const m_previous;
};

// While the start updates the database: from the update's first step a window says so, that the
// program must not be closed and which step runs, the backups and restores of the update
// included, which then show no box of their own over it; and what happened on the way, as it
// happens. A single statement may run for minutes, so each runs on a thread of its own while this
// one keeps the window painted and answering; that thread uses only the engine's attachment,
// never the Qt connection, which stays this thread's. A database with nothing to update shows
// nothing and runs nothing elsewhere.
class UpdateWindow
{
public:
    UpdateWindow()
    {
        m_previousProgress = GVDatabaseUpdater::setProgressFunction(
            [this](GVDatabaseUpdater::Step what, int step, int steps) { showStep(what, step, steps); });
        m_previousRunner =
            GVDatabaseUpdater::setWorkRunner([this](const std::function<void()>& work) { runAside(work); });
    }
    ~UpdateWindow()
    {
        GVDatabaseUpdater::setProgressFunction(m_previousProgress);
        GVDatabaseUpdater::setWorkRunner(m_previousRunner);
        if (m_dialog)
            GVBackup::setWaitWindow(m_previousWaitWindow);
    }
    UpdateWindow(const UpdateWindow&) = delete;
    UpdateWindow& operator=(const UpdateWindow&) = delete;

    // Said on the window, once it shows if it does not yet.
    void tell(const QString& text)
    {
        m_told << text;
        if (m_dialog)
            m_dialog->tell(text);
    }
    bool shown() const { return m_dialog != nullptr; }

private:
    void showStep(GVDatabaseUpdater::Step what, int step, int steps)
    {
        const bool first = !m_dialog;
        if (first) {
            m_dialog = std::make_unique<GVUpdateWaitDialog>();
            for (const QString& text : std::as_const(m_told))
                m_dialog->tell(text);
        }
        m_dialog->showStep(what, step, steps);
        if (first) {
            m_dialog->show();
            m_dialog->raise();
            m_dialog->activateWindow();
            m_previousWaitWindow = GVBackup::setWaitWindow(m_dialog.get());
        }
        // The step itself may keep this thread (a backup waits for its work).
        QCoreApplication::processEvents();
    }

    void runAside(const std::function<void()>& work)
    {
        if (!m_dialog) {
            work();
            return;
        }
        QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
        std::atomic<bool> done{false};
        std::thread worker([&work, &done, dispatcher] {
            // The program's signals are taken on the main thread only.
            LedgerSignals::holdBack();
            work();
            done.store(true);
            dispatcher->wakeUp();
        });
        // Also once a signal has asked the program to end: the statement is waited for.
        while (!done.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worker.join();
    }

    std::unique_ptr<GVUpdateWaitDialog> m_dialog;
    QStringList m_told;
    QWidget* m_previousWaitWindow = nullptr;
    GVDatabaseUpdater::ProgressFunction m_previousProgress;
    GVDatabaseUpdater::WorkRunner m_previousRunner;
};

struct UpdateRun {
    bool ok = true;
    GVResult failure;
    bool restoreTried = false;
    bool restored = false;
    // Refused before any change for a reason no backup mends: the failure says what to do.
    bool refusedUnchanged = false;
};

UpdateRun runUpdater(const QString& updatesDir, bool backupFirst)
{
    // A database the host has just created holds nothing worth a backup.
    GVDatabaseUpdater::BackupFunction previous;
    if (!backupFirst)
        previous = GVDatabaseUpdater::setBackupFunction([] { return true; });
    UpdateRun run;
    {
        const GVDatabaseUpdater updater(updatesDir);
        run.ok = !updater.hasFailed();
        run.failure = updater.failureResult();
        run.restoreTried = updater.restoreTried();
        run.restored = updater.databaseRestored();
        run.refusedUnchanged = updater.refusedUnchanged();
    }
    if (!backupFirst)
        GVDatabaseUpdater::setBackupFunction(previous);
    return run;
}
} // namespace

bool applyUpdates(const QString& updatesDir, QString* error, bool backupFirst)
{
    const UpdateRun run = runUpdater(updatesDir, backupFirst);
    if (!run.ok)
        *error = run.failure.fullText();
    return run.ok;
}

bool bringUpToDate(const QString& updatesDir, QString* error)
{
    for (;;) {
        UpdateRun run;
        QStringList told;
        bool toldOnWindow = false;
        {
            // What the updater and the backups it makes tell: on the update window as it happens,
            // and in one box when the update fails.
            GatheringHandler gathering;
            // Gone before that box.
            UpdateWindow window;
            gathering.onTold = [&window](const QString& text) { window.tell(text); };
            GVDatabaseUpdater::setReportsFailures(false);
            run = runUpdater(updatesDir, true);
            GVDatabaseUpdater::setReportsFailures(true);
            gathering.onTold = nullptr;
            told = gathering.told;
            toldOnWindow = window.shown();
        }
        if (run.ok) {
            // Nothing was updated, and so no window said it (a mark of another database dropped).
            if (!told.isEmpty() && !toldOnWindow)
                GVMessageBox::show(nullptr, GVMessageBox::Warning, QStringLiteral("Aktualizacja bazy danych"),
                                   told.join(QStringLiteral("\n\n")));
            return true;
        }
        *error = run.failure.fullText();
        qWarning("ledger: database update: %s", qPrintable(*error));
        QString text = QStringLiteral("Nie udało się zaktualizować bazy danych %1 do wersji, której wymaga program.\n"
                                      "Przyczyna: %2")
                           .arg(GVAppWindow::getFullDBPath(), run.failure.text());
        for (const QString& t : std::as_const(told))
            text += QLatin1Char('\n') + t;
        // Another program holds the database, or this login may not take it: no backup helps.
        if (run.refusedUnchanged) {
            GVMessageBox::show(nullptr, GVMessageBox::Critical, QStringLiteral("Błąd bazy danych"), text,
                               QStringList() << QStringLiteral("Zakończ"), 0, 0, run.failure.dbError());
            return false;
        }
        if (run.restoreTried && run.restored)
            text += QStringLiteral("\nBaza danych została przywrócona z kopii zapasowej wykonanej przed aktualizacją.");
        else if (run.restoreTried && GVDbLocation::host().isEmpty())
            text += QStringLiteral("\nNie udało się przywrócić bazy danych z kopii zapasowej wykonanej przed aktualizacją.");
        else if (run.restoreTried)
            // Nobody could write to it since: the next start here puts it back without asking.
            text += QStringLiteral("\nNie udało się przywrócić bazy danych z kopii zapasowej wykonanej przed aktualizacją. "
                                   "Baza danych pozostaje zamknięta dla innych programów; uruchom program ponownie na "
                                   "tym komputerze, a przywróci ją z tej kopii.");
        text += QStringLiteral("\n\nMożesz przywrócić bazę danych z kopii zapasowej i spróbować ponownie albo "
                               "zakończyć program.");
        const int answer = GVMessageBox::show(nullptr, GVMessageBox::Critical, QStringLiteral("Błąd bazy danych"), text,
                                              QStringList() << kBackupsButton << QStringLiteral("Zakończ"), 1, 1,
                                              run.failure.dbError());
        if (answer != 0)
            return false;
        // The list of this database's backups; it closes once one is restored, and whatever the
        // user did, the update runs again.
        const QString open = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
        QString database;
        const QString symbol = GVBackup::backupBase(open, QStringLiteral("data"), QStringLiteral("db/data.gdb"), &database);
        GVBackup backups;
        backups.restoreFromList(symbol, open);
    }
}

static LedgerSignals* existingWatcher()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application ? application->findChild<LedgerSignals*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The one signal watcher of the process, made before the program's first use of the database
// engine; every call takes the signals back from the engine, whose own handlers for SIGTERM and
// SIGINT, put in at its first use, shut it down under the program's feet and leave the program
// running. It lives as long as the application object, so the program's handlers stay in place
// until the very end. The first signal ends every event loop running, a message box's included,
// and makes any later one return at once: nobody may be there to answer.
static LedgerSignals* signalWatcher()
{
    if (LedgerSignals* watcher = existingWatcher()) {
        watcher->takeOver();
        return watcher;
    }
    QCoreApplication* application = QCoreApplication::instance();
    auto* watcher = new LedgerSignals(application);
    QObject::connect(watcher, &LedgerSignals::received, watcher, [ending = false](int signo) mutable {
        if (ending)
            return;
        ending = true;
        qInfo("ledger: signal %d, ending", signo);
        QCoreApplication::exit(LedgerSignals::exitCode(signo));
    });
    return watcher;
}

// The engine's first use (the attach of a database, its creation) puts in the engine's own
// handlers, and one of its signals then shuts the engine down and leaves the program running: the
// signals wait meanwhile and reach the program's handlers after it. The other threads of the
// program hold them back for good (see run()), so none can take one meanwhile either.
template<typename Work>
static bool withSignalsHeld(LedgerSignals* watcher, Work work)
{
    if (!watcher)
        return work();
    LedgerSignals::holdBack();
    const bool ok = work();
    watcher->release();
    return ok;
}

// Whether a signal asked the program to end, also while no event loop runs.
static bool endingAsked(LedgerSignals* watcher)
{
    if (!watcher)
        return false;
    watcher->deliverPending();
    return watcher->caught() != 0;
}

// An embedded database file that does not exist yet is built at the start.
static bool databaseToBuild()
{
    return GVAppWindow::getDBHost().isEmpty() && !QFileInfo::exists(GVAppWindow::getDBPath());
}

// Builds a new database under a temporary name and moves it in place only once complete: a
// first start that is interrupted leaves nothing the next start would take for a database.
// The build can take long on a busy machine; in the program, whose signal watcher is made before
// the build, a signal meanwhile stops it before its next statement, without a word, and the
// half-built file goes.
static bool createDatabase(const QString& path, const QString& login, const QStringList& units,
                           const QString& extraUpdates, QString* error)
{
    LedgerSignals* watcher = existingWatcher();
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = withSignalsHeld(watcher, [&] { return GVDbConnection::createDatabase(building, error); });
    if (ok) {
        const GVDatabaseUpdater::StopFunction previous =
            GVDatabaseUpdater::setStopFunction([watcher] { return endingAsked(watcher); });
        ok = !endingAsked(watcher) && GVDbConnection::openDefault(building, error)
             && applyUpdates(QStringLiteral("updates"), error, false) && !endingAsked(watcher)
             && createUser(login, units, error) >= 0
             && (extraUpdates.isEmpty() || applyUpdates(extraUpdates, error, false));
        GVDatabaseUpdater::setStopFunction(previous);
    }
    GVDbConnection::closeDefault();
    if (ok && (QFileInfo::exists(path) || !QFile::rename(building, path))) {
        ok = false;
        *error = QStringLiteral("nie można zapisać pliku ") + path;
    }
    if (!ok)
        QFile::remove(building);
    return ok;
}

bool openDatabase(const QString& login, const QStringList& units, QString* error)
{
    if (databaseToBuild() && !createDatabase(GVAppWindow::getDBPath(), login, units, QString(), error))
        return false;
    return withSignalsHeld(existingWatcher(),
                           [&] { return GVDbConnection::openDefault(GVAppWindow::getFullDBPath(), error); });
}

QString loginName()
{
    QString login = GVSettings::readEntry(QStringLiteral("SETTINGS:LOGIN"), QString()).trimmed();
    if (login.isEmpty()) {
        // The account the system logged in, not an environment variable anyone can set.
        if (const passwd* pw = getpwuid(getuid()))
            login = QString::fromLocal8Bit(pw->pw_name);
    }
    return login;
}

int findUser(const QString& login)
{
    if (login.isEmpty())
        return -1;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT GV_USER.ID FROM GV_USER WHERE GV_USER.LOGIN = ?"));
    q.addBindValue(login);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

int createUser(const QString& login, const QStringList& units, QString* error)
{
    if (login.isEmpty()) {
        *error = QStringLiteral("no login name");
        return -1;
    }
    GVTransactionGuard tx;
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_USER (NAME, LOGIN) VALUES (?, ?) RETURNING ID"));
    q.addBindValue(login);
    q.addBindValue(login);
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return -1;
    }
    const int id = q.value(0).toInt();
    QSqlQuery grant;
    grant.prepare(QStringLiteral("INSERT INTO GV_USER_ACCESS (ID_GV_USER, UNIT_NAME, PERMISSION) VALUES (?, ?, ?)"));
    const QStringList permissions{QStringLiteral("BROWSE"), QStringLiteral("EDIT"), QStringLiteral("DELETE"),
                                  QStringLiteral("INSERT")};
    for (const QString& unit : units) {
        for (const QString& permission : permissions) {
            grant.bindValue(0, id);
            grant.bindValue(1, unit.toUpper());
            grant.bindValue(2, permission);
            if (!grant.exec()) {
                *error = grant.lastError().text();
                return -1;
            }
        }
    }
    if (!tx.commit()) {
        *error = QStringLiteral("commit failed");
        return -1;
    }
    return id;
}

QMap<QString, QStringList> readRoles(int userId)
{
    QMap<QString, QStringList> roles;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT GV_USER_ACCESS.UNIT_NAME, GV_USER_ACCESS.PERMISSION FROM GV_USER_ACCESS "
                             "WHERE GV_USER_ACCESS.ID_GV_USER = ?"));
    q.addBindValue(userId);
    if (!q.exec())
        return roles;
    auto add = [&roles](QSqlQuery& rows) {
        while (rows.next()) {
            QStringList& actions = roles[rows.value(0).toString().trimmed()];
            const QString permission = rows.value(1).toString().trimmed();
            if (!permission.isEmpty() && !actions.contains(permission))
                actions.append(permission);
        }
    };
    add(q);
    // What the user's role grants (edited in the role unit) adds to the user's own rights.
    QSqlQuery role;
    role.prepare(QStringLiteral("SELECT GV_ROLE_CONTENT.UNIT_NAME, GV_ROLE_CONTENT.PERMISSION FROM GV_ROLE_CONTENT "
                                "JOIN GV_USER ON GV_USER.ID_GV_ROLE = GV_ROLE_CONTENT.ID_GV_ROLE WHERE GV_USER.ID = ?"));
    role.addBindValue(userId);
    if (role.exec())
        add(role);
    else
        qWarning("roles: %s", qPrintable(role.lastError().text()));
    return roles;
}

QStringList listedUnits(const QString& file)
{
    QStringList names;
    QFile f(file);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return names;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names.append(e.attribute(QStringLiteral("name")));
    return names;
}

void registerMenus(GVAppWindow* app)
{
    const QList<QPair<QString, QString>> menus{{QStringLiteral("DEFINITIONS"), QStringLiteral("Definicje")},
                                               {QStringLiteral("REGISTERS"), QStringLiteral("Rejestry")},
                                               {QStringLiteral("MAIL"), QStringLiteral("Poczta")},
                                               {QStringLiteral("SYSTEM"), QStringLiteral("System")}};
    for (const auto& m : menus) {
        QMenu* menu = new QMenu(m.second);
        menu->setObjectName(m.first);
        app->addMenu(menu, m.first);
    }
}

// Creates the database with the demo records of demo/ when none exists yet; the program then ends.
static int createDemoDatabase(const QString& login)
{
    const QString path = GVAppWindow::getDBPath();
    if (!databaseToBuild()) {
        qInfo("ledger: database %s exists, no demo records added", qPrintable(GVAppWindow::getFullDBPath()));
        return 0;
    }
    // Before the engine's first use, so that no moment of the build is left to its handlers.
    LedgerSignals* watcher = signalWatcher();
    QString error;
    if (!createDatabase(path, login, listedUnits(QStringLiteral("units/crm.xml")), QStringLiteral("demo"), &error)) {
        if (endingAsked(watcher))
            return LedgerSignals::exitCode(watcher->caught());
        qWarning("ledger: demo database %s: %s", qPrintable(path), qPrintable(error));
        return 1;
    }
    qInfo("ledger: demo database created in %s for the user \"%s\"", qPrintable(path), qPrintable(login));
    return 0;
}

void setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Gorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("GVCRM"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // Qt's own texts (file dialogs, standard buttons, context menus of line edits) in Polish too.
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        qWarning("ledger: Qt's Polish texts not found in %s",
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // The shell ends the event loop itself when the main window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
}

GVAppWindow* startShell(int* exitCode)
{
    *exitCode = 1;
    const QString login = loginName();
    QString error;
    // Before the engine's first use, whether it builds the database or opens the existing one, so
    // that no moment of the start is left to its handlers. From here on a signal ends the program
    // cleanly, even before the event loop runs, and also while the box saying the database cannot
    // be opened waits.
    LedgerSignals* watcher = signalWatcher();
    if (!databaseToBuild())
        GV_TRACE(QStringLiteral("opening the database ") + GVAppWindow::getFullDBPath());
    const bool opened = openDatabase(login, listedUnits(QStringLiteral("units/crm.xml")), &error);
    // One that came while the database was built or opened: nothing failed and nothing is said.
    if (endingAsked(watcher)) {
        *exitCode = LedgerSignals::exitCode(watcher->caught());
        return nullptr;
    }
    if (!opened) {
        qWarning("ledger: database %s: %s", qPrintable(GVAppWindow::getFullDBPath()), qPrintable(error));
        GVMessageBox::critical(nullptr, QStringLiteral("Błąd bazy danych"),
                               QStringLiteral("Nie można otworzyć bazy danych %1:\n%2")
                                   .arg(GVAppWindow::getFullDBPath(), error));
        return nullptr;
    }
    const int userId = findUser(login);
    if (userId < 0) {
        qWarning("ledger: no user with the login \"%s\"", qPrintable(login));
        GVMessageBox::critical(nullptr, QStringLiteral("Użytkownik"),
                               QStringLiteral("Użytkownik \"%1\" nie istnieje w bazie danych. "
                                              "Program zakończy działanie.").arg(login));
        return nullptr;
    }

    // The application window deletes itself when the user closes it, which ends the event loop.
    QPointer<GVAppWindow> app = new GVAppWindow(nullptr, "GVAppWindow");
    // Bring an existing database up to the schema of this version; the updater reports a failure itself.
    if (!bringUpToDate(QStringLiteral("updates"), &error)) {
        delete app;
        // A signal ends the boxes of the update before anybody reads them: the end was asked for.
        if (endingAsked(watcher))
            *exitCode = LedgerSignals::exitCode(watcher->caught());
        return nullptr;
    }
    // The units need not load for a program that is ending.
    if (endingAsked(watcher)) {
        delete app;
        *exitCode = LedgerSignals::exitCode(watcher->caught());
        return nullptr;
    }
    app->setRole(readRoles(userId));
    app->setLoggedUserId(userId);
    registerMenus(app);
    app->init(QStringLiteral("ui/mainwindow.ui"));
    app->getQtMainWindow()->setWindowTitle(QStringLiteral("Gorvane"));
    // Through the window base, so that the window reopens where the user left it.
    app->show();
    *exitCode = 0;
    return app;
}

void closeDatabase()
{
    GVDbConnection::closeDefault();
    // The embedded engine stops its threads and lets go of the database file before the process
    // ends, instead of from its exit handlers.
    fb_shutdown(10000, fb_shutrsn_app_stopped);
}

// Deletes a window without closing it: it gets no close event, so no question is asked and unsaved
// edits are dropped, as when the user ends the program. As after "Tak" to the quit question, the
// window object goes before its QMainWindow, so no widget reports to a window half destroyed.
static void deleteWithoutClosing(GVMainWindow* window, bool later)
{
    const QPointer<QMainWindow> qt = window->getQtMainWindow();
    window->setQtMainWindow(nullptr);
    if (later) {
        window->deleteLater();
        if (qt)
            qt->deleteLater();
    } else {
        delete window;
        delete qt.data();
    }
}

void deleteOtherWindows(GVAppWindow* app, bool later)
{
    const QList<GVMainWindow*>* open = app ? app->getMainWindowCollection() : nullptr;
    if (!open)
        return;
    const QList<QPointer<GVMainWindow>> windows(open->cbegin(), open->cend());
    for (const QPointer<GVMainWindow>& w : windows) {
        if (w && w != app)
            deleteWithoutClosing(w, later);
    }
}

// The units, each once (aliases name a unit again), in the order they were loaded.
static std::vector<GVUnit*> loadedUnits(GVUnitManager* manager)
{
    std::vector<GVUnit*> units;
    if (!manager)
        return units;
    const auto add = [&units](GVUnit* unit) {
        if (unit && std::find(units.cbegin(), units.cend(), unit) == units.cend())
            units.push_back(unit);
    };
    for (const QString& name : listedUnits(QStringLiteral("units/crm.xml")))
        add(manager->getUnit(name));
    for (GVUnit* unit : manager->getUnitsCollection())
        add(unit);
    return units;
}

void endShell(GVAppWindow* appWindow, GVUnitManager* manager)
{
    const QPointer<GVAppWindow> app = appWindow;
    // A save cut off half-way leaves nothing behind.
    if (GVAppWindow::isTransactionActive()) {
        if (app)
            GVAppWindow::rollbackTransaction();
        else
            QSqlDatabase::database(QSqlDatabase::defaultConnection, false).rollback();
    }
    const std::vector<GVUnit*> units = loadedUnits(manager);
    deleteOtherWindows(app, false);
    if (app)
        deleteWithoutClosing(app, false);
    // A unit's work on the database on threads of its own (the mail unit's Send / Receive pass,
    // its inbox) ends with the unit: a message a mail server has whole is heard out and filed,
    // nothing more goes, what the pass holds on the database is let go or written, and each thread
    // closes its connection and ends. Left to run, such a thread was still on the server when the
    // client library shut down under it, which crashed the program on its way out. The windows
    // that use the units went first; the libraries stay.
    for (auto it = units.crbegin(); it != units.crend(); ++it)
        delete *it;
}

int exec(GVAppWindow* appWindow)
{
    const QPointer<GVAppWindow> app = appWindow;
    // The application window may be gone by the time the loop returns; its units are not.
    GVUnitManager* const units = appWindow->getUnitManager();
    LedgerSignals* watcher = signalWatcher();
    // Once closed, the application window deletes itself from the event loop; the other windows
    // are deleted just before it, while it still holds the list they leave.
    QObject::connect(appWindow, &GVMainWindow::closed, appWindow, [app] { deleteOtherWindows(app, true); });
    // A signal that came while the program started leaves nothing to wait for.
    int code = 0;
    if (!watcher->caught()) {
        GV_TRACE(QStringLiteral("running, the main window waits for the user"));
        code = QApplication::exec();
    }
    endShell(app, units);
    closeDatabase();
    return watcher->caught() ? LedgerSignals::exitCode(watcher->caught()) : code;
}

// The embedded engine keeps its lock files in a folder shared by every program on the computer
// (/tmp/firebird) unless told otherwise; there, what a killed process left could block later
// starts for good. The program's own folder under the user's runtime folder (private, emptied at
// logout) serves only its own copies, which is all an embedded database file allows. A folder the
// user chose with FIREBIRD_LOCK is kept.
static void useOwnLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return;
    const QString folder = runtime + QStringLiteral("/gvcrm-firebird");
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        qWarning("ledger: cannot use the lock folder %s", qPrintable(folder));
        return;
    }
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

int run(int argc, char* argv[])
{
    // Before any thread exists: the threads of Qt and of the database engine hold the signals back
    // for good, so that only this one takes them, and only once the program's handlers are in.
    LedgerSignals::holdBack();
    QApplication application(argc, argv);
    // Before the engine loads: it reads the folder once.
    useOwnLockFolder();
    // Forms, units and update scripts are named relative to the run tree, which holds ledger.
    if (!QDir::setCurrent(QCoreApplication::applicationDirPath())) {
        qWarning("ledger: cannot enter %s", qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    setUpApplication();
    if (QCoreApplication::arguments().contains(QStringLiteral("--demo-database")))
        return createDemoDatabase(loginName());
    int code = 1;
    GVAppWindow* app = startShell(&code);
    if (!app) {
        closeDatabase();
        return code;
    }
    return exec(app);
}

} // namespace LedgerHost
