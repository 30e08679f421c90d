#include "gvappwindow.h"
#include "gvdbconnection.h"
#include "gvmail_itemsunit.h"
#include "gvmailbulkunit.h"
#include "gvmailerdialog.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvtestsmtpserver.h"
#include "gvunittesthost.h"
#include "gvxfind.h"
#include "gvxmailingtable.h"
#include "mailbulkfixture.h"

#include "../../backup/killedchild.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <mutex>

// A mailing killed (SIGKILL) while it sends, then sent again: the server takes a message only
// once the outcome before it is committed, so at most one recipient gets the message twice,
// nobody is recorded as reached whom the server did not take a message for, and nobody is left
// without it.
class tst_GVMailingRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedMailingSendsAtMostOneTwice_data();
    void killedMailingSendsAtMostOneTwice();

private:
    QString m_prepared;   // the database with the recipients and the message, copied for each row
};

namespace {

const int Recipients = 300;
const char* const Subject = "Oferta seryjna";
const char* const ChildFlag = "--mailing-child";
// What the first mailing prints where the parent kills it.
const char* const KillWord = "ready for the kill";

QString address(int n)
{
    return QStringLiteral("odbiorca%1@przyklad.pl").arg(n, 3, 10, QLatin1Char('0'));
}

// Child side ---------------------------------------------------------------------------------

QtMessageHandler g_previousHandler = nullptr;

// A whole line at once: the recorder's thread writes its lines while the window's thread writes
// its own, and the parent looks for whole lines.
void say(const QByteArray& text)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const QByteArray line = text + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Messages the dialog holds at the server until the outcome before them is committed, as its
// trace tells (on the window's thread).
int g_held = 0;

// The recorder's lines go to standard output at once, in the order written: the parent reads
// them after the kill. The mail unit's own per-message lines, switched on with them, are dropped.
void childTrace(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && qstrcmp(context.category, "gv.mail.status") == 0) {
        if (text.contains(QLatin1String("Mailing: recipient"))) {
            if (text.endsWith(QLatin1String(" held")))
                ++g_held;
            else if (text.endsWith(QLatin1String(" released")))
                --g_held;
        }
        if (!text.contains(QLatin1String("Mailing outcome")))
            return;
        say(text.toUtf8());
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

bool prepare()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    const int account = MailBulkFixture::account(QStringLiteral("biuro@firma.pl"), QStringLiteral("127.0.0.1:1"));
    if (account <= 0
        || MailBulkFixture::templateMail(account, QStringLiteral("biuro@firma.pl"), QLatin1String(Subject),
                                         QStringLiteral("Dzień dobry"))
               <= 0)
        return false;
    for (int n = 1; n <= Recipients; ++n) {
        const int contractor =
            MailBulkFixture::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES (?, ?)"),
                                    {QStringLiteral("ODB%1").arg(n), QStringLiteral("Odbiorca %1").arg(n)});
        if (contractor <= 0 || MailBulkFixture::email(contractor, address(n)) <= 0)
            return false;
    }
    return db.commit();
}

// The user's way: the contractors' list's "Wysyłka seryjna" for all recipients, the stored
// message chosen (which unchecks those an earlier mailing of it reached), "Wyślij".
GVMailerDialog* startMailing(const QString& name, int* toSend)
{
    auto* bulk = qobject_cast<GVMailBulkUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_BULK")));
    if (!bulk)
        return nullptr;
    QList<int> contractors;
    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL STARTING WITH 'ODB' ORDER BY ID")))
        return nullptr;
    while (q.next())
        contractors << q.value(0).toInt();
    const int mail = MailBulkFixture::scalar(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS WHERE SUBJECT = ?"),
                                             {QLatin1String(Subject)})
                         .toInt();
    GVMailerDialog* dialog = bulk->showMailingDialog(contractors, GVMailBulkUnit::CalledByContractor, -1);
    dialog->dialog()->findChild<GVXFind*>(QStringLiteral("GV_MAIL_BULK:ID_GV_MAIL_ITEMS"))->fillCombos(mail);
    dialog->dialog()->findChild<QLineEdit*>(QStringLiteral("GV_MAIL_BULK:NAME"))->setText(name);
    *toSend = int(dialog->mailingTable()->addressesToSend().size());
    return dialog;
}

// A commit that does not end, as on a disk that stalls: the recipients not yet recorded as sent
// are updated, to nothing new, in a transaction of another connection left open, so the
// recorder's update of them waits for it. Tried again when the recorder committed one of them
// after this transaction began (an update conflict).
bool stallRecorder()
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(QSqlDatabase::database(), QStringLiteral("stall"));
    if (!db.open())
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!db.transaction())
            return false;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("UPDATE GV_MAIL_MITEM SET ID_GV_SENT = ID_GV_SENT WHERE ID_GV_TO_SEND = 1")))
            return true;
        q.finish();
        db.rollback();
    }
    return false;
}

