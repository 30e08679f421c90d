/*
 * Drives the tool bar filters of a find window against a real table of six rows and checks the SQL
 * they build and the rows that come back. A test passes a factory to open(), which stores it in
 * FilterUnit and shows the find window; while the window is built, addFilters() runs the factory
 * and keeps the result in FilterUnit::filter. The test then works the filter's editors and
 * compares its condition, its bound values and the listed rows. Settings are shared by the tests
 * through GVSettings, so init() resets the common ones and a test writes its own before it opens
 * the window.
 */
#include "gvappwindow.h"
#include "gvdbfielddate.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvsumtoolbar.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtoolbarboolfilter.h"
#include "gvtoolbarchoosefromtwo.h"
#include "gvtoolbarcombodatefilter.h"
#include "gvtoolbardatefilter.h"
#include "gvtoolbardoublefilter.h"
#include "gvtoolbarvarcharfilter.h"
#include "gvtoolbarvarcharfromto.h"
#include "gvunit.h"
#include "gvxcurrencyedit.h"
#include "gvxdatatable.h"
#include "gvxdateedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBar>
#include <QtTest>

#include <functional>

// A unit over GV_FLT whose find window gets the filters a test asks for.
class FilterUnit : public GVUnit
{
    Q_OBJECT
public:
    // The unit name and table name are set first because GVDbTable is built from tableName() and
    // label(), and because the unit name later begins the settings keys, as in
    // "FLT1:VARCHARFILTER". The id field comes first, and listed() reads list column 0 as the id.
    FilterUnit()
    {
        setUnitName(QStringLiteral("FLT"));
        setLabel(QStringLiteral("Filtry"));
        setTableName(QStringLiteral("GV_FLT"));
        m_table = new GVDbTable(tableName(), label());
        m_fields = {new GVDbFieldId,
                    new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100),
                    new GVDbFieldVarchar(QStringLiteral("CITY"), QStringLiteral("Miasto"), 60),
                    new GVDbFieldDate(QStringLiteral("DOC_DATE"), QStringLiteral("Dzień")),
                    new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota")),
                    new GVDbFieldInteger(QStringLiteral("ACTIVE"), QStringLiteral("Aktywny"))};
        // The same field objects are held by m_fields and handed to the table.
        for (GVDbField* f : std::as_const(m_fields)) {
            f->setShowFind(1);
            m_table->addField(f);
        }
        setDbTable(m_table);
    }
    // The unit deletes both the table and the fields. The table goes first, so it never holds
    // pointers to fields that are already gone.
    ~FilterUnit() override
    {
        delete m_table;
        qDeleteAll(m_fields);
    }
    // Called while the find window is built. An empty factory or a null result adds no filter; the
    // check on make matters because calling an empty std::function throws. A factory may also add
    // further filters to the window itself and return just one of them.
    void addFilters(GVFindWindow* fw) override
    {
        filter = make ? make(fw) : nullptr;
        if (filter)
            fw->addFilter(filter);
    }

    void addSumToolBar(GVFindWindow* fw) override
    {
        // withSums has to be set before open(), since the sum bar is only added while the window
        // is being built.
        if (!withSums)
            return;
        QMap<QString, QStringList> sums;
        // The list pairs the label with the field to be summed. The sum box can later be found as
        // the line edit named "AMOUNT".
        sums.insert(QStringLiteral("1"), QStringList{QStringLiteral("Suma:"), QStringLiteral("AMOUNT")});
        fw->addSumToolBar(new GVSumToolBar(sums, dbTable(), fw, "sums"));
    }

    // Kept after the window is open, so that each new opening calls it again. Factories that
    // capture a test's locals by reference are valid only until that test returns.
    std::function<GVToolBarFilter*(GVFindWindow*)> make;
    // The filter is not owned here. QPointer turns null when the filter is destroyed with its
    // window, so tests read it again after each opening instead of keeping an old pointer.
    QPointer<GVToolBarFilter> filter;
    bool withSums = false;

private:
    GVDbTable* m_table = nullptr;
    QList<GVDbField*> m_fields;
};

// Qt Test runs init() and cleanup() around each test function and also around each data row, so a
// row always meets a fresh database, host and unit. Rows inserted by one test are gone in the
// next.
class tst_GVToolBarFilters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void conditions_data();
    void conditions();
    void statesSurviveReopening_data();
    void statesSurviveReopening();
    void datesDefaultAroundWorkingDate();
    void refreshIsImmediateOrManual_data();
    void refreshIsImmediateOrManual();
    void partialStateComesBackChecked();
    void clearingEmptiesTheText();
    void typedTextIsSearchedAsTyped_data();
    void typedTextIsSearchedAsTyped();
    void sumsFollowTypedText();
    void typingIsSearchedOncePaused_data();
    void typingIsSearchedOncePaused();
    void refusedTextIsNeverStored_data();
    void refusedTextIsNeverStored();

private:
    GVFindWindow* open(const std::function<GVToolBarFilter*(GVFindWindow*)>& make);
    QStringList rowsWhere(const QString& condition, const QVariantList& values = QVariantList());
    QStringList listed(GVFindWindow* fw);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    FilterUnit* m_unit = nullptr;
};

