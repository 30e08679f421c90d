#ifndef GVBACKUP_H
#define GVBACKUP_H

#include "gvglobal.h"
#include <QObject>
#include <QString>

#include <memory>

class GVBackupPrivate;
class GVResult;
class QWidget;

// Backs up and restores the Firebird database with gbak while the default connection is closed;
// a modal wait dialog holds the caller until gbak has exited.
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

    bool succeeded() const;
    // The file of the last backup started (complete only when succeeded()).
    QString backupFile() const;

    // SETTINGS:BACKUP_PATH ending in a separator; the default "backups/" with native separators when asked.
    static QString backupFolder(bool nativeDefault = true);
    // SETTINGS:GBAK_PROGRAM, default "gbak" from PATH.
    static QString gbakProgram();
    // Base name of a backup of openDatabase and the database gbak must read: the default file "gv"
    // stands for the caller's name and path.
    static QString backupBase(const QString& openDatabase, const QString& name, const QString& path,
                              QString* database);

public slots:
    void creatingFinished();
    void restoringFinished();

private:
    GVResult startGbak(const QStringList& arguments, void (GVBackup::*finished)());
    void releaseProcess();
    static QWidget* parentWidget();

    std::unique_ptr<GVBackupPrivate> const d;
};

#endif // GVBACKUP_H
