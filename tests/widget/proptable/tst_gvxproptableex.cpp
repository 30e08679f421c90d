/*
 * Checks the extended property table and its variant that keeps a blank last row, on lines that
 * refer to a city and a country and so show text from other tables. makeTable() builds either kind
 * for a document, fillDoc() supplies three lines with awkward values, and showSpecialTable() adds
 * cells with their own editors. Tests change cells, save, and compare what the database then
 * holds, either with the table alone or inside a transaction, the way a record's save does it.
 * Texts set through GVXTableBase bypass the table's own setText(), which refills referenced texts.
 * The cities, countries and units are shared by the tests; init() drops the table and the
 * messages.
 */
#include "exfixture.h"
#include "gvappwindow.h"
#include "gvdatetableitem.h"
#include "gvdbfieldlink.h"
#include "gvfindcomboboxtableitem.h"
#include "gvfindtableitemex.h"
#include "gvlinktableitem.h"
#include "gvmessagebox.h"
#include "gvpropcolumn.h"
#include "gvpropcolumnlist.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtextedittableitemex.h"
#include "gvunit.h"
#include "gvxfind.h"
#include "gvxfindcombobox.h"
#include "gvxlinklabel.h"
#include "gvxproptableblank.h"
#include "gvxproptableex.h"
#include "gvxtextedit.h"
#include "ptfixture.h"
#include "qcurrencytableitem.h"

#include <QHeaderView>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <typeinfo>

using namespace ExFixture;

namespace {
// Press, release, double click and release, as a mouse sends them.
void doubleClick(QWidget* w, const QPoint& pos)
{
    // The events carry both the local and the global position, since a widget may use either.
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // For a release the state of the buttons is "none", because the left button is already up
        // by then.
        QMouseEvent e(type, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns after the event has been handled, so the caller can count signals
        // straight away.
        QApplication::sendEvent(w, &e);
    }
}

// The city key, country key and name of each stored line of the document, in key order.
QStringList storedChoices(int doc)
{
    QStringList out;
    QSqlQuery q;
    // The order by key makes the result match the rows in the order they were added. A key that is
    // NULL comes out as empty text between the bars.
    q.prepare(QStringLiteral("SELECT ID_GV_EXCITY, ID_GV_EXCOUNTRY, NAME FROM GV_EXLINE WHERE ID_GV_PTDOC=? ORDER BY ID"));
    q.addBindValue(doc);
    q.exec();
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
    return out;
}

// The addresses stored for the document, in key order.
QStringList storedLinks(int doc)
{
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT WWW FROM GV_EXLINK WHERE ID_GV_PTDOC=? ORDER BY ID"));
    q.addBindValue(doc);
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Entries are separated by commas and begin with the grid column and the kind of cell. Record
// cells add the field to show, the table and the unit after further colons. Here column 1 is the
// city key, 3 the country key and 6 the name.
const char* const kSpecialItems = "1:GVFindTableItemEx:NAME:GV_EXCITY:EXCITY,3:GVFindComboBoxTableItem:NAME:GV_EXCOUNTRY:"
                                  "EXCOUNTRY,6:GVTextEditTableItemEx";
} // namespace

class tst_GVXPropTableEx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void columns_data();
    void columns();
    void loadsJoinedRowsWithoutValueChanged();
    void missingReferencedRecordShowsErrorMark_data();
    void missingReferencedRecordShowsErrorMark();
    void setTextRefillsRowAndReportsOnce();
    void saveReplacesChildRows();
    void saveWhenEveryRowIsRemoved();
    void saveSkipsRowsWithoutValues_data();
    void saveSkipsRowsWithoutValues();
    void saveSkipsRowLeftAsAdded_data();
    void saveSkipsRowLeftAsAdded();
    void failedDeleteInsertsNothing();
    void saveChangesRowsInPlace();
    void failedInsertKeepsOldRows();
    void withoutForeignFieldListsAllAndSavesNothing();
    void canSave_data();
    void canSave();
    void selectionByRowAndId();
    void autoSelect_data();
    void autoSelect();
    void blindRefreshSendsNoOwnSelectionSignals();
    void headersAndStretchedColumn();
    void iconColumn();
    void blankRowAlwaysLast();
    void blankRowIsNotRemovedCheckedOrSaved();
    void blankRowIsMarkedRed();
    void blankRowKeepsTypedDateOrAmount_data();
    void blankRowKeepsTypedDateOrAmount();
    void blankIgnoresDoubleClicks();
    void specialItemShowsItsValue_data();
    void specialItemShowsItsValue();
    void specialItemsEditAndSave();
    void deletedRecordOfCellIsNeverStored_data();
    void deletedRecordOfCellIsNeverStored();
    void linkColumnShowsItsLabel();

private:
    // T has to derive from GVXPropTableEx, since the result is stored in m_table. Passing an empty
    // foreign field gives a table that is not bound to a parent.
    template<class T> T* makeTable(int doc, const QString& foreign = QStringLiteral("GV_EXLINE.ID_GV_PTDOC"));
    int fillDoc();
    // The document's lines in a table with the special cells and a row to add, shown.
    GVXPropTableEx* showSpecialTable(int doc);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    // Owns the table of the running test, whichever kind it is. Pointers from an earlier
    // makeTable() are dead after the next one.
    QScopedPointer<GVXPropTableEx> m_table;
};

void tst_GVXPropTableEx::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // Two schemas are needed: the first brings the documents that act as parents, the second the
    // cities, countries and lines used here.
    QVERIFY(m_db->exec(PtFixture::schema()));
    QVERIFY(m_db->exec(schema()));
    m_host = new GVTestHost;
    m_host->app()->setSystemDate(QDate(2026, 3, 14));
    // The names registered here are the ones used in the descriptions of special cells, so
    // renaming a unit means changing those texts too.
    m_host->app()->registerUnit(QStringLiteral("EXCITY"),
                                new GVTestTableUnit(QStringLiteral("EXCITY"), nameTable(QStringLiteral("GV_EXCITY"), QStringLiteral("Miasta"))));
    m_host->app()->registerUnit(QStringLiteral("EXCOUNTRY"),
                                new GVTestTableUnit(QStringLiteral("EXCOUNTRY"), nameTable(QStringLiteral("GV_EXCOUNTRY"), QStringLiteral("Kraje"))));
    m_host->app()->registerUnit(QStringLiteral("EXLINE"), new GVTestTableUnit(QStringLiteral("EXLINE"), lineTable()));
    // Keys are given explicitly because tests write them out: city 1 is Kraków and 2 Łódź, country
    // 1 is Polska and 2 Niemcy.
    insertNamed(QStringLiteral("GV_EXCITY"), 1, QStringLiteral("Kraków"));
    insertNamed(QStringLiteral("GV_EXCITY"), 2, QStringLiteral("Łódź"));
    insertNamed(QStringLiteral("GV_EXCOUNTRY"), 1, QStringLiteral("Polska"));
    insertNamed(QStringLiteral("GV_EXCOUNTRY"), 2, QStringLiteral("Niemcy"));

    // Addresses of a document: a LINK column.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("CREATE TABLE GV_EXLINK (ID INTEGER NOT NULL PRIMARY KEY, ID_GV_PTDOC INTEGER, WWW VARCHAR(80), "
                       "VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE GENERATOR GV_EXLINK_gen"),
        QStringLiteral("CREATE TRIGGER GV_EXLINK_BI FOR GV_EXLINK BEFORE INSERT POSITION 0 AS BEGIN "
                       "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_EXLINK_gen, 1); END"),
    }));
    // The definition has to match the table created above. In the grid it gives two columns, the
    // key and the address; the reference to the document is not shown.
    auto* links = new GVDbTable(QStringLiteral("GV_EXLINK"), QStringLiteral("Adresy"));
    auto* id = new GVDbFieldId();
    id->setShowFind(1);
    links->addField(id);
    links->addField(new GVDbFieldForeignId(QStringLiteral("PTDOC"), QStringLiteral("DOC"), QStringLiteral("Dokument")));
    auto* www = new GVDbFieldLink(QStringLiteral("WWW"), QStringLiteral("Adres"), 80);
    www->setShowFind(1);
    links->addField(www);
    m_host->app()->registerUnit(QStringLiteral("EXLINK"), new GVTestTableUnit(QStringLiteral("EXLINK"), links));
}