// Builds the fixture in order of dependence: settings, database with its rows, host with a
// logged-in user, then the unit. cleanup() takes the objects down again.
void tst_GVToolBarFilters::init()
{
    GVMessageBox::clearHistory();
    // These entries may have been changed by the test before, for example SAVE_FILTERS set to 1,
    // and would otherwise decide how the next window opens.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), QStringLiteral("0"));
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE GV_FLT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), CITY VARCHAR(60), "
                          "DOC_DATE DATE, AMOUNT NUMERIC(15,2), ACTIVE INTEGER, VERSION NUMERIC(15,2) DEFAULT 0)")));
    // The rows are chosen to tell near misses apart. "a_b" and "axb" differ only where an
    // unescaped underscore would match; 1234567.89 and 1234567.8 differ only in the last digit; 1
    // and 31 March lie on the edges of the month and 1 April just outside it. Row 6 has no name,
    // rows 4 and 5 no city, and row 5 neither a date nor an active flag. Changing a row shifts
    // expected lists and counts in several tests.
    const QList<QVariantList> rows = {
        {1, QStringLiteral("ŁÓDŹ Handel"), QStringLiteral("Łódź"), QDate(2005, 3, 10), 1500.0, 1},
        {2, QStringLiteral("O'Brien"), QStringLiteral("Dublin"), QDate(2005, 2, 10), 1234567.89, 0},
        {3, QStringLiteral("50% rabat"), QStringLiteral("Kraków"), QDate(2005, 3, 31), 100.0, 1},
        {4, QStringLiteral("a_b"), QVariant(), QDate(2005, 4, 1), 0.0, 0},
        {5, QStringLiteral("axb"), QVariant(), QVariant(), 1234567.8, QVariant()},
        {6, QVariant(), QStringLiteral("Łódź"), QDate(2005, 3, 1), 50.0, 1},
    };
    for (const QVariantList& r : rows) {
        QSqlQuery q;
        // Values are bound, so the apostrophe in O'Brien needs no quoting and an empty QVariant is
        // stored as null.
        q.prepare(QStringLiteral("INSERT INTO GV_FLT (ID, NAME, CITY, DOC_DATE, AMOUNT, ACTIVE) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant& v : r)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    m_host = new GVTestHost;
    m_host->loginNewUser(QStringLiteral("Tester"));
    m_host->grantAll({QStringLiteral("FLT")});
    // The working date is pinned to 15 March 2005. Expected dates rest on it: an empty date editor
    // reads as that day, and the default ranges reach one month to either side.
    m_host->app()->setSystemDate(QDate(2005, 3, 15));
    m_unit = new FilterUnit;
    m_unit->initUnit(m_host->app());
    m_host->app()->registerUnit(QStringLiteral("FLT"), m_unit);
}

// Windows are closed and destroyed while the host and the unit still exist; then host, unit and
// database go, the reverse of the order in init().
void tst_GVToolBarFilters::cleanup()
{
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->getQtMainWindow())
            w->getQtMainWindow()->close();
    // Deletions that closing a window has deferred would otherwise wait for an event loop. They
    // are carried out here, before the objects the windows use are deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_host;
    m_host = nullptr;
    delete m_unit;
    m_unit = nullptr;
    delete m_db;
    m_db = nullptr;
}

// The factory must be stored before showFindWindow(), which leads to addFilters(). When this
// returns, m_unit->filter is ready to be read.
GVFindWindow* tst_GVToolBarFilters::open(const std::function<GVToolBarFilter*(GVFindWindow*)>& make)
{
    m_unit->make = make;
    return m_unit->showFindWindow();
}

// Names of the rows the condition selects, ordered by id; a null name reads "-".
QStringList tst_GVToolBarFilters::rowsWhere(const QString& condition, const QVariantList& values)
{
    QStringList names;
    QSqlQuery q;
    // The condition goes into the statement as text, exactly as the filter produced it, and the
    // values are bound to its question marks in order.
    q.prepare(QStringLiteral("SELECT NAME FROM GV_FLT WHERE ") + condition + QStringLiteral(" ORDER BY ID"));
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed query returns its error as a row. An empty list would not do, because it is the
    // expected result for "two-choice: second" and would hide the failure.
    if (!q.exec()) {
        names << QStringLiteral("ERROR: ") + q.lastError().text();
        return names;
    }
    while (q.next())
        names << (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString());
    return names;
}

// Collects the ids shown in the list, read from column 0 of each row. They are sorted so that a
// comparison does not depend on the order in which the list shows its rows.
QStringList tst_GVToolBarFilters::listed(GVFindWindow* fw)
{
    QStringList ids;
    for (int r = 0; r < fw->getFindRowsCount(); ++r)
        ids << fw->getSelector()->text(r, 0);
    // Ids are compared as numbers; as texts, "10" would come before "2".
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return ids;
}

void tst_GVToolBarFilters::conditions_data()
{
    QTest::addColumn<QString>("kind");
    // Input for the filter, split at "|" by conditions(): a text for varchar, from|to for the
    // dates, a box state for bool, operator|amount for double, from|to|extra condition for fromto,
    // and "1" or "2" for two.
    QTest::addColumn<QString>("state");
    // Passed on only for the bool and two kinds; the other kinds ignore it.
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("condition");
    // Texts expected in filterValues(), one for each question mark in the condition and in the
    // same order.
    QTest::addColumn<QStringList>("bound");
    QTest::addColumn<QStringList>("rows");

    const QStringList none;
    // The four backslashes-and-quotes characters here read ESCAPE '\' in SQL: a backslash makes
    // the next % or _ an ordinary character.
    const QString like = QStringLiteral("(UPPER(GV_FLT.NAME) LIKE UPPER(CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)) "
                                        "ESCAPE '\\')");
    // UPPER makes the comparison ignore case, and the collation sets the order of letters, which
    // decides what lies inside a range.
    const QString col = QStringLiteral("UPPER(GV_FLT.NAME) COLLATE PL_UNICODE");
    const QString par = QStringLiteral("UPPER(CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)) COLLATE PL_UNICODE");
    const QString range = QLatin1Char('(') + col + " >= " + par + " AND " + col + " <= " + par + QLatin1Char(')');
    const QStringList all{QStringLiteral("ŁÓDŹ Handel"), QStringLiteral("O'Brien"), QStringLiteral("50% rabat"),
                          QStringLiteral("a_b"), QStringLiteral("axb"), QStringLiteral("-")};
    // True for every row, as the ids start at 1. A filter that restricts nothing gives this
    // instead of an empty text, so the result can always stand after WHERE.
    const QString neutral = QStringLiteral("(GV_FLT.ID!=0)");

    // The value is bound in lower case as typed, with % added on both sides; UPPER in the
    // statement makes it meet "ŁÓDŹ".
    QTest::newRow("text: Polish letters in lower case")
        << "varchar" << "łódź" << true << like << QStringList{"%łódź%"} << QStringList{"ŁÓDŹ Handel"};
    QTest::newRow("text: apostrophe")
        << "varchar" << "o'brien" << true << like << QStringList{"%o'brien%"} << QStringList{"O'Brien"};
    // The bound value reads %50\%%: the escaped percent is the typed one and the last is the
    // wildcard the filter adds.
    QTest::newRow("text: percent matched as typed")
        << "varchar" << "50%" << true << like << QStringList{"%50\\%%"} << QStringList{"50% rabat"};
    // Unescaped, the pattern would be %%% and select all five named rows.
    QTest::newRow("text: a lone percent is no wildcard")
        << "varchar" << "%" << true << like << QStringList{"%\\%%"} << QStringList{"50% rabat"};
    // Without the backslash, the underscore would stand for any character and "axb" would be found
    // too.
    QTest::newRow("text: underscore matched as typed")
        << "varchar" << "a_b" << true << like << QStringList{"%a\\_b%"} << QStringList{"a_b"};
    // The pattern %% matches any name, but LIKE on a null gives no match, so row 6 stays out.
    QTest::newRow("text: empty lists every row with a name")
        << "varchar" << "" << true << like << QStringList{"%%"} << all.mid(0, 5);

    // Both ends are included: row 6 on 1 March and row 3 on 31 March are found, row 4 on 1 April
    // is not, and row 5 without a date never matches.
    QTest::newRow("date: March 2005")
        << "date" << "2005-03-01|2005-03-31" << true
        << "(GV_FLT.DOC_DATE>='2005-03-01' AND GV_FLT.DOC_DATE<='2005-03-31')"
        << none << QStringList{"ŁÓDŹ Handel", "50% rabat", "-"};
    // The range starts on 15 March, so row 1, dated 10 March, drops out and only 31 March remains.
    QTest::newRow("date: empty from is the working date")
        << "date" << "|2005-03-31" << true << "(GV_FLT.DOC_DATE>='2005-03-15' AND GV_FLT.DOC_DATE<='2005-03-31')"
        << none << QStringList{"50% rabat"};

    // Only row 5, whose flag is null, is left out; the neutral condition would list it.
    QTest::newRow("three-state: checked lists 0 and 1, not null")
        << "bool" << "checked" << true << "(GV_FLT.ACTIVE=0 OR GV_FLT.ACTIVE=1)"
        << none << QStringList{"ŁÓDŹ Handel", "O'Brien", "50% rabat", "a_b", "-"};
    QTest::newRow("three-state: unchecked lists 1")
        << "bool" << "unchecked" << true << "(GV_FLT.ACTIVE=1)" << none << QStringList{"ŁÓDŹ Handel", "50% rabat", "-"};
    QTest::newRow("three-state: partial lists 0")
        << "bool" << "partial" << true << "(GV_FLT.ACTIVE=0)" << none << QStringList{"O'Brien", "a_b"};
    // An inactive filter gives the neutral condition whatever state its box has.
    QTest::newRow("three-state: not active") << "bool" << "partial" << false << neutral << none << all;

    QTest::newRow("amount: at least 1500")
        << "double" << ">=|1500" << true << "(GV_FLT.AMOUNT>=1500)"
        << none << QStringList{"ŁÓDŹ Handel", "O'Brien", "axb"};
    // With the operator "Brak" the amount 15 is ignored and nothing is restricted.
    QTest::newRow("amount: Brak") << "double" << "Brak|15" << true << neutral << none << all;
    // The grouped amount with its decimal comma has to reach the SQL as 1234567.89. Rounded to six
    // significant digits, as in 1.23457e+06, it would no longer find row 2.
    QTest::newRow("amount: a large amount keeps its digits")
        << "double" << "=|1 234 567,89" << true << "(GV_FLT.AMOUNT=1234567.89)" << none << QStringList{"O'Brien"};
    // An empty amount counts as 0, so <> leaves out just row 4, whose amount is 0.
    QTest::newRow("amount: erased amount compares with 0")
        << "double" << "<>|" << true << "(GV_FLT.AMOUNT<>0)"
        << none << QStringList{"ŁÓDŹ Handel", "O'Brien", "50% rabat", "axb", "-"};

    // The blank inside the quotes is part of the expected text. The database still reads it as 1
    // March, since row 6 of that day is found.
    QTest::newRow("combined date: March 2005, blank before the from date")
        << "combodate" << "2005-03-01|2005-03-31" << true
        << "(( GV_FLT.DOC_DATE >=' 2005-03-01' ) AND ( GV_FLT.DOC_DATE<='2005-03-31' ))"
        << none << QStringList{"ŁÓDŹ Handel", "50% rabat", "-"};

    QTest::newRow("text range: untouched keeps every row")
        << "fromto" << "||" << true << neutral << none << all;
    QTest::newRow("text range: a to b")
        << "fromto" << "a|b|" << true << range << QStringList{"a", "b"} << QStringList{"a_b", "axb"};
    // By character code Ł comes after M and the row would be missed; the Polish collation puts it
    // between L and M.
    QTest::newRow("text range: Ł lies between L and M")
        << "fromto" << "l|m|" << true << range << QStringList{"l", "m"} << QStringList{"ŁÓDŹ Handel"};
    // Nothing is escaped here, because the range compares with >= and <= and has no wildcards.
    // "50% rabat" lies between "50%" and "50% z" since r comes before z.
    QTest::newRow("text range: percent compared as typed")
        << "fromto" << "50%|50% z|" << true << range << QStringList{"50%", "50% z"} << QStringList{"50% rabat"};
    // An empty upper bound leaves out its half of the condition and its bound value.
    QTest::newRow("text range: only a lower bound")
        << "fromto" << "o|" << true << QLatin1Char('(') + col + " >= " + par + QLatin1Char(')') << QStringList{"o"}
        << QStringList{"O'Brien"};
    // The third part is given to the filter's constructor. With both bounds empty it becomes the
    // whole condition.
    QTest::newRow("text range: extra condition alone")
        << "fromto" << "||GV_FLT.ACTIVE=1" << true << "(GV_FLT.ACTIVE=1)" << none
        << QStringList{"ŁÓDŹ Handel", "50% rabat", "-"};

    QTest::newRow("two-choice: first") << "two" << "1" << true << "( UPPER(GV_FLT.ACTIVE) = 1 )"
                                       << none << QStringList{"ŁÓDŹ Handel", "50% rabat", "-"};
    // No row has the value 2, so the right result is an empty list.
    QTest::newRow("two-choice: second") << "two" << "2" << true << "( UPPER(GV_FLT.ACTIVE) = 2 )" << none << QStringList{};
    QTest::newRow("two-choice: not active") << "two" << "2" << false << neutral << none << all;
}

// Builds the filter for the row's kind, enters the state through the filter's own editors, then
// checks it three ways: the condition and values as text, the rows a separate query finds with
// them, and the number of rows in the window's list.
void tst_GVToolBarFilters::conditions()
{
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(bool, active);
    QFETCH(QString, condition);
    QFETCH(QStringList, bound);
    QFETCH(QStringList, rows);
    // value() below gives an empty string for a part that is not there, so a state without "|" is
    // allowed.
    const QStringList parts = state.split(QLatin1Char('|'));
    const QString a = parts.value(0);
    const QString b = parts.value(1);
    // An empty text gives an invalid date, which leaves the date editor empty when it is set.
    const QDate from = QDate::fromString(a, Qt::ISODate);
    const QDate to = QDate::fromString(b, Qt::ISODate);

    GVFindWindow* fw = open([&](GVFindWindow* w) -> GVToolBarFilter* {
        if (kind == "varchar")
            return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
        if (kind == "date")
            return new GVToolBarDateFilter(QStringLiteral("1"), QStringLiteral("GV_FLT.DOC_DATE"), w,
                                           QStringLiteral("Data"), QDate(2000, 1, 1), QDate(2000, 1, 2), "f");
        if (kind == "bool")
            return new GVToolBarBoolFilter(QStringLiteral("1"), QStringLiteral("GV_FLT.ACTIVE"), w,
                                           QStringLiteral("Wszystkie"), QStringLiteral("Aktywne"),
                                           QStringLiteral("Nieaktywne"), "f", active);
        if (kind == "double")
            return new GVToolBarDoubleFilter(QStringLiteral("1"), w, "f");
        if (kind == "combodate")
            return new GVToolBarComboDateFilter(QStringLiteral("1"), w, {}, QDate(2000, 1, 1), QDate(2000, 1, 2), "f");
        if (kind == "fromto")
            return new GVToolBarVarcharFromTo(QStringLiteral("1"), w, {}, parts.value(2), QStringLiteral("0"),
                                              QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"), "f");
        return new GVToolBarChooseFromTwo(QStringLiteral("1"), w, {QStringLiteral("Aktywny")},
                                          QStringLiteral("Tak"), QStringLiteral("Nie"), 2, active, "f");
    });
    QVERIFY(fw && m_unit->filter);
    GVToolBarFilter* f = m_unit->filter;
    // Each tool bar has its entry, by name, in the window's tool bar menu.
    QCOMPARE(f->toggleViewAction()->text(), QStringLiteral("Filtr"));
    for (QToolBar* bar : fw->getQtMainWindow()->findChildren<QToolBar*>())
        QVERIFY2(!bar->toggleViewAction()->text().isEmpty(), qPrintable(bar->objectName()));

    if (auto* t = qobject_cast<GVToolBarVarcharFilter*>(f)) {
        // QLineEdit reports a change only when the text differs. The detour over "x" makes the
        // following text a change even when it is empty.
        t->textEdit()->setText(QStringLiteral("x"));
        t->textEdit()->setText(a);
    } else if (auto* t = qobject_cast<GVToolBarDateFilter*>(f)) {
        t->fromEdit()->setDate(from);
        t->toEdit()->setDate(to);
    } else if (auto* t = qobject_cast<GVToolBarBoolFilter*>(f)) {
        t->checkBox()->setCheckState(a == "checked" ? Qt::Checked : a == "unchecked" ? Qt::Unchecked
                                                                                     : Qt::PartiallyChecked);
        // setCheckState() does not emit clicked() as a user's click would, so the condition is
        // rebuilt by an explicit call.
        t->createFilter();
    } else if (auto* t = qobject_cast<GVToolBarDoubleFilter*>(f)) {
        QCOMPARE(t->columnCombo()->currentText(), QStringLiteral("Kwota"));
        // findText() gives -1 for an operator that is not offered; the check below stops the test
        // before that index is used.
        const int op = t->operatorCombo()->findText(a);
        QVERIFY(op >= 0);
        t->operatorCombo()->setCurrentIndex(op);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a user's choice.
        // The test emits it to act like the user.
        emit t->operatorCombo()->activated(op);
        t->amountEdit()->setText(b);
    } else if (auto* t = qobject_cast<GVToolBarComboDateFilter*>(f)) {
        QCOMPARE(t->columnCombo()->count(), 1);
        t->fromEdit()->setDate(from);
        t->toEdit()->setDate(to);
    } else if (auto* t = qobject_cast<GVToolBarVarcharFromTo*>(f)) {
        // The automatic list holds the text columns by label.
        QCOMPARE(t->columnCombo()->count(), 2);
        // Index 1 is "Nazwa", after "Miasto", so the condition is built on GV_FLT.NAME as the
        // expected texts require.
        t->columnCombo()->setCurrentIndex(1);
        emit t->columnCombo()->activated(1);
        t->fromEdit()->setText(a);
        t->toEdit()->setText(b);
    } else if (auto* t = qobject_cast<GVToolBarChooseFromTwo*>(f)) {
        // The filter opens with the second button chosen. The call below counts from 0, while the
        // state counts from 1.
        QVERIFY(t->secondButton()->isChecked());
        t->setProperButtonFilter(a == "1" ? 0 : 1);
    }

    QCOMPARE(f->filter(), condition);
    QVariantList values;
    for (const QString& b : bound)
        values << b;
    QCOMPARE(f->filterValues(), values);
    // The condition is run outside the window, so a wrong condition and a list that fails to apply
    // a right one show up as different failures.
    QCOMPARE(rowsWhere(condition, values), rows);
    // The list applied the same condition when the input changed.
    QCOMPARE(fw->getFindRowsCount(), int(rows.size()));
}

void tst_GVToolBarFilters::statesSurviveReopening_data()
{
    QTest::addColumn<QString>("saveFilters");
    QTest::addColumn<QString>("shownAfterReopening");
    QTest::newRow("restored") << "1" << "brien";
    // With the setting at 0 closing still writes the entries, but the next window starts with an
    // empty text and the first column.
    QTest::newRow("not restored, still written") << "0" << "";
}

// Opens a window, types a text, closes it, looks at what was stored, then opens a second window
// and checks what it took over.
void tst_GVToolBarFilters::statesSurviveReopening()
{
    QFETCH(QString, saveFilters);
    QFETCH(QString, shownAfterReopening);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), saveFilters);
    // An entry left from before could make the check after closing pass although nothing was
    // written.
    GVSettings::removeEntry(QStringLiteral("FLT1:VARCHARFILTER"));
    // With an empty column list the filter offers the text fields by itself: Miasto at index 0 and
    // Nazwa at index 1.
    auto make = [](GVFindWindow* w) -> GVToolBarFilter* {
        return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {}, "f");
    };
    GVFindWindow* fw = open(make);
    auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data());
    QVERIFY(t);
    t->columnCombo()->setCurrentIndex(1);
    t->textEdit()->setText(QStringLiteral("brien"));
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(GVSettings::valueFull(QStringLiteral("/GVCRM/SETTINGS/FLT1:VARCHARFILTER")).toString(),
             QStringLiteral("brien"));
    QCOMPARE(GVSettings::valueFull(QStringLiteral("/GVCRM/SETTINGS/FLT1:VARCHARFILTER_COMBO")).toInt(), 1);

    fw = open(make);
    // The first filter went with its window, so the old pointer must not be used any more.
    t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data());
    QVERIFY(t);
    QCOMPARE(t->textEdit()->text(), shownAfterReopening);
    QCOMPARE(t->columnCombo()->currentIndex(), saveFilters == "1" ? 1 : 0);
    // The restored text is the list's condition as soon as the window opens; unrestored, the first
    // column (Miasto) with an empty text lists the rows that have a city.
    QCOMPARE(fw->getFindRowsCount(), saveFilters == "1" ? 1 : 4);
}

