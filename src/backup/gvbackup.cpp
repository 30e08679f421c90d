#include "gvbackup.h"

#include "backups.h"
#include "gvbackupservice.h"
#include "gvbackupwaitdialog.h"
#include "gvdatabaseshutdown.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvmessagehandler.h"
#include "gvresult.h"
#include "gvsettings.h"
#include "gvupdatemark.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

class GVBackupPrivate
{
public:
    bool succeeded = false;
    QProcess* process = nullptr;
    GVBackupService* service = nullptr;  // the engine's own backup, for a database of this computer
    QPointer<GVBackupWaitDialog> dialog;  // none while the wait window tells the work
    QEventLoop* loop = nullptr;   // the wait without a box
    bool over = false;            // the work waited for there is over
    bool onServer = false;        // the work is on a server's database
    bool closedEarly = false;     // a successful backup ended before the dialog ran
    bool closeWhenDone = false;   // the caller tells the outcome: no "OK" to wait for
    QString restoreTarget;        // the database a restore replaces
    QString backupFile;           // the backup's name once complete
    QString backupPart;           // where gbak writes until the backup is complete
    int partLock = -1;            // holds backupPart as this program's while the backup runs
    QString writeFolder;          // where a backup run by gbak writes; empty for a restore
    bool outOfRoom = false;       // gbak stopped writing there for want of room
    std::function<QString()> nextName;  // the next free name, when a name taken by another will do
    QString restoreInto;          // where gbak writes: a scratch database or file beside the target
    QString restoreFile;          // the backup being restored
    std::function<GVResult(QSqlDatabase&)> restoreCheck;
};

namespace {
const char* const kCaption = "Gorvane";
const char* const kCreateFailed = "Nie udało się utworzyć pliku z bazą danych. Komunikat o błędzie: ";
const char* const kRestoreFailed = "Nie udało się odtworzyć pliku z bazą danych. Komunikat o błędzie: ";
const char* const kCheckConnection = "gvbackup-check";
const char* const kReleaseConnection = "gvbackup-release";

QPointer<QWidget>& waitWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// A second box over the window that tells the work would hide what that window says.
bool waitShownElsewhere()
{
    const QPointer<QWidget>& window = waitWindow();
    return window && window->isVisible();
}

QString& lastAutomaticBackup()
{
    static QString file;
    return file;
}

// Schema updates back the database up with gbak before their first change, and mark the database
// as being updated until the run is over. A failure says which of the two failed.
GVResult automaticBackup()
{
    GVResult marked = GVUpdateMark::prepare();
    if (marked) {
        GVBackup backup;
        backup.setCloseWhenDone(true);
        backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
        lastAutomaticBackup() = backup.succeeded() ? backup.backupFile() : QString();
        // The backup told the user why it failed.
        if (!backup.succeeded())
            return GVResult::failure(QStringLiteral("Nie udało się wykonać kopii zapasowej bazy danych przed jej "
                                                    "aktualizacją. Aktualizacja nie została wykonana; baza danych "
                                                    "pozostała bez zmian."));
        marked = GVUpdateMark::begin(backup.backupFile());
        // Without the mark a killed update could not be undone: no change is made.
        if (!marked)
            return GVResult::failure(QStringLiteral("Kopia zapasowa bazy danych została wykonana (plik ")
                                         + backup.backupFile() + QStringLiteral("), ale ") + marked.text()
                                         + QStringLiteral(". Aktualizacja nie została wykonana; baza danych "
                                                          "pozostała bez zmian."),
                                     marked.dbError());
        return GVResult();
    }
    return GVResult::failure(QStringLiteral("Nie udało się oznaczyć bazy danych jako aktualizowanej: ") + marked.text()
                                 + QStringLiteral(". Kopia zapasowa nie została wykonana, aktualizacja również; "
                                                  "baza danych pozostała bez zmian."),
                             marked.dbError());
}

// A failed update puts back the database its automatic backup saved.
bool restoreAutomaticBackup()
{
    const QString file = lastAutomaticBackup();
    const QString database = GVDbConnection::defaultDatabaseName();
    if (file.isEmpty() || database.isEmpty())
        return false;
    GVBackup backup;
    backup.setCloseWhenDone(true);
    backup.restoreBackup(file, database);
    return backup.succeeded();
}

[[maybe_unused]] const bool s_updaterBackup = (GVDatabaseUpdater::setDefaultBackupFunction(&automaticBackup),
                                               GVDatabaseUpdater::setDefaultRestoreFunction(&restoreAutomaticBackup),
                                               GVDatabaseUpdater::setDefaultRecoverFunctions(&GVUpdateMark::recover,
                                                                                             &GVUpdateMark::finish),
                                               GVDatabaseUpdater::setDefaultTakeFunction(&GVUpdateMark::take),
                                               true);

QSqlDatabase defaultDatabase()
{
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
}

void closeDefault()
{
    QSqlDatabase db = defaultDatabase();
    if (db.isValid())
        db.close();
}

GVResult openDefaultAgain()
{
    QSqlDatabase db = defaultDatabase();
    if (!db.isValid() || db.isOpen() || db.open())
        return GVResult();
    GV_TRACE(QStringLiteral("reopening failed: ") + db.lastError().text());
    return GVResult::failure(QStringLiteral("Nie udało się ponownie otworzyć bazy danych ") + db.databaseName()
                                 + QStringLiteral(": ") + GVBackup::failureReason(db.lastError().text()),
                             db.lastError().text());
}

// The application goes on with the database only when this worked, so a failure is told.
bool reopenDefault()
{
    const GVResult r = openDefaultAgain();
    if (!r)
        GVMessageHandler::critical(QString::fromUtf8(kCaption), r.text());
    return r.ok();
}

// The reason also goes to the trace: a box may be answered where nobody reads it.
void tellFailure(const char* what, const GVResult& r)
{
    GV_TRACE(QString::fromUtf8(what) + r.text());
    GVMessageHandler::critical(QString::fromUtf8(kCaption), QString::fromUtf8(what) + r.text());
}

// Test seam: the tests make the backup folder's file system lack what some lack (a FAT folder
// mounted through FUSE, a share without locks) by naming it, comma-separated, in
// GV_BACKUP_TEST_FS; the variable is unset for users, and then nothing changes:
//   "no-exclusive-rename": renameat2(RENAME_NOREPLACE) fails with EINVAL and link() with EPERM;
//   "slow-naming": giving a part its name takes a while after the check, as over a slow mount;
//   "no-part-lock": a part file cannot be locked (ENOLCK);
//   "no-folder-lock": the lock file of the backup folder cannot be locked (ENOLCK).
bool testFsLacks(const char* what)
{
    const QByteArray fs = qgetenv("GV_BACKUP_TEST_FS");
    return !fs.isEmpty() && fs.split(',').contains(QByteArray(what));
}

// The operating system's reason for a failed file operation, in Polish.
QString systemReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("brak miejsca na dysku");
    case EDQUOT:
        return QStringLiteral("przekroczony przydział miejsca na dysku");
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do pliku lub folderu");
    case EROFS:
        return QStringLiteral("dysk jest tylko do odczytu");
    case ENOENT:
        return QStringLiteral("plik lub folder nie istnieje");
    case EISDIR:
        return QStringLiteral("wskazano folder zamiast pliku");
    case EINVAL:
        return QStringLiteral("to nie jest zwykły plik");
    case EIO:
        return QStringLiteral("błąd odczytu lub zapisu pliku");
    default:
        return QStringLiteral("błąd systemu operacyjnego %1").arg(error);
    }
}

