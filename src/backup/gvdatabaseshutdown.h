#ifndef GVDATABASESHUTDOWN_H
#define GVDATABASESHUTDOWN_H

#include "gvglobal.h"
#include "gvresult.h"
#include <QString>
#include <QStringList>

// Keeps a server's database to this program alone for work that nobody else may see half done:
// who else is attached, and the engine's single-user shutdown, asked for through the server's
// service manager with the administrator's login the backups use. In single-user shutdown the
// engine lets in one attachment of the server's administrator or the database's owner, and only
// while nobody else is attached; it answers every other attach with "database ... shutdown". So the
// program's own connection is closed while another attachment of its own (gbak) does the work.
class GVAPPF_EXPORT GVDatabaseShutdown
{
public:
    enum class Mode { Online, Multi, Single, Full, Unknown };

    // Whether database ("host[/port]:path") is on a server.
    static bool onServer(const QString& database);
    // The programs attached to the default connection's database but itself and the engine's own
    // workers, each as "użytkownik X na komputerze Y (program Z)". A login that is not the
    // administrator sees only its own attachments.
    static GVResult others(QStringList* who);
    // The shutdown mode of the default connection's database.
    static Mode mode();
    // Single-user shutdown of database; refused at once while anything is attached, the program's
    // own connection included. denied is set when the login may not shut the database down.
    static GVResult shutDownSingle(const QString& database, bool* denied = nullptr);
    // Back to normal work; a database already online is fine. Nothing may be attached meanwhile.
    static GVResult bringOnline(const QString& database);
};

#endif // GVDATABASESHUTDOWN_H