// With restoring switched on but nothing stored, both date filters must start one month either
// side of the working date, not at the dates of 2000 given to their constructors.
void tst_GVToolBarFilters::datesDefaultAroundWorkingDate()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("1"));
    for (const char* key : {"FLTd:DATEFILTER_FROM", "FLTd:DATEFILTER_TO", "FLTc:COMBODATEFILTER_FROM",
                            "FLTc:COMBODATEFILTER_TO"})
        GVSettings::removeEntry(QString::fromLatin1(key));
    GVToolBarDateFilter* date = nullptr;
    GVToolBarComboDateFilter* combo = nullptr;
    open([&](GVFindWindow* w) -> GVToolBarFilter* {
        date = new GVToolBarDateFilter(QStringLiteral("d"), QStringLiteral("GV_FLT.DOC_DATE"), w, QStringLiteral("Data"),
                                       QDate(2000, 1, 1), QDate(2000, 1, 2), "d");
        combo = new GVToolBarComboDateFilter(QStringLiteral("c"), w, {}, QDate(2000, 1, 1), QDate(2000, 1, 2), "c");
        // This filter is added by the factory itself; only the returned one is added by
        // addFilters() and kept in m_unit->filter. Hence the two local pointers.
        w->addFilter(date);
        return combo;
    });
    QVERIFY(date && combo);
    QCOMPARE(date->fromEdit()->date(), QDate(2005, 2, 15));
    QCOMPARE(date->toEdit()->date(), QDate(2005, 4, 15));
    QCOMPARE(combo->fromEdit()->date(), QDate(2005, 2, 15));
    QCOMPARE(combo->toEdit()->date(), QDate(2005, 4, 15));
    // An empty editor is stored as an empty text and read back as the working date.
    date->fromEdit()->setDate(QDate());
    date->saveState();
    // The default "x" tells an entry stored as empty from one that is not there at all.
    QCOMPARE(GVSettings::readEntry(QStringLiteral("FLTd:DATEFILTER_FROM"), QStringLiteral("x")), QString());
    // The emptied date falls back to the working date, 15 March, and not to the default of 15
    // February shown before.
    QCOMPARE(date->filter(), QStringLiteral("(GV_FLT.DOC_DATE>='2005-03-15' AND GV_FLT.DOC_DATE<='2005-04-15')"));
}

