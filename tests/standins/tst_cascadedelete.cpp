/*
 * Drives the application's units through their list, mail and edit windows against a test
 * database, and compares row counts taken by plain SQL before and after each deletion. The host is
 * started once, and the logged user's id it yields is written into the statements by the two SQL
 * helpers. The data-driven tests insert a record with its dependent rows, delete it the way a user
 * would, then check which rows went and which stayed. Message boxes are answered from a queue
 * filled before the action and emptied after it. The last test instead runs an update script over
 * rows whose parent was removed behind the units' backs.
 */
#include "gvappwindow.h"
#include "gvdatabaseupdater.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunittesthost.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxproptable.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

// A record deleted from its list takes every row that belongs to it, as the host loads the units
// from the run tree; rows a database already holds without their record go with the update.
class tst_CascadeDelete : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order they are declared, and a _data slot feeds the test of
    // the same name. The start comes first because it logs in the user and records the trace that
    // the next test reads.
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each data row as well as before each plain test, so a row never
    // sees the boxes of the row before it.
    void init();
    void childrenRegisterWithTheirParents();
    void deleteTakesTheRecordsRows_data();
    void deleteTakesTheRecordsRows();
    void eraseTakesTheMessagesRows_data();
    void eraseTakesTheMessagesRows();
    void eraseKeepsAMessageWhoseRowsCannotGo();
    void mailingDeleteTakesItsRecipients();
    void removedAttributeTakesItsRows_data();
    void removedAttributeTakesItsRows();
    void updateRemovesOnlyOrphans_data();
    void updateRemovesOnlyOrphans();

private:
    // A SELECT gives its first column as a number, another statement the number of rows it
    // touched, and a failure gives -1. Comparing the result with an expected count therefore also
    // catches a statement that did not run.
    int run(const QString& sql, int parent = -1, int dictionary = -1);
    // Gives -1 when the insert fails, so callers test for an id above 0 before they use it.
    int insertedId(const QString& sql);
    // True only if the list delete went through and the row can no longer be found in the unit's
    // table.
    bool deleteFromList(const QString& unit, int id);
    // Null unless exactly the wanted messages ended up selected, so a test cannot go on to delete
    // a different set.
    GVFindWindow* mailList(const QList<int>& selected);

    GVAppWindow* m_app = nullptr;
    // Stays -1 until the host has logged the user in; it replaces %U in the statements.
    int m_userId = -1;
};

namespace {
// A message handler is a plain function without an object, so the trace has to live outside the
// test class. It is filled while the host starts and read by childrenRegisterWithTheirParents.
QStringList g_trace;
QtMessageHandler g_previous = nullptr;

void recordTrace(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    g_trace << msg;
    // Forwarding keeps the messages in the test's normal output; without it the start would run
    // silently, its warnings included.
    if (g_previous)
        g_previous(type, context, msg);
}
using GVUnitTestHost::scalar;
} // namespace

