/*
 * Exercises the record list against a real database table: reading in blocks, sorting by the
 * database, selecting by id, hiding rows, and painting cells, grid and row numbers. For each test
 * init() creates the table and its field description, fill() or a block of SQL adds rows, and
 * makeTable() builds a list whose columns 0, 1 and 2 are id, name and amount. A list shows nothing
 * until refresh() or a sort reads it. The painting tests render the list twice, once by its own
 * code and once by Qt's, and count the pixels that differ.
 */
#include "gvdbfielddate.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldid.h"
#include "gvdbfieldtime.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QFontInfo>
#include <QImage>
#include <QProxyStyle>

namespace {
// The application's style, counting the items it paints itself.
class CountingStyle : public QProxyStyle
{
public:
    // Counts and then forwards, so the picture stays the same as without the counter. A cell that
    // a delegate paints by itself never gets here.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            ++items;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // A header asks for this size when it measures a section, so the counter tells whether row
    // numbers were measured or a known width was used again.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_HeaderSection)
            ++sections;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    // Mutable because the overridden style methods are const. Tests set the counters to 0 just
    // before the stretch they want to measure.
    mutable int items = 0;
    mutable int sections = 0;
};
} // namespace

// The record list over a real select cursor: fetching, database sorting, amounts, hidden rows.
class tst_GVXDataTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void amountText_data();
    void amountText();
    void fetchesInBlocks();
    void fetchAllLoadsTheWholeResult();
    void selectRecordFetchesUntilFound_data();
    void selectRecordFetchesUntilFound();
    void selectLoadedRecordReadsNoFurther_data();
    void selectLoadedRecordReadsNoFurther();
    void sortByHeader_data();
    void sortByHeader();
    void readAgainInPlace_data();
    void readAgainInPlace();
    void textsShowAsStored();
    void datesAndTimesShowAsWritten();
    void currentRecordHasQualifiedNames();
    void hiddenRowsAndColumnWidths();
    void paintsCellsAsTheStyle_data();
    void paintsCellsAsTheStyle();
    void rowNumbersMeasuredOnce();
    void gridAsTheTableView_data();
    void gridAsTheTableView();

private:
    void fill(const QStringList& names, const QList<QVariant>& amounts);
    // 700 rows named r1000.., then one named name: its id.
    int fillAfterMany(const QString& name);
    GVXDataTable* makeTable();

    GVTestDatabase* m_db = nullptr;
    GVDbTable* m_table = nullptr;
};

void tst_GVXDataTable::init()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The trigger fills in an id from the generator when an insert gives none. The inserts in this
    // file rely on it: they name only NAME and AMOUNT, and later rows get higher ids.
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE GV_DTTEST (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                          "AMOUNT NUMERIC(15,2), VERSION NUMERIC(15,2) DEFAULT 0)")
        << QStringLiteral("CREATE GENERATOR GV_DTTEST_gen")
        << QStringLiteral("CREATE TRIGGER GV_DTTEST_BI FOR GV_DTTEST BEFORE INSERT POSITION 0 AS BEGIN "
                          "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_DTTEST_gen, 1); END")));
    m_table = new GVDbTable(QStringLiteral("GV_DTTEST"), QStringLiteral("Test"));
    GVDbField* id = new GVDbFieldId;
    GVDbField* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100);
    GVDbField* amount = new GVDbFieldDouble(QStringLiteral("AMOUNT"), QStringLiteral("Kwota"));
    for (GVDbField* f : {id, name, amount}) {
        f->setShowFind(1);
        m_table->addField(f);
    }
}

void tst_GVXDataTable::cleanup()
{
    // The lists made by the tests are locals held by smart pointers, so they are gone before the
    // table description their cursors point to is deleted here.
    delete m_table;
    m_table = nullptr;
    delete m_db;
    m_db = nullptr;
}