void tst_GVXPropTableEx::cleanupTestCase()
{
    // The table uses the host's application window and goes first, then the host, then the
    // database.
    m_table.reset();
    delete m_host;
    delete m_db;
}

void tst_GVXPropTableEx::init()
{
    m_table.reset();
    // Messages and queued answers are static. Several tests count the history, so one left over
    // from an earlier test would make them fail.
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

// Row 0 onwards are the document's lines and the last row is a new one, so a document with one
// line has its new row at index 1. The table is shown because the editors are opened in it.
GVXPropTableEx* tst_GVXPropTableEx::showSpecialTable(int doc)
{
    auto* t = makeTable<GVXPropTableEx>(doc);
    t->setFieldsSpecialItems(QString::fromLatin1(kSpecialItems));
    // makeTable() has already loaded the rows with ordinary cells. The kinds set above take effect
    // on cells made afterwards, hence the second load.
    t->refresh();
    t->addNewRow();
    t->resize(900, 300);
    t->show();
    return t;
}

template<class T> T* tst_GVXPropTableEx::makeTable(int doc, const QString& foreign)
{
    // What a record form does when it shows a record.
    auto* t = new T;
    // Deletes the table of the previous call. A test that builds two tables must have finished
    // with the first, and with any spies on it, by now.
    m_table.reset(t);
    t->setUnitName(QStringLiteral("EXLINE"));
    // The foreign field, the cursor and the parent id come before autoColumns() and refresh(), as
    // the rows are looked up with them.
    t->setForeignFieldName(foreign);
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignId(doc);
    t->autoColumns();
    t->refresh();
    return t;
}

// Gives a new document three lines: a complete one, one without a country and with a negative
// amount, and one whose city 7 does not exist. Each call makes its own document, so tests do not
// share lines.
int tst_GVXPropTableEx::fillDoc()
{
    const int doc = PtFixture::insertDoc(QStringLiteral("dok"));
    insertLine(doc, 1, 1, 1, QStringLiteral("pierwsza"), 1234567.5, QDate(2026, 1, 2));
    insertLine(doc, 2, QVariant(), 0, QStringLiteral("druga"), -0.5, QDate(2026, 2, 3));
    insertLine(doc, 7, 1, 2, QStringLiteral("trzecia"), 10, QDate(2026, 3, 4));
    return doc;
}

// The two lists count differently. Exclusion counts the table definition with the parent key at 1,
// so "1,3" drops the city name at 3, while 1 was not shown anyway. Hiding counts grid columns: of
// "1, 2,,6" columns 1 and 6 are hidden and 2, the city name, stays. Blanks and empty entries in
// the list do no harm.
void tst_GVXPropTableEx::columns_data()
{
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<QString>("hide");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("hidden");
    QTest::newRow("all") << "" << "" << QStringList{"Identyfikator", "Kod miasta", "Miasto", "Kod kraju", "Kraj", "Stan", "Nazwa", "Kwota", "Data"}
                         << QList<int>();
    // Positions in the table definition, counting the parent key that is not shown.
    QTest::newRow("exclude 1,3") << "1,3" << "" << QStringList{"Identyfikator", "Kod miasta", "Kod kraju", "Kraj", "Stan", "Nazwa", "Kwota", "Data"}
                                 << QList<int>();
    // A column of a referenced record is never hidden.
    QTest::newRow("hide 1,2,6") << "" << "1, 2,,6" << QStringList{"Identyfikator", "Kod miasta", "Miasto", "Kod kraju", "Kraj", "Stan", "Nazwa", "Kwota", "Data"}
                                << QList<int>{1, 6};
}

void tst_GVXPropTableEx::columns()
{
    QFETCH(QString, exclude);
    QFETCH(QString, hide);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, hidden);
    auto* t = new GVXPropTableEx;
    m_table.reset(t);
    // Both lists are set before autoColumns() runs, because that call decides which columns there
    // are.
    t->setExcludeFields(exclude);
    t->setHideFields(hide);
    // The text is returned exactly as it was set, with its blanks and empty entries, and not as a
    // tidied list.
    QCOMPARE(t->getExcludeFields(), exclude);
    QCOMPARE(t->getHideFields(), hide);
    t->setUnitName(QStringLiteral("EXLINE"));
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignFieldName(QStringLiteral("GV_EXLINE.ID_GV_PTDOC"));
    t->setForeignId(PtFixture::insertDoc(QStringLiteral("kolumny")));
    t->autoColumns();
    t->refresh();
    QStringList shown;
    for (int c = 0; c < t->numCols(); ++c)
        shown << t->horizontalHeaderItem(c)->text();
    QCOMPARE(shown, labels);
    QList<int> hiddenNow;
    for (int c = 0; c < t->numCols(); ++c)
        if (t->isColumnHidden(c))
            hiddenNow << c;
    QCOMPARE(hiddenNow, hidden);
    // A hidden column is still part of the list, while an excluded one is missing from it
    // altogether.
    QCOMPARE(t->getColumnList().size(), labels.size());
    // Column 1 holds the city key, a reference to another table; column 0 is the record's own key.
    QCOMPARE(t->getColumnList().at(1)->isForeign(), true);
    QCOMPARE(t->getColumnList().at(0)->isForeign(), false);
}

void tst_GVXPropTableEx::loadsJoinedRowsWithoutValueChanged()
{
    const int doc = fillDoc();
    // Built step by step instead of through makeTable(), because the spy must be in place before
    // the first refresh().
    auto* t = new GVXPropTableEx;
    m_table.reset(t);
    t->setUnitName(QStringLiteral("EXLINE"));
    t->setForeignFieldName(QStringLiteral("GV_EXLINE.ID_GV_PTDOC"));
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignId(doc);
    t->autoColumns();
    QSignalSpy changed(t, &GVXTableBase::valueChanged);
    t->refresh();
    // Loading fills many cells, but none of that is a change by the user, so no signal may be
    // sent.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(t->numRows(), 3);
    // The city name is not part of the line; it is looked up by the key in the column beside it. A
    // line without a country reads as empty text, not as 0.
    QCOMPARE(t->text(0, CityName), QStringLiteral("Kraków"));
    QCOMPARE(t->text(1, CityName), QStringLiteral("Łódź"));
    QCOMPARE(t->text(0, CountryName), QStringLiteral("Polska"));
    QCOMPARE(t->text(1, CountryKey), QString());
    // Amounts are loaded as numbers and shown grouped once.
    QVERIFY(dynamic_cast<QCurrencyTableItem*>(t->item(0, AmountCol)));
    // This table's text() returns the amount as it is shown, grouped and with a comma.
    // GVXPropTable::text() gives the plain form instead.
    QCOMPARE(t->text(0, AmountCol), QStringLiteral("1 234 567,50"));
    QCOMPARE(dynamic_cast<QCurrencyTableItem*>(t->item(1, AmountCol))->getValue(), -0.5);
    QCOMPARE(dynamic_cast<GVDateTableItem*>(t->item(2, DateCol))->getValue(), QDate(2026, 3, 4));
    // The status is a plain cell without a class of its own, so gvItem() returns null and the text
    // is the number.
    QVERIFY(!t->gvItem(0, StatusCol));
    QCOMPARE(t->text(2, StatusCol), QStringLiteral("2"));
    QCOMPARE(t->getIdFromRow(0) > 0, true);
    // touch() looks up the referenced texts again. The values are the same as before, so it has to
    // stay silent.
    t->touch();
    QCOMPARE(changed.count(), 0);
}

void tst_GVXPropTableEx::missingReferencedRecordShowsErrorMark_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    // City 7 does not exist and "abc" is no number; both show the error mark. Blanks around " 2 "
    // are ignored. An empty key looks nothing up, so the name shown before remains.
    QTest::newRow("no such record") << "7" << "Błąd!";
    QTest::newRow("no number") << "abc" << "Błąd!";
    QTest::newRow("record") << " 2 " << "Łódź";
    QTest::newRow("empty key keeps the text") << "" << "Kraków";
}

