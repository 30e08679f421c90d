/*
 * Runs GVDatabaseUpdater against throw-away Firebird databases and compares what it leaves behind:
 * rows of GV_UPDATE_CONTROL, tables and columns, message boxes, backup files and the mark of an
 * unfinished run. A test writes order.update and its scripts into a temporary folder, then
 * constructs an updater; the constructor performs the run, so its result can be read as soon as
 * the object exists. An updater built a second time stands for the next start of the program. The
 * backup function, the stop function, the box responder, the wait limit and the BACKUP_PATH
 * setting are shared by the whole process, so whatever a test changes there has to be undone
 * before the next test.
 */
#include "gvbackup.h"
#include "gvdatabaseshutdown.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvupdatemark.h"
#include "gvwaitlimit.h"
#include "killedchild.h"
#include "waitdialoganswerer.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {
// Update files in a folder of their own: the first entry is order.update.
class UpdateFolder
{
public:
    // QTemporaryDir replaces XXXXXX with characters of its own and creates the folder at once, so
    // two UpdateFolder objects in one test never share a path. The folder and its scripts are
    // deleted with the object, which therefore has to outlive the updater reading them.
    UpdateFolder() : m_dir(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX")) {}
    QString path() const { return m_dir.path(); }
    // One list item becomes one line, so item n is line n in the updater's messages: with {"$b-1",
    // "# remark", bad} the bad statement is reported at b.update:3. Truncate lets a test write the
    // same name again to mend a script. An empty list still writes one newline, which gives an
    // order file naming nothing. A failing QVERIFY returns from this method only, and the calling
    // test runs on although it is already marked as failed.
    void write(const QString& name, const QStringList& lines)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

private:
    QTemporaryDir m_dir;
};

// Counts automatic backups and answers them as told.
class BackupStub
{
public:
    // The lambda keeps the address of this object, so a stub must not be copied or moved, and it
    // must outlive the updater that calls it. Tests get this by declaring the stub before the
    // updater, since locals are destroyed in reverse order.
    explicit BackupStub(bool answer = true) : succeeds(answer)
    {
        m_previous = GVDatabaseUpdater::setBackupFunction([this] {
            ++calls;
            return succeeds;
        });
    }
    // The function found at construction goes back, not a fixed default, so stubs in nested or
    // successive scopes leave the updater as they met it.
    ~BackupStub() { GVDatabaseUpdater::setBackupFunction(m_previous); }
    bool succeeds;
    int calls = 0;

private:
    GVDatabaseUpdater::BackupFunction m_previous;
};

// Versions come in the order they were recorded. While the control table does not exist the query
// fails, next() gives false and the list is empty, the same answer as for a table without rows. A
// script file without a version line shows up here as an empty string.
QStringList applied()
{
    QStringList versions;
    QSqlQuery q(QSqlDatabase::database());
    q.exec(QStringLiteral("SELECT VERSION FROM GV_UPDATE_CONTROL ORDER BY ID"));
    while (q.next())
        versions << q.value(0).toString();
    return versions;
}

int count(const QString& sql)
{
    return GVTestDatabase::scalar(sql).toInt();
}

// RDB$RELATIONS lists views as well as tables, so a view's name is found too. Firebird stores
// unquoted names in upper case and the comparison is exact, so the argument has to be in upper
// case. It goes into the SQL text as it is and must not contain an apostrophe.
bool tableExists(const QString& table)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") + table
                 + QStringLiteral("'")) == 1;
}

// Declared length in characters and the type code of a column.
QPair<int, int> column(const QString& table, const QString& name)
{
    // Firebird keeps a column's type in RDB$FIELDS, not beside the column; RDB$FIELD_SOURCE leads
    // from the column to that row. The length is the one in characters, so it can be compared with
    // the number in VARCHAR(n) whatever the character set.
    QSqlQuery q(QSqlDatabase::database());
    q.exec(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R "
                          "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                          "WHERE R.RDB$RELATION_NAME = '") + table + QStringLiteral("' AND R.RDB$FIELD_NAME = '")
           + name + QStringLiteral("'"));
    // A missing column gives -1 in both places. A numeric column has no character length, so its
    // NULL reads as 0: NUMERIC(15,2) comes back as (0, 16). That is why tests check numeric
    // columns by .second and use .first == -1 for "the column is not there".
    if (!q.next())
        return qMakePair(-1, -1);
    return qMakePair(q.value(0).toInt(), q.value(1).toInt());
}

// Type codes as Firebird stores them in RDB$FIELD_TYPE. Code 16 is the 64-bit integer, which also
// holds NUMERIC(15,2), the type these tests give a VERSION column themselves. INTEGER has code 8,
// which the tests on X_EXTRA compare directly.
const int kVarchar = 37;
const int kNumeric64 = 16;

// Finds the mark of an unfinished run in the current backup folder. Its name begins with a dot,
// which hides it on Unix-like systems, hence QDir::Hidden. The path is returned for exactly one
// mark; an empty string means none or more than one, so a non-empty answer also proves that there
// is a single mark.
QString markFile()
{
    QDir folder(GVBackup::backupFolder(false));
    const QStringList marks = folder.entryList(QStringList() << QStringLiteral(".update-running-*"),
                                               QDir::Files | QDir::Hidden);
    return marks.size() == 1 ? folder.filePath(marks.first()) : QString();
}

// A set-up step that shows no box when it works: any box it shows carries the reason it failed,
// which the scripted box would otherwise keep from the test's output.
class NoBoxExpected
{
public:
    // The pointer is captured, not the text, so the step name has to outlive the object; the
    // callers pass string literals. A box does not fail the test by itself: it is written out as a
    // warning and answered with -1, which is no button's index, and the caller then learns of the
    // failure from the backup's or restore's own result.
    explicit NoBoxExpected(const char* step)
    {
        GVMessageBox::setResponder([step](const GVMessageBox::Record& box) {
            qWarning("%s: unexpected box \"%s\": %s", step, qPrintable(box.caption), qPrintable(box.text));
            return -1;
        });
    }
    // This removes whatever responder is installed and does not put back an earlier one. A test
    // with its own responder must therefore install it after its calls to backupNow() and
    // restoreNow().
    ~NoBoxExpected() { GVMessageBox::setResponder(nullptr); }
};

// An automatic backup of the database as it is now.
QString backupNow()
{
    NoBoxExpected told("backup");
    WaitDialogAnswerer user;
    GVBackup backup;
    backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
    // An empty path stands for failure, and callers have to check it before using the file. The
    // reason is then in the warning NoBoxExpected wrote.
    return backup.succeeded() ? backup.backupFile() : QString();
}

// Restores over the database the default connection points at, so everything in it is replaced,
// the run's rows in the control table included. The mark file lies outside the database and is not
// part of the backup.
bool restoreNow(const QString& file)
{
    NoBoxExpected told("restore");
    WaitDialogAnswerer user;
    GVBackup backup;
    backup.restoreBackup(file, QSqlDatabase::database().databaseName());
    return backup.succeeded();
}

// What a program killed after the first change of x.update leaves: the run's rows in the control
// table, its backup and mark in the backup folder, GV_X1 created; a server's database shut down
// for the run. Returns the backup.
QString interruptedRun(GVTestDatabase& db)
{
    // The steps follow the order of a real run: take the database, prepare, back up, begin with
    // that backup, change. Each failure is logged and gives an empty string, because QVERIFY
    // expands to a plain return and cannot be used in a function that returns a value.
    const GVResult taken = GVUpdateMark::take();
    if (!taken) {
        qInfo("interrupted run: database not taken: %s", qPrintable(taken.text()));
        return QString();
    }
    const GVResult prepared = GVUpdateMark::prepare();
    if (!prepared) {
        qInfo("interrupted run not prepared: %s", qPrintable(prepared.text()));
        return QString();
    }
    // The backup has to be made before GV_X1 is created. Putting it back then removes the table,
    // and tests take the table's absence or successful re-creation as proof of the restore.
    const QString backup = backupNow();
    if (backup.isEmpty()) {
        qInfo("interrupted run: no backup");
        return QString();
    }
    // The path goes into the mark, which also holds the file's size and SHA-256 digest. The backup
    // must therefore be complete by now, as a later change to the file no longer matches the mark.
    const GVResult begun = GVUpdateMark::begin(backup);
    if (!begun) {
        qInfo("interrupted run not begun: %s", qPrintable(begun.text()));
        return QString();
    }
    if (!db.exec(QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)")))
        return QString();
    // The run ends there as a killed one does: its mark stays, and so does the shutdown.
    GVUpdateMark::finish(false);
    return backup;
}

// Writes the bytes exactly as given, with no line end added as UpdateFolder::write() does. An
// empty array thus makes a file of zero bytes, which the empty mark needs.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The mark pointing at another file, with that file's size and digest: a mark the checks of the
// file alone cannot tell from a true one.
void pointMarkAt(const QString& mark, const QString& file)
{
    QFile in(mark);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The text is split and later joined at the same character, so lines other than the three
    // replaced below return unchanged. What else the run wrote into its mark stays true, and only
    // the statements about the file are altered.
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The digest is written as lower-case hex, as toHex() gives it. Size and digest are both taken
    // from the substitute file, so a check of the file against its mark passes and the refusal has
    // to come from what the file contains.
    const QByteArray digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("backup=")))
            line = QStringLiteral("backup=") + QFileInfo(file).absoluteFilePath();
        else if (line.startsWith(QStringLiteral("size=")))
            line = QStringLiteral("size=") + QString::number(f.size());
        else if (line.startsWith(QStringLiteral("sha256=")))
            line = QStringLiteral("sha256=") + QString::fromLatin1(digest);
    }
    writeFile(mark, lines.join(QLatin1Char('\n')).toUtf8());
}

