/*
 * Runs the criteria search of the list windows end to end, from a tree of joined tables to the
 * rows a list shows. Small unit classes define tables and build node trees; the leaves of a tree
 * give FROM and WHERE lists, which become criteria that are stored as text, read back, checked
 * against the tree and applied to the list. Many tests drive the real windows: they look up
 * widgets by object name, press them, and then compare listed names, message boxes or database
 * counts. init() builds the database, host, login and units that the tests share, and cleanup()
 * closes the windows before it deletes what they use.
 */
#include "gvappwindow.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvleaf.h"
#include "gvmessagebox.h"
#include "gvsearchaction.h"
#include "gvsearchcriteria.h"
#include "gvsearchwindow.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtestwhileheld.h"
#include "gvunit.h"
#include "gvwaitlimit.h"
#include "gvxcustomforeigncombo.h"
#include "gvxdatatable.h"
#include "gvxfind.h"
#include "gvxsavedcriteriatable.h"
#include "multiplenode.h"
#include "singlenode.h"
#include "standinmenu.h"

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

namespace {
// A unit over a table definition made of an id and the given text columns, all searchable.
class TableUnit : public GVUnit
{
    Q_OBJECT
public:
    // A column whose name starts with "ID_" becomes an integer field, hidden from the list and
    // left out of the search. Other columns become text fields whose label keeps the first letter
    // and lowers the rest, so "SYMBOL" is labelled "Symbol". Those labels end the element names
    // the tests look up, as in "Kontrahent - Symbol". With searchable false, no column is
    // searchable.
    TableUnit(const QString& name, const QString& table, const QStringList& columns, bool searchable = true)
    {
        setUnitName(name);
        setLabel(name);
        setTableName(table);
        m_table = new GVDbTable(table, name);
        // Qt parentage ties the table to the unit, so units on the stack, as in workedExample(),
        // need no clean-up of their own.
        m_table->setParent(this);
        // The id goes in before the named columns and so takes the first place, which
        // listedNames() counts on.
        GVDbFieldId::addUnseen(m_table);
        for (const QString& c : columns) {
            const bool number = c.startsWith(QLatin1String("ID_"));
            // The cast gives both branches of the conditional one type; two unrelated derived
            // pointers would not compile here.
            GVDbField* f = number ? static_cast<GVDbField*>(new GVDbFieldInteger(c, c))
                                  : new GVDbFieldVarchar(c, c.left(1) + c.mid(1).toLower(), 200);
            f->setShowFind(number ? 0 : 1);
            // addLeaves() follows this flag: a table with no searchable field gets no leaves. A
            // test can still turn a single field on later, provided it does so before the tree is
            // built.
            f->setShowSearch(searchable && !number);
            m_table->addField(f);
        }
        setDbTable(m_table);
    }
    // Kept at hand so that tests can change the flags of single fields, such as setShowSearch() or
    // setShowCombo(), before a tree is built from them.
    GVDbTable* m_table = nullptr;
};

// Contractors with their addresses and cities, as the contractors' list searches them.
class ContractorUnit : public TableUnit
{
    Q_OBJECT
public:
    // The address and city units are borrowed. init() also puts them in m_units, and cleanup()
    // deletes them from there.
    ContractorUnit(GVUnit* address, GVUnit* city)
        : TableUnit(QStringLiteral("KONTR"), QStringLiteral("GV_CONTRACTOR"),
                    {QStringLiteral("SYMBOL"), QStringLiteral("NAME")})
        , m_address(address)
        , m_city(city)
    {
        // Replaces the label "KONTR" that the base constructor set; criteriaNarrowTheList()
        // expects this text as the title of the search window.
        setLabel(QStringLiteral("Kontrahenci"));
        setAdvancedSearch(true);
    }
    // Builds contractor, then its many addresses, then the one city of an address. A
    // MultipleNode's table points to its parent (GV_ADDRESS.ID_GV_CONTRACTOR), while a
    // SingleNode's table is pointed to by its parent (GV_ADDRESS.ID_GV_CITY). The node names
    // become the front part of the element names.
    void initSearch() override
    {
        auto* root = new SingleNode(this);
        root->setName(QStringLiteral("Kontrahent"));
        auto* address = new MultipleNode(m_address);
        address->setName(QStringLiteral("Adres"));
        auto* city = new SingleNode(m_city);
        city->setName(QStringLiteral("Miasto"));
        // The nodes are linked before addLeaves() runs, because that one call on the root fills
        // the nodes below it too; a node attached afterwards would have no leaves.
        address->addChild(city);
        root->addChild(address);
        root->addLeaves();
        setSearchRoot(root);
        ++trees;
    }
    GVUnit* m_address;
    GVUnit* m_city;
    int trees = 0;
};

}

// The entries of the default-set picker, and a user's choice of one.
static QStringList pickerNames(GVXFind* picker)
{
    QStringList names;
    // The picker wraps an ordinary combo box, so its entries are read from that child, the blank
    // first entry included.
    auto* box = picker->findChild<QComboBox*>();
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

// Rows count as in pickerNames(): 0 is the blank entry, which stands for no default, and 1 is the
// first set.
static void choose(GVXFind* picker, int row)
{
    auto* box = picker->findChild<QComboBox*>();
    box->setCurrentIndex(row);
    // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the test sends
    // the signal itself.
    emit box->activated(row);
}

// Qt Test runs init() and cleanup() around each test function and around each row of its _data()
// function. A row therefore starts with a new database and new units, and nothing written by one
// row reaches the next.
class tst_GVSearch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void workedExample();
    void preOrderAndFullNames();
    void elementLeaves();
    void exportImport_data();
    void exportImport();
    void storedFormSurvivesTheDatabase();
    void criterionCheck_data();
    void criterionCheck();
    void tamperedDefaultSetIsSkipped();
    void criteriaNarrowTheList();
    void savedSetBecomesTheDefault();
    void defaultSetChangedElsewhere();
    void heldSetToldAtLimit_data();
    void heldSetToldAtLimit();
    void closingTheListClosesItsSearch();
    void separatorsAreRefused();
    void listsWithoutSearchableFieldsWarn();
    void savedSetOutlivesItsSearchWindow();
    void searchedValues_data();
    void demoAddressesAreFoundByCity();
    void windowPaths_data();
    void windowPaths();
    void searchedValues();
    void eachSaveStoresItsOwnWindow();

private:
    GVFindWindow* openList();
    GVSearchWindow* openSearch(GVFindWindow* fw);
    void addCriterion(GVSearchWindow* sw, const QString& element, const QString& value);
    static QStringList listedNames(GVFindWindow* fw);
    int insertSet(const QString& name, int user, const QString& unit);
    // Stores in set, on db, the criterion that a contractor's name holds "bet".
    static bool insertBetaCriterion(QSqlDatabase db, int set);
    GVEditWindow* pressSave(GVSearchWindow* sw);

    // Owned. demoAddressesAreFoundByCity() swaps in another database halfway, and cleanup()
    // deletes whichever one is current.
    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    // Owns the units. init() fixes the order address, city, contractor, saved criteria;
    // pressSave() relies on index 3, so units that a test adds must be appended at the end.
    QList<GVUnit*> m_units;
    // Points into m_units and is not deleted by itself.
    ContractorUnit* m_contractor = nullptr;
    // Id of the user that init() logs in. Sets stored with this id are that user's own, and other
    // ids serve as foreign users.
    int m_user = -1;
};

// The order matters: the database comes first since the login and the units work on it, and the
// units come last because they are initialised with and registered in the host's application.
void tst_GVSearch::init()
{
    // The message history and prepared answers are static and outlive a test, so they are emptied
    // to make last() and history() speak of the current test alone.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    // Both entries are written before a window exists, so that the windows do not depend on values
    // left in the settings by an earlier run.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"));
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The rows are chosen to tell searches apart. Alfa has one address, in ŁÓDŹ; Beta has two, in
    // Kraków and in ŁÓDŹ; Gamma O'Brien has none and so drops out of searches by city. The
    // upper-case ŁÓDŹ tests case folding beyond ASCII, and the apostrophe tests quoting.
    QVERIFY(m_db->exec(QStringList()
        << "INSERT INTO GV_CITY (ID, NAME) VALUES (1, 'ŁÓDŹ')"
        << "INSERT INTO GV_CITY (ID, NAME) VALUES (2, 'Kraków')"
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (1, 'ALF', 'Alfa')"
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (2, 'BET', 'Beta')"
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (3, 'GAM', 'Gamma O''Brien')"
        << "INSERT INTO GV_ADDRESS (ID, ADDRESS, ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (1, 'Piotrkowska 1', 1, 1)"
        << "INSERT INTO GV_ADDRESS (ID, ADDRESS, ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (2, 'Floriańska 2', 2, 2)"
        << "INSERT INTO GV_ADDRESS (ID, ADDRESS, ID_GV_CONTRACTOR, ID_GV_CITY) VALUES (3, 'Rynek 3', 2, 1)"));
    m_host = new GVTestHost;
    m_user = m_host->loginNewUser(QStringLiteral("Tester"));
    // Rights are given for the two units whose windows are opened in the shared set-up. A test
    // that opens the list of a further unit grants that one itself.
    m_host->grantAll({QStringLiteral("KONTR"), QStringLiteral("SAVED_CRITERIA")});
    auto* address = new TableUnit(QStringLiteral("ADR"), QStringLiteral("GV_ADDRESS"),
                                  {QStringLiteral("ADDRESS"), QStringLiteral("ID_GV_CITY")});
    auto* city = new TableUnit(QStringLiteral("MIASTO"), QStringLiteral("GV_CITY"), {QStringLiteral("NAME")});
    m_contractor = new ContractorUnit(address, city);
    // The last argument keeps the fields of the saved sets out of the search while leaving them in
    // the list.
    auto* saved = new TableUnit(QStringLiteral("SAVED_CRITERIA"), QStringLiteral("GV_SAVED_CRITERIA"),
                                {QStringLiteral("NAME"), QStringLiteral("DESCRIPTION")}, false);
    saved->setUiForm(QStringLiteral("units/saved_criteria/form.ui"));
    m_units = {address, city, m_contractor, saved};
    // std::as_const keeps the range-for from detaching the Qt list. A unit is initialised before
    // it is registered under its name.
    for (GVUnit* u : std::as_const(m_units)) {
        u->initUnit(m_host->app());
        m_host->app()->registerUnit(u->unitName(), u);
    }
}