// Why a lock could not be taken, in Polish.
QString lockReason(int error)
{
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        return QStringLiteral("system plików nie obsługuje blokad plików");
    return systemReason(error);
}

// Whether path still names the file open as fd.
bool namesFile(const QByteArray& path, int fd)
{
    struct stat named = {};
    struct stat held = {};
    return ::lstat(path.constData(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev
           && named.st_ino == held.st_ino;
}

// Removes the part file held as lock, only while its name still names it: gbak removes what it
// wrote when it fails, and the name may be another program's backup by now.
void removeOwnPart(const QString& part, int lock)
{
    const QByteArray path = QFile::encodeName(part);
    if (lock >= 0 && namesFile(path, lock))
        ::unlink(path.constData());
}

enum class LeftOver { Gone, Held, Stays };

// A backup being written holds a lock on its part file from before the file has its name; a part
// file nobody holds was left by a program killed while writing it. Such a file is removed while
// this program holds it, and only while the name still names it: another program may have cleared
// it first and reserved the name for a backup of its own. Stays: *error says why.
LeftOver removeIfLeftOver(const QString& file, int* error = nullptr)
{
    int why = 0;
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    LeftOver result = LeftOver::Stays;
    if (fd < 0) {
        why = errno;
        result = why == ENOENT ? LeftOver::Gone : LeftOver::Stays;
    } else {
        struct stat held = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            why = errno;
            result = why == EWOULDBLOCK ? LeftOver::Held : LeftOver::Stays;
        } else if (!namesFile(path, fd)) {
            result = LeftOver::Gone;   // cleared by another program meanwhile
        } else if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            why = S_ISDIR(held.st_mode) ? EISDIR : EINVAL;
        } else if (::unlink(path.constData()) == 0) {
            result = LeftOver::Gone;
        } else {
            why = errno;
        }
        ::close(fd);
    }
    if (error)
        *error = why;
    return result;
}

// The lock file of a backup folder whose file system has neither an exclusive rename nor link().
// It stays, empty, for the next backup.
const char* const kFolderLock = ".gvbackup.lock";