// Counts the rows a run keeps in the control table while it is unfinished; their versions start
// with '~'. After an interrupted run the tests expect 2 of them, or 3 on a server, and 0 once a
// run has completed.
int runRows()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION STARTING WITH '~'"));
}

// The number of contractors tells which state of the database a test is looking at: a restore from
// the wrong backup or a lost restore shows as a different count.
const QString kContractors = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR");
} // namespace

// Qt Test calls the private slots as tests, except init() and the slots ending in _data. A _data
// slot fills the table for the test of the same name, which then runs once for each row with a
// fresh database, so rows do not depend on each other.
class tst_GVDatabaseUpdater : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void freshDatabaseThenSecondRun();
    void cursorsSeeWhatAnUpdateChanged();
    void failingStatementStopsAndIsNotRecorded_data();
    void failingStatementStopsAndIsNotRecorded();
    void fileShapes_data();
    void fileShapes();
    void missingFiles();
    void unusableOrderEntries_data();
    void unusableOrderEntries();
    void failedBackupAppliesNothing_data();
    void failedBackupAppliesNothing();
    void interruptedUpdateMarks_data();
    void interruptedUpdateMarks();
    void interruptedOnAnotherComputer();
    void widening_data();
    void widening();
    void realBackupBeforeFirstChange();
    void killedUpdateRunsAgainWhole_data();
    void killedUpdateRunsAgainWhole();
    void onlineAfterKillPutBackOnlyOnYes();
    void heldRowStopsAtTheLimit();
    void malformedControlLinesRunNothing_data();
    void malformedControlLinesRunNothing();
    void failedUpdateRestoresTheDatabase();
    void frameworkScripts();
    void stopEndsRunUntold_data();
    void stopEndsRunUntold();
    void stoppedUpdateRunsAgainWhole();
    void failedCommitStopsTheUpdate_data();
    void failedCommitStopsTheUpdate();
    void inactiveUniqueIndexOverDuplicates();
};

// Qt Test calls this before each test and before each data row. The box history is shared by the
// process, and without clearing it a check such as history().size() == 1 would count boxes of
// earlier tests.
void tst_GVDatabaseUpdater::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_GVDatabaseUpdater::freshDatabaseThenSecondRun()
{
    // With false the database starts without a control table, so the updater has to create it and
    // the first recorded version is its own "alterToUnicode". Tests that use the default argument
    // start with versions already recorded and with tables such as GV_CONTRACTOR and GV_USER.
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    // The empty string is an empty line between two names, which is skipped. A line holding only
    // blanks is treated differently and stops the run, as malformedControlLinesRunNothing() shows.
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QString(), QStringLiteral("b.update")});
    // The first line carries the version under which the file is recorded; the remark and the
    // empty line are passed over. The Polish letters check that script text reaches the database
    // as UTF-8 without loss.
    u.write(QStringLiteral("a.update"),
            {QStringLiteral("$test-0001"), QStringLiteral("# tables"), QString(),
             QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"),
             QStringLiteral("INSERT INTO GV_A (ID, NAME) VALUES (1, 'zażółć')")});
    // The apostrophe in the version must be recorded as it stands and not end an SQL string early.
    // GV_B declares VERSION itself, so the closing step must leave it alone; adding a second
    // column of that name would fail the run.
    u.write(QStringLiteral("b.update"),
            {QStringLiteral("$it's-0002"),
             QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY, VERSION NUMERIC(15,2) DEFAULT 0)")});
    {
        BackupStub backup;
        GVDatabaseUpdater updater(u.path());
        QVERIFY(!updater.hasFailed());
        // One backup covers the whole run, although it widens columns, applies two files and adds
        // a VERSION column.
        QCOMPARE(backup.calls, 1);
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$test-0001" << "$it's-0002");
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE UPDATE_DATE = CURRENT_DATE")), 3);
    // The control table is first made with a VERSION of 60 characters and then widened threefold
    // like other text columns: 60 * 3 = 180.
    QCOMPARE(column(QStringLiteral("GV_UPDATE_CONTROL"), QStringLiteral("VERSION")), qMakePair(180, kVarchar));
    QCOMPARE(column(QStringLiteral("GV_A"), QStringLiteral("VERSION")).second, kNumeric64);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT NAME FROM GV_A")).toString(), QStringLiteral("zażółć"));
    // The added VERSION column has 0 as its default, which applies to rows inserted afterwards.
    // Row 1 was there before the column and does not match, so the count below is 1 although the
    // table has two rows.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_A (ID) VALUES (2)")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_A WHERE VERSION = 0")), 1);

    // Second start: nothing applied again, no backup.
    {
        BackupStub backup;
        GVDatabaseUpdater updater(u.path());
        QVERIFY(!updater.hasFailed());
        QCOMPARE(backup.calls, 0);
    }
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(applied().size(), 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_A")), 2);
}

// A table a cursor was made on before the update is described again after it.
void tst_GVDatabaseUpdater::cursorsSeeWhatAnUpdateChanged()
{
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update")});
    u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)")});
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(!updater.hasFailed());
    }
    {
        // This cursor has to be made before the second update, since it is what gets the table
        // described without NAME. Without it the last cursor would be the first one on GV_A and
        // would see NAME in any case. The scope releases it before ALTER TABLE runs.
        GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_A")));
        QVERIFY(!c->record().contains(QStringLiteral("GV_A.NAME")));
    }
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QStringLiteral("b.update")});
    u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("ALTER TABLE GV_A ADD NAME VARCHAR(20)")});
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(!updater.hasFailed());
    }
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(QStringLiteral("GV_A")));
    QVERIFY(c->record().contains(QStringLiteral("GV_A.NAME")));
}

void tst_GVDatabaseUpdater::failingStatementStopsAndIsNotRecorded_data()
{
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown table") << "INSERT INTO GV_NOWHERE (ID) VALUES (1)" << "GV_NOWHERE";
    QTest::newRow("syntax") << "CREATE TABEL GV_X (ID INTEGER)" << "TABEL";
    // A remark counts as one only with '#' as the first character of the line. Here a blank comes
    // first, so the line goes to the database as a statement and is refused there.
    QTest::newRow("blank before hash") << " # a remark" << "#";
}

void tst_GVDatabaseUpdater::failingStatementStopsAndIsNotRecorded()
{
    QFETCH(QString, bad);
    QFETCH(QString, error);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QStringLiteral("b.update"), QStringLiteral("c.update")});
    u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)")});
    u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("# first the broken one"), bad,
                                         QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    u.write(QStringLiteral("c.update"), {QStringLiteral("$c-1"), QStringLiteral("CREATE TABLE GV_C (ID INTEGER NOT NULL PRIMARY KEY)")});
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
    }
    // The stub writes no file that could be put back, so the failure is the one thing told. With a
    // real backup a second box follows about the restore, as in failedUpdateRestoresTheDatabase().
    QCOMPARE(GVMessageBox::history().size(), 1);
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(box.icon, GVMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Błąd"));
    QVERIFY2(box.text.contains(u.path() + QStringLiteral("/b.update:3")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("Polecenie: ") + bad), qPrintable(box.text));
    QVERIFY2(box.text.contains(error), qPrintable(box.text));
    // a.update was complete and keeps its record, while b.update has none although the run had
    // reached it. The next start therefore begins with b.update and does not repeat the CREATE
    // TABLE of a.update, which would fail.
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1");
    QVERIFY(!tableExists(QStringLiteral("GV_B")));
    QVERIFY(!tableExists(QStringLiteral("GV_C")));
    // Nothing after the failure ran, VERSION columns included.
    QCOMPARE(column(QStringLiteral("GV_A"), QStringLiteral("VERSION")).first, -1);

    // Once the script is mended the next start applies it and what follows.
    u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    GVMessageBox::clearHistory();
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(!updater.hasFailed());
    }
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1" << "$b-1" << "$c-1");
    QCOMPARE(column(QStringLiteral("GV_C"), QStringLiteral("VERSION")).second, kNumeric64);
}

