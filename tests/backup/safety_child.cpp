// A program the data-safety tests start and kill -9 at the moment they choose: it opens the
// database named on its command line and runs one schema update, one backup, or saves, lists and
// backups for ever, saying on its output what it is doing.
//   safety_child update <database> <update folder> <backup folder>: says "updating", then "step <n>
//     of <steps>" as each change step begins, then "updated" or "failed"
//   safety_child backup <database> <backup name> <gbak program, or - for the default>: says
//     "backing up", then the box that told a failure ("message <text>"), the files of the
//     backup's folder ("left <names>", comma-separated) and "backed up" or "failed"
//   safety_child work <database> save|list|backup <backup folder>
//   safety_child backups <database> <backup folder> <rounds>: says "ready <round>" and makes an
//     automatic backup once a line comes on its input; says "round <round> made <file>" or
//     "round <round> failed <why>"
//   safety_child deletes <database> <rows> deleted|cleaning|cleaned: stores received messages,
//     deletes every second one, then reads the rest for ever, going no further than the stage named
#include "gvbackup.h"
#include "gvdatabaseupdater.h"
#include "gvdbconnection.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "waitdialoganswerer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>

namespace {
void say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// One step of the work a user does most: a saved change, a list read, a backup.
bool workStep(const QString& kind, const QString& database, int step)
{
    if (kind == QLatin1String("save")) {
        QSqlDatabase db = QSqlDatabase::database();
        if (!db.transaction())
            return false;
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("UPDATE OR INSERT INTO GV_SAFETY_WORK (ID, NAME) VALUES (?, ?) MATCHING (ID)"))) {
            std::fprintf(stderr, "safety_child: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
        q.addBindValue(step % 500);
        q.addBindValue(QStringLiteral("zapis %1 ").arg(step).repeated(8));
        if (!q.exec()) {
            std::fprintf(stderr, "safety_child: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
        return db.commit();
    }
    if (kind == QLatin1String("list")) {
        GVSqlSelectCursor list(QStringLiteral("SELECT ID, NAME FROM GV_SAFETY_WORK ORDER BY NAME"));
        if (!list.select(QString()))
            return false;
        int rows = 0;
        while (list.next())
            ++rows;
        return rows >= 0;
    }
    GVBackup backup;
    backup.doBackup(GVBackup::backupFolder(false) + QStringLiteral("work"), database);
    const bool ok = backup.succeeded();
    QFile::remove(backup.backupFile());
    return ok;
}
bool failed(const QSqlQuery& q)
{
    std::fprintf(stderr, "safety_child: %s\n", qPrintable(q.lastError().text()));
    return false;
}

// Rows the engine has removed for good (deleted rows whose versions and index entries are gone),
// counted for the whole database since this process opened it; -1 on failure.
qint64 expunged()
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT R.MON$RECORD_EXPUNGES FROM MON$DATABASE D "
                               "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = D.MON$STAT_ID"))
        || !q.next()) {
        failed(q);
        return -1;
    }
    return q.value(0).toLongLong();
}

// Reads the rows with IDs in [from, to] through the primary key: the engine cleans up the
// deleted rows among them as it meets them.
bool readSlice(QSqlQuery& q, qint64 from, qint64 to)
{
    q.addBindValue(from);
    q.addBindValue(to);
    return q.exec() && q.next();
}