// Locks the folder's lock file, waiting while another program holds it: the descriptor, or -1
// with errno set.
int lockFolder(const QByteArray& lockFile)
{
    // Read-only: another user's lock file is locked as well.
    const int fd = ::open(lockFile.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0 && testFsLacks("no-folder-lock")) {
        ::flock(fd, LOCK_UN);
        locked = -1;
        errno = ENOLCK;
    }
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Gives the file held as own the name part unless part exists, without replacing it.
// ENOENT: own was removed meanwhile (taken for a left-over by another program). *folderError:
// the folder's lock, needed and not taken.
int nameOwnPart(const QByteArray& own, const QByteArray& part, const QByteArray& folderLock, int* folderError)
{
    *folderError = 0;
    const bool exclusive = !testFsLacks("no-exclusive-rename");
    if (exclusive && ::renameat2(AT_FDCWD, own.constData(), AT_FDCWD, part.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = exclusive ? errno : EINVAL;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    // File systems without an exclusive rename (NFS) make a second name exclusively.
    if (exclusive && ::link(own.constData(), part.constData()) == 0) {
        ::unlink(own.constData());
        return 0;
    }
    error = exclusive ? errno : EPERM;
    if (error != EPERM && error != ENOTSUP && error != ENOSYS)
        return error;
    // Neither (a FAT folder mounted through FUSE): the check and the rename are one step only under
    // the folder's lock, which every program naming a part there takes. A part's name is freed
    // only by its holder or, once nobody holds it, by one clearing left-overs, which removes it
    // only while it still names the file it checked: neither needs the folder's lock.
    const int folder = lockFolder(folderLock);
    if (folder < 0) {
        *folderError = errno;
        return errno;
    }
    int result = 0;
    struct stat existing = {};
    if (::lstat(part.constData(), &existing) == 0) {
        result = EEXIST;
    } else if (errno != ENOENT) {
        result = errno;
    } else {
        if (testFsLacks("slow-naming"))
            QThread::msleep(50);
        if (::rename(own.constData(), part.constData()) != 0)
            result = errno;
    }
    ::close(folder);
    return result;
}

enum class Reservation { Held, Taken, Refused };

// Takes the part file of a new backup for this program: a file of a name of its own, locked, and
// only then named part, which fails while part exists. So no other program ever finds the part
// unheld: one clearing what killed programs left does not remove it, and one reserving the same
// name finds it Taken. A part a killed program left in the way is cleared. Refused, with *why,
// when the part cannot be made, locked or named: nothing may write a part other programs could
// take as well.
Reservation reservePart(const QString& part, int* lock, QString* why)
{
    static std::atomic<unsigned> serial{0};
    const QByteArray path = QFile::encodeName(part);
    const QString folder = QFileInfo(part).absolutePath();
    const QByteArray folderLock = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kFolderLock));
    const QString notLocked = QStringLiteral(" przed zapisem innych programów (");
    for (int tries = 0; tries < 20; ++tries) {
        const QByteArray own = path + '.' + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
        const int fd = ::open(own.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *why = QStringLiteral("nie można utworzyć pliku ") + part + QStringLiteral(" (") + systemReason(errno)
                   + QLatin1Char(')');
            return Reservation::Refused;
        }
        // Blocking: another program clearing left-overs may be looking at the file this moment.
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked == 0 && testFsLacks("no-part-lock")) {
            ::flock(fd, LOCK_UN);
            locked = -1;
            errno = ENOLCK;
        }
        int folderError = 0;
        const int named = locked == 0 ? nameOwnPart(own, path, folderLock, &folderError) : errno;
        if (named == 0) {
            *lock = fd;
            return Reservation::Held;
        }
        if (namesFile(own, fd))
            ::unlink(own.constData());
        ::close(fd);
        if (locked != 0) {
            *why = QStringLiteral("nie można zablokować pliku ") + part + notLocked + lockReason(named) + QLatin1Char(')');
            return Reservation::Refused;
        }
        if (folderError != 0) {
            *why = QStringLiteral("nie można zablokować folderu kopii zapasowych ") + folder + notLocked
                   + lockReason(folderError) + QLatin1Char(')');
            return Reservation::Refused;
        }
        if (named == ENOENT)
            continue;
        if (named != EEXIST) {
            *why = QStringLiteral("nie można utworzyć pliku ") + part + QStringLiteral(" (") + systemReason(named)
                   + QLatin1Char(')');
            return Reservation::Refused;
        }
        int error = 0;
        const LeftOver inTheWay = removeIfLeftOver(part, &error);
        if (inTheWay == LeftOver::Held)
            return Reservation::Taken;
        if (inTheWay == LeftOver::Stays) {
            *why = QStringLiteral("nie można otworzyć pliku kopii zapasowej ") + part + QStringLiteral(" (")
                   + systemReason(error) + QLatin1Char(')');
            return Reservation::Refused;
        }
    }
    *why = QStringLiteral("nie można zająć nazwy pliku ") + part
           + QStringLiteral(": zajmują ją wciąż inne programy zapisujące kopie zapasowe");
    return Reservation::Refused;
}

void releasePart(int* lock)
{
    if (*lock < 0)
        return;
    ::close(*lock);
    *lock = -1;
}

// "server:path" names a database on a server, whose file this process cannot reach.
bool isLocalDatabase(const QString& database)
{
    // A server may be named with its port ("host/3050:path").
    static const QRegularExpression hostPrefix(QStringLiteral("^[^/\\\\:]{2,}(/[^/\\\\:]+)?:"));
    return !hostPrefix.match(database).hasMatch();
}

GVResult prepareFolder(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return GVResult::failure(QStringLiteral("nie można utworzyć folderu kopii zapasowych ") + folder);
    if (!QFileInfo(folder).isWritable())
        return GVResult::failure(QStringLiteral("brak prawa zapisu do folderu kopii zapasowych ") + folder);
    return GVResult();
}