void tst_GVDatabaseUpdater::fileShapes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("recorded");   // rows added by two starts
    QTest::addColumn<int>("logRows");            // rows GV_LOG holds after two starts
    // The generator gives a new ID for each insert, so running the same line again adds a row and
    // does not break the primary key. The number of rows is thus the number of times the line ran.
    const QString log = QStringLiteral("INSERT INTO GV_LOG (ID) VALUES (GEN_ID(GV_LOG_gen, 1))");
    QTest::newRow("version first") << QStringList{"$v-1", log} << QStringList{"$v-1"} << 1;
    // A version line guards the statements below it, not those above. The first start runs both
    // inserts, the second one only the upper insert: 2 + 1 = 3 rows, with the version recorded
    // once.
    QTest::newRow("statement above version runs every start") << QStringList{log, "$v-1", log}
                                                                 << QStringList{"$v-1"} << 3;
    // Without a version there is nothing to recognise the file by. It runs at both starts, giving
    // 1 + 1 = 2 rows, and each run records an empty version.
    QTest::newRow("no version runs every start") << QStringList{log} << QStringList{"", ""} << 2;
    QTest::newRow("empty file recorded every start") << QStringList{"# nothing"} << QStringList{"", ""} << 0;
}

void tst_GVDatabaseUpdater::fileShapes()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, recorded);
    QFETCH(int, logRows);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("base.update"), QStringLiteral("x.update")});
    u.write(QStringLiteral("base.update"), {QStringLiteral("$base-1"),
                                            QStringLiteral("CREATE TABLE GV_LOG (ID INTEGER NOT NULL PRIMARY KEY)"),
                                            QStringLiteral("CREATE GENERATOR GV_LOG_gen")});
    u.write(QStringLiteral("x.update"), lines);
    BackupStub backup;
    // Each pass builds an updater and destroys it again, which stands for two starts of the
    // program on the same database.
    for (int run = 0; run < 2; ++run) {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    QVERIFY(GVMessageBox::history().isEmpty());
    // The first two versions are "alterToUnicode" and "$base-1", recorded once by the first start.
    // What follows them comes from x.update.
    QCOMPARE(applied().mid(2), recorded);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_LOG")), logRows);
}

void tst_GVDatabaseUpdater::missingFiles()
{
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // Gives the closing step a table without VERSION. The check further down then shows that this
    // step ran although there was no order file to read.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_OLD (ID INTEGER NOT NULL PRIMARY KEY)")));
    UpdateFolder u;
    BackupStub backup;
    {
        // No order file: told, and the VERSION columns are still added.
        GVDatabaseUpdater updater(u.path());
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie można otworzyć pliku ") + u.path() + QStringLiteral("/order.update"));
    QCOMPARE(column(QStringLiteral("GV_OLD"), QStringLiteral("VERSION")).second, kNumeric64);

    // The default folder is "updates" under the working directory.
    GVMessageBox::clearHistory();
    // The default folder is a relative path, so the test moves to a folder that has no "updates"
    // in it. The message then names the relative path and not the full one.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(u.path());
    {
        GVDatabaseUpdater updater;
    }
    // The working directory goes back before the check, because a failing QCOMPARE returns at once
    // and would leave later tests in a folder that is about to be deleted.
    QDir::setCurrent(cwd);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie można otworzyć pliku updates/order.update"));
}

void tst_GVDatabaseUpdater::unusableOrderEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "gone.update" << "nie ma pliku aktualizacji ";
    QTest::newRow("a folder") << "sub" << "nie ma pliku aktualizacji ";
    // OUT and ABS are placeholders which the test replaces with the outer folder's name and its
    // full path, as temporary names are not known when the rows are built.
    QTest::newRow("parent folder") << "../OUT/outside.update" << " leży poza folderem aktualizacji ";
    // This path starts inside the update folder and leaves it later: down to sub, up to the update
    // folder, up to its parent, then into the other folder. Looking at the beginning of the entry
    // alone would not show that it leads outside.
    QTest::newRow("parent through a subfolder") << "sub/../../OUT/outside.update" << " leży poza folderem aktualizacji ";
    QTest::newRow("absolute path") << "ABS/outside.update" << " leży poza folderem aktualizacji ";
}

// An entry naming no file of the update folder stops the run as a failure: nothing after it runs,
// and a file elsewhere on the computer is never run.
void tst_GVDatabaseUpdater::unusableOrderEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    UpdateFolder outside;
    outside.write(QStringLiteral("outside.update"),
                  {QStringLiteral("$out-1"), QStringLiteral("CREATE TABLE GV_OUTSIDE (ID INTEGER NOT NULL PRIMARY KEY)")});
    // The subfolder serves two rows. It is the entry that exists but is not a file, and it makes
    // the path through "sub/../.." resolve to a real file.
    QVERIFY(QDir(u.path()).mkpath(QStringLiteral("sub")));
    // replace() is case-sensitive, so "OUT" is exchanged and "outside.update" stays. Both update
    // folders have the same parent, and the bare folder name after ".." is therefore enough to
    // reach the other one.
    entry.replace(QStringLiteral("OUT"), QFileInfo(outside.path()).fileName());
    entry.replace(QStringLiteral("ABS"), outside.path());
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), entry, QStringLiteral("b.update")});
    u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)")});
    u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
        QVERIFY2(updater.failureText().contains(reason), qPrintable(updater.failureText()));
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    const QString text = GVMessageBox::last().text;
    QVERIFY2(text.startsWith(QStringLiteral("Aktualizacja bazy danych została przerwana.\nPlik: ") + u.path()
                             + QStringLiteral("/order.update:2\nBłąd: ")),
             qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    // The outside script exists and is valid, so it would have made this table if it had been run.
    // Its absence shows that the entry was refused, not that the script failed.
    QVERIFY(!tableExists(QStringLiteral("GV_OUTSIDE")));
    QVERIFY(!tableExists(QStringLiteral("GV_B")));
    QVERIFY(!applied().contains(QStringLiteral("$b-1")));
    QVERIFY(!applied().contains(QStringLiteral("$out-1")));
}

void tst_GVDatabaseUpdater::failedBackupAppliesNothing_data()
{
    // Each row makes a different change the first one due in the run, so the demand for a backup
    // is checked ahead of widening, of a script and of a VERSION column.
    QTest::addColumn<QString>("firstChange");
    QTest::newRow("widening of text columns") << "widening";
    QTest::newRow("update file") << "file";
    QTest::newRow("VERSION column") << "version";
}