// As the mail unit does with received messages: rows with their blobs, then deletes; the reads
// that follow let the engine clean up the deleted rows (the test runs this program with
// cooperative garbage collection: the reads do the cleaning, and it goes as far as they go). Says "deleted" once the deletes are
// committed, "cleaning" once some of the deleted rows are cleaned up and others are not,
// "cleaned" once all are. The work goes no further than `stage` (one of those words) until the
// kill: after "deleted" nothing is read, after "cleaning" only the part already cleaned is read
// again, after "cleaned" the whole table is read for ever.
bool receiveAndDelete(int rows, const QString& stage)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery q(db);
    if (!db.transaction() || !q.prepare(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, ID_GV_MAIL_DIR, SUBJECT, "
                                                       "BODY) VALUES (?, ?, ?, ?)")))
        return failed(q);
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(i % 7);
        q.addBindValue(i % 5);
        q.addBindValue(QStringLiteral("Wiadomość %1").arg(i));
        q.addBindValue(QStringLiteral("Treść wiadomości %1. ").arg(i).repeated(60).toUtf8());
        if (!q.exec())
            return failed(q);
    }
    if (!q.exec(QStringLiteral("SELECT MIN(ID), MAX(ID) FROM GV_MAIL_ITEMS")) || !q.next())
        return failed(q);
    const qint64 first = q.value(0).toLongLong();
    const qint64 last = q.value(1).toLongLong();
    if (!db.commit())
        return failed(q);
    const qint64 before = expunged();
    if (before < 0)
        return false;
    if (!db.transaction() || !q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE MOD(ID, 2) = 0")))
        return failed(q);
    const qint64 deleted = q.numRowsAffected();
    if (!db.commit())
        return failed(q);
    say("deleted");
    if (stage == QLatin1String("deleted")) {
        for (;;)
            QThread::sleep(1);
    }

    // The table in ten slices, read one by one until the cleaning is halfway.
    QSqlQuery slice(db);
    if (!slice.prepare(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID BETWEEN ? AND ?")))
        return failed(slice);
    const qint64 step = (last - first) / 10 + 1;
    qint64 read = first;
    qint64 cleaned = 0;
    while (read <= last) {
        if (!readSlice(slice, read, read + step - 1))
            return failed(slice);
        read += step;
        const qint64 now = expunged();
        if (now < 0)
            return false;
        cleaned = now - before;
        if (cleaned > 0 && cleaned < deleted)
            break;
    }
    if (stage == QLatin1String("cleaning")) {
        if (!(cleaned > 0 && cleaned < deleted)) {
            std::fprintf(stderr, "safety_child: %lld of %lld deleted rows cleaned at once\n", cleaned, deleted);
            return false;
        }
        say("cleaning");
        for (;;) {
            if (!readSlice(slice, first, read - 1))
                return failed(slice);
        }
    }

    bool saidCleaned = false;
    for (int step = 0;; ++step) {
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_USERS = %1").arg(step % 7)) || !q.next())
            return failed(q);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS")) || !q.next())
            return failed(q);
        if (!saidCleaned) {
            const qint64 now = expunged();
            if (now < 0)
                return false;
            if (now - before >= deleted) {
                say("cleaned");
                saidCleaned = true;
            }
        }
    }
}
// Backups in rounds, each begun by a line on the input: programs told at once start together.
bool backupRounds(int rounds)
{
    for (int round = 1; round <= rounds; ++round) {
        std::printf("ready %d\n", round);
        std::fflush(stdout);
        char go[16];
        if (!std::fgets(go, sizeof go, stdin))
            return false;
        GVMessageBox::clearHistory();
        GVBackup backup;
        backup.createBackup(true, QStringLiteral("data"), QStringLiteral("db/data.gdb"));
        const QString what = backup.succeeded() ? backup.backupFile() : GVMessageBox::last().text;
        std::printf("round %d %s %s\n", round, backup.succeeded() ? "made" : "failed",
                    qPrintable(QString(what).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: safety_child update|backup|backups|work|deletes <database> ...\n");
        return 2;
    }
    const QString mode = args.at(1);
    const QString database = args.at(2);
    // On the test server when the test runs there.
    GVTestDatabase::useServer();
    if (mode == QLatin1String("update") || mode == QLatin1String("work"))
        GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), args.at(4));
    if (mode == QLatin1String("backups"))
        GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), args.at(3));
    if (mode == QLatin1String("backup") && args.at(4) != QLatin1String("-"))
        GVSettings::writeEntry(QStringLiteral("SETTINGS:GBAK_PROGRAM"), args.at(4));
    QString error;
    if (!GVDbConnection::openDefault(database, &error)) {
        std::fprintf(stderr, "safety_child: %s\n", qPrintable(error));
        return 1;
    }
    WaitDialogAnswerer user;
    int rc = 0;
    if (mode == QLatin1String("update")) {
        // Slow statements of the test's scripts run slowly in this session only (on a server, in
        // this program's sessions: the update opens its connection anew).
        {
            QSqlQuery slow;
            // The value is set when the row is fetched.
            if (!slow.exec(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'GV_SLOW', '1') FROM RDB$DATABASE"))
                || !slow.next())
                return 1;
        }
        // Each change step as it begins, for a kill at a chosen statement.
        GVDatabaseUpdater::setProgressFunction([](GVDatabaseUpdater::Step what, int step, int steps) {
            if (what == GVDatabaseUpdater::Step::Change)
                std::printf("step %d of %d\n", step, steps);
            std::fflush(stdout);
        });
        say("updating");
        const GVDatabaseUpdater updater(args.at(3));
        rc = updater.hasFailed() ? 1 : 0;
        say(rc ? "failed" : "updated");
    } else if (mode == QLatin1String("backup")) {
        say("backing up");
        GVMessageBox::clearHistory();
        GVBackup backup;
        backup.doBackup(args.at(3), database);
        rc = backup.succeeded() ? 0 : 1;
        if (!GVMessageBox::history().isEmpty())
            std::printf("message %s\n", qPrintable(GVMessageBox::last().text.replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::printf("left %s\n",
                    qPrintable(QDir(QFileInfo(args.at(3)).absolutePath()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(','))));
        say(rc ? "failed" : "backed up");
    } else if (mode == QLatin1String("backups")) {
        rc = backupRounds(args.at(4).toInt()) ? 0 : 1;
    } else if (mode == QLatin1String("deletes")) {
        rc = receiveAndDelete(args.at(3).toInt(), args.at(4)) ? 0 : 1;
    } else {
        const QString kind = args.at(3);
        if (kind == QLatin1String("save")) {
            QSqlQuery create;
            create.exec(QStringLiteral("CREATE TABLE GV_SAFETY_WORK (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(400))"));
        }
        say("working");
        for (int step = 0;; ++step) {
            if (!workStep(kind, database, step)) {
                std::fprintf(stderr, "safety_child: %s failed: %s\n", qPrintable(kind),
                             qPrintable(QSqlDatabase::database().lastError().text()));
                rc = 1;
                break;
            }
        }
    }
    GVDbConnection::closeDefault();
    return rc;
}
