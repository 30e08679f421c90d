#include "gvupdatemark.h"

#include "gvbackup.h"
#include "gvdatabaseshutdown.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvmessagehandler.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

#include <unistd.h>

namespace {
const char* const kCaption = "Gorvane";
const char* const kFormat = "GV update mark 1";
// A mark is a few lines; anything much longer is not one.
constexpr qint64 kMarkLimit = 64 * 1024;

QString backupRow(const QString& run)
{
    return QStringLiteral("~backup ") + run;
}

QString updateRow(const QString& run)
{
    return QStringLiteral("~update ") + run;
}

// Where a server's run began: "~host <run> <computer>", cut to the version column's 60 characters.
QString hostRow(const QString& run)
{
    return (QStringLiteral("~host ") + run + QLatin1Char(' ') + QSysInfo::machineHostName()).left(60);
}

// The run of this process that has marked the database, and its mark file.
struct CurrentRun
{
    QString run;
    QString markFile;
    QString database;
    // A server's database held by the run: shut down by it, or found so with nobody else attached.
    bool held = false;
    bool shutByUs = false;
    // The run's "~update" row is in: the database may be half-updated from here on.
    bool changing = false;
    QStringList triggers;
    QString started;
};

CurrentRun& currentRun()
{
    static CurrentRun current;
    return current;
}

// The engine's own record of when this database file was made: a restore makes a new one.
QString creationTime()
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("select mon$creation_date from mon$database")) || !q.next())
        return QString();
    return q.value(0).toDateTime().toString(Qt::ISODateWithMs);
}

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QByteArray();
    return hash.result().toHex();
}

GVResult execute(QSqlDatabase db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        return GVResult();
    return GVResult::failure(GVBackup::failureReason(q.lastError().text()), q.lastError().text());
}

GVResult insertRow(const QString& version)
{
    return execute(QSqlDatabase::database(),
                   QStringLiteral("insert into gv_update_control (gv_update_control.ID,gv_update_control.version,"
                                  "gv_update_control.update_date) values(NULL,?,?)"),
                   {version, QDate::currentDate()});
}

GVResult deleteRows(QSqlDatabase db, const QString& run)
{
    return execute(db, QStringLiteral("delete from gv_update_control where gv_update_control.version in (?, ?) or "
                                      "gv_update_control.version starting with ?"),
                   {backupRow(run), updateRow(run), QStringLiteral("~host ") + run + QLatin1Char(' ')});
}

struct Mark
{
    QString database;
    QString run;
    QString created;
    QString backup;
    qint64 size = -1;
    QByteArray digest;
    QString host;
    QString started;
    qint64 pid = -1;
    QString pidStart;
    QStringList triggers;
    // Written when a server's database was taken, before the run's backup: names no backup yet.
    bool held = false;
};

// When process pid began, as the system counts it: with the pid, it names one process for good.
QString processStart(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray stat = f.readAll();
    // The fields after the command, which may hold blanks and brackets itself.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

// Whether the program that wrote the mark still runs: another program of this computer, or a run
// of this one still going (an earlier run of this process that ended unfinished counts as killed).
bool writerRuns(const Mark& mark)
{
    if (mark.pid <= 0 || mark.pidStart.isEmpty() || processStart(mark.pid) != mark.pidStart)
        return false;
    return mark.pid != qint64(::getpid()) || !currentRun().run.isEmpty();
}

bool writeMark(const QString& path, const Mark& m)
{
    QStringList lines{QLatin1String(kFormat), QStringLiteral("database=") + m.database, QStringLiteral("run=") + m.run};
    if (!m.held)
        lines << QStringLiteral("created=") + m.created << QStringLiteral("backup=") + m.backup
              << QStringLiteral("size=") + QString::number(m.size) << QStringLiteral("sha256=") + QString::fromLatin1(m.digest);
    else
        lines << QStringLiteral("phase=held");
    lines << QStringLiteral("host=") + m.host << QStringLiteral("started=") + m.started;
    if (m.pid > 0)
        lines << QStringLiteral("pid=") + QString::number(m.pid) << QStringLiteral("pidstart=") + m.pidStart;
    for (const QString& t : m.triggers)
        lines << QStringLiteral("trigger=") + t;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

// False for an empty, cut or foreign file. A mark written when the database was taken names no
// backup yet (held).
bool readMark(const QString& path, Mark* mark)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(f.read(kMarkLimit)).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first() != QLatin1String(kFormat))
        return false;
    for (const QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("database"))
            mark->database = value;
        else if (key == QLatin1String("run"))
            mark->run = value;
        else if (key == QLatin1String("created"))
            mark->created = value;
        else if (key == QLatin1String("backup"))
            mark->backup = value;
        else if (key == QLatin1String("size"))
            mark->size = value.toLongLong();
        else if (key == QLatin1String("sha256"))
            mark->digest = value.toLatin1();
        else if (key == QLatin1String("host"))
            mark->host = value;
        else if (key == QLatin1String("started"))
            mark->started = value;
        else if (key == QLatin1String("pid"))
            mark->pid = value.toLongLong();
        else if (key == QLatin1String("pidstart"))
            mark->pidStart = value;
        else if (key == QLatin1String("trigger"))
            mark->triggers << value;
        else if (key == QLatin1String("phase"))
            mark->held = value == QLatin1String("held");
    }
    if (mark->database.isEmpty() || mark->run.isEmpty())
        return false;
    return mark->held || (!mark->created.isEmpty() && !mark->backup.isEmpty() && mark->size >= 0
                          && mark->digest.size() == 64);
}

