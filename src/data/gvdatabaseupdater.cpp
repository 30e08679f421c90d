#include "gvdatabaseupdater.h"

#include "gvdbconnection.h"
#include "gvmessagehandler.h"
#include "gvsession.h"
#include "gvsqlquery.h"
#include "gvtablemetadata.h"
#include "gvwaitlimit.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QTextStream>
#include <ibase.h>

#include <algorithm>
#include <utility>

namespace {
GVDatabaseUpdater::BackupFunction& backupFunction()
{
    static GVDatabaseUpdater::BackupFunction f;
    return f;
}

GVDatabaseUpdater::DefaultBackupFunction& defaultBackupFunction()
{
    static GVDatabaseUpdater::DefaultBackupFunction f;
    return f;
}

GVDatabaseUpdater::StopFunction& stopFunction()
{
    static GVDatabaseUpdater::StopFunction f;
    return f;
}

bool& reportsFailures()
{
    static bool on = true;
    return on;
}

void tellFailure(const QString& text)
{
    if (reportsFailures())
        GVMessageHandler::critical(QStringLiteral("Błąd"), text);
}

GVDatabaseUpdater::RestoreFunction& restoreFunction()
{
    static GVDatabaseUpdater::RestoreFunction f;
    return f;
}

GVDatabaseUpdater::RestoreFunction& defaultRestoreFunction()
{
    static GVDatabaseUpdater::RestoreFunction f;
    return f;
}

GVDatabaseUpdater::RecoverFunction& recoverFunction()
{
    static GVDatabaseUpdater::RecoverFunction f;
    return f;
}

GVDatabaseUpdater::FinishFunction& finishFunction()
{
    static GVDatabaseUpdater::FinishFunction f;
    return f;
}

GVDatabaseUpdater::TakeFunction& takeFunction()
{
    static GVDatabaseUpdater::TakeFunction f;
    return f;
}

bool& refusalUnchanged()
{
    static bool marked = false;
    return marked;
}

GVDatabaseUpdater::ProgressFunction& progressFunction()
{
    static GVDatabaseUpdater::ProgressFunction f;
    return f;
}

GVDatabaseUpdater::WorkRunner& workRunner()
{
    static GVDatabaseUpdater::WorkRunner f;
    return f;
}

// The file an order line names, or nothing when it leads out of the update folder: a path leading
// elsewhere could run statements from any file on the computer.
QString updatePath(const QString& folder, const QString& name)
{
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    const QString inside = QDir(folder).absolutePath() + QLatin1Char('/');
    if (QDir::isAbsolutePath(name) || !QFileInfo(path).absoluteFilePath().startsWith(inside)
        || name.contains(QLatin1Char('\\')))
        return QString();
    return path;
}

bool readLines(const QString& path, QStringList* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd())
        *lines << in.readLine();
    return true;
}

// The version column holds 60 characters as created; a longer version could never be recorded.
constexpr int kVersionLength = 60;

QString insertControl(const QString& version, const QDate& date)
{
    return QStringLiteral("insert into gv_update_control (gv_update_control.ID,gv_update_control.version,"
                          "gv_update_control.update_date)  values(NULL,'")
           + GVSqlQuery::quote(version) + QStringLiteral("','") + date.toString(Qt::ISODate) + QStringLiteral("')");
}

// Runs one statement in a transaction of its own on the attachment db and commits it; returns the
// server's text, empty once it committed. It touches no Qt connection, so it may run on another
// thread than the default connection's. Firebird does part of some DDL only at commit (an index's
// build, a unique check), so the commit is checked like the statement.
// Qt's driver cannot serve here: it ignores the commit of a statement it takes for a query (an
// EXECUTE BLOCK), and forgets a transaction whose commit failed, which then stays open, holding
// its locks, until the connection ends. This one is rolled back.
// Whether the engine ended a wait for another transaction's change, not committed yet: the
// program's transactions wait for one no longer than GVWaitLimit's time.
bool waitedForOther(const ISC_STATUS* status)
{
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds
            && (*p == isc_update_conflict || *p == isc_lock_timeout || *p == isc_lock_conflict))
            return true;
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

