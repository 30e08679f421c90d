/*
 * Checks GVCommittedReader against a Firebird database: values, bound parameters, blobs, what it
 * sees of other transactions, and that its reads write no pages. Each test gets a new database
 * with a two-row table T from init(). The helper read() uses a new reader for one statement, while
 * tests about a reader's behaviour over several statements keep one. Outside an application
 * transaction the reader sees what is committed; inside one a plain select also sees the
 * application's changes, streamBlob() answers NotHere, and a reader made with Latest meets those
 * changes as another transaction's.
 */
#include "gvcommittedreader.h"
#include "gvdbconnection.h"
#include "gvsqlquery.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtransactions.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlError>

#include <functional>

#include <ibase.h>

namespace {
// Pages the engine has written to the database file since the connection was opened.
qint64 pagesWritten(QSqlDatabase db)
{
    // The handle still belongs to the Qt connection and is only borrowed for the call, so it must
    // not be detached here.
    isc_db_handle handle = GVDbConnection::nativeHandle(db);
    ISC_STATUS_ARRAY status = {};
    const char items[] = {isc_info_writes, isc_info_end};
    char buffer[64] = {};
    // An API error, or a reply that does not open with the requested item, gives -1, a value no
    // true count can have.
    if (isc_database_info(status, &handle, sizeof items, items, sizeof buffer, buffer) || buffer[0] != isc_info_writes)
        return -1;
    // The reply is the item byte, a two-byte length with the low byte first, then the number: for
    // a four-byte count, bytes 1 and 2 hold 4 and 0, and the count starts at byte 3.
    const short length = short(isc_vax_integer(buffer + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buffer + 3), length);
}

// An empty list can mean no rows or a refused statement; a caller that has to tell them apart
// passes ok.
QList<QVariantList> read(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr)
{
    GVCommittedReader reader;
    QList<QVariantList> rows;
    const bool done = reader.select(sql, values, &rows);
    if (ok)
        *ok = done;
    return rows;
}
} // namespace

class tst_GVCommittedReader : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void values_data();
    void values();
    void boundValues_data();
    void boundValues();
    void longTextBlob();
    void streamedBlob_data();
    void streamedBlob();
    void failedStatement();
    void seesWhatOthersCommit();
    void applicationTransactionSeesItsOwnChanges();
    void latestVersionsTellAHeldRow();
    void writesNothing();

private:
    GVTestDatabase* m_db = nullptr;
};

void tst_GVCommittedReader::init()
{
    m_db = new GVTestDatabase(false);
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // Row 2 has its key and nothing else, so the other columns are NULL there; values() and
    // boundValues() rely on it.
    QVERIFY(m_db->exec(QStringList()
        << "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, V VARCHAR(40), C CHAR(3), "
           "X BLOB SUB_TYPE TEXT, N NUMERIC(9,2))"
        << "INSERT INTO T (ID, S, B, V, C, X, N) VALUES (1, -7, 9000000000, 'Zażółć gęślą', 'ab', 'Łódź', 1.5)"
        << "INSERT INTO T (ID) VALUES (2)"));
}

void tst_GVCommittedReader::cleanup()
{
    // QtTest calls this after a failed test as well, so the database goes away either way.
    delete m_db;
    m_db = nullptr;
}

void tst_GVCommittedReader::values_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("first");
    QTest::newRow("integer") << "ID" << QVariant(1);
    QTest::newRow("smallint") << "S" << QVariant(-7);
    // 9000000000 does not fit 32 bits, so a value cut to an int on the way would show.
    QTest::newRow("bigint") << "B" << QVariant(qlonglong(9000000000LL));
    QTest::newRow("varchar") << "V" << QVariant(QStringLiteral("Zażółć gęślą"));
    QTest::newRow("text blob") << "X" << QVariant(QStringLiteral("Łódź"));
    // Columns of other types go through the driver, with its values.
    QTest::newRow("numeric") << "N" << QVariant(1.5);
}

void tst_GVCommittedReader::values()
{
    QFETCH(QString, column);
    QFETCH(QVariant, first);
    bool ok = false;
    const QList<QVariantList> rows = read(QStringLiteral("SELECT %1 FROM T ORDER BY ID").arg(column), {}, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).size(), 1);
    // Comparing as text pins the value and leaves the variant's type open, so an int and a
    // qlonglong of the same number both pass.
    QCOMPARE(rows.at(0).at(0).toString(), first.toString());
    // NULL must come back as an invalid variant, not as 0 or an empty string. ID is left out
    // because it is filled in both rows.
    if (column != QLatin1String("ID"))
        QVERIFY(!rows.at(1).at(0).isValid());
}

