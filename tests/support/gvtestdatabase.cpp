/*
 * Gives each database test a Firebird file of its own and helps it fill, change and read that
 * file. The constructor creates a new database, or copies a template the update scripts built once
 * for the process, and opens it as the default connection, which the SQL helpers use unless given
 * another. With GV_TEST_FB_SERVER set, the files are reached through a server, whose host and
 * login useServer() puts in the settings before a connection is opened here. The destructor closes
 * the extra connections, then the default one.
 */
#include "gvtestdatabase.h"

#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvsettings.h"
#include "gvtestenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// A failed create, copy or open leaves its cause in m_error and in the log, but the object still
// exists, so construction alone does not prove that a database is open.
GVTestDatabase::GVTestDatabase(bool applyUpdates)
    : m_dir(GVTestEnv::tempPath() + QStringLiteral("/db-XXXXXX"))
{
    m_file = m_dir.path() + QStringLiteral("/test.fdb");
    m_path = databaseName(m_file);
    if (useServer())
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), m_file);
    // A fixture built by the update scripts is a copy of the one the process built first, on the
    // server too (its databases are files of this machine): running every script again for each
    // test function, the more so on the server, made the database tests slow enough to miss their
    // time limit on a busy machine. Each copy is a file of its own, so no test sees another's rows.
    const QString built = applyUpdates ? builtTemplate(&m_error) : QString();
    // An empty template path can mean that no updates were wanted or that the build failed.
    // Without this check a failed build would go on to createDatabase() and give the test a
    // database without the scripts' changes.
    if (!m_error.isEmpty()) {
        qWarning("GVTestDatabase: %s", qPrintable(m_error));
        return;
    }
    if (!built.isEmpty()) {
        if (!QFile::copy(built, m_file))
            m_error = QStringLiteral("cannot copy ") + built + QStringLiteral(" to ") + m_file;
        else
            GVDbConnection::openDefault(m_path, &m_error);
    } else if (GVDbConnection::createDatabase(m_path, &m_error)) {
        GVDbConnection::openDefault(m_path, &m_error);
    }
    if (!m_error.isEmpty())
        qWarning("GVTestDatabase: %s", qPrintable(m_error));
}

// Returns an empty string and fills error, which must not be null, when a step fails. The static
// path is set last, so the next call after a failure builds again from the start.
QString GVTestDatabase::builtTemplate(QString* error)
{
    // Built once per process and never attached again: its file is only ever copied.
    static QString built;
    if (!built.isEmpty())
        return built;
    const QString file = GVTestEnv::tempPath() + QStringLiteral("/built-schema.fdb");
    const QString name = databaseName(file);
    QFile::remove(file);
    if (!GVDbConnection::createDatabase(name, error) || !GVDbConnection::openDefault(name, error))
        return QString();
    const bool applied = applyScripts(GVTestEnv::runDir() + QStringLiteral("/updates"), error);
    // Closed before the result is looked at, so a failed build does not keep the default
    // connection either.
    GVDbConnection::closeDefault();
    if (!applied)
        return QString();
    // The server closes a database's file as its last attachment ends; a copy of a file it still
    // held could miss pages it had not written yet.
    if (serverHoldsFile(file)) {
        *error = QStringLiteral("the test server still holds ") + file + QStringLiteral(" after its last detach");
        return QString();
    }
    built = file;
    return built;
}

// Compares the file's canonical path with the links to the server's open files: for process 4711
// these are in /proc/4711/fd. Also false when no server folder is set or the pid file cannot be
// read.
bool GVTestDatabase::serverHoldsFile(const QString& file)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("GV_TEST_FB_SERVER"));
    if (folder.isEmpty())
        return false;
    QFile pidFile(folder + QStringLiteral("/server.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const QString fds = QStringLiteral("/proc/") + QString::fromLatin1(pidFile.readAll().trimmed())
                        + QStringLiteral("/fd");
    const QString target = QFileInfo(file).canonicalFilePath();
    const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : entries) {
        if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == target)
            return true;
    }
    return false;
}

GVTestDatabase::~GVTestDatabase()
{
    // The handle sits in an inner block because removeDatabase() needs all QSqlDatabase copies of
    // that name gone, the one openSecond() returned included. Passing false keeps database() from
    // opening a closed connection.
    for (const QString& name : m_extraConnections) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    GVDbConnection::closeDefault();
}

// Not a plain query: with the variable set, each call reads server.env again and rewrites host,
// user and password in the settings. Without it, nothing is written and hostName stays as it was.
bool GVTestDatabase::useServer(QString* hostName)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("GV_TEST_FB_SERVER"));
    if (folder.isEmpty())
        return false;
    // The port and the password made for this run; the password only ever goes to the settings.
    QString port;
    QString password;
    QFile f(folder + QStringLiteral("/server.env"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1String("GV_TEST_FB_PORT=")))
                port = line.section(QLatin1Char('='), 1);
            else if (line.startsWith(QLatin1String("GV_TEST_FB_PASSWORD=")))
                password = line.section(QLatin1Char('='), 1);
        }
    }
    if (port.isEmpty() || password.isEmpty())
        qFatal("GVTestDatabase: no test server in %s", qPrintable(folder));
    // Firebird reaches a server on another port as "host/port:path".
    const QString host = QStringLiteral("127.0.0.1/") + port;
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_HOST"), host);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), QStringLiteral("SYSDBA"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), password);
    if (hostName)
        *hostName = host;
    return true;
}

QString GVTestDatabase::databaseName(const QString& file)
{
    QString host;
    return useServer(&host) ? host + QLatin1Char(':') + file : file;
}

bool GVTestDatabase::exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(sql)) {
        qWarning("GVTestDatabase: %s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(sql));
        return false;
    }
    return true;
}

