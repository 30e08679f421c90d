#ifndef LEDGERHOST_H
#define LEDGERHOST_H

#include <QMap>
#include <QString>
#include <QStringList>

class GVAppWindow;
class GVUnitManager;

// What the host does before the shell starts: the database, the logged user, the rights and the
// named menus. Each step reports failure with a reason instead of stopping the program.
namespace LedgerHost {

// Opens the default connection; with no server host and no database file, creates the database
// from the update scripts and gives its first user (the given login) every listed unit.
bool openDatabase(const QString& login, const QStringList& units, QString* error);
// Applies the update files of a folder through the schema updater; backupFirst makes the automatic
// backup before the first change.
bool applyUpdates(const QString& updatesDir, QString* error, bool backupFirst = true);
// applyUpdates at start: when the database cannot be brought up to date, a box gives the cause
// and offers the list of the database's backups (kBackupsButton), after which the update runs
// again, or the end of the program (false).
bool bringUpToDate(const QString& updatesDir, QString* error);
extern const QString kBackupsButton;

// The login of the person at the keyboard: the setting SETTINGS:LOGIN, else the system account.
QString loginName();
int findUser(const QString& login);
int createUser(const QString& login, const QStringList& units, QString* error);
QMap<QString, QStringList> readRoles(int userId);

// Unit names of the module list, in document order.
QStringList listedUnits(const QString& file);

// "DEFINITIONS", "SYSTEM", "MAIL" and "REGISTERS", for the units to fill.
void registerMenus(GVAppWindow* app);

// Organisation and application names, INI settings, the Polish locale; right after QApplication.
void setUpApplication();
// Takes over SIGTERM, SIGINT and SIGHUP (see LedgerSignals), opens the database, finds the logged
// user and shows the application window; null when the start failed or a signal ended it, with
// the process exit code in exitCode.
GVAppWindow* startShell(int* exitCode);
// Runs the event loop until the user ends the program or one of those signals arrives, then rolls
// back an open transaction, deletes the windows without asking anything and closes the database;
// returns the process exit code (LedgerSignals::exitCode after a signal).
int exec(GVAppWindow* app);
// Closes the default connection and shuts the embedded database engine down.
void closeDatabase();
// The program's end up to the database, asking nothing: an open transaction rolls back, the
// windows are deleted without closing, then the units of units (which outlives the application
// window) in reverse order of loading, so that the work of their own threads on the database
// ends first. exec() then closes the database (closeDatabase()).
void endShell(GVAppWindow* app, GVUnitManager* units);
// Deletes the windows still open but the application window, now or from the event loop,
// without closing them: nothing is asked and unsaved edits are dropped, as at the program's end.
// Each window object goes before its QMainWindow.
void deleteOtherWindows(GVAppWindow* app, bool later = false);

// The whole program; returns the process exit code.
int run(int argc, char* argv[]);

} // namespace LedgerHost

#endif // LEDGERHOST_H