int tst_GVXDataTable::fillAfterMany(const QString& name)
{
    // Adding 1000 keeps every number at four digits, r1000 to r1699, so sorting as text gives the
    // same order as sorting by number.
    if (!m_db->exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 700) DO BEGIN "
            "INSERT INTO GV_DTTEST (NAME, AMOUNT) VALUES ('r' || (1000 + :i), :i); i = i + 1; END END")))
        return -1;
    // The named row is inserted last and so takes the highest generated id, which MAX(ID) then
    // returns. A failed block gives -1 instead, which the callers catch with their id > 0 check.
    fill(QStringList{name}, QList<QVariant>{1.0});
    return GVTestDatabase::scalar(QStringLiteral("SELECT MAX(ID) FROM GV_DTTEST")).toInt();
}

void tst_GVXDataTable::fill(const QStringList& names, const QList<QVariant>& amounts)
{
    for (int i = 0; i < names.size(); ++i) {
        QSqlQuery q;
        // Values are bound rather than pasted into the SQL, so quotes, percent signs and
        // backslashes in the names arrive unchanged. The query names no connection and therefore
        // uses Qt's default one.
        q.prepare(QStringLiteral("INSERT INTO GV_DTTEST (NAME, AMOUNT) VALUES (?, ?)"));
        q.addBindValue(names.at(i));
        // The amounts list may be shorter than the names, even empty; rows without an amount get
        // 0.0.
        q.addBindValue(i < amounts.size() ? amounts.at(i) : QVariant(0.0));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

GVXDataTable* tst_GVXDataTable::makeTable()
{
    auto* t = new GVXDataTable;
    t->setSqlCursor(new GVSqlSelectCursor(m_table), false, true);
    // Tests address these columns by position, so changing the order here breaks their 0, 1 and 2.
    // The widths matter too: they add up to 250 pixels, which the scrolled grid test has to exceed
    // its window with.
    t->addColumn(QStringLiteral("GV_DTTEST.ID"), QStringLiteral("Id"), 40);
    t->addColumn(QStringLiteral("GV_DTTEST.NAME"), QStringLiteral("Nazwa"), 120);
    t->addColumn(QStringLiteral("GV_DTTEST.AMOUNT"), QStringLiteral("Kwota"), 90);
    t->resize(400, 300);
    // The tester is a child of the list and watches its model for as long as the list lives. A
    // breach of the model rules, such as wrong insert or remove signals, fails the running test.
    new QAbstractItemModelTester(t->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, t);
    return t;
}

void tst_GVXDataTable::amountText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("hundred") << 100.0 << "100,00";
    QTest::newRow("thousands") << 1234.5 << "1 234,50";
    // Thousands are set apart by spaces and the decimals follow a comma, always two of them.
    QTest::newRow("negative millions") << -1234567.0 << "-1 234 567,00";
    QTest::newRow("negative hundred") << -100.0 << "-100,00";
    QTest::newRow("rounded") << 1234567.891 << "1 234 567,89";
    QTest::newRow("zero") << 0.0 << "0,00";
    // With exactly six digits a group ends right behind the minus sign, where no space may appear.
    QTest::newRow("negative six digits") << -123456.0 << "-123 456,00";
}

void tst_GVXDataTable::amountText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(GVXDataTable::amountText(value), text);
}

void tst_GVXDataTable::fetchesInBlocks()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 1000) DO BEGIN "
        "INSERT INTO GV_DTTEST (NAME, AMOUNT) VALUES ('r' || :i, :i); i = i + 1; END END")));
    QScopedPointer<GVXDataTable> t(makeTable());
    t->refresh();
    // The first rows come without reading the whole table.
    QCOMPARE(t->numRows(), GVXDataTableModel::FetchBlock);
    QVERIFY(t->model()->canFetchMore(QModelIndex()));
    t->show();
    // Scrolling to the end is what makes the view ask its model for more rows; the test does not
    // call fetchMore() until after this has been checked.
    t->scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(t->numRows() > GVXDataTableModel::FetchBlock);
    // Reading on until the model reports the end must give exactly 1000, so no row is lost or
    // doubled where two blocks meet.
    while (t->model()->canFetchMore(QModelIndex()))
        t->model()->fetchMore(QModelIndex());
    QCOMPARE(t->numRows(), 1000);
}

