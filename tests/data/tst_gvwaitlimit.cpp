#include "gvmessagebox.h"
#include "gvsqlcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvtestlimittold.h"
#include "gvtransactions.h"
#include "gvwaitlimit.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// A write's failure is told as the wait limit only where the engine met another program's change
// not yet committed, never for the time the write took: a refusal whose reason is committed, or
// lies in the write's own data, keeps its own words however long the write worked.
class tst_GVWaitLimit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void heldByAnotherToldAsTheLimit_data();
    void heldByAnotherToldAsTheLimit();
    void refusalAfterLongWriteKeepsItsWords_data();
    void refusalAfterLongWriteKeepsItsWords();
    void statementsOwnKeysAfterLongWork();
    void ownTransactionIsNoOther_data();
    void ownTransactionIsNoOther();
    void holderIsTheAttachmentAsked();
    void engineWords_data();
    void engineWords();
    void loginSeeingOnlyItsOwnUser();

private:
    std::unique_ptr<GVTestDatabase> m_db;
};

namespace {
const QString kStillNamed = QStringLiteral("Pozycja jest używana w innych danych i nie może zostać usunięta.");
const QString kChanged = QStringLiteral("Nie można zapisać tego rekordu ponieważ ktoś w międzyczasie dokonał w nim zmian.");

// A write of one row as the program's windows make it: "insert" of values, "update" of the row id
// with values, "delete" of the row id (a table's list deletes so, naming what still uses it).
struct Write
{
    QString kind;
    QString table;
    int id = -1;
    QVariantMap values;
};
} // namespace
Q_DECLARE_METATYPE(Write)

namespace {
// Runs the write through a cursor of its table; the cursor, for what it tells.
GVRefCounter<GVSqlCursor> run(const Write& w, bool* written)
{
    GVRefCounter<GVSqlCursor> c(new GVSqlCursor(w.table));
    const auto fill = [&w](QSqlRecord* buf) {
        for (auto it = w.values.cbegin(); it != w.values.cend(); ++it)
            buf->setValue(w.table + QLatin1Char('.') + it.key(), it.value());
    };
    if (w.kind == QLatin1String("insert")) {
        fill(c->primeInsert());
        *written = c->insert() > 0;
        return c;
    }
    *written = false;
    if (!c->select(w.table + QStringLiteral(".ID=") + QString::number(w.id)) || !c->next())
        return c;
    if (w.kind == QLatin1String("update")) {
        fill(c->primeUpdate());
        *written = c->update() > 0;
    } else {
        c->primeDelete();
        *written = c->del() > 0;
    }
    return c;
}

Write inserting(const QString& table, const QVariantMap& values)
{
    return Write{QStringLiteral("insert"), table, -1, values};
}

Write updating(const QString& table, int id, const QVariantMap& values)
{
    return Write{QStringLiteral("update"), table, id, values};
}

Write deleting(const QString& table, int id)
{
    return Write{QStringLiteral("delete"), table, id, {}};
}

// Makes every `event` of table work three seconds in the engine first: past a limit of two, with
// nobody to wait for.
QString slowTrigger(const QString& table, const QString& event)
{
    return QStringLiteral("CREATE TRIGGER GV_TEST_SLOW FOR %1 BEFORE %2 POSITION 99 AS DECLARE UNTIL_T TIMESTAMP; "
                          "BEGIN UNTIL_T = DATEADD(3000 MILLISECOND TO CAST('NOW' AS TIMESTAMP)); "
                          "WHILE (CAST('NOW' AS TIMESTAMP) < UNTIL_T) DO BEGIN END END")
        .arg(table, event);
}

int count(const QString& sql)
{
    return GVTestDatabase::scalar(sql).toInt();
}

// The failure the engine reports for a conflict with transaction n, as the driver words it.
QSqlError conflictWith(qint64 n)
{
    return QSqlError(QStringLiteral("Unable to execute query"),
                     QStringLiteral("deadlock - update conflicts with concurrent update - concurrent transaction "
                                    "number is %1")
                         .arg(n),
                     QSqlError::StatementError, QStringLiteral("-913"));
}

// The number of the transaction open on db.
qint64 currentTransaction(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")) && q.next() ? q.value(0).toLongLong()
                                                                                              : -1;
}
} // namespace

