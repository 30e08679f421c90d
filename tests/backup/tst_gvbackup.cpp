/*
 * Tests making and restoring database backups: the names backups get, what the user is told, and
 * what is left on the disk when the work fails or the program is killed. init() gives each test an
 * empty backup folder and clears the shared settings and message boxes; cleanup() takes back
 * settings and environment variables even when a test stopped halfway. Contents are compared as
 * text rows read before and after, and a failure is judged by the message box, the wait dialog's
 * text and the files left. Shell scripts named in a setting stand in for a failing or slow gbak,
 * and an environment variable takes features away from the backup folder's file system. Tests that
 * need a second program close their own connection first, so that the child can open the database
 * file.
 */
#include "gvbackup.h"
#include "gvbackupwaitdialog.h"
#include "gvdbconnection.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "killedchild.h"
#include "waitdialoganswerer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Sorted by the key, so that two dumps of equal data are equal lists.
const char* const kRows = "SELECT ID, NAME, AMOUNT, PAID_ON, NOTE FROM GV_BK ORDER BY ID";

// One string for each row, its columns joined with '|'. NULL and an empty text look the same in
// it.
QStringList dump(const QString& sql = QString::fromLatin1(kRows), const QString& connection = QString())
{
    QStringList rows;
    QSqlQuery q(connection.isEmpty() ? QSqlDatabase::database() : QSqlDatabase::database(connection));
    if (!q.exec(sql)) {
        // A failed query yields a row of its own and not an empty list, so a comparison fails and
        // prints the reason.
        rows << QStringLiteral("ERROR ") + q.lastError().text();
        return rows;
    }
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << q.value(i).toString();
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

// The rows hold what a copy could spoil: Polish letters, an apostrophe, a negative amount, a BLOB,
// and NULLs beside an empty note. The tests count on three rows with the IDs 1 to 3.
bool fillSample(GVTestDatabase& db)
{
    return db.exec(QStringList()
                   << QStringLiteral("CREATE TABLE GV_BK (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                     "AMOUNT NUMERIC(15,2), PAID_ON DATE, NOTE BLOB SUB_TYPE 1, VERSION NUMERIC(15,2) DEFAULT 0)")
                   << QStringLiteral("INSERT INTO GV_BK (ID, NAME, AMOUNT, PAID_ON, NOTE) VALUES (1, 'Zażółć gęślą jaźń', 1234.56, '2005-04-04', 'długa notatka')")
                   << QStringLiteral("INSERT INTO GV_BK (ID, NAME, AMOUNT, PAID_ON, NOTE) VALUES (2, 'O''Brien', -0.01, '1999-12-31', NULL)")
                   << QStringLiteral("INSERT INTO GV_BK (ID, NAME, AMOUNT, PAID_ON, NOTE) VALUES (3, NULL, 0, NULL, '')"));
}

// The sample rows a backup holds: restored into a scratch database file in folder (on this
// computer also when the tests use the server: quicker there), read, dropped.
QStringList restoredRows(const QString& backupFile, const QString& folder)
{
    const QString name = folder + QStringLiteral("/restored.fdb");
    GVBackup restore;
    // The wait dialog must end by itself: twoProgramsInRounds() calls this with no
    // WaitDialogAnswerer about to press its button.
    restore.setCloseWhenDone(true);
    // Both are asked, because restoreBackup() returns true also for a restore that was begun and
    // then failed. Failures come back as a row, so the caller's comparison prints them.
    if (!restore.restoreBackup(backupFile, name) || !restore.succeeded())
        return QStringList() << QStringLiteral("RESTORE FAILED ") + GVMessageBox::last().text;
    const QString connection = QStringLiteral("restored");
    QStringList rows;
    {
        // The handle lives in this block alone: QSqlDatabase::removeDatabase() below must find no
        // copy of it in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connection);
        db.setDatabaseName(name);
        db.setUserName(GVDbConnection::adminUser());
        db.setPassword(GVDbConnection::adminPassword());
        rows = db.open() ? dump(QString::fromLatin1(kRows), connection)
                         : QStringList() << QStringLiteral("OPEN FAILED ") + db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    QString error;
    // The next call with the same folder restores under the same file name, so the file has to go.
    // A failed drop adds a row and spoils the caller's comparison.
    if (!GVDbConnection::dropDatabase(name, &error))
        rows << QStringLiteral("DROP FAILED ") + error;
    return rows;
}

// What the backup folder's file system is made to lack (the backup code's test seam).
const char* const kTestFs = "GV_BACKUP_TEST_FS";
// A FAT folder mounted through FUSE: neither an exclusive rename nor link(), and naming is slow.
const char* const kNoExclusiveNames = "no-exclusive-rename,slow-naming";

QString fakeGbak()
{
    return GVTestEnv::sourceDir() + QStringLiteral("/tests/backup/fakegbak.sh");
}

// A gbak stand-in made of the given shell lines; gbak's output file is its third argument.
QString scriptedGbak(const QString& folder, const QString& body)
{
    // One name for each folder: a second call replaces the first script.
    const QString path = folder + QStringLiteral("/scripted-gbak.sh");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
// Counts the wait boxes shown.
class WaitBoxesShown : public QObject
{
public:
    // Installed on the application, the filter sees the events of all widgets, so it finds a box
    // that is created and destroyed inside the backup call.
    WaitBoxesShown() { qApp->installEventFilter(this); }
    ~WaitBoxesShown() override { qApp->removeEventFilter(this); }

    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<GVBackupWaitDialog*>(watched))
            ++shown;
        // False lets the event go on to its receiver: the filter only counts.
        return false;
    }
};
} // namespace

class tst_GVBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backupBase_data();
    void backupBase();
    void backupFolder_data();
    void backupFolder();
    void roundTrip();
    void automaticBackupName();
    void backupsInTheSameSecond_data();
    void backupsInTheSameSecond();
    void nameTakenMeanwhile_data();
    void nameTakenMeanwhile();
    void twoProgramsInTheSameSecond();
    void twoProgramsWithoutExclusiveNames();
    void unguardedBackupRefused_data();
    void unguardedBackupRefused();
    void fullDisk_data();
    void fullDisk();
    void declinedBackupDoesNothing();
    void defaultFileStandsForCallers_data();
    void defaultFileStandsForCallers();
    void backupFailure_data();
    void backupFailure();
    void passwordOnlyInEnvironment();
    void badRestoreKeepsLiveDatabase_data();
    void badRestoreKeepsLiveDatabase();
    void restoreRefusedWhileAnotherUserAttached();
    void waitDialogHoldsUntilFinished();
    void waitWindowTellsTheWork_data();
    void waitWindowTellsTheWork();
    void backupWithListOpen_data();
    void backupWithListOpen();
    void engineBackupFailure_data();
    void engineBackupFailure();
    void failureReason_data();
    void failureReason();
    void killDuringBackup_data();
    void killDuringBackup();

private:
    // Not a slot, or Qt Test would run it as a test. Two tests call it, with and without exclusive
    // names.
    void twoProgramsInRounds(const QByteArray& testFs);

    // Made afresh by init() and deleted, with all the backups in it, by cleanup().
    QTemporaryDir* m_folder = nullptr;
};

void tst_GVBackup::init()
{
    m_folder = new QTemporaryDir(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), m_folder->path());
    // Without this setting the backup chooses its own writer: the engine's service for a file on
    // this computer, gbak for a server.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"));
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_GVBackup::cleanup()
{
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"));
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that follow and the programs they start.
    qunsetenv("GV_FAKE_GBAK_LOG");
    qunsetenv("GV_BACKUP_TEST_FS");
    delete m_folder;
    m_folder = nullptr;
}