void tst_GVXPropTableEx::missingReferencedRecordShowsErrorMark()
{
    QFETCH(QString, key);
    QFETCH(QString, shown);
    const int doc = PtFixture::insertDoc(QStringLiteral("brak"));
    insertLine(doc, 1, 1, 1, QStringLiteral("a"), 1, QDate(2026, 1, 1));
    auto* t = makeTable<GVXPropTableEx>(doc);
    QCOMPARE(t->text(0, CityName), QStringLiteral("Kraków"));
    // The base class stores the key without looking up the name, which stays "Kraków" until
    // touch() is called.
    t->GVXTableBase::setText(0, CityKey, key);
    t->touch();
    QCOMPARE(t->text(0, CityName), shown);
    // The country is looked up on its own, so a wrong city key must not affect it.
    QCOMPARE(t->text(0, CountryName), QStringLiteral("Polska"));
}

void tst_GVXPropTableEx::setTextRefillsRowAndReportsOnce()
{
    const int doc = PtFixture::insertDoc(QStringLiteral("tekst"));
    insertLine(doc, 1, 1, 1, QStringLiteral("a"), 1, QDate(2026, 1, 1));
    auto* t = makeTable<GVXPropTableEx>(doc);
    QSignalSpy changed(t, &GVXTableBase::valueChanged);
    // Unlike the base class, the table's setText() also looks up the city name. Two cells change,
    // but the signal is sent once, for the cell that was set.
    t->setText(0, CityKey, QStringLiteral("2"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toInt(), 0);
    QCOMPARE(changed.first().at(1).toInt(), int(CityKey));
    QCOMPARE(t->text(0, CityName), QStringLiteral("Łódź"));
    // A user's edit of a plain cell is reported once.
    t->commitText(0, CityKey, QStringLiteral("7"));
    // Two signals in all, one for each edit. The missing city 7 shows the error mark and does not
    // hold back the second signal.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(t->text(0, CityName), QStringLiteral("Błąd!"));
}

// Saves a table with one added row inside a transaction and checks both the stored lines and a
// reload.
void tst_GVXPropTableEx::saveReplacesChildRows()
{
    const int doc = fillDoc();
    auto* t = makeTable<GVXPropTableEx>(doc);
    t->addNewRow();
    const int r = t->numRows() - 1;
    t->setText(r, CityKey, QStringLiteral("2"));
    t->setText(r, NameCol, QStringLiteral("nowa"));
    // The amount is typed as a user would write it, with a space between thousands and a comma,
    // and must be stored as 1234.56.
    t->setText(r, AmountCol, QStringLiteral("1 234,56"));
    dynamic_cast<GVDateTableItem*>(t->item(r, DateCol))->setValue(QDate(2025, 12, 31));
    GVAppWindow::startTransaction();
    QVERIFY(t->saveData());
    QVERIFY(m_host->app()->stopTransaction());
    QCOMPARE(GVMessageBox::history().size(), 0);
    // A "-" stands for NULL: the added row was given no country and no status. The line with the
    // missing city 7 keeps its key, because a lookup that fails does not change the data.
    const QStringList expected = {
        QStringLiteral("1|1|1|pierwsza|1234567.50|2026-01-02"), QStringLiteral("2|-|0|druga|-0.50|2026-02-03"),
        QStringLiteral("7|1|2|trzecia|10.00|2026-03-04"), QStringLiteral("2|-|-|nowa|1234.56|2025-12-31"),
    };
    QCOMPARE(storedLines(doc), expected);
    // The rows shown are kept; a reload shows the same values again.
    t->refresh();
    // Four rows after the reload: the three stored before and the added one, which was not written
    // twice.
    QCOMPARE(t->numRows(), 4);
    QCOMPARE(t->text(3, AmountCol), QStringLiteral("1 234,56"));
    QCOMPARE(t->text(0, AmountCol), QStringLiteral("1 234 567,50"));
}

void tst_GVXPropTableEx::saveWhenEveryRowIsRemoved()
{
    const int doc = fillDoc();
    // A second document with three lines of its own shows that deleting stays within one parent.
    const int other = fillDoc();
    auto* t = makeTable<GVXPropTableEx>(doc);
    // Each removal moves the rest up, so row 0 is always the next one to go.
    while (t->numRows() > 0)
        t->delRow(0);
    QVERIFY(t->saveData());
    QVERIFY(storedLines(doc).isEmpty());
    QCOMPARE(storedLines(other).size(), 3);
}

void tst_GVXPropTableEx::saveSkipsRowsWithoutValues_data()
{
    QTest::addColumn<QString>("cityKey");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stored");
    // A key of 0 or below names no record and counts as no value. A row needs one real value, such
    // as a name or a valid key, to be stored.
    QTest::newRow("invalid key only") << "0" << "" << 0;
    QTest::newRow("negative key only") << "-1" << "" << 0;
    QTest::newRow("empty row") << "" << "" << 0;
    QTest::newRow("name only") << "" << "x" << 1;
    QTest::newRow("key only") << "2" << "" << 1;
}

void tst_GVXPropTableEx::saveSkipsRowsWithoutValues()
{
    QFETCH(QString, cityKey);
    QFETCH(QString, name);
    QFETCH(int, stored);
    const int doc = PtFixture::insertDoc(QStringLiteral("puste"));
    auto* t = makeTable<GVXPropTableEx>(doc);
    t->addNewRow();
    // Set through the base class, so that just this cell changes and the city name is not filled
    // in beside it.
    t->GVXTableBase::setText(0, CityKey, cityKey);
    t->GVXTableBase::setText(0, NameCol, name);
    // The new row's date cell holds the working date: clear it so the row has only the values above.
    dynamic_cast<GVDateTableItem*>(t->item(0, DateCol))->setValue(QDate());
    // A row without values is passed over without an error: the save succeeds whether 0 or 1 line
    // is stored.
    QVERIFY(t->saveData());
    QVERIFY2(storedLines(doc).size() == stored, qPrintable(storedLines(doc).join(QLatin1Char(';'))));
}

void tst_GVXPropTableEx::saveSkipsRowLeftAsAdded_data()
{
    // "edit" is a keyword that the test turns into an action on the new row; an empty one leaves
    // the row as it was added.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("stored");
    // %1 stands for the working date a new row's date cell starts on.
    QTest::newRow("untouched") << "" << QStringList();
    QTest::newRow("name typed, then cleared") << "name cleared" << QStringList();
    // -1 is what a record cell holds while no record is chosen, so setting it gives the row no
    // value.
    QTest::newRow("country left on no record") << "country none" << QStringList();
    QTest::newRow("date changed") << "date" << QStringList{"-|-|-|-|0.00|2025-01-01"};
    QTest::newRow("amount typed") << "amount" << QStringList{"-|-|-|-|12.50|%1"};
}

// A row added and left as it came holds nothing the user entered: its date cell's working date
// and its zero amount make no record. Any value the user gives makes one.
void tst_GVXPropTableEx::saveSkipsRowLeftAsAdded()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, stored);
    const int doc = PtFixture::insertDoc(QStringLiteral("dodana"));
    auto* t = makeTable<GVXPropTableEx>(doc);
    // No refresh() is needed after this, as the table has no rows yet. The row added next already
    // gets the special cells.
    t->setFieldsSpecialItems(QString::fromLatin1(kSpecialItems));
    t->addNewRow();
    // Read before any edit, because the date case below replaces the cell's value, and the
    // expected lines need the original date.
    const QString today = dynamic_cast<GVDateTableItem*>(t->item(0, DateCol))->getValue().toString(Qt::ISODate);
    QVERIFY(!today.isEmpty());
    if (edit == QLatin1String("name cleared")) {
        t->setText(0, NameCol, QStringLiteral("x"));
        t->setText(0, NameCol, QString());
    } else if (edit == QLatin1String("country none")) {
        t->setText(0, CountryKey, QStringLiteral("-1"));
    } else if (edit == QLatin1String("date")) {
        dynamic_cast<GVDateTableItem*>(t->item(0, DateCol))->setValue(QDate(2025, 1, 1));
    } else if (edit == QLatin1String("amount")) {
        t->setText(0, AmountCol, QStringLiteral("12,50"));
    }
    QVERIFY(t->saveData());
    for (QString& line : stored)
        line = line.arg(today);
    QCOMPARE(storedLines(doc), stored);
    QCOMPARE(GVMessageBox::history().size(), 0);
}