// Takes things down from the outside in: windows, host, units, database. Windows still use the
// units and the database while they close, so those have to exist until the windows are gone.
void tst_GVSearch::cleanup()
{
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->getQtMainWindow())
            w->getQtMainWindow()->close();
    // No event loop runs here, so objects that asked for deleteLater() would stay alive; sending
    // the deferred deletes by hand destroys them while the host still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_host;
    m_host = nullptr;
    // Units that a test appended to m_units are deleted here too, which is why tests may create
    // them with new and forget them.
    qDeleteAll(m_units);
    m_units.clear();
    delete m_db;
    m_db = nullptr;
}

GVFindWindow* tst_GVSearch::openList()
{
    return m_contractor->showFindWindow();
}

// Triggers the search action of the list and then asks the contractor unit for its open search
// window. This suits lists of m_contractor; tests of other units make the same lookup on their own
// unit. The result is null if the list has no search action or if no window came up.
GVSearchWindow* tst_GVSearch::openSearch(GVFindWindow* fw)
{
    QAction* act = fw->getAction(QStringLiteral("akcjaSzukaj"));
    if (!act)
        return nullptr;
    act->trigger();
    return qobject_cast<GVSearchWindow*>(m_contractor->checkWindowAlreadyOpened(QStringLiteral("GVSearchWindow")));
}

// Picks an element by its full name, types the value and presses the add button. It writes to the
// text field alone, so the element must be one with a text value. Whether a criterion was added is
// not checked here, which lets callers use it for refused values as well.
void tst_GVSearch::addCriterion(GVSearchWindow* sw, const QString& element, const QString& value)
{
    QMainWindow* mw = sw->getQtMainWindow();
    auto* combo = mw->findChild<QComboBox*>(QStringLiteral("elementCombo"));
    const int pos = combo->findText(element);
    // A failed check leaves this helper but not the test that called it; the test is marked as
    // failed and runs on.
    QVERIFY2(pos >= 0, qPrintable(element));
    combo->setCurrentIndex(pos);
    // Setting the index in code does not count as a user's choice for QComboBox, so activated() is
    // sent by hand before the value is typed.
    emit combo->activated(pos);
    mw->findChild<QLineEdit*>(QStringLiteral("valueText"))->setText(value);
    mw->findChild<QPushButton*>(QStringLiteral("addCriteriaButton"))->click();
}

// Reads the names from column 2, counted from 0 after the id and SYMBOL, so it fits units whose
// columns are SYMBOL and NAME.
QStringList tst_GVSearch::listedNames(GVFindWindow* fw)
{
    QStringList names;
    for (int r = 0; r < fw->getFindRowsCount(); ++r)
        names << fw->getSelector()->text(r, 2);
    // Sorted so that the expected lists do not depend on the order in which the list shows its
    // rows.
    names.sort();
    return names;
}

// Writes a set straight into the database, without a window, so a test can choose its owner and
// its unit freely. Returns the new id, or -1 if the insert failed. The set has no criteria yet and
// is not the default.
int tst_GVSearch::insertSet(const QString& name, int user, const QString& unit)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_SAVED_CRITERIA (NAME, ID_GV_USER, UNIT) VALUES (?, ?, ?) RETURNING ID"));
    q.addBindValue(name);
    q.addBindValue(user);
    q.addBindValue(unit);
    // RETURNING hands the id back as a result row, so the query has to be stepped with next()
    // before the value can be read.
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool tst_GVSearch::insertBetaCriterion(QSqlDatabase db, int set)
{
    // This is the text the search window would write for "bet". The two blanks before LIKE belong
    // to the form: a negated criterion has NOT between them. In LIKE the doubled percent sign
    // matches the same as a single one, so of the three contractors the condition fits Beta alone.
    GVSearchCriteria byName(QStringList(), {"GV_CONTRACTOR"}, {"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%bet%%')"},
                            "Kontrahent - Name", "bet");
    // Export() splits the criterion in three: clause takes the FROM and WHERE lists in one string,
    // and the element and value names are stored beside it.
    QString clause, element, value;
    byName.Export(&clause, &element, &value);
    // Bound to the given connection, so the row can come from the program's own connection or from
    // a second one that plays another program.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO GV_SEARCH_CRITERIA (CLAUSES, ELEMENT_NAME, VALUE_NAME, "
                             "ID_GV_SAVED_CRITERIA) VALUES (?, ?, ?, ?)"));
    q.addBindValue(clause);
    q.addBindValue(element);
    q.addBindValue(value);
    q.addBindValue(set);
    if (q.exec())
        return true;
    // The caller's QVERIFY would show no more than a false result, so the database's own message
    // is printed here.
    qWarning("%s", qPrintable(q.lastError().text()));
    return false;
}

// Checks the joins on the smallest useful tree: R with many M, and M with one S. R to M gives
// "R.ID=M.ID_R" because the many side holds the key; M to S gives "M.ID_S=S.ID" because the parent
// holds it.
void tst_GVSearch::workedExample()
{
    // The unit names differ from the table names, so a clause made from the wrong one would show.
    // The units are declared before root and are therefore destroyed after it, since its nodes
    // refer to them.
    TableUnit r(QStringLiteral("RU"), QStringLiteral("R"), {});
    TableUnit m(QStringLiteral("MU"), QStringLiteral("M"), {});
    TableUnit s(QStringLiteral("SU"), QStringLiteral("S"), {QStringLiteral("NAME")});
    SingleNode root(&r);
    auto* mn = new MultipleNode(&m);
    auto* sn = new SingleNode(&s);
    mn->addChild(sn);
    root.addChild(mn);
    // The leaf is made by hand instead of by addLeaves(), so the test covers the path from leaf to
    // root and nothing else.
    auto* leaf = new GVLeaf(&s);
    leaf->setName(QStringLiteral("Nazwa"));
    leaf->setField(s.m_table->getField(QStringLiteral("NAME")));
    sn->addChild(leaf);
    QCOMPARE(leaf->getFromClauses(), (QStringList{"R", "M", "S"}));
    // The last entry is not a join but the leaf's own table name. In a finished criterion that
    // place holds the condition, such as "UPPER (S.NAME)  LIKE ...".
    QCOMPARE(leaf->getWhereClauses(), (QStringList{"R.ID=M.ID_R", "M.ID_S=S.ID", "S"}));
    auto* rootLeaf = new GVLeaf(&r);
    root.addChild(rootLeaf);
    QCOMPARE(rootLeaf->getFromClauses(), QStringList{"R"});
    // A leaf directly under the root needs no join, which leaves just the table name.
    QCOMPARE(rootLeaf->getWhereClauses(), QStringList{"R"});
    // The root is no leaf and yields neither list.
    QVERIFY(root.getFromClauses().isEmpty());
    QVERIFY(root.getWhereClauses().isEmpty());
    // A node of type 2 joins like an ordinary one.
    sn->setTableType(Node::Other);
    QCOMPARE(leaf->getWhereClauses(), (QStringList{"R.ID=M.ID_R", "M.ID_S=S.ID", "S"}));
}

// Fixes the order and the spelling of the element names that the search window offers. Nodes come
// before the leaves of their parent, because addLeaves() appends leaves after the nodes already
// attached: the city's name comes first, then the address, then the contractor's own fields.
void tst_GVSearch::preOrderAndFullNames()
{
    m_contractor->initSearch();
    Node* root = m_contractor->getSearchRoot();
    QStringList names;
    // Branch nodes return a null full name, so this filter leaves the leaves. ID_GV_CITY is
    // missing from the result since integer columns are not searchable by default.
    for (Node* n : root->getAllChildren())
        if (!n->getFullName().isNull())
            names << n->getFullName();
    QCOMPARE(names, (QStringList{"Kontrahent - Adres - Miasto - Name", "Kontrahent - Adres - Address",
                                 "Kontrahent - Symbol", "Kontrahent - Name"}));
    QVERIFY(root->getFullName().isNull());
    // A new tree replaces the old one, which the unit deletes.
    m_contractor->initSearch();
    QVERIFY(m_contractor->getSearchRoot() != nullptr);
    // A nameless node adds nothing to the names below it.
    TableUnit plain(QStringLiteral("P"), QStringLiteral("GV_CITY"), {QStringLiteral("NAME")});
    SingleNode nameless(&plain);
    nameless.addLeaves();
    QCOMPARE(nameless.getChildren().size(), 1);
    // The name is "Name" and not " - Name": an empty node name is left out together with its
    // separator.
    QCOMPARE(nameless.getChildren().first()->getFullName(), QStringLiteral("Name"));
    // Same table as above, but with its text column not searchable, which must give a node without
    // leaves.
    TableUnit none(QStringLiteral("N"), QStringLiteral("GV_CITY"), {QStringLiteral("NAME")}, false);
    SingleNode empty(&none);
    empty.addLeaves();
    QVERIFY(empty.getChildren().isEmpty());
}