// Nothing of an update runs without its backup: a failed backup stops the run, which fails and
// says so, and the next start with a working backup applies everything.
void tst_GVDatabaseUpdater::failedBackupAppliesNothing()
{
    QFETCH(QString, firstChange);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    if (firstChange == QLatin1String("version")) {
        u.write(QStringLiteral("order.update"), {});
    } else {
        u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QStringLiteral("b.update")});
        u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)")});
        u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    }
    // For the other two rows the control table is built by hand in its widened form, with
    // "alterToUnicode" already recorded. The widening is then not due, and the script or the
    // VERSION column becomes the first change. The trigger fills in ID, which the INSERT leaves
    // out.
    if (firstChange != QLatin1String("widening")) {
        // The widening was done by an earlier start.
        QVERIFY(db.exec(QStringList()
                        << QStringLiteral("CREATE TABLE GV_UPDATE_CONTROL(ID INTEGER NOT NULL PRIMARY KEY,version "
                                          "VARCHAR(180) default '', update_date date)")
                        << QStringLiteral("CREATE GENERATOR GV_UPDATE_CONTROL_gen")
                        << QStringLiteral("create trigger create_GV_UPDATE_CONTROL_id for GV_UPDATE_CONTROL BEFORE "
                                          "INSERT POSITION 0 AS BEGIN NEW.id = GEN_ID(GV_UPDATE_CONTROL_gen,1);END")
                        << QStringLiteral("INSERT INTO GV_UPDATE_CONTROL (VERSION) VALUES ('alterToUnicode')")));
    }
    // GV_LATE lacks VERSION, which is the one thing left to do in this row. Its text column has 10
    // characters and would become 30 if the widening ran again in spite of its record.
    if (firstChange == QLatin1String("version"))
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_LATE (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))")));
    // In the widening row the control table does not exist yet and the list is empty. The run
    // creates the table without recording anything, so the list is still empty afterwards and the
    // comparison holds.
    const QStringList before = applied();
    {
        BackupStub backup(false);
        GVDatabaseUpdater updater(u.path());
        QCOMPARE(backup.calls, 1);
        QVERIFY(updater.hasFailed());
        QVERIFY2(updater.failureText().contains(QStringLiteral("Nie udało się wykonać kopii zapasowej")),
                 qPrintable(updater.failureText()));
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("Aktualizacja nie została wykonana")),
             qPrintable(GVMessageBox::last().text));
    QCOMPARE(applied(), before);
    QVERIFY(!tableExists(QStringLiteral("GV_A")));
    QVERIFY(!tableExists(QStringLiteral("GV_B")));
    // The control table may be created without a backup, but its column stays at 60 characters,
    // since widening it to 180 is already a change that needs one. In the other rows it was built
    // with 180.
    QCOMPARE(column(QStringLiteral("GV_UPDATE_CONTROL"), QStringLiteral("VERSION")).first,
             firstChange == QLatin1String("widening") ? 60 : 180);
    if (firstChange == QLatin1String("version")) {
        QCOMPARE(column(QStringLiteral("GV_LATE"), QStringLiteral("VERSION")).first, -1);
        QCOMPARE(column(QStringLiteral("GV_LATE"), QStringLiteral("T")).first, 10);
    }

    GVMessageBox::clearHistory();
    {
        BackupStub backup(true);
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
        QCOMPARE(backup.calls, 1);
    }
    QVERIFY(GVMessageBox::history().isEmpty());
    if (firstChange == QLatin1String("version")) {
        QCOMPARE(column(QStringLiteral("GV_LATE"), QStringLiteral("VERSION")).second, kNumeric64);
    } else {
        QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1" << "$b-1");
        QCOMPARE(column(QStringLiteral("GV_UPDATE_CONTROL"), QStringLiteral("VERSION")).first, 180);
    }
}

void tst_GVDatabaseUpdater::interruptedUpdateMarks_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("restored");
    // The text some box must contain. An empty string means that no box may appear, which the test
    // checks separately.
    QTest::addColumn<QString>("told");
    QTest::newRow("intact") << "intact" << true << "została przywrócona z kopii zapasowej wykonanej przed nią";
    QTest::newRow("empty") << "empty" << false << "jest pusty lub uszkodzony";
    QTest::newRow("garbage") << "garbage" << false << "jest pusty lub uszkodzony";
    QTest::newRow("another database's backup") << "other" << false << "nie jest kopią tej bazy danych";
    QTest::newRow("missing file") << "missing" << false << "nie istnieje";
    QTest::newRow("truncated file") << "truncated" << false << "jest niekompletna lub zmieniona";
    QTest::newRow("non-backup file") << "text" << false << "plik nie jest kopią zapasową bazy danych";
    // A restore replaces the database the mark was about: nothing is left to tell.
    QTest::newRow("database restored and changed since") << "changed" << false << "";
}

// The next start puts back only the backup that the interrupted run made of this very database,
// and only while the database is as the run left it; otherwise it restores nothing and says why.
void tst_GVDatabaseUpdater::interruptedUpdateMarks()
{
    QFETCH(QString, mark);
    QFETCH(bool, restored);
    QFETCH(QString, told);
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    // A failing check returns from the middle of the test. The guard removes the setting on that
    // way out too, so that later tests do not write into a folder already deleted.
    const auto settings = qScopeGuard([] { GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH")); });
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QString fill = QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 30) DO BEGIN "
                                        "INSERT INTO GV_CONTRACTOR (NAME) VALUES ('k' || :I); I = I + 1; END END");
    QVERIFY(db.exec(fill));
    // Another database of the program: the same one without its contractors.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_CONTRACTOR")));
    // This backup holds no contractors, while the database gets 30 again right after it. If the
    // next start restored from it by mistake, the count would drop from 30 to 0.
    const QString other = backupNow();
    QVERIFY(!other.isEmpty());
    QVERIFY(db.exec(fill));
    const QStringList before = applied();
    const QString backup = interruptedRun(db);
    QVERIFY(!backup.isEmpty());
    const QString file = markFile();
    QVERIFY(!file.isEmpty());

    if (mark == QLatin1String("empty")) {
        writeFile(file, QByteArray());
    } else if (mark == QLatin1String("garbage")) {
        // 300 random bytes, different in each run of the test, stand for a mark with no readable
        // line in it.
        QByteArray bytes(300, '\0');
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        writeFile(file, bytes);
    } else if (mark == QLatin1String("other")) {
        // Size and digest fit the other backup, so the refusal must rest on which database the
        // backup was made of.
        pointMarkAt(file, other);
    } else if (mark == QLatin1String("missing")) {
        QVERIFY(QFile::remove(backup));
    } else if (mark == QLatin1String("truncated")) {
        // The backup is cut to half its length while the mark still holds the size and digest of
        // the whole file, so the two no longer agree.
        QFile f(backup);
        QVERIFY(f.resize(f.size() / 2));
    } else if (mark == QLatin1String("text")) {
        // A plain text file with a matching size and digest. Checking the file against its mark
        // passes, and it is refused because it cannot be read as a backup.
        const QString text = folder.path() + QStringLiteral("/notes.bak");
        writeFile(text, QByteArray("To nie jest kopia zapasowa.\n").repeated(100));
        pointMarkAt(file, text);
    } else if (mark == QLatin1String("changed")) {
        // Put back from the list meanwhile, and worked on.
        QVERIFY(restoreNow(backup));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('nowy')")));
    }
    // Taken after the mark was tampered with and before the next start: 30 contractors, or 31 in
    // the "changed" row, where one was added after the restore. The start must leave this number
    // as it is whether it restores the right backup or nothing.
    const int contractors = count(kContractors);

    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    // The script creates GV_X1, which the interrupted run has already made. On the half-changed
    // database the statement would fail, so a successful run proves that the old state was put
    // back first.
    u.write(QStringLiteral("x.update"), {QStringLiteral("$x-1"), QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)"),
                                         QStringLiteral("ALTER TABLE GV_USER ADD X_EXTRA INTEGER")});
    GVMessageBox::clearHistory();
    WaitDialogAnswerer user;
    bool failed = false;
    QString failure;
    {
        GVDatabaseUpdater updater(u.path());
        failed = updater.hasFailed();
        failure = updater.failureText();
    }
    QStringList texts;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        texts << r.text;
    QVERIFY2(texts.join(QLatin1Char('\n')).contains(told), qPrintable(texts.join(QLatin1Char('\n'))));
    // contains() is true for an empty string, so the check above says nothing when no box is
    // expected. This one demands that there really was none.
    if (told.isEmpty())
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(count(kContractors), contractors);
    if (restored || mark == QLatin1String("changed")) {
        // Brought up to date once, with nothing of the run left behind.
        QVERIFY2(!failed, qPrintable(failure));
        QCOMPARE(applied(), before + QStringList{QStringLiteral("$x-1")});
        QVERIFY(tableExists(QStringLiteral("GV_X1")));
        QCOMPARE(column(QStringLiteral("GV_USER"), QStringLiteral("X_EXTRA")).second, 8);
        QCOMPARE(runRows(), 0);
        QVERIFY(markFile().isEmpty());
        return;
    }
    // The database stays as the run left it, and so does the mark, until the user restores a backup.
    QVERIFY(failed);
    // The failure text may say no more than that the restore did not succeed. The detailed reason
    // is then in the boxes, which were checked against the same text above.
    QVERIFY2(failure.contains(told) || failure.contains(QStringLiteral("nie powiodło się")), qPrintable(failure));
    QVERIFY2(failure.startsWith(QStringLiteral("Poprzednia aktualizacja bazy danych")), qPrintable(failure));
    QVERIFY(tableExists(QStringLiteral("GV_X1")));
    QCOMPARE(column(QStringLiteral("GV_USER"), QStringLiteral("X_EXTRA")).first, -1);
    QCOMPARE(applied().filter(QStringLiteral("$x-1")), QStringList());
    // With the row naming the computer of a server's run.
    QCOMPARE(runRows(), GVTestDatabase::useServer() ? 3 : 2);
    // The mark has to survive a refused restore. If it were removed, the following start would
    // take the half-changed database for a sound one and go on updating it.
    QCOMPARE(markFile(), file);
}