void tst_GVToolBarFilters::refreshIsImmediateOrManual_data()
{
    QTest::addColumn<QString>("autoRefresh");
    // The values run against the name of the setting: "0" searches on each change, "1" waits for
    // the refresh action.
    QTest::newRow("immediate") << "0";
    QTest::newRow("manual") << "1";
}

void tst_GVToolBarFilters::refreshIsImmediateOrManual()
{
    QFETCH(QString, autoRefresh);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), autoRefresh);
    GVFindWindow* fw = open([](GVFindWindow* w) -> GVToolBarFilter* {
        return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
    });
    auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data());
    QVERIFY(t);
    // The filter starts with an empty text, which lists the five rows with a name.
    QCOMPARE(fw->getFindRowsCount(), 5);
    QSignalSpy changed(t, &GVToolBarFilter::filterChanged);
    // Text set by the program is not held back for a typing pause, so in immediate mode each of
    // these two calls gives one filterChanged. "ab" is found only in "50% rabat".
    t->textEdit()->setText(QStringLiteral("a"));
    t->textEdit()->setText(QStringLiteral("ab"));
    QAction* manual = fw->getAction(QStringLiteral("refreshFiltersAct"));
    if (autoRefresh == "0") {
        QCOMPARE(changed.count(), 2);
        QCOMPARE(fw->getFindRowsCount(), 1);
        // The refresh action exists only in manual mode.
        QVERIFY(!manual);
    } else {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fw->getFindRowsCount(), 5);
        QVERIFY(manual);
        QCOMPARE(manual->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
        // The action applies the text as it stands now, so one trigger covers both changes.
        manual->trigger();
        QCOMPARE(fw->getFindRowsCount(), 1);
    }
}

