/*
 * Builds databases as earlier releases left them, runs this release's start on them and compares
 * the result with a database made fresh by this release. The fresh one is read once, in
 * initTestCase(), as sorted catalogue lines and as the text of isql, and both serve as the
 * reference for all later rows. One test compares schemas alone, one adds stored rows and checks
 * which of them the start rewrites, and one runs the start while another connection holds an
 * uncommitted change. The helpers work on the default connection, so a GVTestDatabase has to be
 * alive while they are called.
 */
#include "gvdbconnection.h"
#include "gvmessagebox.h"
#include "gvreferenceerror.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtestheldchange.h"
#include "gvtestolderrows.h"
#include "ledgerhost.h"
#include "../backup/waitdialoganswerer.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

// A database that a release before this one made and kept up to date, opened by this release's
// start, ends with the same schema as one this release makes: tables, columns, constraints,
// indexes, triggers, generators and procedures alike, and every value stored in it kept.
class tst_LedgerEarlierDatabases : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void schemaOfThisRelease_data();
    void schemaOfThisRelease();
    void storedValuesKept_data();
    void storedValuesKept();
    void othersWorkingChangeNothing_data();
    void othersWorkingChangeNothing();

private:
    // The schema as the engine describes it, one sorted line per object, names the engine makes up
    // (INTEG_5, RDB$FOREIGN12, CHECK_7 ...) stood for by their pattern.
    static QStringList schema();
    // What `isql -x` says of the database (the default connection is closed meanwhile), but the
    // line naming the file; empty, with a warning, on error.
    static QStringList isqlExtract(const QString& databaseName);
    // Builds on the default connection the database a release made: the first files of this
    // release's order, as many as that release's order listed; with shippedReferences, the text
    // of references_0001.update that release shipped (kept in earlier_updates/ beside this test).
    static bool buildEarlier(int files, bool shippedReferences, QString* error);
    // The start of this release on the default connection's database.
    static bool startOfThisRelease(QString* error);

    // The reference schema from schema(), filled once by initTestCase() and only read afterwards.
    QStringList m_schema;
    // The reference text from isqlExtract(). It is compared in isql's own order, unlike the sorted
    // lines of m_schema.
    QStringList m_isql;
    // Held by pointer because the directory is created only in initTestCase(), under the test
    // environment's temporary path. QTemporaryDir removes it when the test object goes.
    std::unique_ptr<QTemporaryDir> m_backups;
};

namespace {
const QString kUpdates = QStringLiteral("/updates");

// Turns a value into text that can be compared and used as a key. Catalogue names can come padded
// with spaces, so without the trimming a name from one query might not match the same name from
// another. A null becomes the word NULL, which on() in schema() looks for.
QString text(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray()).trimmed();
    return v.toString().trimmed();
}

// One line per row of sql: prefix, then every column's value.
QStringList rowsOf(const QString& prefix, const QString& sql)
{
    QStringList out;
    QSqlQuery q;
    if (!q.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        // A failed query gives a line of its own instead of an empty list, so the failure shows up
        // as a difference from a schema that was read properly.
        return {QStringLiteral("query failed: ") + sql};
    }
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << text(q.value(i));
        out << prefix + QLatin1Char(' ') + values.join(QLatin1Char('|'));
    }
    return out;
}

// The lines of one list that the other lacks, marked - and +.
QString difference(const QStringList& expected, const QStringList& actual)
{
    QStringList out;
    // Matching lines are struck off a copy one at a time, so duplicates count: a line that is
    // expected twice and found once is reported once with a minus. Order plays no part, so two
    // lists that differ only in order give an empty text.
    QStringList left = actual;
    for (const QString& line : expected) {
        if (!left.removeOne(line))
            out << QStringLiteral("- ") + line;
    }
    for (const QString& line : std::as_const(left))
        out << QStringLiteral("+ ") + line;
    return out.join(QLatin1Char('\n'));
}
} // namespace

// Reads the reference from a database made entirely by this release. It is a local object, and the
// tests afterwards work only with the two lists taken from it.
void tst_LedgerEarlierDatabases::initTestCase()
{
    m_backups = std::make_unique<QTemporaryDir>(GVTestEnv::tempPath() + QStringLiteral("/bk-XXXXXX"));
    GVTestDatabase fresh;
    QVERIFY2(fresh.isValid(), qPrintable(fresh.error()));
    m_schema = schema();
    // Guards against a reference that is itself broken. If the catalogue queries failed, rowsOf()
    // would give a single line for each, far fewer than a hundred in all.
    QVERIFY(m_schema.size() > 100);
    m_isql = isqlExtract(fresh.path());
    // isqlExtract() returns an empty list on error, and this catches that as well. The constraint
    // chosen is one whose delete rule differs in an earlier release, as storedValuesKept() shows.
    QCOMPARE(m_isql.filter(QStringLiteral("ADD CONSTRAINT FK_AGENTS_REPRESENTATIVE FOREIGN KEY")).size(), 1);
}