void tst_GVWaitLimit::init()
{
    m_db = std::make_unique<GVTestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'Kraków')"),
        QStringLiteral("INSERT INTO GV_CITY (ID, NAME) VALUES (2, 'Gdańsk')"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (101, 'A', 'A', 2)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (102, 'B', 'B')"),
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (201, 'Anna', 'Kowalska')"),
        QStringLiteral("INSERT INTO GV_CONTACT (ID, NOTE, ID_GV_REPRESENTATIVE) VALUES (501, 'n', 201)"),
        QStringLiteral("INSERT INTO GV_USER (ID, NAME, LOGIN) VALUES (801, 'Ewa', 'ewa')"),
    }));
    GVWaitLimit::setSeconds(2);
    GVMessageBox::clearHistory();
}

void tst_GVWaitLimit::cleanup()
{
    GVWaitLimit::setSeconds(0);
    if (GVTransactions::isActive())
        GVTransactions::rollback();
    m_db.reset();
}

void tst_GVWaitLimit::heldByAnotherToldAsTheLimit_data()
{
    QTest::addColumn<QString>("held"); // another program's change, not committed while the write runs
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("caption"); // of the box the cursor shows; empty: its caller tells
    QTest::addColumn<QString>("stored");  // counts what the write would have left: 0
    QTest::newRow("a row's update, the row held")
        << "UPDATE GV_CONTRACTOR SET PHONE1 = 'x' WHERE ID = 101"
        << updating(QStringLiteral("GV_CONTRACTOR"), 101, {{QStringLiteral("NAME"), QStringLiteral("moja")}}) << ""
        << "SELECT COUNT(*) FROM GV_CONTRACTOR WHERE NAME = 'moja'";
    QTest::newRow("a delete whose foreign key's action meets a held row")
        << "UPDATE GV_CONTACT SET NOTE = 'x' WHERE ID = 501" << deleting(QStringLiteral("GV_REPRESENTATIVE"), 201)
        << "Usuwanie danych" << "SELECT 1 - COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = 201";
    QTest::newRow("a row naming a record another deletes")
        << "DELETE FROM GV_CITY WHERE ID = 1"
        << inserting(QStringLiteral("GV_CONTRACTOR"), {{QStringLiteral("SYMBOL"), QStringLiteral("N")},
                                                   {QStringLiteral("NAME"), QStringLiteral("Nowy")},
                                                   {QStringLiteral("ID_GV_CITY"), 1}})
        << "Zapisywanie" << "SELECT COUNT(*) FROM GV_CONTRACTOR WHERE SYMBOL = 'N'";
    QTest::newRow("a primary key another inserted")
        << "INSERT INTO GV_CITY (ID, NAME) VALUES (7, 'Toruń')"
        << inserting(QStringLiteral("GV_CITY"), {{QStringLiteral("ID"), 7}, {QStringLiteral("NAME"), QStringLiteral("Tczew")}})
        << "Zapisywanie" << "SELECT COUNT(*) FROM GV_CITY WHERE NAME = 'Tczew'";
    QTest::newRow("a unique index's text another inserted")
        << "INSERT INTO GV_USER (ID, NAME, LOGIN) VALUES (802, 'Jan', 'jan k')"
        << inserting(QStringLiteral("GV_USER"), {{QStringLiteral("ID"), 803},
                                              {QStringLiteral("NAME"), QStringLiteral("Janek")},
                                              {QStringLiteral("LOGIN"), QStringLiteral("jan k")}})
        << "Zapisywanie" << "SELECT COUNT(*) FROM GV_USER WHERE ID = 803";
    QTest::newRow("a record's delete while another writes a row naming it")
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (150, 'M', 'M', 1)"
        << deleting(QStringLiteral("GV_CITY"), 1) << "Usuwanie danych"
        << "SELECT 1 - COUNT(*) FROM GV_CITY WHERE ID = 1";
}