void tst_GVToolBarFilters::partialStateComesBackChecked()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("1"));
    auto make = [](GVFindWindow* w) -> GVToolBarFilter* {
        return new GVToolBarBoolFilter(QStringLiteral("b"), QStringLiteral("GV_FLT.ACTIVE"), w, QStringLiteral("W"),
                                       QStringLiteral("A"), QStringLiteral("N"), "b", true);
    };
    GVFindWindow* fw = open(make);
    auto* t = qobject_cast<GVToolBarBoolFilter*>(m_unit->filter.data());
    QVERIFY(t);
    // The box starts checked and goes round with each click: checked (2), unchecked (1), partial
    // (0). The numbers are those of getSelectionNumber().
    t->checkBox()->click();
    QCOMPARE(t->getSelectionNumber(), 1);
    QCOMPARE(t->checkBox()->text(), QStringLiteral("A"));
    t->checkBox()->click();
    QCOMPARE(t->getSelectionNumber(), 0);
    // Partial lists ACTIVE=0, which is rows 2 and 4.
    QCOMPARE(fw->getFindRowsCount(), 2);
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    open(make);
    t = qobject_cast<GVToolBarBoolFilter*>(m_unit->filter.data());
    // The partial state is not restored even with SAVE_FILTERS at 1; the new window shows the
    // checked state and its label.
    QCOMPARE(t->getSelectionNumber(), 2);
    QCOMPARE(t->checkBox()->text(), QStringLiteral("W"));
}

