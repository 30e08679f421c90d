#ifndef GVBACKUPSERVICE_H
#define GVBACKUPSERVICE_H

#include "gvglobal.h"
#include <QObject>
#include <QString>

#include <memory>

class GVResult;

// Runs gbak's backup inside the Firebird engine this process already holds, through the
// engine's service manager: the embedded engine keeps the database file to itself, so a separate
// gbak process could not attach while any of the program's queries is open. The work runs on a
// thread of its own; finished() is emitted on the object's thread when it is over.
class GVAPPF_EXPORT GVBackupService : public QObject
{
    Q_OBJECT
public:
    explicit GVBackupService(QObject* parent = nullptr);
    // Waits for work still running: the engine writes into files the caller owns.
    ~GVBackupService() override;

    // Backs the database up into file.
    void startBackup(const QString& database, const QString& file);

    bool isRunning() const;
    // Blocks until the work is over (finished() is still delivered through the event loop).
    void wait();
    // The outcome once finished: the failure text is the engine's own (English) message.
    GVResult result() const;

signals:
    void finished();

private:
    class Private;
    std::unique_ptr<Private> const d;
};

#endif // GVBACKUPSERVICE_H