void tst_GVXDataTable::fetchAllLoadsTheWholeResult()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 300) DO BEGIN "
        "INSERT INTO GV_DTTEST (NAME, AMOUNT) VALUES ('r' || :i, :i); i = i + 1; END END")));
    QScopedPointer<GVXDataTable> t(makeTable());
    t->setFetchAll(true);
    // The amounts run from 0 to 299, so the filter keeps 0 to 289: 290 rows, all loaded by the
    // single refresh().
    t->setFilter(QStringLiteral("GV_DTTEST.AMOUNT < 290"));
    t->refresh();
    QCOMPARE(t->numRows(), 290);
    QVERIFY(!t->model()->canFetchMore(QModelIndex()));
}

void tst_GVXDataTable::selectRecordFetchesUntilFound_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    // "zzz" sorts after r1000 to r1699 and lands in row 700, counted from 0; "aaa" sorts before
    // them all and lands in row 0.
    QTest::newRow("sorts beyond the first block") << "zzz" << 700;
    QTest::newRow("sorts first") << "aaa" << 0;
}

// A record sorting beyond the first block is found by its id field, not by a guessed row.
void tst_GVXDataTable::selectRecordFetchesUntilFound()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    const int id = fillAfterMany(name);
    QVERIFY(id > 0);
    QScopedPointer<GVXDataTable> t(makeTable());
    // Sorting reads the list by itself, so no refresh() is needed before rows are counted.
    t->sortColumn(1, true);
    QCOMPARE(t->numRows(), GVXDataTableModel::FetchBlock);
    QVERIFY(t->selectRecord(QStringLiteral("GV_DTTEST.ID"), id));
    QCOMPARE(t->currentRecord()->value(QStringLiteral("GV_DTTEST.ID")).toInt(), id);
    QCOMPARE(t->currentRecord()->value(QStringLiteral("GV_DTTEST.NAME")).toString(), name);
    QCOMPARE(t->currentRow(), row);
    // An id that is not in the result leaves the selection alone and loads the rest.
    QVERIFY(!t->selectRecord(QStringLiteral("GV_DTTEST.ID"), -7));
    // Looking for a missing id reads to the end: 700 numbered rows and the named one make 701.
    QCOMPARE(t->numRows(), 701);
    // A field that the result does not have gives false as well, and the record found earlier
    // stays current.
    QVERIFY(!t->selectRecord(QStringLiteral("GV_DTTEST.NOPE"), id));
    QCOMPARE(t->currentRecord()->value(QStringLiteral("GV_DTTEST.ID")).toInt(), id);
}

void tst_GVXDataTable::selectLoadedRecordReadsNoFurther_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::newRow("among the loaded rows") << "aaa" << 0;
    // -1 means that the record is not to be found; the test derives the expected return value from
    // row >= 0.
    QTest::newRow("beyond the loaded rows") << "zzz" << -1;
}

// Only the loaded rows are searched: a record further down is not selected, the selection stays
// where it was, and not one more row is read.
void tst_GVXDataTable::selectLoadedRecordReadsNoFurther()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    const int id = fillAfterMany(name);
    QVERIFY(id > 0);
    QScopedPointer<GVXDataTable> t(makeTable());
    t->sortColumn(1, true);
    // Row 5 is neither the target nor the default, so both a wrongly moved and a wrongly cleared
    // selection would show.
    t->selectRow(5);
    const int before = t->currentRecord()->value(QStringLiteral("GV_DTTEST.ID")).toInt();
    QCOMPARE(t->selectLoadedRecord(QStringLiteral("GV_DTTEST.ID"), id), row >= 0);
    QCOMPARE(t->numRows(), GVXDataTableModel::FetchBlock);
    QCOMPARE(t->currentRow(), row >= 0 ? row : 5);
    QCOMPARE(t->currentRecord()->value(QStringLiteral("GV_DTTEST.ID")).toInt(), row >= 0 ? id : before);
    QVERIFY(!t->selectLoadedRecord(QStringLiteral("GV_DTTEST.ID"), -7));
    QVERIFY(!t->selectLoadedRecord(QStringLiteral("GV_DTTEST.NOPE"), id));
    QCOMPARE(t->numRows(), GVXDataTableModel::FetchBlock);
}