QString runCommitted(isc_db_handle db, const QString& sql, bool* waited)
{
    if (!db)
        return QStringLiteral("brak połączenia z bazą danych");
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr))
        return GVDbConnection::statusText(status);
    const QByteArray text = sql.toUtf8();
    QString error;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
        error = GVDbConnection::statusText(status);
    if (error.isEmpty() && isc_commit_transaction(status, &tr))
        error = GVDbConnection::statusText(status) + QStringLiteral(" Nie można dokonać transakcji.");
    if (!error.isEmpty())
        *waited = waitedForOther(status);
    if (tr) {
        ISC_STATUS_ARRAY rollingBack = {};
        isc_rollback_transaction(rollingBack, &tr);
    }
    return error;
}
} // namespace

GVDatabaseUpdater::GVDatabaseUpdater() : folder(QStringLiteral("updates"))
{
    run();
}

GVDatabaseUpdater::GVDatabaseUpdater(const QString& updatesFolder) : folder(updatesFolder)
{
    run();
}

GVDatabaseUpdater::~GVDatabaseUpdater() = default;

void GVDatabaseUpdater::run()
{
    backupDone = false;
    if (recoverFunction()) {
        refusalUnchanged() = false;
        const GVResult recovered = recoverFunction()();
        unchanged = std::exchange(refusalUnchanged(), false) && !recovered;
        if (!recovered) {
            failure = recovered;
            GV_TRACE(QStringLiteral("interrupted update not undone: ") + failure.fullText());
            tellFailure(failure.text());
            return;
        }
    }
    findUpdateFiles();
    alterVersions();
    // A stopped run is left as a killed one is: the next run puts it back from its backup.
    const bool whole = !hasFailed() || (!stopped && restoreAfterFailure());
    // The scripts may have changed tables that cursors were made on.
    GVTableMetadata::forget();
    if (finishFunction())
        finishFunction()(whole);
}

GVDatabaseUpdater::ProgressFunction GVDatabaseUpdater::setProgressFunction(ProgressFunction function)
{
    ProgressFunction previous = progressFunction();
    progressFunction() = std::move(function);
    return previous;
}

void GVDatabaseUpdater::tellProgress(Step what, int step, int steps)
{
    if (progressFunction())
        progressFunction()(what, step, steps);
}

GVDatabaseUpdater::WorkRunner GVDatabaseUpdater::setWorkRunner(WorkRunner runner)
{
    WorkRunner previous = workRunner();
    workRunner() = std::move(runner);
    return previous;
}

void GVDatabaseUpdater::setReportsFailures(bool on)
{
    reportsFailures() = on;
}

GVDatabaseUpdater::StopFunction GVDatabaseUpdater::setStopFunction(StopFunction function)
{
    StopFunction previous = stopFunction();
    stopFunction() = std::move(function);
    return previous;
}

bool GVDatabaseUpdater::stopAsked()
{
    if (stopped)
        return true;
    if (!stopFunction() || !stopFunction()())
        return false;
    stopped = true;
    failure = GVResult::failure(QStringLiteral("Aktualizacja bazy danych została przerwana, ponieważ program kończy "
                                               "działanie."));
    GV_TRACE(QStringLiteral("update abandoned: the program is ending"));
    return true;
}

void GVDatabaseUpdater::setDefaultRecoverFunctions(RecoverFunction recover, FinishFunction finish)
{
    recoverFunction() = std::move(recover);
    finishFunction() = std::move(finish);
}

void GVDatabaseUpdater::setDefaultTakeFunction(TakeFunction take)
{
    takeFunction() = std::move(take);
}

void GVDatabaseUpdater::markRefusalUnchanged()
{
    refusalUnchanged() = true;
}

// A backup function of the caller's own (a database just made, a test's) stands for a database
// nobody else uses.
bool GVDatabaseUpdater::takeBeforeChange()
{
    if (taken || backupFunction() || !takeFunction())
        return true;
    refusalUnchanged() = false;
    const GVResult took = takeFunction()();
    if (took) {
        taken = true;
        return true;
    }
    unchanged = std::exchange(refusalUnchanged(), false);
    failure = took;
    GV_TRACE(QStringLiteral("update refused: ") + failure.fullText());
    tellFailure(failure.text());
    return false;
}