// A server's database: the run killed on one computer keeps its mark there. Another computer is
// told and restores nothing; once the database was put back and worked on there, the first
// computer restores nothing either.
void tst_GVDatabaseUpdater::interruptedOnAnotherComputer()
{
    // Two backup folders play two computers. The mark lies in the backup folder, so switching
    // BACKUP_PATH decides whether this "computer" has one, while the database stays the same.
    QTemporaryDir first(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    QTemporaryDir second(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), second.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // Made before the interrupted run, so it contains neither GV_X1 nor the run's rows. Restoring
    // it later gives a database on which the update can run normally.
    const QString secondsBackup = backupNow();
    QVERIFY(!secondsBackup.isEmpty());
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), first.path());
    QVERIFY(!interruptedRun(db).isEmpty());
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    u.write(QStringLiteral("x.update"), {QStringLiteral("$x-1"), QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)")});
    WaitDialogAnswerer user;

    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), second.path());
    GVMessageBox::clearHistory();
    {
        // The control table tells of an unfinished run, but this folder has no mark for it. The
        // updater therefore has no backup to put back and must fail without touching the database.
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
        QVERIFY2(updater.failureText().contains(QStringLiteral("na tym komputerze nie ma zapisu")),
                 qPrintable(updater.failureText()));
    }
    QVERIFY(tableExists(QStringLiteral("GV_X1")));
    // The way out there: a backup from the list, then work.
    QVERIFY(restoreNow(secondsBackup));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('po przywróceniu')")));
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    const int contractors = count(kContractors);

    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), first.path());
    GVMessageBox::clearHistory();
    {
        // The first computer still has its mark, but the database has been restored and updated
        // since. The updater must say once that the mark does not fit, drop it and go on;
        // restoring would lose the contractor saved in the meantime.
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY2(GVMessageBox::last().text.contains(QStringLiteral("nie dotyczy tej bazy danych w jej obecnym stanie")),
             qPrintable(GVMessageBox::last().text));
    QCOMPARE(count(kContractors), contractors);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE NAME = 'po przywróceniu'")), 1);
    QCOMPARE(runRows(), 0);
    QVERIFY(QDir(first.path()).entryList(QStringList() << QStringLiteral(".update-running-*"),
                                         QDir::Files | QDir::Hidden).isEmpty());
}

void tst_GVDatabaseUpdater::widening_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("length");
    // Lengths are tripled where the result still fits: 60 becomes 180 and 2730 becomes 8190. UTF8
    // takes up to four bytes a character, so 8190 needs 32760 bytes and stays within Firebird's
    // 32765 for a VARCHAR. 2731 would become 8193, needing 32772, and is left as it is.
    QTest::newRow("short") << "VARCHAR(60)" << 180;
    QTest::newRow("largest that fits UTF8") << "VARCHAR(2730)" << 8190;
    QTest::newRow("too long for UTF8") << "VARCHAR(2731)" << 2731;
    // With one byte a character the edge lies elsewhere: 10666 * 3 = 31998 is accepted, while
    // 10667 in the next row would become 32001 and keeps its length.
    QTest::newRow("single byte column") << "VARCHAR(10666) CHARACTER SET NONE" << 31998;
    QTest::newRow("single byte over the limit") << "VARCHAR(10667) CHARACTER SET NONE" << 10667;
}

void tst_GVDatabaseUpdater::widening()
{
    QFETCH(QString, type);
    QFETCH(int, length);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // GV_W has its own VERSION, so widening is the one change due to it. The view depends on the
    // widened column and must not prevent the change. XGV_OTHER contains "GV_" without starting
    // with it and has to keep its 10 characters.
    QVERIFY(db.exec(QStringList() << QStringLiteral("CREATE TABLE GV_W (ID INTEGER NOT NULL PRIMARY KEY, T ") + type
                                         + QStringLiteral(", VERSION NUMERIC(15,2) DEFAULT 0)")
                                  << QStringLiteral("CREATE VIEW GV_W_VIEW AS SELECT ID, T FROM GV_W")
                                  << QStringLiteral("CREATE TABLE XGV_OTHER (T VARCHAR(10))")));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {});
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(column(QStringLiteral("GV_W"), QStringLiteral("T")), qMakePair(length, kVarchar));
    QCOMPARE(column(QStringLiteral("XGV_OTHER"), QStringLiteral("T")).first, 10);
    QCOMPARE(applied(), QStringList() << "alterToUnicode");
}

void tst_GVDatabaseUpdater::realBackupBeforeFirstChange()
{
    // No BackupStub here: the updater's own backup function runs and writes a file, into a folder
    // of this test so that the files can be counted.
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update")});
    u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)")});
    WaitDialogAnswerer user;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // Counting the files shows that one run makes one backup. The second run below must add a file
    // of its own and not overwrite this one, hence 2 there.
    QCOMPARE(QDir(folder.path()).entryList(QStringList() << QStringLiteral("test_*_auto.bak"), QDir::Files).size(), 1);
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1");
    QCOMPARE(column(QStringLiteral("GV_A"), QStringLiteral("VERSION")).second, kNumeric64);

    // A table without VERSION: the backup comes first, then the column.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_LATE (ID INTEGER NOT NULL PRIMARY KEY)")));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(QDir(folder.path()).entryList(QStringList() << QStringLiteral("test_*_auto.bak"), QDir::Files).size(), 2);
    QCOMPARE(column(QStringLiteral("GV_LATE"), QStringLiteral("VERSION")).second, kNumeric64);
}

void tst_GVDatabaseUpdater::killedUpdateRunsAgainWhole_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("killed while its backup is written") << "backup";
    QTest::newRow("killed between statements") << "statements";
}

// A program killed while it updates the database: the next start puts back the backup made just
// before the first change and runs the update again whole. A server's database stays shut down
// for the others meanwhile (nobody can have written to it): it is put back without a question and
// then given back to the others.
void tst_GVDatabaseUpdater::killedUpdateRunsAgainWhole()
{
    const bool server = GVTestDatabase::useServer();
    QFETCH(QString, moment);
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db;
    // The default database already has recorded versions, so a restore has something to bring
    // back, and the expected list is the old one plus "$x-1".
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // Enough rows for the backup to take a moment.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE GV_BULK (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(2000))")));
    QVERIFY(db.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
                                   "INSERT INTO GV_BULK (ID, TXT) VALUES (:I, LPAD('', 1500, 'x')); I = I + 1; END END")));
    const QStringList before = applied();
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    // The third statement keeps the killed program busy; run again, it passes at once.
    u.write(QStringLiteral("x.update"),
            {QStringLiteral("$x-1"), QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("ALTER TABLE GV_USER ADD X_EXTRA INTEGER"),
             QStringLiteral("EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN IF (RDB$GET_CONTEXT('USER_SESSION', "
                            "'GV_SLOW') = '1' OR RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS') LIKE "
                            "'%safety_child') THEN WHILE (I < 5000000000) DO I = I + 1; END"),
             QStringLiteral("CREATE TABLE GV_X2 (ID INTEGER NOT NULL PRIMARY KEY)")});
    // The child has to get at the database file alone, so this process lets go of it first. The
    // next line makes sure that the file is really free before the child starts.
    GVDbConnection::closeDefault();
    QVERIFY(KilledChild::fileFree(db.file()));

    {
        KilledChild child;
        QVERIFY(child.start({QStringLiteral("update"), db.path(), u.path(), folder.path()}));
        QVERIFY2(child.waitForLine("updating"), child.output().constData());
        QDir backups(folder.path());
        if (moment == QLatin1String("backup")) {
            // The backup carries the ending .bak.part while it is being written. Its appearance
            // means that the child is inside the backup and has not made its first change.
            QVERIFY2(child.waitUntil([&backups] {
                         return !backups.entryList(QStringList() << QStringLiteral("*.bak.part"), QDir::Files).isEmpty();
                     }),
                     child.output().constData());
        } else {
            // The first statements are done; the third, which keeps the child busy, begins.
            QVERIFY2(!child.waitForLineStarting("step 4 of").isNull(), child.output().constData());
        }
        // If the child had already finished, killing it would interrupt nothing and the checks
        // below would pass for the wrong reason.
        QVERIFY2(child.isRunning(), child.output().constData());
        child.killHard();
    }
    QVERIFY(KilledChild::fileFree(db.file()));
    QString error;
    if (server) {
        // The server ends the killed program's attachment once it sees its connection gone; till
        // then the database, still shut down, lets nobody else in.
        QVERIFY2(GVTestEnv::eventually([&] { return GVDbConnection::openDefault(db.path(), &error); }), qPrintable(error));
        // The shutdown belongs to the database and not to the killed program's connection, so it
        // outlasts the kill. This is what keeps others from writing until the next start has put
        // the database back.
        QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Single));
    } else {
        // An embedded database has no server to clean up after the killed process, so the file
        // itself is validated before it is opened again.
        const QString check = KilledChild::validate(db.file());
        QVERIFY2(check.isEmpty(), qPrintable(check));
        QVERIFY2(GVDbConnection::openDefault(db.path(), &error), qPrintable(error));
    }
    QVERIFY(!applied().contains(QStringLiteral("$x-1")));
    if (moment == QLatin1String("statements"))
        QVERIFY(tableExists(QStringLiteral("GV_X1")));    // the half state the kill left
    WaitDialogAnswerer user;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    // Killed during the backup, the run had changed nothing and there is nothing to put back, so
    // the update simply runs with no box. Killed between statements, the database was half changed
    // and the user is told of the restore.
    if (moment == QLatin1String("statements")) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QVERIFY2(GVMessageBox::last().text.startsWith(
                     QStringLiteral("Poprzednia aktualizacja bazy danych została przerwana. Baza danych została "
                                    "przywrócona z kopii zapasowej")),
                 qPrintable(GVMessageBox::last().text));
    } else {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    }
    QVERIFY(tableExists(QStringLiteral("GV_X1")));
    QVERIFY(tableExists(QStringLiteral("GV_X2")));
    QCOMPARE(column(QStringLiteral("GV_USER"), QStringLiteral("X_EXTRA")).second, 8);
    QCOMPARE(applied(), before + QStringList{QStringLiteral("$x-1")});
    // The full number of rows shows that the restore brought the data back and not just the
    // tables.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_BULK")), 20000);
    QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Online));
    // The mark is gone: the next start changes nothing.
    QVERIFY(QDir(folder.path()).entryList(QStringList() << QStringLiteral(".update-running-*"),
                                          QDir::Files | QDir::Hidden).isEmpty());
    GVMessageBox::clearHistory();
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(!updater.hasFailed());
    }
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(applied(), before + QStringList{QStringLiteral("$x-1")});
}