// gbak's files begin with the backup record and its format attribute (four bytes long).
GVResult checkBackupFile(const QString& path)
{
    QFile f(path);
    // The file made ready for gbak stays empty when gbak writes nothing.
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return GVResult::failure(QStringLiteral("program gbak nie utworzył pliku ") + path);
    const QByteArray head = f.read(3);
    if (head != QByteArray("\x00\x02\x04", 3))
        return GVResult::failure(QStringLiteral("plik ") + path + QStringLiteral(" nie jest kopią zapasową programu gbak"));
    return GVResult();
}

// Whether the file system of folder has no room left: less than a megabyte is too little for
// the next piece gbak writes.
bool outOfRoom(const QString& folder)
{
    struct statvfs fs = {};
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0
           && quint64(fs.f_bavail) * quint64(fs.f_frsize) < quint64(1024 * 1024);
}

// What gbak said, or at least how it ended: a failure box never comes without a reason.
QString gbakReason(QProcess* process)
{
    QString text = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    if (text.isEmpty())
        text = QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
    if (!text.isEmpty())
        return GVBackup::failureReason(text);
    if (process->exitStatus() != QProcess::NormalExit)
        return QStringLiteral("program gbak został przerwany");
    return QStringLiteral("program gbak zakończył się kodem %1").arg(process->exitCode());
}

// A restored file counts only when the engine can open it and read its catalogue, and it passes
// the caller's own check.
GVResult checkRestored(const QString& path, const std::function<GVResult(QSqlDatabase&)>& check)
{
    bool ok = false;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QString::fromLatin1(kCheckConnection));
        db.setDatabaseName(path);
        db.setUserName(GVDbConnection::adminUser());
        db.setPassword(GVDbConnection::adminPassword());
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (db.open()) {
            {
                // The query's transaction must end before the detach, or the file stays attached.
                QSqlQuery q(db);
                // Only a database of this application may replace the live one: it has the
                // table of applied updates and the users the next start logs in with.
                ok = q.exec(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in "
                                           "('GV_UPDATE_CONTROL', 'GV_USER') and rdb$view_blr is null"))
                     && q.next() && q.value(0).toInt() == 2;
                if (!ok)
                    error = q.lastError().isValid()
                                ? GVBackup::failureReason(q.lastError().text())
                                : QStringLiteral("kopia nie zawiera bazy danych tego programu");
            }
            if (ok && check) {
                const GVResult checked = check(db);
                ok = checked.ok();
                error = checked.text();
            }
            db.close();
        } else {
            GV_TRACE(QStringLiteral("restored file not opened: ") + db.lastError().text());
            error = QStringLiteral("nie można otworzyć odtworzonej bazy danych: ")
                    + GVBackup::failureReason(db.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kCheckConnection));
    return ok ? GVResult() : GVResult::failure(error, error);
}

// The engine holds an exclusive lock on a database file while it keeps the database.
bool fileReleased(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return free;
}

// The engine keeps a database whose connection closed with a list's query still open: its file
// would stay in use after the swap and the program would reopen the old data. Ending the
// program's other attachments from a connection of its own makes the engine let go of the file;
// it does so on a thread of its own, so the file is awaited.
GVResult releaseAttachments(const QString& database)
{
    bool released = fileReleased(database);
    if (!released) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QString::fromLatin1(kReleaseConnection));
            db.setDatabaseName(database);
            db.setUserName(GVDbConnection::adminUser());
            db.setPassword(GVDbConnection::adminPassword());
            if (db.open()) {
                {
                    QSqlQuery q(db);
                    if (!q.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id <> "
                                               "current_connection and mon$system_flag = 0")))
                        GV_TRACE(QStringLiteral("attachments kept: ") + q.lastError().text());
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QString::fromLatin1(kReleaseConnection));
        for (int tries = 0; tries < 200 && !released; ++tries) {
            QThread::msleep(50);
            released = fileReleased(database);
        }
    }
    if (released)
        return GVResult();
    return GVResult::failure(QStringLiteral("baza danych jest nadal otwarta w programie; zamknij listy i okna edycji "
                                            "i spróbuj ponownie"));
}

// Puts the restored file in place of the target; the target is back where it was on any failure.
GVResult swapIn(const QString& restored, const QString& target)
{
    if (!QFile::exists(target)) {
        if (QFile::rename(restored, target))
            return GVResult();
        return GVResult::failure(QStringLiteral("nie można zapisać pliku ") + target);
    }
    const QString previous = target + QStringLiteral(".before-restore");
    QFile::remove(previous);
    if (!QFile::rename(target, previous))
        return GVResult::failure(QStringLiteral("nie można zastąpić pliku ") + target);
    if (!QFile::rename(restored, target)) {
        QFile::rename(previous, target);
        return GVResult::failure(QStringLiteral("nie można zastąpić pliku ") + target);
    }
    QFile::remove(previous);
    return GVResult();
}
} // namespace

GVBackup::GVBackup() : QObject(nullptr), d(new GVBackupPrivate)
{
}

GVBackup::~GVBackup()
{
    releaseProcess();
    releasePart(&d->partLock);
    delete d->dialog;
}

