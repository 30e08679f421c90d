#ifndef GVBACKUP_H
#define GVBACKUP_H

#include "gvglobal.h"
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class GVBackupPrivate;
class GVResult;
class QSqlDatabase;
class QWidget;

// Backs up and restores the Firebird database. A file of this computer is backed up by the engine
// the program holds, beside its open connection; a server's database, and every restore, with gbak.
// A modal wait dialog holds the caller until the work is over, unless a window that tells the
// work is shown (setWaitWindow).
class GVAPPF_EXPORT GVBackup : public QObject
{
    Q_OBJECT
public:
    GVBackup();
    ~GVBackup() override;

    // Returns 0 when the user declines, otherwise the result of doBackup().
    int createBackup(bool automatic, const QString& name, const QString& path);
    // name is the backup file without ".bak". Judge the outcome by succeeded().
    int doBackup(const QString& name, const QString& database);
    // Restores into a temporary file and puts it in place of the database only when that worked.
    bool restoreBackup(const QString& file, const QString& database);
    void selectBackup(const QString& symbol, const QString& target);
    // The backup list for a program that cannot go on with its database: it closes once a chosen
    // backup has been restored. Whether one was.
    bool restoreFromList(const QString& symbol, const QString& target);
    // For work the caller reports itself: the wait dialog closes when the work is over instead of
    // waiting for "OK" with its outcome.
    void setCloseWhenDone(bool on);

    // A window that tells the user of the work under way, as the start's update window does: while
    // it shows, backups and restores wait without a box of their own and end by themselves, failed
    // or not, for their caller to tell the outcome. Returns the window set before.
    static QWidget* setWaitWindow(QWidget* window);

    // Later restores put a backup in place only when the restored database, open on the given
    // connection, also passes check.
    void setRestoreCheck(std::function<GVResult(QSqlDatabase&)> check);

    bool succeeded() const;
    // The file of the last backup started (complete only when succeeded()).
    QString backupFile() const;

    // SETTINGS:BACKUP_PATH ending in a separator; the default "backups/" with native separators when asked.
    static QString backupFolder(bool nativeDefault = true);
    // SETTINGS:GBAK_PROGRAM, default "gbak" from PATH. Without the setting a database of this
    // computer is backed up by the engine the program holds (gbak could not attach to it).
    static QString gbakProgram();
    // A user's reason, in Polish, for what the engine or gbak said in English when they failed.
    static QString failureReason(const QString& engineText);
    // Base name of a backup of openDatabase and the database gbak must read: the default file "gv"
    // stands for the caller's name and path.
    static QString backupBase(const QString& openDatabase, const QString& name, const QString& path,
                              QString* database);

public slots:
    void creatingFinished();
    void restoringFinished();

private:
    // Holds the caller until the work is over: in the wait box, or in an event loop of its own
    // while the wait window tells the work. The box's result code.
    int waitForWork();
    // The work is over: the box shows the outcome, and the wait ends when close is set or when
    // there is no box to read it in.
    void workOver(const QString& outcome, bool close);
    GVResult startGbak(const QStringList& arguments, void (GVBackup::*finished)());
    void startService(const QString& database, const QString& file);
    // How the finished gbak or service ended; false while nothing has finished.
    bool takeOutcome(bool* ok, QString* reason);
    void releaseProcess();
    static bool useEngineService(const QString& database);
    // Half-written backups of a program that was killed while writing them; a part file that a
    // running backup holds stays.
    static void removeLeftOverParts(const QString& folder);
    static QWidget* parentWidget();

    std::unique_ptr<GVBackupPrivate> const d;
};

#endif // GVBACKUP_H