// A server's database whose update was killed, brought online again by the administrator and
// worked on since: the next start puts it back only on the user's word, which would lose that work.
// Without it the database stays as it is, with the trigger the run had switched off on again.
void tst_GVDatabaseUpdater::onlineAfterKillPutBackOnlyOnYes()
{
    // The test depends on other programs getting in after a shutdown is lifted, which takes a
    // server.
    if (!GVTestDatabase::useServer())
        QSKIP("an embedded database is one program's");
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    const auto settings = qScopeGuard([] { GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH")); });
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QStringList before = applied();
    // Firebird may hold NULL or 0 in RDB$TRIGGER_INACTIVE for an active trigger, so COALESCE turns
    // NULL into 0. The query gives 1 while the trigger is on and 0 while it is off or missing.
    const QString triggerOn = QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'GV_CONTACT_REFS' "
                                             "AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0");
    QCOMPARE(count(triggerOn), 1);
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    // The script switches the trigger off at its start and on again in its last line. A kill at
    // the busy statement in between leaves it off. The loop runs only in a process whose name ends
    // in "safety_child", so the same script passes at once when this process runs it later.
    u.write(QStringLiteral("x.update"),
            {QStringLiteral("$x-1"), QStringLiteral("ALTER TRIGGER GV_CONTACT_REFS INACTIVE"),
             QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN IF (RDB$GET_CONTEXT('SYSTEM', "
                            "'CLIENT_PROCESS') LIKE '%safety_child') THEN WHILE (I < 5000000000) DO I = I + 1; END"),
             QStringLiteral("CREATE TABLE GV_X2 (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("ALTER TRIGGER GV_CONTACT_REFS ACTIVE")});
    GVDbConnection::closeDefault();
    {
        KilledChild child;
        QVERIFY(child.start({QStringLiteral("update"), db.path(), u.path(), folder.path()}));
        // The trigger is off and GV_X1 made; the statement that keeps the child busy begins.
        QVERIFY2(!child.waitForLineStarting("step 4 of").isNull(), child.output().constData());
        child.killHard();
    }
    QString error;
    QVERIFY2(GVTestEnv::eventually([&] { return GVDbConnection::openDefault(db.path(), &error); }), qPrintable(error));
    QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Single));
    QCOMPARE(count(triggerOn), 0);
    // The administrator brings it online, and another program saves a contractor.
    QVERIFY(GVDbConnection::detachDefault());
    QVERIFY(GVDatabaseShutdown::bringOnline(db.path()));
    // QSqlDatabase::database() opens the default connection if it is closed, so this line both
    // reconnects and checks that it worked.
    QVERIFY(QSqlDatabase::database().isOpen());
    QVERIFY(db.exec(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('po awarii')")));
    const QString saved = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE NAME = 'po awarii'");
    const QString mark = markFile();
    QVERIFY(!mark.isEmpty());

    QString answer = QStringLiteral("Nie przywracaj");
    QString asked;
    // The captures are references: changing answer later changes what the installed responder
    // presses, and asked shows the last question put. Boxes with fewer than two buttons ask
    // nothing and get -1. indexOf() also gives -1 if no button has the wanted caption, so a
    // renamed button is not pressed by accident.
    GVMessageBox::setResponder([&answer, &asked](const GVMessageBox::Record& r) {
        if (r.buttons.size() < 2)
            return -1;
        asked = r.text;
        return int(r.buttons.indexOf(answer));
    });
    // Declared after answer and asked, so it is destroyed before them and the responder cannot be
    // called with references to strings that are gone.
    const auto noResponder = qScopeGuard([] { GVMessageBox::setResponder(nullptr); });
    WaitDialogAnswerer user;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
        QVERIFY2(updater.failureText().contains(QStringLiteral("nie wybrano jej przywrócenia")),
                 qPrintable(updater.failureText()));
    }
    QVERIFY2(asked.contains(QStringLiteral("usunie wszystko, co od tamtej chwili zapisano w bazie danych")), qPrintable(asked));
    // Saying no keeps the saved contractor and the half-made GV_X1, but the trigger is switched on
    // again so that work can go on. The mark stays, and because of it the question comes again at
    // the next start.
    QCOMPARE(count(saved), 1);
    QVERIFY(tableExists(QStringLiteral("GV_X1")));
    QCOMPARE(count(triggerOn), 1);
    QCOMPARE(markFile(), mark);
    QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Online));

    // Asked again, the user says yes: the database is as before the update, then updated whole.
    answer = QStringLiteral("Przywróć");
    asked.clear();
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    QVERIFY(!asked.isEmpty());
    // Yes means the state before the interrupted run, so the contractor saved after it is gone.
    // That loss is what the question warned of.
    QCOMPARE(count(saved), 0);
    QVERIFY(tableExists(QStringLiteral("GV_X2")));
    QCOMPARE(count(triggerOn), 1);
    QCOMPARE(applied(), before + QStringList{QStringLiteral("$x-1")});
    QCOMPARE(int(GVDatabaseShutdown::mode()), int(GVDatabaseShutdown::Mode::Online));
    QVERIFY(markFile().isEmpty());
}

// A statement meeting another program's change not committed yet waits no longer than the limit;
// the run stops there and says that it waited for another program, and how long.
void tst_GVDatabaseUpdater::heldRowStopsAtTheLimit()
{
    if (GVTestDatabase::useServer())
        QSKIP("a server's update is refused while another program is attached");
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QVERIFY(db.exec(QStringList{QStringLiteral("CREATE TABLE TST_HELD (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER)"),
                                QStringLiteral("INSERT INTO TST_HELD (ID, X) VALUES (1, 1)")}));
    // A short limit keeps the test quick, and the expected message repeats the number: "po 2 s".
    GVWaitLimit::setSeconds(2);
    const auto limitBack = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    GVTestHeldChange other(QStringList{QStringLiteral("UPDATE TST_HELD SET X = 2 WHERE ID = 1")});
    // The other transaction stays open after its UPDATE, so row 1 remains locked until end is
    // released. Had it committed, the script's own UPDATE would pass without waiting.
    other.commit = false;
    QVERIFY(other.startAndWait());
    // The lock must be in place before the updater starts. Waiting for ran ensures that, and the
    // limit of 60000 ms keeps a stuck thread from blocking the test for good.
    QVERIFY(other.ran.tryAcquire(1, 60000));
    QVERIFY2(other.ok, qPrintable(other.error));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    u.write(QStringLiteral("x.update"), {QStringLiteral("$x-1"), QStringLiteral("UPDATE TST_HELD SET X = 3 WHERE ID = 1")});
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
        QVERIFY2(updater.failureResult().text().contains(QStringLiteral("czekało na zmianę innego programu, jeszcze "
                                                                        "nie zatwierdzoną, i po 2 s zostało przerwane")),
                 qPrintable(updater.failureText()));
        QVERIFY2(updater.failureResult().text().contains(QStringLiteral("x.update:2")), qPrintable(updater.failureText()));
    }
    // Released only after the run has failed; the thread is then joined, as it must have ended
    // before the object is destroyed.
    other.end.release();
    other.wait();
    QCOMPARE(applied().filter(QStringLiteral("$x-1")), QStringList());
}

void tst_GVDatabaseUpdater::malformedControlLinesRunNothing_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");
    const QStringList ab{QStringLiteral("a.update"), QStringLiteral("b.update")};
    const QString create = QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)");
    const QString create2 = QStringLiteral("CREATE TABLE GV_B2 (ID INTEGER NOT NULL PRIMARY KEY)");
    QTest::newRow("line of blanks") << ab << QStringList{"$b-1", create, "   ", create2} << "b.update:3";
    QTest::newRow("tab only") << ab << QStringList{"$b-1", create, "\t", create2} << "b.update:3";
    // The '$' counts towards the length: one sign and 60 letters make 61 characters, one more than
    // is allowed.
    QTest::newRow("over-long version") << ab << QStringList{"$" + QString(60, QLatin1Char('v')), create}
                                       << "dłuższy niż 60 znaków";
    // A second version line would make the file run again at every start.
    QTest::newRow("doubled version") << ab << QStringList{"$b-1", create, "$b-2", create2} << "drugi wiersz wersji";
    // Here the order file has the bad line and b.update is sound. The entry before it is still
    // applied, so "$a-1" is recorded in this row as in the others.
    QTest::newRow("blank name in order file") << QStringList{"a.update", "  ", "b.update"}
                                              << QStringList{"$b-1", create} << "order.update:2";
}