void tst_GVToolBarFilters::clearingEmptiesTheText()
{
    GVFindWindow* fw = open([](GVFindWindow* w) -> GVToolBarFilter* {
        return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
    });
    auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data());
    t->textEdit()->setText(QStringLiteral("brien"));
    QCOMPARE(fw->getFindRowsCount(), 1);
    // Clearing goes back to the empty text and searches at once. That gives five rows, not six, as
    // the row without a name still does not match.
    t->clearFilter();
    QCOMPARE(t->textEdit()->text(), QString());
    QCOMPARE(t->filterValues(), QVariantList{QStringLiteral("%%")});
    QCOMPARE(fw->getFindRowsCount(), 5);
}

void tst_GVToolBarFilters::typedTextIsSearchedAsTyped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    // Whether the filter must turn the text down with a message box; ids is then not looked at.
    QTest::addColumn<bool>("refused");
    const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    QTest::newRow("text: a line feed is kept") << "varchar" << "x\ny" << QStringList{"7"} << false;
    QTest::newRow("text: a blank finds no line feed") << "varchar" << "x y" << QStringList{"8"} << false;
    QTest::newRow("text: NUL is refused") << "varchar" << nul << QStringList() << true;
    // 4000 characters are still searched, though no name matches, and 4001 are refused. Even if
    // each of the 4000 needed a backslash, the pattern would have 8002 characters with its two
    // wildcards, within the VARCHAR(8191) of the condition.
    QTest::newRow("text: at the length limit") << "varchar" << QString(4000, QLatin1Char('x')) << QStringList() << false;
    QTest::newRow("text: over the length limit") << "varchar" << QString(4001, QLatin1Char('x')) << QStringList()
                                                 << true;
    // This letter takes two bytes in UTF-8, so the text comes to 80000 bytes.
    QTest::newRow("text: more than 32 KB") << "varchar" << QString(40000, QChar(0x142)) << QStringList() << true;
    QTest::newRow("range: a line feed is kept") << "fromto" << "x\ny" << QStringList{"7"} << false;
    QTest::newRow("range: NUL is refused") << "fromto" << nul << QStringList() << true;
}

