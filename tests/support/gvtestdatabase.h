#ifndef GVTESTDATABASE_H
#define GVTESTDATABASE_H

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh Firebird database in a temporary folder, built by the update scripts of the run-time
// tree and opened as Qt's default connection; closed and removed on destruction. Embedded, or on
// the private test server when GV_TEST_FB_SERVER names its folder (see fbserver.sh). The scripts
// run once per process; each fixture gets its own copy of the file they built.
class GVTestDatabase
{
public:
    explicit GVTestDatabase(bool applyUpdates = true);
    ~GVTestDatabase();

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The database name connections use: the file, or "127.0.0.1/port:file" on the server.
    QString path() const { return m_path; }
    // The file itself, as the server or the embedded engine sees it.
    QString file() const { return m_file; }
    QString folder() const { return m_dir.path(); }

    // Runs statements on the default connection; fails the current test on the first error.
    bool exec(const QString& sql);
    bool exec(const QStringList& statements);
    // Builds the schema from updates/order.update and its files through the schema updater.
    static bool applyScripts(const QString& updatesDir, QString* error);
    // The file names updatesDir's order.update lists, in their order.
    static QStringList updateOrder(const QString& updatesDir);
    // Builds the schema as a release whose order listed only the first `files` names of
    // updatesDir's made it: each file taken from replacements instead where that folder holds
    // one of its name (the text a release shipped before it was changed).
    static bool applyFirstScripts(const QString& updatesDir, int files, QString* error,
                                  const QString& replacements = QString());
    // A second connection to the same file, for concurrency tests; removed with the fixture.
    QSqlDatabase openSecond(const QString& connectionName);
    // The test server: false when the tests run embedded. Points the settings (host, path,
    // administrator password) at the server; hostName is "127.0.0.1/port".
    static bool useServer(QString* hostName = nullptr);
    // The name connections use for a file: itself embedded, "host:file" on the server.
    static QString databaseName(const QString& file);
    // Leaves the rows of table matching `where` as a database older than its reference checks
    // holds them: the key's check column empty, so the record the key names can go from under them.
    // No write can do that (the column's trigger keeps it), so the trigger is off meanwhile. On the
    // default connection, each statement committed; false, with a warning, on failure.
    static bool uncheckReference(const QString& table, const QString& key, const QString& where);
    // Deletes every row of each table, in the order given, on the default connection (each
    // statement committed), and finds the table empty afterwards. False, with the database's
    // refusal or the rows left in *error, otherwise: a cleanup that leaves rows behind must say so.
    static bool emptyTables(const QStringList& tables, QString* error);
    // Whether the test server has file open; false when the tests run embedded.
    static bool serverHasOpen(const QString& file) { return serverHoldsFile(file); }
    // One-value query helper for assertions.
    static QVariant scalar(const QString& sql, const QString& connectionName = QString());

private:
    // The file of a database built by the update scripts, once per process, embedded or on the
    // test server; empty with *error on failure.
    static QString builtTemplate(QString* error);
    // Whether the test server has file open (read from /proc); false when the tests run embedded.
    static bool serverHoldsFile(const QString& file);

    QTemporaryDir m_dir;
    QString m_path;
    QString m_file;
    QString m_error;
    QStringList m_extraConnections;
};

#endif // GVTESTDATABASE_H