// Another program holds, not committed, a row the write must reach (its own row, a foreign key's
// action or check, a unique key): the write ends at the limit and says so in the limit's words,
// whatever the engine's words were, and nothing is stored.
void tst_GVWaitLimit::heldByAnotherToldAsTheLimit()
{
    QFETCH(QString, held);
    QFETCH(Write, write);
    QFETCH(QString, caption);
    QFETCH(QString, stored);
    GVTestHeldChange other({held});
    QVERIFY2(other.hold(), qPrintable(other.error));

    bool written = true;
    const GVRefCounter<GVSqlCursor> c = run(write, &written);
    QVERIFY(!written);
    const QString told = limitToldByCursor(*c, caption);
    QVERIFY2(told.isEmpty(), qPrintable(told));
    other.end.release();
    QVERIFY(other.wait(60000));
    QCOMPARE(count(stored), 0);
}

void tst_GVWaitLimit::refusalAfterLongWriteKeepsItsWords_data()
{
    QTest::addColumn<QString>("slow");      // makes the write itself work past the limit
    QTest::addColumn<QStringList>("meanwhile"); // another program's, committed once this program's transaction began
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("box");       // the text told, empty: none (the caller tells)
    QTest::addColumn<QString>("words");     // in the cursor's error
    QTest::newRow("a row naming a record that never was")
        << slowTrigger(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("INSERT")) << QStringList()
        << inserting(QStringLiteral("GV_CONTRACTOR"), {{QStringLiteral("SYMBOL"), QStringLiteral("N")},
                                                   {QStringLiteral("NAME"), QStringLiteral("Nowy")},
                                                   {QStringLiteral("ID_GV_CITY"), 999}})
        << "" << "Foreign key reference target does not exist";
    QTest::newRow("a row naming a record another program deleted")
        << slowTrigger(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("INSERT"))
        << QStringList{QStringLiteral("DELETE FROM GV_CITY WHERE ID = 1")}
        << inserting(QStringLiteral("GV_CONTRACTOR"), {{QStringLiteral("SYMBOL"), QStringLiteral("N")},
                                                   {QStringLiteral("NAME"), QStringLiteral("Nowy")},
                                                   {QStringLiteral("ID_GV_CITY"), 1}})
        << "" << "Foreign key reference target does not exist";
    QTest::newRow("a long delete, a link another program made meanwhile")
        << slowTrigger(QStringLiteral("GV_REPRESENTATIVE"), QStringLiteral("DELETE"))
        << QStringList{QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) "
                                      "VALUES (101, 201)")}
        << deleting(QStringLiteral("GV_REPRESENTATIVE"), 201) << kStillNamed << "Foreign key references are present";
    QTest::newRow("a long update of a row another program changed meanwhile")
        << slowTrigger(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("UPDATE"))
        << QStringList{QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'ich' WHERE ID = 101")}
        << updating(QStringLiteral("GV_CONTRACTOR"), 101, {{QStringLiteral("NAME"), QStringLiteral("moja")}}) << ""
        << kChanged;
}

// With nobody holding anything, a write that works past the limit and is then refused for a
// reason that is committed (a record that never was or is gone, a link another program saved, a
// row another program changed) keeps the refusal's own words.
void tst_GVWaitLimit::refusalAfterLongWriteKeepsItsWords()
{
    QFETCH(QString, slow);
    QFETCH(QStringList, meanwhile);
    QFETCH(Write, write);
    QFETCH(QString, box);
    QFETCH(QString, words);
    QVERIFY(m_db->exec(slow));
    // This program's transaction begins before the other program's change: its snapshot does not
    // see it.
    GVTransactions::start();
    QVERIFY(GVTransactions::isActive());
    if (!meanwhile.isEmpty()) {
        GVTestHeldChange other(meanwhile);
        other.endAtOnce = true;
        other.requireRows = true;
        other.start();
        QVERIFY(other.wait(60000));
        QVERIFY2(other.ok, qPrintable(other.error));
    }

    QElapsedTimer took;
    took.start();
    bool written = true;
    const GVRefCounter<GVSqlCursor> c = run(write, &written);
    QVERIFY2(took.elapsed() >= 2500, "the write worked past the limit");
    QVERIFY(!written);
    QVERIFY(!c->waitedTooLong());
    QVERIFY2(c->lastError().text().contains(words), qPrintable(c->lastError().text()));
    if (box.isEmpty()) {
        QVERIFY(GVMessageBox::history().isEmpty());
    } else {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().text, box);
    }
    GVTransactions::rollback();
}