void tst_GVXDataTable::sortByHeader_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected");  // column texts, top to bottom
    // The database sorts by Polish rules without regard to case: "ąbc" follows "Ala", "łódź"
    // follows "Lody" and "Żaba" comes last. Sorting by character code would put the accented
    // letters after all the plain ones.
    QTest::newRow("name ascending, Polish order")
        << 1 << 1 << QStringList{"100% racji", "Ala", "ąbc", "Lody", "łódź", "O'Brien", "Żaba"};
    QTest::newRow("name descending on second click")
        << 1 << 2 << QStringList{"Żaba", "O'Brien", "łódź", "Lody", "ąbc", "Ala", "100% racji"};
    // Sorted as text, 1000 would come before 2 and 20.
    QTest::newRow("amounts by value, not as text")
        << 2 << 1 << QStringList{"-5.5", "2", "10", "20", "100", "1000", "1234.5"};
}

void tst_GVXDataTable::sortByHeader()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);
    fill({"Żaba", "Ala", "ąbc", "O'Brien", "łódź", "Lody", "100% racji"},
         {100.0, 2.0, 1234.5, -5.5, 10.0, 20.0, 1000.0});
    QScopedPointer<GVXDataTable> t(makeTable());
    // Every generated id is above 0, so this filter removes no row. It is there to be looked for
    // in the query after the sort.
    t->setFilter(QStringLiteral("GV_DTTEST.ID > 0"));
    t->refresh();
    // The spy starts after the first read, so it counts one signal for each click. qOverload picks
    // the signal by its argument, as the name has other overloads in the view classes.
    QSignalSpy current(t.data(), qOverload<QSqlRecord*>(&GVXDataTable::currentChanged));
    // Emitting sectionClicked() plays the user's click. The second one on the same column turns
    // the order round.
    for (int i = 0; i < clicks; ++i)
        t->horizontalHeader()->sectionClicked(column);
    QCOMPARE(current.count(), clicks);
    QStringList got;
    for (int r = 0; r < t->numRows(); ++r)
        got << t->text(r, column);
    // text() gives the raw amount, not the formatted one, so it converts back to a number. Writing
    // it out again removes any trailing zeros before the comparison.
    if (column == 2)
        for (QString& s : got)
            s = QString::number(s.toDouble());
    QCOMPARE(got, expected);
    // The filter stays in force through the sort.
    QCOMPARE(t->filter(), QStringLiteral("GV_DTTEST.ID > 0"));
    QVERIFY(t->sqlCursor()->lastQuery().contains(QStringLiteral("GV_DTTEST.ID > 0")));
    QCOMPARE(t->horizontalHeader()->sortIndicatorSection(), column);
}

void tst_GVXDataTable::readAgainInPlace_data()
{
    QTest::addColumn<QString>("first");     // the filters of the two lists
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("descending");   // the second list sorted the other way
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("chosen");    // the record chosen afterwards; empty for none
    const QString all;
    // The amounts are 1 to 5 for a to e, so this keeps a and b, while the filter "> 100" further
    // down keeps none.
    const QString two = QStringLiteral("GV_DTTEST.AMOUNT < 3");
    QTest::newRow("sorted the other way") << all << all << true << QStringList{"e", "d", "c", "b", "a"} << QString();
    QTest::newRow("fewer rows") << all << two << false << QStringList{"a", "b"} << QString();
    QTest::newRow("more rows") << two << all << false << QStringList{"a", "b", "c", "d", "e"} << QString();
    QTest::newRow("no rows") << all << QStringLiteral("GV_DTTEST.AMOUNT > 100") << false << QStringList() << QString();
    QTest::newRow("the same list") << all << all << false << QStringList{"a", "b", "c", "d", "e"} << QStringLiteral("b");
}