// Typed text reaches the database as typed, or the user is told why it cannot be searched and
// the list stays as it was.
void tst_GVToolBarFilters::typedTextIsSearchedAsTyped()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QFETCH(bool, refused);
    // Two names that differ only in the character between x and y, a line feed or a blank. They
    // are inserted before the window opens, so the list read at the start holds them too.
    QVERIFY(m_db->exec(QStringList() << "INSERT INTO GV_FLT (ID, NAME) VALUES (7, 'x' || ASCII_CHAR(10) || 'y')"
                                     << "INSERT INTO GV_FLT (ID, NAME) VALUES (8, 'x y')"));
    GVFindWindow* fw = open([&](GVFindWindow* w) -> GVToolBarFilter* {
        if (kind == "varchar")
            return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
        return new GVToolBarVarcharFromTo(QStringLiteral("1"), w, {QStringLiteral("Nazwa")});
    });
    QVERIFY(fw && m_unit->filter);
    const QStringList before = listed(fw);
    // Only boxes caused by the typing below are to be counted.
    GVMessageBox::clearHistory();
    if (auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data())) {
        t->textEdit()->setText(text);
        // Typing on does not repeat the box.
        if (refused)
            t->textEdit()->setText(t->textEdit()->text() + QLatin1Char('z'));
    } else if (auto* t = qobject_cast<GVToolBarVarcharFromTo*>(m_unit->filter.data())) {
        // The same text in both bounds narrows the range to names equal to it, so the line feed
        // row is found alone.
        t->fromEdit()->setText(text);
        t->toEdit()->setText(text);
    }
    if (refused) {
        // One box only, although a refused text is set twice: typed on in the one filter, entered
        // in both bounds in the other.
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QVERIFY(!GVMessageBox::last().text.isEmpty());
        QCOMPARE(listed(fw), before);
    } else {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(listed(fw), ids);
    }
}

// The sum under the list covers the rows the typed text selects, its value bound as the list's.
void tst_GVToolBarFilters::sumsFollowTypedText()
{
    // Must come before open(), because addSumToolBar() looks at it while the window is built.
    m_unit->withSums = true;
    GVFindWindow* fw = open([](GVFindWindow* w) -> GVToolBarFilter* {
        return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
    });
    auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data());
    auto* box = fw->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("AMOUNT"));
    QVERIFY(t && box);
    // The empty filter leaves out row 6 and its 50.00: 1500 + 1234567.89 + 100 + 0 + 1234567.80 =
    // 2470735.69.
    QCOMPARE(box->text(), QStringLiteral("2 470 735,69"));
    t->textEdit()->setText(QStringLiteral("50%"));
    QCOMPARE(fw->getFindRowsCount(), 1);
    QCOMPARE(box->text(), QStringLiteral("100,00"));
}

void tst_GVToolBarFilters::typingIsSearchedOncePaused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("autoRefresh");
    QTest::addColumn<QString>("ending"); // "pause", "enter" or "manual" (the refresh action)
    QTest::addColumn<QStringList>("ids");
    // The expected id is 2 in each case, O'Brien, whether found by "bri" or by a range starting at
    // "o'b".
    QTest::newRow("text, pause") << "varchar" << "0" << "pause" << QStringList{"2"};
    QTest::newRow("text, Enter") << "varchar" << "0" << "enter" << QStringList{"2"};
    QTest::newRow("text, refresh action before the pause") << "varchar" << "1" << "manual" << QStringList{"2"};
    QTest::newRow("range, pause") << "fromto" << "0" << "pause" << QStringList{"2"};
    QTest::newRow("range, Enter") << "fromto" << "0" << "enter" << QStringList{"2"};
}