// Covers nodes marked as Elements, where the rows of a table, not its columns, become the search
// elements. Here the kinds Kolor and Rozmiar each turn into a leaf under the value node.
void tst_GVSearch::elementLeaves()
{
    QVERIFY(m_db->exec(QStringList()
        << "CREATE TABLE GV_KIND (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), VERSION NUMERIC(15,2))"
        << "CREATE TABLE GV_VAL (ID INTEGER NOT NULL PRIMARY KEY, VAL VARCHAR(40), OTHER VARCHAR(40), "
           "ID_GV_KIND INTEGER, VERSION NUMERIC(15,2))"));
    // The ids 5 and 7 are neither consecutive nor start at 1, so a leaf that used the row's
    // position as its element number would fail below.
    QVERIFY(m_db->exec(QStringList() << "INSERT INTO GV_KIND (ID, NAME) VALUES (5, 'Kolor')"
                                     << "INSERT INTO GV_KIND (ID, NAME) VALUES (7, 'Rozmiar')"));
    TableUnit kinds(QStringLiteral("KIND"), QStringLiteral("GV_KIND"), {QStringLiteral("NAME")});
    TableUnit values(QStringLiteral("VAL"), QStringLiteral("GV_VAL"), {QStringLiteral("VAL"), QStringLiteral("OTHER")});
    // With two fields marked this way, the first (VAL) becomes the field a leaf searches and the
    // second (OTHER) the one that supplies its combo values.
    values.m_table->getField(QStringLiteral("VAL"))->setSearchComboValues(true);
    values.m_table->getField(QStringLiteral("OTHER"))->setSearchComboValues(true);
    SingleNode root(m_contractor);
    root.setName(QStringLiteral("Kontrahent"));
    auto* valueNode = new SingleNode(&values);
    // Names the column that ties a value to its kind. The leaves hand this name on, next to the id
    // of their own kind.
    valueNode->setElementFieldName(QStringLiteral("GV_VAL.ID_GV_KIND"));
    auto* kindNode = new SingleNode(&kinds);
    kindNode->setTableType(Node::Elements);
    valueNode->addChild(kindNode);
    root.addChild(valueNode);
    root.addLeaves();
    QList<GVLeaf*> special;
    // The children of the value node include the kind node as well, so the cast picks out the
    // leaves.
    for (Node* n : valueNode->getChildren())
        if (auto* l = dynamic_cast<GVLeaf*>(n))
            special << l;
    // Exactly one leaf per kind: although VAL and OTHER are searchable text columns, they get no
    // leaves of their own next to the element leaves.
    QCOMPARE(special.size(), 2);
    // The kind's name takes the place of a field label, and the unnamed value node adds nothing in
    // between.
    QCOMPARE(special.at(0)->getFullName(), QStringLiteral("Kontrahent - Kolor"));
    QCOMPARE(special.at(0)->getElementNumber(), 5);
    QCOMPARE(special.at(1)->getElementNumber(), 7);
    QCOMPARE(special.at(0)->getField()->fieldName(), QStringLiteral("VAL"));
    QCOMPARE(special.at(0)->getComboValuesField()->fieldName(), QStringLiteral("OTHER"));
    QCOMPARE(special.at(0)->getElementFieldName(), QStringLiteral("GV_VAL.ID_GV_KIND"));
    // The kind node served as the source of elements and must not get leaves for its own NAME
    // column.
    QVERIFY(kindNode->getChildren().isEmpty());
}

// The stored text holds three lists, and "$-$" stands before, between and after them, four times
// in all, while "|-|" follows each mark and entry except the last mark. The first list is empty in
// these rows, so the text opens with two marks in a row; the second list is FROM and the third
// WHERE.
void tst_GVSearch::exportImport_data()
{
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QStringList>("where");
    QTest::addColumn<QString>("stored");
    QTest::newRow("related table")
        << QStringList{"R", "M", "S"}
        << QStringList{"R.ID=M.ID_R", "M.ID_S=S.ID", "UPPER (S.NAME)  LIKE UPPER ('%%ab%%')"}
        << "$-$|-|$-$|-|R|-|M|-|S|-|$-$|-|R.ID=M.ID_R|-|M.ID_S=S.ID|-|UPPER (S.NAME)  LIKE UPPER ('%%ab%%')|-|$-$";
    QTest::newRow("root table") << QStringList{"R"} << QStringList{"R.N=12"} << "$-$|-|$-$|-|R|-|$-$|-|R.N=12|-|$-$";
}

// Writes a criterion to its stored text, compares that text exactly and reads it back. An exact
// comparison matters because sets already in a database have to stay readable.
void tst_GVSearch::exportImport()
{
    QFETCH(QStringList, from);
    QFETCH(QStringList, where);
    QFETCH(QString, stored);
    const GVSearchCriteria c(QStringList(), from, where, QStringLiteral("E"), QStringLiteral("V"));
    QString clause, element, value;
    c.Export(&clause, &element, &value);
    QCOMPARE(clause, stored);
    GVSearchCriteria back;
    // The element name is passed as a null string on purpose. The import still succeeds, and the
    // name reads "Błąd" instead; the value name is kept as given.
    QVERIFY(back.importCriteria(clause, QString(), value));
    QCOMPARE(back.getFromClauses(), from);
    QCOMPARE(back.getWhereClauses(), where);
    QCOMPARE(back.getElementName(), QStringLiteral("Błąd"));
    QCOMPARE(back.getValueName(), QStringLiteral("V"));
    // This text has two list marks instead of four, and the import must say no.
    QVERIFY(!back.importCriteria(QStringLiteral("$-$|-|R|-|$-$"), element, value));
}

// Sends a criterion with an apostrophe and a line feed through the tables and back. The clause
// holds the apostrophe doubled, as SQL needs it, while the value name keeps it as typed.
void tst_GVSearch::storedFormSurvivesTheDatabase()
{
    const int set = insertSet(QStringLiteral("zestaw"), m_user, QStringLiteral("KONTR"));
    QVERIFY(set > 0);
    GVSearchCriteria quoted(QStringList(), {"GV_CONTRACTOR"}, {"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%o''b%%')"},
                            QStringLiteral("Kontrahent - Name"), QStringLiteral("o'b\nc"));
    // storeCriteria() gets the address of a local object here and so must not take ownership of
    // what it stores.
    QVERIFY(GVXSavedCriteriaTable::storeCriteria({&quoted}, set));
    // An empty list counts as success and leaves the rows already stored, which is why one
    // criterion is read back below.
    QVERIFY(GVXSavedCriteriaTable::storeCriteria({}, set));
    GVCriteriaList back;
    // readCriteria() fills the list with new objects that belong to the caller, hence the
    // qDeleteAll() further down.
    GVXSavedCriteriaTable::readCriteria(&back, set);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first()->getWhereClauses(), quoted.getWhereClauses());
    QCOMPARE(back.first()->getValueName(), QStringLiteral("o'b\nc"));
    qDeleteAll(back);
    // Deleting the set takes its criteria and its default mark along.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (%1)").arg(set)));
    // This statement names the set's row alone, so the zero counts below show that the dependent
    // rows go without help from the program.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_SAVED_CRITERIA WHERE ID=%1").arg(set)));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_SEARCH_CRITERIA")).toInt(), 0);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_DEFAULT_SEARCH")).toInt(), 0);
}

