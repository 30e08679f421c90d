#ifndef GVDATABASEUPDATER_H
#define GVDATABASEUPDATER_H

#include "gvglobal.h"
#include "gvresult.h"
#include <QString>
#include <QStringList>
#include <functional>

// Brings the database on the default connection to the schema the framework expects: the table
// of applied updates, the one-time widening of text columns, the update files listed in
// updates/order.update and the VERSION column of every GV_ table. The constructor does the job.
// Nothing changes before the run's automatic backup exists; a backup that fails stops the run
// with the database as it was. The first statement the server rejects, or a malformed control
// line, stops the run; it is reported, nothing after it is recorded as applied, and the database is
// put back from the automatic backup of the run, so that a corrected script applies at the next
// start. A run killed half-way is put back from its own backup by the next run, which then applies
// everything again; a database whose interrupted run cannot be put back so is left as it is.
class GVAPPF_EXPORT GVDatabaseUpdater
{
public:
    GVDatabaseUpdater();
    // Takes the update files from another folder than "updates".
    explicit GVDatabaseUpdater(const QString& updatesFolder);
    ~GVDatabaseUpdater();

    void findUpdateFiles();
    void executeUpdate(const QString& path);
    bool alreadyUpdated(QString& version);
    void alterToUnicode();
    void alterVersions();

    // A statement or the backup before the first change failed: the run stopped there.
    bool hasFailed() const { return !failure.ok(); }
    // Why, in Polish, followed by what the database said where it refused a statement.
    QString failureText() const { return failure.fullText(); }
    // Why (text), and what the database said (dbError).
    GVResult failureResult() const { return failure; }
    // The failed run had changed the database and its backup was to put it back: whether it did.
    bool restoreTried() const { return restoreAttempted; }
    bool databaseRestored() const { return restored; }
    // Whether a run tells the user itself why it failed and what became of the database (the
    // default); a caller that reports the failure in its own words turns this off.
    static void setReportsFailures(bool on);
    // Asked before each update file and each statement: true ends the run there without a word to
    // the user, who is not there any more (the program is ending). The run counts as failed.
    using StopFunction = std::function<bool()>;
    static StopFunction setStopFunction(StopFunction function);
    bool wasStopped() const { return stopped; }

    // Replaces the automatic backup made before the first change (returns its success);
    // an empty function restores the gbak backup. Returns the previous function.
    using BackupFunction = std::function<bool()>;
    static BackupFunction setBackupFunction(BackupFunction function);
    // The backup made when no function was set; the backup layer installs the gbak backup. Its
    // failure says what went wrong (the backup itself, or marking the database as being updated).
    using DefaultBackupFunction = std::function<GVResult()>;
    static void setDefaultBackupFunction(DefaultBackupFunction function);
    // Puts back the database the backup function saved, after a failed run (returns its success).
    // It is paired with the backup function in use: the default restore only follows the
    // default backup. Returns the previous function.
    using RestoreFunction = std::function<bool()>;
    static RestoreFunction setRestoreFunction(RestoreFunction function);
    static void setDefaultRestoreFunction(RestoreFunction function);
    // The default backup marks the database as being updated; a run that was killed leaves the
    // mark. Before anything else a run calls the recover function, which puts such a database back
    // from the backup the mark names (false when that failed: the run then changes nothing), and
    // once over the finish function, told whether the database is whole, which clears the mark.
    using RecoverFunction = std::function<GVResult()>;
    using FinishFunction = std::function<void(bool whole)>;
    static void setDefaultRecoverFunctions(RecoverFunction recover, FinishFunction finish);
    // Where other programs could work on the database meanwhile (a server's), a run with the
    // default backup has it to itself from before its first change (a missing control table made,
    // the backup before the first statement) until it is over; the finish function lets it go. A
    // take that fails stops the run with nothing changed, and its failure says why and what to do.
    using TakeFunction = std::function<GVResult()>;
    static void setDefaultTakeFunction(TakeFunction take);
    // The run was refused before any change for a reason no backup mends (another program holds
    // the database, the login may not take it): its failure text says what to do instead.
    bool refusedUnchanged() const { return unchanged; }
    // For the take and recover functions: the failure they are about to return is such a refusal.
    static void markRefusalUnchanged();

    // What a run that changes the database is doing, told before each step so that a long update
    // can be shown: the backup before the first change (step 1), then each statement of the update
    // files not applied yet and the VERSION columns at the end, step of steps; putting the database
    // back from a backup (Restore after a failed run, Recover after a killed one) with 0 of 0. A
    // run that finds the database up to date tells nothing.
    enum class Step { Backup, Change, Restore, Recover };
    using ProgressFunction = std::function<void(Step what, int step, int steps)>;
    static ProgressFunction setProgressFunction(ProgressFunction function);
    // For the backup layer, which puts back a database a killed run left.
    static void tellProgress(Step what, int step, int steps);
    // Runs the work of one statement of a run. The work uses the default connection's attachment
    // through the engine's own calls and no Qt connection, so a caller may run it on a thread of
    // its own and keep its windows alive until it is over; nothing may use the default connection
    // meanwhile. Without one the work runs on the calling thread. Returns the previous runner.
    using WorkRunner = std::function<void(const std::function<void()>& work)>;
    static WorkRunner setWorkRunner(WorkRunner runner);

private:
    void run();
    bool makeBackup();
    // Takes the database for the run before its first change; false (the run failed) when it could not.
    bool takeBeforeChange();
    // Makes the run's backup when none exists yet; false (the run failed) when it could not.
    bool backupBeforeChange();
    // True when the database is as a complete run or the backup before it left it.
    bool restoreAfterFailure();
    GVResult checkControlLines(const QString& path, const QStringList& lines) const;
    // Runs one statement unless the run is to stop; a statement refused, or one whose commit is
    // refused, stops the run.
    GVResult execute(const QString& sql, const QString& where);
    // The same without asking to stop: the control row of work already done.
    GVResult commit(const QString& sql, const QString& where);
    // True once the stop function asked the run to end; the failure then says so.
    bool stopAsked();
    static GVResult stepFailure(const QString& where, const QString& sql, const QString& error);
    void fail(const QString& where, const QString& sql, const QString& error);
    // Stops the run on a file that cannot be run at all (missing, outside the update folder).
    void refuse(const QString& where, const QString& reason);
    // The steps of the run from the first change on, counted once its backup is about to be made.
    int plannedSteps() const;
    // Statements of lines from index from on.
    static int statementCount(const QStringList& lines, int from);
    // Tells the next change step, once a plan exists.
    void advance();

    bool backupDone = false;
    // Which backup this run made, so that a failure restores with the matching function.
    bool customBackupMade = false;
    bool defaultBackupMade = false;
    bool restoreAttempted = false;
    bool restored = false;
    bool stopped = false;
    bool taken = false;
    bool unchanged = false;
    QString folder;
    // The names of the order file, and the index of the one after the file in work.
    QStringList orderNames;
    int orderNext = 0;
    // The file in work and the index of its line in work, for counting the steps left.
    const QStringList* workLines = nullptr;
    int workLine = 0;
    bool unicodePending = false;
    bool versionsTold = false;
    int step = 0;
    int steps = 0;
    GVResult failure;
    GVResult backupFailure;
};

#endif // GVDATABASEUPDATER_H
