#ifndef GVUPDATEMARK_H
#define GVUPDATEMARK_H

#include "gvglobal.h"
#include "gvresult.h"
#include <QString>

// The mark of a schema update under way. Before its backup a run writes its name into the update
// control table ("~backup <run>"), so that the backup itself says which run made it and of which
// database. After the backup, a file in the backup folder names the database (with the engine's
// creation time of it), the run and the backup (its size and digest), and only then a second row
// ("~update <run>") says the database is being changed. A start that finds that row and a file
// matching it puts the database back from that very backup, once the restored copy proves to hold
// the run's first row; anything less restores nothing and says why.
class GVAPPF_EXPORT GVUpdateMark
{
public:
    // Before the backup of the database on the default connection.
    static GVResult prepare();
    // After it: backupFile was made just now, and the database is about to change.
    static GVResult begin(const QString& backupFile);
    // Puts a database that a killed run left half-updated back from the run's own backup. Fails,
    // leaving the database as it is, when that backup cannot be trusted or restored.
    static GVResult recover();
    // The run of this process ended; a whole database needs its mark no more.
    static void finish(bool whole);

    // Where the mark of an update of the database is kept.
    static QString markFile(const QString& database);
};

#endif // GVUPDATEMARK_H