// Rows for the check that a criterion is one the tree could have produced: the tables and joins
// must follow a path of the tree, and the last entry must be a condition on a searchable field
// with a single well-formed literal. A row marked false breaks one of these rules.
void tst_GVSearch::criterionCheck_data()
{
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QStringList>("where");
    QTest::addColumn<bool>("allowed");
    const QStringList path{"GV_CONTRACTOR", "GV_ADDRESS", "GV_CITY"};
    // The two joins of the path from contractor to city, spelled as the nodes of ContractorUnit
    // spell them.
    const QString j1 = "GV_CONTRACTOR.ID=GV_ADDRESS.ID_GV_CONTRACTOR";
    const QString j2 = "GV_ADDRESS.ID_GV_CITY=GV_CITY.ID";
    QTest::newRow("city, as the window writes it")
        << path << QStringList{j1, j2, "UPPER (GV_CITY.NAME)  LIKE UPPER ('%%łódź%%')"} << true;
    // Without UPPER the comparison is exact, and NOT takes the place between the two blanks. The
    // doubled apostrophe is part of the literal and does not end it.
    QTest::newRow("exact and negated") << path << QStringList{j1, j2, "GV_CITY.NAME NOT LIKE '%%O''B%%'"} << true;
    QTest::newRow("root field") << QStringList{"GV_CONTRACTOR"}
                                << QStringList{"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a%%')"} << true;
    // The condition is well formed up to the closing bracket; the text after it is what makes the
    // criterion fail.
    QTest::newRow("extra statement")
        << QStringList{"GV_CONTRACTOR"}
        << QStringList{"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a%%') OR 1=1"} << false;
    QTest::newRow("statement after the literal")
        << QStringList{"GV_CONTRACTOR"}
        << QStringList{"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a%%')); DELETE FROM GV_USER; --%%')"} << false;
    // The single apostrophe after "a" ends the literal early, and the rest no longer fits the
    // form.
    QTest::newRow("unbalanced quote")
        << QStringList{"GV_CONTRACTOR"} << QStringList{"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a'%%')"} << false;
    // The join has the right shape, but GV_USER is not a table of the contractor's tree.
    QTest::newRow("unknown table")
        << QStringList{"GV_CONTRACTOR", "GV_USER"}
        << QStringList{"GV_CONTRACTOR.ID=GV_USER.ID_GV_CONTRACTOR", "UPPER (GV_USER.NAME)  LIKE UPPER ('%%a%%')"}
        << false;
    // The first join is replaced by a condition that is true for any row, so the joins no longer
    // equal those of the path.
    QTest::newRow("join changed") << path << QStringList{"1=1", j2, "UPPER (GV_CITY.NAME)  LIKE UPPER ('%%a%%')"}
                                  << false;
    // The window refuses such a value as well, see searchedValues_data(); the next row shows that
    // a line feed, in contrast, is accepted in both places.
    QTest::newRow("NUL in the value") << QStringList{"GV_CONTRACTOR"}
                                      << QStringList{QStringLiteral("UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a")
                                                     + QChar(0) + QStringLiteral("b%%')")}
                                      << false;
    QTest::newRow("line feed in the value")
        << QStringList{"GV_CONTRACTOR"} << QStringList{"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a\nb%%')"} << true;
    // NOTES is not one of the columns ContractorUnit defines, so no leaf stands for it.
    QTest::newRow("field that is not searched")
        << QStringList{"GV_CONTRACTOR"} << QStringList{"UPPER (GV_CONTRACTOR.NOTES)  LIKE UPPER ('%%a%%')"} << false;
}

void tst_GVSearch::criterionCheck()
{
    QFETCH(QStringList, from);
    QFETCH(QStringList, where);
    QFETCH(bool, allowed);
    // No window is open in this test, so the tree that the check walks has to be built by hand
    // first.
    m_contractor->initSearch();
    // The element and value names are mere placeholders: rows that are accepted pass with them, so
    // the check rests on the two lists.
    const GVSearchCriteria c(QStringList(), from, where, QStringLiteral("E"), QStringLiteral("V"));
    QCOMPARE(GVSearchWindow::criterionAllowed(m_contractor->getSearchRoot(), c), allowed);
}

// A default set whose stored text does not fit the tree must not stop the list from opening. The
// set mixes a criterion outside the form, a regular one and a row that cannot be imported.
void tst_GVSearch::tamperedDefaultSetIsSkipped()
{
    const int set = insertSet(QStringLiteral("zły"), m_user, QStringLiteral("KONTR"));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (%1)").arg(set)));
    GVSearchCriteria bad(QStringList(), {"GV_CONTRACTOR"}, {"1=1) OR (GV_CONTRACTOR.ID>0"}, "E", "V");
    // All three contractors have an "a" in their name, so this criterion on its own takes nothing
    // from the list.
    GVSearchCriteria good(QStringList(), {"GV_CONTRACTOR"}, {"UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%a%%')"},
                          "E", "V");
    QVERIFY(GVXSavedCriteriaTable::storeCriteria({&bad, &good}, set));
    // Written directly, since storeCriteria() builds its text from a criterion and could not
    // produce one without the list marks.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_SEARCH_CRITERIA (CLAUSES, ID_GV_SAVED_CRITERIA) "
                                      "VALUES ('not a stored criterion', %1)").arg(set)));
    GVFindWindow* fw = openList();
    QVERIFY(fw);
    QCOMPARE(listedNames(fw), (QStringList{"Alfa", "Beta", "Gamma O'Brien"}));
    auto* action = qobject_cast<GVSearchAction*>(fw->getAction(QStringLiteral("akcjaSzukaj")));
    // The action tells whether a default set is marked for the user, and it still is, whatever
    // became of its criteria.
    QVERIFY(action && action->hasDefaultSet());
}

// Follows the criteria from the window to the rows. Conditions are joined with AND, a second OK
// starts afresh instead of adding to the first, and an OK without criteria removes the narrowing.
void tst_GVSearch::criteriaNarrowTheList()
{
    GVFindWindow* fw = openList();
    QCOMPARE(fw->getFindRowsCount(), 3);
    GVSearchWindow* sw = openSearch(fw);
    QVERIFY(sw);
    QCOMPARE(sw->getQtMainWindow()->windowTitle(), QStringLiteral("Kontrahenci"));
    addCriterion(sw, QStringLiteral("Kontrahent - Name"), QStringLiteral("a"));
    addCriterion(sw, QStringLiteral("Kontrahent - Adres - Miasto - Name"), QStringLiteral("łódź"));
    QCOMPARE(sw->criteria().size(), 2);
    // The value keeps the case it was typed in. The database upper-cases both sides, so "łódź"
    // still finds the stored "ŁÓDŹ".
    QCOMPARE(sw->criteria().at(1)->getWhereClauses().last(),
             QStringLiteral("UPPER (GV_CITY.NAME)  LIKE UPPER ('%%łódź%%')"));
    // The same criterion twice is one condition.
    addCriterion(sw, QStringLiteral("Kontrahent - Name"), QStringLiteral("a"));
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // "a" fits all three names, and the city leaves Alfa (address 1) and Beta (address 3). Gamma
    // O'Brien has no address to join and is dropped.
    QCOMPARE(listedNames(fw), (QStringList{"Alfa", "Beta"}));
    // Depending on how far the closing has got, the window may be closed, marked for destruction
    // or just hidden; each of these counts as gone for the user.
    QVERIFY(sw->getClosed() || sw->mustDestroy() || !sw->getQtMainWindow()->isVisible());

    // A second OK replaces the clauses of the first.
    sw = openSearch(fw);
    QVERIFY(sw);
    // The apostrophe has to be doubled on its way into the SQL text; otherwise this search would
    // be a syntax error instead of finding one row.
    addCriterion(sw, QStringLiteral("Kontrahent - Name"), QStringLiteral("o'brien"));
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(listedNames(fw), QStringList{"Gamma O'Brien"});

    // OK without criteria and without a default set lists everything again.
    sw = openSearch(fw);
    // The window was opened again and starts without the criterion of the previous one, so
    // pressing OK at once means no condition at all.
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(fw->getFindRowsCount(), 3);

    // An empty value adds nothing and says why.
    sw = openSearch(fw);
    addCriterion(sw, QStringLiteral("Kontrahent - Name"), QString());
    QCOMPARE(sw->criteria().size(), 0);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Musisz wypelnic wszystkie pola."));
}

// Walks a set through its whole life in the windows: saved under a name, chosen as default,
// applied on opening and on refresh, loaded, unset and deleted. The steps build on one another and
// cannot be reordered.
void tst_GVSearch::savedSetBecomesTheDefault()
{
    // Sets of another user and of another list are never offered.
    QVERIFY(insertSet(QStringLiteral("Cudzy"), m_user + 1000, QStringLiteral("KONTR")) > 0);
    // This set has the right user but the wrong unit; together with the other user's set it must
    // be missing from the picker and from the table of saved sets below.
    QVERIFY(insertSet(QStringLiteral("Miasta"), m_user, QStringLiteral("MIASTO")) > 0);
    GVFindWindow* fw = openList();
    GVSearchWindow* sw = openSearch(fw);
    QVERIFY(sw);
    addCriterion(sw, QStringLiteral("Kontrahent - Adres - Miasto - Name"), QStringLiteral("kraków"));
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("save"))->click();
    // The edit window belongs to the unit for saved criteria, which is the last one in m_units as
    // long as the test has not appended another.
    auto* ew = qobject_cast<GVEditWindow*>(
        m_units.last()->checkWindowAlreadyOpened(QStringLiteral("GVEditWindow")));
    QVERIFY(ew);
    auto* name = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_SAVED_CRITERIA:NAME"));
    QVERIFY(name);
    name->setText(QStringLiteral("Z Krakowa"));
    QVERIFY(ew->saveObject());
    // saveObject() stores the set's row and, along with it, the criteria that the search window
    // held when its save button was pressed.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_SEARCH_CRITERIA")).toInt(), 1);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT UNIT FROM GV_SAVED_CRITERIA WHERE NAME='Z Krakowa'"))
                 .toString(),
             QStringLiteral("KONTR"));
    auto* picker = sw->getQtMainWindow()->findChild<GVXFind*>(QStringLiteral("defaultCriteriaSet"));
    QVERIFY(picker);
    // The blank entry leads the list, and the picker already shows the new set although the search
    // window was open while it was saved.
    QCOMPARE(pickerNames(picker), (QStringList{QString(), QStringLiteral("Z Krakowa")}));
    // Choosing changes the picker alone. The mark in GV_DEFAULT_SEARCH is written by the OK that
    // follows.
    choose(picker, 1);
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_DEFAULT_SEARCH")).toInt(), 1);
    auto* action = qobject_cast<GVSearchAction*>(fw->getAction(QStringLiteral("akcjaSzukaj")));
    QVERIFY(action->hasDefaultSet());

    // The default set applies when the list opens again and when the user refreshes it.
    fw->getQtMainWindow()->close();
    // Lets the closed list be destroyed, so that openList() creates a new window and does not come
    // across the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fw = openList();
    // The action belonged to the old list, so it has to be fetched again from the new one.
    action = qobject_cast<GVSearchAction*>(fw->getAction(QStringLiteral("akcjaSzukaj")));
    QVERIFY(action->hasDefaultSet());
    // Beta is the one contractor with an address in Kraków. No search window was opened for this
    // list; the stored set does the narrowing.
    QCOMPARE(listedNames(fw), QStringList{"Beta"});
    fw->refreshClicked();
    QCOMPARE(listedNames(fw), QStringList{"Beta"});

    // Loading the set puts its criteria back into the window.
    sw = openSearch(fw);
    auto* saved = sw->getQtMainWindow()->findChild<GVXDataTable*>(QStringLiteral("savedCriteriaTable"));
    // One row, although the table holds three sets: the other two belong to a different user or a
    // different unit.
    QCOMPARE(saved->numRows(), 1);
    saved->selectRow(0);
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("load"))->click();
    QCOMPARE(sw->criteria().size(), 1);
    QCOMPARE(sw->criteria().first()->getValueName(), QStringLiteral("kraków"));

    // The empty entry removes the default.
    picker = sw->getQtMainWindow()->findChild<GVXFind*>(QStringLiteral("defaultCriteriaSet"));
    // The picker opens on the current default, which is entry 1 after the blank one.
    QCOMPARE(picker->currentItem(), 1);
    choose(picker, 0);
    // The loaded criterion has to go as well. If it stayed, OK would apply it, and the list would
    // still be narrowed even without a default set. The remove button works on the current row of
    // the table.
    sw->getQtMainWindow()->findChild<QTableWidget*>(QStringLiteral("criteriaTable"))->setCurrentCell(0, 0);
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("removeCriteriaButton"))->click();
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_DEFAULT_SEARCH")).toInt(), 0);
    // The list stayed open this time, so this is the same action as above, now changed by the OK.
    QVERIFY(!action->hasDefaultSet());
    QCOMPARE(fw->getFindRowsCount(), 3);

    // Deleting the set.
    sw = openSearch(fw);
    saved = sw->getQtMainWindow()->findChild<GVXDataTable*>(QStringLiteral("savedCriteriaTable"));
    // With no row selected, the button must delete nothing and say so.
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("delete"))->click();
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Musisz zaznaczyć pozycję do skasowania."));
    saved->selectRow(0);
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("delete"))->click();
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_SAVED_CRITERIA WHERE NAME='Z Krakowa'"))
                 .toInt(),
             0);
    // The set's criteria go with it, as in storedFormSurvivesTheDatabase().
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_SEARCH_CRITERIA")).toInt(), 0);
}