void tst_GVDatabaseUpdater::malformedControlLinesRunNothing()
{
    QFETCH(QStringList, order);
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), order);
    u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)")});
    u.write(QStringLiteral("b.update"), lines);
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd"));
    QVERIFY2(GVMessageBox::last().text.contains(reason), qPrintable(GVMessageBox::last().text));
    QVERIFY(!tableExists(QStringLiteral("GV_B")));
    QVERIFY(!tableExists(QStringLiteral("GV_B2")));
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1");

    // Mended, the next start applies it.
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QStringLiteral("b.update")});
    u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    GVMessageBox::clearHistory();
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1" << "$b-1");
}

// A script failing half-way leaves the database as it was before the update: the automatic
// backup is put back, the user is told, and the mended script applies at the next start.
void tst_GVDatabaseUpdater::failedUpdateRestoresTheDatabase()
{
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QStringList before = applied();
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    u.write(QStringLiteral("x.update"),
            {QStringLiteral("$x-1"), QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("ALTER TABLE GV_USER ADD X_EXTRA INTEGER"),
             QStringLiteral("INSERT INTO GV_NOWHERE (ID) VALUES (1)")});
    WaitDialogAnswerer user;
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
    }
    // The first box names the failed statement and the second says that the database was put back.
    // The order matters: the reason has to be told before its consequence.
    QCOMPARE(GVMessageBox::history().size(), 2);
    QVERIFY2(GVMessageBox::history().at(0).text.contains(QStringLiteral("GV_NOWHERE")),
             qPrintable(GVMessageBox::history().at(0).text));
    QVERIFY2(GVMessageBox::last().text.startsWith(QStringLiteral("Baza danych została przywrócona z kopii zapasowej")),
             qPrintable(GVMessageBox::last().text));
    // A restore replaces the database under the program, so the default connection must be usable
    // again afterwards for the program to go on.
    QVERIFY(QSqlDatabase::database().isOpen());
    QVERIFY(!tableExists(QStringLiteral("GV_X1")));
    QCOMPARE(column(QStringLiteral("GV_USER"), QStringLiteral("X_EXTRA")).first, -1);
    QCOMPARE(applied(), before);

    // The mended script repeats the CREATE and ALTER that had already passed. Both would fail if
    // anything of the first attempt were still in the database.
    u.write(QStringLiteral("x.update"),
            {QStringLiteral("$x-1"), QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("ALTER TABLE GV_USER ADD X_EXTRA INTEGER")});
    GVMessageBox::clearHistory();
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(tableExists(QStringLiteral("GV_X1")));
    QCOMPARE(applied(), before + QStringList{QStringLiteral("$x-1")});
}

// The framework's own scripts build a database the updater then finds complete.
void tst_GVDatabaseUpdater::frameworkScripts()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const int rows = applied().size();
    QVERIFY(rows >= 2);
    QVERIFY(tableExists(QStringLiteral("GV_META_ONE")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_META_ONE")), 1);
    BackupStub backup;
    {
        // Without an argument the updater reads "updates" under the working directory, the folder
        // with the framework's scripts. No backup and an unchanged number of rows mean that it
        // found nothing to do.
        GVDatabaseUpdater updater;
        QVERIFY(!updater.hasFailed());
    }
    QCOMPARE(backup.calls, 0);
    QCOMPARE(applied().size(), rows);
    QVERIFY(GVMessageBox::history().isEmpty());
}

namespace {
// Installs a stop function for the scope of a test.
class StopWhen
{
public:
    // The previous function is taken over in the initialiser and put back by the destructor.
    // Declare the object before the updater, so that the condition is still installed while the
    // run asks for it.
    explicit StopWhen(std::function<bool()> condition)
        : m_previous(GVDatabaseUpdater::setStopFunction(std::move(condition)))
    {
    }
    ~StopWhen() { GVDatabaseUpdater::setStopFunction(m_previous); }

private:
    GVDatabaseUpdater::StopFunction m_previous;
};
} // namespace

void tst_GVDatabaseUpdater::stopEndsRunUntold_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<int>("rows");
    // The stop is asked for before anything is touched, so even the control table is missing
    // afterwards.
    QTest::newRow("at once") << "always" << QStringList() << QStringList() << 0;
    // The condition turns true once CREATE TABLE has run, so the stop falls before the INSERT.
    // GV_A exists with no rows, and "$a-1" is not recorded because the file was not finished.
    QTest::newRow("inside a file") << "table" << QStringList{QStringLiteral("alterToUnicode")}
                                   << QStringList{QStringLiteral("GV_A")} << 0;
    // The condition turns true with the file's last statement. The file is complete and is
    // recorded, and the run ends before b.update begins.
    QTest::newRow("between files") << "row" << QStringList{QStringLiteral("alterToUnicode"), QStringLiteral("$a-1")}
                                   << QStringList{QStringLiteral("GV_A")} << 1;
}

