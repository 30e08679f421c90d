#ifndef GVDATABASEUPDATER_H
#define GVDATABASEUPDATER_H

#include "gvglobal.h"
#include "gvresult.h"
#include <QString>
#include <functional>

// Brings the database on the default connection to the schema the framework expects: the table
// of applied updates, the one-time widening of text columns, the update files listed in
// updates/order.update and the VERSION column of every GV_ table. The constructor does the job.
// The first statement the server rejects stops the run; it is reported and nothing after it is
// recorded as applied.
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

    // A statement failed: the run stopped there.
    bool hasFailed() const { return !failure.ok(); }
    QString failureText() const { return failure.text(); }

    // Replaces the automatic backup made before the first change (returns its success);
    // an empty function restores the gbak backup. Returns the previous function.
    using BackupFunction = std::function<bool()>;
    static BackupFunction setBackupFunction(BackupFunction function);
    // The backup made when no function was set; the backup layer installs the gbak backup.
    static void setDefaultBackupFunction(BackupFunction function);

private:
    void run();
    bool makeBackup();
    GVResult execute(const QString& sql, const QString& where);
    static GVResult stepFailure(const QString& where, const QString& sql, const QString& error);
    void fail(const QString& where, const QString& sql, const QString& error);

    bool backupDone = false;
    QString folder;
    GVResult failure;
};

#endif // GVDATABASEUPDATER_H