// The runs named in the control table with the given kind of row ("~backup " or "~update "), each
// with the day it began. Empty when the table does not exist yet.
GVResult markedRuns(QSqlDatabase db, const QString& prefix, QList<QPair<QString, QDate>>* runs)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'GV_UPDATE_CONTROL'"))
        || !q.next())
        return GVResult::failure(GVBackup::failureReason(q.lastError().text()), q.lastError().text());
    if (q.value(0).toInt() == 0)
        return GVResult();
    q.prepare(QStringLiteral("select gv_update_control.version, gv_update_control.update_date from gv_update_control "
                             "where gv_update_control.version starting with ?"));
    q.addBindValue(prefix);
    if (!q.exec())
        return GVResult::failure(GVBackup::failureReason(q.lastError().text()), q.lastError().text());
    while (q.next())
        runs->append(qMakePair(q.value(0).toString().mid(prefix.size()).trimmed(), q.value(1).toDate()));
    return GVResult();
}

bool hasRun(const QList<QPair<QString, QDate>>& runs, const QString& run)
{
    for (const auto& r : runs) {
        if (r.first == run)
            return true;
    }
    return false;
}

// Why the backup a mark names is not the file the marked run made; empty when it is.
QString backupMismatch(const Mark& mark)
{
    const QFileInfo info(mark.backup);
    if (!info.isFile())
        return QStringLiteral("kopia zapasowa ") + mark.backup + QStringLiteral(" nie istnieje");
    if (info.size() != mark.size)
        return QStringLiteral("kopia zapasowa %1 jest niekompletna lub zmieniona (ma %2 bajtów, a miała %3)")
            .arg(mark.backup)
            .arg(info.size())
            .arg(mark.size);
    if (fileDigest(mark.backup) != mark.digest)
        return QStringLiteral("kopia zapasowa ") + mark.backup
               + QStringLiteral(" została zmieniona od chwili jej wykonania");
    return QString();
}

// Why an interrupted run's database was not put back, and what to do: next says it where the way
// out is not the list of backups.
GVResult cannotRecover(const QDate& started, const QString& reason, const QString& next = QString())
{
    const QString when = started.isValid() ? QStringLiteral(" (rozpoczęta ") + started.toString(Qt::ISODate)
                                                 + QLatin1Char(')')
                                           : QString();
    return GVResult::failure(QStringLiteral("Poprzednia aktualizacja bazy danych") + when
                             + QStringLiteral(" została przerwana i baza danych nie jest w pełni zaktualizowana. "
                                              "Nie została przywrócona z kopii zapasowej wykonanej przed aktualizacją, "
                                              "ponieważ ")
                             + reason
                             + (next.isEmpty() ? QStringLiteral(". Baza danych pozostała bez zmian; przywróć ją z listy "
                                                                "kopii zapasowych.")
                                               : QStringLiteral(". Baza danych pozostała bez zmian. ") + next));
}

