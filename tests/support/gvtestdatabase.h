#ifndef GVTESTDATABASE_H
#define GVTESTDATABASE_H

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh embedded Firebird database in a temporary folder, built by the update scripts of the
// run-time tree and opened as Qt's default connection; closed and removed on destruction.
class GVTestDatabase
{
public:
    explicit GVTestDatabase(bool applyUpdates = true);
    ~GVTestDatabase();

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    // Runs statements on the default connection; fails the current test on the first error.
    bool exec(const QString& sql);
    bool exec(const QStringList& statements);
    // Builds the schema from updates/order.update and its files through the schema updater.
    static bool applyScripts(const QString& updatesDir, QString* error);
    // A second connection to the same file, for concurrency tests; removed with the fixture.
    QSqlDatabase openSecond(const QString& connectionName);
    // One-value query helper for assertions.
    static QVariant scalar(const QString& sql, const QString& connectionName = QString());

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
    QStringList m_extraConnections;
};

#endif // GVTESTDATABASE_H