GVDatabaseUpdater::RestoreFunction GVDatabaseUpdater::setRestoreFunction(RestoreFunction function)
{
    RestoreFunction previous = restoreFunction();
    restoreFunction() = std::move(function);
    return previous;
}

void GVDatabaseUpdater::setDefaultRestoreFunction(RestoreFunction function)
{
    defaultRestoreFunction() = std::move(function);
}

// Statements of an update file commit one by one; only the backup taken before the first change
// can undo a run that stopped half-way.
bool GVDatabaseUpdater::restoreAfterFailure()
{
    RestoreFunction restore;
    if (defaultBackupMade)
        restore = defaultRestoreFunction();
    else if (customBackupMade)
        restore = restoreFunction();
    // Nothing was changed before the backup.
    if (!defaultBackupMade && !customBackupMade)
        return true;
    restoreAttempted = restore || defaultBackupMade;
    if (restore)
        tellProgress(Step::Restore, 0, 0);
    restored = restore && restore();
    if (restored) {
        tellFailure(QStringLiteral("Baza danych została przywrócona z kopii zapasowej wykonanej przed "
                                   "aktualizacją. Po poprawieniu skryptu aktualizacja zostanie "
                                   "wykonana przy następnym uruchomieniu programu."));
        return true;
    }
    if (restoreAttempted)
        tellFailure(QStringLiteral("Nie udało się przywrócić bazy danych z kopii zapasowej wykonanej "
                                   "przed aktualizacją. Przywróć ją z listy kopii zapasowych."));
    return false;
}

GVDatabaseUpdater::BackupFunction GVDatabaseUpdater::setBackupFunction(BackupFunction function)
{
    BackupFunction previous = backupFunction();
    backupFunction() = std::move(function);
    return previous;
}

void GVDatabaseUpdater::setDefaultBackupFunction(DefaultBackupFunction function)
{
    defaultBackupFunction() = std::move(function);
}

bool GVDatabaseUpdater::makeBackup()
{
    if (backupFunction()) {
        customBackupMade = backupFunction()();
        return customBackupMade;
    }
    // Without a backup layer there is no copy, and nothing is changed without one.
    backupFailure = defaultBackupFunction() ? defaultBackupFunction()() : GVResult::failure(QString());
    defaultBackupMade = backupFailure.ok();
    return defaultBackupMade;
}

// Nothing of an update runs before its backup exists: a run whose backup failed stops there.
bool GVDatabaseUpdater::backupBeforeChange()
{
    if (backupDone)
        return true;
    if (!takeBeforeChange())
        return false;
    // Only now is it known that the database changes: the steps are counted for the progress.
    if (progressFunction()) {
        steps = plannedSteps();
        step = 1;
        tellProgress(Step::Backup, step, steps);
    }
    backupDone = makeBackup();
    if (backupDone)
        return true;
    // The backup layer says what failed: the backup, or marking the database once it was made.
    failure = !backupFailure.text().isEmpty()
                  ? backupFailure
                  : GVResult::failure(QStringLiteral("Nie udało się wykonać kopii zapasowej bazy danych przed jej "
                                                     "aktualizacją. Aktualizacja nie została wykonana; baza danych "
                                                     "pozostała bez zmian."));
    GV_TRACE(QStringLiteral("update stopped: ") + failure.fullText());
    tellFailure(failure.text());
    return false;
}

// The user reads why in Polish; the statement and the database's own words are the detail.
GVResult GVDatabaseUpdater::stepFailure(const QString& where, const QString& sql, const QString& error)
{
    return GVResult::failure(QStringLiteral("baza danych odrzuciła polecenie aktualizacji (") + where
                                 + QLatin1Char(')'),
                             QStringLiteral("Polecenie: ") + sql + QStringLiteral("\nBłąd: ") + error);
}

void GVDatabaseUpdater::refuse(const QString& where, const QString& reason)
{
    failure = GVResult::failure(QStringLiteral("Plik: ") + where + QStringLiteral("\nBłąd: ") + reason);
    GV_TRACE(QStringLiteral("update refused: ") + failure.text());
    tellFailure(QStringLiteral("Aktualizacja bazy danych została przerwana.\n") + failure.text());
}