// A mark of a run that never changed the database in its present state: dropped, and the user
// told unless it is simply the mark of this database left a moment too long.
void dropStaleMark(const QString& path, const QString& database)
{
    Mark mark;
    QString why;
    if (!readMark(path, &mark))
        why = QStringLiteral("plik jest pusty lub uszkodzony");
    else if (mark.held)
        why.clear();   // a run that took the database and changed nothing
    else if (mark.database != database)
        why = QStringLiteral("dotyczy innej bazy danych");
    else if (mark.created != creationTime())
        why = QStringLiteral("baza danych została od tamtej pory zastąpiona inną, na przykład przywrócona z kopii "
                             "zapasowej");
    QFile::remove(path);
    if (why.isEmpty())
        return;
    GV_TRACE(QStringLiteral("update mark dropped: ") + why);
    GVMessageHandler::warning(QString::fromUtf8(kCaption),
                              QStringLiteral("Znaleziono zapis przerwanej aktualizacji bazy danych (plik ") + path
                                  + QStringLiteral("), który nie dotyczy tej bazy danych w jej obecnym stanie: ") + why
                                  + QStringLiteral(". Baza danych nie została przywrócona z kopii zapasowej."));
}

// Where each run began, from its "~host" row: run to computer.
QHash<QString, QString> runHosts(QSqlDatabase db)
{
    QHash<QString, QString> hosts;
    QList<QPair<QString, QDate>> rows;
    if (markedRuns(db, QStringLiteral("~host "), &rows)) {
        for (const auto& row : std::as_const(rows))
            hosts.insert(row.first.section(QLatin1Char(' '), 0, 0), row.first.section(QLatin1Char(' '), 1));
    }
    return hosts;
}

QSqlDatabase defaultConnection()
{
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
}

// The program's own attachment ends: nothing else may be attached to a database in single-user
// shutdown while gbak or the service manager works on it, and a start that leaves the database to
// another program's update must not keep it from that program while its box waits.
bool closeConnection()
{
    return GVDbConnection::detachDefault();
}

GVResult reopenConnection()
{
    QSqlDatabase db = defaultConnection();
    if (!db.isValid() || db.isOpen() || db.open())
        return GVResult();
    return GVResult::failure(GVBackup::failureReason(db.lastError().text()), db.lastError().text());
}

// The user's triggers active now: those a run may switch off on its way.
QStringList activeTriggers()
{
    QStringList names;
    QSqlQuery q(QSqlDatabase::database());
    if (q.exec(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                              "AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 ORDER BY 1"))) {
        while (q.next())
            names << q.value(0).toString();
    }
    return names;
}

// Switches on again those of triggers (active before a run's first change) that are off now; the
// names are the engine's own, read from its catalogue.
void switchOnTriggers(const QStringList& triggers)
{
    if (triggers.isEmpty())
        return;
    QStringList off;
    {
        QSqlQuery q(QSqlDatabase::database());
        if (!q.exec(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE "
                                   "COALESCE(RDB$TRIGGER_INACTIVE, 0) <> 0"))) {
            GV_TRACE(QStringLiteral("triggers not read: ") + q.lastError().text());
            return;
        }
        while (q.next()) {
            if (triggers.contains(q.value(0).toString()))
                off << q.value(0).toString();
        }
    }
    for (const QString& name : std::as_const(off)) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QSqlQuery on(QSqlDatabase::database());
        if (on.exec(QStringLiteral("ALTER TRIGGER \"") + quoted + QStringLiteral("\" ACTIVE")))
            GV_TRACE(QStringLiteral("trigger switched on again: ") + name);
        else
            GV_TRACE(QStringLiteral("trigger left off: ") + name + QStringLiteral(": ") + on.lastError().text());
    }
}

// Gives a server's database back to the others: nothing of this program may be attached while the
// service manager brings it online.
GVResult letGo(const QString& database)
{
    if (GVDatabaseShutdown::mode() == GVDatabaseShutdown::Mode::Online)
        return GVResult();
    closeConnection();
    const GVResult online = GVDatabaseShutdown::bringOnline(database);
    const GVResult reopened = reopenConnection();
    if (!online)
        GV_TRACE(QStringLiteral("database left shut down: ") + online.fullText());
    return online ? reopened : online;
}

// The three parts the user reads when a server's database could not be taken: why, that nothing
// changed, what to do.
GVResult refusal(const QString& why, const QString& next, const QString& detail = QString())
{
    GVDatabaseUpdater::markRefusalUnchanged();
    return GVResult::failure(why + QStringLiteral("\nBaza danych nie została zmieniona.\n") + next, detail);
}