// "prepare DATABASE": the recipients and the message; "first DATABASE PORT RESULTS HOW": the
// mailing, until killed: once RESULTS messages were reported sent it prints the kill word, at
// once (HOW "run") or (HOW "stall") once the recorder's commits stall and the dialog has nothing
// on its way but what waits for them; "again DATABASE PORT": the same message again, to the end.
int mailingChild(const QStringList& arguments)
{
    const QString mode = arguments.value(0);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:DATABASE_PATH"), arguments.value(1));
    QLoggingCategory::setFilterRules(QStringLiteral("gv.mail.status.debug=true"));
    g_previousHandler = qInstallMessageHandler(childTrace);
    GVAppWindow* app = nullptr;
    QString error;
    if (!MailBulkFixture::startApplication(&app, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const auto stop = qScopeGuard([app] { GVUnitTestHost::stop(app); });
    if (mode == QLatin1String("prepare")) {
        if (!prepare())
            return 3;
        say("prepared");
        return 0;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE GV_MAIL_ACCOUNT SET HOST_NAME_SEND = ?"));
    q.addBindValue(QStringLiteral("127.0.0.1:") + arguments.value(2));
    auto* mailUnit = qobject_cast<GVMailItemsUnit*>(GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS")));
    if (!q.exec() || !mailUnit)
        return 4;
    mailUnit->updateServers();
    const bool again = mode == QLatin1String("again");
    const int killAt = arguments.value(3).toInt();
    const bool stall = arguments.value(4) == QLatin1String("stall");
    // Before the dialog's own slot: a stall begins before it records the result.
    int results = 0;
    bool stalled = false;
    QObject::connect(mailUnit, &GVMailItemsUnit::distributeUserMailSent, [&](int) {
        if (again || ++results != killAt)
            return;
        if (!stall) {
            say(KillWord);
            return;
        }
        if (!stallRecorder()) {
            say("no stall");
            QCoreApplication::exit(6);
            return;
        }
        stalled = true;
    });
    int toSend = 0;
    QPointer<GVMailerDialog> dialog =
        startMailing(again ? QStringLiteral("Seryjna ponownie") : QStringLiteral("Seryjna"), &toSend);
    if (!dialog)
        return 5;
    say("to send " + QByteArray::number(toSend));
    // The first mailing waits for its kill also when it ends before it.
    QObject::connect(dialog.data(), &GVMailerDialog::done, [again] {
        say("done");
        if (again)
            QCoreApplication::exit(0);
    });
    if (toSend == 0) {
        say("done");
        delete dialog.data();
        return 0;
    }
    // Stalled: the kill comes once nothing is on its way but what waits for a commit.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stalled && dialog && dialog->inFlight() == g_held) {
            watch.stop();
            say(KillWord);
        }
    });
    watch.start(10);
    dialog->dialog()->findChild<QPushButton*>(QStringLiteral("pushButton1"))->click();
    const int rc = QCoreApplication::exec();
    delete dialog.data();
    return rc == 0 && GVTestEnv::foreignConnectionWarnings() > 0 ? 7 : rc;
}

// Parent side --------------------------------------------------------------------------------

// What the killed program's recorder said, line by line in its own order.
struct RecorderLog
{
    QHash<int, int> queued;     // recipient of a sent outcome -> its line
    QSet<int> committed;        // recipients whose commit was reported done
    bool writing = false;       // a commit had begun and was not reported done at the kill
    int begun = -1;             // the line where that commit began
    // The first line whose outcome can be in that commit: its own, when it began on an idle
    // recorder; else that of the commit before it, while which its outcomes came.
    int since = -1;
};

RecorderLog readLog(const QByteArray& output)
{
    static const QRegularExpression queued(QStringLiteral("Mailing outcome queued: recipient (\\d+) (sent|failed)"));
    static const QRegularExpression done(QStringLiteral("Mailing outcomes (committed|not committed): recipients ([\\d,]*)"));
    RecorderLog log;
    const QList<QByteArray> lines = output.split('\n');
    // The last piece is what follows the last line break: a line the kill cut, if anything.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        const QRegularExpressionMatch q = queued.match(line);
        if (q.hasMatch() && q.captured(2) == QLatin1String("sent"))
            log.queued.insert(q.captured(1).toInt(), i);
        const QRegularExpressionMatch d = done.match(line);
        if (d.hasMatch()) {
            log.writing = false;
            if (d.captured(1) == QLatin1String("committed"))
                for (const QString& id : d.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    log.committed.insert(id.toInt());
        }
        if (line.endsWith(QLatin1String("commit begins"))) {
            log.since = d.hasMatch() ? log.begun : i;
            log.writing = true;
            log.begun = i;
        }
    }
    return log;
}

struct Recipient
{
    QString address;
    int mailing = -1;
    bool sent = false;
};

// The recipient records of the file, read on a connection of this process closed again at once
// (the embedded engine lets one process at a time have the file).
QHash<int, Recipient> recipients(const QString& database, QString* error)
{
    QHash<int, Recipient> out;
    const QString name = QStringLiteral("killed-mailing");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(database);
        db.setUserName(GVDbConnection::adminUser());
        db.setPassword(GVDbConnection::adminPassword());
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("SELECT ID, ADDRESS, ID_GV_MAIL_BULK, ID_GV_SENT FROM GV_MAIL_MITEM")))
                    *error = q.lastError().text();
                while (q.next())
                    out.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt() == 1});
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Each recipient the server took a message for; a second message to anyone fails the test.
QSet<QString> recipientsOnce(const GVTestSmtpServer& server, QString* twice)
{
    QSet<QString> out;
    for (const GVTestSmtpServer::Received& r : server.received()) {
        for (const QString& a : r.recipients) {
            if (out.contains(a))
                *twice += a + QLatin1Char(' ');
            out.insert(a);
        }
    }
    return out;
}