void GVBackup::setRestoreCheck(std::function<GVResult(QSqlDatabase&)> check)
{
    d->restoreCheck = std::move(check);
}

bool GVBackup::succeeded() const
{
    return d->succeeded;
}

QString GVBackup::backupFile() const
{
    return d->backupFile;
}

QWidget* GVBackup::parentWidget()
{
    return GVMessageHandler::dialogParent();
}

QString GVBackup::backupFolder(bool nativeDefault)
{
    const QString def = nativeDefault ? QDir::toNativeSeparators(QStringLiteral("backups/"))
                                      : QStringLiteral("backups/");
    QString folder = GVSettings::readEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), def);
    // An emptied setting would otherwise put backups into the root folder.
    if (folder.isEmpty())
        folder = def;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

QString GVBackup::gbakProgram()
{
    const QString program = GVSettings::readEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), QStringLiteral("gbak"));
    return program.isEmpty() ? QStringLiteral("gbak") : program;
}

QString GVBackup::backupBase(const QString& openDatabase, const QString& name, const QString& path,
                             QString* database)
{
    const int cut = qMax(openDatabase.lastIndexOf(QLatin1Char('/')), openDatabase.lastIndexOf(QLatin1Char('\\')));
    const QString file = openDatabase.mid(cut + 1);
    const QString base = file.size() > 4 ? file.chopped(4) : QString();
    if (base == QLatin1String("gv")) {
        *database = QDir::toNativeSeparators(path);
        return name;
    }
    *database = openDatabase;
    return base;
}

int GVBackup::createBackup(bool automatic, const QString& name, const QString& path)
{
    const QString folder = backupFolder(true);
    QString database;
    const QString open = defaultDatabase().databaseName();
    const QString base = backupBase(open, name, path, &database);
    // The backup is of the database this program works on, whatever file lies where the caller
    // says; the caller's file only when no database is open.
    if (!open.isEmpty())
        database = open;
    const QString suffix = automatic ? QStringLiteral("_auto") : QString();
    const auto nameNow = [folder, base] {
        const QDateTime now = QDateTime::currentDateTime();
        return folder + base + QLatin1Char('_') + now.date().toString(Qt::ISODate) + QLatin1Char('_')
               + now.time().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
    };
    QString target;
    // gbak overwrites silently: never let a new backup replace one made in the same second,
    // which may be the very file about to be restored, nor one still being written. The next
    // second's name is free unless every program around makes backups into this folder.
    for (int tries = 0; tries < 100; ++tries) {
        target = nameNow();
        const QString file = target + suffix + QStringLiteral(".bak");
        if (!QFile::exists(file) && !QFile::exists(file + QStringLiteral(".part")))
            break;
        QThread::msleep(50);
    }
    if (!automatic) {
        const int answer = GVMessageHandler::handler()->show(
            GVMessageHandler::Warning, QStringLiteral("Kopie zapasowe"),
            QStringLiteral("Czy chcesz utworzyć kopię zapasową Twoich danych?\nZostanie zarchiwizowany plik: ")
                + database + QStringLiteral("\n jako plik: ") + target,
            QStringList() << QStringLiteral("Utwórz") << QStringLiteral("Anuluj"), 0, 1);
        if (answer != 0)
            return 0;
    }
    // Another program may take the name before this one does: the backup then takes the next free one.
    d->nextName = [nameNow, suffix] { return nameNow() + suffix; };
    const auto fixedName = qScopeGuard([this] { d->nextName = nullptr; });
    return doBackup(target + suffix, database);
}

int GVBackup::doBackup(const QString& name, const QString& database)
{
    d->succeeded = false;
    d->closedEarly = false;
    const QString file = name + QStringLiteral(".bak");
    const GVResult folder = prepareFolder(file);
    if (!folder) {
        tellFailure(kCreateFailed, folder);
        return 0;
    }
    removeLeftOverParts(QFileInfo(file).absolutePath());
    releasePart(&d->partLock);
    // gbak writes under a name the backup list does not offer; only a complete file gets the real one.
    QString chosen = name;
    for (int tries = 0;; ++tries) {
        d->backupFile = chosen + QStringLiteral(".bak");
        d->backupPart = d->backupFile + QStringLiteral(".part");
        GVResult available;
        QString refused;
        const Reservation reserved = reservePart(d->backupPart, &d->partLock, &refused);
        if (reserved == Reservation::Refused) {
            tellFailure(kCreateFailed, GVResult::failure(refused));
            return 0;
        }
        if (reserved == Reservation::Taken) {
            available = GVResult::failure(QStringLiteral("plik ") + d->backupPart
                                          + QStringLiteral(" jest właśnie zapisywany przez inną kopię zapasową"));
        } else if (d->nextName && QFile::exists(d->backupFile)) {
            // Finished by another program since the name was chosen.
            removeOwnPart(d->backupPart, d->partLock);
            releasePart(&d->partLock);
            available = GVResult::failure(QStringLiteral("plik ") + d->backupFile + QStringLiteral(" już istnieje"));
        }
        if (available)
            break;
        if (!d->nextName || tries >= 100) {
            tellFailure(kCreateFailed, available);
            return 0;
        }
        QThread::msleep(50);
        chosen = d->nextName();
    }
    const bool inEngine = useEngineService(database);
    d->onServer = !isLocalDatabase(database);
    // The engine's own service works beside open lists and edits, and so does gbak on a server;
    // only a gbak program reading a file of this computer needs the engine to let go of it, and
    // a server's database in single-user shutdown (the start's update) lets in one attachment.
    if (!inEngine
        && (isLocalDatabase(database) || GVDatabaseShutdown::mode() == GVDatabaseShutdown::Mode::Single))
        closeDefault();
    delete d->dialog;
    if (!waitShownElsewhere())
        d->dialog = new GVBackupWaitDialog(parentWidget());
    GVResult started;
    if (inEngine)
        startService(database, d->backupPart);
    else {
        d->writeFolder = QFileInfo(d->backupPart).absolutePath();
        started = startGbak(QStringList() << QStringLiteral("-B") << database << d->backupPart,
                            &GVBackup::creatingFinished);
        d->writeFolder.clear();
    }
    if (!started) {
        removeOwnPart(d->backupPart, d->partLock);
        releasePart(&d->partLock);
        delete d->dialog;
        reopenDefault();
        tellFailure(kCreateFailed, started);
        return 0;
    }
    const int result = waitForWork();
    delete d->dialog;
    return result;
}