// Another program (here another connection) changes the user's default set while the list is
// open or closed: the next opening and "Odśwież" apply the set as committed then.
void tst_GVSearch::defaultSetChangedElsewhere()
{
    QSqlDatabase other = m_db->openSecond(QStringLiteral("other"));
    // Runs one statement on the second connection. No transaction is opened there, so the change
    // is committed at once and the program's own connection can see it. A failure is printed with
    // its statement, since the caller sees only false.
    const auto run = [&other](const QString& sql) {
        QSqlQuery q(other);
        if (q.exec(sql))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    };
    int set = -1;
    {
        // The block ends the query, and with it its open result, before the second connection is
        // used again.
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO GV_SAVED_CRITERIA (NAME, ID_GV_USER, UNIT) VALUES ('Z Krakowa', %1, "
                                      "'KONTR') RETURNING ID").arg(m_user)));
        QVERIFY(q.next());
        set = q.value(0).toInt();
    }
    QVERIFY(insertBetaCriterion(other, set));

    GVFindWindow* fw = openList();
    // The set exists but is not marked as default, so it must not narrow the list.
    QCOMPARE(fw->getFindRowsCount(), 3);
    auto* action = qobject_cast<GVSearchAction*>(fw->getAction(QStringLiteral("akcjaSzukaj")));
    QVERIFY(!action->hasDefaultSet());

    // Made the default elsewhere: "Odśwież" applies it.
    QVERIFY(run(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (%1)").arg(set)));
    // The list stays open here. Refreshing has to read the mark from the database again, because
    // nothing inside this program has changed it.
    fw->getAction(QStringLiteral("refreshAct"))->trigger();
    QCOMPARE(listedNames(fw), QStringList{"Beta"});
    QVERIFY(action->hasDefaultSet());

    // Dropped elsewhere: the next opening lists everything.
    QVERIFY(run(QStringLiteral("DELETE FROM GV_DEFAULT_SEARCH")));
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fw = openList();
    QCOMPARE(fw->getFindRowsCount(), 3);
    action = qobject_cast<GVSearchAction*>(fw->getAction(QStringLiteral("akcjaSzukaj")));
    QVERIFY(!action->hasDefaultSet());

    // Set again and its criteria changed elsewhere: the next opening applies the new criteria.
    QVERIFY(run(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (%1)").arg(set)));
    // Changes "%%bet%%" to "%%gam%%" within the stored clause, which leaves the form intact, so
    // the tree still accepts the criterion. The value name stays "bet" and has no effect on the
    // rows found.
    QVERIFY(run(QStringLiteral("UPDATE GV_SEARCH_CRITERIA SET CLAUSES=REPLACE(CLAUSES, 'bet', 'gam')")));
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fw = openList();
    QCOMPARE(listedNames(fw), QStringList{"Gamma O'Brien"});
}

void tst_GVSearch::heldSetToldAtLimit_data()
{
    // The texts in held and written carry %1, which the test fills with the id of the set it has
    // just stored.
    QTest::addColumn<QString>("button"); // pressed in the search window
    QTest::addColumn<QString>("held");   // another program's change, %1 the user's default set
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("written"); // 1 before the button did its work, 0 after
    // The other program writes to the mark's row and does not commit. OK with the blank entry
    // chosen has to delete that very row and thus runs into the wait.
    QTest::newRow("OK, the default mark held")
        << "okButton" << "UPDATE GV_DEFAULT_SEARCH SET VERSION = 1 WHERE ID_GV_SAVED_CRITERIA = %1" << "Uwaga"
        << "SELECT COUNT(*) FROM GV_DEFAULT_SEARCH WHERE ID_GV_SAVED_CRITERIA = %1";
    QTest::newRow("Usuń, the set held") << "delete" << "UPDATE GV_SAVED_CRITERIA SET NAME = 'inna' WHERE ID = %1"
                                        << "Usuwanie danych" << "SELECT COUNT(*) FROM GV_SAVED_CRITERIA WHERE ID = %1";
    // Only a criterion of the set is held here, not the set itself. Deleting the set removes its
    // criteria too, so it must wait just the same and leave the set in place.
    QTest::newRow("Usuń, its criterion held")
        << "delete" << "UPDATE GV_SEARCH_CRITERIA SET VALUE_NAME = 'x' WHERE ID_GV_SAVED_CRITERIA = %1"
        << "Usuwanie danych" << "SELECT COUNT(*) FROM GV_SAVED_CRITERIA WHERE ID = %1";
}

// The user's default set, or its mark, changed by another program that is not done yet: OK (with
// no default chosen any more) or "Usuń" waits for it up to the limit, says so once under the
// button's caption and writes nothing; OK leaves the window open with its criteria, unapplied.
// Once that program is done, the same button does its work.
void tst_GVSearch::heldSetToldAtLimit()
{
    QFETCH(QString, button);
    QFETCH(QString, held);
    QFETCH(QString, caption);
    QFETCH(QString, written);
    const int set = insertSet(QStringLiteral("Z Bety"), m_user, QStringLiteral("KONTR"));
    QVERIFY(set > 0);
    // Uses the default connection, the same one insertSet() writes on.
    QVERIFY(insertBetaCriterion(QSqlDatabase::database(), set));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (%1)").arg(set)));
    GVFindWindow* fw = openList();
    QCOMPARE(listedNames(fw), QStringList{"Beta"});
    GVSearchWindow* sw = openSearch(fw);
    QVERIFY(sw);
    QMainWindow* mw = sw->getQtMainWindow();
    auto* picker = mw->findChild<GVXFind*>(QStringLiteral("defaultCriteriaSet"));
    QVERIFY(picker);
    auto* saved = mw->findChild<GVXDataTable*>(QStringLiteral("savedCriteriaTable"));
    QVERIFY(saved);
    if (button == QLatin1String("okButton")) {
        // Gives OK two things to do: apply a new criterion, and drop the default set. If the
        // second cannot be done, the first must not happen either, so the list has to stay at Beta
        // instead of changing to Alfa.
        addCriterion(sw, QStringLiteral("Kontrahent - Name"), QStringLiteral("alf"));
        choose(picker, 0);
    }
    // Used twice, once while the row is held and once after. The row is selected anew before each
    // delete, so the press does not depend on a selection that outlived the first attempt.
    const auto press = [&] {
        if (button == QLatin1String("delete"))
            saved->selectRow(0);
        mw->findChild<QPushButton*>(button)->click();
    };
    GVWaitLimit::setSeconds(2);
    // The limit is shared by the whole program. The guard sets it back to 0 even when a failed
    // check returns early, so later tests are not affected.
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    // Emptied so that the count of exactly one message below refers to this press alone.
    GVMessageBox::clearHistory();
    QString error;
    // Runs the statement as the other program, calls press while the change is still open, and
    // reports through error if the set-up itself failed.
    QVERIFY2(gvTestWhileHeld({held.arg(set)}, press, &error), qPrintable(error));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, caption);
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    // The attempt that gave up must have ended its transaction, or the next press would work
    // inside it.
    QVERIFY(!GVAppWindow::isTransactionActive());
    // 1 means the row is still there, so the button has written nothing.
    QCOMPARE(GVTestDatabase::scalar(written.arg(set)).toInt(), 1);
    QVERIFY(!sw->getClosed());
    if (button == QLatin1String("okButton")) {
        QCOMPARE(sw->criteria().size(), 1);
        QCOMPARE(picker->currentItem(), 0);
        QCOMPARE(listedNames(fw), QStringList{"Beta"});
    }

    GVMessageBox::clearHistory();
    press();
    // The other program is done by now, so the same press must go through without a message, and
    // written then counts 0.
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(GVTestDatabase::scalar(written.arg(set)).toInt(), 0);
    if (button == QLatin1String("okButton")) {
        QVERIFY(sw->getClosed());
        QCOMPARE(listedNames(fw), QStringList{"Alfa"});
    }
}

void tst_GVSearch::closingTheListClosesItsSearch()
{
    GVFindWindow* fw = openList();
    // QPointer turns null when the window is destroyed, so the test can still ask about it after
    // the list has closed.
    QPointer<GVSearchWindow> sw = openSearch(fw);
    QVERIFY(sw);
    QVERIFY(sw->getQtMainWindow()->isVisible());
    // A second request raises the open window.
    QCOMPARE(openSearch(fw), sw.data());
    fw->getQtMainWindow()->close();
    // Closing may destroy, close or hide the search window at once or later. The null checks stand
    // in front of the calls they protect.
    QVERIFY(!sw || sw->getClosed() || !sw->getQtMainWindow() || !sw->getQtMainWindow()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The stored form has no escaping for its separators. A value "a|-|b" would come back as two
// entries, so such texts have to be stopped both in the window and when storing.
void tst_GVSearch::separatorsAreRefused()
{
    GVFindWindow* fw = openList();
    GVSearchWindow* sw = openSearch(fw);
    addCriterion(sw, QStringLiteral("Kontrahent - Name"), QStringLiteral("a|-|b"));
    QCOMPARE(sw->criteria().size(), 0);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    // This one holds the list mark instead of the entry separator and goes straight to
    // storeCriteria(), past the window's own check.
    GVSearchCriteria bad(QStringList(), {"GV_CONTRACTOR"}, {"X$-$"}, "E", "V");
    const int set = insertSet(QStringLiteral("s"), m_user, QStringLiteral("KONTR"));
    QVERIFY(!GVXSavedCriteriaTable::storeCriteria({&bad}, set));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_SEARCH_CRITERIA")).toInt(), 0);
}

// A unit that offers the search but builds no tree, and one whose tree has no searchable field.
class TreeUnit : public TableUnit
{
    Q_OBJECT
public:
    // NAME is passed as not searchable, so with withTree true the tree consists of a root without
    // leaves. A test can turn the field on first, and the same tree then offers the single element
    // "Name".
    TreeUnit(const QString& name, bool withTree)
        : TableUnit(name, QStringLiteral("GV_CITY"), {QStringLiteral("NAME")}, false)
        , m_withTree(withTree)
    {
        setAdvancedSearch(true);
    }
    void initSearch() override
    {
        if (!m_withTree) {
            // Leaves the tree to the base class, which is the case of a unit that defines none.
            GVUnit::initSearch();
            return;
        }
        auto* root = new SingleNode(this);
        root->addLeaves();
        setSearchRoot(root);
    }
    bool m_withTree;
};

// Both kinds of unit must end the same way: a message, no search window, and a list that goes on
// showing its rows.
void tst_GVSearch::listsWithoutSearchableFieldsWarn()
{
    for (bool withTree : {false, true}) {
        auto* unit = new TreeUnit(withTree ? QStringLiteral("PUSTE") : QStringLiteral("BEZ"), withTree);
        // From here on cleanup() deletes the unit, also when a check below returns early.
        m_units << unit;
        unit->initUnit(m_host->app());
        m_host->app()->registerUnit(unit->unitName(), unit);
        m_host->grantAll({unit->unitName()});
        GVMessageBox::clearHistory();
        GVFindWindow* fw = unit->showFindWindow();
        QVERIFY(fw);
        fw->getAction(QStringLiteral("akcjaSzukaj"))->trigger();
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Ta lista nie ma pól do wyszukiwania."));
        QVERIFY(!unit->checkWindowAlreadyOpened(QStringLiteral("GVSearchWindow")));
        // The two cities from init(): the refused search has not narrowed the list.
        QCOMPARE(fw->getFindRowsCount(), 2);
    }
}

// "Zapisz" in the search window; the edit window that names the set, if one opened.
GVEditWindow* tst_GVSearch::pressSave(GVSearchWindow* sw)
{
    // Takes a search window of any unit, since naming a set always goes through the edit window of
    // the saved criteria unit, found at index 3. If that window is already open for another set,
    // it is the one returned.
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("save"))->click();
    return qobject_cast<GVEditWindow*>(m_units.at(3)->checkWindowAlreadyOpened(QStringLiteral("GVEditWindow")));
}

// Criteria of one stored set, as "element=value" in store order.
static QStringList storedCriteria(const QString& setName)
{
    QStringList out;
    QSqlQuery q;
    // Sets are found by name, without user or unit, so a test has to give its sets different names
    // or their criteria would be mixed.
    q.prepare(QStringLiteral("SELECT C.ELEMENT_NAME, C.VALUE_NAME FROM GV_SEARCH_CRITERIA C JOIN GV_SAVED_CRITERIA S "
                             "ON S.ID=C.ID_GV_SAVED_CRITERIA WHERE S.NAME=? ORDER BY C.ID"));
    q.addBindValue(setName);
    // A failed query gives an empty list, which then shows up in the caller's comparison.
    q.exec();
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    return out;
}

// The criteria must reach the database even though the window they were made in is gone by the
// time the set is saved, together with the right unit and user.
void tst_GVSearch::savedSetOutlivesItsSearchWindow()
{
    GVFindWindow* fw = openList();
    GVSearchWindow* sw = openSearch(fw);
    QVERIFY(sw);
    addCriterion(sw, QStringLiteral("Kontrahent - Name"), QStringLiteral("alfa"));
    GVEditWindow* ew = pressSave(sw);
    QVERIFY(ew);
    // The user closes the search window, then names and saves the set.
    sw->getQtMainWindow()->close();
    // The search window may be destroyed by this call, so sw is not used again until it is given a
    // new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_SAVED_CRITERIA:NAME"))->setText("Alfy");
    QVERIFY(ew->saveObject());
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT UNIT FROM GV_SAVED_CRITERIA")).toString(),
             QStringLiteral("KONTR"));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT ID_GV_USER FROM GV_SAVED_CRITERIA")).toInt(), m_user);
    QCOMPARE(storedCriteria(QStringLiteral("Alfy")), QStringList{"Kontrahent - Name=alfa"});
    // The set is in the list of the next search window.
    sw = openSearch(fw);
    QVERIFY(sw);
    QCOMPARE(sw->getQtMainWindow()->findChild<GVXDataTable*>(QStringLiteral("savedCriteriaTable"))->numRows(), 1);
}

// Two search windows of different units share one edit window for naming sets. A save must never
// store the criteria of one window under the set, or the unit, of the other.
void tst_GVSearch::eachSaveStoresItsOwnWindow()
{
    // A second unit with its own search over the cities.
    auto* cities = new TreeUnit(QStringLiteral("MIASTA"), true);
    // Turned on before the tree is built, which gives this TreeUnit its one element.
    cities->m_table->getField(QStringLiteral("NAME"))->setShowSearch(true);
    m_units << cities;
    cities->initUnit(m_host->app());
    m_host->app()->registerUnit(cities->unitName(), cities);
    m_host->grantAll({cities->unitName()});

    GVSearchWindow* first = openSearch(openList());
    QVERIFY(first);
    addCriterion(first, QStringLiteral("Kontrahent - Name"), QStringLiteral("beta"));
    GVEditWindow* ew = pressSave(first);
    QVERIFY(ew);

    GVFindWindow* cityList = cities->showFindWindow();
    QVERIFY(cityList);
    cityList->getAction(QStringLiteral("akcjaSzukaj"))->trigger();
    // openSearch() looks on the contractor unit, so the window of this list is fetched from its
    // own unit.
    auto* second = qobject_cast<GVSearchWindow*>(cities->checkWindowAlreadyOpened(QStringLiteral("GVSearchWindow")));
    QVERIFY(second);
    // The root of TreeUnit has no name, so the element is called just "Name".
    addCriterion(second, QStringLiteral("Name"), QStringLiteral("kraków"));
    // The edit window names the first window's set; the second "Zapisz" says so and stores nothing.
    GVMessageBox::clearHistory();
    // The same edit window comes back, still tied to the first search window's criteria.
    QCOMPARE(pressSave(second), ew);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QVERIFY(GVMessageBox::last().text.contains(QStringLiteral("jest już otwarte")));

    ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_SAVED_CRITERIA:NAME"))->setText("Bety");
    QVERIFY(ew->saveObject());
    // Removes the edit window that saving has finished with, so the next save can open a new one
    // instead of being turned away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(storedCriteria(QStringLiteral("Bety")), QStringList{"Kontrahent - Name=beta"});

    // Now the second window's "Zapisz" opens its own edit window and stores its own criteria.
    ew = pressSave(second);
    QVERIFY(ew);
    ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_SAVED_CRITERIA:NAME"))->setText("Miasta");
    QVERIFY(ew->saveObject());
    QCOMPARE(storedCriteria(QStringLiteral("Miasta")), QStringList{"Name=kraków"});
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT UNIT FROM GV_SAVED_CRITERIA WHERE NAME='Miasta'"))
                 .toString(),
             QStringLiteral("MIASTA"));
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT UNIT FROM GV_SAVED_CRITERIA WHERE NAME='Bety'")).toString(),
             QStringLiteral("KONTR"));
    // The open window has taken in the new set, and shows it alone: "Bety" belongs to another
    // unit.
    QCOMPARE(second->getQtMainWindow()->findChild<GVXDataTable*>(QStringLiteral("savedCriteriaTable"))->numRows(), 1);
}