// A database file called gv.gdb gets the base name and the path its caller gives. Any other
// database keeps its own path, and its file name without the extension becomes the base.
void tst_GVBackup::backupBase_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("database");
    // With "data" and "db/data.gdb" from the caller, /srv/app/db/gv.gdb gives the base "data" and
    // the database "db/data.gdb". The next row expects the same of a path with backslashes.
    QTest::newRow("default file stands for the caller's") << "/srv/app/db/gv.gdb" << "data" << "db/data.gdb";
    QTest::newRow("windows default file") << "C:\\app\\db\\gv.gdb" << "data" << "db/data.gdb";
    // Host, drive and folder are cut off for the base, "baza", but stay in the database's path.
    QTest::newRow("server database kept") << "localhost:C:\\firma\\baza.fdb" << "baza" << "localhost:C:\\firma\\baza.fdb";
    QTest::newRow("plain file kept") << "/tmp/x/test.fdb" << "test" << "/tmp/x/test.fdb";
    QTest::newRow("no folder") << "baza.fdb" << "baza" << "baza.fdb";
    // The whole name has to be gv: gvx.gdb is a database of its own.
    QTest::newRow("gv inside a longer name") << "/db/gvx.gdb" << "gvx" << "/db/gvx.gdb";
}

void tst_GVBackup::backupBase()
{
    QFETCH(QString, open);
    QFETCH(QString, base);
    QFETCH(QString, database);
    QString db;
    // The base is the return value; the database comes back through the last argument.
    QCOMPARE(GVBackup::backupBase(open, QStringLiteral("data"), QStringLiteral("db/data.gdb"), &db), base);
    QCOMPARE(db, database);
}

void tst_GVBackup::backupFolder_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder");
    QTest::newRow("unset") << QString() << "backups/";
    // A path without a closing separator gets a '/', a Windows path too. One that ends in either
    // kind of slash is left as it is.
    QTest::newRow("no separator") << "D:\\kopie" << "D:\\kopie/";
    QTest::newRow("backslash kept") << "D:\\kopie\\" << "D:\\kopie\\";
    QTest::newRow("slash kept") << "/var/kopie/" << "/var/kopie/";
    QTest::newRow("emptied setting") << "" << "backups/";
}

void tst_GVBackup::backupFolder()
{
    QFETCH(QString, setting);
    QFETCH(QString, folder);
    // Null and empty differ here: a null setting removes the entry, while the row "emptied
    // setting" writes it without text.
    if (setting.isNull())
        GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    else
        GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), setting);
    // The folder is the same whichever value the argument has.
    QCOMPARE(GVBackup::backupFolder(true), folder);
    QCOMPARE(GVBackup::backupFolder(false), folder);
}

// Backs up, changes the data, restores and compares, then writes again and makes a second backup
// to show that the database can still be used in full.
void tst_GVBackup::roundTrip()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    const QStringList before = dump();
    QCOMPARE(before.size(), 3);

    WaitDialogAnswerer user;
    GVBackup backup;
    const QString name = m_folder->path() + QStringLiteral("/round");
    backup.doBackup(name, db.path());
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QVERIFY(QFile::exists(name + QStringLiteral(".bak")));
    // The engine's own service, or gbak on a server, works beside the open connection.
    QVERIFY(user.openWhileBusy);
    QVERIFY(!user.closedWhileBusy);
    QVERIFY(user.texts.isEmpty());           // a successful backup closes its dialog itself
    QCOMPARE(dump(), before);                // the connection works again

    // One row deleted, one changed and one added: a restore that merely put missing rows back, or
    // left new ones in place, would not match the first dump.
    QVERIFY(db.exec(QStringList() << QStringLiteral("DELETE FROM GV_BK WHERE ID = 1")
                                  << QStringLiteral("UPDATE GV_BK SET NAME = 'zmieniony' WHERE ID = 2")
                                  << QStringLiteral("INSERT INTO GV_BK (ID, NAME) VALUES (9, 'nowy')")));
    QVERIFY(dump() != before);

    // Cleared so that the next check speaks of the restore alone: the backup had already set it.
    user.openWhileBusy = false;
    QVERIFY(backup.restoreBackup(name + QStringLiteral(".bak"), db.path()));
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(user.texts, QStringList() << QStringLiteral("Operacja przywracania kopii zakończona pomyślnie"));
    // On this computer the connection stays open during the restore. With a server it has to be
    // closed, because a server replaces a database only when no connection uses it.
    QCOMPARE(user.openWhileBusy, !GVTestDatabase::useServer());
    QVERIFY(!user.closedWhileBusy);
    QCOMPARE(dump(), before);
    // A write as well as the read above: the restored database must accept changes.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_BK (ID, NAME) VALUES (10, 'po przywróceniu')")));
    // The three restored rows and the one just added.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_BK")).toInt(), 4);
    // Nothing of the restore keeps the file attached: the next backup works.
    backup.doBackup(name + QStringLiteral("-after"), db.path());
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QVERIFY(GVMessageBox::history().isEmpty());
    // The restore leaves no working file of its own beside the database.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList() << QStringLiteral("test.fdb"));
}

void tst_GVBackup::automaticBackupName()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // A folder that does not exist yet is made.
    const QString folder = m_folder->path() + QStringLiteral("/new/deeper");
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder);
    WaitDialogAnswerer user;
    GVBackup backup;
    // The caller says "data", but the open file is test.fdb and not gv.gdb, so the backup's name
    // begins with "test_", as backupBase() decides.
    QCOMPARE(backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb")), int(QDialog::Accepted));
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The base, the date, the time to the second, and the mark of an automatic backup, as in
    // test_2005-04-04_13-05-59_auto.bak.
    const QRegularExpression pattern(QStringLiteral("^test_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_auto\\.bak$"));
    QVERIFY2(pattern.match(files.first()).hasMatch(), qPrintable(files.first()));
    QVERIFY(GVMessageBox::history().isEmpty());
    // The connection still answers after the backup.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_USER")).toInt(), 0);
}

void tst_GVBackup::backupsInTheSameSecond_data()
{
    QTest::addColumn<bool>("othersWriting");
    QTest::addColumn<QByteArray>("testFs");
    // One after the other, the second within the second of the first.
    QTest::newRow("this program twice") << false << QByteArray();
    // Another program (another user of the same installation) is writing backups of the same
    // name, this second's and the next one's, into the same folder.
    QTest::newRow("another program writing") << true << QByteArray();
    // The same into a folder whose file system has neither an exclusive rename nor link().
    QTest::newRow("this program twice, no exclusive names") << false << QByteArray(kNoExclusiveNames);
    // The hardest case: the next free name has to be found among files other programs hold, and
    // without a file system call that takes a name in one step.
    QTest::newRow("another program writing, no exclusive names") << true << QByteArray(kNoExclusiveNames);
}