void GVDatabaseUpdater::fail(const QString& where, const QString& sql, const QString& error)
{
    failure = stepFailure(where, sql, error);
    GV_TRACE(QStringLiteral("update stopped: ") + failure.fullText());
    tellFailure(QStringLiteral("Aktualizacja bazy danych została przerwana.\nPlik: ") + where
                + QStringLiteral("\nPolecenie: ") + sql + QStringLiteral("\nBłąd: ") + error);
}

GVResult GVDatabaseUpdater::execute(const QString& sql, const QString& where)
{
    if (stopAsked())
        return failure;
    return commit(sql, where);
}

// What follows a statement, the control row of its file included, runs only once it committed.
GVResult GVDatabaseUpdater::commit(const QString& sql, const QString& where)
{
    // Taken here: the work may run on a thread that must not touch the Qt connection.
    const isc_db_handle db = GVDbConnection::nativeHandle(QSqlDatabase::database());
    QString error;
    bool waited = false;
    if (workRunner())
        workRunner()([&error, &waited, db, &sql] { error = runCommitted(db, sql, &waited); });
    else
        error = runCommitted(db, sql, &waited);
    if (error.isEmpty())
        return GVResult();
    fail(where, sql, error);
    if (waited) {
        // The user learns that another program held what the statement had to change.
        failure = GVResult::failure(QStringLiteral("polecenie aktualizacji (%1) czekało na zmianę innego programu, "
                                                   "jeszcze nie zatwierdzoną, i po %2 s zostało przerwane")
                                        .arg(where)
                                        .arg(GVWaitLimit::seconds()),
                                    failure.dbError());
    }
    return failure;
}

void GVDatabaseUpdater::findUpdateFiles()
{
    if (hasFailed())
        return;
    const QString orderPath = folder + QStringLiteral("/order.update");
    orderNames.clear();
    orderNext = 0;
    const bool orderRead = readLines(orderPath, &orderNames);
    const QString control = QStringLiteral("GV_UPDATE_CONTROL");
    bool controlThere = false;
    {
        // Ended before the database is taken: taking it closes the connection.
        const QString sql = QStringLiteral(
            "select rdb$relation_name from rdb$relations where rdb$relation_name='GV_UPDATE_CONTROL'");
        GVSqlQuery q(sql);
        if (q.lastError().isValid())
            return fail(control, sql, q.lastError().text());
        controlThere = q.next();
    }
    if (!controlThere) {
        if (!takeBeforeChange())
            return;
        const char* const create[] = {
            "CREATE TABLE GV_UPDATE_CONTROL(ID INTEGER NOT NULL PRIMARY KEY,version VARCHAR(60) default '', "
            "update_date date);",
            "CREATE GENERATOR GV_UPDATE_CONTROL_gen;",
            "create trigger create_GV_UPDATE_CONTROL_id for GV_UPDATE_CONTROL BEFORE INSERT POSITION 0 AS "
            "BEGIN NEW.id = GEN_ID(GV_UPDATE_CONTROL_gen,1);END;"};
        for (const char* statement : create)
            if (!execute(QString::fromLatin1(statement), control))
                return;
    }

    // The marker goes in only after the conversion, so a run whose backup failed tries again.
    QString marker = QStringLiteral("alterToUnicode");
    const bool converted = alreadyUpdated(marker);
    if (hasFailed())
        return;
    if (!converted) {
        unicodePending = true;
        if (!backupBeforeChange())
            return;
        advance();
        alterToUnicode();
        if (!commit(insertControl(marker, QDate::currentDate()), control))
            return;
    }

    if (!orderRead) {
        GVMessageHandler::critical(QStringLiteral("Błąd"), QStringLiteral("Nie można otworzyć pliku ") + orderPath);
        return;
    }
    int lineNo = 0;
    while (orderNext < orderNames.size()) {
        const QString name = orderNames.at(orderNext++);
        ++lineNo;
        if (name.isEmpty())
            continue;
        if (name.trimmed().isEmpty()) {
            return fail(orderPath + QLatin1Char(':') + QString::number(lineNo), name,
                        QStringLiteral("wiersz zawiera same odstępy"));
        }
        const QString where = orderPath + QLatin1Char(':') + QString::number(lineNo);
        // The order names files of the update folder only.
        const QString path = updatePath(folder, name);
        if (path.isEmpty())
            return refuse(where, QStringLiteral("plik aktualizacji ") + name
                                     + QStringLiteral(" leży poza folderem aktualizacji ") + folder);
        if (!QFileInfo(path).isFile())
            return refuse(where, QStringLiteral("nie ma pliku aktualizacji ") + path);
        executeUpdate(path);
        if (hasFailed())
            return;
    }
    alterVersions();
}