bool GVTestDatabase::exec(const QStringList& statements)
{
    for (const QString& s : statements)
        if (!exec(s))
            return false;
    return true;
}

bool GVTestDatabase::applyScripts(const QString& updatesDir, QString* error)
{
    // The updater tells the user about missing files and goes on; a test database must not.
    QFile order(updatesDir + QStringLiteral("/order.update"));
    if (!order.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open ") + order.fileName();
        return false;
    }
    QTextStream os(&order);
    // All listed names are checked before the updater starts, so a missing script leaves the
    // database untouched.
    while (!os.atEnd()) {
        const QString name = os.readLine();
        if (!name.isEmpty() && !QFile::exists(updatesDir + QLatin1Char('/') + name)) {
            *error = QStringLiteral("cannot open ") + updatesDir + QLatin1Char('/') + name;
            return false;
        }
    }
    // Test databases are thrown away: no safety backups before the changes.
    const GVDatabaseUpdater::BackupFunction previous =
        GVDatabaseUpdater::setBackupFunction([] { return true; });
    // The updater's outcome is read with no other call after construction, so the backup stub must
    // be set before this line. The previous function goes back before any return, so later
    // updaters do not inherit the stub.
    const GVDatabaseUpdater updater(updatesDir);
    GVDatabaseUpdater::setBackupFunction(previous);
    if (updater.hasFailed()) {
        *error = updater.failureText();
        return false;
    }
    return true;
}

QStringList GVTestDatabase::updateOrder(const QString& updatesDir)
{
    QStringList order;
    QFile f(updatesDir + QStringLiteral("/order.update"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                order << line.trimmed();
    return order;
}

// Builds a shortened update folder for applyScripts(): with files 2 and an order of a, b, c, it
// holds a, b and an order.update naming just those. A script of the same name in the replacements
// folder is taken instead of the original.
bool GVTestDatabase::applyFirstScripts(const QString& updatesDir, int files, QString* error,
                                       const QString& replacements)
{
    const QStringList order = updateOrder(updatesDir).mid(0, files);
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    for (const QString& name : order) {
        const QString replaced = replacements.isEmpty() ? QString() : replacements + QLatin1Char('/') + name;
        const QString from = !replaced.isEmpty() && QFile::exists(replaced) ? replaced : updatesDir + QLatin1Char('/') + name;
        // QFile::copy() does not overwrite, so a name listed twice within the chosen part fails
        // here.
        if (!QFile::copy(from, folder.filePath(name))) {
            *error = QStringLiteral("cannot copy ") + from;
            return false;
        }
    }
    QFile f(folder.filePath(QStringLiteral("order.update")));
    if (!f.open(QIODevice::WriteOnly) || f.write((order.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) <= 0) {
        *error = QStringLiteral("cannot write ") + f.fileName();
        return false;
    }
    // Closing writes out the buffered text before applyScripts() reads the file through its own
    // handle.
    f.close();
    return applyScripts(folder.path(), error);
}

QSqlDatabase GVTestDatabase::openSecond(const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(m_path);
    db.setUserName(GVDbConnection::adminUser());
    db.setPassword(GVDbConnection::adminPassword());
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        qWarning("GVTestDatabase: second connection: %s", qPrintable(db.lastError().text()));
    // Noted even if open() failed, since addDatabase() has already registered the name and the
    // destructor must remove it.
    m_extraConnections << connectionName;
    return db;
}

bool GVTestDatabase::emptyTables(const QStringList& tables, QString* error)
{
    QSqlQuery q;
    for (const QString& table : tables) {
        if (!q.exec(QStringLiteral("DELETE FROM ") + table)) {
            *error = table + QStringLiteral(" not emptied: ") + q.lastError().text();
            return false;
        }
        // A delete that reports success is still checked by counting: 3 remaining rows end the
        // call with false. Tables earlier in the list have had their deletes run by then.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next()) {
            *error = table + QStringLiteral(" not counted: ") + q.lastError().text();
            return false;
        }
        if (const int left = q.value(0).toInt(); left != 0) {
            *error = QStringLiteral("%1: %2 row(s) left after the delete").arg(table).arg(left);
            return false;
        }
    }
    return true;
}

// A query that returns no row is treated like failing SQL, with a warning and an invalid QVariant.
QVariant GVTestDatabase::scalar(const QString& sql, const QString& connectionName)
{
    QSqlQuery q(connectionName.isEmpty() ? QSqlDatabase::database() : QSqlDatabase::database(connectionName));
    if (!q.exec(sql) || !q.next()) {
        qWarning("GVTestDatabase::scalar: %s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(sql));
        return QVariant();
    }
    return q.value(0);
}

// Clears a reference while the table's trigger is off: table T with key K means trigger T_REFS and
// column REF_K. The texts go into the SQL as given, so where must be a complete condition.
bool GVTestDatabase::uncheckReference(const QString& table, const QString& key, const QString& where)
{
    const QString trigger = table + QStringLiteral("_REFS");
    QSqlQuery q;
    bool ok = q.exec(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(trigger));
    ok = ok && q.exec(QStringLiteral("UPDATE %1 SET REF_%2 = NULL WHERE %3").arg(table, key, where));
    if (!ok)
        qWarning("GVTestDatabase::uncheckReference: %s", qPrintable(q.lastError().text()));
    // Runs even when the update failed, so that the trigger is not left off for later statements.
    // If this step fails, the result is false although the update may have worked.
    QSqlQuery on;
    if (!on.exec(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(trigger))) {
        qWarning("GVTestDatabase::uncheckReference: %s", qPrintable(on.lastError().text()));
        ok = false;
    }
    return ok;
}