// Every backup made in the same second as another gets a name of its own: none overwrites, writes
// into or removes another, and each is whole.
void tst_GVBackup::backupsInTheSameSecond()
{
    QFETCH(bool, othersWriting);
    QFETCH(QByteArray, testFs);
    if (!testFs.isEmpty() && GVTestDatabase::useServer())
        QSKIP("names are taken the same way whatever writes the backup: the run on this computer shows it");
    qputenv(kTestFs, testFs);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    const QDir folder(m_folder->path());
    // A part file as another program holds it. The lock belongs to the open descriptor, so fd has
    // to stay open for as long as the file must look busy.
    struct Other
    {
        QString path;
        int fd = -1;
    };
    QList<Other> others;
    // Runs also when a failed check leaves the test early. Closing a descriptor gives up its lock.
    const auto release = qScopeGuard([&others] {
        for (const Other& o : std::as_const(others))
            ::close(o.fd);
    });
    const QByteArray othersBytes("another program's backup, half written");
    if (othersWriting) {
        const QDateTime now = QDateTime::currentDateTime();
        // The backup starts a moment after the clock was read and may fall into the next second,
        // so both names are taken: at 13:05:59 also the one of 13:06:00.
        for (int second = 0; second < 2; ++second) {
            const QDateTime at = now.addSecs(second);
            Other o;
            // This must be the very name the backup would choose, or nothing would stand in its
            // way and the test would prove nothing.
            o.path = folder.filePath(QStringLiteral("test_") + at.date().toString(Qt::ISODate) + QLatin1Char('_')
                                     + at.time().toString(QStringLiteral("HH-mm-ss")) + QStringLiteral("_auto.bak.part"));
            // Held the way a program writing a backup holds it: open and locked.
            o.fd = ::open(QFile::encodeName(o.path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY2(o.fd >= 0, qPrintable(o.path));
            QCOMPARE(::flock(o.fd, LOCK_EX | LOCK_NB), 0);
            QCOMPARE(::write(o.fd, othersBytes.constData(), size_t(othersBytes.size())), othersBytes.size());
            others << o;
        }
    }
    WaitDialogAnswerer user;
    QStringList made;
    QMap<QString, QByteArray> digests;
    for (int i = 0; i < 2; ++i) {
        GVBackup backup;
        backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
        QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
        // The final names must differ even when both backups begin within one second.
        QVERIFY(!made.contains(backup.backupFile()));
        made << backup.backupFile();
        QFile f(backup.backupFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Taken at once after each backup: if the second one wrote into the first one's file, the
        // digest compared below would no longer match.
        digests.insert(backup.backupFile(), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    for (const Other& o : std::as_const(others)) {
        // flock() only warns programs that ask for the lock themselves, so this plain read works
        // while the file is still held.
        QFile f(o.path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(o.path + QStringLiteral(" was removed")));
        QCOMPARE(f.readAll(), othersBytes);
    }
    // Each file as it was written, and each a whole backup: both restore the data.
    for (const QString& file : std::as_const(made)) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), digests.value(file));
        // Emptied before each restore, so that the three rows counted can have come only from this
        // file.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_BK")));
        GVBackup restore;
        restore.setCloseWhenDone(true);
        QVERIFY(restore.restoreBackup(file, db.path()));
        QVERIFY2(restore.succeeded(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(dump().size(), 3);
    }
}

// sameName tells whether the backup ends up under the name the user was shown. It does only when
// the file in its way belongs to nobody any more.
void tst_GVBackup::nameTakenMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("sameName");
    QTest::addColumn<QByteArray>("testFs");
    // Another program took the name while the user was asked: this backup takes the next free one.
    QTest::newRow("another program's backup being written") << "written" << false << QByteArray();
    QTest::newRow("another program's backup finished") << "finished" << false << QByteArray();
    // A program killed while it wrote a backup of that name left its part file: it is cleared.
    QTest::newRow("left by a killed program") << "left over" << true << QByteArray();
    // The same in a folder whose file system has neither an exclusive rename nor link().
    QTest::newRow("being written, no exclusive names") << "written" << false << QByteArray(kNoExclusiveNames);
    QTest::newRow("finished, no exclusive names") << "finished" << false << QByteArray(kNoExclusiveNames);
    QTest::newRow("left over, no exclusive names") << "left over" << true << QByteArray(kNoExclusiveNames);
}

// The name offered to the user is taken by the time the backup starts.
void tst_GVBackup::nameTakenMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, sameName);
    QFETCH(QByteArray, testFs);
    if (!testFs.isEmpty() && GVTestDatabase::useServer())
        QSKIP("names are taken the same way whatever writes the backup: the run on this computer shows it");
    qputenv(kTestFs, testFs);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    const QStringList rows = dump();
    const QByteArray othersBytes("another program's backup");
    QString offered;
    QString othersFile;
    int held = -1;
    // The responder uses the test's local variables by reference. This guard is declared after
    // them and so runs before they go, whichever way the test ends.
    const auto release = qScopeGuard([&held] {
        GVMessageBox::setResponder(nullptr);
        if (held >= 0)
            ::close(held);
    });
    // Called for each message box in place of a user. This puts its work exactly between the
    // moment the name is offered and the moment the backup takes it. It returns -1 for boxes it
    // does not answer.
    GVMessageBox::setResponder([&](const GVMessageBox::Record& r) {
        if (r.caption != QLatin1String("Kopie zapasowe"))
            return -1;
        // The offered name stands after this label and has no extension yet: with /x/test_1 shown,
        // a finished backup is /x/test_1.bak and one being written /x/test_1.bak.part.
        offered = r.text.section(QStringLiteral("\n jako plik: "), 1);
        othersFile = offered + (meanwhile == QLatin1String("finished") ? QStringLiteral(".bak")
                                                                       : QStringLiteral(".bak.part"));
        // O_EXCL makes the call fail if the file is there already, so the test cannot take over a
        // file the backup made itself.
        const int fd = ::open(QFile::encodeName(othersFile).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, othersBytes.constData(), size_t(othersBytes.size())) != othersBytes.size())
            return -1;
        // Held the way a program writing a backup holds it.
        if (meanwhile == QLatin1String("written") && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            held = fd;
        else
            ::close(fd);
        // The first button, "Utwórz". Only for "written" is the file still open and locked by now;
        // for "left over" it is closed, just as the system closes the files of a killed program
        // and drops their locks.
        return 0;
    });
    WaitDialogAnswerer user;
    GVBackup backup;
    QCOMPARE(backup.createBackup(false, QStringLiteral("data"), QStringLiteral("db/data.gdb")), int(QDialog::Accepted));
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QVERIFY(!offered.isEmpty());
    QCOMPARE(backup.backupFile() == offered + QStringLiteral(".bak"), sameName);
    // The question alone: taking another name is neither asked about nor reported.
    QCOMPARE(GVMessageBox::history().size(), 1);
    // The other program's file stays as it wrote it; nothing else but this backup is left.
    QStringList expected = QStringList() << QFileInfo(backup.backupFile()).fileName();
    // With the same name the file in the way was a dead program's part file, which has been
    // cleared, so the new backup is all there is.
    if (!sameName) {
        QFile f(othersFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), othersBytes);
        expected << QFileInfo(othersFile).fileName();
    }
    // Which name comes first depends on the one the backup took, so the list is put in the order
    // entryList() returns.
    expected.sort();
    QCOMPARE(QDir(m_folder->path()).entryList(QStringList() << QStringLiteral("*.bak*"), QDir::Files | QDir::Hidden,
                                              QDir::Name),
             expected);
    QTemporaryDir scratch(GVTestEnv::tempPath() + QStringLiteral("/scratch-XXXXXX"));
    QCOMPARE(restoredRows(backup.backupFile(), scratch.path()), rows);
}

// Two programs back up databases of one file name (test.fdb, each in a folder of its own, with rows
// of their own) into one folder, told to begin in the same instant, round after round: every backup
// is made, each holds its own program's database, and no part file stays.
void tst_GVBackup::twoProgramsInTheSameSecond()
{
    twoProgramsInRounds(QByteArray());
}

// The same into a folder whose file system has neither an exclusive rename nor link() (a FAT
// folder mounted through FUSE), where checking that a name is free and taking it are two steps.
void tst_GVBackup::twoProgramsWithoutExclusiveNames()
{
    if (GVTestDatabase::useServer())
        QSKIP("names are taken the same way whatever writes the backup; twoProgramsInTheSameSecond runs gbak on the "
              "server");
    twoProgramsInRounds(QByteArray(kNoExclusiveNames));
}