void tst_GVCommittedReader::boundValues_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("found");
    QTest::newRow("integer") << QVariantList{1, QStringLiteral("Zażółć gęślą")} << 1;
    // Row 2 exists, but its V is NULL and equals no text, so the statement succeeds and finds
    // nothing.
    QTest::newRow("no row") << QVariantList{2, QStringLiteral("Zażółć gęślą")} << 0;
    // A bound value needs no doubled apostrophe: the statement succeeds and simply matches no row.
    QTest::newRow("text with an apostrophe") << QVariantList{1, QStringLiteral("O'Brien")} << 0;
    QTest::newRow("text for a number") << QVariantList{QStringLiteral("1"), QStringLiteral("Zażółć gęślą")} << 1;
}

void tst_GVCommittedReader::boundValues()
{
    QFETCH(QVariantList, values);
    QFETCH(int, found);
    bool ok = false;
    const QList<QVariantList> rows = read(QStringLiteral("SELECT ID FROM T WHERE ID=? AND V=?"), values, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), found);
}

void tst_GVCommittedReader::longTextBlob()
{
    // The two-byte letter makes bytes and characters differ: the text has 22890 characters and
    // 25890 bytes in UTF-8, so mistaking one length for the other would cut or pad it.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("ąbc%1 ").arg(i);
    {
        GVSqlQuery q(QStringLiteral("UPDATE T SET X=? WHERE ID=2"), QVariantList{text});
        QVERIFY2(q.isActive(), qPrintable(q.lastError().text()));
    }
    const QList<QVariantList> rows = read(QStringLiteral("SELECT X FROM T WHERE ID=2"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toString(), text);
}

void tst_GVCommittedReader::streamedBlob_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<int>("result");
    QTest::newRow("read") << "SELECT X FROM T WHERE ID=?" << 2 << false << int(GVCommittedReader::BlobRead);
    QTest::newRow("no row") << "SELECT X FROM T WHERE ID=?" << 9 << false << int(GVCommittedReader::NoRow);
    // By the time of the read neither row of T has a NULL in X, so the union supplies one: 1=0
    // empties the first half, which still takes the parameter and gives the column its blob type,
    // and the second half adds one row with NULL.
    QTest::newRow("null") << "SELECT X FROM T WHERE ID=? AND 1=0 UNION ALL SELECT NULL FROM T WHERE ID=1" << 2
                          << false << int(GVCommittedReader::NullBlob);
    QTest::newRow("not a blob") << "SELECT V FROM T WHERE ID=?" << 1 << false << int(GVCommittedReader::NotHere);
    QTest::newRow("two columns") << "SELECT X, ID FROM T WHERE ID=?" << 2 << false << int(GVCommittedReader::NotHere);
    QTest::newRow("refused statement") << "SELECT NOPE FROM T WHERE ID=?" << 2 << false
                                       << int(GVCommittedReader::NotHere);
    // The application's changes are seen only through the driver.
    QTest::newRow("in the application's transaction") << "SELECT X FROM T WHERE ID=?" << 2 << true
                                                      << int(GVCommittedReader::NotHere);
}