void GVDatabaseUpdater::executeUpdate(const QString& path)
{
    if (hasFailed() || stopAsked())
        return;
    QStringList lines;
    if (!readLines(path, &lines))
        return refuse(path, QStringLiteral("nie można odczytać pliku aktualizacji"));
    // The lines live only as long as this call.
    workLines = &lines;
    const auto forget = qScopeGuard([this] { workLines = nullptr; });
    // A file whose control lines are wrong is refused before any of its statements runs (an
    // applied file, skipped at its version line, is left alone).
    const GVResult wellFormed = checkControlLines(path, lines);
    auto refuseMalformed = [this, &wellFormed]() {
        failure = wellFormed;
        GV_TRACE(QStringLiteral("update refused: ") + failure.text());
        tellFailure(QStringLiteral("Aktualizacja bazy danych została przerwana.\n") + failure.text());
    };
    QString version;
    int lineNo = 0;
    for (QString line : std::as_const(lines)) {
        workLine = lineNo;
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('$'))) {
            if (alreadyUpdated(line) || hasFailed())
                return;
            if (!wellFormed)
                return refuseMalformed();
            version = line;
            if (!backupBeforeChange())
                return;
            GV_TRACE(QStringLiteral("applying ") + path);
            continue;
        }
        if (!wellFormed)
            return refuseMalformed();
        // Also a statement above the version line, or in a file without one, waits for the backup.
        if (!backupBeforeChange())
            return;
        advance();
        if (!execute(line, path + QLatin1Char(':') + QString::number(lineNo)))
            return;
    }
    if (!wellFormed)
        return refuseMalformed();
    commit(insertControl(version, GVSession::systemDate()), path);
}

GVResult GVDatabaseUpdater::checkControlLines(const QString& path, const QStringList& lines) const
{
    int versionLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString where = QStringLiteral("Plik: ") + path + QLatin1Char(':') + QString::number(i + 1)
                              + QStringLiteral("\nBłąd: ");
        if (!line.isEmpty() && line.trimmed().isEmpty())
            return GVResult::failure(where + QStringLiteral("wiersz zawiera same odstępy"));
        if (!line.startsWith(QLatin1Char('$')))
            continue;
        if (line.size() > kVersionLength)
            return GVResult::failure(where + QStringLiteral("wiersz wersji jest dłuższy niż %1 znaków").arg(kVersionLength));
        if (versionLine > 0)
            return GVResult::failure(where + QStringLiteral("drugi wiersz wersji (pierwszy w wierszu %1)").arg(versionLine));
        versionLine = i + 1;
    }
    return GVResult();
}

bool GVDatabaseUpdater::alreadyUpdated(QString& version)
{
    GVSqlQuery q;
    q.prepare(QStringLiteral("select gv_update_control.id from gv_update_control where gv_update_control.version=?"));
    q.addBindValue(version);
    if (!q.exec()) {
        fail(QStringLiteral("GV_UPDATE_CONTROL"), q.lastQuery(), q.lastError().text());
        return false;
    }
    return q.next();
}