GVResult othersRefusal(const QStringList& who)
{
    return refusal(QStringLiteral("z bazy danych korzystają inne programy: ") + who.join(QStringLiteral("; "))
                       + QStringLiteral(". Aktualizacja bazy danych może się odbyć tylko wtedy, gdy nikt inny z niej "
                                        "nie korzysta."),
                   QStringLiteral("Zamknij program na tamtym komputerze (albo poproś o to jego użytkownika), a potem "
                                  "uruchom ten program ponownie."));
}

// Takes a server's database for work no other program may see half done: nobody else attached,
// then single-user shutdown, which the engine refuses while anything is attached (the program's
// own connection too: it is closed meanwhile). shutByUs tells whether the shutdown is this
// program's to undo.
GVResult takeAlone(const QString& database, bool* shutByUs)
{
    *shutByUs = false;
    QStringList who;
    const GVResult looked = GVDatabaseShutdown::others(&who);
    if (!looked)
        return refusal(QStringLiteral("nie można sprawdzić, czy z bazy danych korzystają inne programy"),
                       QStringLiteral("Uruchom program ponownie za chwilę."), looked.dbError());
    if (!who.isEmpty())
        return othersRefusal(who);
    // Nobody but this program gets in already.
    if (GVDatabaseShutdown::mode() == GVDatabaseShutdown::Mode::Single)
        return GVResult();
    if (!closeConnection()) {
        reopenConnection();
        return refusal(QStringLiteral("program nie może zamknąć własnego połączenia z bazą danych (jedno z jego "
                                      "zapytań wciąż trwa)"),
                       QStringLiteral("Uruchom program ponownie."));
    }
    bool denied = false;
    const GVResult shut = GVDatabaseShutdown::shutDownSingle(database, &denied);
    const GVResult reopened = reopenConnection();
    if (!shut) {
        GV_TRACE(QStringLiteral("database not taken: ") + shut.fullText());
        if (denied)
            return refusal(shut.text() + QStringLiteral(" (nie jest administratorem serwera ani właścicielem bazy "
                                                        "danych), a aktualizacja wymaga, aby nikt inny nie korzystał "
                                                        "z bazy danych."),
                           QStringLiteral("Uruchom program z kontem administratora serwera Firebird (ustawienia "
                                          "SETTINGS:DB_ADMIN_USER i SETTINGS:DB_ADMIN_PASSWORD) albo poproś "
                                          "administratora o uruchomienie programu."),
                           shut.dbError());
        who.clear();
        if (reopened && GVDatabaseShutdown::others(&who) && !who.isEmpty())
            return othersRefusal(who);
        return refusal(shut.text() + QLatin1Char('.'),
                       QStringLiteral("Zamknij programy korzystające z bazy danych na innych komputerach, a potem "
                                      "uruchom ten program ponownie."),
                       shut.dbError());
    }
    *shutByUs = true;
    if (!reopened) {
        // Another program took the one attachment the shutdown allows meanwhile.
        closeConnection();
        GVDatabaseShutdown::bringOnline(database);
        reopenConnection();
        *shutByUs = false;
        return refusal(QStringLiteral("po zamknięciu bazy danych dla innych programów nie udało się jej ponownie "
                                      "otworzyć: ")
                           + reopened.text(),
                       QStringLiteral("Uruchom program ponownie za chwilę."), reopened.dbError());
    }
    return GVResult();
}

// The database another start of this computer, or another computer, is updating now (or was, and
// was killed there): this start leaves it alone and lets go of it at once.
GVResult heldByAnother(const QString& where)
{
    closeConnection();
    GVDatabaseUpdater::markRefusalUnchanged();
    return GVResult::failure(QStringLiteral("bazę danych aktualizuje właśnie program uruchomiony ") + where
                             + QStringLiteral(" (albo jego aktualizacja została tam przerwana).\nBaza danych nie "
                                              "została zmieniona.\nSpróbuj ponownie za chwilę. Jeżeli baza danych "
                                              "pozostaje zamknięta, uruchom program ")
                             + where
                             + QStringLiteral(": dokończy albo cofnie tamtą aktualizację."));
}

QString onComputer(const QString& host)
{
    return host.isEmpty() ? QStringLiteral("na innym komputerze") : QStringLiteral("na komputerze ") + host;
}
} // namespace

QString GVUpdateMark::markFile(const QString& database)
{
    const QByteArray key = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return GVBackup::backupFolder(false) + QStringLiteral(".update-running-") + QString::fromLatin1(key);
}