// A list read again shows the new rows where the old ones were: as many rows as the new result
// has, each with its own values, the rows the two lists share not made anew (the row header
// keeps its sections when the count stays), the choice gone unless the list is the same, and the
// current record told as it was when the old rows were dropped.
void tst_GVXDataTable::readAgainInPlace()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    QFETCH(QString, chosen);
    fill({"a", "b", "c", "d", "e"}, {1.0, 2.0, 3.0, 4.0, 5.0});
    QScopedPointer<GVXDataTable> t(makeTable());
    t->setFilter(first);
    t->sortColumn(1, true);
    const int before = t->numRows();
    // Sorted by name, row 1 is "b" under both starting filters.
    t->selectRow(1);
    QCOMPARE(t->currentRecord()->value(QStringLiteral("GV_DTTEST.NAME")).toString(), QStringLiteral("b"));
    // Both spies are created after the selection, so they record just the effects of the second
    // read.
    QSignalSpy current(t.data(), qOverload<QSqlRecord*>(&GVXDataTable::currentChanged));
    QSignalSpy sections(t->verticalHeader(), &QHeaderView::sectionCountChanged);
    t->setFilter(second);
    // Only one of the two calls is made: sortColumn() also reads the list, and a second read would
    // add signals to the counts below.
    if (descending)
        t->sortColumn(1, false);
    else
        t->refresh();
    QStringList got;
    for (int r = 0; r < t->numRows(); ++r)
        got << t->text(r, 1);
    QCOMPARE(got, expected);
    QCOMPARE(t->verticalHeader()->count(), int(expected.size()));
    // From five rows to five the header must stay silent; from five to two, or from two to five,
    // it must report the change.
    QCOMPARE(sections.isEmpty(), before == expected.size());
    QSqlRecord* record = t->currentRecord();
    // Without a choice currentRecord() is null, which is turned into an empty text to match the
    // data column.
    QCOMPARE(record ? record->value(QStringLiteral("GV_DTTEST.NAME")).toString() : QString(), chosen);
    QCOMPARE(t->selectionModel()->selectedRows().size(), chosen.isEmpty() ? 0 : 1);
    // Gone with the old rows, then chosen again in the same list.
    QCOMPARE(current.size(), chosen.isEmpty() ? 1 : 2);
    // The first signal carries a null record, so listeners can let go of the old pointer before a
    // new one is given out.
    QCOMPARE(current.first().first().value<QSqlRecord*>(), nullptr);
}