// In each round both children say they are ready, both get a line, and both name the file they
// made, which is then restored and compared. The round's number in every line keeps a late answer
// from passing for that of the next round.
void tst_GVBackup::twoProgramsInRounds(const QByteArray& testFs)
{
    const int rounds = 20;
    GVTestDatabase first;
    QVERIFY2(first.isValid(), qPrintable(first.error()));
    QVERIFY(fillSample(first));
    // Row 3 tells the two databases apart, so a backup holding the other program's data is
    // noticed.
    QVERIFY(first.exec(QStringLiteral("UPDATE GV_BK SET NAME = 'pierwsza firma' WHERE ID = 3")));
    const QStringList firstRows = dump();
    GVTestDatabase second;
    QVERIFY2(second.isValid(), qPrintable(second.error()));
    QVERIFY(fillSample(second));
    QVERIFY(second.exec(QStringLiteral("UPDATE GV_BK SET NAME = 'druga firma' WHERE ID = 3")));
    const QStringList secondRows = dump();
    // Backups are named after the database file, so only equal file names make the two programs
    // want the same backup name.
    QCOMPARE(QFileInfo(first.file()).fileName(), QFileInfo(second.file()).fileName());
    // The children open these files themselves, so this process has to let go of them first.
    GVDbConnection::closeDefault();
    QVERIFY(KilledChild::fileFree(first.file()));
    QVERIFY(KilledChild::fileFree(second.file()));

    QTemporaryDir scratch(GVTestEnv::tempPath() + QStringLiteral("/scratch-XXXXXX"));
    const QString databases[2] = {first.path(), second.path()};
    const QStringList rows[2] = {firstRows, secondRows};
    KilledChild programs[2];
    // The limits on the file system go to the children alone: the restores done in this process
    // run without them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!testFs.isEmpty())
        environment.insert(QString::fromLatin1(kTestFs), QString::fromLatin1(testFs));
    for (KilledChild& program : programs)
        program.setEnvironment(environment);
    for (int i = 0; i < 2; ++i)
        QVERIFY(programs[i].start(
            {QStringLiteral("backups"), databases[i], m_folder->path(), QString::number(rounds)}));
    const QDir folder(m_folder->path());
    QSet<QString> made;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray number = QByteArray::number(round);
        // Both have to be waiting before either is told to go, or one would be well ahead and the
        // names would seldom clash.
        for (KilledChild& program : programs)
            QVERIFY2(program.waitForLine("ready " + number), program.report().constData());
        for (KilledChild& program : programs)
            QVERIFY(program.writeLine("go"));
        QString files[2];
        for (int i = 0; i < 2; ++i) {
            // Returns the rest of the line after the given beginning: "round 3 made /x/a.bak"
            // gives "made /x/a.bak".
            const QByteArray said = programs[i].waitForLineStarting("round " + number + ' ');
            QVERIFY2(said.startsWith("made "), (said + " / " + programs[i].report()).constData());
            // Skips the five characters of "made ", which leaves the path.
            files[i] = QString::fromLocal8Bit(said.mid(5));
        }
        for (int i = 0; i < 2; ++i) {
            // The set covers all rounds so far, so an older backup that was overwritten in a later
            // round is found too.
            QVERIFY2(!made.contains(files[i]), qPrintable(files[i]));
            made.insert(files[i]);
            QCOMPARE(restoredRows(files[i], scratch.path()), rows[i]);
        }
        // Checked while both programs are still running, at the end of every round: no part file
        // may wait for a later backup to clear it.
        QCOMPARE(folder.entryList(QStringList() << QStringLiteral("*.part*"), QDir::Files | QDir::Hidden),
                 QStringList());
    }
    for (KilledChild& program : programs)
        QVERIFY2(program.waitForExit(60000), program.report().constData());
    // Two programs with 20 rounds each make 40 files; fewer would mean that one was replaced or
    // removed.
    QCOMPARE(folder.entryList(QStringList() << QStringLiteral("*.bak*"), QDir::Files | QDir::Hidden).size(), 2 * rounds);
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
}

void tst_GVBackup::unguardedBackupRefused_data()
{
    QTest::addColumn<QByteArray>("testFs");
    QTest::addColumn<bool>("lockIsFolder");   // a folder stands where the folder's lock file goes
    QTest::addColumn<QString>("message");     // <part>: the backup's part file, <folder>: its folder
    QTest::newRow("part file cannot be locked")
        << QByteArray("no-part-lock") << false
        << "nie można zablokować pliku <part> przed zapisem innych programów (system plików nie obsługuje blokad "
           "plików)";
    // Without exclusive names a part is named under the folder's lock.
    QTest::newRow("folder cannot be locked")
        << QByteArray("no-exclusive-rename,no-folder-lock") << false
        << "nie można zablokować folderu kopii zapasowych <folder> przed zapisem innych programów (system plików nie "
           "obsługuje blokad plików)";
    // Here the file system can lock files, but a folder stands where the lock file should be, so
    // opening that file already fails.
    QTest::newRow("folder's lock file cannot be opened")
        << QByteArray("no-exclusive-rename") << true
        << "nie można zablokować folderu kopii zapasowych <folder> przed zapisem innych programów (wskazano folder "
           "zamiast pliku)";
}

// A backup that cannot keep other programs from its part file writes nothing and says why.
void tst_GVBackup::unguardedBackupRefused()
{
    QFETCH(QByteArray, testFs);
    QFETCH(bool, lockIsFolder);
    QFETCH(QString, message);
    if (GVTestDatabase::useServer())
        QSKIP("refused before the engine or gbak is chosen: the run on this computer shows it");
    qputenv(kTestFs, testFs);
    // The lock file's name in the backup folder; a folder of that name cannot be opened for
    // writing.
    if (lockIsFolder)
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("/.gvbackup.lock")));
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    WaitDialogAnswerer user;
    GVBackup backup;
    // Zero and not QDialog::Accepted, because the backup is refused before any wait dialog opens.
    QCOMPARE(backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb")), 0);
    QVERIFY(!backup.succeeded());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Gorvane"));
    // backupFile() tells the name that was tried even after a refusal. The whole message can so be
    // compared, although the name holds the time of the attempt.
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Nie udało się utworzyć pliku z bazą danych. Komunikat o błędzie: ")
                 + QString(message)
                       .replace(QStringLiteral("<part>"), backup.backupFile() + QStringLiteral(".part"))
                       .replace(QStringLiteral("<folder>"), m_folder->path()));
    QVERIFY2(backup.backupFile().startsWith(m_folder->path() + QStringLiteral("/test_")), qPrintable(backup.backupFile()));
    QVERIFY(user.texts.isEmpty());
    // The pattern needs ".bak", so it takes in part files but not .gvbackup.lock, which may stay.
    QVERIFY(QDir(m_folder->path()).entryList(QStringList() << QStringLiteral("*.bak*"), QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QSqlDatabase::database().isOpen());
}

void tst_GVBackup::fullDisk_data()
{
    QTest::addColumn<QString>("program");
    // On the "server" label both are gbak's, which writes a server's backups on this computer.
    QTest::newRow("the engine's own backup") << "-";
    QTest::newRow("a gbak program") << "gbak";
}