// A statement that works past the limit and then breaks a unique key with a row of its own is
// refused for its own data: no wait.
void tst_GVWaitLimit::statementsOwnKeysAfterLongWork()
{
    QSqlQuery q;
    QElapsedTimer took;
    took.start();
    QVERIFY(!q.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE UNTIL_T TIMESTAMP; DECLARE I INTEGER = 1000; BEGIN "
        "UNTIL_T = DATEADD(3000 MILLISECOND TO CAST('NOW' AS TIMESTAMP)); "
        "WHILE (CAST('NOW' AS TIMESTAMP) < UNTIL_T) DO BEGIN I = I + 1; INSERT INTO GV_CITY (ID, NAME) VALUES (:I, 'praca'); END "
        "INSERT INTO GV_CITY (ID, NAME) VALUES (1001, 'znowu'); END")));
    QVERIFY(took.elapsed() >= 2500);
    QVERIFY2(q.lastError().text().contains(QLatin1String("PRIMARY or UNIQUE KEY")), qPrintable(q.lastError().text()));
    QVERIFY(!GVWaitLimit::heldByOther(q.lastError()));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GV_CITY")), 2);
}

void tst_GVWaitLimit::ownTransactionIsNoOther_data()
{
    QTest::addColumn<QString>("own"); // this program's change, in its open transaction
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("words");
    QTest::newRow("a key of its own row") << "INSERT INTO GV_CITY (ID, NAME) VALUES (7, 'Toruń')"
                                          << "INSERT INTO GV_CITY (ID, NAME) VALUES (7, 'Tczew')"
                                          << "PRIMARY or UNIQUE KEY";
    QTest::newRow("a record it deleted itself") << "DELETE FROM GV_CITY WHERE ID = 1"
                                                << "UPDATE GV_CONTRACTOR SET ID_GV_CITY = 1 WHERE ID = 102"
                                                << "reference target does not exist";
    QTest::newRow("a row of its own naming the record")
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME, ID_GV_CITY) VALUES (150, 'M', 'M', 1)"
        << "DELETE FROM GV_CITY WHERE ID = 1" << "references are present";
}

// The rows this program's own open transaction changed hold nothing up: a refusal they cause is
// the write's own, told at once and in its own words.
void tst_GVWaitLimit::ownTransactionIsNoOther()
{
    QFETCH(QString, own);
    QFETCH(QString, write);
    QFETCH(QString, words);
    GVTransactions::start();
    QSqlQuery q;
    QVERIFY2(q.exec(own), qPrintable(q.lastError().text()));
    QVERIFY(!q.exec(write));
    QVERIFY2(q.lastError().text().contains(words), qPrintable(q.lastError().text()));
    QVERIFY(!GVWaitLimit::heldByOther(q.lastError()));
    QVERIFY(!GVWaitLimit::heldByOther(q.lastError(), QSqlDatabase::database()));
    GVTransactions::rollback();
}