void tst_GVXDataTable::textsShowAsStored()
{
    // These names hold characters with a meaning in SQL text or LIKE patterns, and Polish letters;
    // all must come back exactly as stored.
    const QStringList names = {"O'Brien", "50% rabatu", "Źdźbło żółte", "a_b\\c"};
    fill(names, {1.0, 2.0, 3.0, 4.0});
    QScopedPointer<GVXDataTable> t(makeTable());
    t->refresh();
    QStringList got;
    for (int r = 0; r < t->numRows(); ++r)
        got << t->model()->index(r, 1).data().toString();
    QCOMPARE(got, names);
    // The display role gives the amount as amountText() writes it, with a comma.
    QCOMPARE(t->model()->index(0, 2).data().toString(), QStringLiteral("1,00"));
    // The mask leaves out any vertical alignment flags that come with the value.
    QCOMPARE(t->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
}

void tst_GVXDataTable::datesAndTimesShowAsWritten()
{
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("CREATE TABLE GV_DTWHEN (ID INTEGER NOT NULL PRIMARY KEY, D DATE, T TIME)")
        << QStringLiteral("INSERT INTO GV_DTWHEN VALUES (1, '2026-06-01', '09:15:00')")
        << QStringLiteral("INSERT INTO GV_DTWHEN VALUES (2, NULL, NULL)")));
    // Declared before the list, so the list and its cursor are destroyed first.
    GVDbTable when(QStringLiteral("GV_DTWHEN"), QStringLiteral("Kiedy"));
    // The casts give the braced list one element type; pointers to three different classes would
    // not compile here.
    for (GVDbField* f : {static_cast<GVDbField*>(new GVDbFieldId),
                         static_cast<GVDbField*>(new GVDbFieldDate(QStringLiteral("D"), QStringLiteral("Data"))),
                         static_cast<GVDbField*>(new GVDbFieldTime(QStringLiteral("T"), QStringLiteral("Czas")))}) {
        f->setShowFind(1);
        when.addField(f);
    }
    GVXDataTable t;
    t.setSqlCursor(new GVSqlSelectCursor(&when), false, true);
    t.addColumn(QStringLiteral("GV_DTWHEN.ID"), QStringLiteral("Id"), 40);
    t.addColumn(QStringLiteral("GV_DTWHEN.D"), QStringLiteral("Data"), 90);
    t.addColumn(QStringLiteral("GV_DTWHEN.T"), QStringLiteral("Czas"), 90);
    t.refresh();
    QCOMPARE(t.numRows(), 2);
    // No milliseconds after the time of day; empty values stay empty.
    QCOMPARE(t.model()->index(0, 1).data().toString(), QStringLiteral("2026-06-01"));
    QCOMPARE(t.model()->index(0, 2).data().toString(), QStringLiteral("09:15:00"));
    QCOMPARE(t.model()->index(1, 2).data().toString(), QString());
}

void tst_GVXDataTable::currentRecordHasQualifiedNames()
{
    fill({"pierwszy", "drugi"}, {1.0, 2.0});
    QScopedPointer<GVXDataTable> t(makeTable());
    t->refresh();
    // A read alone selects nothing, so there is no current record until a row is chosen.
    QVERIFY(!t->currentRecord());
    QSignalSpy spy(t.data(), qOverload<QSqlRecord*>(&GVXDataTable::currentChanged));
    t->selectRow(1);
    QCOMPARE(spy.count(), 1);
    QSqlRecord* rec = t->currentRecord();
    QVERIFY(rec);
    // Record fields are looked up as table and column name joined by a dot.
    QCOMPARE(rec->value(QStringLiteral("GV_DTTEST.NAME")).toString(), QStringLiteral("drugi"));
    QCOMPARE(rec->value(QStringLiteral("GV_DTTEST.AMOUNT")).toDouble(), 2.0);
}

void tst_GVXDataTable::hiddenRowsAndColumnWidths()
{
    fill({"a", "b", "c", "d", "e"}, {});
    QScopedPointer<GVXDataTable> t(makeTable());
    // Hidden before the first read, the column must still be hidden after two of them.
    t->hideColumn(2);
    t->refresh();
    t->hideRow(3);
    // Hiding the same row twice counts once.
    t->hideRow(3);
    QCOMPARE(t->hidCnt(), 1);
    QVERIFY(t->isRowHidden(3));
    t->refresh();
    // Asks the base class directly, so the row must be hidden in the view itself after the new
    // read and not only noted in the list's own count.
    QVERIFY(t->QTableView::isRowHidden(3));
    QCOMPARE(t->columnWidth(1), 120);
    QVERIFY(t->isColumnHidden(2));
    // Showing a row that was not hidden must leave the count alone.
    t->showRow(1);
    QCOMPARE(t->hidCnt(), 1);
    t->showRow(3);
    QCOMPARE(t->hidCnt(), 0);
    QCOMPARE(t->numRows(), 5);
}