// The first two rows are a pair: each value must find its own record and not the other's, so a
// line feed is neither turned into a blank nor the reverse. The length rows mark both sides of the
// limit, with 1000 characters accepted and 1001 refused.
void tst_GVSearch::searchedValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a line feed is kept") << "line\nfeed" << QStringList{"Line\nFeed"} << false;
    QTest::newRow("a blank finds no line feed") << "line feed" << QStringList{"Line Feed"} << false;
    QTest::newRow("NUL is refused") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringList() << true;
    QTest::newRow("at the length limit") << QString(1000, QLatin1Char('x')) << QStringList() << false;
    QTest::newRow("over the length limit") << QString(1001, QLatin1Char('x')) << QStringList() << true;
}

// A value is searched, stored and loaded as typed, or refused with the reason.
void tst_GVSearch::searchedValues()
{
    QFETCH(QString, value);
    QFETCH(QStringList, found);
    QFETCH(bool, refused);
    // Adds two names that differ only in one character, a line feed against a blank.
    // ASCII_CHAR(10) puts the line feed in on the database's side.
    QVERIFY(m_db->exec(QStringList()
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (4, 'LF', 'Line' || ASCII_CHAR(10) || 'Feed')"
        << "INSERT INTO GV_CONTRACTOR (ID, SYMBOL, NAME) VALUES (5, 'BL', 'Line Feed')"));
    GVFindWindow* fw = openList();
    GVSearchWindow* sw = openSearch(fw);
    QVERIFY(sw);
    GVMessageBox::clearHistory();
    QMainWindow* mw = sw->getQtMainWindow();
    auto* combo = mw->findChild<QComboBox*>(QStringLiteral("elementCombo"));
    const int pos = combo->findText(QStringLiteral("Kontrahent - Name"));
    combo->setCurrentIndex(pos);
    emit combo->activated(pos);
    auto* edit = mw->findChild<QLineEdit*>(QStringLiteral("valueText"));
    edit->setText(value);
    // Makes sure the line edit itself has kept the value, so that a difference found later comes
    // from the search and not from the widget.
    QCOMPARE(edit->text(), value);
    mw->findChild<QPushButton*>(QStringLiteral("addCriteriaButton"))->click();
    if (refused) {
        QCOMPARE(sw->criteria().size(), 0);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QVERIFY(!GVMessageBox::last().text.isEmpty());
        return;
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(sw->criteria().size(), 1);
    // Stored and read back unchanged, and still a criterion the tree accepts.
    const int set = insertSet(QStringLiteral("s"), m_user, QStringLiteral("KONTR"));
    // Stores the window's own criteria without going through the edit window; the window keeps
    // them and needs them for the OK at the end.
    QVERIFY(GVXSavedCriteriaTable::storeCriteria(sw->criteria(), set));
    GVCriteriaList back;
    GVXSavedCriteriaTable::readCriteria(&back, set);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first()->getValueName(), value);
    QCOMPARE(back.first()->getWhereClauses(), sw->criteria().first()->getWhereClauses());
    // The tree exists because the search window was opened. The criterion read back has to pass
    // the same check that a default set goes through.
    QVERIFY(GVSearchWindow::criterionAllowed(m_contractor->getSearchRoot(), *back.first()));
    qDeleteAll(back);
    mw->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(listedNames(fw), found);
}