// Asked to stop (the program is ending), a run ends before its next statement or file, tells
// nobody, and counts as failed: what ran stays, nothing after it runs.
void tst_GVDatabaseUpdater::stopEndsRunUntold()
{
    QFETCH(QString, when);
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, tables);
    QFETCH(int, rows);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QStringLiteral("b.update")});
    u.write(QStringLiteral("a.update"),
            {QStringLiteral("$a-1"), QStringLiteral("CREATE TABLE GV_A (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("INSERT INTO GV_A (ID) VALUES (1)")});
    u.write(QStringLiteral("b.update"), {QStringLiteral("$b-1"), QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    BackupStub backup;
    // The condition looks at the database and not at the time, so the stop falls at the same point
    // in each run of the test. The value of when is copied into the lambda, which the updater
    // calls from its own code.
    const StopWhen stop([when] {
        if (when == QLatin1String("table"))
            return tableExists(QStringLiteral("GV_A"));
        if (when == QLatin1String("row"))
            return tableExists(QStringLiteral("GV_A")) && count(QStringLiteral("SELECT COUNT(*) FROM GV_A")) > 0;
        return true;
    });
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.hasFailed());
        // A stop counts as a failure, so hasFailed() alone does not tell the two apart.
        // wasStopped() does, and restoreTried() shows that no restore delayed the program's end.
        QVERIFY(updater.wasStopped());
        QVERIFY(!updater.restoreTried());
        QVERIFY(!updater.failureText().isEmpty());
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // In the "always" row there is no control table, so its versions are not compared; in the
    // others it was made before the stop.
    QCOMPARE(tableExists(QStringLiteral("GV_UPDATE_CONTROL")), when != QLatin1String("always"));
    if (when != QLatin1String("always"))
        QCOMPARE(applied(), recorded);
    for (const QString& table : {QStringLiteral("GV_A"), QStringLiteral("GV_B")})
        QCOMPARE(tableExists(table), tables.contains(table));
    if (tables.contains(QStringLiteral("GV_A"))) {
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_A")), rows);
        // The closing steps did not run either.
        QCOMPARE(column(QStringLiteral("GV_A"), QStringLiteral("VERSION")).first, -1);
    }
}

// A stopped run is left as a killed one: its mark stays, and the next run puts the database back
// from the run's backup and applies the update whole.
void tst_GVDatabaseUpdater::stoppedUpdateRunsAgainWhole()
{
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), folder.path());
    const auto forget = qScopeGuard([] { GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH")); });
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QStringList before = applied();
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("x.update")});
    u.write(QStringLiteral("x.update"),
            {QStringLiteral("$x-1"), QStringLiteral("CREATE TABLE GV_X1 (ID INTEGER NOT NULL PRIMARY KEY)"),
             QStringLiteral("CREATE TABLE GV_X2 (ID INTEGER NOT NULL PRIMARY KEY)")});
    WaitDialogAnswerer user;
    {
        // The stop function lives in this scope only. If it stayed installed, the second run would
        // be stopped as well, since GV_X1 is still there when it starts.
        const StopWhen stop([] { return tableExists(QStringLiteral("GV_X1")); });
        GVDatabaseUpdater updater(u.path());
        QVERIFY(updater.wasStopped());
        QVERIFY(!updater.restoreTried());
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(tableExists(QStringLiteral("GV_X1")));
    QVERIFY(!tableExists(QStringLiteral("GV_X2")));
    // The mark is what lets the next start know of the unfinished run and find its backup; without
    // it, creating GV_X1 again would fail.
    QVERIFY(!markFile().isEmpty());

    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    QVERIFY(tableExists(QStringLiteral("GV_X2")));
    QCOMPARE(applied(), before + QStringList{QStringLiteral("$x-1")});
    QVERIFY(markFile().isEmpty());
}

namespace {
// Whether an index of this name exists, and whether it is active.
QPair<bool, bool> cityIndex(const QString& name)
{
    // Firebird holds NULL or 0 in RDB$INDEX_INACTIVE for an active index and 1 for an inactive
    // one, so NULL is read as 0. The pair is (exists, active): a missing index gives (false,
    // false), an inactive one (true, false).
    QSqlQuery q(QSqlDatabase::database());
    q.exec(QStringLiteral("SELECT COALESCE(RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '") + name
           + QStringLiteral("'"));
    if (!q.next())
        return qMakePair(false, false);
    return qMakePair(true, q.value(0).toInt() == 0);
}
} // namespace

// Firebird builds an index and checks its uniqueness only at commit: a script whose statement
// passes and whose commit fails stops the update like a refused statement, and is not recorded.
void tst_GVDatabaseUpdater::failedCommitStopsTheUpdate_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("fails");
    // The index is created both as a plain statement and from inside EXECUTE BLOCK, where the
    // outer text does not show that an index is made. The two rows without UNIQUE are the
    // counter-check: the same forms have to pass when nothing hinders the commit.
    QTest::newRow("execute block, unique over duplicates")
        << "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE UNIQUE INDEX GV_CITY_NAME ON GV_CITY (NAME)'; END" << true;
    QTest::newRow("plain, unique over duplicates") << "CREATE UNIQUE INDEX GV_CITY_NAME ON GV_CITY (NAME)" << true;
    QTest::newRow("execute block, plain index")
        << "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE INDEX GV_CITY_NAME ON GV_CITY (NAME)'; END" << false;
    QTest::newRow("plain index") << "CREATE INDEX GV_CITY_NAME ON GV_CITY (NAME)" << false;
}

void tst_GVDatabaseUpdater::failedCommitStopsTheUpdate()
{
    QFETCH(QString, statement);
    QFETCH(bool, fails);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    // Two cities with the same name break the unique index, while a plain index accepts them.
    QVERIFY(db.exec({QStringLiteral("CREATE TABLE GV_CITY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"),
                     QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
                     QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (2, 'Kraków')")}));
    UpdateFolder u;
    u.write(QStringLiteral("order.update"), {QStringLiteral("a.update"), QStringLiteral("b.update")});
    u.write(QStringLiteral("a.update"), {QStringLiteral("$a-1"), statement});
    u.write(QStringLiteral("b.update"),
            {QStringLiteral("$b-1"), QStringLiteral("CREATE TABLE GV_B (ID INTEGER NOT NULL PRIMARY KEY)")});
    BackupStub backup;
    {
        GVDatabaseUpdater updater(u.path());
        QCOMPARE(updater.hasFailed(), fails);
    }
    if (!fails) {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1" << "$b-1");
        QCOMPARE(cityIndex(QStringLiteral("GV_CITY_NAME")), qMakePair(true, true));
        QVERIFY(tableExists(QStringLiteral("GV_B")));
        return;
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    const GVMessageBox::Record box = GVMessageBox::last();
    QCOMPARE(box.icon, GVMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Błąd"));
    QVERIFY2(box.text.startsWith(QStringLiteral("Aktualizacja bazy danych została przerwana.")), qPrintable(box.text));
    QVERIFY2(box.text.contains(u.path() + QStringLiteral("/a.update:2")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("GV_CITY_NAME")), qPrintable(box.text));
    QCOMPARE(applied(), QStringList() << "alterToUnicode");
    // The failed commit takes the index with it, so none of that name is left to get in the way
    // when the script runs again.
    QCOMPARE(cityIndex(QStringLiteral("GV_CITY_NAME")).first, false);
    QVERIFY(!tableExists(QStringLiteral("GV_B")));

    // With the duplicate gone the next start applies the script and what follows.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = 2")));
    GVMessageBox::clearHistory();
    {
        GVDatabaseUpdater updater(u.path());
        QVERIFY2(!updater.hasFailed(), qPrintable(updater.failureText()));
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(applied(), QStringList() << "alterToUnicode" << "$a-1" << "$b-1");
    QCOMPARE(cityIndex(QStringLiteral("GV_CITY_NAME")), qMakePair(true, true));
}

// A database whose name index was left inactive as a unique one over equal names: the framework's
// script that switches it on again fails at commit and is not recorded; the index stays inactive.
void tst_GVDatabaseUpdater::inactiveUniqueIndexOverDuplicates()
{
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    const QString version = QStringLiteral("$indexes-0001");
    QVERIFY(applied().contains(version));
    // The order is essential. The framework's index goes first to free its name; the unique one is
    // created before the equal names exist, as it could not be built over them; it is switched off
    // so that the second 'Kraków' is accepted. Deleting the version row makes the script due again
    // at the next start.
    QVERIFY(db.exec({QStringLiteral("DROP INDEX GV_CITY_NAME"),
                     QStringLiteral("CREATE UNIQUE INDEX GV_CITY_NAME ON GV_CITY (NAME)"),
                     QStringLiteral("ALTER INDEX GV_CITY_NAME INACTIVE"),
                     QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Kraków')"),
                     QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Kraków')"),
                     QStringLiteral("DELETE FROM GV_UPDATE_CONTROL WHERE VERSION = '") + version
                         + QStringLiteral("'")}));
    // Taken after the version row was deleted, so an equal list at the end shows that the failed
    // script was not recorded.
    const QStringList before = applied();
    BackupStub backup;
    {
        GVDatabaseUpdater updater;
        QVERIFY(updater.hasFailed());
    }
    QCOMPARE(backup.calls, 1);
    QCOMPARE(GVMessageBox::history().size(), 1);
    const QString told = GVMessageBox::last().text;
    QVERIFY2(told.startsWith(QStringLiteral("Aktualizacja bazy danych została przerwana.")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("indexes_0001.update")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("GV_CITY_NAME")), qPrintable(told));
    QCOMPARE(applied(), before);
    // The index still exists and is still inactive: the failed attempt to switch it on neither
    // activated nor dropped it.
    QCOMPARE(cityIndex(QStringLiteral("GV_CITY_NAME")), qMakePair(true, false));
}

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT macro has
// to be included here, after the class, or the program would not link.
GV_TEST_MAIN(tst_GVDatabaseUpdater)
#include "tst_gvdatabaseupdater.moc"