QString listed(const QSet<QString>& set)
{
    QStringList l = set.values();
    l.sort();
    return l.join(QLatin1Char(' '));
}

} // namespace

void tst_GVMailingRecorder::initTestCase()
{
    if (GVTestSmtpServer::python().isEmpty())
        QSKIP("python3-aiosmtpd is not installed");
    m_prepared = GVTestEnv::tempPath() + QStringLiteral("/prepared/gv.fdb");
    QVERIFY(QDir().mkpath(QFileInfo(m_prepared).path()));
    KilledChild child;
    QVERIFY(child.start(QCoreApplication::applicationFilePath(),
                        {QLatin1String(ChildFlag), QStringLiteral("prepare"), m_prepared}));
    QVERIFY2(child.waitForLine("prepared", 120000), child.report().constData());
    QVERIFY2(child.waitForExit(), child.report().constData());
    QVERIFY(KilledChild::fileFree(m_prepared));
}

void tst_GVMailingRecorder::killedMailingSendsAtMostOneTwice_data()
{
    // The kill comes once the mailing was told of this many messages sent: at once, or once the
    // recorder's commits stall from there on and the mailing can do nothing more without them.
    QTest::addColumn<int>("killAt");
    QTest::addColumn<bool>("stall");
    QTest::newRow("after the first message") << 1 << false;
    QTest::newRow("halfway") << Recipients / 2 << false;
    QTest::newRow("nearly all") << Recipients - 10 << false;
    QTest::newRow("commits stalled after the first message") << 1 << true;
    QTest::newRow("commits stalled halfway") << Recipients / 2 << true;
    QTest::newRow("commits stalled nearly at the end") << Recipients - 10 << true;
}