// The demo records of a first start: searching contractors by an address's city finds them.
void tst_GVSearch::demoAddressesAreFoundByCity()
{
    // Starts over with a database that lacks the rows of init(), so that the names found come from
    // the demo scripts. The host and the units made by init() stay in use.
    delete m_db;
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QString error;
    QVERIFY2(GVTestDatabase::applyScripts(GVTestEnv::runDir() + QStringLiteral("/demo"), &error), qPrintable(error));
    // Counts addresses whose written city has no matching GV_CITY row by both id and name. A
    // single one would be an address that shows its city but is not found by it, so the count has
    // to be 0.
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ADDRESS A WHERE A.CITY IS NOT NULL AND "
                                                   "NOT EXISTS (SELECT 1 FROM GV_CITY C WHERE C.ID = A.ID_GV_CITY "
                                                   "AND C.NAME = A.CITY)"))
                 .toInt(),
             0);
    GVFindWindow* fw = openList();
    GVSearchWindow* sw = openSearch(fw);
    QVERIFY(sw);
    addCriterion(sw, QStringLiteral("Kontrahent - Adres - Miasto - Name"), QStringLiteral("kraków"));
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // The same contractor is expected for both cities: it has an address in each, and one matching
    // address is enough.
    QCOMPARE(listedNames(fw), QStringList{QStringLiteral("Piekarnia \"Złoty Kłos\" s.c.")});
    sw = openSearch(fw);
    addCriterion(sw, QStringLiteral("Kontrahent - Adres - Miasto - Name"), QStringLiteral("dresden"));
    sw->getQtMainWindow()->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(listedNames(fw), QStringList{QStringLiteral("Piekarnia \"Złoty Kłos\" s.c.")});
}

// A search over contractors with every kind of value widget: text, a number, a combo of a
// related table's values and a combo of one element's values.
class PathsUnit : public TableUnit
{
    Q_OBJECT
public:
    // The related units are members, so they live and die with this unit and need no place in
    // m_units. The flags are set here, before a tree can be built from them.
    PathsUnit()
        : TableUnit(QStringLiteral("SZUKAJ"), QStringLiteral("GV_CONTRACTOR"),
                    {QStringLiteral("SYMBOL"), QStringLiteral("NAME")})
        , address(QStringLiteral("ADR2"), QStringLiteral("GV_ADDRESS"), {QStringLiteral("ID_GV_CITY")})
        , city(QStringLiteral("MIASTO2"), QStringLiteral("GV_CITY"), {QStringLiteral("NAME")})
        , feature(QStringLiteral("CECHA"), QStringLiteral("GV_FEAT"), {})
        , value(QStringLiteral("WARTOSC"), QStringLiteral("GV_VAL"), {QStringLiteral("VAL")})
        , kind(QStringLiteral("RODZAJ"), QStringLiteral("GV_KIND"), {QStringLiteral("NAME")})
    {
        setAdvancedSearch(true);
        // Integer columns start out unsearchable; turning this one on provides the element with a
        // number value, "Kontrahent - Adres - ID_GV_CITY".
        address.m_table->getField(QStringLiteral("ID_GV_CITY"))->setShowSearch(true);
        // Makes the window offer the stored values in a combo box instead of a text field.
        city.m_table->getField(QStringLiteral("NAME"))->setShowCombo(true);
        value.m_table->getField(QStringLiteral("VAL"))->setShowCombo(true);
    }
    // Two branches hang from the contractor: address to city, and feature to value. The kinds sit
    // under the value as elements, so the window offers "Kontrahent - Kolor" and "Kontrahent -
    // Rozmiar". The feature and value nodes have no names and leave no trace in those texts.
    void initSearch() override
    {
        auto* root = new SingleNode(this);
        root->setName(QStringLiteral("Kontrahent"));
        auto* a = new MultipleNode(&address);
        a->setName(QStringLiteral("Adres"));
        auto* c = new SingleNode(&city);
        c->setName(QStringLiteral("Miasto"));
        a->addChild(c);
        auto* f = new MultipleNode(&feature);
        auto* v = new SingleNode(&value);
        v->setElementFieldName(QStringLiteral("GV_VAL.ID_GV_KIND"));
        auto* k = new SingleNode(&kind);
        k->setTableType(Node::Elements);
        v->addChild(k);
        f->addChild(v);
        root->addChild(a);
        root->addChild(f);
        root->addLeaves();
        setSearchRoot(root);
    }
    TableUnit address, city, feature, value, kind;
};