// Makes room for multi-byte text in columns sized in bytes. A column keeps its length where three
// times it would pass the server's limit for its character set (8191 characters in UTF8); one
// the server still refuses to widen (an index key grown too long) is left as it was.
void GVDatabaseUpdater::alterToUnicode()
{
    QStringList statements;
    {
        GVSqlQuery q(QStringLiteral(
            "select r.rdb$relation_name, a.rdb$field_name, b.rdb$character_length, "
            "coalesce(c.rdb$bytes_per_character, 1) "
            "from rdb$relations r join rdb$relation_fields a on a.rdb$relation_name = r.rdb$relation_name "
            "join rdb$fields b on a.rdb$field_source = b.rdb$field_name "
            "left join rdb$character_sets c on c.rdb$character_set_id = b.rdb$character_set_id "
            "where r.rdb$relation_name like 'GV_%' and r.rdb$view_blr is null and b.rdb$field_type = 37"));
        while (q.next()) {
            const int wider = 3 * q.value(2).toInt();
            const int bytesPerChar = qMax(1, q.value(3).toInt());
            if (wider >= 32000 || wider * bytesPerChar > 32765)
                continue;
            statements << QStringLiteral("alter table ") + q.value(0).toString().trimmed()
                              + QStringLiteral(" alter column ") + q.value(1).toString().trimmed()
                              + QStringLiteral(" type VARCHAR(") + QString::number(wider) + QStringLiteral(") ;");
        }
    }
    for (const QString& sql : statements) {
        GVSqlQuery alter(sql);
        if (alter.lastError().isValid())
            GV_TRACE(QStringLiteral("column kept its length: ") + sql + QStringLiteral(": ") + alter.lastError().text());
    }
}

void GVDatabaseUpdater::alterVersions()
{
    if (hasFailed())
        return;
    QStringList tables;
    {
        // Ended before a backup closes the connection: an open query would keep the file attached.
        GVSqlQuery q(QStringLiteral(
            "select distinct b.rdb$relation_name from rdb$relation_fields a , rdb$relations b where "
            "a.rdb$relation_name = b.rdb$relation_name and a.rdb$relation_name not in (select rdb$relation_name "
            "from rdb$relation_fields where rdb$field_name='VERSION') and a.rdb$relation_name like 'GV_%' and "
            "a.rdb$base_field is NULL and b.rdb$dbkey_length = 8 ;"));
        while (q.next())
            tables << q.value(0).toString();
    }
    // The last step of a run that changed the database, also when no table needs the column.
    if (tables.isEmpty() && steps > 0 && !versionsTold) {
        versionsTold = true;
        advance();
    }
    for (const QString& table : tables) {
        if (!backupBeforeChange())
            return;
        if (!versionsTold) {
            versionsTold = true;
            advance();
        }
        if (!execute(QStringLiteral("alter table ") + table + QStringLiteral(" add VERSION NUMERIC(15,2) default 0"),
                     table.trimmed()))
            return;
    }
}

int GVDatabaseUpdater::statementCount(const QStringList& lines, int from)
{
    int count = 0;
    for (int i = qMax(0, from); i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1Char('$')))
            ++count;
    }
    return count;
}

// The backup, the conversion when due, the statements left in the file in work and those of every
// later file not applied yet, up to the first order line the run will refuse, and the VERSION
// columns.
int GVDatabaseUpdater::plannedSteps() const
{
    int count = 1;
    if (unicodePending)
        ++count;
    if (workLines)
        count += statementCount(*workLines, workLine);
    for (int i = orderNext; i < orderNames.size(); ++i) {
        const QString& name = orderNames.at(i);
        if (name.isEmpty())
            continue;
        const QString path = name.trimmed().isEmpty() ? QString() : updatePath(folder, name);
        QStringList lines;
        if (path.isEmpty() || !readLines(path, &lines))
            break;
        const auto version = std::find_if(lines.cbegin(), lines.cend(),
                                          [](const QString& line) { return line.startsWith(QLatin1Char('$')); });
        if (version != lines.cend()) {
            GVSqlQuery q;
            q.prepare(QStringLiteral("select gv_update_control.id from gv_update_control where "
                                     "gv_update_control.version=?"));
            q.addBindValue(*version);
            if (q.exec() && q.next())
                continue;
        }
        count += statementCount(lines, 0);
    }
    return count + 1;
}

void GVDatabaseUpdater::advance()
{
    if (steps <= 0)
        return;
    step = qMin(step + 1, steps);
    tellProgress(Step::Change, step, steps);
}