void GVBackup::creatingFinished()
{
    bool ok = false;
    QString errors;
    if (!takeOutcome(&ok, &errors))
        return;
    if (ok) {
        // The part is this backup's only while it still names the file held: gbak may have
        // removed what it wrote, and another program may have taken the name since.
        GVResult complete = d->partLock >= 0 && namesFile(QFile::encodeName(d->backupPart), d->partLock)
                                ? checkBackupFile(d->backupPart)
                                : GVResult::failure(QStringLiteral("program gbak nie utworzył pliku ") + d->backupPart);
        if (complete && QFile::exists(d->backupFile))
            complete = GVResult::failure(QStringLiteral("plik ") + d->backupFile + QStringLiteral(" już istnieje"));
        if (complete && !QFile::rename(d->backupPart, d->backupFile))
            complete = GVResult::failure(QStringLiteral("nie można zapisać pliku ") + d->backupFile);
        if (!complete) {
            ok = false;
            errors = complete.text();
        }
    }
    if (!ok)
        removeOwnPart(d->backupPart, d->partLock);
    releasePart(&d->partLock);
    const bool reopened = reopenDefault();
    if (ok && reopened) {
        d->succeeded = true;
        workOver(QStringLiteral("Operacja tworzenia kopii zakończona pomyślnie"), true);
        return;
    }
    if (!ok)
        tellFailure(kCreateFailed, GVResult::failure(errors));
    workOver(QStringLiteral("Operacja tworzenia kopii zakończona niepowodzeniem"), d->closeWhenDone);
}

bool GVBackup::restoreBackup(const QString& file, const QString& database)
{
    d->succeeded = false;
    d->restoreTarget = database;
    d->restoreFile = file;
    d->onServer = !isLocalDatabase(database);
    // gbak leaves a half-written file behind on failure: never let it write over the live one.
    d->restoreInto = database + QStringLiteral(".restore-tmp");
    if (isLocalDatabase(database)) {
        QFile::remove(d->restoreInto);
    } else {
        // This process cannot reach a server's files: a scratch copy proves the backup first.
        GVDbConnection::dropDatabase(d->restoreInto);
    }
    // gbak writes a new scratch file, which the engine holding the live one does not lock: the
    // connection stays open until the proven copy is put in place. (gbak, unlike the engine's own
    // service, fails on a truncated backup instead of asking on the console for its next volume.)
    if (!isLocalDatabase(database))
        closeDefault();
    delete d->dialog;
    d->closedEarly = false;
    if (!waitShownElsewhere())
        d->dialog = new GVBackupWaitDialog(parentWidget());
    const GVResult started = startGbak(QStringList() << QStringLiteral("-C") << file << d->restoreInto,
                                       &GVBackup::restoringFinished);
    if (!started) {
        delete d->dialog;
        reopenDefault();
        tellFailure(kRestoreFailed, started);
        return false;
    }
    waitForWork();
    delete d->dialog;
    return true;
}