GVResult GVUpdateMark::take()
{
    const QString database = GVDbConnection::defaultDatabaseName();
    // An embedded database file is this program's alone by nature.
    if (!GVDatabaseShutdown::onServer(database))
        return GVResult();
    CurrentRun& current = currentRun();
    if (current.held)
        return GVResult();
    current = CurrentRun();
    current.run = QUuid::createUuid().toString(QUuid::Id128);
    current.database = database;
    current.started = QDateTime::currentDateTime().toString(Qt::ISODate);
    // Written before the shutdown: a start of this computer finding the database shut down knows
    // whose it is, and whether that program still runs.
    Mark mark;
    mark.database = database;
    mark.run = current.run;
    mark.held = true;
    mark.host = QSysInfo::machineHostName();
    mark.started = current.started;
    mark.pid = qint64(::getpid());
    mark.pidStart = processStart(mark.pid);
    const QString path = markFile(database);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !writeMark(path, mark)) {
        current = CurrentRun();
        return refusal(QStringLiteral("nie można zapisać pliku ") + path,
                       QStringLiteral("Sprawdź folder kopii zapasowych (ustawienie SETTINGS:BACKUP_PATH) i uruchom "
                                      "program ponownie."));
    }
    bool shutByUs = false;
    const GVResult taken = takeAlone(database, &shutByUs);
    if (!taken) {
        QFile::remove(path);
        current = CurrentRun();
        return taken;
    }
    current.shutByUs = shutByUs;
    current.held = true;
    current.markFile = path;
    // Before the first change: whatever a failed run leaves switched off is switched on again.
    current.triggers = activeTriggers();
    mark.triggers = current.triggers;
    writeMark(path, mark);
    GV_TRACE(QStringLiteral("database taken for the update: ") + database);
    return GVResult();
}

GVResult GVUpdateMark::prepare()
{
    CurrentRun& current = currentRun();
    if (!current.held) {
        current = CurrentRun();
        current.run = QUuid::createUuid().toString(QUuid::Id128);
    }
    GVResult r = insertRow(backupRow(current.run));
    if (r && current.held)
        r = insertRow(hostRow(current.run));
    if (!r) {
        if (!current.held)
            current = CurrentRun();
        return GVResult::failure(QStringLiteral("nie można zapisać nazwy aktualizacji w bazie danych: ") + r.text(),
                                 r.dbError());
    }
    return GVResult();
}

GVResult GVUpdateMark::begin(const QString& backupFile)
{
    CurrentRun& current = currentRun();
    const QString database = GVDbConnection::defaultDatabaseName();
    if (current.run.isEmpty() || database.isEmpty())
        return GVResult::failure(QStringLiteral("baza danych nie została przygotowana do aktualizacji"));
    const QString created = creationTime();
    if (created.isEmpty())
        return GVResult::failure(QStringLiteral("nie można odczytać daty utworzenia bazy danych"));
    const QString backup = QFileInfo(backupFile).absoluteFilePath();
    const QByteArray digest = fileDigest(backup);
    if (digest.isEmpty())
        return GVResult::failure(QStringLiteral("nie można odczytać kopii zapasowej ") + backup);
    const QString path = markFile(database);
    Mark mark;
    mark.database = database;
    mark.run = current.run;
    mark.created = created;
    mark.backup = backup;
    mark.size = QFileInfo(backup).size();
    mark.digest = digest;
    mark.host = QSysInfo::machineHostName();
    mark.started = current.started.isEmpty() ? QDateTime::currentDateTime().toString(Qt::ISODate) : current.started;
    if (current.held) {
        mark.pid = qint64(::getpid());
        mark.pidStart = processStart(mark.pid);
        mark.triggers = current.triggers;
    }
    // On the disk before the database says it is being changed.
    if (!writeMark(path, mark))
        return GVResult::failure(QStringLiteral("nie można zapisać pliku ") + path);
    const GVResult r = insertRow(updateRow(current.run));
    if (!r) {
        // The mark of a held database goes back to saying it is held.
        if (current.held) {
            Mark held = mark;
            held.held = true;
            writeMark(path, held);
        } else {
            QFile::remove(path);
        }
        return GVResult::failure(QStringLiteral("nie można oznaczyć bazy danych jako aktualizowanej: ") + r.text(),
                                 r.dbError());
    }
    current.markFile = path;
    current.changing = true;
    return GVResult();
}