void tst_GVXPropTableEx::failedDeleteInsertsNothing()
{
    // The line named LOCKED is one that the database refuses to delete. The test makes the
    // deletion fail and sees whether the insertion in the same save goes ahead regardless.
    const int doc = PtFixture::insertDoc(QStringLiteral("blokada"));
    insertLine(doc, 1, 1, 1, QStringLiteral("LOCKED"), 5, QDate(2026, 1, 1));
    auto* t = makeTable<GVXPropTableEx>(doc);
    t->addNewRow();
    t->setText(1, NameCol, QStringLiteral("nowa"));
    // The removed row is the one the database refuses to delete.
    t->delRow(0);
    GVAppWindow::startTransaction();
    // The save reports the failure itself, and the transaction is refused as well, so the record
    // around the table cannot be committed without its lines.
    QVERIFY(!t->saveData());
    QVERIFY(!m_host->app()->stopTransaction());
    // The old line is still there and "nowa" is not: the failed deletion must not leave the new
    // row stored beside it.
    QCOMPARE(storedLines(doc), QStringList{QStringLiteral("1|1|1|LOCKED|5.00|2026-01-01")});
    QVERIFY(!GVMessageBox::history().isEmpty());
    // The first message must carry the database's own reason, not a later error that merely
    // follows from it.
    QVERIFY2(GVMessageBox::history().first().text.contains(QStringLiteral("GV_EXLINE_LOCKED")),
             qPrintable(GVMessageBox::history().first().text));
    // The grid stays as the user left it: the added row is there, and the removed one does not
    // come back.
    QCOMPARE(t->numRows(), 1);
}

// A save writes what the user changed and leaves the rest of each row as stored: rows keep their
// ids (other records refer to them) and the columns the grid does not show.
void tst_GVXPropTableEx::saveChangesRowsInPlace()
{
    const int doc = fillDoc();
    QSqlQuery q;
    // VERSION is not shown in the grid, so a row that is written completely anew would lose this
    // 7. That makes it a probe for updating in place.
    QVERIFY(q.exec(QStringLiteral("UPDATE GV_EXLINE SET VERSION = 7 WHERE ID_GV_PTDOC = %1").arg(doc)));
    // Gives one "ID/VERSION" text per line, such as "12/7", so a change of either part shows up in
    // the comparison.
    const auto ids = [doc]() {
        QStringList out;
        QSqlQuery r(QStringLiteral("SELECT ID, VERSION FROM GV_EXLINE WHERE ID_GV_PTDOC = %1 ORDER BY ID").arg(doc));
        while (r.next())
            out << r.value(0).toString() + QLatin1Char('/') + QString::number(r.value(1).toDouble(), 'f', 0);
        return out;
    };
    const QStringList before = ids();
    QCOMPARE(before.size(), 3);
    auto* t = makeTable<GVXPropTableEx>(doc);
    // Row 1 is edited and row 2 removed, so the row added next has index 2. Row 0 remains as a
    // control that must not change.
    t->setText(1, NameCol, QStringLiteral("zmieniona"));
    t->delRow(2);
    t->addNewRow();
    t->setText(2, NameCol, QStringLiteral("nowa"));

    // A save rolled back with the record leaves the next save everything to write again.
    GVAppWindow::startTransaction();
    QVERIFY(t->saveData());
    GVAppWindow::rollbackTransaction();
    QCOMPARE(ids(), before);
    // The first pass writes everything, as the save before it was rolled back. The second has
    // nothing left to write and must not add the new row again, which would give four lines.
    for (int attempt = 0; attempt < 2; ++attempt) {
        GVAppWindow::startTransaction();
        QVERIFY(t->saveData());
        QVERIFY(m_host->app()->stopTransaction());
    }
    QCOMPARE(GVMessageBox::history().size(), 0);
    const QStringList after = ids();
    QCOMPARE(after.size(), 3);
    // The untouched row keeps both its key and its VERSION. For the edited row just the key before
    // the slash is compared.
    QCOMPARE(after.at(0), before.at(0));
    QCOMPARE(after.at(1).section(QLatin1Char('/'), 0, 0), before.at(1).section(QLatin1Char('/'), 0, 0));
    // The added line has a larger key than the removed one, so it is a new record and not the old
    // one filled with new values.
    QVERIFY(after.at(2).section(QLatin1Char('/'), 0, 0).toInt() > before.at(2).section(QLatin1Char('/'), 0, 0).toInt());
    const QStringList lines = storedLines(doc);
    QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("1|1|1|pierwsza|1234567.50|2026-01-02"),
                                           QStringLiteral("2|-|0|zmieniona|-0.50|2026-02-03")}));
    // storedLines() puts city, country, status, name, amount and date in this order, so section 3
    // is the name.
    QCOMPARE(lines.at(2).section(QLatin1Char('|'), 3, 3), QStringLiteral("nowa"));
    // The new row is a stored one now: changed again, it is updated, not added a second time.
    t->setText(2, NameCol, QStringLiteral("nowa 2"));
    QVERIFY(t->saveData());
    // Still three lines: the row must have learned the key of its record in the save above, or
    // this one would insert it again.
    QCOMPARE(ids().size(), 3);
    QCOMPARE(storedLines(doc).at(2).section(QLatin1Char('|'), 3, 3), QStringLiteral("nowa 2"));
}

void tst_GVXPropTableEx::failedInsertKeepsOldRows()
{
    const int doc = fillDoc();
    const QStringList before = storedLines(doc);
    auto* t = makeTable<GVXPropTableEx>(doc);
    // An amount that the save refuses, placed in the middle row so that there are valid rows on
    // both sides of it.
    t->setText(1, AmountCol, QStringLiteral("5000000000"));
    // F10 saves outside a record's save: the table opens its own transaction.
    QVERIFY(!t->saveData());
    // None of the old lines may be missing or changed after the failure, and the user must have
    // been told of it.
    QCOMPARE(storedLines(doc), before);
    QVERIFY(!GVMessageBox::history().isEmpty());
}

void tst_GVXPropTableEx::withoutForeignFieldListsAllAndSavesNothing()
{
    const int doc = fillDoc();
    const int rowsAll = storedLines(doc).size();
    QVERIFY(rowsAll == 3);
    // With no foreign field there is nothing to filter by, so the table lists the lines of every
    // document.
    auto* t = makeTable<GVXPropTableEx>(doc, QString());
    const int total = PtFixture::docName(doc).isEmpty() ? -1 : t->numRows();
    QVERIFY(total >= 3);
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM GV_EXLINE"));
    QVERIFY(q.next());
    // The expected number comes from the database, since earlier tests have left lines of their
    // own.
    QCOMPARE(total, q.value(0).toInt());
    // The row leaves the grid, but without a parent the save writes nothing. It still returns
    // true, and the count in the database stays the same.
    t->delRow(0);
    QVERIFY(t->saveData());
    QSqlQuery again(QStringLiteral("SELECT COUNT(*) FROM GV_EXLINE"));
    QVERIFY(again.next());
    QCOMPARE(again.value(0).toInt(), total);
}

// canSave() looks at the form of the key and not at whether the record exists: 0, -1 and "x" are
// refused, an empty key and the missing 77 pass.
void tst_GVXPropTableEx::canSave_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ok");
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("minus one") << "-1" << false;
    QTest::newRow("no number") << "x" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("missing record still passes") << "77" << true;
}

void tst_GVXPropTableEx::canSave()
{
    QFETCH(QString, key);
    QFETCH(bool, ok);
    auto* t = makeTable<GVXPropTableEx>(PtFixture::insertDoc(QStringLiteral("spr")));
    t->addNewRow();
    // The key is stored through the base class, without the lookup that the table's setText()
    // would do, so canSave() has to find the bad key itself.
    t->GVXTableBase::setText(0, CountryKey, key);
    QCOMPARE(t->canSave(), ok);
    if (!ok) {
        // One message for the whole table, as the text speaks of marked cells in general.
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text,
                 QStringLiteral("W tabeli znajdują się nieprawidłowe dane. Zaznaczono je symbolem Błąd!."));
    } else {
        QCOMPARE(GVMessageBox::history().size(), 0);
    }
}

