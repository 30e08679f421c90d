#include "gvdbconnection.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "killedchild.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

// A program killed while the engine cleans up rows it has just deleted. Firebird's validation may
// then report "missing entries" for those rows: their versions are committed deletions whose index
// entries the garbage collector removed before the kill stopped it. What matters is that no live
// row is lost to any index, that the next start works on the file, and that the engine finishes
// the cleaning itself. A SIGKILL loses nothing the engine has written, so this needs no flushes to
// the disk (the tests run under eatmydata); only a machine that stops would.
class tst_KilledWork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killAfterDeletesLosesNoRow_data();
    void killAfterDeletesLosesNoRow();

private:
    // Firebird's files with a configuration of the child's own (FIREBIRD points there).
    QTemporaryDir m_firebirdRoot;
};

namespace {
QSet<int> ids(const QString& sql, QString* error)
{
    QSet<int> found;
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(sql)) {
        *error = sql + QStringLiteral(": ") + q.lastError().text();
        return found;
    }
    while (q.next())
        found.insert(q.value(0).toInt());
    return found;
}

// Every index of the table with the columns it orders by.
QList<QPair<QString, QString>> indexes(const QString& table)
{
    QList<QPair<QString, QString>> all;
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT I.RDB$INDEX_NAME, LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM RDB$INDICES I "
                             "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                             "WHERE I.RDB$RELATION_NAME = ? AND I.RDB$EXPRESSION_BLR IS NULL "
                             "GROUP BY I.RDB$INDEX_NAME"));
    q.addBindValue(table);
    if (q.exec()) {
        while (q.next())
            all << qMakePair(q.value(0).toString().trimmed(), q.value(1).toString());
    }
    return all;
}

QString gfix(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("gfix"), arguments);
    if (!p.waitForFinished(120000))
        return QStringLiteral("gfix did not end");
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}
} // namespace

// The child runs with cooperative garbage collection: the deleted rows are cleaned up by its own
// reads alone, so its word on how far the cleaning is stays true until the kill (the engine's
// background collector would go on cleaning by itself).
void tst_KilledWork::initTestCase()
{
    QVERIFY(m_firebirdRoot.isValid());
    const QString installed = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/");
    for (const char* name : {"plugins", "intl", "lib", "firebird.msg", "plugins.conf", "databases.conf"})
        QVERIFY(QFile::link(installed + QLatin1String(name), m_firebirdRoot.filePath(QLatin1String(name))));
    QFile conf(m_firebirdRoot.filePath(QStringLiteral("firebird.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QVERIFY(conf.write("GCPolicy = cooperative\n") > 0);
}

// The child says where its work is and goes no further until the kill: right after the deletes,
// with part of the deleted rows cleaned up, or with all of them.
void tst_KilledWork::killAfterDeletesLosesNoRow_data()
{
    QTest::addColumn<QByteArray>("stage");
    QTest::newRow("at once") << QByteArray("deleted");
    QTest::newRow("while the reads clean up") << QByteArray("cleaning");
    QTest::newRow("later") << QByteArray("cleaned");
}

void tst_KilledWork::killAfterDeletesLosesNoRow()
{
    if (GVTestDatabase::useServer())
        QSKIP("the program killed holds an embedded database");
    QFETCH(QByteArray, stage);
    const int rows = 3000;
    GVTestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    GVDbConnection::closeDefault();
    QVERIFY(KilledChild::fileFree(db.file()));
    {
        KilledChild child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIREBIRD"), m_firebirdRoot.path());
        child.setEnvironment(environment);
        QVERIFY(child.start({QStringLiteral("deletes"), db.path(), QString::number(rows), QString::fromLatin1(stage)}));
        QVERIFY2(child.waitForLine(stage, 120000), child.output().constData());
        child.killHard();
        // The kill ended it, still at that stage.
        QVERIFY2(child.killed(), child.output().constData());
        QVERIFY2(child.standardOutput().endsWith(stage + '\n'), child.output().constData());
    }
    QVERIFY(KilledChild::fileFree(db.file()));
    // What the engine's own check says right after the kill, for the record; judged below.
    const QString afterKill = KilledChild::validate(db.file());
    if (!afterKill.isEmpty())
        qInfo("validation right after the kill: %s", qPrintable(afterKill));

    QString error;
    QVERIFY2(GVDbConnection::openDefault(db.path(), &error), qPrintable(error));
    // Every row the deletes left is found by reading the table and through each of its indexes.
    const QSet<int> live = ids(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS PLAN (GV_MAIL_ITEMS NATURAL)"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(live.size(), rows / 2);
    for (int id : live)
        QVERIFY(id % 2 == 1);
    const QList<QPair<QString, QString>> all = indexes(QStringLiteral("GV_MAIL_ITEMS"));
    QVERIFY(all.size() >= 2);
    for (const auto& index : all) {
        const QSet<int> found = ids(QStringLiteral("SELECT ID FROM GV_MAIL_ITEMS PLAN (GV_MAIL_ITEMS ORDER %1) ORDER BY %2")
                                        .arg(index.first, index.second),
                                    &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(found == live, qPrintable(index.first));
    }
    // The next start works on the file: it stores and deletes as before.
    QSqlQuery q(QSqlDatabase::database());
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, SUBJECT) VALUES (1, 'po awarii')")),
             qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE MOD(ID, 3) = 0")), qPrintable(q.lastError().text()));
    q.finish();
    GVDbConnection::closeDefault();
    QVERIFY(KilledChild::fileFree(db.file()));

    // The engine finishes the cleaning it was stopped in; then its check finds no error. (A
    // warning of orphan back versions may stay: space the kill left unused, not data.)
    const QString sweep = gfix({QStringLiteral("-sweep"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), db.file()});
    QVERIFY2(sweep.isEmpty(), qPrintable(sweep));
    const QString check = KilledChild::validate(db.file());
    static const QRegularExpression errors(QStringLiteral("Number of [^\\n]*errors\\s*:\\s*[1-9]"));
    QVERIFY2(!errors.match(check).hasMatch(), qPrintable(check));
}

GV_TEST_MAIN(tst_KilledWork)
#include "tst_killedwork.moc"