// The transaction that held the write up is another's for the connection that wrote, and its own
// for the connection that holds it; once it has ended, it holds nothing.
void tst_GVWaitLimit::holderIsTheAttachmentAsked()
{
    QSqlDatabase holder = m_db->openSecond(QStringLiteral("holder"));
    QVERIFY(holder.transaction());
    QSqlQuery change(holder);
    QVERIFY(change.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE1 = 'x' WHERE ID = 101")));
    const qint64 holding = currentTransaction(holder);
    QVERIFY(holding > 0);
    QSqlQuery q;
    QVERIFY(!q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET PHONE2 = 'y' WHERE ID = 101")));
    QVERIFY2(q.lastError().text().contains(QStringLiteral("concurrent transaction number is %1").arg(holding)),
             qPrintable(q.lastError().text()));
    QVERIFY(GVWaitLimit::heldByOther(q.lastError()));
    QVERIFY(!GVWaitLimit::heldByOther(q.lastError(), holder));
    change.finish();
    QVERIFY(holder.commit());
    QVERIFY(!GVWaitLimit::heldByOther(q.lastError()));
}

void tst_GVWaitLimit::engineWords_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("held");
    QTest::newRow("a table another program alters") << "unsuccessful metadata update - object TABLE \"GV_CITY\" is in use"
                                                    << "-901" << true;
    QTest::newRow("a lock's wait at the limit") << "lock time-out on wait transaction - object GV_CITY is in use"
                                                << "-901" << true;
    QTest::newRow("a transaction long ended") << "deadlock - update conflicts with concurrent update - concurrent "
                                                 "transaction number is 1"
                                              << "-913" << false;
    QTest::newRow("a deadlock naming none") << "deadlock" << "-913" << false;
    QTest::newRow("a procedure's exception")
        << "exception 1 - GV_E - Nie wolno - At procedure 'GV_P' line: 1, col: 30" << "-836" << false;
    QTest::newRow("a check constraint") << "Operation violates CHECK constraint INTEG_9 on view or table GV_CITY"
                                        << "-297" << false;
    QTest::newRow("a key refusal no catalogue knows")
        << "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_NONE\" on table \"GV_NONE\" - Problematic key value "
           "is (\"ID\" = 7)"
        << "-803" << false;
    QTest::newRow("an expression's key") << "attempt to store duplicate value (visible to active transactions) in "
                                            "unique index \"GV_X\" - Problematic key value is (<expression> = 'a')"
                                         << "-803" << false;
    QTest::newRow("a key cut short") << "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_1\" on table "
                                        "\"GV_CITY\" - Problematic key value is (\"NAME\" = 'aaaa...)"
                                     << "-803" << false;
    QTest::newRow("no error") << "" << "" << false;
}

// What the engine's words alone tell: a wait for a lock on the database's structure; never an
// error of another kind; a key refusal they do not let the program look at stays a refusal.
void tst_GVWaitLimit::engineWords()
{
    QFETCH(QString, words);
    QFETCH(QString, code);
    QFETCH(bool, held);
    const QSqlError error = words.isEmpty() ? QSqlError()
                                            : QSqlError(QStringLiteral("Unable to execute query"), words,
                                                        QSqlError::StatementError, code);
    QCOMPARE(GVWaitLimit::heldByOther(error), held);
}

// A login that sees only its own user's attachments cannot tell another user's transaction from
// one that has ended: a conflict the engine reports stands as another's change then; its own
// attachment's transaction is still its own. The administrator's login tells them apart.
void tst_GVWaitLimit::loginSeeingOnlyItsOwnUser()
{
    if (GVTestDatabase::useServer())
        QSKIP("the test server knows its administrator alone");
    const QString name = QStringLiteral("limited");
    const auto drop = qScopeGuard([&name] { QSqlDatabase::removeDatabase(name); });
    {
        // The embedded engine takes the user's name as given.
        QSqlDatabase limited = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        limited.setDatabaseName(m_db->path());
        limited.setUserName(QStringLiteral("OBCY"));
        limited.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        QVERIFY2(limited.open(), qPrintable(limited.lastError().text()));
        QVERIFY(limited.transaction());
        const qint64 own = currentTransaction(limited);
        QVERIFY(own > 0);
        QSqlDatabase db = QSqlDatabase::database();
        QVERIFY(db.transaction());
        const qint64 administrators = currentTransaction(db);
        QVERIFY(administrators > 0);

        QVERIFY(GVWaitLimit::heldByOther(conflictWith(administrators), limited));
        QVERIFY(GVWaitLimit::heldByOther(conflictWith(1), limited));
        QVERIFY(!GVWaitLimit::heldByOther(conflictWith(own), limited));
        QVERIFY(GVWaitLimit::heldByOther(conflictWith(own)));
        QVERIFY(!GVWaitLimit::heldByOther(conflictWith(1)));
        QVERIFY(db.rollback());
        QVERIFY(limited.rollback());
        limited.close();
    }
}

GV_TEST_MAIN(tst_GVWaitLimit)
#include "tst_gvwaitlimit.moc"