void GVBackup::restoringFinished()
{
    bool ok = false;
    QString errors;
    if (!takeOutcome(&ok, &errors))
        return;
    if (d->restoreInto != d->restoreTarget) {
        const bool local = isLocalDatabase(d->restoreTarget);
        if (ok) {
            GVResult placed = checkRestored(d->restoreInto, d->restoreCheck);
            if (placed && local) {
                closeDefault();
                placed = releaseAttachments(d->restoreTarget);
                if (placed)
                    placed = swapIn(d->restoreInto, d->restoreTarget);
            }
            if (!placed) {
                ok = false;
                errors = placed.text();
            }
        }
        if (!local) {
            GVDbConnection::dropDatabase(d->restoreInto);
            if (ok) {
                // A server renames no files for a client: the proven backup replaces the live database
                // with -REP, which the server refuses while another user is attached.
                d->restoreInto = d->restoreTarget;
                const GVResult started = startGbak(QStringList() << QStringLiteral("-REP") << d->restoreFile
                                                                 << d->restoreTarget,
                                                   &GVBackup::restoringFinished);
                if (started)
                    return;
                ok = false;
                errors = started.text();
            }
        } else if (!ok) {
            QFile::remove(d->restoreInto);
        }
    }
    const bool reopened = reopenDefault();
    if (ok) {
        d->succeeded = reopened;
        // The database in place now is not the one an interrupted update was changing: a mark of
        // that update says nothing about it.
        QFile::remove(GVUpdateMark::markFile(d->restoreTarget));
        workOver(QStringLiteral("Operacja przywracania kopii zakończona pomyślnie"), d->closeWhenDone);
        return;
    }
    if (errors.startsWith(QStringLiteral("baza danych jest używana przez innego użytkownika")))
        errors = QStringLiteral("baza danych jest używana przez innego użytkownika; odtworzenie kopii jest możliwe, "
                                "gdy wszyscy inni użytkownicy zakończą pracę z programem.");
    tellFailure(kRestoreFailed, GVResult::failure(errors));
    workOver(QStringLiteral("Operacja przywracania kopii zakończona niepowodzeniem"), d->closeWhenDone);
}

void GVBackup::selectBackup(const QString& symbol, const QString& target)
{
    backups dialog(parentWidget(), nullptr, true);
    dialog.setFilter(symbol, target);
    dialog.exec();
}

bool GVBackup::restoreFromList(const QString& symbol, const QString& target)
{
    backups dialog(parentWidget(), nullptr, true);
    dialog.setFilter(symbol, target);
    dialog.setCloseAfterRestore(true);
    return dialog.exec() == QDialog::Accepted;
}

void GVBackup::setCloseWhenDone(bool on)
{
    d->closeWhenDone = on;
}

QWidget* GVBackup::setWaitWindow(QWidget* window)
{
    QWidget* const previous = waitWindow();
    waitWindow() = window;
    return previous;
}

int GVBackup::waitForWork()
{
    // A backup by the engine's service may be over before the wait begins.
    if (d->closedEarly)
        return QDialog::Accepted;
    if (d->dialog)
        return d->dialog->exec();
    QEventLoop loop;
    d->loop = &loop;
    d->over = false;
    // Like the box's, ended early by a signal that ends the program.
    loop.exec();
    // A server's database is put back by gbak in place (-REP): stopped half-way, it leaves no
    // database. Its work is waited for to its end, as the update's statements are.
    while (!d->over && d->onServer)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    d->loop = nullptr;
    return d->over ? QDialog::Accepted : QDialog::Rejected;
}

void GVBackup::workOver(const QString& outcome, bool close)
{
    if (d->dialog) {
        d->dialog->finish(outcome);
        // The user reads the outcome and closes the box.
        if (!close)
            return;
        if (d->dialog->isVisible()) {
            d->dialog->accept();
            return;
        }
    }
    if (d->loop) {
        d->over = true;
        d->loop->quit();
    } else {
        d->closedEarly = true;
    }
}

// The administrator account reaches gbak through its environment, never its command line.
GVResult GVBackup::startGbak(const QStringList& arguments, void (GVBackup::*finished)())
{
    releaseProcess();
    d->process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), GVDbConnection::adminUser());
    const QString password = GVDbConnection::adminPassword();
    if (password.isEmpty())
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    d->process->setProcessEnvironment(env);
    d->outOfRoom = false;
    if (d->writeFolder.isEmpty()) {
        // gbak asks on its input for the next volume of a truncated backup; it must read end of file.
        d->process->setStandardInputFile(QProcess::nullDevice());
    } else {
        // Writing a backup, gbak stops where a write fails (a full disk above all) and asks on its
        // input for a next volume: it says so on its output, which is silent otherwise, before it
        // reads. The disk is looked at while gbak waits, before it removes what it wrote, and only
        // then is gbak given the end of its input, on which it gives up.
        QProcess* const process = d->process;
        const QString folder = d->writeFolder;
        connect(process, &QProcess::readyReadStandardOutput, this, [this, process, folder] {
            if (outOfRoom(folder))
                d->outOfRoom = true;
            process->closeWriteChannel();
        });
        connect(process, &QProcess::readyReadStandardError, process, &QProcess::closeWriteChannel);
    }
    // gbak ends with the program: a killed program must not leave it writing behind its back. In a
    // session of its own it has no terminal to ask the user on, out of the program's sight.
    const pid_t parent = getpid();
    d->process->setChildProcessModifier([parent]() {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    connect(d->process, &QProcess::finished, this, finished);
    const QString program = gbakProgram();
    GV_TRACE(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    d->process->start(program, arguments);
    if (d->process->waitForStarted())
        return GVResult();
    releaseProcess();
    return GVResult::failure(QStringLiteral("nie można uruchomić programu ") + program);
}

void GVBackup::startService(const QString& database, const QString& file)
{
    releaseProcess();
    d->service = new GVBackupService(this);
    connect(d->service, &GVBackupService::finished, this, &GVBackup::creatingFinished);
    GV_TRACE(QStringLiteral("engine backup: ") + database + QLatin1Char(' ') + file);
    d->service->startBackup(database, file);
}

bool GVBackup::takeOutcome(bool* ok, QString* reason)
{
    if (d->service) {
        // Its thread has ended or is about to.
        d->service->wait();
        const GVResult r = d->service->result();
        *ok = r.ok();
        if (!r.ok()) {
            GV_TRACE(QStringLiteral("engine service failed: ") + r.text());
            *reason = failureReason(r.text());
        }
        releaseProcess();
        return true;
    }
    if (!d->process)
        return false;
    *ok = d->process->exitStatus() == QProcess::NormalExit && d->process->exitCode() == 0;
    // In the words the engine's own backup uses for it.
    if (!*ok)
        *reason = d->outOfRoom ? failureReason(QStringLiteral("free disk space exhausted")) : gbakReason(d->process);
    releaseProcess();
    return true;
}

void GVBackup::releaseProcess()
{
    if (d->service) {
        d->service->disconnect(this);
        d->service->wait();
        d->service->deleteLater();
        d->service = nullptr;
    }
    if (!d->process)
        return;
    d->process->disconnect(this);
    if (d->process->state() != QProcess::NotRunning) {
        d->process->kill();
        d->process->waitForFinished(5000);
    }
    d->process->deleteLater();
    d->process = nullptr;
}

bool GVBackup::useEngineService(const QString& database)
{
    return isLocalDatabase(database)
           && GVSettings::readEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), QString()).isEmpty();
}