void tst_GVMailingRecorder::killedMailingSendsAtMostOneTwice()
{
    QFETCH(int, killAt);
    QFETCH(bool, stall);
    const QString database =
        GVTestEnv::tempPath() + QStringLiteral("/killed-%1-%2/gv.fdb").arg(killAt).arg(stall ? "stall" : "run");
    QVERIFY(QDir().mkpath(QFileInfo(database).path()));
    QVERIFY(QFile::copy(m_prepared, database));
    GVTestSmtpServer first;
    GVTestSmtpServer again;
    QVERIFY2(first.start(), qPrintable(first.errorText()));
    QVERIFY2(again.start(), qPrintable(again.errorText()));

    QByteArray trace;
    RecorderLog log;
    {
        KilledChild child;
        QVERIFY(child.start(QCoreApplication::applicationFilePath(),
                            {QLatin1String(ChildFlag), QStringLiteral("first"), database, QString::number(first.port()),
                             QString::number(killAt), stall ? QStringLiteral("stall") : QStringLiteral("run")}));
        QVERIFY2(child.waitForLine(KillWord), child.report().constData());
        child.killHard();
        QVERIFY(!child.isRunning());
        trace = child.standardOutput();
        log = readLog(trace);
    }
    QVERIFY(KilledChild::fileFree(database));
    // The engine's own check: no error (a warning of space the kill left unused is told only).
    const QString check = KilledChild::validate(database);
    if (!check.isEmpty())
        qInfo("validation after the kill: %s", qPrintable(check));
    static const QRegularExpression errors(QStringLiteral("Number of [^\\n]*errors\\s*:\\s*[1-9]"));
    QVERIFY2(!errors.match(check).hasMatch(), qPrintable(check));

    QString error;
    const QHash<int, Recipient> killed = recipients(database, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(KilledChild::fileFree(database));
    QCOMPARE(killed.size(), Recipients);
    QSet<int> stored;
    for (auto it = killed.cbegin(); it != killed.cend(); ++it)
        if (it->sent)
            stored.insert(it.key());
    // Every commit the log reports done is in the file, and nothing the recorder was not given.
    for (int id : std::as_const(log.committed))
        QVERIFY2(stored.contains(id), qPrintable(QStringLiteral("recipient %1 reported committed").arg(id)));
    for (int id : std::as_const(stored))
        QVERIFY2(log.queued.contains(id), qPrintable(QStringLiteral("recipient %1 stored, never given").arg(id)));
    const auto told = [&trace](const QString& what) { return what.toLocal8Bit() + '\n' + trace.right(2000); };
    // Lost: given and not in the file. Only the commit being written at the kill may be lost, with
    // what came while it was written; with no commit under way, nothing.
    QSet<QString> lost;
    for (auto it = log.queued.cbegin(); it != log.queued.cend(); ++it) {
        if (it.value() < log.since)
            QVERIFY2(log.committed.contains(it.key()),
                     told(QStringLiteral("recipient %1 never reported committed").arg(it.key())).constData());
        if (stored.contains(it.key()))
            continue;
        lost.insert(killed.value(it.key()).address);
        QVERIFY2(log.writing, told(QStringLiteral("recipient %1 lost with no commit under way").arg(it.key())).constData());
        QVERIFY2(it.value() >= log.since,
                 told(QStringLiteral("recipient %1 lost, given before the commit under way").arg(it.key())).constData());
    }

    {
        KilledChild child;
        QVERIFY(child.start(QCoreApplication::applicationFilePath(),
                            {QLatin1String(ChildFlag), QStringLiteral("again"), database, QString::number(again.port())}));
        QVERIFY2(child.waitForLine("done"), child.report().constData());
        QVERIFY2(child.waitForExit(), child.report().constData());
    }
    QVERIFY(KilledChild::fileFree(database));
    const QHash<int, Recipient> after = recipients(database, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QString duplicates;
    const QSet<QString> firstGot = recipientsOnce(first, &duplicates);
    const QSet<QString> againGot = recipientsOnce(again, &duplicates);
    QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates));
    QSet<QString> recorded;     // sent, as the file holds it after the kill
    QSet<QString> given;        // sent, as the recorder was told before the kill
    QSet<QString> everyone;
    for (auto it = killed.cbegin(); it != killed.cend(); ++it) {
        everyone.insert(it->address);
        if (it->sent)
            recorded.insert(it->address);
        if (log.queued.contains(it.key()))
            given.insert(it->address);
    }
    QVERIFY2((given - firstGot).isEmpty(), qPrintable(listed(given - firstGot)));
    // Nobody recorded as reached whom the server did not take a message for.
    QVERIFY2((recorded - firstGot).isEmpty(), qPrintable(listed(recorded - firstGot)));
    // Messages the server took whose answer never reached the recorder.
    const QSet<QString> unanswered = firstGot - given;

    // The second mailing goes to everyone the file does not hold as reached, and is recorded.
    QCOMPARE(listed(againGot), listed(everyone - recorded));
    int secondRows = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (killed.contains(it.key())) {
            QCOMPARE(it->sent, killed.value(it.key()).sent);
        } else {
            ++secondRows;
            QVERIFY2(it->sent, qPrintable(it->address));
        }
    }
    QCOMPARE(secondRows, int(againGot.size()));
    // Twice: exactly the lost outcomes and the unanswered messages, and at most one of them.
    QCOMPARE(listed(firstGot & againGot), listed(lost + unanswered));
    QVERIFY2((firstGot & againGot).size() <= 1, qPrintable(listed(firstGot & againGot)));
    // Nobody left without the message.
    QCOMPARE(listed(firstGot + againGot), listed(everyone));
    // The kill came in the middle of the mailing.
    QVERIFY2(firstGot.size() >= killAt && firstGot.size() < Recipients, qPrintable(QString::number(firstGot.size())));
    qInfo("killed at %d taken: %d given, %d committed, %d lost%s, %d unanswered", killAt, int(given.size()),
          int(recorded.size()), int(lost.size()), log.writing ? " (commit under way)" : "", int(unanswered.size()));
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    if (argc > 1 && qstrcmp(argv[1], ChildFlag) == 0)
        return mailingChild(app.arguments().mid(2));
    tst_GVMailingRecorder tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}

#include "tst_gvmailingrecorder.moc"