void tst_GVXPropTableEx::selectionByRowAndId()
{
    const int doc = fillDoc();
    auto* t = makeTable<GVXPropTableEx>(doc);
    // -1 stands for "nothing selected" both as a row and as an id.
    QCOMPARE(t->getSelectedRow(), -1);
    QCOMPARE(t->getSelectedId(), -1);
    // An id that is not in the table is reported by the return value and must not select any row.
    QVERIFY(!t->setSelectedId(999999));
    QCOMPARE(t->getSelectedRow(), -1);
    const int id2 = t->getIdFromRow(2);
    QVERIFY(t->setSelectedId(id2));
    QCOMPARE(t->getSelectedRow(), 2);
    QCOMPARE(t->getSelectedId(), id2);
    // The value is asked for by field name and comes as a list, with one entry for the one
    // selected row.
    QCOMPARE(t->getSelectedValues(QStringLiteral("GV_EXLINE.NAME")), QStringList{QStringLiteral("trzecia")});
    // A reload keeps the selected rows by number.
    t->refresh();
    QCOMPARE(t->getSelectedRow(), 2);
    // The same number gives the same record here, because the reload brought back the same lines
    // in the same order.
    QCOMPARE(t->getSelectedId(), id2);
}

void tst_GVXPropTableEx::autoSelect_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");
    QTest::newRow("none") << int(GVXPropTableEx::NONE) << -1;
    QTest::newRow("first") << int(GVXPropTableEx::FIRST) << 0;
    QTest::newRow("last") << int(GVXPropTableEx::LAST) << 2;
    // The row number set in the test is 1, counted from 0, and matters in this mode alone. "last"
    // is row 2 of the three lines.
    QTest::newRow("number") << int(GVXPropTableEx::NUMBER) << 1;
}

void tst_GVXPropTableEx::autoSelect()
{
    QFETCH(int, mode);
    QFETCH(int, row);
    const int doc = fillDoc();
    auto* t = new GVXPropTableEx;
    m_table.reset(t);
    // The mode is set before the first refresh(), since the row is selected as part of loading.
    t->setAutoSelect(GVXPropTableEx::AutoSelectMode(mode));
    t->setAutoSelectRowNum(1);
    t->setUnitName(QStringLiteral("EXLINE"));
    t->setForeignFieldName(QStringLiteral("GV_EXLINE.ID_GV_PTDOC"));
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignId(doc);
    t->autoColumns();
    t->refresh();
    QCOMPARE(t->getSelectedRow(), row);
}

void tst_GVXPropTableEx::blindRefreshSendsNoOwnSelectionSignals()
{
    const int doc = fillDoc();
    auto* t = makeTable<GVXPropTableEx>(doc);
    // Makes the refresh change the selection by itself, which is the situation in which the
    // table's own signals must keep quiet.
    t->setAutoSelect(GVXPropTableEx::LAST);
    QSignalSpy qtSignal(t, &QTableWidget::itemSelectionChanged);
    QSignalSpy byId(t, &GVXPropTableEx::selectionChangedId);
    QSignalSpy byRow(t, &GVXPropTableEx::selectionChangedRow);
    t->refresh();
    // Qt's signal proves that the selection really changed. Without it, the two zeros below could
    // mean that nothing happened.
    QVERIFY(qtSignal.count() > 0);
    QCOMPARE(byId.count(), 0);
    QCOMPARE(byRow.count(), 0);
    // The silence must end with the refresh, or later selections by the user would go unreported.
    QVERIFY(!t->getBlind());
    t->clearSelection();
    t->setSelectedRow(1);
    QVERIFY(byId.count() > 0);
    // The last signal is looked at because clearing the selection may have sent some before it.
    QCOMPARE(byId.last().at(0).toInt(), t->getIdFromRow(1));
    QCOMPARE(byRow.last().at(0).toInt(), 1);
}

void tst_GVXPropTableEx::headersAndStretchedColumn()
{
    auto* t = makeTable<GVXPropTableEx>(fillDoc());
    t->resize(600, 300);
    t->show();
    QVERIFY(QTest::qWaitForWindowExposed(t));
    t->setTopHeaderVisible(false);
    QVERIFY(t->horizontalHeader()->isHidden());
    QVERIFY(!t->getTopHeaderVisible());
    t->setTopHeaderVisible(true);
    QVERIFY(!t->horizontalHeader()->isHidden());
    t->setLeftHeaderVisible(false);
    QVERIFY(t->verticalHeader()->isHidden());
    t->setAdjustColumns(GVXPropTableEx::ADJUST_MAXIMUM);
    // Measured before the table is widened, to show below that the extra width goes to the
    // stretched column alone.
    const int other = t->columnWidth(NameCol);
    t->resize(700, 300);
    QCoreApplication::processEvents();
    // The first column gets the full width of the table less 5 pixels, here 695, and the other
    // columns are neither shrunk nor stretched.
    QCOMPARE(t->columnWidth(IdCol), 700 - 5);
    QCOMPARE(t->columnWidth(NameCol), other);
    t->setAdjustRows(true);
    QVERIFY(t->getAdjustRows());
    QCOMPARE(t->getAdjustColumns(), GVXPropTableEx::ADJUST_MAXIMUM);
}

void tst_GVXPropTableEx::iconColumn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cwd = QDir::currentPath();
    // The icon folder is given by a relative name, so the working directory is moved to the
    // temporary one while the table loads, and set back afterwards.
    QVERIFY(QDir::setCurrent(dir.path()));
    QDir().mkpath(QStringLiteral("status"));
    // The two pictures differ in size, 4 and 6 pixels, so the size of a cell's icon tells which
    // file it came from.
    QImage one(4, 4, QImage::Format_RGB32);
    one.fill(Qt::green);
    QVERIFY(one.save(QStringLiteral("status/1.png")));
    QImage two(6, 6, QImage::Format_RGB32);
    two.fill(Qt::red);
    // The part before the first dot is the value, so "2.small.png" belongs to status 2.
    QVERIFY(two.save(QStringLiteral("status/2.small.png")));

    const int doc = fillDoc();
    auto* t = new GVXPropTableEx;
    m_table.reset(t);
    t->setUnitName(QStringLiteral("EXLINE"));
    // Column and folder are joined by a colon. The setting comes before the rows are loaded.
    t->setFieldsIcons(QStringLiteral("%1:status").arg(int(StatusCol)));
    t->setForeignFieldName(QStringLiteral("GV_EXLINE.ID_GV_PTDOC"));
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignId(doc);
    t->autoColumns();
    t->refresh();
    // From here on "status" can no longer be found by its relative name, so the icon that appears
    // after the later setText() must come from what was read before.
    QDir::setCurrent(cwd);

    const QPixmap first = t->item(0, StatusCol)->data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(first.size(), QSize(4, 4));
    QCOMPARE(t->item(2, StatusCol)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(6, 6));
    // Row 1 has status 0, for which there is no file; the cell then has no icon at all.
    QVERIFY(t->item(1, StatusCol)->data(Qt::DecorationRole).isNull());
    // The item itself shows no text beside its icon, while the table's text() still returns the
    // value. Code that needs the status has to ask the table.
    QCOMPARE(t->item(0, StatusCol)->text(), QString());
    // The value behind the icon is the cell's text and is saved.
    QCOMPARE(t->text(2, StatusCol), QStringLiteral("2"));
    // Changing the value replaces the icon at once, without a reload, and the new value is what
    // gets saved.
    t->setText(1, StatusCol, QStringLiteral("1"));
    QCOMPARE(t->item(1, StatusCol)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(4, 4));
    QVERIFY(t->saveData());
    QCOMPARE(storedLines(doc).at(1).section(QLatin1Char('|'), 2, 2), QStringLiteral("1"));
    QCOMPARE(storedLines(doc).at(2).section(QLatin1Char('|'), 2, 2), QStringLiteral("2"));
}

