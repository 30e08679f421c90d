#ifndef GVUNITTESTHOST_H
#define GVUNITTESTHOST_H

#include <QString>
#include <QVariant>

class GVAppWindow;
class GVUnit;

// The application as the ledger starts it for a login, for the unit tests: the test database
// opened with the units units/crm.xml lists, the login's roles, the logged user, the host's menus
// and the main window built (not shown). Plus the small database helpers these tests share.
namespace GVUnitTestHost {

// The application window, or nullptr with the reason in error; userId gets the login's id.
// With demo, the demo records of a first start are added before the window is built.
GVAppWindow* start(const QString& login, int* userId, QString* error, bool demo = false);
// Ends as the program ends (LedgerHost::endShell): the windows, the units, then the database's
// connection.
void stop(GVAppWindow* app);
// Runs an INSERT with " RETURNING ID" appended: the new id, or -1 (the error is warned).
int insert(const QString& sql);
// The first column of the first row, or an invalid value.
QVariant scalar(const QString& sql);
// Deletes the windows closed meanwhile and delivers pending events.
void flush();
// "Usuń" on record id in the unit's list, read again first, answered "Tak": as a user deletes it.
// The boxes shown before are forgotten; false when the list cannot select the record.
bool deleteFromList(GVUnit* unit, int id);
// What a test function leaves open ends: a transaction rolls back, every edit window closes
// without saving ("Nie" to its question), every list closes, and the boxes are forgotten.
void closeWindows(GVAppWindow* app);

} // namespace GVUnitTestHost

#endif // GVUNITTESTHOST_H