// A backup into a folder on a full disk says so, whoever writes it, and leaves nothing there. The
// program runs in a mount namespace of its own, where a small file system is the backup folder.
void tst_GVBackup::fullDisk()
{
    QFETCH(QString, program);
    if (program != QLatin1String("-") && GVTestDatabase::useServer())
        QSKIP("a server's database is backed up by gbak in the first row already");
    // An ordinary empty folder for this process. The small file system is mounted on it only
    // inside the child's namespace.
    const QString mountPoint = m_folder->path() + QStringLiteral("/full");
    QVERIFY(QDir().mkpath(mountPoint));
    // Root needs just a mount namespace; others also need -r, which maps them to root in a user
    // namespace and so allows the mount. In sh -c the first argument after the script is $0, here
    // the mount point, and the rest, "$@", is the program the shell turns into.
    const QStringList privateMount = QStringList()
                                     << (::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"))
                                     << QStringLiteral("sh") << QStringLiteral("-c")
                                     << QStringLiteral("mount -t tmpfs -o size=256k gvfull \"$0\" && exec \"$@\"")
                                     << mountPoint;
    {
        // Runs "true" in the same setting first: where the system forbids such namespaces the test
        // is skipped and does not fail.
        KilledChild probe;
        QVERIFY(probe.start(QStringLiteral("unshare"), QStringList(privateMount) << QStringLiteral("true")));
        if (!probe.waitForExit())
            QSKIP(QByteArray("no small file system of a private mount namespace here: " + probe.report()).constData());
    }
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    // A backup of a megabyte (gbak packs repeated characters: the text is random).
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_BULK (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(1000))")));
    // Twenty UUIDs of 36 characters make 720 in each row, and 1500 rows make 1,080,000, well over
    // the 256 KB of the small file system even before the other tables.
    QVERIFY(db.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE T VARCHAR(1000); "
                                   "BEGIN WHILE (I < 1500) DO BEGIN T = ''; J = 0; WHILE (J < 20) DO BEGIN "
                                   "T = T || UUID_TO_CHAR(GEN_UUID()); J = J + 1; END "
                                   "INSERT INTO GV_BULK (ID, TXT) VALUES (:I, :T); I = I + 1; END END")));
    // The child has to open the database file itself.
    GVDbConnection::closeDefault();
    QVERIFY(KilledChild::fileFree(db.file()));

    KilledChild child;
    QVERIFY(child.start(QStringLiteral("unshare"), QStringList(privateMount)
                                                        << QStringLiteral(GV_SAFETY_CHILD) << QStringLiteral("backup")
                                                        << db.path() << mountPoint + QStringLiteral("/full") << program));
    QVERIFY2(child.waitForLine("backing up"), child.report().constData());
    const QByteArray said = child.waitForLineStarting("message ");
    // Null means that the line never came; the report then tells how the child ended.
    QVERIFY2(!said.isNull(), child.report().constData());
    QCOMPARE(QString::fromLocal8Bit(said),
             QStringLiteral("Nie udało się utworzyć pliku z bazą danych. Komunikat o błędzie: brak miejsca na dysku"));
    // No names after "left": the folder is empty. The child has to list it, because this process
    // cannot see into the child's file system.
    QCOMPARE(child.waitForLineStarting("left "), QByteArray());
    QVERIFY2(child.waitForLine("failed"), child.report().constData());
    // The result is left aside, since the child is expected to end with code 1, which the next
    // check looks for.
    child.waitForExit();
    QVERIFY2(child.report().startsWith("exit code 1;"), child.report().constData());
}

void tst_GVBackup::declinedBackupDoesNothing()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVMessageBox::enqueueAnswer(QStringLiteral("Anuluj"));
    GVBackup backup;
    // Zero, as for a backup that never began: after "Anuluj" nothing is written and no wait dialog
    // opens.
    QCOMPARE(backup.createBackup(false, QStringLiteral("data"), QStringLiteral("db/data.gdb")), 0);
    QVERIFY(!backup.succeeded());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Kopie zapasowe"));
    // Only the beginning is compared, because the rest of the file name is the time.
    QVERIFY(GVMessageBox::last().text.startsWith(
        QStringLiteral("Czy chcesz utworzyć kopię zapasową Twoich danych?\nZostanie zarchiwizowany plik: ") + db.path()
        + QStringLiteral("\n jako plik: ") + m_folder->path() + QStringLiteral("/test_")));
    QCOMPARE(GVMessageBox::last().buttons, QStringList() << QStringLiteral("Utwórz") << QStringLiteral("Anuluj"));
    QVERIFY(QDir(m_folder->path()).isEmpty());
    // The second argument keeps the call from opening the connection; by default it would open a
    // closed one and the check would prove nothing.
    QVERIFY(QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen());
}

void tst_GVBackup::defaultFileStandsForCallers_data()
{
    QTest::addColumn<bool>("callerFileExists");
    // The open database is backed up even when a file lies where the caller points.
    QTest::newRow("caller's file exists: the open one") << true;
    QTest::newRow("missing caller's file: the open one") << false;
}

void tst_GVBackup::defaultFileStandsForCallers()
{
    QFETCH(bool, callerFileExists);
    // This file name is what makes the caller's base name count, see backupBase(); the file copied
    // must still be the open one.
    const QString gv = m_folder->path() + QStringLiteral("/gv.gdb");
    const QString caller = m_folder->path() + QStringLiteral("/data.gdb");
    QString error;
    QVERIFY2(GVDbConnection::createDatabase(gv, &error), qPrintable(error));
    if (callerFileExists)
        QVERIFY2(GVDbConnection::createDatabase(caller, &error), qPrintable(error));
    QVERIFY2(GVDbConnection::openDefault(gv, &error), qPrintable(error));
    const QString log = m_folder->path() + QStringLiteral("/gbak.log");
    qputenv("GV_FAKE_GBAK_LOG", log.toLocal8Bit());
    GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), fakeGbak());
    {
        WaitDialogAnswerer user;
        GVBackup backup;
        backup.createBackup(true, QStringLiteral("data"), caller);
    }
    GVDbConnection::closeDefault();
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The first line of the log holds the arguments of the one backup made here.
    const QString args = QString::fromUtf8(f.readLine()).trimmed();
    // gbak gets the open database, gv.gdb, even if the caller's data.gdb exists, while the
    // backup's name begins with the caller's base, "data_".
    const QString prefix = QStringLiteral("ARGS:-B ") + gv + QLatin1Char(' ')
                           + m_folder->path() + QStringLiteral("/data_");
    QVERIFY2(args.startsWith(prefix), qPrintable(args));
    // gbak writes to the part file, never straight to the final name, so a broken backup cannot
    // pass for a whole one.
    QVERIFY2(args.endsWith(QStringLiteral("_auto.bak.part")), qPrintable(args));
}

void tst_GVBackup::backupFailure_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // True where a program was started and the wait dialog opened, which then tells of the failure
    // as well.
    QTest::addColumn<bool>("waits");
    QTest::newRow("gbak fails") << fakeGbak() << QString() << "baza danych jest niedostępna" << true;
    QTest::newRow("gbak missing") << "/nonexistent/gbak" << QString()
                                  << "nie można uruchomić programu /nonexistent/gbak" << false;
    QTest::newRow("folder cannot be made") << QString() << "/plik/kopie"
                                           << "nie można utworzyć folderu kopii zapasowych" << false;
    // Scripted stand-ins (a "script:" program): success claimed without a usable file, or no reason given.
    QTest::newRow("exit 0, no file") << "script:exit 0" << QString() << "program gbak nie utworzył pliku" << true;
    // Exit code 0 is not enough: the file has to be there and has to look like a backup.
    QTest::newRow("exit 0, not a backup") << "script:echo junk > \"$3\"; exit 0" << QString()
                                          << "nie jest kopią zapasową programu gbak" << true;
    QTest::newRow("fails without a word") << "script:exit 3" << QString() << "program gbak zakończył się kodem 3" << true;
    // Begins a file and then kills itself, so a half-written part file is there to be cleaned up.
    QTest::newRow("killed while writing") << "script:printf '\\000\\002\\004part' > \"$3\"; kill -9 $$" << QString()
                                          << "program gbak został przerwany" << true;
}

void tst_GVBackup::backupFailure()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QFETCH(bool, waits);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    const QStringList before = dump();
    // Drops the seven characters of "script:" and keeps the shell lines.
    if (program.startsWith(QLatin1String("script:")))
        program = scriptedGbak(m_folder->path(), program.mid(7));
    if (!program.isEmpty())
        GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), program);
    if (!folder.isEmpty()) {
        // A regular file where a folder should be.
        QFile blocker(m_folder->path() + QStringLiteral("/plik"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), m_folder->path() + folder);
    }

    WaitDialogAnswerer user;
    GVBackup backup;
    backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    QVERIFY(!backup.succeeded());
    // Exactly one box, so that the user is not told of the same failure twice.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Gorvane"));
    QVERIFY2(GVMessageBox::last().text.startsWith(
                 QStringLiteral("Nie udało się utworzyć pliku z bazą danych. Komunikat o błędzie: ")),
             qPrintable(GVMessageBox::last().text));
    QVERIFY2(GVMessageBox::last().text.contains(message), qPrintable(GVMessageBox::last().text));
    // A failure before any program was started has no wait dialog, so the message box alone tells
    // of it.
    QCOMPARE(user.texts, waits ? QStringList() << QStringLiteral("Operacja tworzenia kopii zakończona niepowodzeniem")
                               : QStringList());
    QCOMPARE(dump(), before);
    // Nothing is left under a backup name, nor half-written under any other.
    QVERIFY(QDir(m_folder->path()).entryList(QStringList() << QStringLiteral("*.bak*"), QDir::Files).isEmpty());
}