// The path column picks the branch of the test and changes what other columns mean: for "load",
// condition holds the expected message, and for "icon", value holds the expected icon file. The
// offered column is used by the combo rows alone and is listed in sorted order.
void tst_GVSearch::windowPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("negated");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("found");
    const QString name = QStringLiteral("Kontrahent - Name");
    const QString number = QStringLiteral("Kontrahent - Adres - ID_GV_CITY");
    const QStringList none;
    QTest::newRow("text: both sides upper-cased")
        << "text" << name << "ALF" << false << false << "UPPER (GV_CONTRACTOR.NAME)  LIKE UPPER ('%%ALF%%')" << none
        << QStringList{"Alfa"};
    // The name is stored as "Alfa", so an exact search for "ALF" finds nothing, while the row
    // above finds it.
    QTest::newRow("text: exact keeps the case") << "text" << name << "ALF" << true << false
                                                << "GV_CONTRACTOR.NAME  LIKE '%%ALF%%'" << none << QStringList();
    QTest::newRow("text: exact finds the same case") << "text" << name << "lfa" << true << false
                                                     << "GV_CONTRACTOR.NAME  LIKE '%%lfa%%'" << none
                                                     << QStringList{"Alfa"};
    // The apostrophe is doubled in the clause. Gamma O'Brien is the one name that contains "o'b"
    // and is left out.
    QTest::newRow("text: negated") << "text" << name << "o'b" << false << true
                                   << "UPPER (GV_CONTRACTOR.NAME) NOT LIKE UPPER ('%%o''b%%')" << none
                                   << QStringList{"Alfa", "Beta"};
    QTest::newRow("number") << "number" << number << "2" << false << false << "GV_ADDRESS.ID_GV_CITY=2" << none
                            << QStringList{"Beta"};
    // The condition is tested per address, not per contractor. Beta stays although it has an
    // address in city 2, because its other address is in city 1; Gamma O'Brien has no address and
    // is missing.
    QTest::newRow("number: negated") << "number" << number << "2" << false << true << "GV_ADDRESS.ID_GV_CITY<>2"
                                     << none << QStringList{"Alfa", "Beta"};
    QTest::newRow("combo of a related table")
        << "combo" << "Kontrahent - Adres - Miasto - Name" << "Kraków" << false << false
        << "UPPER (GV_CITY.NAME)  LIKE UPPER ('%%Kraków%%')" << QStringList{"Kraków", "ŁÓDŹ"}
        << QStringList{"Beta"};
    // Only the values of kind 5 are offered, so "duży", which belongs to Rozmiar, must not appear.
    // The value "zielony" has id 2 and is tied to contractor 3 by the third feature row.
    QTest::newRow("combo of one element's values")
        << "combo" << "Kontrahent - Kolor" << "zielony" << false << false
        << "UPPER (GV_VAL.VAL)  LIKE UPPER ('%%zielony%%')" << QStringList{"czerwony", "zielony"}
        << QStringList{"Gamma O'Brien"};
    QTest::newRow("load without a chosen set")
        << "load" << QString() << QString() << false << false << "Musisz zaznaczyć którą pozycję chcesz załadować."
        << none << none;
    QTest::newRow("icon: a default set") << "icon" << QString() << "icons/filefind2.png" << false << false << QString()
                                         << none << none;
    QTest::newRow("icon: no default set") << "icon" << QString() << "icons/filefind.png" << false << false
                                          << QString() << none << none;
}

void tst_GVSearch::windowPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, element);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(bool, negated);
    QFETCH(QString, condition);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, found);
    // These tables exist for this test alone and have to be there before the unit's windows read
    // from them.
    QVERIFY(m_db->exec(QStringList()
        << "CREATE TABLE GV_KIND (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), VERSION NUMERIC(15,2))"
        << "CREATE TABLE GV_VAL (ID INTEGER NOT NULL PRIMARY KEY, VAL VARCHAR(40), ID_GV_KIND INTEGER, "
           "VERSION NUMERIC(15,2))"
        << "CREATE TABLE GV_FEAT (ID INTEGER NOT NULL PRIMARY KEY, ID_GV_CONTRACTOR INTEGER, ID_GV_VAL INTEGER, "
           "VERSION NUMERIC(15,2))"));
    // Features link contractors to values: Alfa to czerwony, Beta to duży, and Gamma O'Brien to
    // zielony.
    QVERIFY(m_db->exec(QStringList()
        << "INSERT INTO GV_KIND (ID, NAME) VALUES (5, 'Kolor')" << "INSERT INTO GV_KIND (ID, NAME) VALUES (7, 'Rozmiar')"
        << "INSERT INTO GV_VAL (ID, VAL, ID_GV_KIND) VALUES (1, 'czerwony', 5)"
        << "INSERT INTO GV_VAL (ID, VAL, ID_GV_KIND) VALUES (2, 'zielony', 5)"
        << "INSERT INTO GV_VAL (ID, VAL, ID_GV_KIND) VALUES (3, 'duży', 7)"
        << "INSERT INTO GV_FEAT (ID, ID_GV_CONTRACTOR, ID_GV_VAL) VALUES (1, 1, 1)"
        << "INSERT INTO GV_FEAT (ID, ID_GV_CONTRACTOR, ID_GV_VAL) VALUES (2, 2, 3)"
        << "INSERT INTO GV_FEAT (ID, ID_GV_CONTRACTOR, ID_GV_VAL) VALUES (3, 3, 2)"));
    auto* unit = new PathsUnit;
    m_units << unit;
    unit->initUnit(m_host->app());
    m_host->app()->registerUnit(unit->unitName(), unit);
    m_host->grantAll({unit->unitName()});
    GVFindWindow* fw = unit->showFindWindow();
    QVERIFY(fw);
    auto* action = qobject_cast<GVSearchAction*>(fw->getAction(QStringLiteral("akcjaSzukaj")));
    QVERIFY(action);

    if (path == "icon") {
        if (value.endsWith(QLatin1String("2.png"))) {
            const int set = insertSet(QStringLiteral("d"), m_user, unit->unitName());
            QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_DEFAULT_SEARCH (ID_GV_SAVED_CRITERIA) VALUES (%1)")
                                   .arg(set)));
        }
        // The mark was written behind the open list's back, so the action is asked to look again
        // before its icon is compared.
        fw->updateSearchAction();
        // QIcon has no comparison of its own, so both icons are rendered at the same size and
        // their pixels compared.
        QCOMPARE(action->icon().pixmap(16, 16).toImage(), QIcon(value).pixmap(16, 16).toImage());
        // Guards the comparison above: if the two files looked alike, or neither could be loaded,
        // it would pass for the wrong icon.
        QVERIFY(QIcon(QStringLiteral("icons/filefind.png")).pixmap(16, 16).toImage()
                != QIcon(QStringLiteral("icons/filefind2.png")).pixmap(16, 16).toImage());
        return;
    }

    action->trigger();
    auto* sw = qobject_cast<GVSearchWindow*>(unit->checkWindowAlreadyOpened(QStringLiteral("GVSearchWindow")));
    QVERIFY(sw);
    QMainWindow* mw = sw->getQtMainWindow();
    if (path == "load") {
        GVMessageBox::clearHistory();
        mw->findChild<QPushButton*>(QStringLiteral("load"))->click();
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, condition);
        QVERIFY(sw->criteria().isEmpty());
        return;
    }

    auto* elements = mw->findChild<QComboBox*>(QStringLiteral("elementCombo"));
    const int pos = elements->findText(element);
    QVERIFY2(pos >= 0, qPrintable(element));
    elements->setCurrentIndex(pos);
    emit elements->activated(pos);
    auto* text = mw->findChild<QLineEdit*>(QStringLiteral("valueText"));
    auto* spin = mw->findChild<QSpinBox*>(QStringLiteral("valueInteger"));
    auto* combo = mw->findChild<GVXCustomForeignCombo*>(QStringLiteral("valueCombo"));
    // The widget that suits the element's field is the one shown.
    QCOMPARE(text->isVisibleTo(mw), path == "text");
    // isVisibleTo() tells whether the widget would show inside the window, without depending on
    // the window itself being on the screen.
    QCOMPARE(spin->isVisibleTo(mw), path == "number");
    QCOMPARE(combo->isVisibleTo(mw), path == "combo");
    if (path == "text") {
        text->setText(value);
    } else if (path == "number") {
        spin->setValue(value.toInt());
    } else {
        // The foreign combo is a wrapper, so the choice is made on the combo box inside it.
        auto* box = combo->findChild<QComboBox*>(QStringLiteral("cbox"));
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).isEmpty())
                entries << box->itemText(i);
        // Blank entries are skipped and the rest is sorted, so the comparison covers which values
        // are offered but not their order.
        entries.sort();
        QCOMPARE(entries, offered);
        const int i = box->findText(value);
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // Both boxes are set before the add button is pressed, since the condition's text is fixed at
    // that moment: the first drops UPPER, the second inserts NOT or turns = into <>.
    mw->findChild<QCheckBox*>(QStringLiteral("gVXCheckBox1"))->setChecked(exact);
    mw->findChild<QCheckBox*>(QStringLiteral("gVXCheckBox1_2"))->setChecked(negated);
    mw->findChild<QPushButton*>(QStringLiteral("addCriteriaButton"))->click();
    QCOMPARE(sw->criteria().size(), 1);
    QCOMPARE(sw->criteria().first()->getWhereClauses().last(), condition);
    // The value name is what the user sees for the criterion, without the quoting of the
    // condition; for a number it is the number as text.
    QCOMPARE(sw->criteria().first()->getValueName(), value);
    // The widget is ready for the next value: text emptied, number back to 0, the combo kept.
    if (path == "text")
        QCOMPARE(text->text(), QString());
    if (path == "number")
        QCOMPARE(spin->value(), 0);
    mw->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // The text in the condition could look right and still join wrongly, so the rows that come out
    // are checked too.
    QCOMPARE(listedNames(fw), found);
}

// The moc file is included after this because the Q_OBJECT classes are declared in a source file
// and not in a header; their generated code has to be compiled where the classes are known.
GV_TEST_MAIN(tst_GVSearch)
#include "tst_gvsearch.moc"
