#include "gvupdatemark.h"

#include "gvbackup.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvmessagehandler.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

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

// The run of this process that has marked the database, and its mark file.
struct CurrentRun
{
    QString run;
    QString markFile;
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
    return execute(db, QStringLiteral("delete from gv_update_control where gv_update_control.version in (?, ?)"),
                   {backupRow(run), updateRow(run)});
}

struct Mark
{
    QString database;
    QString run;
    QString created;
    QString backup;
    qint64 size = -1;
    QByteArray digest;
};

// False for an empty, cut or foreign file.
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
    }
    return !mark->database.isEmpty() && !mark->run.isEmpty() && !mark->created.isEmpty() && !mark->backup.isEmpty()
           && mark->size >= 0 && mark->digest.size() == 64;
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

GVResult cannotRecover(const QDate& started, const QString& reason)
{
    const QString when = started.isValid() ? QStringLiteral(" (rozpoczęta ") + started.toString(Qt::ISODate)
                                                 + QLatin1Char(')')
                                           : QString();
    return GVResult::failure(QStringLiteral("Poprzednia aktualizacja bazy danych") + when
                             + QStringLiteral(" została przerwana i baza danych nie jest w pełni zaktualizowana. "
                                              "Nie została przywrócona z kopii zapasowej wykonanej przed aktualizacją, "
                                              "ponieważ ")
                             + reason
                             + QStringLiteral(". Baza danych pozostała bez zmian; przywróć ją z listy kopii "
                                              "zapasowych."));
}

// A mark of a run that never changed the database in its present state: dropped, and the user
// told unless it is simply the mark of this database left a moment too long.
void dropStaleMark(const QString& path, const QString& database)
{
    Mark mark;
    QString why;
    if (!readMark(path, &mark))
        why = QStringLiteral("plik jest pusty lub uszkodzony");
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
} // namespace

QString GVUpdateMark::markFile(const QString& database)
{
    const QByteArray key = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return GVBackup::backupFolder(false) + QStringLiteral(".update-running-") + QString::fromLatin1(key);
}

GVResult GVUpdateMark::prepare()
{
    CurrentRun& current = currentRun();
    current = CurrentRun();
    current.run = QUuid::createUuid().toString(QUuid::Id128);
    const GVResult r = insertRow(backupRow(current.run));
    if (!r) {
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
    QSaveFile mark(path);
    if (!mark.open(QIODevice::WriteOnly))
        return GVResult::failure(QStringLiteral("nie można zapisać pliku ") + path);
    const QStringList lines{QLatin1String(kFormat),
                            QStringLiteral("database=") + database,
                            QStringLiteral("run=") + current.run,
                            QStringLiteral("created=") + created,
                            QStringLiteral("backup=") + backup,
                            QStringLiteral("size=") + QString::number(QFileInfo(backup).size()),
                            QStringLiteral("sha256=") + QString::fromLatin1(digest),
                            QStringLiteral("host=") + QSysInfo::machineHostName(),
                            QStringLiteral("started=") + QDateTime::currentDateTime().toString(Qt::ISODate)};
    mark.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // On the disk before the database says it is being changed.
    if (!mark.commit())
        return GVResult::failure(QStringLiteral("nie można zapisać pliku ") + path);
    const GVResult r = insertRow(updateRow(current.run));
    if (!r) {
        QFile::remove(path);
        return GVResult::failure(QStringLiteral("nie można oznaczyć bazy danych jako aktualizowanej: ") + r.text(),
                                 r.dbError());
    }
    current.markFile = path;
    return GVResult();
}

void GVUpdateMark::finish(bool whole)
{
    CurrentRun& current = currentRun();
    if (current.run.isEmpty() || !whole)
        return;
    // A database put back from the backup holds the first row only.
    const GVResult r = deleteRows(QSqlDatabase::database(), current.run);
    if (!r) {
        // Without the file the row would hold up every later start: the next start restores instead.
        GV_TRACE(QStringLiteral("update mark kept: ") + r.dbError());
        return;
    }
    if (!current.markFile.isEmpty())
        QFile::remove(current.markFile);
    current = CurrentRun();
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

    if (changing.isEmpty()) {
        // Runs that ended before their first change left only their first row.
        for (const auto& run : std::as_const(prepared))
            deleteRows(db, run.first);
        if (QFileInfo::exists(path))
            dropStaleMark(path, database);
        return GVResult();
    }

    const QDate started = changing.first().second;
    Mark mark;
    if (!QFileInfo::exists(path))
        return cannotRecover(started, QStringLiteral("na tym komputerze nie ma zapisu tej aktualizacji (mogła zostać "
                                                     "rozpoczęta na innym komputerze)"));
    if (!readMark(path, &mark))
        return cannotRecover(started, QStringLiteral("zapis tej aktualizacji (plik ") + path
                                          + QStringLiteral(") jest pusty lub uszkodzony"));
    if (mark.database != database)
        return cannotRecover(started, QStringLiteral("zapis w pliku ") + path
                                          + QStringLiteral(" dotyczy innej bazy danych"));
    if (!hasRun(changing, mark.run) || mark.created != creationTime())
        return cannotRecover(started, QStringLiteral("zapis w pliku ") + path
                                          + QStringLiteral(" dotyczy innej aktualizacji lub innej bazy danych"));
    const QString mismatch = backupMismatch(mark);
    if (!mismatch.isEmpty())
        return cannotRecover(started, mismatch);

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
    if (!backup.succeeded())
        return cannotRecover(started, QStringLiteral("przywrócenie kopii zapasowej ") + mark.backup
                                          + QStringLiteral(" nie powiodło się"));
    deleteRows(QSqlDatabase::database(), run);
    QFile::remove(path);
    GVMessageHandler::warning(QString::fromUtf8(kCaption),
                              QStringLiteral("Poprzednia aktualizacja bazy danych została przerwana. Baza danych "
                                             "została przywrócona z kopii zapasowej wykonanej przed nią; aktualizacja "
                                             "zostanie wykonana ponownie."));
    return GVResult();
}