void GVBackup::removeLeftOverParts(const QString& folder)
{
    // With the files a backup locks before it names them its part.
    const QFileInfoList parts = QDir(folder).entryInfoList(QStringList() << QStringLiteral("*.bak.part")
                                                                         << QStringLiteral("*.bak.part.*"),
                                                           QDir::Files | QDir::Hidden);
    for (const QFileInfo& part : parts)
        removeIfLeftOver(part.absoluteFilePath());
}

QString GVBackup::failureReason(const QString& engineText)
{
    struct Known
    {
        const char* english;
        const char* polish;
    };
    // The first match names the cause; what the operating system added names the detail.
    static const Known causes[] = {
        {"already opened with engine instance", "baza danych jest otwarta przez inny program"},
        {"\"lock\" operation", "baza danych jest otwarta przez inny program"},
        {"user name and password are not defined", "nieprawidłowy użytkownik lub hasło administratora bazy danych"},
        {"login", "nieprawidłowy użytkownik lub hasło administratora bazy danych"},
        {"unavailable database", "baza danych jest niedostępna"},
        {"cannot open backup file", "nie można otworzyć pliku kopii zapasowej"},
        {"cannot open database file", "nie można otworzyć pliku bazy danych"},
        {"expected backup description record", "plik nie jest kopią zapasową bazy danych"},
        {"not a valid database", "plik nie jest bazą danych programu Firebird"},
        {"File size is less than expected", "plik nie jest bazą danych programu Firebird (jest za krótki)"},
        {"unsupported on-disk structure", "plik nie jest bazą danych obsługiwanej wersji programu Firebird"},
        {"unexpected end of file", "plik kopii zapasowej jest niekompletny"},
        // gbak's words for a backup that ends before its last record.
        {"Backup incomplete", "plik kopii zapasowej jest niekompletny"},
        {"unexpected I/O error while reading from backup file", "plik kopii zapasowej jest niekompletny lub uszkodzony"},
        {"already exists", "plik bazy danych już istnieje"},
        {"free disk space exhausted", "brak miejsca na dysku"},
        {"in use", "baza danych jest używana przez innego użytkownika"},
        {"database shutdown", "baza danych jest zamknięta przez administratora"},
        {"no permission", "brak uprawnień administratora bazy danych"},
        {"I/O error", "błąd odczytu lub zapisu pliku"},
        {"Error while trying to write", "błąd zapisu pliku"},
        {"write error", "błąd zapisu pliku"},
        {"read error", "błąd odczytu pliku"},
    };
    static const Known details[] = {
        {"No space left on device", "brak miejsca na dysku"},
        {"Disk quota exceeded", "przekroczony przydział miejsca na dysku"},
        {"Permission denied", "brak uprawnień do pliku lub folderu"},
        {"Read-only file system", "dysk jest tylko do odczytu"},
        {"No such file or directory", "plik lub folder nie istnieje"},
        {"File too large", "plik jest za duży"},
        {"Is a directory", "wskazano folder zamiast pliku"},
    };
    QString reason;
    for (const Known& k : causes) {
        if (engineText.contains(QLatin1String(k.english), Qt::CaseInsensitive)) {
            reason = QString::fromUtf8(k.polish);
            break;
        }
    }
    QString detail;
    for (const Known& k : details) {
        if (engineText.contains(QLatin1String(k.english), Qt::CaseInsensitive)) {
            detail = QString::fromUtf8(k.polish);
            break;
        }
    }
    if (reason.isEmpty() && detail.isEmpty())
        return QStringLiteral("program Firebird zgłosił nieznany błąd (szczegóły w dzienniku programu)");
    if (reason.isEmpty())
        return detail;
    return detail.isEmpty() ? reason : reason + QStringLiteral(" (") + detail + QLatin1Char(')');
}