void tst_GVBackup::passwordOnlyInEnvironment()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QString log = m_folder->path() + QStringLiteral("/gbak.log");
    qputenv("GV_FAKE_GBAK_LOG", log.toLocal8Bit());
    GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), fakeGbak());
    // Values unlike any login in use, so that finding them in the log shows the settings were
    // passed on.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"), QStringLiteral("ADMIN"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"), QStringLiteral("s3kret-hasło"));
    WaitDialogAnswerer user;
    GVBackup backup;
    backup.doBackup(m_folder->path() + QStringLiteral("/x"), db.path());
    backup.restoreBackup(m_folder->path() + QStringLiteral("/x.bak"), db.path());
    // Taken back before the first check: cleanup() does not remove these two, and a failed check
    // would leave the wrong login to the tests that follow.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DB_ADMIN_USER"));
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DB_ADMIN_PASSWORD"));

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString seen = QString::fromUtf8(f.readAll());
    // -C is gbak's restore, so the log covers this direction too and not just the backup.
    QVERIFY2(seen.contains(QStringLiteral("ARGS:-C ") + m_folder->path() + QStringLiteral("/x.bak ")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("ISC_USER:ADMIN\n")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("ISC_PASSWORD:s3kret-hasło\n")), qPrintable(seen));
    // The one place is the ISC_PASSWORD line. It must not stand among the arguments, which other
    // users of the computer can see in the list of processes.
    QCOMPARE(seen.count(QStringLiteral("s3kret")), 1);
    QCOMPARE(GVMessageBox::history().size(), 2);
    // Neither may the boxes that report the failures show it.
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        QVERIFY(!r.text.contains(QStringLiteral("s3kret")));
}

// Whatever is wrong with the file or the program, the rows present before the restore must be
// there after it, and no working file may stay beside the database.
void tst_GVBackup::badRestoreKeepsLiveDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");   // the reason the box must give, where it is known
    QTest::newRow("truncated backup") << "truncated" << "plik kopii zapasowej jest niekompletny";
    QTest::newRow("not a backup") << "text" << "plik nie jest kopią zapasową bazy danych";
    QTest::newRow("missing file") << "missing" << QString();
    QTest::newRow("gbak fails") << "fake" << QString();
    QTest::newRow("backup of an unrelated database") << "foreign" << QString();
}

void tst_GVBackup::badRestoreKeepsLiveDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    const QString file = m_folder->path() + QStringLiteral("/bad.bak");
    WaitDialogAnswerer user;
    GVBackup backup;
    if (kind == QLatin1String("truncated")) {
        // Adds a row for every table in the engine's catalogue, so there is more data in the file
        // when it is cut in half.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_BK (ID, NAME) SELECT 100 + ID, RDB$RELATION_NAME FROM "
                                       "(SELECT ROW_NUMBER() OVER () AS ID, RDB$RELATION_NAME FROM RDB$RELATIONS)")));
        backup.doBackup(m_folder->path() + QStringLiteral("/bad"), db.path());
        QVERIFY(backup.succeeded());
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("to nie jest kopia\n");
    } else if (kind == QLatin1String("foreign")) {
        const QString other = m_folder->path() + QStringLiteral("/other.fdb");
        QString error;
        QVERIFY2(GVDbConnection::createDatabase(other, &error), qPrintable(error));
        // This file is whole, unlike the truncated one: it has to be turned down because of the
        // database it holds.
        backup.doBackup(m_folder->path() + QStringLiteral("/bad"), other);
        QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
        QVERIFY(QFile::exists(file));
    } else if (kind == QLatin1String("fake")) {
        // For "missing" there is no branch: the file is simply never made.
        GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), fakeGbak());
    }
    // Changed after the backup, so that live rows which were kept can be told from rows which were
    // restored.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_BK WHERE ID = 2")));
    const QStringList live = dump();

    // True means that the restore was taken up; how it ended is for succeeded() to say.
    QVERIFY(backup.restoreBackup(file, db.path()));
    QVERIFY(!backup.succeeded());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Gorvane"));
    QVERIFY(GVMessageBox::last().text.startsWith(
        QStringLiteral("Nie udało się odtworzyć pliku z bazą danych. Komunikat o błędzie: ")));
    // The reason is the user's own language, never the engine's English.
    QVERIFY2(!GVMessageBox::last().text.contains(QLatin1String("error"), Qt::CaseInsensitive),
             qPrintable(GVMessageBox::last().text));
    // Rows without a known cause pass here, because every text contains an empty one.
    QVERIFY2(GVMessageBox::last().text.contains(cause), qPrintable(GVMessageBox::last().text));
    QCOMPARE(user.texts.size(), 1);
    QCOMPARE(user.texts.last(), QStringLiteral("Operacja przywracania kopii zakończona niepowodzeniem"));
    // Shows two things: the rows are untouched and the connection works after the failure.
    QCOMPARE(dump(), live);
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList() << QStringLiteral("test.fdb"));
}

// A server replaces a database only when nobody uses it: the other user's session goes on.
void tst_GVBackup::restoreRefusedWhileAnotherUserAttached()
{
    if (!GVTestDatabase::useServer())
        QSKIP("another process attached to the database is a server's case (the \"server\" label)");
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    WaitDialogAnswerer user;
    GVBackup backup;
    const QString name = m_folder->path() + QStringLiteral("/inuse");
    backup.doBackup(name, db.path());
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    // A second connection of this process plays the other user.
    QSqlDatabase other = db.openSecond(QStringLiteral("other"));
    QVERIFY(other.isOpen());
    QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_BK WHERE ID = 2")));
    const QStringList live = dump();

    // Taken up, then refused by the server because of the second connection; the default
    // connection must work again afterwards, as the dump below shows.
    QVERIFY(backup.restoreBackup(name + QStringLiteral(".bak"), db.path()));
    QVERIFY(!backup.succeeded());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY2(GVMessageBox::last().text.startsWith(
                 QStringLiteral("Nie udało się odtworzyć pliku z bazą danych. Komunikat o błędzie: baza danych jest "
                                "używana przez innego użytkownika")),
             qPrintable(GVMessageBox::last().text));
    QCOMPARE(user.texts.last(), QStringLiteral("Operacja przywracania kopii zakończona niepowodzeniem"));
    QCOMPARE(dump(), live);
    QSqlQuery q(other);
    // The other session goes on as if nothing had happened: of three rows, the one deleted above
    // is missing, which leaves two.
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_BK")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
}

void tst_GVBackup::waitWindowTellsTheWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("windowShown");
    // What the user reads in the wait box.
    QTest::addColumn<QStringList>("boxTexts");
    // With the window shown no box opens at all, so there is no text to read even when the work
    // fails.
    QTest::newRow("backup beside the shown window") << "backup" << false << true << QStringList();
    QTest::newRow("failed backup beside the shown window") << "backup" << true << true << QStringList();
    QTest::newRow("restore beside the shown window") << "restore" << false << true << QStringList();
    QTest::newRow("failed restore beside the shown window") << "restore" << true << true << QStringList();
    // Here the box does open, but a backup that succeeds closes it by itself, so no closing text
    // is recorded.
    QTest::newRow("backup, the window hidden") << "backup" << false << false << QStringList();
    QTest::newRow("failed restore, the window hidden")
        << "restore" << true << false << QStringList{QStringLiteral("Operacja przywracania kopii zakończona niepowodzeniem")};
}