void tst_GVXPropTableEx::blankRowAlwaysLast()
{
    auto* t = makeTable<GVXPropTableBlank>(PtFixture::insertDoc(QStringLiteral("pusta")));
    // An empty document shows one row, the blank one, and the refresh below must not add another.
    QCOMPARE(t->numRows(), 1);
    QVERIFY(t->checkBlankRow());
    t->refresh();
    QCOMPARE(t->numRows(), 1);
    // Typing into the blank row adds the next one.
    t->commitText(0, CityKey, QStringLiteral("1"));
    // commitText() stands for typing by the user. It fills in the city name and adds the next
    // blank row by itself.
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(t->text(0, CityName), QStringLiteral("Kraków"));
    QVERIFY(t->checkBlankRow());
    // A last row of "", "-1" and "-2" is blank: no second blank row.
    t->GVXTableBase::setText(1, CityKey, QStringLiteral("-1"));
    t->GVXTableBase::setText(1, CountryKey, QStringLiteral("-2"));
    t->addBlankRow();
    // Still two rows: negative keys name no record, so addBlankRow() finds the last row blank and
    // adds nothing.
    QCOMPARE(t->numRows(), 2);
    const int doc = fillDoc();
    t->setForeignId(doc);
    t->refresh();
    // Three lines and the blank row. The rows of the previous document are gone after the change
    // of parent.
    QCOMPARE(t->numRows(), 4);
    QVERIFY(t->checkBlankRow());
}

void tst_GVXPropTableEx::blankRowIsNotRemovedCheckedOrSaved()
{
    const int doc = fillDoc();
    auto* t = makeTable<GVXPropTableBlank>(doc);
    QCOMPARE(t->numRows(), 4);
    // Row 3 is the blank one, and removing it has no effect, so there is always a row to type
    // into.
    t->removeRow(3);
    QCOMPARE(t->numRows(), 4);
    // The middle rows must name their city and country; the blank row need not.
    t->GVXTableBase::setText(0, CountryKey, QString());
    QVERIFY(!t->canSave());
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    t->GVXTableBase::setText(0, CountryKey, QStringLiteral("1"));
    // The second line came from fillDoc() without a country, so it needs one as well before the
    // check can pass. The third names both, and its missing city 7 is accepted.
    t->GVXTableBase::setText(1, CountryKey, QStringLiteral("1"));
    // The refusal above left a message; without clearing it, the check for an empty history would
    // fail.
    GVMessageBox::clearHistory();
    QVERIFY(t->canSave());
    QCOMPARE(GVMessageBox::history().size(), 0);
    t->removeRow(0);
    QCOMPARE(t->numRows(), 3);
    QVERIFY(t->saveData());
    // Three lines less the removed one. The blank row is not among them.
    QCOMPARE(storedLines(doc).size(), 2);
}

void tst_GVXPropTableEx::blankRowIsMarkedRed()
{
    auto* t = makeTable<GVXPropTableBlank>(fillDoc());
    const QPalette given = t->palette();
    // cellPalette() takes the palette it is given and returns the one for that cell; for rows
    // other than the last the background comes back unchanged.
    const QPalette last = t->cellPalette(t->numRows() - 1, 0, given);
    QCOMPARE(last.color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(last.color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(last.color(QPalette::Base) != given.color(QPalette::Base));
    QCOMPARE(t->cellPalette(0, 0, given).color(QPalette::Base), given.color(QPalette::Base));
    // The marking reaches the screen: the blank row's cells are drawn reddish.
    t->resize(800, 300);
    t->show();
    QVERIFY(QTest::qWaitForWindowExposed(t));
    const QImage shot = t->viewport()->grab().toImage();
    const QRect cell = t->visualRect(t->model()->index(t->numRows() - 1, NameCol));
    // The point lies five sixths of the way across the cell, still inside it but away from the
    // middle.
    const QColor colour = shot.pixelColor(cell.center() + QPoint(cell.width() / 3, 0));
    // Red merely has to exceed green by more than 20. An exact colour would tie the test to the
    // style in use.
    QVERIFY2(colour.red() > colour.green() + 20, qPrintable(colour.name()));
}

void tst_GVXPropTableEx::blankRowKeepsTypedDateOrAmount_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byUser"); // false: filled in by code, as the row's property window does
    QTest::newRow("date") << int(DateCol) << "01.05.2026" << true;
    // The cell shows the same date as before the typing, so the row cannot be judged by its
    // contents; that the user typed into it must count. The same holds for the amount of 0.
    QTest::newRow("working date typed again") << int(DateCol) << "14.03.2026" << true;
    QTest::newRow("amount of 0") << int(AmountCol) << "0,00" << true;
    QTest::newRow("city key") << int(CityKey) << "1" << true;
    QTest::newRow("date filled in") << int(DateCol) << "01.05.2026" << false;
}

// A blank row the user typed into is a row of his, whatever its cells show: it gets a blank row
// below it, is checked before saving and is saved; an untouched one is none of these.
void tst_GVXPropTableEx::blankRowKeepsTypedDateOrAmount()
{
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(bool, byUser);
    const int doc = PtFixture::insertDoc(QStringLiteral("wpisana"));
    auto* t = makeTable<GVXPropTableBlank>(doc);
    QCOMPARE(t->numRows(), 1);
    QVERIFY(t->checkBlankRow());
    if (byUser) {
        t->commitText(0, col, typed);
    } else {
        t->GVXTableBase::setText(0, col, typed);
        // Setting a cell from code makes the row no longer blank but does not add the next row.
        // The caller has to do that with addBlankRow(), whereas commitText() has done it already.
        QVERIFY(!t->checkBlankRow());
        t->addBlankRow();
    }
    QCOMPARE(t->numRows(), 2);
    QVERIFY(t->checkBlankRow());
    // The typed row is checked: without its keys the user is told, nothing is dropped silently.
    QVERIFY(!t->canSave());
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    // With the city and the country filled in the typed row passes the check; the blank row below
    // needs neither.
    t->GVXTableBase::setText(0, CityKey, QStringLiteral("2"));
    t->GVXTableBase::setText(0, CountryKey, QStringLiteral("1"));
    GVMessageBox::clearHistory();
    QVERIFY(t->canSave());
    QVERIFY(t->saveData());
    // One line out of two rows: the typed one is stored and the blank one left out.
    QCOMPARE(storedLines(doc).size(), 1);
    // Removing a row above keeps the blank row blank and the typed rows typed.
    t->refresh();
    QCOMPARE(t->numRows(), 2);
    QVERIFY(t->checkBlankRow());
    // The blank row moves from index 1 to 0. What was noted about typed rows must move with it, or
    // the blank row would be taken for a typed one.
    t->removeRow(0);
    QCOMPARE(t->numRows(), 1);
    QVERIFY(t->checkBlankRow());
    QVERIFY(t->saveData());
    // The save after the removal deletes the one stored line and adds nothing for the blank row.
    QCOMPARE(storedLines(doc).size(), 0);
}

void tst_GVXPropTableEx::blankIgnoresDoubleClicks()
{
    auto* t = makeTable<GVXPropTableBlank>(fillDoc());
    t->resize(800, 300);
    t->show();
    QVERIFY(QTest::qWaitForWindowExposed(t));
    // Both the table's own signal and Qt's are watched, as the double click must not get through
    // by either way.
    QSignalSpy rows(t, &GVXPropTableEx::doubleClickedRow);
    QSignalSpy cells(t, &QTableWidget::cellDoubleClicked);
    const QRect cell = t->visualRect(t->model()->index(0, NameCol));
    doubleClick(t->viewport(), cell.center());
    QCOMPARE(rows.count(), 0);
    QCOMPARE(cells.count(), 0);
    // The extended table reports the same double click.
    auto* ex = makeTable<GVXPropTableEx>(fillDoc());
    // makeTable() has just replaced the table, so the earlier one is destroyed and only the new
    // pointer may be used.
    ex->resize(800, 300);
    ex->show();
    QVERIFY(QTest::qWaitForWindowExposed(ex));
    QSignalSpy exIds(ex, &GVXPropTableEx::doubleClickedId);

    const QPoint exCell = ex->visualRect(ex->model()->index(1, NameCol)).center();
    doubleClick(ex->viewport(), exCell);
    // One double click gives one signal, although the sequence sent also contains a press and two
    // releases.
    QCOMPARE(exIds.count(), 1);
    QCOMPARE(exIds.first().at(0).toInt(), ex->getIdFromRow(1));
}

void tst_GVXPropTableEx::specialItemShowsItsValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");
    // The plain name GVFindTableItem must also produce a GVFindTableItemEx, as the casts in the
    // test know no other find cell.
    QTest::newRow("find") << "GVFindTableItem:NAME:GV_EXCITY:EXCITY" << int(CityKey) << "Łódź" << "2";
    QTest::newRow("find ex") << "GVFindTableItemEx:NAME:GV_EXCITY:EXCITY" << int(CityKey) << "Łódź" << "2";
    QTest::newRow("find combo") << "GVFindComboBoxTableItem:NAME:GV_EXCOUNTRY:EXCOUNTRY" << int(CountryKey) << "Niemcy"
                                << "2";
    QTest::newRow("text") << "GVTextEditTableItemEx" << int(NameCol) << "pierwsza\ndruga" << "pierwsza\ndruga";
}