void GVUpdateMark::finish(bool whole)
{
    CurrentRun& current = currentRun();
    const CurrentRun run = current;
    current = CurrentRun();
    if (run.run.isEmpty())
        return;
    // A run that never marked its first change left the database as it was.
    if (!whole && run.changing) {
        // Left for the next start of this computer to put back; meanwhile the references hold.
        if (run.held)
            switchOnTriggers(run.triggers);
        return;
    }
    // A database put back from the backup holds the first row only.
    const GVResult r = deleteRows(QSqlDatabase::database(), run.run);
    if (!r) {
        // Without the file the row would hold up every later start: the next start restores instead.
        GV_TRACE(QStringLiteral("update mark kept: ") + r.dbError());
        if (run.held && !run.changing && run.shutByUs)
            letGo(run.database);
        return;
    }
    if (!run.markFile.isEmpty())
        QFile::remove(run.markFile);
    if (run.shutByUs)
        letGo(run.database);
}

GVResult GVUpdateMark::recover()
{
    const QString database = GVDbConnection::defaultDatabaseName();
    if (database.isEmpty())
        return GVResult();
    QSqlDatabase db = QSqlDatabase::database();
    QList<QPair<QString, QDate>> changing;
    QList<QPair<QString, QDate>> prepared;
    GVResult r = markedRuns(db, updateRow(QString()), &changing);
    if (r)
        r = markedRuns(db, backupRow(QString()), &prepared);
    if (!r)
        return GVResult::failure(QStringLiteral("Nie można sprawdzić stanu aktualizacji bazy danych: ") + r.text(),
                                 r.dbError());
    const QString path = markFile(database);
    const bool server = GVDatabaseShutdown::onServer(database);
    // Shut down so by an update of this program, nobody could have written to it since.
    const bool single = server && GVDatabaseShutdown::mode() == GVDatabaseShutdown::Mode::Single;
    Mark local;
    const bool hasLocal = QFileInfo::exists(path) && readMark(path, &local) && local.database == database;
    const QHash<QString, QString> hosts = server ? runHosts(db) : QHash<QString, QString>();
    if (single && hasLocal && writerRuns(local))
        return heldByAnother(QStringLiteral("na tym komputerze"));

    if (changing.isEmpty()) {
        if (single && !prepared.isEmpty() && !(hasLocal && hasRun(prepared, local.run))) {
            // Another computer's run before its first change: going on there, or killed there.
            return heldByAnother(onComputer(hosts.value(prepared.first().first)));
        }
        // Runs that ended before their first change left only their first row.
        for (const auto& run : std::as_const(prepared))
            deleteRows(db, run.first);
        if (single && hasLocal && (local.held || hasRun(prepared, local.run))) {
            // This computer's run, killed before its first change: the database is whole.
            QFile::remove(path);
            const GVResult online = letGo(database);
            if (!online)
                return GVResult::failure(QStringLiteral("Nie udało się udostępnić bazy danych innym programom po "
                                                        "przerwanej aktualizacji: ")
                                         + online.text(),
                                         online.dbError());
            return GVResult();
        }
        if (QFileInfo::exists(path))
            dropStaleMark(path, database);
        return GVResult();
    }

    const QDate started = changing.first().second;
    const QString host = hosts.value(changing.first().first);
    Mark mark;
    if (!QFileInfo::exists(path)) {
        // Its computer puts it back; this start lets go of the database for it.
        if (single)
            closeConnection();
        return cannotRecover(started, QStringLiteral("na tym komputerze nie ma zapisu tej aktualizacji (")
                                          + (host.isEmpty() ? QStringLiteral("mogła zostać rozpoczęta na innym komputerze")
                                                            : QStringLiteral("została rozpoczęta na komputerze ") + host)
                                          + QLatin1Char(')'),
                             host.isEmpty() ? QString()
                                            : QStringLiteral("Uruchom program na komputerze ") + host
                                                  + QStringLiteral(": przywróci bazę danych z kopii zapasowej "
                                                                   "wykonanej przed aktualizacją i wykona ją "
                                                                   "ponownie. Możesz też przywrócić bazę danych z "
                                                                   "listy kopii zapasowych."));
    }
    const bool readable = readMark(path, &mark);
    // What the run switched off comes back whenever the database is not put back.
    const auto notPutBack = [&](const QString& reason, const QString& next = QString()) {
        if (server && readable && mark.database == database)
            switchOnTriggers(mark.triggers);
        return cannotRecover(started, reason, next);
    };
    if (!readable || mark.held)
        return notPutBack(QStringLiteral("zapis tej aktualizacji (plik ") + path
                          + QStringLiteral(") jest pusty lub uszkodzony"));
    if (mark.database != database)
        return notPutBack(QStringLiteral("zapis w pliku ") + path + QStringLiteral(" dotyczy innej bazy danych"));
    if (!hasRun(changing, mark.run) || mark.created != creationTime())
        return notPutBack(QStringLiteral("zapis w pliku ") + path
                          + QStringLiteral(" dotyczy innej aktualizacji lub innej bazy danych"));
    const QString mismatch = backupMismatch(mark);
    if (!mismatch.isEmpty())
        return notPutBack(mismatch);

    bool shutByUs = false;
    if (server && !single) {
        // Others may have worked on it since: only the user may throw that work away.
        const QString since = mark.started.isEmpty() ? started.toString(Qt::ISODate) : mark.started;
        const int answer = GVMessageHandler::handler()->show(
            GVMessageHandler::Question, QStringLiteral("Aktualizacja bazy danych"),
            QStringLiteral("Poprzednia aktualizacja bazy danych (rozpoczęta %1%2) została przerwana, a baza danych "
                           "była potem dostępna dla innych programów.\n\nPrzywrócenie kopii zapasowej %3, wykonanej "
                           "przed tamtą aktualizacją, usunie wszystko, co od tamtej chwili zapisano w bazie danych "
                           "na wszystkich komputerach.\n\nCzy przywrócić bazę danych z tej kopii zapasowej?")
                .arg(since, mark.host.isEmpty() ? QString() : QStringLiteral(" na komputerze ") + mark.host,
                     mark.backup),
            QStringList() << QStringLiteral("Przywróć") << QStringLiteral("Nie przywracaj"), 1, 1);
        if (answer != 0)
            return notPutBack(QStringLiteral("nie wybrano jej przywrócenia"),
                              QStringLiteral("Aby przywrócić bazę danych z tej kopii, uruchom program ponownie i "
                                             "wybierz \"Przywróć\"; możesz też przywrócić ją z listy kopii "
                                             "zapasowych."));
        const GVResult taken = takeAlone(database, &shutByUs);
        if (!taken)
            return taken;
    }

    GV_TRACE(QStringLiteral("interrupted update of ") + database + QStringLiteral(", restoring ") + mark.backup);
    GVBackup backup;
    // Only the backup this run made of this database holds the run's first row.
    const QString run = mark.run;
    backup.setRestoreCheck([run](QSqlDatabase& restored) {
        QSqlQuery q(restored);
        q.prepare(QStringLiteral("select count(*) from gv_update_control where gv_update_control.version = ?"));
        q.addBindValue(backupRow(run));
        if (q.exec() && q.next() && q.value(0).toInt() == 1)
            return GVResult();
        return GVResult::failure(QStringLiteral("kopia nie jest kopią tej bazy danych wykonaną przed przerwaną "
                                                "aktualizacją"));
    });
    // What happened is told below.
    backup.setCloseWhenDone(true);
    GVDatabaseUpdater::tellProgress(GVDatabaseUpdater::Step::Recover, 0, 0);
    backup.restoreBackup(mark.backup, database);
    if (!backup.succeeded()) {
        // A database this start shut down goes back to the others as it was; one a killed run
        // left shut down stays so, for the next start to put back.
        if (shutByUs)
            letGo(database);
        return notPutBack(QStringLiteral("przywrócenie kopii zapasowej ") + mark.backup
                              + QStringLiteral(" nie powiodło się"),
                          single ? QStringLiteral("Baza danych pozostaje zamknięta dla innych programów; uruchom "
                                                  "program ponownie na tym komputerze, aby ponowić przywracanie, albo "
                                                  "przywróć ją z listy kopii zapasowych.")
                                 : QString());
    }
    deleteRows(QSqlDatabase::database(), run);
    QFile::remove(path);
    // gbak brings a database it restored online itself.
    if (server)
        letGo(database);
    GVMessageHandler::warning(QString::fromUtf8(kCaption),
                              QStringLiteral("Poprzednia aktualizacja bazy danych została przerwana. Baza danych "
                                             "została przywrócona z kopii zapasowej wykonanej przed nią; aktualizacja "
                                             "zostanie wykonana ponownie."));
    return GVResult();
}