void tst_GVXDataTable::gridAsTheTableView_data()
{
    QTest::addColumn<bool>("hide");        // a row and a column hidden, a row chosen
    QTest::addColumn<bool>("scrolled");    // a small window scrolled across and down
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("plain") << false << false << false;
    QTest::newRow("hidden row and column, a row chosen") << true << false << false;
    QTest::newRow("scrolled") << false << true << false;
    QTest::newRow("right to left, scrolled") << true << true << true;
}

// The list draws its solid grid itself: the same lines, pixel for pixel, as the table view's.
void tst_GVXDataTable::gridAsTheTableView()
{
    QFETCH(bool, hide);
    QFETCH(bool, scrolled);
    QFETCH(bool, rightToLeft);
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Nazwa %1").arg(i);
    fill(names, {});
    std::unique_ptr<GVXDataTable> t(makeTable());
    QCOMPARE(t->gridStyle(), Qt::SolidLine);
    if (rightToLeft)
        t->setLayoutDirection(Qt::RightToLeft);
    t->refresh();
    if (hide) {
        t->hideRow(2);
        t->hideColumn(1);
        t->selectRow(4);
    }
    // The small window is narrower than the 250 pixels of columns and lower than the 40 rows, so
    // it can scroll both ways.
    t->resize(scrolled ? QSize(150, 120) : QSize(400, 300));
    t->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.get()));
    if (scrolled) {
        t->verticalScrollBar()->setValue(5);
        t->horizontalScrollBar()->setValue(30);
    }
    // A focus frame in the picture would have nothing to do with the grid.
    t->clearFocus();
    const auto shot = [&] {
        // A white background gives pixels that nobody paints the same value in both pictures.
        QImage image(t->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        t->viewport()->render(&image);
        return image;
    };
    const QImage own = shot();
    // The qualified call goes past the list's own setGridStyle(), so from here on the base class
    // draws the lines. gridStyle() must answer SolidLine in both states.
    t->QTableView::setGridStyle(Qt::SolidLine); // the table view's own grid
    const QImage view = shot();
    QCOMPARE(t->gridStyle(), Qt::SolidLine);
    int differ = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            differ += view.pixel(x, y) != own.pixel(x, y);
    QCOMPARE(differ, 0);
    // Other grids and none are the table view's.
    t->setGridStyle(Qt::DashLine);
    QCOMPARE(t->QTableView::gridStyle(), Qt::DashLine);
    t->setShowGrid(false);
    t->setGridStyle(Qt::SolidLine);
    // With the grid switched off, choosing the solid style again must not bring the lines back.
    QVERIFY(shot() != own);
}

GV_TEST_MAIN(tst_GVXDataTable)
#include "tst_gvxdatatable.moc"

void tst_GVXDataTable::paintsCellsAsTheStyle_data()
{
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<bool>("enabled");
    // -1 leaves the list without a selected row.
    QTest::newRow("no selection") << -1 << true;
    QTest::newRow("row selected") << 1 << true;
    QTest::newRow("disabled") << 2 << false;
}