void tst_GVXPropTableEx::specialItemShowsItsValue()
{
    QFETCH(QString, kind);
    QFETCH(int, col);
    QFETCH(QString, shown);
    QFETCH(QString, value);
    const int doc = PtFixture::insertDoc(QStringLiteral("specjalne"));
    insertLine(doc, 2, 2, 1, QStringLiteral("pierwsza\ndruga"), 1, QDate(2026, 1, 1));
    auto* t = makeTable<GVXPropTableEx>(doc);
    // The column is put in front of the kind to form a complete entry; the reload then builds the
    // cells anew.
    t->setFieldsSpecialItems(QString::number(col) + QLatin1Char(':') + kind);
    t->refresh();
    QCOMPARE(t->numRows(), 1);
    GVXTableItem* it = t->gvItem(0, col);
    QVERIFY(it);
    // The editor opens when the cell becomes the current one, which the editing tests rely on.
    QCOMPARE(it->editType(), GVXTableItem::WhenCurrent);
    // text() gives the value that is stored, the key 2, while displayText() gives the name that
    // the user sees.
    QCOMPARE(t->text(0, col), value);
    if (auto* find = dynamic_cast<GVFindTableItemEx*>(it))
        QCOMPARE(find->displayText(), shown);
    else if (auto* combo = dynamic_cast<GVFindComboBoxTableItem*>(it))
        QCOMPARE(combo->displayText(), shown);
    else
        QVERIFY(dynamic_cast<GVTextEditTableItemEx*>(it));
    // A new row gets the same kind of cell; a record cell holds no record yet.
    t->addNewRow();
    GVXTableItem* fresh = t->gvItem(1, col);
    QVERIFY(fresh);
    // typeid compares the exact class, so a cell of a base or derived class would not pass.
    QVERIFY(typeid(*fresh) == typeid(*it));
    // An unused record cell holds -1, which canSave() and saveData() treat as no record; an unused
    // text cell is empty.
    QCOMPARE(t->text(1, col), value == QLatin1String("2") ? QStringLiteral("-1") : QString());
}

void tst_GVXPropTableEx::specialItemsEditAndSave()
{
    const int doc = PtFixture::insertDoc(QStringLiteral("wybory"));
    insertLine(doc, 1, 1, 1, QStringLiteral("pierwsza"), 1, QDate(2026, 1, 1));
    auto* t = showSpecialTable(doc);
    QVERIFY(QTest::qWaitForWindowExposed(t));

    // Making a cell current opens its editor there; moving on stores the editor's choice.
    const auto choose = [t](int row, int col, const std::function<void(QWidget*)>& pick) {
        // The editor exists only while its cell is current. Moving to the key column closes it and
        // stores its value, so the editor pointer must not be used after that.
        t->setCurrentCell(row, col);
        QWidget* editor = t->cellWidget(row, col);
        // A failed QVERIFY leaves only the lambda, not the test, which is why the test asks for
        // failures after the last choice.
        QVERIFY(editor);
        pick(editor);
        t->setCurrentCell(row, IdCol);
        QVERIFY(!t->cellWidget(row, col));
    };
    QSignalSpy changed(t, &GVXTableBase::valueChanged);
    choose(0, CityKey, [](QWidget* e) {
        auto* find = qobject_cast<GVXFind*>(e);
        QVERIFY(find);
        // The editor opens on the record that the cell holds, here key 1, and not on an empty
        // choice.
        QCOMPARE(find->foreignId(), 1);
        find->setValue(2);
    });
    choose(0, CountryKey, [](QWidget* e) {
        auto* combo = qobject_cast<GVXFindComboBox*>(e);
        QVERIFY(combo);
        QCOMPARE(combo->getId(), 1);
        combo->setId(2);
    });
    choose(0, NameCol, [](QWidget* e) {
        auto* edit = qobject_cast<GVXTextEdit*>(e);
        QVERIFY(edit);
        QCOMPARE(edit->toPlainText(), QStringLiteral("pierwsza"));
        edit->setPlainText(QStringLiteral("zmieniona\ndwie linie"));
    });
    // Row 1 is the added row, so the same three editors are tried on a record that is not stored
    // yet.
    choose(1, CityKey, [](QWidget* e) { qobject_cast<GVXFind*>(e)->setValue(1); });
    choose(1, CountryKey, [](QWidget* e) { qobject_cast<GVXFindComboBox*>(e)->setId(2); });
    choose(1, NameCol, [](QWidget* e) { qobject_cast<GVXTextEdit*>(e)->setPlainText(QStringLiteral("nowa")); });
    if (QTest::currentTestFailed())
        return;
    // Six choices and six signals: opening and closing an editor does not report anything on top
    // of the change.
    QCOMPARE(changed.count(), 6);
    QCOMPARE(dynamic_cast<GVFindTableItemEx*>(t->gvItem(0, CityKey))->displayText(), QStringLiteral("Łódź"));
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(0, CountryKey))->displayText(), QStringLiteral("Niemcy"));
    QCOMPARE(dynamic_cast<GVFindTableItemEx*>(t->gvItem(1, CityKey))->displayText(), QStringLiteral("Kraków"));

    QVERIFY(t->canSave());
    // The save runs inside a transaction opened here, as when the table belongs to a record that
    // is being saved.
    GVAppWindow::startTransaction();
    QVERIFY(t->saveData());
    QVERIFY(m_host->app()->stopTransaction());
    QCOMPARE(GVMessageBox::history().size(), 0);
    // The line break in the name must survive the way from the editor to the database.
    const QStringList expected = {QStringLiteral("2|2|zmieniona\ndwie linie"), QStringLiteral("1|2|nowa")};
    QCOMPARE(storedChoices(doc), expected);

    // A reload shows the chosen records again.
    t->refresh();
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(dynamic_cast<GVFindTableItemEx*>(t->gvItem(0, CityKey))->displayText(), QStringLiteral("Łódź"));
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(1, CountryKey))->displayText(), QStringLiteral("Niemcy"));
    // The ordinary column with the city name follows the new key as well, not just the special
    // cell.
    QCOMPARE(t->text(0, CityName), QStringLiteral("Łódź"));
    QCOMPARE(t->text(0, NameCol), QStringLiteral("zmieniona\ndwie linie"));
}

void tst_GVXPropTableEx::deletedRecordOfCellIsNeverStored_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("newRow");  // the added row, or a stored row that names Kraków and Polska
    // "left": the cell's editor closed when the record goes; "again": made current again after;
    // "open": the editor open on it throughout, the record deleted in this program's list;
    // "chosen": the same, the record chosen in that editor's list
    QTest::addColumn<QString>("editor");
    // Two columns, two kinds of row and four states of the editor give 16 cases.
    for (const int col : {int(CityKey), int(CountryKey)}) {
        for (const bool isNew : {false, true}) {
            for (const char* editor : {"left", "again", "open", "chosen"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(col == CityKey ? QStringLiteral("find ex") : QStringLiteral("find combo"),
                                                  isNew ? QStringLiteral("new row") : QStringLiteral("edited row"),
                                                  QLatin1String(editor))))
                    << col << isNew << editor;
        }
    }
}