// Keys typed into a filter read the list once, when the typing pauses or Enter is pressed; never
// once per letter. Typing in a test comes faster than any pause.
void tst_GVToolBarFilters::typingIsSearchedOncePaused()
{
    QFETCH(QString, kind);
    QFETCH(QString, autoRefresh);
    QFETCH(QString, ending);
    QFETCH(QStringList, ids);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:FILTERS_AUTOREFRESH"), autoRefresh);
    GVFindWindow* fw = open([&](GVFindWindow* w) -> GVToolBarFilter* {
        if (kind == "varchar")
            return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
        return new GVToolBarVarcharFromTo(QStringLiteral("1"), w, {QStringLiteral("Nazwa")});
    });
    QVERIFY(fw && m_unit->filter);
    fw->getQtMainWindow()->show();
    QLineEdit* edit = nullptr;
    QString keys = QStringLiteral("bri");
    if (auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data())) {
        edit = t->textEdit();
    } else if (auto* t = qobject_cast<GVToolBarVarcharFromTo*>(m_unit->filter.data())) {
        // From "o'b" on: only O'Brien.
        edit = t->fromEdit();
        keys = QStringLiteral("o'b");
    }
    QVERIFY(edit);
    // The spy starts after the window has opened, so the first reading of the list is not counted.
    QSignalSpy reads(fw->getSelector(), &GVXDataTable::refreshed);

    QTest::keyClicks(edit, keys);
    // Three keys have been sent and the list has not been read yet; the search is still waiting
    // for the pause.
    QCOMPARE(reads.count(), 0);
    if (ending == "enter") {
        // Enter searches without waiting, so the count is right as soon as the key has been
        // handled.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(reads.count(), 1);
    } else if (ending == "manual") {
        QAction* manual = fw->getAction(QStringLiteral("refreshFiltersAct"));
        QVERIFY(manual);
        manual->trigger();
        QCOMPARE(reads.count(), 1);
    } else {
        // Runs the event loop until the pause has ended and the list is read, instead of relying
        // on a fixed delay.
        QTRY_COMPARE(reads.count(), 1);
    }
    QCOMPARE(listed(fw), ids);
    // Nothing is left waiting to read the list once more.
    QTest::qWait(2 * GVToolBarFilter::TypingPauseMs);
    // Twice the pause has gone by. If Enter or the refresh action had left the waiting search
    // running, the count would now be 2.
    QCOMPARE(reads.count(), 1);
    QCOMPARE(listed(fw), ids);
}

void tst_GVToolBarFilters::refusedTextIsNeverStored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("storedBefore"); // the refused text is already in the settings
    QTest::newRow("text") << "varchar" << false;
    QTest::newRow("range") << "fromto" << false;
    QTest::newRow("text stored by an earlier version") << "varchar" << true;
}

// A text the filter refused ("Uwaga") is not kept for the next opening of the list, which would
// show every row and the box again; the text the list was searched for is kept instead.
void tst_GVToolBarFilters::refusedTextIsNeverStored()
{
    QFETCH(QString, kind);
    QFETCH(bool, storedBefore);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SAVE_FILTERS"), QStringLiteral("1"));
    // The NUL character at the end is what makes the filter refuse the text.
    const QString refused = QStringLiteral("bri") + QChar(0);
    // The range filter stores its two bounds under separate keys; the test follows the lower one.
    const QString fromKey = kind == "varchar" ? QStringLiteral("FLT1:VARCHARFILTER") : QStringLiteral("FLT1:VARCHARFROM");
    GVSettings::removeEntry(fromKey);
    GVSettings::removeEntry(QStringLiteral("FLT1:VARCHARTO"));
    // Puts the refused text in the settings before the first window opens, so that opening has to
    // cope with it.
    if (storedBefore)
        GVSettings::writeEntry(fromKey, refused);
    auto make = [&](GVFindWindow* w) -> GVToolBarFilter* {
        if (kind == "varchar")
            return new GVToolBarVarcharFilter(QStringLiteral("1"), w, {QStringLiteral("Nazwa")}, "f");
        return new GVToolBarVarcharFromTo(QStringLiteral("1"), w, {QStringLiteral("Nazwa")});
    };
    // Looks the editor up at each call, because m_unit->filter points to another filter once the
    // window has been reopened.
    const auto edit = [&]() -> QLineEdit* {
        if (auto* t = qobject_cast<GVToolBarVarcharFilter*>(m_unit->filter.data()))
            return t->textEdit();
        if (auto* t = qobject_cast<GVToolBarVarcharFromTo*>(m_unit->filter.data()))
            return t->fromEdit();
        return nullptr;
    };
    const QString searched = kind == "varchar" ? QStringLiteral("bri") : QStringLiteral("o'b");
    GVFindWindow* fw = open(make);
    QVERIFY(fw && edit());
    // Opening must not raise a box, even when the stored text is one the filter refuses.
    QVERIFY(GVMessageBox::history().isEmpty());
    if (!storedBefore) {
        edit()->setText(searched);
        // This search succeeds first, so there is an accepted text to fall back on when the next
        // one is refused.
        QCOMPARE(listed(fw), QStringList{"2"});
        edit()->setText(refused);
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    }
    fw->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Holds in both cases: the refused text is not written on closing, and one that was stored
    // before is gone.
    QVERIFY(!GVSettings::readEntry(fromKey).contains(QChar(0)));

    GVMessageBox::clearHistory();
    fw = open(make);
    QVERIFY(fw && edit());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // With nothing searched before, the editor comes back empty; otherwise it shows the last text
    // the list was searched for.
    QCOMPARE(edit()->text(), storedBefore ? QString() : searched);
    // An empty text lists the five rows with a name, while the kept text lists only O'Brien.
    const QStringList shown = storedBefore ? QStringList{"1", "2", "3", "4", "5"} : QStringList{"2"};
    QCOMPARE(listed(fw), shown);
}

// The moc file is included after this because classes with Q_OBJECT are declared in this source
// file and not in a header; without it their meta-object code would be missing at link time.
GV_TEST_MAIN(tst_GVToolBarFilters)
#include "tst_gvtoolbarfilters.moc"