// %P the parent record, %D the dictionary entry, %U the logged user.
int tst_CascadeDelete::run(const QString& sql, int parent, int dictionary)
{
    // The placeholders are letters because QString::arg fills only numbered ones: a caller can
    // call arg() for %1 first and %P passes through untouched. With parent 12, "WHERE
    // ID_GV_CONTRACTOR = %P" becomes "WHERE ID_GV_CONTRACTOR = 12". A parent or dictionary id left
    // out is written as -1.
    QString text = sql;
    text.replace(QLatin1String("%P"), QString::number(parent))
        .replace(QLatin1String("%D"), QString::number(dictionary))
        .replace(QLatin1String("%U"), QString::number(m_userId));
    QSqlQuery q;
    // The test is on the very first letters and minds case, so a query must begin with SELECT in
    // capitals to have its value read.
    if (text.startsWith(QLatin1String("SELECT"))) {
        // A query that finds no row counts as a failure too: asking for the folder of an erased
        // message gives -1, which matches no folder number used here.
        if (!q.exec(text) || !q.next()) {
            qWarning("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
            return -1;
        }
        return q.value(0).toInt();
    }
    if (!q.exec(text)) {
        qWarning("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
        return -1;
    }
    // A DELETE that matches nothing gives 0, not -1. That is why clean-up that may find nothing
    // checks for >= 0, while a step that must hit one row compares with 1.
    return q.numRowsAffected();
}

// The id the database gave the row the statement inserts.
int tst_CascadeDelete::insertedId(const QString& sql)
{
    // RETURNING makes the insert yield a row with the new id, so next() has to succeed before the
    // value is read. The statement must not end in a semicolon or already carry such a clause.
    QString text = sql + QStringLiteral(" RETURNING ID");
    // Only %U is filled here; a %P or %D left in the statement would reach the database as it
    // stands.
    text.replace(QLatin1String("%U"), QString::number(m_userId));
    QSqlQuery q;
    if (!q.exec(text) || !q.next()) {
        qWarning("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

// "Usuń" on the record in its unit's list, answered "Tak".
bool tst_CascadeDelete::deleteFromList(const QString& unitName, int id)
{
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    // The call is qualified because the bare name would find this method itself. An unknown unit
    // and a delete the host could not carry out both give false.
    if (!unit || !GVUnitTestHost::deleteFromList(unit, id))
        return false;
    // Drops an answer no box asked for, so that it cannot answer a question in a later step.
    GVMessageBox::clearAnswers();
    const QString table = unit->tableName();
    // Counts in the database instead of the list, so a row that merely vanished from view would
    // still be found.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(table).arg(id)).toInt() == 0;
}

// The mail list over every folder of the logged user, with these messages selected.
GVFindWindow* tst_CascadeDelete::mailList(const QList<int>& selected)
{
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS"));
    GVFindWindow* fw = unit ? unit->showFindWindow() : nullptr;
    if (!fw)
        return nullptr;
    // The clauses must go before the refresh, which reads the list through this cursor; a folder
    // filter left in place would hide messages of the other folders.
    fw->sqlCursor()->clearAdditionalClauses();
    // The qualified call turns off virtual dispatch, so the base class's refresh runs whatever the
    // window's own class does.
    fw->GVFindWindow::refresh();
    GVXDataTable* list = fw->getSelector();
    // The loop below only adds to the selection, so a row still selected from before would be
    // deleted along with the wanted ones.
    list->clearSelection();
    QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        // Column 0 holds the message's id. Select without Clear lets the selection grow from row
        // to row, and Rows extends it over the whole line.
        if (selected.contains(model->index(r, 0).data().toInt()))
            list->selectionModel()->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Asks the window, not the table, what is selected, since the window's ids are what
    // deleteObject works from. If three messages are wanted and the list shows two of them, 2 is
    // not 3 and the caller gets null.
    return fw->getSelectedIds(0).size() == selected.size() ? fw : nullptr;
}

void tst_CascadeDelete::initTestCase()
{
    // The units' loading is traced: a child that finds no parent says so there.
    QLoggingCategory::setFilterRules(QStringLiteral("gv.shell.debug=true"));
    // Installed after the debug category is switched on and before the start, so the whole loading
    // of the units is caught.
    g_previous = qInstallMessageHandler(recordTrace);
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), &m_userId, &error);
    // The handler and the filter rules are put back before the check, because a failing QVERIFY2
    // leaves the method at once and would skip them.
    qInstallMessageHandler(g_previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(m_app, qPrintable(error));
}

void tst_CascadeDelete::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

// Several tests compare the whole box history with an exact list or size, so it has to begin
// empty.
void tst_CascadeDelete::init()
{
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
}

void tst_CascadeDelete::childrenRegisterWithTheirParents()
{
    // An empty result means something only because the debug category was on during the start;
    // with it off there would be no such lines to find.
    const QStringList lost = g_trace.filter(QStringLiteral("registerChild : no unit"));
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
    // The lists name children that must be present, not the complete set: a parent with further
    // children still passes.
    const struct {
        const char* parent;
        QStringList children;
    } expected[] = {
        {"CONTRACTOR", {"ADDRESS", "CONTRACTOR_AGENTS", "CONTRACTOR_FEATURES", "EMAIL"}},
        {"REPRESENTATIVE", {"REPRESENTATIVE_TEL", "REPRESENTATIVE_EMAIL", "REPR_FEATURES"}},
        {"ROLE", {"ROLE_CONTENT"}},
        {"FEATURE_KIND", {"ATTRIBUTE"}},
        {"ATTRIBUTE2", {"ATTRIBUTE2_DEFAULTS"}},
        {"USERS", {"USER_ACCESS", "USER_SAVED_CRITERIA", "USER_ATTRIBUTE_DEFAULTS"}},
        {"MAIL_ACCOUNT", {"MAIL_RECEIVED"}},
        {"MAIL_BULK", {"MAIL_MITEM"}},
        {"ATTRIBUTE", {"ATTRIBUTE_DEFAULTS", "ATTRIBUTE_ASSIGNED"}},
        {"ATTRIBUTE2", {"ATTRIBUTE2_DEFAULTS", "ATTRIBUTE2_ASSIGNED"}},
        {"ATTRIBUTE3", {"ATTRIBUTE3_DEFAULTS", "ATTRIBUTE3_ASSIGNED"}},
    };
    // A missing parent fails with its name as the message, and a missing child with the parent's
    // name and the children it does have.
    for (const auto& e : expected) {
        GVUnit* parent = GVAppWindow::getUnit(QString::fromLatin1(e.parent));
        QVERIFY2(parent, e.parent);
        const QStringList children = parent->getChildren();
        for (const QString& child : e.children)
            QVERIFY2(children.contains(child), qPrintable(QString::fromLatin1(e.parent) + QStringLiteral(": ")
                                                          + children.join(QLatin1Char(' '))));
    }
    // A register of its own stays grantable to roles although it is a contractor's child.
    QVERIFY(!GVAppWindow::getUnit(QStringLiteral("ADDRESS"))->getIsProp());
}

// Where rows of one case refer to each other they use fixed ids from 9001 up, since the test
// learns only the ids of the record and the entry. The ranges differ between cases because some
// rows, such as the two representatives, outlive theirs.
void tst_CascadeDelete::deleteTakesTheRecordsRows_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("dictionaryUnit"); // empty: none
    QTest::addColumn<QString>("dictionary");     // inserts the entry only the record uses
    QTest::addColumn<QString>("record");         // inserts the record
    QTest::addColumn<QStringList>("rows");       // the record's rows (%P the record, %D the entry)
    QTest::addColumn<QStringList>("gone");       // counts of the record's rows: above 0, then 0
    QTest::addColumn<QStringList>("kept");       // counts that the delete leaves as they were

    // The country is used by one of the two addresses, so it can be deleted afterwards only if
    // that address really went. The address without a contractor has a null join column and must
    // survive, which a delete of too many addresses would show.
    QTest::newRow("contractor: addresses, representatives' links, attributes, e-mail")
        << "CONTRACTOR" << "COUNTRY" << "INSERT INTO GV_COUNTRY (COUNTRY) VALUES ('Czechy')"
        << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('BUDMAX', 'Budmax')"
        << QStringList{"INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ID_GV_COUNTRY) VALUES (%P, 'Rynek 1', %D)",
                       "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS) VALUES (%P, 'Polna 2')",
                       "INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (9001, 'Jan', 'Nowak')",
                       "INSERT INTO GV_REPRESENTATIVE (ID, NAME, LASTNAME) VALUES (9002, 'Ewa', 'Lis')",
                       "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (%P, 9001)",
                       "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (%P, 9002)",
                       "INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (%P, 1)",
                       "INSERT INTO GV_EMAIL (ID_GV_CONTRACTOR, NAME) VALUES (%P, 'biuro@budmax.pl')",
                       "INSERT INTO GV_ADDRESS (ADDRESS) VALUES ('Adres bez kontrahenta')"}
        << QStringList{"SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = %P",
                       "SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = %P",
                       "SELECT COUNT(*) FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR = %P",
                       "SELECT COUNT(*) FROM GV_EMAIL WHERE ID_GV_CONTRACTOR = %P"}
        // The representatives are records of their own register; they lose only the link.
        << QStringList{"SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID IN (9001, 9002)",
                       "SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR IS NULL"};
    // The same check through another dictionary: the city is held by the address alone. With no
    // kept counts, the loop over them does nothing.
    QTest::newRow("contractor: the city of its address")
        << "CONTRACTOR" << "CITY" << "INSERT INTO GV_CITY (NAME) VALUES ('Ostrawa')"
        << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('OSTRA', 'Ostra')"
        << QStringList{"INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ID_GV_CITY) VALUES (%P, 'Hlavni 1', %D)"}
        << QStringList{"SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = %P"} << QStringList();
    // The contractor reaches the kind by two steps: its assignment points to attribute 9101, which
    // belongs to the kind. Once the assignment is gone the kind can be deleted, its attribute with
    // it.
    QTest::newRow("contractor: the kind of its attribute")
        << "CONTRACTOR" << "FEATURE_KIND" << "INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Branża')"
        << "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('HURT', 'Hurt')"
        << QStringList{"INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME) VALUES (9101, %D, 'Hurtownia')",
                       "INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (%P, 9101)"}
        << QStringList{"SELECT COUNT(*) FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR = %P"} << QStringList();
    // The representative has the same chain in the tables numbered 2: assignment, attribute 9201,
    // kind.
    QTest::newRow("representative: telephones, e-mail, attributes")
        << "REPRESENTATIVE" << "FEATURE2_KIND" << "INSERT INTO GV_FEATURE2_KIND (NAME) VALUES ('Stanowisko')"
        << "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Piotr', 'Wójcik')"
        << QStringList{"INSERT INTO GV_REPRESENTATIVE_TEL (ID_GV_REPRESENTATIVE, NAME) VALUES (%P, '600 100 200')",
                       "INSERT INTO GV_REPRESENTATIVE_TEL (ID_GV_REPRESENTATIVE, NAME) VALUES (%P, '600 100 201')",
                       "INSERT INTO GV_REPRESENTATIVE_EMAIL (ID_GV_REPRESENTATIVE, NAME) VALUES (%P, 'p@wojcik.pl')",
                       "INSERT INTO GV_ATTRIBUTE2 (ID, ID_GV_FEATURE2_KIND, NAME) VALUES (9201, %D, 'Kierownik')",
                       "INSERT INTO GV_REPR_FEATURES (ID_GV_REPRESENTATIVE, ID_GV_ATTRIBUTE2) VALUES (%P, 9201)"}
        << QStringList{"SELECT COUNT(*) FROM GV_REPRESENTATIVE_TEL WHERE ID_GV_REPRESENTATIVE = %P",
                       "SELECT COUNT(*) FROM GV_REPRESENTATIVE_EMAIL WHERE ID_GV_REPRESENTATIVE = %P",
                       "SELECT COUNT(*) FROM GV_REPR_FEATURES WHERE ID_GV_REPRESENTATIVE = %P"}
        << QStringList();
    // The empty dictionary unit tells the test to insert no entry and to skip the final delete.
    // Two permissions for the same unit show that more than one content row goes.
    QTest::newRow("role: its contents")
        << "ROLE" << "" << "" << "INSERT INTO GV_ROLE (NAME) VALUES ('Handlowiec')"
        << QStringList{"INSERT INTO GV_ROLE_CONTENT (ID_GV_ROLE, UNIT_NAME, PERMISSION) VALUES (%P, 'CONTRACTOR', 'BROWSE')",
                       "INSERT INTO GV_ROLE_CONTENT (ID_GV_ROLE, UNIT_NAME, PERMISSION) VALUES (%P, 'CONTRACTOR', 'EDIT')"}
        << QStringList{"SELECT COUNT(*) FROM GV_ROLE_CONTENT WHERE ID_GV_ROLE = %P"} << QStringList();
    // The cascade goes two levels down here, from the kind to attribute 9301 and on to the logged
    // user's tick of it. The second count names 9301 directly, because after the delete no
    // attribute row is left to lead from the kind to the tick.
    QTest::newRow("attribute kind: attributes and their default ticks")
        << "FEATURE2_KIND" << "" << "" << "INSERT INTO GV_FEATURE2_KIND (NAME) VALUES ('Język')"
        << QStringList{"INSERT INTO GV_ATTRIBUTE2 (ID, ID_GV_FEATURE2_KIND, NAME) VALUES (9301, %P, 'Czeski')",
                       "INSERT INTO GV_ATTRIBUTE2_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE2) VALUES (%U, 9301)"}
        << QStringList{"SELECT COUNT(*) FROM GV_ATTRIBUTE2 WHERE ID_GV_FEATURE2_KIND = %P",
                       "SELECT COUNT(*) FROM GV_ATTRIBUTE2_DEFAULTS WHERE ID_GV_ATTRIBUTE2 = 9301"}
        << QStringList();
    // Also two levels: the user's saved criteria 9401 own a search element, counted by that fixed
    // id. The criteria stored under user -2 and the logged user's own rights belong to others and
    // must keep their counts.
    QTest::newRow("user: rights, saved criteria, default attributes")
        << "USERS" << "" << "" << "INSERT INTO GV_USER (NAME, LOGIN) VALUES ('Ola', 'ola')"
        << QStringList{"INSERT INTO GV_USER_ACCESS (ID_GV_USER, UNIT_NAME, PERMISSION) VALUES (%P, 'CONTRACTOR', 'BROWSE')",
                       "INSERT INTO GV_SAVED_CRITERIA (ID, NAME, UNIT, ID_GV_USER) VALUES (9401, 'Moje', 'CONTRACTOR', %P)",
                       "INSERT INTO GV_SEARCH_CRITERIA (ID_GV_SAVED_CRITERIA, ELEMENT_NAME) VALUES (9401, 'x')",
                       "INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%P, 1)",
                       "INSERT INTO GV_SAVED_CRITERIA (NAME, UNIT, ID_GV_USER) VALUES ('Wspólne', 'CONTRACTOR', -2)"}
        << QStringList{"SELECT COUNT(*) FROM GV_USER_ACCESS WHERE ID_GV_USER = %P",
                       "SELECT COUNT(*) FROM GV_SAVED_CRITERIA WHERE ID_GV_USER = %P",
                       "SELECT COUNT(*) FROM GV_SEARCH_CRITERIA WHERE ID_GV_SAVED_CRITERIA = 9401",
                       "SELECT COUNT(*) FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS = %P"}
        << QStringList{"SELECT COUNT(*) FROM GV_SAVED_CRITERIA WHERE ID_GV_USER = -2",
                       "SELECT COUNT(*) FROM GV_USER_ACCESS WHERE ID_GV_USER = %U"};
    // The account itself belongs to the logged user, so %U in the record is filled by insertedId
    // and %P in its rows by run.
    QTest::newRow("mail account: marks of received messages")
        << "MAIL_ACCOUNT" << "" << ""
        << "INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) VALUES (%U, 'anna@example.pl')"
        << QStringList{"INSERT INTO GV_MAIL_RECEIVED (ID_GV_MAIL_ACCOUNT, UIDL) VALUES (%P, 'u1')"}
        << QStringList{"SELECT COUNT(*) FROM GV_MAIL_RECEIVED WHERE ID_GV_MAIL_ACCOUNT = %P"} << QStringList();
}

void tst_CascadeDelete::deleteTakesTheRecordsRows()
{
    QFETCH(QString, unit);
    QFETCH(QString, dictionaryUnit);
    QFETCH(QString, dictionary);
    QFETCH(QString, record);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    GVUnit* parent = GVAppWindow::getUnit(unit);
    QVERIFY(parent);
    // Cases without a dictionary entry have no %D in their rows, so the -1 is not written
    // anywhere.
    int entry = -1;
    if (!dictionaryUnit.isEmpty()) {
        entry = insertedId(dictionary);
        QVERIFY(entry > 0);
    }
    // The entry already exists at this point, and the rows that follow need both ids.
    const int id = insertedId(record);
    QVERIFY(id > 0);
    // Each statement must insert exactly one row; a failed one gives -1 and its text is shown.
    for (const QString& row : std::as_const(rows))
        QVERIFY2(run(row, id, entry) == 1, qPrintable(row));
    // Without rows to begin with, a count of 0 after the delete would prove nothing.
    for (const QString& count : std::as_const(gone))
        QVERIFY2(run(count, id) > 0, qPrintable(count));
    // These counts are compared with themselves, not with fixed numbers, because the tables may
    // hold rows from the start or from earlier cases.
    QList<int> before;
    for (const QString& count : std::as_const(kept))
        before << run(count, id);

    QVERIFY(deleteFromList(unit, id));
    // The last box is still the question, so no refusal or error came after it.
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    for (const QString& count : std::as_const(gone))
        QVERIFY2(run(count, id) == 0, qPrintable(count));
    // The index pairs a count with its earlier value: before was filled in the order of kept.
    for (int i = 0; i < kept.size(); ++i)
        QVERIFY2(run(kept.at(i), id) == before.at(i), qPrintable(kept.at(i)));

    // The entry only the record used is free again.
    if (!dictionaryUnit.isEmpty()) {
        // Going through the entry's own unit makes this the proof that nothing refers to it any
        // more, and it also clears the entry away.
        QVERIFY(deleteFromList(dictionaryUnit, entry));
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    }
}

void tst_CascadeDelete::eraseTakesTheMessagesRows_data()
{
    QTest::addColumn<int>("folder");
    // When set, the test adds a mailing that uses the message as its template.
    QTest::addColumn<bool>("usedByMailing");
    QTest::addColumn<int>("folderAfter"); // 0: erased
    QTest::addColumn<QStringList>("boxes"); // captions of the boxes shown
    // Folder 4 is where a delete from another folder lands and where a second delete erases. So a
    // message in 4 ends at 0 after a question, one in 1 ends at 4 without a box, and a template in
    // use stays in 6.
    QTest::newRow("deleted items: erased for good with its attachments") << 4 << false << 0 << QStringList{"Kasowanie"};
    QTest::newRow("inbox: moved to deleted items, attachments stay") << 1 << false << 4 << QStringList();
    QTest::newRow("template of a mailing: refused, attachments stay") << 6 << true << 6 << QStringList{"Kasowanie"};
}

// "Usuń" in the mail list: a message erased for good takes its attachment rows, a moved or
// refused one keeps them; the attachments of other messages stay.
void tst_CascadeDelete::eraseTakesTheMessagesRows()
{
    QFETCH(int, folder);
    QFETCH(bool, usedByMailing);
    QFETCH(int, folderAfter);
    QFETCH(QStringList, boxes);
    // Both messages are made from one text, alike but for the id: arg() fills the folder and
    // leaves %U for insertedId.
    const QString message = QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, SUBJECT, DRAFT, ID_GV_MAIL_DIR, "
                                           "ID_GV_ATTACHEMENT, ID_GV_STATUS) VALUES (%U, 'Oferta', 1, %1, 1, 0)");
    const int id = insertedId(message.arg(folder));
    const int other = insertedId(message.arg(folder));
    QVERIFY(id > 0 && other > 0);
    // Two rows here and one on the other message give different counts, 2 and 1, so rows taken
    // from the wrong message would show.
    for (const char* path : {"/tmp/cennik.pdf", "/tmp/katalog.pdf"})
        QCOMPARE(run(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (%P, '%1')")
                         .arg(QLatin1String(path)),
                     id),
                 1);
    QCOMPARE(run(QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (%P, '/tmp/x')"), other), 1);
    // The -1 without a mailing is also what makes the clean-up at the end skip its delete.
    const int mailing = usedByMailing ? insertedId(QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) "
                                                             "VALUES ('Promocja', %1)").arg(id))
                                 : -1;

    // The other message is listed in the same folder but left unselected.
    GVFindWindow* fw = mailList({id});
    QVERIFY(fw);
    // Queued before the delete, which shows its box while it runs.
    GVMessageBox::enqueueAnswer(QStringLiteral("Usuń"));
    fw->deleteObject();
    // The move from the inbox shows no box, so its answer is still in the queue here and would
    // otherwise reach the next question.
    GVMessageBox::clearAnswers();
    QStringList captions;
    for (const auto& box : GVMessageBox::history())
        captions << box.caption;
    // Compares the full list of captions, so an extra box fails as surely as a missing one.
    QCOMPARE(captions, boxes);
    const QString attachments = QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = %P");
    if (folderAfter == 0) {
        QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %P"), id), 0);
        QCOMPARE(run(attachments, id), 0);
    } else {
        // A folder number read back also proves that the message still exists: for a missing one
        // run would give -1.
        QCOMPARE(run(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID = %P"), id), folderAfter);
        QCOMPARE(run(attachments, id), 2);
    }
    // The control message keeps its single attachment and its folder in each of the three cases.
    QCOMPARE(run(attachments, other), 1);
    QCOMPARE(run(QStringLiteral("SELECT ID_GV_MAIL_DIR FROM GV_MAIL_ITEMS WHERE ID = %P"), other), folder);
    fw->close();
    // The mailing is removed by plain SQL once the checks are done, so it does not hold the
    // template in later tests.
    if (mailing > 0)
        QCOMPARE(run(QStringLiteral("DELETE FROM GV_MAIL_BULK WHERE ID = %P"), mailing), 1);
}

// A message whose attachment rows cannot be deleted stays with them and is reported; the other
// messages of the selection are erased with theirs.
void tst_CascadeDelete::eraseKeepsAMessageWhoseRowsCannotGo()
{
    // A schema statement has no useful row count, so this reports only whether it ran, where run
    // would return a number.
    const auto ddl = [](const QString& sql) {
        QSqlQuery q;
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return ok;
    };
    // The exception must exist before the trigger that raises it.
    QVERIFY(ddl(QStringLiteral("CREATE EXCEPTION GV_TEST_LOCKED 'locked'")));
    // Only the row with the path /tmp/locked refuses to go; other attachment rows are deleted as
    // usual while the trigger stands.
    QVERIFY(ddl(QStringLiteral("CREATE TRIGGER GV_TEST_LOCKED_BD FOR GV_MAIL_ATTACHEMENT BEFORE DELETE AS BEGIN "
                               "IF (OLD.PATH = '/tmp/locked') THEN EXCEPTION GV_TEST_LOCKED; END")));
    // The lock goes also when a check fails: the tests that follow delete attachment rows.
    auto unlock = qScopeGuard([&ddl] {
        // Dropped in the reverse of the order they were made, since the trigger depends on the
        // exception. The attachment row can be deleted only after the trigger is gone.
        ddl(QStringLiteral("DROP TRIGGER GV_TEST_LOCKED_BD"));
        ddl(QStringLiteral("DROP EXCEPTION GV_TEST_LOCKED"));
        QSqlQuery().exec(QStringLiteral("DELETE FROM GV_MAIL_ATTACHEMENT WHERE PATH = '/tmp/locked'"));
    });
    // The messages are placed in folder 4, where a delete erases instead of moving.
    const QString message = QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, SUBJECT, DRAFT, ID_GV_MAIL_DIR, "
                                           "ID_GV_ATTACHEMENT, ID_GV_STATUS) VALUES (%U, 'Stara', 1, 4, 1, 0)");
    const int first = insertedId(message);
    // Inserted between the other two: if the erase went through them in that order, from either
    // end, and stopped at the failure, one of the others would remain.
    const int locked = insertedId(message);
    const int last = insertedId(message);
    QVERIFY(first > 0 && locked > 0 && last > 0);
    const QString attachment = QStringLiteral("INSERT INTO GV_MAIL_ATTACHEMENT (ID_GV_MAIL_ITEMS, PATH) VALUES (%P, '%1')");
    QCOMPARE(run(attachment.arg(QStringLiteral("/tmp/a")), first), 1);
    // The locked message has one row that could go and one that cannot, which tells a half-done
    // erase from one that leaves the message whole.
    QCOMPARE(run(attachment.arg(QStringLiteral("/tmp/b")), locked), 1);
    QCOMPARE(run(attachment.arg(QStringLiteral("/tmp/locked")), locked), 1);
    QCOMPARE(run(attachment.arg(QStringLiteral("/tmp/c")), last), 1);

    GVFindWindow* fw = mailList({first, locked, last});
    QVERIFY(fw);
    GVMessageBox::enqueueAnswer(QStringLiteral("Usuń"));
    fw->deleteObject();
    GVMessageBox::clearAnswers();
    fw->close();
    // Two boxes: the question, then one error report for the whole selection.
    QCOMPARE(GVMessageBox::history().size(), 2);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Wystąpił błąd podczas kasowania."));
    const QString messages = QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %P");
    const QString attachments = QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = %P");
    for (int gone : {first, last}) {
        QCOMPARE(run(messages, gone), 0);
        QCOMPARE(run(attachments, gone), 0);
    }
    QCOMPARE(run(messages, locked), 1);
    // Both rows are there, /tmp/b included, although nothing blocked that one by itself.
    QCOMPARE(run(attachments, locked), 2);

    // From here the drops are checked, which the guard does not do. It is dismissed first so that
    // it does not try to drop the same objects again on leaving.
    unlock.dismiss();
    QVERIFY(ddl(QStringLiteral("DROP TRIGGER GV_TEST_LOCKED_BD")));
    QVERIFY(ddl(QStringLiteral("DROP EXCEPTION GV_TEST_LOCKED")));
    // With the trigger gone both rows of the locked message can be deleted, hence 2.
    QCOMPARE(run(QStringLiteral("DELETE FROM GV_MAIL_ATTACHEMENT WHERE ID_GV_MAIL_ITEMS = %P"), locked), 2);
    QCOMPARE(run(QStringLiteral("DELETE FROM GV_MAIL_ITEMS WHERE ID = %P"), locked), 1);
}

// The mailings' log offers no delete; a mailing deleted through its unit takes its recipient rows,
// and the template only it used can then be erased from the mail list.
void tst_CascadeDelete::mailingDeleteTakesItsRecipients()
{
    // The template is in folder 6, the case in which a delete is refused while a mailing uses the
    // message.
    const int templ = insertedId(QStringLiteral("INSERT INTO GV_MAIL_ITEMS (ID_GV_USERS, SUBJECT, DRAFT, ID_GV_MAIL_DIR, "
                                                "ID_GV_ATTACHEMENT, ID_GV_STATUS) VALUES (%U, 'Nowości', 1, 6, 1, 0)"));
    QVERIFY(templ > 0);
    const QString mailing = QStringLiteral("INSERT INTO GV_MAIL_BULK (NAME, ID_GV_MAIL_ITEMS) VALUES ('%1', %2)");
    const int id = insertedId(mailing.arg(QStringLiteral("Wiosna")).arg(templ));
    // The second mailing points to -1 instead of the template, so it does not keep the template in
    // use after the first is gone.
    const int kept = insertedId(mailing.arg(QStringLiteral("Lato")).arg(-1));
    QVERIFY(id > 0 && kept > 0);
    // arg() puts in the address, and run later writes the mailing's id for %P.
    const QString recipient = QStringLiteral("INSERT INTO GV_MAIL_MITEM (ADDRESS, ID_GV_MAIL_BULK, ID_GV_SENT) "
                                             "VALUES ('%1', %P, 1)");
    QCOMPARE(run(recipient.arg(QStringLiteral("a@firma.pl")), id), 1);
    QCOMPARE(run(recipient.arg(QStringLiteral("b@firma.pl")), id), 1);
    QCOMPARE(run(recipient.arg(QStringLiteral("c@firma.pl")), kept), 1);

    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("MAIL_BULK"));
    QVERIFY(unit);
    GVRefCounter<GVSqlCursor> cursor = unit->createSqlCursor();
    // The steps depend on their order: select finds the mailing, next moves to it, primeDelete
    // prepares that row and del deletes it. The column is written with its table's name, and the
    // empty index asks for no sorting.
    QVERIFY(cursor->select(QStringLiteral("GV_MAIL_BULK.ID=%1").arg(id), QSqlIndex()));
    QVERIFY(cursor->next());
    cursor->primeDelete();
    // The result counts the mailing alone: it is 1 although two recipient rows go with it.
    QCOMPARE(cursor->del(true), 1);
    QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = %P"), id), 0);
    QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = %P"), kept), 1);

    // Deleted twice from the list: to the deleted items, then for good.
    for (int step = 0; step < 2; ++step) {
        // The list is opened afresh in each step, because the first delete moved the message from
        // folder 6 to 4.
        GVFindWindow* fw = mailList({templ});
        QVERIFY(fw);
        // Clearing here leaves just the second step's boxes for the check below the loop.
        GVMessageBox::clearHistory();
        GVMessageBox::enqueueAnswer(QStringLiteral("Usuń"));
        fw->deleteObject();
        GVMessageBox::clearAnswers();
        fw->close();
    }
    // One box with this caption and no message left means the question was asked and carried out.
    // In the refused case the same caption appears but the message stays.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Kasowanie"));
    QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID = %P"), templ), 0);
    QCOMPARE(run(QStringLiteral("DELETE FROM GV_MAIL_MITEM WHERE ID_GV_MAIL_BULK = %P"), kept), 1);
    QCOMPARE(run(QStringLiteral("DELETE FROM GV_MAIL_BULK WHERE ID = %P"), kept), 1);
}

void tst_CascadeDelete::removedAttributeTakesItsRows_data()
{
    // The number goes into several names: with "2" they are GV_ATTRIBUTE2, GV_FEATURE2_KIND and
    // GV_ATTRIBUTE2_DEFAULTS, with "" the same names without a digit.
    QTest::addColumn<QString>("n");        // the build's number: "", "2", "3"
    QTest::addColumn<QString>("assigned"); // the table of its assignments and their owner's column
    QTest::addColumn<QString>("owner");
    QTest::newRow("contractors' attribute") << "" << "GV_CONTRACTOR_FEATURES" << "ID_GV_CONTRACTOR";
    QTest::newRow("representatives' attribute") << "2" << "GV_REPR_FEATURES" << "ID_GV_REPRESENTATIVE";
    QTest::newRow("employees' attribute") << "3" << "GV_EMPL_FEATURES" << "ID_GV_EMPLOYEE";
}

// A row removed from a kind's "Cechy" and saved: the attribute goes with the users' ticks of it
// and its assignments; the kind's other attribute keeps its own.
void tst_CascadeDelete::removedAttributeTakesItsRows()
{
    QFETCH(QString, n);
    QFETCH(QString, assigned);
    QFETCH(QString, owner);
    const QString attributes = QStringLiteral("GV_ATTRIBUTE") + n;
    const int kind = insertedId(QStringLiteral("INSERT INTO GV_FEATURE%1_KIND (NAME) VALUES ('Zasięg')").arg(n));
    QVERIFY(kind > 0);
    // The first arg() call fills %1 and %2 together, the next two %3 and %4. With n "2" and kind 5
    // this gives INSERT INTO GV_ATTRIBUTE2 (ID_GV_FEATURE2_KIND, NAME) VALUES (5, 'Krajowy').
    const QString attribute = QStringLiteral("INSERT INTO %1 (ID_GV_FEATURE%2_KIND, NAME) VALUES (%3, '%4')");
    const int gone = insertedId(attribute.arg(attributes, n).arg(kind).arg(QStringLiteral("Krajowy")));
    const int kept = insertedId(attribute.arg(attributes, n).arg(kind).arg(QStringLiteral("Zagraniczny")));
    QVERIFY(gone > 0 && kept > 0);
    // Ticks of another user: the kind's save writes the logged user's own from its pane.
    for (int a : {gone, kept}) {
        // The database does the sum: for user 3 the text reads 3 + 1000. One arg() fills both
        // places of %1, the table and the column.
        QCOMPARE(run(QStringLiteral("INSERT INTO %1_DEFAULTS (ID_GV_USERS, ID_%1) VALUES (%U + 1000, %P)").arg(attributes), a), 1);
        // The owners are bare numbers; the test inserts no records for them. Two per attribute
        // give the count of 2 expected for the kept one.
        for (int record : {9701, 9702})
            QCOMPARE(run(QStringLiteral("INSERT INTO %1 (%2, ID_%3) VALUES (%4, %P)")
                             .arg(assigned, owner, attributes)
                             .arg(record),
                         a),
                     1);
    }
    // The %P left in both queries lets them serve the removed and the kept attribute alike.
    const QString defaults = QStringLiteral("SELECT COUNT(*) FROM %1_DEFAULTS WHERE ID_%1 = %P").arg(attributes);
    const QString assignments = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_%2 = %P").arg(assigned, attributes);

    GVUnit* kinds = GVAppWindow::getUnit(QStringLiteral("FEATURE%1_KIND").arg(n));
    QVERIFY(kinds);
    GVFindWindow* fw = kinds->showFindWindow();
    QVERIFY(fw);
    // The kind was inserted by SQL, so the list has to be read again before it can be selected.
    fw->refresh();
    fw->setSelection(kind);
    fw->editObject();
    GVEditWindow* ew = kinds->editWindow();
    QVERIFY(ew);
    // The table is found by its object name, for example :PROPS:GV_ATTRIBUTE2, among the pages of
    // the edit window.
    auto* table = ew->tabDialog()->findChild<GVXPropTable*>(QStringLiteral(":PROPS:") + attributes);
    QVERIFY(table);
    // Looking the column up by field name keeps the test independent of the column order; -1 means
    // the table has no such field.
    const int keyColumn = table->fields().indexOf(attributes + QStringLiteral(".ID"));
    QVERIFY(keyColumn >= 0);
    // The row is searched by id because the order of the two attributes in the table is not fixed
    // here.
    int row = -1;
    for (int r = 0; r < table->numRows(); ++r)
        if (table->text(r, keyColumn).toInt() == gone)
            row = r;
    QVERIFY(row >= 0);
    // Removal works on the selected rows, so an earlier selection could take the kept attribute
    // along.
    table->clearSelection();
    table->setCurrentCell(row, keyColumn);
    table->selectRow(row);
    // The question comes up inside removeSelectedRows, so its answer has to be waiting.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
    table->removeSelectedRows();
    GVMessageBox::clearAnswers();
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    // The database is examined only after the save, which is what carries the removal through.
    QVERIFY(ew->saveObject());

    QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %P").arg(attributes), gone), 0);
    QCOMPARE(run(defaults, gone), 0);
    QCOMPARE(run(assignments, gone), 0);
    // The sibling keeps its row, one tick and both assignments, so the delete went by attribute
    // and not by kind or owner.
    QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %P").arg(attributes), kept), 1);
    QCOMPARE(run(defaults, kept), 1);
    QCOMPARE(run(assignments, kept), 2);
    // The window is asked for again and may be null, because the save may already have closed it;
    // the older pointer is not used after the save.
    if (GVEditWindow* open = kinds->editWindow())
        open->closeNow();
    fw->close();
    QCOMPARE(run(QStringLiteral("DELETE FROM %1 WHERE ID_%2 = %P").arg(assigned, attributes), kept), 2);
    QCOMPARE(run(QStringLiteral("DELETE FROM %1_DEFAULTS WHERE ID_%1 = %P").arg(attributes), kept), 1);
}

void tst_CascadeDelete::updateRemovesOnlyOrphans_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("parentTable");
    QTest::addColumn<QString>("parent");  // inserts a parent that stays (%P its id)
    QTest::addColumn<QString>("columns"); // further columns a row needs
    QTest::addColumn<QString>("values");  // their values (%R the row's id)
    // Decides whether the row with a NULL parent, 9605, is inserted and expected to survive.
    QTest::addColumn<bool>("nullable");   // the join column may be empty
    QTest::addColumn<QString>("update");  // the update script that takes them

    const QString cascade = QStringLiteral("cascade_0001");
    // The id is worked into the symbol because two parents are inserted in each case, here S9501
    // and S9502. The user's login is kept distinct in the same way.
    const QString contractor = QStringLiteral("INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (%P, 'S%P', 'F')");
    const QString representative = QStringLiteral("INSERT INTO GV_REPRESENTATIVE (ID, NAME) VALUES (%P, 'Jan')");
    const QString user = QStringLiteral("INSERT INTO GV_USER (ID, NAME, LOGIN) VALUES (%P, 'U', 'u%P')");
    QTest::newRow("address") << "GV_ADDRESS" << "ID_GV_CONTRACTOR" << "GV_CONTRACTOR" << contractor << "" << ""
                             << true << cascade;
    QTest::newRow("link of a contractor") << "GV_CONTRACTOR_AGENTS" << "ID_GV_CONTRACTOR" << "GV_CONTRACTOR"
                                          << contractor << "" << "" << true << cascade;
    // The link table belongs to two parents, so each join column gets its own case, with the other
    // column left out of the insert.
    QTest::newRow("link to a representative") << "GV_CONTRACTOR_AGENTS" << "ID_GV_REPRESENTATIVE"
                                              << "GV_REPRESENTATIVE" << representative << "" << "" << true << cascade;
    QTest::newRow("contractor's attribute") << "GV_CONTRACTOR_FEATURES" << "ID_GV_CONTRACTOR" << "GV_CONTRACTOR"
                                            << contractor << "" << "" << true << cascade;
    QTest::newRow("contractor's e-mail") << "GV_EMAIL" << "ID_GV_CONTRACTOR" << "GV_CONTRACTOR" << contractor << ""
                                         << "" << true << cascade;
    QTest::newRow("telephone") << "GV_REPRESENTATIVE_TEL" << "ID_GV_REPRESENTATIVE" << "GV_REPRESENTATIVE"
                               << representative << "" << "" << true << cascade;
    QTest::newRow("representative's e-mail") << "GV_REPRESENTATIVE_EMAIL" << "ID_GV_REPRESENTATIVE"
                                             << "GV_REPRESENTATIVE" << representative << "" << "" << true << cascade;
    QTest::newRow("representative's attribute") << "GV_REPR_FEATURES" << "ID_GV_REPRESENTATIVE" << "GV_REPRESENTATIVE"
                                                << representative << "" << "" << true << cascade;
    QTest::newRow("attribute") << "GV_ATTRIBUTE3" << "ID_GV_FEATURE3_KIND" << "GV_FEATURE3_KIND"
                               << "INSERT INTO GV_FEATURE3_KIND (ID, NAME) VALUES (%P, 'K%P')" << "" << "" << true
                               << cascade;
    QTest::newRow("attribute's default") << "GV_ATTRIBUTE_DEFAULTS" << "ID_GV_ATTRIBUTE" << "GV_ATTRIBUTE"
                                         << "INSERT INTO GV_ATTRIBUTE (ID, NAME) VALUES (%P, 'A')" << "" << "" << true
                                         << cascade;
    // Tests the assignment from the attribute's side; the case for the representative's attribute
    // tests the same table from its owner's side.
    QTest::newRow("assignment of an attribute") << "GV_REPR_FEATURES" << "ID_GV_ATTRIBUTE2" << "GV_ATTRIBUTE2"
                                                << "INSERT INTO GV_ATTRIBUTE2 (ID, NAME) VALUES (%P, 'A')" << ""
                                                << "" << true << cascade;
    QTest::newRow("role content") << "GV_ROLE_CONTENT" << "ID_GV_ROLE" << "GV_ROLE"
                                  << "INSERT INTO GV_ROLE (ID, NAME) VALUES (%P, 'R')" << "" << "" << true << cascade;
    // The further columns start with a comma because they are appended straight after the join
    // column. Row 9601 becomes (ID, ID_GV_USER, UNIT_NAME, PERMISSION) with the values (9601,
    // 9501, 'CONTRACTOR', 'BROWSE').
    QTest::newRow("user's right") << "GV_USER_ACCESS" << "ID_GV_USER" << "GV_USER" << user
                                  << ", UNIT_NAME, PERMISSION" << ", 'CONTRACTOR', 'BROWSE'" << false << cascade;
    QTest::newRow("user's saved criteria") << "GV_SAVED_CRITERIA" << "ID_GV_USER" << "GV_USER" << user << "" << ""
                                           << true << cascade;
    QTest::newRow("user's default attribute") << "GV_ATTRIBUTE2_DEFAULTS" << "ID_GV_USERS" << "GV_USER" << user << ""
                                              << "" << true << cascade;
    // With %R the marks differ from row to row: u9601, u9602 and so on.
    QTest::newRow("received mark") << "GV_MAIL_RECEIVED" << "ID_GV_MAIL_ACCOUNT" << "GV_MAIL_ACCOUNT"
                                   << "INSERT INTO GV_MAIL_ACCOUNT (ID, MAIL) VALUES (%P, 'a@b.pl')" << ", UIDL"
                                   << ", 'u%R'" << false << cascade;
    QTest::newRow("message's attachment") << "GV_MAIL_ATTACHEMENT" << "ID_GV_MAIL_ITEMS" << "GV_MAIL_ITEMS"
                                          << "INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT) VALUES (%P, 'T')" << ", PATH"
                                          << ", '/tmp/a%R'" << true << cascade;
    QTest::newRow("mailing's recipient") << "GV_MAIL_MITEM" << "ID_GV_MAIL_BULK" << "GV_MAIL_BULK"
                                         << "INSERT INTO GV_MAIL_BULK (ID, NAME) VALUES (%P, 'M')" << ", ADDRESS"
                                         << ", 'r%R@firma.pl'" << true << cascade;
    QTest::newRow("assignment of a contractors' attribute") << "GV_CONTRACTOR_FEATURES" << "ID_GV_ATTRIBUTE"
                                                            << "GV_ATTRIBUTE"
                                                            << "INSERT INTO GV_ATTRIBUTE (ID, NAME) VALUES (%P, 'A')"
                                                            << "" << "" << true << cascade;
    QTest::newRow("employees' default attribute") << "GV_ATTRIBUTE3_DEFAULTS" << "ID_GV_ATTRIBUTE3"
                                                  << "GV_ATTRIBUTE3"
                                                  << "INSERT INTO GV_ATTRIBUTE3 (ID, NAME) VALUES (%P, 'A')" << ""
                                                  << "" << true << cascade;
    // Left by sends after the update above ran: the outbox row erased, its attachment rows kept.
    QTest::newRow("attachment of a sent message") << "GV_MAIL_ATTACHEMENT" << "ID_GV_MAIL_ITEMS" << "GV_MAIL_ITEMS"
                                                  << "INSERT INTO GV_MAIL_ITEMS (ID, SUBJECT) VALUES (%P, 'T')"
                                                  << ", PATH" << ", '/tmp/a%R'" << true
                                                  << QStringLiteral("cascade_0002");
    // Left by saves of a representative started for a contractor deleted meanwhile.
    QTest::newRow("link to a deleted contractor") << "GV_CONTRACTOR_AGENTS" << "ID_GV_CONTRACTOR" << "GV_CONTRACTOR"
                                                  << contractor << "" << "" << true
                                                  << QStringLiteral("cascade_0003");
}

// A database made before deletes took their rows along: after the update only the rows whose
// parent record is gone are missing; the update's backup is made before any of them goes.
void tst_CascadeDelete::updateRemovesOnlyOrphans()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, parentTable);
    QFETCH(QString, parent);
    QFETCH(QString, columns);
    QFETCH(QString, values);
    QFETCH(bool, nullable);
    QFETCH(QString, update);
    // For cascade_0001 the version recorded in the database is $cascade-0001, while the file is
    // cascade_0001.update. The copy matters because replace() changes the string it is called on.
    const QString version = QLatin1Char('$') + QString(update).replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString file = update + QStringLiteral(".update");
    // The ids are fixed, so the rows of one case must be cleared away before the next uses the
    // same table.
    const int kept = 9501;
    const int gone = 9502;
    QCOMPARE(run(parent, kept), 1);
    // The gone parent's rows are written while it exists, then lose it as rows of an older
    // database did, before the database checked the reference.
    QVERIFY(run(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(parentTable).arg(gone)) >= 0);
    QCOMPARE(run(parent, gone), 1);
    // The parent id is passed as text so that NULL and -1 can be written as well as a real id.
    auto insert = [&](int row, const QString& parentId) {
        QString rowValues = values;
        rowValues.replace(QLatin1String("%R"), QString::number(row));
        return run(QStringLiteral("INSERT INTO %1 (ID, %2%3) VALUES (%4, %5%6)")
                       .arg(table, column, columns, QString::number(row), parentId, rowValues));
    };
    // A row of a parent that stays, two of a parent that is gone, one without a parent id.
    QCOMPARE(insert(9601, QString::number(kept)), 1);
    // Two orphans of the same parent, so a script that took only one of them would fail.
    QCOMPARE(insert(9602, QString::number(gone)), 1);
    QCOMPARE(insert(9603, QString::number(gone)), 1);
    // A row with -1 has no parent record either, yet it means that none was set, so the update has
    // to leave it.
    QCOMPARE(insert(9604, QStringLiteral("-1")), 1);
    if (nullable)
        QCOMPARE(insert(9605, QStringLiteral("NULL")), 1);
    // The database's system table tells whether this table has a REF_ column for the join, which
    // marks a checked reference. There the check is lifted for the two future orphans alone, and
    // before their parent goes.
    if (run(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' AND "
                           "RDB$FIELD_NAME = 'REF_%2'").arg(table, column)) > 0)
        QVERIFY(GVTestDatabase::uncheckReference(table, column, QStringLiteral("ID IN (9602, 9603)")));
    // Deleted by plain SQL, not through the unit, so the rows are left behind as orphans.
    QCOMPARE(run(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(parentTable).arg(gone)), 1);
    // The sorted ids joined into one text let a single comparison cover which rows are there.
    auto rows = [&table] {
        QStringList ids;
        QSqlQuery q;
        q.exec(QStringLiteral("SELECT ID FROM %1 WHERE ID BETWEEN 9601 AND 9605 ORDER BY ID").arg(table));
        while (q.next())
            ids << q.value(0).toString();
        return ids.join(QLatin1Char(' '));
    };
    const QString all = rows();

    // The update runs again, as on a database that has not had it yet.
    QCOMPARE(run(QStringLiteral("DELETE FROM GV_UPDATE_CONTROL WHERE VERSION = '%1'").arg(version)), 1);
    // The updater gets a folder holding one script and its order file, so no other update can run.
    QTemporaryDir folder(GVTestEnv::tempPath() + QStringLiteral("/upd-XXXXXX"));
    // The path is relative, so the test has to be started from the directory that contains
    // updates.
    QVERIFY(QFile::copy(QStringLiteral("updates/") + file, folder.filePath(file)));
    QFile order(folder.filePath(QStringLiteral("order.update")));
    QVERIFY(order.open(QIODevice::WriteOnly));
    order.write((file + QLatin1Char('\n')).toUtf8());
    // Closed before the updater starts, so that the line is really in the file when it is read.
    order.close();
    QString atBackup;
    int backups = 0;
    // Stands in for the real backup: it counts the calls, notes which rows exist at that moment
    // and reports success.
    const GVDatabaseUpdater::BackupFunction previous = GVDatabaseUpdater::setBackupFunction([&] {
        ++backups;
        atBackup = rows();
        return true;
    });
    // Starts as true so that only an answer from the updater can clear it.
    bool failed = true;
    {
        // No separate start is called: making the updater and asking for its result is the whole
        // run. The block destroys it before the backup function is put back.
        GVDatabaseUpdater updater(folder.path());
        failed = updater.hasFailed();
    }
    // Restored before the first check, since a failing one returns at once and would leave a
    // function behind that refers to this method's locals.
    GVDatabaseUpdater::setBackupFunction(previous);
    QVERIFY(!failed);
    QCOMPARE(backups, 1);
    // The orphans were still there when the backup was made, so what the update removes could be
    // found in it.
    QCOMPARE(atBackup, all);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_UPDATE_CONTROL WHERE VERSION = '%1'").arg(version)).toInt(),
             1);
    // 9602 and 9603 are gone; the row with a living parent, the one with -1 and, where allowed,
    // the one with NULL remain.
    QCOMPARE(rows(), nullable ? QStringLiteral("9601 9604 9605") : QStringLiteral("9601 9604"));
    // The following cases use the same ids, often in the same table, so the surviving rows and
    // then their parent are removed.
    QVERIFY(run(QStringLiteral("DELETE FROM %1 WHERE ID BETWEEN 9601 AND 9605").arg(table)) >= 0);
    QCOMPARE(run(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(parentTable).arg(kept)), 1);
}

// The .moc file is included below because a Q_OBJECT class declared in a .cpp needs its generated
// code in the same unit.
GV_TEST_MAIN(tst_CascadeDelete)
#include "tst_cascadedelete.moc"