// The list's own cell painting (laid-out texts kept between paints) draws what the style's item
// painting draws: texts short and elided, amounts to the right, selected rows, a disabled list.
// None of the cells is left to the style.
void tst_GVXDataTable::paintsCellsAsTheStyle()
{
    QFETCH(int, selectedRow);
    QFETCH(bool, enabled);
    // A short name, one too long for 120 pixels, one with an ampersand and a null text, next to
    // amounts that are positive, negative and zero.
    fill({QStringLiteral("Ala"), QStringLiteral("Zakład Usług Różnych \"Pod Lipą\" spółka z ograniczoną odpowiedzialnością"),
          QStringLiteral("O'Brien & syn"), QString()},
         {1234.5, -99.99, 0.0, 1234567.0});
    std::unique_ptr<GVXDataTable> t(makeTable());
    auto* counting = new CountingStyle; // the view's style is not owned by it
    counting->setParent(t.get());
    t->setStyle(counting);
    t->refresh();
    t->setEnabled(enabled);
    if (selectedRow >= 0)
        t->selectRow(selectedRow);
    t->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.get()));
    t->clearFocus(); // the focus frame is the style's too
    const auto shot = [&] {
        t->viewport()->update();
        QImage image(t->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        t->viewport()->render(&image);
        return image;
    };
    // Showing the window may already have painted cells, so counting starts here.
    counting->items = 0;
    const QImage own = shot();
    // The name too long for its column is elided as the style does it, too.
    QCOMPARE(counting->items, 0);
    const QImage again = shot(); // from the kept texts
    // A view does not own its delegate, so the list's own one survives the exchange. It is put
    // back before the local delegate goes out of scope.
    QAbstractItemDelegate* ownDelegate = t->itemDelegate();
    QStyledItemDelegate styled;
    t->setItemDelegate(&styled);
    counting->items = 0;
    const QImage style = shot();
    // Four rows of three columns, each painted once by the style. This also shows that the counter
    // works and that the 0 above means something.
    QCOMPARE(counting->items, 12);
    t->setItemDelegate(ownDelegate);
    QCOMPARE(again, own);
    int differ = 0;
    for (int y = 0; y < style.height(); ++y)
        for (int x = 0; x < style.width(); ++x)
            differ += style.pixel(x, y) != own.pixel(x, y);
    QCOMPARE(differ, 0);
}

// The row numbers' width is worked out after every read of a list. A number measured once is
// not measured again, neither by the same list read again (as after each save in an edit window)
// nor by another list in the same style and font; each header is as wide as the table view's own
// would be in its font.
void tst_GVXDataTable::rowNumbersMeasuredOnce()
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("N%1").arg(i);
    fill(names, {});
    std::unique_ptr<GVXDataTable> t(makeTable());
    auto* counting = new CountingStyle;
    counting->setParent(t.get());
    std::unique_ptr<GVXDataTable> other(makeTable());
    std::unique_ptr<GVXDataTable> larger(makeTable());
    // All three headers share one style object, a child of the first list. The other two lists are
    // declared later and thus destroyed before it.
    for (GVXDataTable* x : {t.get(), other.get(), larger.get()})
        x->verticalHeader()->setStyle(counting);
    QFont font = larger->verticalHeader()->font();
    // QFontInfo gives the size in pixels even when the font was set in points, where
    // QFont::pixelSize() would return -1.
    font.setPixelSize(QFontInfo(font).pixelSize() * 2);
    larger->verticalHeader()->setFont(font);
    // A bare header with the same style, font and model gives the width to compare with. It
    // measures through the counting style as well, so it may be called only after the last check
    // of the counter.
    const auto plainWidth = [&](GVXDataTable* x) {
        QHeaderView plain(Qt::Vertical);
        plain.setStyle(counting);
        plain.setFont(x->verticalHeader()->font());
        plain.setModel(x->model());
        return plain.sizeHint().width();
    };

    t->refresh();
    QCOMPARE(t->numRows(), GVXDataTableModel::FetchBlock);
    const int width = t->verticalHeader()->sizeHint().width();
    QVERIFY(counting->sections > 0);

    // Neither the second read of this list nor the first read of another one may measure a section
    // from here on.
    counting->sections = 0;
    t->refresh();
    QCOMPARE(t->verticalHeader()->sizeHint().width(), width);
    other->refresh();
    QCOMPARE(other->verticalHeader()->sizeHint().width(), width);
    QCOMPARE(counting->sections, 0);

    larger->refresh();
    const int largerWidth = larger->verticalHeader()->sizeHint().width();
    // The counter was still 0 before this list was read, so these measurements come from its
    // larger font.
    QVERIFY(counting->sections > 0);
    QVERIFY(largerWidth > width);
    QCOMPARE(width, plainWidth(t.get()));
    QCOMPARE(largerWidth, plainWidth(larger.get()));
}