// A blob of several segments arrives whole, in order, after its length.
void tst_GVCommittedReader::streamedBlob()
{
    QFETCH(QString, sql);
    QFETCH(int, id);
    QFETCH(bool, inTransaction);
    QFETCH(int, result);
    QString text;
    // This makes 388890 bytes of UTF-8, more than the 65535 one blob segment can hold, so the data
    // must arrive in more than one piece.
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("ąbc%1 ").arg(i);
    const QByteArray stored = text.toUtf8();
    {
        GVSqlQuery q(QStringLiteral("UPDATE T SET X=? WHERE ID=2"), QVariantList{text});
        QVERIFY2(q.isActive(), qPrintable(q.lastError().text()));
    }
    // The text was stored before this start, so in this row too the open transaction alone is the
    // cause of NotHere.
    if (inTransaction)
        GVTransactions::start();
    // A failing check returns from the function early; the guard rolls back on that path too, so
    // the next row does not begin inside a transaction.
    const auto end = qScopeGuard([inTransaction] {
        if (inTransaction)
            GVTransactions::rollback();
    });
    GVCommittedReader reader;
    QList<qsizetype> lengths;
    QByteArray pieces;
    int calls = 0;
    const GVCommittedReader::BlobResult r = reader.streamBlob(
        sql, QVariantList{id}, [&](qsizetype length) { lengths << length; },
        [&](const char* data, qsizetype size) {
            // A failure here returns from the lambda alone: it is recorded, and the stream goes
            // on.
            QVERIFY(!lengths.isEmpty());
            pieces.append(data, size);
            ++calls;
        });
    QCOMPARE(int(r), result);
    if (r == GVCommittedReader::BlobRead) {
        // The length is told once and in bytes: 388890, where the text has 348890 characters.
        QCOMPARE(lengths, QList<qsizetype>{stored.size()});
        QVERIFY(calls > 1);
        QVERIFY(pieces == stored);
    } else {
        // Without a blob to read neither callback may run, so a caller has not begun any output
        // when it learns the result.
        QVERIFY(lengths.isEmpty());
        QCOMPARE(calls, 0);
    }
}

void tst_GVCommittedReader::failedStatement()
{
    // Starts as true, so the check below proves that read() wrote the false.
    bool ok = true;
    QList<QVariantList> rows = read(QStringLiteral("SELECT NOPE FROM T"), {}, &ok);
    QVERIFY(!ok);
    QVERIFY(rows.isEmpty());
    // One reader goes on after a refused statement.
    GVCommittedReader reader;
    QVERIFY(!reader.select(QStringLiteral("SELECT ID FROM NO_TABLE"), {}, &rows));
    QVERIFY(reader.select(QStringLiteral("SELECT ID FROM T"), {}, &rows));
    QCOMPARE(rows.size(), 2);
}

void tst_GVCommittedReader::seesWhatOthersCommit()
{
    QSqlDatabase other = m_db->openSecond(QStringLiteral("other"));
    // One reader serves all three reads; if it held on to its first view of the data, the last
    // count would still be 2.
    GVCommittedReader reader;
    QList<QVariantList> rows;
    QVERIFY(reader.select(QStringLiteral("SELECT COUNT(*) FROM T"), {}, &rows));
    QCOMPARE(rows.at(0).at(0).toInt(), 2);
    QVERIFY(other.transaction());
    QSqlQuery insert(other);
    QVERIFY(insert.exec(QStringLiteral("INSERT INTO T (ID) VALUES (3)")));
    // Not yet committed: not seen, and not waited for.
    QVERIFY(reader.select(QStringLiteral("SELECT COUNT(*) FROM T"), {}, &rows));
    QCOMPARE(rows.at(0).at(0).toInt(), 2);
    QVERIFY(other.commit());
    // The same reader's next statement sees the commit.
    QVERIFY(reader.select(QStringLiteral("SELECT COUNT(*) FROM T"), {}, &rows));
    QCOMPARE(rows.at(0).at(0).toInt(), 3);
}

void tst_GVCommittedReader::applicationTransactionSeesItsOwnChanges()
{
    GVTransactions::start();
    QVERIFY(GVTransactions::isActive());
    {
        GVSqlQuery q(QStringLiteral("INSERT INTO T (ID) VALUES (4)"));
        QVERIFY(q.isActive());
    }
    // The two rows of init() and the uncommitted one make 3; after the rollback the count is 2
    // again.
    QCOMPARE(read(QStringLiteral("SELECT COUNT(*) FROM T")).value(0).value(0).toInt(), 3);
    GVTransactions::rollback();
    QCOMPARE(read(QStringLiteral("SELECT COUNT(*) FROM T")).value(0).value(0).toInt(), 2);
}