// While a window tells the user of the work (the start's update window does), a backup or a
// restore shows no wait box over it and ends by itself, also when it fails, which is told as
// always; while that window is hidden, the work waits in its box as it does without one.
void tst_GVBackup::waitWindowTellsTheWork()
{
    QFETCH(QString, work);
    QFETCH(bool, fails);
    QFETCH(bool, windowShown);
    QFETCH(QStringList, boxTexts);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    const QStringList before = dump();
    const QString name = m_folder->path() + QStringLiteral("/told");
    WaitDialogAnswerer user;
    if (work == QLatin1String("restore")) {
        GVBackup first;
        first.doBackup(name, db.path());
        QVERIFY2(first.succeeded(), qPrintable(GVMessageBox::last().text));
        QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_BK WHERE ID = 2")));
    }
    if (fails)
        GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), fakeGbak());
    const QStringList live = dump();
    GVMessageBox::clearHistory();

    // Never shown in the rows with a hidden window, yet registered all the same: its being visible
    // is what must decide.
    QWidget window;
    if (windowShown)
        window.show();
    // The call hands back the window set before, which is put back at the end.
    QWidget* const previous = GVBackup::setWaitWindow(&window);
    // Declared after the window and so run before the window is destroyed; otherwise GVBackup
    // would keep a pointer to a dead widget.
    const auto unset = qScopeGuard([previous] { GVBackup::setWaitWindow(previous); });
    WaitBoxesShown boxes;
    GVBackup backup;
    if (work == QLatin1String("backup"))
        backup.doBackup(name + QStringLiteral("-2"), db.path());
    else
        QVERIFY(backup.restoreBackup(name + QStringLiteral(".bak"), db.path()));

    QCOMPARE(backup.succeeded(), !fails);
    // The one box of the hidden rows belongs to the work tested: counting starts only after the
    // first backup.
    QCOMPARE(boxes.shown, windowShown ? 0 : 1);
    QCOMPARE(user.texts, boxTexts);
    // The message box appears in either case. The window replaces the wait box, not the report of
    // a failure.
    QCOMPARE(GVMessageBox::history().size(), fails ? 1 : 0);
    // Only a restore that succeeded brings row 2 back; in the other cases the rows are those read
    // just before the work.
    QCOMPARE(dump(), work == QLatin1String("restore") && !fails ? before : live);
    QCOMPARE(QFile::exists(name + QStringLiteral("-2.bak")), work == QLatin1String("backup") && !fails);
}

void tst_GVBackup::waitDialogHoldsUntilFinished()
{
    GVBackupWaitDialog dialog;
    dialog.show();
    QVERIFY(!dialog.okButton()->isEnabled());
    QCOMPARE(dialog.text(), QStringLiteral("Proszę czekać"));
    // reject() is what the Escape key calls and close() what the window's button does; until
    // finish() neither may close the dialog, since the work is still going on.
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.close());
    dialog.finish(QStringLiteral("gotowe"));
    // finish() gives the user the button back but does not close the dialog, so the result can be
    // read.
    QVERIFY(dialog.okButton()->isEnabled());
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_GVBackup::backupWithListOpen_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<bool>("listOpenAtRestore");
    // A list keeps its select open while it shows rows; an edit window keeps its transaction.
    QTest::newRow("list open") << false << false;
    QTest::newRow("list open, edit pending") << true << false;
    QTest::newRow("list still open at the restore") << false << true;
}

void tst_GVBackup::backupWithListOpen()
{
    QFETCH(bool, inTransaction);
    QFETCH(bool, listOpenAtRestore);
    if (listOpenAtRestore && GVTestDatabase::useServer())
        QSKIP("a server replaces a database only when no connection uses it: the list must close first");
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    // These rows get IDs from 101 upwards; all of them are deleted again before the restore, which
    // has to bring them back.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_BK (ID, NAME) SELECT 100 + ID, RDB$RELATION_NAME FROM "
                                   "(SELECT ROW_NUMBER() OVER () AS ID, RDB$RELATION_NAME FROM RDB$RELATIONS)")));
    const QStringList before = dump();
    // Kept by pointer so that the list can be closed in the middle of the test, before the
    // restore, in the rows that ask for it.
    auto list = std::make_unique<GVSqlSelectCursor>(QStringLiteral("SELECT ID, NAME FROM GV_BK ORDER BY ID"));
    QVERIFY(list->select(QString()));
    QVERIFY(list->next());
    QSqlDatabase connection = QSqlDatabase::database();
    if (inTransaction) {
        // Left open across the backup: the changed name is not committed until the backup is done.
        QVERIFY(connection.transaction());
        QSqlQuery edit(connection);
        QVERIFY(edit.exec(QStringLiteral("UPDATE GV_BK SET NAME = 'w edycji' WHERE ID = 1")));
    }

    WaitDialogAnswerer user;
    GVBackup backup;
    const QString name = m_folder->path() + QStringLiteral("/open");
    backup.doBackup(name, db.path());
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QVERIFY(GVMessageBox::history().isEmpty());
    QVERIFY(QFile::exists(name + QStringLiteral(".bak")));
    // The list reads on and the pending edit is still the user's to save.
    QVERIFY(list->next());
    // Row 1 was read before the backup, so the cursor has to go on at row 2 and not start again.
    QCOMPARE(list->value(0).toInt(), 2);
    if (inTransaction) {
        // Saved after the backup was made, so the restore below must bring back the old name of
        // row 1.
        QVERIFY(connection.commit());
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_BK WHERE ID = 1")).toString(),
                 QStringLiteral("w edycji"));
    }
    if (!listOpenAtRestore)
        list.reset();

    QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_BK WHERE ID > 100")));
    // Makes sure that there is something to restore, or the last comparison would hold without any
    // restore.
    QVERIFY(dump() != before);
    QVERIFY(backup.restoreBackup(name + QStringLiteral(".bak"), db.path()));
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    QVERIFY(GVMessageBox::history().isEmpty());
    // The copy holds what was saved when it was made, not the edit still pending then.
    QCOMPARE(dump(), before);
    QVERIFY(QSqlDatabase::database().isOpen());
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList() << QStringLiteral("test.fdb"));
}

void tst_GVBackup::engineBackupFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("started");   // the engine got to work: the wait dialog tells the end
    // Refused before the engine starts: nothing could keep other programs from that file.
    QTest::newRow("backup file is a folder") << "folder"
                                             << "nie można otworzyć pliku kopii zapasowej <name>.bak.part (wskazano "
                                                "folder zamiast pliku)"
                                             << false;
    // The engine itself finds out that the file is not there, so the wait dialog is open by then
    // and tells of the failure.
    QTest::newRow("database file missing") << "missing" << "plik lub folder nie istnieje" << true;
}

// The engine's own failures reach the user in Polish with the reason; nothing half-written stays.
void tst_GVBackup::engineBackupFailure()
{
    if (GVTestDatabase::useServer())
        QSKIP("the engine's own service backs up files of this computer");
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, started);
    GVTestDatabase db;
    // The open test database is not the one backed up in the row "missing"; it has to stay open
    // through the failure.
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QString name = m_folder->path() + QStringLiteral("/bad");
    QString database = db.path();
    // Puts a folder where the part file has to go; the other row names a database file that does
    // not exist.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(name + QStringLiteral(".bak.part")));
    else
        database = m_folder->path() + QStringLiteral("/missing.fdb");

    WaitDialogAnswerer user;
    GVBackup backup;
    backup.doBackup(name, database);
    QVERIFY(!backup.succeeded());
    QCOMPARE(GVMessageBox::history().size(), 1);
    const QString text = GVMessageBox::last().text;
    QVERIFY2(text.startsWith(QStringLiteral("Nie udało się utworzyć pliku z bazą danych. Komunikat o błędzie: ")),
             qPrintable(text));
    // The part file's path is known only now, so the data row holds <name> in its place.
    QVERIFY2(text.contains(QString(message).replace(QStringLiteral("<name>"), name)), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(text));
    QCOMPARE(user.texts, started ? QStringList() << QStringLiteral("Operacja tworzenia kopii zakończona niepowodzeniem")
                                 : QStringList());
    QVERIFY(!QFile::exists(name + QStringLiteral(".bak")));
    QVERIFY(QSqlDatabase::database().isOpen());
}