// A record chosen in a record cell and deleted before the save: whether the cell's editor was
// left, opened on it again or open throughout (also the one it was chosen in), the cell keeps
// naming it, the save is refused in the column's words with the cell current, and the stored row
// keeps its city and country.
void tst_GVXPropTableEx::deletedRecordOfCellIsNeverStored()
{
    QFETCH(int, col);
    QFETCH(bool, newRow);
    QFETCH(QString, editor);
    const bool city = col == CityKey;
    const QString table = city ? QStringLiteral("GV_EXCITY") : QStringLiteral("GV_EXCOUNTRY");
    // A save that went through leaves no transaction open for the next case.
    const auto ended = qScopeGuard([] {
        if (GVAppWindow::isTransactionActive())
            GVAppWindow::rollbackTransaction();
    });
    // Each case gets a record of its own, 101 with "Znikowo1", then 102 and so on, as the record
    // is deleted during the case. The keys stay clear of the fixed 1 and 2, and the names are
    // unique, so findText() finds the right one.
    static int made = 0;
    const int record = 100 + ++made;
    const QString name = QStringLiteral("Znikowo%1").arg(made);
    insertNamed(table, record, name);
    const int doc = PtFixture::insertDoc(QStringLiteral("znikanie"));
    insertLine(doc, 1, 1, 1, QStringLiteral("pierwsza"), 1, QDate(2026, 1, 1));
    const QStringList before = storedLines(doc);
    auto* t = showSpecialTable(doc);
    QVERIFY(QTest::qWaitForWindowExposed(t));
    // showSpecialTable() puts the new row after the document's one line, so it is row 1.
    const int row = newRow ? 1 : 0;

    // The record chosen in the cell's editor, which moving on stores in the cell.
    t->setCurrentCell(row, col);
    if (editor == QLatin1String("chosen")) {
        // Here the record is picked in the list inside the editor, as a user does it, and the
        // editor is not left afterwards.
        auto* list = t->cellWidget(row, col)->findChild<QComboBox*>();
        QVERIFY(list);
        QVERIFY(GVTestEnv::pickFromList(list, list->findText(name)));
    } else if (auto* find = qobject_cast<GVXFind*>(t->cellWidget(row, col))) {
        find->setValue(record);
        QCOMPARE(find->foreignId(), record);
    } else {
        auto* combo = qobject_cast<GVXFindComboBox*>(t->cellWidget(row, col));
        QVERIFY(combo);
        combo->setId(record);
        QCOMPARE(combo->getId(), record);
    }
    const bool open = editor == QLatin1String("open") || editor == QLatin1String("chosen");
    if (editor != QLatin1String("chosen")) {
        // Leaving the cell stores the key. In the "open" case the cell is made current again
        // before the deletion, in the "again" case after it.
        t->setCurrentCell(row, IdCol);
        QCOMPARE(t->text(row, col), QString::number(record));
    }

    if (editor == QLatin1String("open"))
        t->setCurrentCell(row, col);
    // The record is deleted directly in the database, so no part of the program hears of it. The
    // cases with an open editor are told by the signal sent below.
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(table).arg(record)));
    // What comes next comes in a later turn, with the lists read anew.
    QCoreApplication::processEvents();
    if (open) {
        // As this program's list tells every picker of the register.
        GVUnit* unit = GVAppWindow::getUnit(city ? QStringLiteral("EXCITY") : QStringLiteral("EXCOUNTRY"));
        QVERIFY(unit);
        emit unit->recordDeleted(record);
    } else if (editor == QLatin1String("again")) {
        // This editor opens on a key whose record is already gone, and must not replace it with an
        // empty choice.
        t->setCurrentCell(row, col);
    }
    // An editor must be open in every case but "left", otherwise the cases would not differ.
    QCOMPARE(bool(t->cellWidget(row, col)), editor != QLatin1String("left"));

    GVAppWindow::startTransaction();
    QVERIFY(!t->saveData());
    // As the record's window ends a save a part of it refused.
    GVAppWindow::rollbackTransaction();
    QStringList told;
    for (const GVMessageBox::Record& box : GVMessageBox::history())
        told << box.caption + QStringLiteral(": ") + box.text;
    // Exactly one message: the refusal must not be followed by a second one about the same cell.
    QVERIFY2(told.size() == 1, qPrintable(told.join(QLatin1Char('\n'))));
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
    // The text names the deleted record, which can no longer be read from the database, so the
    // cell must have kept its name.
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Pole: %1 – wybrana pozycja „%2” została usunięta. Wybierz inną pozycję z listy.")
                 .arg(t->horizontalHeaderItem(col)->text(), name));
    // The refused cell is made current, so the user can choose another record right there.
    QCOMPARE(t->currentRow(), row);
    QCOMPARE(t->currentColumn(), col);
    // The key is still the deleted one. If it were reset to -1, the next save could go through
    // with the city or country silently lost.
    QCOMPARE(t->text(row, col), QString::number(record));
    QCOMPARE(storedLines(doc), before);
}

void tst_GVXPropTableEx::linkColumnShowsItsLabel()
{
    const int doc = PtFixture::insertDoc(QStringLiteral("adresy"));
    QSqlQuery q;
    // The key is not given; the trigger made in initTestCase() takes the next number from the
    // generator.
    q.prepare(QStringLiteral("INSERT INTO GV_EXLINK (ID_GV_PTDOC, WWW) VALUES (?, ?)"));
    q.addBindValue(doc);
    q.addBindValue(QStringLiteral("www.example.pl"));
    QVERIFY(q.exec());
    auto* t = new GVXPropTableEx;
    m_table.reset(t);
    t->setUnitName(QStringLiteral("EXLINK"));
    t->setForeignFieldName(QStringLiteral("GV_EXLINK.ID_GV_PTDOC"));
    t->setAppWin(GVAppWindow::get());
    t->setCursor();
    t->setForeignId(doc);
    t->autoColumns();
    t->refresh();
    QCOMPARE(t->numRows(), 1);
    QCOMPARE(t->numCols(), 2);
    auto* it = dynamic_cast<GVLinkTableItem*>(t->gvItem(0, 1));
    QVERIFY(it);
    // Unlike the record cells, this one has its widget open at all times and not just while the
    // cell is current.
    QCOMPARE(it->editType(), GVXTableItem::Always);
    // The cell shows its label at all times, with the stored address.
    auto* label = qobject_cast<GVXLinkLabel*>(t->cellWidget(0, 1));
    QVERIFY(label);
    QCOMPARE(label->getUrl(), QStringLiteral("www.example.pl"));
    QCOMPARE(t->text(0, 1), QStringLiteral("www.example.pl"));
    t->setCurrentCell(0, 0);
    // The same label object as before: moving the current cell must neither close nor rebuild it.
    QCOMPARE(t->cellWidget(0, 1), label);

    // An address given to a new row reaches its label and is saved.
    t->addNewRow();
    auto* fresh = qobject_cast<GVXLinkLabel*>(t->cellWidget(1, 1));
    QVERIFY(fresh);
    // The label of a new row exists before it has an address, so setText() has to pass the text on
    // to it.
    t->setText(1, 1, QStringLiteral("mailto:biuro@example.pl"));
    QCOMPARE(fresh->getUrl(), QStringLiteral("mailto:biuro@example.pl"));
    QCOMPARE(t->text(1, 1), QStringLiteral("mailto:biuro@example.pl"));
    GVAppWindow::startTransaction();
    QVERIFY(t->saveData());
    QVERIFY(m_host->app()->stopTransaction());
    // Both addresses are stored as text, in the order of their keys. The one with a scheme keeps
    // it.
    const QStringList expected = {QStringLiteral("www.example.pl"), QStringLiteral("mailto:biuro@example.pl")};
    QCOMPARE(storedLinks(doc), expected);
    t->refresh();
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(qobject_cast<GVXLinkLabel*>(t->cellWidget(1, 1))->getUrl(), QStringLiteral("mailto:biuro@example.pl"));
}

GV_TEST_MAIN(tst_GVXPropTableEx)
#include "tst_gvxproptableex.moc"
