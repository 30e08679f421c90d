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
//
// A server's database is the run's alone (single-user shutdown) from before its first change until
// it is over or put back; the mark file then also names this program's process and the triggers
// active before the first change, and a row ("~host <run> <computer>") says where the run began.
// Nobody could write to a marked database still shut down so: the next start on the computer of
// the run puts it back without asking. A marked database online again (an earlier release's run,
// or brought online by the administrator) is put back only on the user's word, since work
// committed since would be lost. A database a failed run leaves without a put-back gets back the
// triggers the run switched off.
class GVAPPF_EXPORT GVUpdateMark
{
public:
    // Before the run's first change: a server's database is taken for the run alone, once nobody
    // else is attached; otherwise the run is refused, nothing changed, and told who holds it.
    static GVResult take();
    // Before the backup of the database on the default connection.
    static GVResult prepare();
    // After it: backupFile was made just now, and the database is about to change.
    static GVResult begin(const QString& backupFile);
    // Puts a database that a killed run left half-updated back from the run's own backup. Fails,
    // leaving the database as it is, when that backup cannot be trusted or restored.
    static GVResult recover();
    // The run of this process ended; a whole database needs its mark no more, and a server's is
    // given back to the others. One left half-updated keeps its mark and stays shut down, with the
    // triggers the run switched off switched on again.
    static void finish(bool whole);

    // Where the mark of an update of the database is kept.
    static QString markFile(const QString& database);
};

#endif // GVUPDATEMARK_H