void tst_GVBackup::failureReason_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    // Two lines could be matched here. The more telling one, that the file is open elsewhere, wins
    // over the general I/O error.
    QTest::newRow("file held by another program")
        << "gbak: ERROR:I/O error during \"lock\" operation for file \"/x/gv.gdb\"\n"
           "gbak: ERROR:    Database already opened with engine instance, incompatible with current"
        << "baza danych jest otwarta przez inny program";
    // The kind of failure comes first, and the system's own reason, from the last line, follows in
    // brackets.
    QTest::newRow("disk full")
        << "gbak: ERROR:I/O error during \"write\" operation for file \"/x/a.bak\"\n"
           "gbak: ERROR:    Error while trying to write to file\ngbak: ERROR:    No space left on device"
        << "błąd odczytu lub zapisu pliku (brak miejsca na dysku)";
    // The engine's message says it all, so no bracket follows.
    QTest::newRow("disk full, the engine's words") << "free disk space exhausted\nExiting before completion due to errors"
                                                   << "brak miejsca na dysku";
    QTest::newRow("no folder") << "cannot open backup file /nie/ma/a.bak\nExiting before completion due to errors"
                               << "nie można otworzyć pliku kopii zapasowej";
    QTest::newRow("not a backup") << "expected backup description record\nExiting before completion due to errors"
                                  << "plik nie jest kopią zapasową bazy danych";
    QTest::newRow("wrong password")
        << "Your user name and password are not defined. Ask your database administrator to set up a Firebird login."
        << "nieprawidłowy użytkownik lub hasło administratora bazy danych";
    // The first line is not known, so the system's reason stands alone and without brackets.
    QTest::newRow("only the system's detail") << "something odd\nPermission denied"
                                              << "brak uprawnień do pliku lub folderu";
    // Text that matches nothing never reaches the user in English: a general sentence points to
    // the program's log.
    QTest::newRow("nothing known") << "gbak: ERROR:internal gds software consistency check"
                                   << "program Firebird zgłosił nieznany błąd (szczegóły w dzienniku programu)";
}

void tst_GVBackup::failureReason()
{
    QFETCH(QString, english);
    QFETCH(QString, polish);
    QCOMPARE(GVBackup::failureReason(english), polish);
}

void tst_GVBackup::killDuringBackup_data()
{
    QTest::addColumn<bool>("external");
    QTest::addColumn<bool>("sameName");   // the next backup has the name of the one killed
    QTest::newRow("the engine's own backup") << false << false;
    QTest::newRow("a gbak program") << true << false;
    QTest::newRow("the engine's own backup, the next of the same name") << false << true;
}

// A program killed while it writes a backup leaves no gbak writing on and no half-written file
// after its next backup, which is whole; the database is sound.
void tst_GVBackup::killDuringBackup()
{
    if (GVTestDatabase::useServer())
        QSKIP("the program killed holds an embedded database");
    QFETCH(bool, external);
    QFETCH(bool, sameName);
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(fillSample(db));
    // Enough rows for the backup to take a while.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_BULK (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(2000))")));
    // 60,000 rows of 1,500 characters are about 90 MB, which gives the test time to kill the
    // backup while it is being written.
    QVERIFY(db.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 60000) DO BEGIN "
                                   "INSERT INTO GV_BULK (ID, TXT) VALUES (:I, LPAD(:I, 1500, 'x')); I = I + 1; END END")));
    const QStringList before = dump();
    const QString pidFile = m_folder->path() + QStringLiteral("/gbak.pid");
    QString program = QStringLiteral("-");
    if (external)
        program = scriptedGbak(m_folder->path(), QStringLiteral("echo $$ > '") + pidFile
                                                     + QStringLiteral("'\nprintf '\\000\\002\\004part' > \"$3\"\n"
                                                                      "exec sleep 60"));
    // The child opens the file itself, so this process has to close it first.
    GVDbConnection::closeDefault();
    QVERIFY(KilledChild::fileFree(db.file()));

    qint64 gbakPid = 0;
    {
        KilledChild child;
        QVERIFY(child.start({QStringLiteral("backup"), db.path(), m_folder->path() + QStringLiteral("/killed"), program}));
        QVERIFY2(child.waitForLine("backing up"), child.output().constData());
        const QString part = m_folder->path() + QStringLiteral("/killed.bak.part");
        // Waits until the part file has some bytes, and for the script until its number is noted,
        // so that the kill falls in the middle of the writing.
        QVERIFY2(child.waitUntil([&] { return QFileInfo(part).size() > 0 && (!external || QFile::exists(pidFile)); }),
                 child.output().constData());
        // A child that had already finished would leave nothing to interrupt, and the checks below
        // would be about something else.
        QVERIFY2(child.isRunning(), child.output().constData());
        if (external) {
            QFile f(pidFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            gbakPid = f.readAll().trimmed().toLongLong();
            QVERIFY(gbakPid > 0);
        }
        child.killHard();
    }
    if (external) {
        // gbak ends with the program that started it.
        const auto alive = [gbakPid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(gbakPid));
            // No such file under /proc means that the process is gone.
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray line = stat.readAll();
            // The line reads "pid (name) state ...", and the name may itself hold a bracket, so
            // the last one is looked for; the state stands two characters after it. 'Z' is a
            // process that has ended and only waits to be collected.
            return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
        };
        // The end of gbak may come a little after that of its parent, so it gets up to five
        // seconds.
        const QDeadlineTimer deadline(5000);
        while (alive() && !deadline.hasExpired())
            QTest::qWait(20);
        const bool left = alive();
        // Ended before the check fails, or the stray process would outlive the test.
        if (left)
            ::kill(pid_t(gbakPid), SIGKILL);
        QVERIFY2(!left, "gbak still runs after the program was killed");
    }
    // The kill leaves the part file behind, while the final name is still free: a backup gets it
    // only once it is complete.
    QVERIFY(QFile::exists(m_folder->path() + QStringLiteral("/killed.bak.part")));
    QVERIFY(!QFile::exists(m_folder->path() + QStringLiteral("/killed.bak")));
    QVERIFY(KilledChild::fileFree(db.file()));
    // An empty answer means that the engine's check found nothing wrong in the database the killed
    // program had open.
    const QString check = KilledChild::validate(db.file());
    QVERIFY2(check.isEmpty(), qPrintable(check));

    // The next backup works and leaves no half-written file behind.
    QString error;
    QVERIFY2(GVDbConnection::openDefault(db.path(), &error), qPrintable(error));
    QCOMPARE(dump(), before);
    WaitDialogAnswerer user;
    GVBackup backup;
    const QString next = sameName ? QStringLiteral("killed") : QStringLiteral("next");
    backup.doBackup(m_folder->path() + QLatin1Char('/') + next, db.path());
    QVERIFY2(backup.succeeded(), qPrintable(GVMessageBox::last().text));
    // A single file: the part file of the killed program is cleared by the next backup, also when
    // that one has another name.
    QCOMPARE(QDir(m_folder->path()).entryList(QStringList() << QStringLiteral("*.bak*"), QDir::Files),
             QStringList() << next + QStringLiteral(".bak"));
    // Written into a file of its own, not over what the killed one left.
    if (sameName) {
        QTemporaryDir scratch(GVTestEnv::tempPath() + QStringLiteral("/scratch-XXXXXX"));
        QCOMPARE(restoredRows(backup.backupFile(), scratch.path()), before);
    }
}

GV_TEST_MAIN(tst_GVBackup)
#include "tst_gvbackup.moc"