// Reading the latest versions, a row another transaction has changed and not committed fails the
// read at once, naming that transaction, where reading what is committed takes the version before;
// the application's own open transaction is another transaction for such a reader.
void tst_GVCommittedReader::latestVersionsTellAHeldRow()
{
    QSqlDatabase other = m_db->openSecond(QStringLiteral("other"));
    QVERIFY(other.transaction());
    QSqlQuery change(other);
    QVERIFY(change.exec(QStringLiteral("UPDATE T SET V = 'inne' WHERE ID = 1")));
    // The transaction is asked for its own number, which the error below must name. finish() then
    // closes the cursor, while the transaction and its hold on row 1 stay.
    QVERIFY(change.exec(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")) && change.next());
    const QString holder = change.value(0).toString();
    change.finish();
    QCOMPARE(read(QStringLiteral("SELECT V FROM T WHERE ID = ?"), {1}).value(0).value(0).toString(),
             QStringLiteral("Zażółć gęślą"));
    GVCommittedReader latest(nullptr, GVCommittedReader::Latest);
    QList<QVariantList> rows;
    QElapsedTimer took;
    took.start();
    QVERIFY(!latest.select(QStringLiteral("SELECT V FROM T WHERE ID = ?"), {1}, &rows));
    // The holder ends further down in this same thread, so it could not release a reader that
    // waited for it. The limit only has to tell such a wait from a slow machine.
    QVERIFY2(took.elapsed() < 5000, "told at once, not waited for");
    QVERIFY2(latest.lastError().contains(QStringLiteral("concurrent transaction number is ") + holder),
             qPrintable(latest.lastError()));
    QVERIFY(rows.isEmpty());
    // Row 1 alone is held: the same reader gets row 2 right after the failure, and the success
    // clears lastError().
    QVERIFY(latest.select(QStringLiteral("SELECT ID FROM T WHERE ID = ?"), {QStringLiteral("2")}, &rows));
    QCOMPARE(rows.size(), 1);
    QVERIFY(latest.lastError().isEmpty());
    QVERIFY(other.rollback());
    QVERIFY(latest.select(QStringLiteral("SELECT V FROM T WHERE ID = ?"), {1}, &rows));

    GVTransactions::start();
    {
        GVSqlQuery q(QStringLiteral("INSERT INTO T (ID) VALUES (4)"));
        QVERIFY(q.isActive());
    }
    QCOMPARE(read(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 4")).value(0).value(0).toInt(), 1);
    GVCommittedReader inTransaction(nullptr, GVCommittedReader::Latest);
    // The plain read above found row 4 from within the application's transaction; this reader
    // stands outside it and is refused the same row.
    QVERIFY(!inTransaction.select(QStringLiteral("SELECT ID FROM T WHERE ID = ?"), {4}, &rows));
    QVERIFY2(inTransaction.lastError().contains(QLatin1String("concurrent transaction number is")),
             qPrintable(inTransaction.lastError()));
    GVTransactions::rollback();
}

// The driver's own read starts a transaction, which writes the database's header page; the
// reader's writes nothing. The engine may still write pages of earlier work on its own: a read
// that writes shows in every try, such a late write in one.
void tst_GVCommittedReader::writesNothing()
{
    QSqlDatabase db = QSqlDatabase::database();
    // Gives the fewest pages written in up to ten runs of the work, stopping at the first 0. The
    // -1 stands for no run yet and gives way to the first result: runs of 3 and 0 give 0 after two
    // tries, while runs that never reach 0 use all ten.
    const auto writesOf = [&db](const std::function<void()>& work) {
        qint64 fewest = -1;
        for (int attempt = 0; attempt < 10 && fewest != 0; ++attempt) {
            const qint64 before = pagesWritten(db);
            work();
            const qint64 written = pagesWritten(db) - before;
            if (fewest < 0 || written < fewest)
                fewest = written;
        }
        return fewest;
    };
    // Checked first, because a failing counter would give -1 before and after, and the difference
    // of 0 would pass for no writes.
    QVERIFY(pagesWritten(db) >= 0);
    QCOMPARE(writesOf([] {
                 // Each read() makes a new reader, so setting one up must not write either.
                 for (int i = 0; i < 5; ++i)
                     QCOMPARE(read(QStringLiteral("SELECT V FROM T WHERE ID=?"), {1}).size(), 1);
             }),
             qint64(0));
    // The counterpart shows that the counter does move: the driver's read of the same row must
    // write in every try, since a single 0 would become the minimum.
    QVERIFY(writesOf([] {
                GVSqlQuery q(QStringLiteral("SELECT V FROM T WHERE ID=1"));
                QVERIFY(q.next());
            }) > 0);
}

GV_TEST_MAIN(tst_GVCommittedReader)
#include "tst_gvcommittedreader.moc"