// Runs before every data row. The backup setting leads to the temporary directory, where
// othersWorkingChangeNothing() later looks for files a refused start might have left.
void tst_LedgerEarlierDatabases::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    GVSettings::writeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"), m_backups->path());
}

// Qt calls this after a failed or skipped row too, so the setting does not outlast the row that
// used it.
void tst_LedgerEarlierDatabases::cleanup()
{
    GVSettings::removeEntry(QStringLiteral("SETTINGS:BACKUP_PATH"));
}

// Describes the database from Firebird's system tables, with one line for each object. Indexes are
// first resolved to their table and columns, because names the engine made up depend on the order
// in which objects were created and would differ between equal schemas. Rows about the engine's
// own objects are filtered out, the remaining generated names are masked at the end, and the lines
// are sorted last.
QStringList tst_LedgerEarlierDatabases::schema()
{
    QHash<QString, QString> columns;
    {
        QSqlQuery q(QStringLiteral("SELECT RDB$INDEX_NAME, RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS "
                                   "ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION"));
        while (q.next()) {
            QString& list = columns[text(q.value(0))];
            // Appends to the entry in the hash through the reference. An index over A and then B
            // becomes "A,B", and the ORDER BY on the field position is what keeps the columns in
            // index order.
            list += (list.isEmpty() ? QString() : QStringLiteral(",")) + text(q.value(1));
        }
    }
    QHash<QString, QString> indexTable;
    {
        QSqlQuery q(QStringLiteral("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME FROM RDB$INDICES"));
        while (q.next())
            indexTable.insert(text(q.value(0)), text(q.value(1)));
    }
    // Names an index by what it covers, in the form TABLE(COLUMN,COLUMN), so that two generated
    // index names can be compared. NULL is passed through for constraints that refer to no other
    // table and for indexes that belong to no foreign key.
    const auto on = [&](const QVariant& index) {
        const QString name = text(index);
        return name == QLatin1String("NULL")
                   ? name
                   : indexTable.value(name) + QLatin1Char('(') + columns.value(name) + QLatin1Char(')');
    };
    // A condition to be placed after EXISTS, with %1 standing for the column that holds the
    // table's name. The COALESCE counts a table whose system flag is null as a user's table.
    const QString userRelation = QStringLiteral("(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = %1 "
                                                "AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0)");
    QStringList out;
    out << rowsOf(QStringLiteral("table"),
                  QStringLiteral("SELECT RDB$RELATION_NAME, RDB$RELATION_TYPE, RDB$VIEW_SOURCE, RDB$EXTERNAL_FILE "
                                 "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // A column's own collation, null flag and default take precedence over those of its domain,
    // hence each COALESCE. A domain the engine generated for a single column is shown as an empty
    // name, since its number says nothing about the schema. The position is included, so the same
    // columns in another order count as a difference.
    out << rowsOf(QStringLiteral("column"),
                  QStringLiteral("SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, F.RDB$FIELD_TYPE, "
                                 "F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, "
                                 "F.RDB$FIELD_SCALE, F.RDB$SEGMENT_LENGTH, F.RDB$CHARACTER_SET_ID, "
                                 "COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID), "
                                 "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                                 "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), F.RDB$COMPUTED_SOURCE, "
                                 "IIF(F.RDB$FIELD_NAME STARTING WITH 'RDB$', '', F.RDB$FIELD_NAME) "
                                 "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                 "WHERE EXISTS ")
                      + userRelation.arg(QStringLiteral("RF.RDB$RELATION_NAME")));
    // Only domains that were given a name are listed here. The properties of generated ones
    // already appear in the column lines.
    out << rowsOf(QStringLiteral("domain"),
                  QStringLiteral("SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_LENGTH, "
                                 "RDB$FIELD_PRECISION, RDB$FIELD_SCALE, RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, "
                                 "RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE FROM RDB$FIELDS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"));
    {
        // Collects what each constraint checks. A CHECK constraint is joined to its triggers and
        // gives their source. For NOT NULL, Firebird keeps the column's name in RDB$TRIGGER_NAME,
        // so no trigger matches and the COALESCE falls back to that name.
        QHash<QString, QStringList> checks;
        {
            QSqlQuery q(QStringLiteral("SELECT C.RDB$CONSTRAINT_NAME, COALESCE(T.RDB$TRIGGER_SOURCE, C.RDB$TRIGGER_NAME) "
                                       "FROM RDB$CHECK_CONSTRAINTS C LEFT JOIN RDB$TRIGGERS T "
                                       "ON T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME ORDER BY C.RDB$TRIGGER_NAME"));
            while (q.next())
                checks[text(q.value(0))] << text(q.value(1));
        }
        // The second join to RDB$RELATION_CONSTRAINTS finds the key that a foreign key refers to,
        // and the index of that key yields the referenced table and columns. Both are left joins,
        // so that primary keys, unique and check constraints stay in the result with NULL there.
        QSqlQuery q(QStringLiteral("SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$RELATION_NAME, "
                                   "RC.RDB$INDEX_NAME, RC.RDB$DEFERRABLE, RC.RDB$INITIALLY_DEFERRED, "
                                   "U.RDB$INDEX_NAME, F.RDB$MATCH_OPTION, F.RDB$UPDATE_RULE, F.RDB$DELETE_RULE "
                                   "FROM RDB$RELATION_CONSTRAINTS RC "
                                   "LEFT JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                                   "LEFT JOIN RDB$RELATION_CONSTRAINTS U ON U.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ "
                                   "WHERE EXISTS ")
                    + userRelation.arg(QStringLiteral("RC.RDB$RELATION_NAME")));
        while (q.next()) {
            const QString name = text(q.value(0));
            // The first arg() call fills %1 to %9 and the second fills the three that remain, %10
            // to %12. A new value has to be added with its placeholder number and in the call that
            // covers that number.
            out << QStringLiteral("constraint %1 %2 %3 on %4 index %5 deferrable %6/%7 references %8 match %9 "
                                  "update %10 delete %11 checks %12")
                       .arg(name, text(q.value(1)), text(q.value(2)), on(q.value(3)), text(q.value(3)),
                            text(q.value(4)), text(q.value(5)), on(q.value(6)), text(q.value(7)))
                       .arg(text(q.value(8)), text(q.value(9)), checks.value(name).join(QLatin1Char('|')));
        }
    }
    {
        // RDB$FOREIGN_KEY holds the name of the index being referred to, so it passes through on()
        // as well and is shown as a table with its columns.
        QSqlQuery q(QStringLiteral("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, "
                                   "RDB$INDEX_INACTIVE, RDB$FOREIGN_KEY, RDB$EXPRESSION_SOURCE, RDB$SEGMENT_COUNT "
                                   "FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        while (q.next())
            out << QStringLiteral("index %1 on %2 unique %3 type %4 inactive %5 foreign key to %6 expression %7 "
                                  "segments %8")
                       .arg(text(q.value(0)), on(q.value(0)), text(q.value(2)), text(q.value(3)), text(q.value(4)),
                            on(q.value(5)), text(q.value(6)), text(q.value(7)));
    }
    // Triggers without a table are database triggers, and of those only the user's are taken. For
    // user tables all triggers are taken, whatever their system flag, so the ones the engine
    // creates for check constraints and cascading rules are compared too.
    out << rowsOf(QStringLiteral("trigger"),
                  QStringLiteral("SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_TYPE, "
                                 "T.RDB$TRIGGER_SEQUENCE, COALESCE(T.RDB$TRIGGER_INACTIVE, 0), T.RDB$FLAGS, "
                                 "T.RDB$SYSTEM_FLAG, T.RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS T "
                                 "WHERE (T.RDB$RELATION_NAME IS NULL AND COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0) "
                                 "OR EXISTS ")
                      + userRelation.arg(QStringLiteral("T.RDB$RELATION_NAME")));
    // This reads how a generator was defined, not where its counter stands. A database that has
    // been in use can therefore still equal a fresh one.
    out << rowsOf(QStringLiteral("generator"),
                  QStringLiteral("SELECT RDB$GENERATOR_NAME, RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT "
                                 "FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    out << rowsOf(QStringLiteral("procedure"),
                  QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_TYPE, RDB$PROCEDURE_SOURCE "
                                 "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // A parameter's type is stored in a field definition of its own, so the join compares the
    // types themselves and not the generated names of those definitions.
    out << rowsOf(QStringLiteral("parameter"),
                  QStringLiteral("SELECT P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, "
                                 "P.RDB$PARAMETER_NUMBER, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, "
                                 "P.RDB$NULL_FLAG, P.RDB$DEFAULT_SOURCE FROM RDB$PROCEDURE_PARAMETERS P "
                                 "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                                 "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0"));
    out << rowsOf(QStringLiteral("function"),
                  QStringLiteral("SELECT RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$MODULE_NAME, RDB$ENTRYPOINT "
                                 "FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    out << rowsOf(QStringLiteral("exception"),
                  QStringLiteral("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM RDB$EXCEPTIONS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    out << rowsOf(QStringLiteral("collation"),
                  QStringLiteral("SELECT RDB$COLLATION_NAME, RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, "
                                 "RDB$BASE_COLLATION_NAME, RDB$COLLATION_ATTRIBUTES, RDB$SPECIFIC_ATTRIBUTES "
                                 "FROM RDB$COLLATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    out << rowsOf(QStringLiteral("right"),
                  QStringLiteral("SELECT P.RDB$USER, P.RDB$GRANTOR, P.RDB$PRIVILEGE, P.RDB$GRANT_OPTION, "
                                 "P.RDB$RELATION_NAME, P.RDB$FIELD_NAME, P.RDB$USER_TYPE, P.RDB$OBJECT_TYPE "
                                 "FROM RDB$USER_PRIVILEGES P WHERE EXISTS ")
                      + userRelation.arg(QStringLiteral("P.RDB$RELATION_NAME")));
    // Replaces the number in a generated name with a star, so INTEG_5 and INTEG_17 both become
    // INTEG_*. A name chosen by the scripts, such as FK_AGENTS_REPRESENTATIVE, does not match and
    // is compared in full.
    static const QRegularExpression made(QStringLiteral("\\b(RDB\\$PRIMARY|RDB\\$FOREIGN|RDB\\$|INTEG_|CHECK_)\\d+\\b"));
    for (QString& line : out)
        line.replace(made, QStringLiteral("\\1*"));
    // Sorting has to come after the masking. Otherwise the generated numbers would still decide
    // the order of lines that are now alike up to that point.
    out.sort();
    return out;
}

QStringList tst_LedgerEarlierDatabases::isqlExtract(const QString& databaseName)
{
    // The embedded engine lets one process at a time have a database file.
    const bool reopen = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen();
    // The state of the connection was noted in the line above, because the connection is reopened
    // below only if it was open on entry.
    GVDbConnection::closeDefault();
    QProcess isql;
    // The login goes to isql through Firebird's environment variables, so it does not appear among
    // the process's arguments.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), GVDbConnection::adminUser());
    env.insert(QStringLiteral("ISC_PASSWORD"), GVDbConnection::adminPassword());
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-q"), databaseName});
    // The wait is limited to two minutes. An isql that is still running by then is killed and
    // treated as a failure below.
    const bool ended = isql.waitForFinished(120000);
    if (!ended)
        isql.kill();
    const QByteArray out = isql.readAllStandardOutput();
    const QByteArray err = isql.readAllStandardError();
    QString error;
    // The connection is restored before the result is judged, so the early return for a failed
    // isql leaves the caller with an open database too.
    if (reopen)
        GVDbConnection::openDefault(databaseName, &error);
    // Output on the error stream counts as a failure even when the exit code is 0, since the
    // extracted text may then be incomplete.
    if (!ended || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 || !err.isEmpty()) {
        qWarning("isql-fb -x %s: %s %s", qPrintable(databaseName), isql.errorString().toUtf8().constData(),
                 err.constData());
        return {};
    }
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // That line carries the path of the database file, which is different for every test database.
    lines.removeIf([](const QString& line) { return line.contains(QLatin1String("CREATE DATABASE")); });
    return lines;
}

// It can be called again with a larger number on the same database. The tests with stored rows use
// this to insert rows between file 29 and file 30.
bool tst_LedgerEarlierDatabases::buildEarlier(int files, bool shippedReferences, QString* error)
{
    return GVTestDatabase::applyFirstScripts(
        GVTestEnv::runDir() + kUpdates, files, error,
        shippedReferences ? GVTestEnv::sourceDir() + QStringLiteral("/tests/host/earlier_updates") : QString());
}

// Stands in for the user during the start: the wait dialog is answered by an object that lives for
// this call, and a box that offers "Zakończ" gets that answer. For a box without that button
// indexOf() gives -1. A false result means the start did not succeed, which
// othersWorkingChangeNothing() expects at first.
bool tst_LedgerEarlierDatabases::startOfThisRelease(QString* error)
{
    WaitDialogAnswerer user;
    GVMessageBox::setResponder([](const GVMessageBox::Record& r) {
        return int(r.buttons.indexOf(QStringLiteral("Zakończ")));
    });
    const bool ok = LedgerHost::bringUpToDate(GVTestEnv::runDir() + kUpdates, error);
    // The responder is global, so it is taken away before returning and does not answer boxes
    // raised later.
    GVMessageBox::setResponder(nullptr);
    return ok;
}

void tst_LedgerEarlierDatabases::schemaOfThisRelease_data()
{
    // Each release (named by its commit) with the length of its order of update files, and whether
    // it shipped the first text of references_0001.update, changed in place afterwards. The release
    // before this one has this release's schema already, before the start too.
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("shippedReferences");
    QTest::addColumn<bool>("alreadyThere");
    QTest::newRow("8c47fd5") << 4 << false << false;
    QTest::newRow("6151510") << 15 << false << false;
    QTest::newRow("53d2fde") << 16 << false << false;
    QTest::newRow("8707222") << 19 << false << false;
    QTest::newRow("77af12b") << 23 << false << false;
    QTest::newRow("2e8d4f4") << 25 << false << false;
    QTest::newRow("7888fc2") << 27 << false << false;
    QTest::newRow("dbd133a") << 28 << false << false;
    QTest::newRow("31974a0") << 29 << false << false;
    // This row and the next apply the same 30 files and differ only in the text of
    // references_0001.update. The first text leaves a schema that the start still has to change,
    // the present one does not.
    QTest::newRow("5cb410f") << 30 << true << false;
    QTest::newRow("127d2b2") << 30 << false << true;
}

void tst_LedgerEarlierDatabases::schemaOfThisRelease()
{
    QFETCH(int, files);
    QFETCH(bool, shippedReferences);
    QFETCH(bool, alreadyThere);
    // Passing false gives a database without this release's schema, so that buildEarlier() can run
    // the scripts on it from the first one.
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QString error;
    QVERIFY2(buildEarlier(files, shippedReferences, &error), qPrintable(error));
    // Proves the claim of the data row before the start runs. Without it, a start that repaired
    // the schema would hide that the earlier release differed.
    if (alreadyThere) {
        const QStringList before = schema();
        if (before != m_schema)
            qWarning("schema before the start: - this release's, + the earlier one's:\n%s",
                     qPrintable(difference(m_schema, before)));
        QVERIFY2(before == m_schema, "the release before has another schema (see above)");
    }
    QVERIFY2(startOfThisRelease(&error), qPrintable(error));
    // The schema is read in two independent ways. A property that the catalogue queries leave out
    // can still show in isql's text, and the other way round.
    const QStringList caughtUp = schema();
    const QStringList isql = isqlExtract(db.path());
    QVERIFY(!isql.isEmpty());
    // Both differences are printed before either check below, because QVERIFY2 leaves the function
    // at the first failure and the second difference would not be seen.
    if (caughtUp != m_schema)
        qWarning("schema: - this release's, + the earlier one's after the start:\n%s",
                 qPrintable(difference(m_schema, caughtUp)));
    if (isql != m_isql)
        qWarning("isql -x: - this release's, + the earlier one's after the start:\n%s",
                 qPrintable(difference(m_isql, isql)));
    QVERIFY2(caughtUp == m_schema, "the schemas differ (see above)");
    QVERIFY2(isql == m_isql, "isql -x differs (see above)");
}

namespace {
// One foreign key that has a check column. The column's name is not stored, since it follows from
// the key: REF_ followed by the key's name, so ID_GV_CITY is checked by REF_ID_GV_CITY.
struct Check {
    QString table;
    QString key;
    QString records;
};

// Each key with a check column of its own, and the register it names.
const QList<Check> kChecks{
    {QStringLiteral("GV_CONTRACTOR"), QStringLiteral("ID_GV_CITY"), QStringLiteral("GV_CITY")},
    {QStringLiteral("GV_ADDRESS"), QStringLiteral("ID_GV_CITY"), QStringLiteral("GV_CITY")},
    {QStringLiteral("GV_ADDRESS"), QStringLiteral("ID_GV_COUNTRY"), QStringLiteral("GV_COUNTRY")},
    {QStringLiteral("GV_ADDRESS"), QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("GV_CONTRACTOR")},
    {QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("ID_GV_MAIL_ACCOUNT"), QStringLiteral("GV_MAIL_ACCOUNT")},
    {QStringLiteral("GV_CONTRACTOR_AGENTS"), QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("GV_CONTRACTOR")},
    {QStringLiteral("GV_CONTRACTOR_AGENTS"), QStringLiteral("ID_GV_REPRESENTATIVE"), QStringLiteral("GV_REPRESENTATIVE")},
    {QStringLiteral("GV_CONTACT"), QStringLiteral("ID_GV_REPRESENTATIVE"), QStringLiteral("GV_REPRESENTATIVE")},
    {QStringLiteral("GV_CONTACT"), QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("GV_CONTRACTOR")},
    {QStringLiteral("GV_MAIL_BULK"), QStringLiteral("ID_GV_MAIL_ITEMS"), QStringLiteral("GV_MAIL_ITEMS")},
};
} // namespace

void tst_LedgerEarlierDatabases::storedValuesKept_data()
{
    QTest::addColumn<bool>("shippedReferences");
    QTest::addColumn<bool>("checksThere");
    // The rows the start is expected to write, as table and ID. The list is exact, so a start that
    // rewrites a row without need fails just like one that misses a row.
    QTest::addColumn<QStringList>("rewritten");
    // The checks come with this release's start: the rows naming a record that is there are
    // written, and no other.
    QTest::newRow("31974a0") << false << false
                             << QStringList{"GV_ADDRESS:201", "GV_ADDRESS:202", "GV_ADDRESS:205",
                                            "GV_CONTACT:502", "GV_CONTRACTOR:102", "GV_CONTRACTOR:103",
                                            "GV_CONTRACTOR_AGENTS:601", "GV_CONTRACTOR_AGENTS:604",
                                            "GV_MAIL_BULK:701", "GV_MAIL_ITEMS:402"};
    // The checks of the first text, whose rows an older program wrote: those rows are written, and no
    // other.
    QTest::newRow("5cb410f") << true << true
                             << QStringList{"GV_ADDRESS:204", "GV_CONTACT:501", "GV_CONTRACTOR:102",
                                            "GV_CONTRACTOR_AGENTS:601", "GV_MAIL_BULK:701", "GV_MAIL_ITEMS:402"};
    // This release's checks already: no row is written.
    QTest::newRow("127d2b2") << false << true << QStringList();
}

// A database holding rows that name records deleted, rows that name nothing, a city renamed since
// its name was copied, and (where the checks are there) check columns an older program wrote
// itself: the start keeps every value but the check columns, writes only the rows whose check
// column disagrees with its key, and then no representative whom a link names can be deleted.
void tst_LedgerEarlierDatabases::storedValuesKept()
{
    QFETCH(bool, shippedReferences);
    QFETCH(bool, checksThere);
    QFETCH(QStringList, rewritten);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QString error;
    // Stops at 29 files so that the older rows are in place before the file with the check columns
    // runs. That file then meets existing data, as it would in a database in use.
    QVERIFY2(buildEarlier(29, false, &error), qPrintable(error));
    QVERIFY(db.exec(GVTestOlderRows::statements()));
    if (checksThere) {
        QVERIFY2(buildEarlier(30, shippedReferences, &error), qPrintable(error));
        // The second buildEarlier() call names all 30 files, though 29 were applied before. One
        // mark for this update shows that it has been applied and recorded once.
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL "
                                                       "WHERE VERSION = '$references-0001'")).toInt(), 1);
    }
    // The six rows changed here are exactly the six that the data row 5cb410f expects to be
    // rewritten, for example link 601 with its emptied column and address 204 with a country its
    // key does not name.
    if (shippedReferences) {
        // Saves of an older program that wrote the check columns: the first text's triggers kept
        // what they wrote, emptied or naming another record.
        QVERIFY(db.exec(QStringList{
            QStringLiteral("UPDATE GV_CONTRACTOR_AGENTS SET REF_ID_GV_REPRESENTATIVE = NULL WHERE ID = 601"),
            QStringLiteral("UPDATE GV_CONTRACTOR SET REF_ID_GV_CITY = NULL WHERE ID = 102"),
            QStringLiteral("UPDATE GV_ADDRESS SET REF_ID_GV_COUNTRY = 1 WHERE ID = 204"),
            QStringLiteral("UPDATE GV_MAIL_ITEMS SET REF_ID_GV_MAIL_ACCOUNT = NULL WHERE ID = 402"),
            QStringLiteral("UPDATE GV_CONTACT SET REF_ID_GV_CONTRACTOR = 102 WHERE ID = 501"),
            QStringLiteral("UPDATE GV_MAIL_BULK SET REF_ID_GV_MAIL_ITEMS = NULL WHERE ID = 701"),
        }));
        // Makes sure the emptied column stayed empty. If a trigger had filled it again at once,
        // the start would have nothing to correct and the test would prove little.
        QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS "
                                                       "WHERE REF_ID_GV_REPRESENTATIVE IS NULL AND ID = 601")).toInt(), 1);
        // Under the first text, deleting a representative takes the links along. The refused
        // deletions after the start show that this rule has been replaced.
        QCOMPARE(text(GVTestDatabase::scalar(QStringLiteral("SELECT RDB$DELETE_RULE FROM RDB$REF_CONSTRAINTS "
                                                            "WHERE RDB$CONSTRAINT_NAME = 'FK_AGENTS_REPRESENTATIVE'"))),
                 QStringLiteral("CASCADE"));
    }
    const QStringList tables{QStringLiteral("GV_CITY"), QStringLiteral("GV_COUNTRY"), QStringLiteral("GV_MAIL_ACCOUNT"),
                             QStringLiteral("GV_REPRESENTATIVE"), QStringLiteral("GV_CONTRACTOR"),
                             QStringLiteral("GV_ADDRESS"), QStringLiteral("GV_MAIL_ITEMS"), QStringLiteral("GV_CONTACT"),
                             QStringLiteral("GV_CONTRACTOR_AGENTS"), QStringLiteral("GV_MAIL_BULK")};
    // Taken after the writes above and right before the start, so that the differences found later
    // come from the start alone.
    const GVTestOlderRows::Snapshot before = GVTestOlderRows::snapshot(tables);

    QVERIFY2(startOfThisRelease(&error), qPrintable(error));
    const GVTestOlderRows::Snapshot after = GVTestOlderRows::snapshot(tables);
    QCOMPARE(after.rows, before.rows);
    // A representative whom a link to a contractor names stays, the link too, whether the link's
    // check column was written by the older program or not.
    for (const int representative : {51, 52}) {
        QSqlQuery q;
        // The deletion has to fail, and for the right reason: the error must be recognised as a
        // record that is still named, not as a lost connection or a mistake in the statement.
        QVERIFY2(!q.exec(QStringLiteral("DELETE FROM GV_REPRESENTATIVE WHERE ID = %1").arg(representative)),
                 qPrintable(QStringLiteral("representative %1 deleted").arg(representative)));
        QCOMPARE(int(GVReferenceError(q.lastError()).kind()), int(GVReferenceError::StillNamed));
    }
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS "
                                                   "WHERE ID IN (601, 604)")).toInt(), 2);
    // Both snapshots were taken before the attempted deletions, so those cannot affect this list.
    QCOMPARE(GVTestOlderRows::rewritten(before, after), rewritten);
    // Each check column names the record its key names, or nothing where the key names none.
    for (const Check& c : kChecks) {
        // Counts the rows whose check column is wrong. IS DISTINCT FROM treats NULL as a value, so
        // an empty column where a record is named counts as wrong. A key that is null, 0 or names
        // a deleted record must have NULL in its check column, while a key of 102 with contractor
        // 102 present must have 102.
        const QString wrong = QStringLiteral("SELECT COUNT(*) FROM %1 C WHERE C.REF_%2 IS DISTINCT FROM "
                                             "IIF(C.%2 > 0 AND EXISTS (SELECT 1 FROM %3 P WHERE P.ID = C.%2), C.%2, NULL)")
                                  .arg(c.table, c.key, c.records);
        QVERIFY2(GVTestDatabase::scalar(wrong).toInt() == 0, qPrintable(c.table + QLatin1Char('.') + c.key));
    }
}

void tst_LedgerEarlierDatabases::othersWorkingChangeNothing_data()
{
    // Each table the update to this release writes, with another program's write of one of its
    // rows.
    QTest::addColumn<QString>("write");
    // A count that gives 1 once the other program's write is committed and still there after the
    // update.
    QTest::addColumn<QString>("written");
    QTest::newRow("GV_CONTRACTOR") << "UPDATE GV_CONTRACTOR SET NAME = 'inny' WHERE ID = 102"
                                   << "SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = 102 AND NAME = 'inny'";
    QTest::newRow("GV_ADDRESS") << "UPDATE GV_ADDRESS SET ZIP = '31-999' WHERE ID = 201"
                                << "SELECT COUNT(*) FROM GV_ADDRESS WHERE ID = 201 AND ZIP = '31-999'";
    QTest::newRow("GV_MAIL_ITEMS") << "UPDATE GV_MAIL_ITEMS SET SUBJECT = 'inny' WHERE ID = 402"
                                   << "SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = 402 AND SUBJECT = 'inny'";
    QTest::newRow("GV_CONTRACTOR_AGENTS") << "UPDATE GV_CONTRACTOR_AGENTS SET NAME = 'inny' WHERE ID = 601"
                                          << "SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID = 601 AND NAME = 'inny'";
    QTest::newRow("GV_CONTACT") << "UPDATE GV_CONTACT SET NOTE = 'inny' WHERE ID = 502"
                                << "SELECT COUNT(*) FROM GV_CONTACT WHERE ID = 502 AND NOTE = 'inny'";
    QTest::newRow("GV_MAIL_BULK") << "UPDATE GV_MAIL_BULK SET NAME = 'inny' WHERE ID = 701"
                                  << "SELECT COUNT(*) FROM GV_MAIL_BULK WHERE ID = 701 AND NAME = 'inny'";
}

// A server's database of the release before this one, on which another program has written a row
// and not committed yet: this release's start changes nothing (no mark of an update either) and its
// one box names that program's login and computer. Once the other has committed and gone, the next
// start brings the database to this release's schema and keeps what the other wrote.
void tst_LedgerEarlierDatabases::othersWorkingChangeNothing()
{
    // The test needs a second connection with an open transaction, which only a server's database
    // allows.
    if (!GVTestDatabase::useServer())
        QSKIP("an embedded database is one program's");
    QFETCH(QString, write);
    QFETCH(QString, written);
    GVTestDatabase db(false);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    QString error;
    QVERIFY2(buildEarlier(29, false, &error), qPrintable(error));
    QVERIFY(db.exec(GVTestOlderRows::statements()));
    QVERIFY2(buildEarlier(30, true, &error), qPrintable(error));
    const QStringList before = isqlExtract(db.path());
    QVERIFY(!before.isEmpty());
    // The database must still need an update. If it already matched this release, finding it
    // unchanged after the refused start would mean nothing.
    QVERIFY(before != m_isql);

    // The other program is a separate thread that runs the UPDATE and keeps its transaction open
    // until it is told to end. With requireRows set, an UPDATE that finds no row counts as an
    // error, because it would lock nothing.
    GVTestHeldChange other(QStringList{write});
    other.requireRows = true;
    QVERIFY(other.startAndWait());
    // Waits until the UPDATE has run, for at most a minute, and only then looks at the outcome.
    // Starting earlier could let the update go through before the row is held.
    QVERIFY(other.ran.tryAcquire(1, 60000));
    QVERIFY2(other.ok, qPrintable(other.error));
    QVERIFY(!startOfThisRelease(&error));
    QCOMPARE(GVMessageBox::history().size(), 1);
    const QString box = GVMessageBox::last().text;
    // The other connection comes from this same process, so the computer named in the box must be
    // the one the test runs on.
    for (const QString& part : {QStringLiteral("użytkownik SYSDBA na komputerze ") + QSysInfo::machineHostName(),
                                QStringLiteral("Baza danych nie została zmieniona."),
                                QStringLiteral("Zamknij program na tamtym komputerze")})
        QVERIFY2(box.contains(part), qPrintable(box));
    QCOMPARE(GVMessageBox::last().buttons, QStringList{QStringLiteral("Zakończ")});
    // Versions beginning with a tilde would be marks of an update under way. A refused start must
    // leave none, neither in the table nor, as the next check shows, as a file in the backup
    // directory.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION STARTING WITH '~'"))
                 .toInt(),
             0);
    // The names begin with a dot, so without QDir::Hidden the listing would leave them out and the
    // check would pass whatever was there.
    QVERIFY(QDir(m_backups->path()).entryList(QStringList{QStringLiteral(".update-running-*")},
                                              QDir::Files | QDir::Hidden).isEmpty());
    // Read while the other program still holds its row, so this is the state in which the refused
    // start left the database.
    const QStringList after = isqlExtract(db.path());
    if (after != before)
        qWarning("isql -x: - before, + after the refused start:\n%s", qPrintable(difference(before, after)));
    QVERIFY2(after == before, "the refused start changed the schema (see above)");

    // The other commits and goes.
    other.end.release();
    // The thread has to be finished before the next start, or its transaction might still be open
    // and cause another refusal. The second look at ok covers the commit, which had not happened
    // at the first.
    other.wait();
    QVERIFY2(other.ok, qPrintable(other.error));
    // Removes the box of the refused start, so that the check below sees only boxes from the
    // second one.
    GVMessageBox::clearHistory();
    QVERIFY2(startOfThisRelease(&error), qPrintable(error));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // The update rewrites rows of the same tables, so this confirms that the other program's value
    // was not overwritten with an older one.
    QCOMPARE(GVTestDatabase::scalar(written).toInt(), 1);
    const QStringList caughtUp = schema();
    if (caughtUp != m_schema)
        qWarning("schema: - this release's, + the updated one's:\n%s", qPrintable(difference(m_schema, caughtUp)));
    QVERIFY2(caughtUp == m_schema, "the schemas differ (see above)");
    const QStringList isql = isqlExtract(db.path());
    if (isql != m_isql)
        qWarning("isql -x: - this release's, + the updated one's:\n%s", qPrintable(difference(m_isql, isql)));
    QVERIFY2(isql == m_isql, "isql -x differs (see above)");
}

GV_TEST_MAIN(tst_LedgerEarlierDatabases)
#include "tst_ledgerearlierdatabases.moc"
