#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindcomboboxtableitem.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvrepresentativeunit.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvotherprogram.h"
#include "gvtestdeletingprogram.h"
#include "gvtestwhileheld.h"
#include "gvunittesthost.h"
#include "gvwaitlimit.h"
#include "gvxattrmanager.h"
#include "gvxattrviewcheckitem.h"
#include "gvxfind.h"
#include "gvxfindcombobox.h"
#include "gvxproptableblank.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// The contractor's record form on the demo data, as the host loads it: the address grid names
// each address's city and country, picked from the registers by name, and a save keeps what the
// user did not change; the representatives' page links and unlinks the contractor's representatives.
class tst_ContractorForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void demoCountriesMatchDictionary();
    void addressCountryPickedByName();
    void saveKeepsAddressCities();
    void newAddressByKeysStoresWhatWasChosen_data();
    void newAddressByKeysStoresWhatWasChosen();
    void addressWithoutCityOrCountryKeepsNone();
    void chosenCityOfTwoNamesakesIsStored_data();
    void chosenCityOfTwoNamesakesIsStored();
    void arrowsMoveBetweenAddresses();
    void representativesPageListsLinked();
    void newRepresentativeIsLinkedOnce_data();
    void newRepresentativeIsLinkedOnce();
    void removedLinkLetsRepresentativeGo_data();
    void removedLinkLetsRepresentativeGo();
    void rowsHeldByAnotherProgramToldAtLimit_data();
    void rowsHeldByAnotherProgramToldAtLimit();
    void deletedContractorIsNotLinked_data();
    void deletedContractorIsNotLinked();
    void mailingListsLinkedRepresentative();
    void typedCityIsStoredOrRefused_data();
    void typedCityIsStoredOrRefused();
    void chooserClosedWithoutChoiceChangesNothing();
    void deletedCityIsNeverStored_data();
    void deletedCityIsNeverStored();
    void deletedRecordOfAddressGridIsNeverStored_data();
    void deletedRecordOfAddressGridIsNeverStored();
    void deleteConfirmedAfterAnotherProgramsSave_data();
    void deleteConfirmedAfterAnotherProgramsSave();
    void cityKeyWithoutRegisterRecord_data();
    void cityKeyWithoutRegisterRecord();
    void cityNameFollowsItsKey_data();
    void cityNameFollowsItsKey();

private:
    struct AddressGrid
    {
        QPointer<GVEditWindow> window;
        GVXPropTableBlank* table = nullptr;
        int address = -1, zip = -1, city = -1, country = -1;
    };

    static QStringList column(const QString& sql);
    static int scalar(const QString& sql);
    static int newContractor(const QString& symbol);
    // "ADDRESS|ZIP|CITY|city's register name|country" of each of the contractor's addresses.
    static QStringList storedAddresses(int contractor);
    static bool openAddresses(int contractor, AddressGrid* grid);
    struct RepresentativesPage
    {
        QPointer<GVEditWindow> window;
        QTableWidget* list = nullptr;
        QPushButton* add = nullptr;
        QPushButton* remove = nullptr;
    };
    static bool openRepresentatives(int contractor, RepresentativesPage* page);
    static QStringList listed(const QTableWidget* list);
    static GVRepresentativeUnit* representatives();
    // Starts a representative from the page and types its names; its edit window, or null.
    static GVEditWindow* startRepresentative(const RepresentativesPage& page, const QString& name,
                                             const QString& lastName);
    // Keys as a user types them: each to the widget that has the keyboard focus then.
    static void typeKeys(QWidget* window, const QString& keys);
    static void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A record whose city the window's picker names: a new contractor, or a new address of one.
    struct CityRecord
    {
        QString unit, table;
        int id = -1;
        QPointer<GVEditWindow> window;
        GVXFind* picker = nullptr;
        QLineEdit* other = nullptr;  // another field of the form
    };
    static int newCity(const QString& name);
    static bool makeCityRecord(const QString& window, int city, CityRecord* record);
    // The record's window opened and active, its city picker found.
    static bool openCityRecord(CityRecord* record);
    // "key|CITY|VERSION" as stored.
    static QString storedCity(const CityRecord& record);
    // The row as an older database holds it: its key names a city deleted before the database
    // checked references.
    static bool forgetCity(const QString& table, int id, int city);

    GVAppWindow* m_app = nullptr;
    int m_userId = -1;
};

QStringList tst_ContractorForm::column(const QString& sql)
{
    QStringList out;
    QSqlQuery q;
    if (!q.exec(sql))
        return {QStringLiteral("?")};
    while (q.next())
        out << q.value(0).toString();
    out.sort();
    return out;
}

int tst_ContractorForm::scalar(const QString& sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -999;
}

int tst_ContractorForm::newContractor(const QString& symbol)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES (?, ?) RETURNING ID"));
    q.addBindValue(symbol);
    q.addBindValue(symbol);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

QStringList tst_ContractorForm::storedAddresses(int contractor)
{
    return column(QStringLiteral("SELECT COALESCE(A.ADDRESS, '') || '|' || COALESCE(A.ZIP, '') || '|' || "
                                 "COALESCE(A.CITY, '') || '|' || COALESCE(C.NAME, '') || '|' || "
                                 "COALESCE(K.COUNTRY, '') FROM GV_ADDRESS A "
                                 "LEFT JOIN GV_CITY C ON C.ID = A.ID_GV_CITY "
                                 "LEFT JOIN GV_COUNTRY K ON K.ID = A.ID_GV_COUNTRY WHERE A.ID_GV_CONTRACTOR = %1")
                      .arg(contractor));
}

bool tst_ContractorForm::openAddresses(int contractor, AddressGrid* grid)
{
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    if (!unit)
        return false;
    unit->showEditWindow(nullptr, contractor);
    grid->window = unit->editWindow();
    if (!grid->window)
        return false;
    grid->table = grid->window->getQtMainWindow()->findChild<GVXPropTableBlank*>(QStringLiteral("addresses"));
    if (!grid->table)
        return false;
    for (int c = 0; c < grid->table->numCols(); ++c) {
        if (grid->table->isColumnHidden(c))
            continue;
        const QString label = grid->table->horizontalHeaderItem(c)->text();
        if (label == QLatin1String("Adres"))
            grid->address = c;
        else if (label == QLatin1String("Kod pocztowy"))
            grid->zip = c;
        else if (label == QString::fromUtf8("Miejscowość"))
            grid->city = c;
        else if (label == QLatin1String("Kraj"))
            grid->country = c;
    }
    // Keys reach what has the focus of the active window, as they do on the desktop.
    QWidget* top = grid->window->getQtMainWindow()->window();
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top, 60000))
        return false;
    return grid->address >= 0 && grid->zip >= 0 && grid->city >= 0 && grid->country >= 0;
}

bool tst_ContractorForm::openRepresentatives(int contractor, RepresentativesPage* page)
{
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    if (!unit)
        return false;
    unit->showEditWindow(nullptr, contractor);
    page->window = unit->editWindow();
    QMainWindow* mw = page->window ? page->window->getQtMainWindow() : nullptr;
    if (!mw)
        return false;
    page->list = mw->findChild<QTableWidget*>(QStringLiteral("representatives"));
    page->add = mw->findChild<QPushButton*>(QStringLiteral("newRepresentative"));
    page->remove = mw->findChild<QPushButton*>(QStringLiteral("removeLink"));
    return page->list && page->add && page->remove;
}

// "Imię Nazwisko" of every row.
QStringList tst_ContractorForm::listed(const QTableWidget* list)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        out << list->item(r, 0)->text() + QLatin1Char(' ') + list->item(r, 1)->text();
    return out;
}

GVRepresentativeUnit* tst_ContractorForm::representatives()
{
    return qobject_cast<GVRepresentativeUnit*>(GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE")));
}

GVEditWindow* tst_ContractorForm::startRepresentative(const RepresentativesPage& page, const QString& name,
                                                     const QString& lastName)
{
    page.add->click();
    GVEditWindow* ew = representatives()->editWindow();
    QMainWindow* mw = ew ? ew->getQtMainWindow() : nullptr;
    auto* first = mw ? mw->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:NAME")) : nullptr;
    auto* last = mw ? mw->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:LASTNAME")) : nullptr;
    if (!first || !last)
        return nullptr;
    first->insert(name);
    last->insert(lastName);
    return ew;
}

void tst_ContractorForm::typeKeys(QWidget* window, const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && focused->window() == window->window());
        QTest::keyClicks(focused, QString(c));
    }
}

void tst_ContractorForm::pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->window() == window->window());
    QTest::keyClick(focused, key, modifiers);
}

void tst_ContractorForm::initTestCase()
{
    QString error;
    // The demo records a first start adds.
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), &m_userId, &error, true);
    QVERIFY2(m_app, qPrintable(error));
    QVERIFY(GVAppWindow::getUnit(QStringLiteral("CONTRACTOR")));
}

void tst_ContractorForm::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_ContractorForm::cleanup()
{
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    for (const char* name : {"REPRESENTATIVE", "CONTRACTOR", "ADDRESS", "CITY"}) {
        GVUnit* unit = GVAppWindow::getUnit(QLatin1String(name));
        if (unit && unit->editWindow()) {
            GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
            unit->editWindow()->closeNow();
        }
        if (unit && unit->findWindow())
            unit->findWindow()->close();
    }
    if (GVRepresentativeUnit* unit = representatives())
        unit->setAppendToContractor(-1, false);
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    GVUnitTestHost::flush();
}

// The contractor's own country comes from the dictionary, his addresses' from the country
// register: both offer the same countries.
void tst_ContractorForm::demoCountriesMatchDictionary()
{
    const QStringList dictionary = column(QStringLiteral(
        "SELECT V.DICTIONARY_VALUE FROM GV_META_DICTIONARY_VALUE V JOIN GV_META_DICTIONARY M "
        "ON M.ID = V.ID_META_DICTIONARY WHERE M.DICTIONARY_NAME = 'KRAJE'"));
    QCOMPARE(dictionary.size(), 6);
    QCOMPARE(column(QStringLiteral("SELECT COUNTRY FROM GV_COUNTRY")), dictionary);
}

void tst_ContractorForm::addressCountryPickedByName()
{
    const int contractor = scalar(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL = 'PIEKARNIA'"));
    const int lithuania = scalar(QStringLiteral("SELECT ID FROM GV_COUNTRY WHERE COUNTRY = 'Litwa'"));
    const int cracow = scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Kraków'"));
    QVERIFY(contractor > 0);
    QVERIFY(lithuania > 0);
    QVERIFY(cracow > 0);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    unit->showEditWindow(nullptr, contractor);
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    auto* t = ew->getQtMainWindow()->findChild<GVXPropTableBlank*>(QStringLiteral("addresses"));
    QVERIFY(t);
    QCOMPARE(t->numRows(), 4);

    QStringList shown;
    int countryCol = -1;
    int addressCol = -1;
    int cityCol = -1;
    for (int c = 0; c < t->numCols(); ++c) {
        if (t->isColumnHidden(c))
            continue;
        const QString label = t->horizontalHeaderItem(c)->text();
        shown << label;
        if (label == QLatin1String("Kraj"))
            countryCol = c;
        if (label == QLatin1String("Adres"))
            addressCol = c;
        if (label == QString::fromUtf8("Miejscowość"))
            cityCol = c;
    }
    QCOMPARE(shown, (QStringList{"Adres", "Kod pocztowy", "Miejscowość", "Kraj", "Główny"}));
    QVERIFY(countryCol >= 0 && addressCol >= 0 && cityCol >= 0);
    QStringList countries;
    QStringList cities;
    for (int r = 0; r < t->numRows() - 1; ++r) {
        auto* cell = dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(r, countryCol));
        QVERIFY(cell);
        countries << cell->displayText();
        auto* city = dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(r, cityCol));
        QVERIFY(city);
        cities << city->displayText();
    }
    countries.sort();
    QCOMPARE(countries, (QStringList{"Niemcy", "Polska", "Polska"}));
    cities.sort();
    QCOMPARE(cities, (QStringList{"Dresden", "Kraków", "Kraków"}));

    // A new address: its country is chosen from the list by name, never typed as a number.
    const int row = t->numRows() - 1;
    t->commitText(row, addressCol, QStringLiteral("Gedimino pr. 1"));
    t->setCurrentCell(row, countryCol);
    auto* combo = qobject_cast<GVXFindComboBox*>(t->cellWidget(row, countryCol));
    QVERIFY(combo);
    QVERIFY(!combo->getEditable());
    combo->setId(lithuania);
    t->setCurrentCell(row, cityCol);
    auto* cityCombo = qobject_cast<GVXFindComboBox*>(t->cellWidget(row, cityCol));
    QVERIFY(cityCombo);
    QVERIFY(!cityCombo->getEditable());
    cityCombo->setId(cracow);
    t->setCurrentCell(row, addressCol);
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(row, countryCol))->displayText(), QStringLiteral("Litwa"));
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(row, cityCol))->displayText(), QStringLiteral("Kraków"));
    QCOMPARE(t->numRows(), row + 2);
    QVERIFY(ew->saveObject());
    QCOMPARE(GVMessageBox::history().size(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT ID_GV_COUNTRY FROM GV_ADDRESS WHERE ADDRESS = 'Gedimino pr. 1' "
                                   "AND ID_GV_CONTRACTOR = %1").arg(contractor)),
             lithuania);
    // The city's name is the register's, as the lists show it.
    QCOMPARE(column(QStringLiteral("SELECT ID_GV_CITY || ':' || CITY FROM GV_ADDRESS WHERE ADDRESS = 'Gedimino pr. 1'")),
             QStringList{QStringLiteral("%1:Kraków").arg(cracow)});
}

// Changing only a telephone number and saving leaves the addresses as they were: their ids and
// their cities, so a search by an address's city still finds the contractor.
void tst_ContractorForm::saveKeepsAddressCities()
{
    const int contractor = scalar(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL = 'BUDMAX'"));
    QVERIFY(contractor > 0);
    const QString addresses = QStringLiteral("SELECT ID || ':' || COALESCE(ID_GV_CITY, 0) || ':' || COALESCE(CITY, '') "
                                             "FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = %1")
                                  .arg(contractor);
    const QStringList before = column(addresses);
    QVERIFY(!before.isEmpty());
    for (const QString& a : before)
        QVERIFY2(a.section(QLatin1Char(':'), 1, 1).toInt() > 0, qPrintable(a));
    const QString foundByCity = QStringLiteral(
        "SELECT COUNT(*) FROM GV_CONTRACTOR C WHERE C.ID = %1 AND EXISTS (SELECT 1 FROM GV_ADDRESS A JOIN GV_CITY T "
        "ON T.ID = A.ID_GV_CITY WHERE A.ID_GV_CONTRACTOR = C.ID AND UPPER(T.NAME) = 'WARSZAWA')").arg(contractor);
    QCOMPARE(scalar(foundByCity), 1);

    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    unit->showEditWindow(nullptr, contractor);
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    auto* phone = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE2"));
    QVERIFY(phone);
    phone->setFocus();
    phone->selectAll();
    phone->insert(QStringLiteral("22 555 01 02"));
    GVMessageBox::clearHistory();
    QVERIFY(ew->saveObject());
    QCOMPARE(GVMessageBox::history().size(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1 AND PHONE2 = '22 555 01 02'")
                        .arg(contractor)),
             1);
    QCOMPARE(column(addresses), before);
    QCOMPARE(scalar(foundByCity), 1);
}

void tst_ContractorForm::newAddressByKeysStoresWhatWasChosen_data()
{
    QTest::addColumn<QString>("cityKeys");
    QTest::addColumn<QString>("countryKeys");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("country");
    QTest::newRow("both chosen by typing") << "Gdy" << "Pol" << "Gdynia" << "Polska";
    QTest::newRow("typed in lower case") << "kra" << "li" << QString::fromUtf8("Kraków") << "Litwa";
    QTest::newRow("nothing chosen") << "" << "" << "" << "";
    QTest::newRow("typed text names no entry") << "Xq" << "Qz" << "" << "";
    QTest::newRow("city only") << "Gdy" << "" << "Gdynia" << "";
}

// A new address typed into the red row by keys alone, as a user fills it: the city and country
// hold nothing until the user picks one, typing picks the entry that begins so, and the save
// stores exactly that.
void tst_ContractorForm::newAddressByKeysStoresWhatWasChosen()
{
    QFETCH(QString, cityKeys);
    QFETCH(QString, countryKeys);
    QFETCH(QString, city);
    QFETCH(QString, country);
    // The keys of one name come well within the pause that starts a new search, however busy
    // the machine.
    QApplication::setKeyboardInputInterval(600000);
    static int made = 0;
    const int contractor = newContractor(QStringLiteral("KLAWIATURA%1").arg(++made));
    QVERIFY(contractor > 0);
    AddressGrid grid;
    QVERIFY(openAddresses(contractor, &grid));
    GVXPropTableBlank* t = grid.table;
    QWidget* window = grid.window->getQtMainWindow();
    QCOMPARE(t->numRows(), 1);

    t->setFocus();
    t->setCurrentCell(0, grid.address);
    typeKeys(window, QStringLiteral("ul. Portowa 7"));
    pressKey(window, Qt::Key_Tab);
    QCOMPARE(t->currentColumn(), grid.zip);
    typeKeys(window, QStringLiteral("81-300"));
    pressKey(window, Qt::Key_Tab);

    QCOMPARE(t->currentColumn(), grid.city);
    auto* cityCombo = qobject_cast<GVXFindComboBox*>(t->cellWidget(0, grid.city));
    QVERIFY(cityCombo);
    // Nothing is chosen for the user: the list stands on its empty line.
    QCOMPARE(cityCombo->getId(), -1);
    QCOMPARE(cityCombo->text(cityCombo->getRow()), QString());
    typeKeys(window, cityKeys);
    QCOMPARE(cityCombo->text(cityCombo->getRow()), city);
    pressKey(window, Qt::Key_Tab);

    QCOMPARE(t->currentColumn(), grid.country);
    auto* countryCombo = qobject_cast<GVXFindComboBox*>(t->cellWidget(0, grid.country));
    QVERIFY(countryCombo);
    QCOMPARE(countryCombo->getId(), -1);
    typeKeys(window, countryKeys);
    QCOMPARE(countryCombo->text(countryCombo->getRow()), country);
    pressKey(window, Qt::Key_Tab);

    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(0, grid.city))->displayText(), city);
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(0, grid.country))->displayText(), country);
    GVMessageBox::clearHistory();
    QVERIFY(grid.window->saveObject());
    QCOMPARE(GVMessageBox::history().size(), 0);
    QCOMPARE(storedAddresses(contractor),
             QStringList{QStringLiteral("ul. Portowa 7|81-300|%1|%1|%2").arg(city, country)});
}

// A stored address whose city and country were never chosen shows none, and a user who only
// passes through its cells leaves it so.
void tst_ContractorForm::addressWithoutCityOrCountryKeepsNone()
{
    const int contractor = newContractor(QStringLiteral("BEZKRAJU"));
    QVERIFY(contractor > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ZIP) "
                                                  "VALUES (%1, 'Rynek 1', '00-001')").arg(contractor)) > 0);
    AddressGrid grid;
    QVERIFY(openAddresses(contractor, &grid));
    GVXPropTableBlank* t = grid.table;
    QWidget* window = grid.window->getQtMainWindow();
    QCOMPARE(t->numRows(), 2);
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(0, grid.city))->displayText(), QString());
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(0, grid.country))->displayText(), QString());

    t->setFocus();
    t->setCurrentCell(0, grid.zip);
    pressKey(window, Qt::Key_Tab);
    QCOMPARE(t->currentColumn(), grid.city);
    pressKey(window, Qt::Key_Tab);
    QCOMPARE(t->currentColumn(), grid.country);
    pressKey(window, Qt::Key_Tab);
    // The phone changes, so the record is saved with its address grid.
    auto* phone = window->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1"));
    QVERIFY(phone);
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("58 000 00 00"));
    GVMessageBox::clearHistory();
    QVERIFY(grid.window->saveObject());
    QCOMPARE(GVMessageBox::history().size(), 0);
    QCOMPARE(storedAddresses(contractor), QStringList{QStringLiteral("Rynek 1|00-001|||")});
}

// The arrows move through the grid, also from a city or country cell, whose list is open there:
// walking down a column changes none of the values it passes.
void tst_ContractorForm::chosenCityOfTwoNamesakesIsStored_data()
{
    QTest::addColumn<QString>("leave");  // how the city cell is left: Tab, Enter, a click into
                                         // another field, or not at all before Ctrl+S
    for (const char* leave : {"Tab", "Enter", "click", "Ctrl+S"})
        QTest::newRow(leave) << leave;
}

// Two villages of one name in the register: the second, chosen in an address's city cell, is
// the one stored, however the cell is left, and also when the record is saved from inside it.
void tst_ContractorForm::chosenCityOfTwoNamesakesIsStored()
{
    QFETCH(QString, leave);
    const QString village = QStringLiteral("Nowa Wieś");
    const QString named = QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE NAME = '%1'").arg(village);
    while (GVUnitTestHost::scalar(named).toInt() < 2)
        QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('%1')").arg(village)) > 0);
    static int made = 0;
    const int contractor = newContractor(QStringLiteral("IMIENNIK%1").arg(++made));
    QVERIFY(contractor > 0);
    AddressGrid grid;
    QVERIFY(openAddresses(contractor, &grid));
    GVXPropTableBlank* t = grid.table;
    QWidget* window = grid.window->getQtMainWindow();
    t->setFocus();
    t->setCurrentCell(0, grid.address);
    typeKeys(window, QStringLiteral("Polna 1"));
    pressKey(window, Qt::Key_Tab);
    pressKey(window, Qt::Key_Tab);
    QCOMPARE(t->currentColumn(), grid.city);
    auto* cityCombo = qobject_cast<GVXFindComboBox*>(t->cellWidget(0, grid.city));
    QVERIFY(cityCombo);
    QComboBox* list = cityCombo->getCbox();
    const int firstRow = list->findText(village);
    QVERIFY(firstRow >= 0);
    QCOMPARE(list->itemText(firstRow + 1), village);
    list->setCurrentIndex(firstRow);
    const int first = cityCombo->getId();
    // Chosen in the open list, as a click on the row chooses it.
    list->setCurrentIndex(firstRow + 1);
    emit list->activated(firstRow + 1);
    const int second = cityCombo->getId();
    QVERIFY(second > 0 && second != first);

    if (leave == QLatin1String("Tab")) {
        pressKey(window, Qt::Key_Tab);
    } else if (leave == QLatin1String("Enter")) {
        pressKey(window, Qt::Key_Return);
    } else if (leave == QLatin1String("click")) {
        auto* phone = window->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1"));
        QVERIFY(phone);
        QTest::mouseClick(phone, Qt::LeftButton);
        QTRY_VERIFY(phone->hasFocus());
    }
    // Enter hands the choice to the cell once the key has been handled.
    QCoreApplication::processEvents();
    if (leave != QLatin1String("Ctrl+S"))
        QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(0, grid.city))->text(), QString::number(second));
    pressKey(window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(GVMessageBox::history().size(), 0);
    QTRY_VERIFY(!grid.window || grid.window->getClosed());
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT ID_GV_CITY FROM GV_ADDRESS WHERE ID_GV_CONTRACTOR = %1")
                                        .arg(contractor)).toInt(),
             second);
    QCOMPARE(storedAddresses(contractor), QStringList{QStringLiteral("Polna 1||%1|%1|").arg(village)});
}

void tst_ContractorForm::arrowsMoveBetweenAddresses()
{
    const int contractor = newContractor(QStringLiteral("STRZALKI"));
    QVERIFY(contractor > 0);
    for (const char* street : {"Rynek 1", "Rynek 2", "Rynek 3"})
        QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ID_GV_CITY, "
                                                      "ID_GV_COUNTRY) SELECT %1, '%2', MIN(C.ID), 2 FROM GV_CITY C "
                                                      "WHERE C.NAME = 'Gdynia'")
                                           .arg(contractor)
                                           .arg(QLatin1String(street))) > 0);
    const QStringList before = storedAddresses(contractor);
    QCOMPARE(before.size(), 3);
    AddressGrid grid;
    QVERIFY(openAddresses(contractor, &grid));
    GVXPropTableBlank* t = grid.table;
    QWidget* window = grid.window->getQtMainWindow();
    t->setFocus();
    for (int col : {grid.city, grid.country}) {
        t->setCurrentCell(0, col);
        QVERIFY(t->cellWidget(0, col));
        pressKey(window, Qt::Key_Down);
        pressKey(window, Qt::Key_Down);
        QCOMPARE(t->currentRow(), 2);
        QCOMPARE(t->currentColumn(), col);
        pressKey(window, Qt::Key_Up);
        QCOMPARE(t->currentRow(), 1);
    }
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(r, grid.city))->displayText(), QStringLiteral("Gdynia"));
        QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(r, grid.country))->displayText(), QStringLiteral("Niemcy"));
    }
    auto* phone = window->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:PHONE1"));
    QVERIFY(phone);
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("58 000 00 01"));
    QVERIFY(grid.window->saveObject());
    QCOMPARE(GVMessageBox::history().size(), 0);
    QCOMPARE(storedAddresses(contractor), before);
}

// The demo's contractor shows the representatives linked to it, and only those.
void tst_ContractorForm::representativesPageListsLinked()
{
    const int budmax = scalar(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL = 'BUDMAX'"));
    QVERIFY(budmax > 0);
    RepresentativesPage page;
    QVERIFY(openRepresentatives(budmax, &page));
    QCOMPARE(listed(page.list), (QStringList{"Anna Kowalska", QString::fromUtf8("Piotr Wiśniewski")}));
    QCOMPARE(page.list->item(0, 2)->text(), QString::fromUtf8("Kierownik zakupów"));
    // A contractor not saved yet has none, and none can be started for it.
    page.window->closeNow();
    GVUnitTestHost::flush();
    QVERIFY(openRepresentatives(-1, &page));
    QCOMPARE(page.list->rowCount(), 0);
    page.add->click();
    QVERIFY(!representatives()->editWindow());
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Najpierw zapisz kontrahenta."));
}

void tst_ContractorForm::newRepresentativeIsLinkedOnce_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("firstSaveRolledBack");
    QTest::newRow("saved") << true << false;
    QTest::newRow("saved after a save rolled back") << true << true;
    QTest::newRow("closed unsaved") << false << false;
}

// A representative started from the contractor's window is linked to it when saved, once; the
// next representative, started anywhere, is not, also when the first was closed unsaved.
void tst_ContractorForm::newRepresentativeIsLinkedOnce()
{
    QFETCH(bool, save);
    QFETCH(bool, firstSaveRolledBack);
    static int made = 0;
    const int contractor = newContractor(QStringLiteral("REPREZENTOWANY%1").arg(++made));
    QVERIFY(contractor > 0);
    RepresentativesPage page;
    QVERIFY(openRepresentatives(contractor, &page));
    QCOMPARE(page.list->rowCount(), 0);
    const QString lastName = QStringLiteral("Powiązany%1").arg(made);
    GVEditWindow* ew = startRepresentative(page, QStringLiteral("Jan"), lastName);
    QVERIFY(ew);
    if (firstSaveRolledBack) {
        // A statement of the save fails after the record and its link were written.
        QMetaObject::Connection failing = connect(ew, &GVEditWindow::saveObjectSignal, [] {
            GVAppWindow::addDbError(QStringLiteral("zapis przerwany"));
        });
        QVERIFY(!ew->saveObject());
        disconnect(failing);
        GVUnitTestHost::flush();
        QVERIFY(!ew->getClosed());
        QCOMPARE(ew->currentId(), -1);
    }
    if (save) {
        QVERIFY(ew->saveObject());
    } else {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
        ew->getQtMainWindow()->close();
    }
    GVUnitTestHost::flush();
    QVERIFY(!representatives()->editWindow());
    QCOMPARE(representatives()->getAppendToContractor(), -1);
    const QString links = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS A JOIN GV_REPRESENTATIVE R "
                                         "ON R.ID = A.ID_GV_REPRESENTATIVE WHERE A.ID_GV_CONTRACTOR = %1 AND "
                                         "R.LASTNAME = '%2'");
    QCOMPARE(scalar(links.arg(contractor).arg(lastName)), save ? 1 : 0);
    QCOMPARE(listed(page.list), save ? QStringList{QStringLiteral("Jan ") + lastName} : QStringList());

    representatives()->newRepr();
    GVEditWindow* next = representatives()->editWindow();
    QVERIFY(next);
    next->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:LASTNAME"))->insert(lastName + QLatin1Char('b'));
    QVERIFY(next->saveObject());
    GVUnitTestHost::flush();
    QCOMPARE(scalar(links.arg(contractor).arg(lastName + QLatin1Char('b'))), 0);
    QCOMPARE(page.list->rowCount(), save ? 1 : 0);
}

void tst_ContractorForm::removedLinkLetsRepresentativeGo_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("confirmed") << "Tak" << true;
    QTest::newRow("refused") << "Nie" << false;
}

// A link removed from the contractor's window leaves the representative in its register, where
// it may now be deleted.
void tst_ContractorForm::removedLinkLetsRepresentativeGo()
{
    QFETCH(QString, answer);
    QFETCH(bool, removed);
    static int made = 0;
    const int contractor = newContractor(QStringLiteral("ODLACZANY%1").arg(++made));
    const int kept = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) "
                                                           "VALUES ('Ola', 'Zostaje%1')").arg(made));
    const int rep = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) "
                                                          "VALUES ('Jan', 'Odlaczany%1')").arg(made));
    QVERIFY(contractor > 0 && kept > 0 && rep > 0);
    for (int r : {kept, rep})
        QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, "
                                                      "ID_GV_REPRESENTATIVE) VALUES (%1, %2)").arg(contractor).arg(r)) > 0);
    RepresentativesPage page;
    QVERIFY(openRepresentatives(contractor, &page));
    QCOMPARE(page.list->rowCount(), 2);
    page.list->selectRow(0);
    QCOMPARE(page.list->item(0, 1)->text(), QStringLiteral("Odlaczany%1").arg(made));
    GVMessageBox::enqueueAnswer(answer);
    // The link's delete shows the wait cursor until it is over, the question the arrow.
    const auto shown = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return !c ? QStringLiteral("arrow") : c->shape() == Qt::WaitCursor ? QStringLiteral("wait") : QStringLiteral("other");
    };
    QStringList whileWriting;
    QString atQuestion;
    const QMetaObject::Connection written = connect(GVAppWindow::get(), &GVAppWindow::onChangeData, this,
                                                    [&](const QString& table) {
                                                        if (table == QLatin1String("GV_CONTRACTOR_AGENTS"))
                                                            whileWriting << shown();
                                                    });
    GVMessageBox::setResponder([&](const GVMessageBox::Record&) {
        atQuestion = shown();
        return -1;
    });
    page.remove->click();
    GVMessageBox::setResponder(nullptr);
    disconnect(written);
    QCOMPARE(atQuestion, QStringLiteral("arrow"));
    QCOMPARE(whileWriting, removed ? QStringList{QStringLiteral("wait")} : QStringList());
    QCOMPARE(shown(), QStringLiteral("arrow"));
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie powiązania"));
    const QString links = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_REPRESENTATIVE = %1");
    QCOMPARE(scalar(links.arg(rep)), removed ? 0 : 1);
    QCOMPARE(scalar(links.arg(kept)), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)), 1);
    QCOMPARE(listed(page.list).contains(QStringLiteral("Jan Odlaczany%1").arg(made)), !removed);

    // "Przedstawiciele kontrahentów": the representative is deleted once no contractor holds it.
    QVERIFY(GVUnitTestHost::deleteFromList(representatives(), rep));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)), removed ? 0 : 1);
    if (!removed)
        QCOMPARE(GVMessageBox::history().first().text,
                 QStringLiteral("Ten reprezentant jest przypisany do jakiegoś kontrahenta. Proszę skorzystac z "
                                "wyszukiwania."));
}

void tst_ContractorForm::rowsHeldByAnotherProgramToldAtLimit_data()
{
    QTest::addColumn<QString>("action"); // "unlink" on the representatives' page, or "save"
    QTest::addColumn<QString>("held");   // another program's change: %1 the contractor
    QTest::addColumn<QString>("caption");
    QTest::newRow("Usuń powiązanie, the link changed")
        << "unlink" << "UPDATE GV_CONTRACTOR_AGENTS SET DESCRIPTION = 'inny' WHERE ID_GV_CONTRACTOR = %1" << "Uwaga";
    QTest::newRow("Usuń powiązanie, the link being removed")
        << "unlink" << "DELETE FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = %1" << "Uwaga";
    QTest::newRow("Zapisz, his attributes changed")
        << "save" << "UPDATE GV_CONTRACTOR_FEATURES SET ID_GV_ATTRIBUTE = ID_GV_ATTRIBUTE WHERE ID_GV_CONTRACTOR = %1"
        << "Zapisywanie";
}

// Rows the window's pages write, held by another program that has not committed them: "Usuń
// powiązanie" and the attributes stored by "Zapisz" wait for it up to the limit, then say so once in
// the limit's words under the action's caption; nothing is written, and the window keeps what was
// typed and ticked. Once that program is done, the same action goes through.
void tst_ContractorForm::rowsHeldByAnotherProgramToldAtLimit()
{
    QFETCH(QString, action);
    QFETCH(QString, held);
    QFETCH(QString, caption);
    static int made = 0;
    const QString symbol = QStringLiteral("TRZYMANY%1").arg(++made);
    const int contractor = newContractor(symbol);
    const int rep = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Trzymany%1')").arg(made));
    const int kind =
        GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('Trzymane %1')").arg(made));
    QVERIFY(contractor > 0 && rep > 0 && kind > 0);
    const int kept = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Stała')").arg(kind));
    const int ticked = GVUnitTestHost::insert(
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'Nowa')").arg(kind));
    QVERIFY(kept > 0 && ticked > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, "
                                                  "ID_GV_REPRESENTATIVE) VALUES (%1, %2)")
                                       .arg(contractor)
                                       .arg(rep))
            > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, "
                                                  "ID_GV_ATTRIBUTE) VALUES (%1, %2)")
                                       .arg(contractor)
                                       .arg(kept))
            > 0);
    const QString links = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = %1").arg(contractor);
    const QString features =
        QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR = %1").arg(contractor);
    const QString storedName = QStringLiteral("SELECT NAME FROM GV_CONTRACTOR WHERE ID = %1").arg(contractor);

    RepresentativesPage page;
    QVERIFY(openRepresentatives(contractor, &page));
    QMainWindow* mw = page.window->getQtMainWindow();
    auto* name = mw->findChild<QLineEdit*>(QStringLiteral("GV_CONTRACTOR:NAME"));
    auto* attributes = mw->findChild<GVXAttrManager*>(QStringLiteral("GV_CONTRACTOR:ID"));
    QVERIFY(name && attributes);
    const QString typed = symbol + QStringLiteral(" zmieniony");
    name->setText(typed);
    GVXAttrViewCheckItem* tick = nullptr;
    for (GVXAttrViewCheckItem* i : attributes->view()->attrItems())
        if (i->getId() == ticked)
            tick = i;
    QVERIFY(tick);
    tick->setOn(true);
    QCOMPARE(page.list->rowCount(), 1);
    const auto act = [&] {
        if (action == QLatin1String("unlink")) {
            page.list->selectRow(0);
            GVMessageBox::enqueueAnswer(QStringLiteral("Tak"));
            page.remove->click();
        } else {
            page.window->saveObject();
        }
        GVUnitTestHost::flush();
    };
    const auto told = [] {
        QList<GVMessageBox::Record> boxes;
        for (const GVMessageBox::Record& r : GVMessageBox::history())
            if (r.icon != GVMessageBox::Question)
                boxes << r;
        return boxes;
    };

    GVWaitLimit::setSeconds(2);
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    GVMessageBox::clearHistory();
    bool transactionLeftOpen = true;
    QString error;
    QVERIFY2(gvTestWhileHeld({held.arg(contractor)},
                             [&] {
                                 act();
                                 transactionLeftOpen = GVAppWindow::isTransactionActive();
                             },
                             &error),
             qPrintable(error));
    QVERIFY(!transactionLeftOpen);
    QCOMPARE(told().size(), 1);
    QCOMPARE(told().first().caption, caption);
    QCOMPARE(told().first().text, GVWaitLimit::text());
    QCOMPARE(scalar(links), 1);
    QCOMPARE(column(features), QStringList{QString::number(kept)});
    QCOMPARE(column(storedName), QStringList{symbol});
    QVERIFY(page.window && !page.window->getClosed());
    QCOMPARE(name->text(), typed);
    QVERIFY(tick->isOn());
    QCOMPARE(page.list->rowCount(), 1);

    GVMessageBox::clearHistory();
    act();
    QVERIFY2(told().isEmpty(), qPrintable(told().value(0).text));
    if (action == QLatin1String("unlink")) {
        QCOMPARE(scalar(links), 0);
        QCOMPARE(page.list->rowCount(), 0);
    } else {
        QCOMPARE(column(features), (QStringList{QString::number(kept), QString::number(ticked)}));
        QCOMPARE(column(storedName), QStringList{typed});
    }
}

void tst_ContractorForm::deletedContractorIsNotLinked_data()
{
    QTest::addColumn<QString>("deletedBy");
    QTest::addColumn<bool>("told");
    // "Usuń" in the contractors' list of this program: the link waiting for him is dropped.
    QTest::newRow("this program") << "here" << false;
    // Another program on the same database, before the save, and once the save has written the
    // representative (the database refuses the link then).
    QTest::newRow("another program") << "before" << true;
    QTest::newRow("another program during the save") << "during" << true;
}

// A representative started from a contractor's window whose contractor is deleted before the
// link is written is saved unlinked: no link points at the deleted contractor, the user learns it
// when another program deleted him, nothing waits for the next representative, and he may be
// deleted.
void tst_ContractorForm::deletedContractorIsNotLinked()
{
    QFETCH(QString, deletedBy);
    QFETCH(bool, told);
    static int made = 0;
    const int contractor = newContractor(QStringLiteral("USUWANY%1").arg(++made));
    QVERIFY(contractor > 0);
    RepresentativesPage page;
    QVERIFY(openRepresentatives(contractor, &page));
    const QString lastName = QStringLiteral("Osierocony%1").arg(made);
    GVEditWindow* ew = startRepresentative(page, QStringLiteral("Jan"), lastName);
    QVERIFY(ew);
    page.window->closeNow();
    GVUnitTestHost::flush();

    GVOtherProgram program;
    QSqlDatabase& other = program.db();
    QVERIFY2(other.open(), qPrintable(other.lastError().text()));
    // As the other program deletes a contractor: his links, then himself, in one transaction.
    const auto deleteElsewhere = [&other, contractor] {
        if (!other.transaction())
            return false;
        QSqlQuery q(other);
        for (const char* sql : {"DELETE FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = ?",
                                "DELETE FROM GV_CONTRACTOR WHERE ID = ?"}) {
            q.prepare(QLatin1String(sql));
            q.addBindValue(contractor);
            if (!q.exec()) {
                qWarning("%s", qPrintable(q.lastError().text()));
                other.rollback();
                return false;
            }
        }
        return other.commit();
    };
    if (deletedBy == QLatin1String("here")) {
        GVUnit* contractors = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
        GVFindWindow* fw = contractors->showFindWindow();
        QVERIFY(fw);
        fw->refresh();
        fw->setSelection(contractor);
        QCOMPARE(fw->getSelectedId(), contractor);
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        fw->deleteObject();
        GVUnitTestHost::flush();
        QCOMPARE(representatives()->getAppendToContractor(), -1);
    } else if (deletedBy == QLatin1String("before")) {
        QVERIFY(deleteElsewhere());
    }
    // The representative's row is written, the link not yet, when the other program deletes him.
    bool done = false;
    QMetaObject::Connection meanwhile;
    if (deletedBy == QLatin1String("during"))
        meanwhile = connect(ew, &GVEditWindow::saveObjectSignal, [&] { done = deleteElsewhere(); });
    GVMessageBox::clearHistory();
    QVERIFY(ew->saveObject());
    if (meanwhile) {
        disconnect(meanwhile);
        QVERIFY(done);
    }
    GVUnitTestHost::flush();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID = %1").arg(contractor)), 0);
    const int rep = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_REPRESENTATIVE WHERE LASTNAME = '%1'").arg(lastName));
    QVERIFY(rep > 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR = %1 OR "
                                   "ID_GV_REPRESENTATIVE = %2").arg(contractor).arg(rep)),
             0);
    if (told) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text,
                 QStringLiteral("Kontrahent, do którego miał zostać dołączony reprezentant, już nie istnieje. "
                                "Reprezentant został zapisany bez powiązania z kontrahentem."));
    } else {
        QVERIFY(GVMessageBox::history().isEmpty());
    }
    QCOMPARE(representatives()->getAppendToContractor(), -1);

    // Deleted from the representatives' list without a word about contractors.
    QVERIFY(GVUnitTestHost::deleteFromList(representatives(), rep));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)), 0);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
}

// The bulk mailing reaches the representatives through their links: one started from the
// contractor's window is offered with its address.
void tst_ContractorForm::mailingListsLinkedRepresentative()
{
    const int contractor = newContractor(QStringLiteral("WYSYLKOWY"));
    QVERIFY(contractor > 0);
    RepresentativesPage page;
    QVERIFY(openRepresentatives(contractor, &page));
    GVEditWindow* ew = startRepresentative(page, QStringLiteral("Iza"), QStringLiteral("Mailowa"));
    QVERIFY(ew);
    QVERIFY(ew->saveObject());
    GVUnitTestHost::flush();
    const int rep = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_REPRESENTATIVE WHERE LASTNAME = 'Mailowa'"));
    QVERIFY(rep > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE_EMAIL (ID_GV_REPRESENTATIVE, NAME) "
                                                  "VALUES (%1, 'iza@mailowa.pl')").arg(rep)) > 0);

    GVUnit* contractors = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    GVFindWindow* fw = contractors->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(contractor);
    QCOMPARE(fw->getSelectedId(), contractor);
    auto* mailing = fw->getQtMainWindow()->findChild<QAction*>(QStringLiteral("mailBulkAct"));
    QVERIFY(mailing);
    mailing->trigger();
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("GVMailerDialog") && w->isVisible())
            dialog = w;
    QVERIFY(dialog);
    const auto closeDialog = qScopeGuard([dialog] {
        if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("pushButton1_2")))
            cancel->click();
        GVUnitTestHost::flush();
    });
    QTableWidget* table = nullptr;
    for (QTableWidget* t : dialog->findChildren<QTableWidget*>())
        if (t->inherits("GVXMailingTable"))
            table = t;
    QVERIFY(table);
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 1)->text() + QLatin1Char('|') + table->item(r, 2)->text();
    QCOMPARE(rows, QStringList{QStringLiteral("Iza Mailowa|iza@mailowa.pl")});
}

int tst_ContractorForm::newCity(const QString& name)
{
    return GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('%1')").arg(name));
}

bool tst_ContractorForm::makeCityRecord(const QString& window, int city, CityRecord* record)
{
    static int made = 0;
    const int contractor = newContractor(QStringLiteral("MIEJSCOWY%1").arg(++made));
    if (contractor <= 0)
        return false;
    const QString key = city > 0 ? QString::number(city) : QStringLiteral("NULL");
    if (window == QLatin1String("contractor")) {
        record->unit = QStringLiteral("CONTRACTOR");
        record->table = QStringLiteral("GV_CONTRACTOR");
        record->id = contractor;
        QSqlQuery q;
        return q.exec(QStringLiteral("UPDATE GV_CONTRACTOR SET ID_GV_CITY = %1 WHERE ID = %2").arg(key).arg(contractor));
    }
    record->unit = QStringLiteral("ADDRESS");
    record->table = QStringLiteral("GV_ADDRESS");
    record->id = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ZIP, ID_GV_CITY) "
                                                       "VALUES (%1, 'Długa 5', '00-950', %2)").arg(contractor).arg(key));
    return record->id > 0;
}

bool tst_ContractorForm::openCityRecord(CityRecord* record)
{
    GVUnit* unit = GVAppWindow::getUnit(record->unit);
    if (!unit)
        return false;
    unit->showEditWindow(nullptr, record->id);
    record->window = unit->editWindow();
    QMainWindow* mw = record->window ? record->window->getQtMainWindow() : nullptr;
    if (!mw || record->window->currentId() != record->id)
        return false;
    record->picker = mw->findChild<GVXFind*>(record->table + QStringLiteral(":ID_GV_CITY"));
    record->other = mw->findChild<QLineEdit*>(record->table + (record->unit == QLatin1String("CONTRACTOR")
                                                                   ? QStringLiteral(":PHONE1")
                                                                   : QStringLiteral(":ZIP")));
    mw->window()->activateWindow();
    return record->picker && record->other && QTest::qWaitForWindowActive(mw->window(), 60000);
}

QString tst_ContractorForm::storedCity(const CityRecord& record)
{
    return GVUnitTestHost::scalar(QStringLiteral("SELECT COALESCE(ID_GV_CITY, 0) || '|' || COALESCE(CITY, '') || '|' || "
                                                 "VERSION FROM %1 WHERE ID = %2")
                                      .arg(record.table)
                                      .arg(record.id))
        .toString();
}

void tst_ContractorForm::typedCityIsStoredOrRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("typed");   // typed over "Kraków"; null: Gdańsk picked in the open list
    QTest::addColumn<QString>("leave");   // Tab, Enter, click (another field), Ctrl+S (saved from inside)
    QTest::addColumn<QString>("stored");  // the city stored and shown by the lists; "-" refused
    const QString gdansk = QStringLiteral("Gdańsk");
    struct Text { const char* name; QString typed; QString stored; };
    const Text texts[] = {
        {"a name no city has", QStringLiteral("Nieznanowo"), QStringLiteral("-")},
        {"blanks around a listed name", QStringLiteral("  Gdańsk "), gdansk},
        {"emptied", QStringLiteral(""), QString()},
        {"a listed name", gdansk, gdansk},
        {"picked in the list", QString(), gdansk},
    };
    for (const char* window : {"contractor", "address"}) {
        for (const Text& t : texts) {
            for (const char* leave : {"Tab", "Enter", "click", "Ctrl+S"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QLatin1String(window), QLatin1String(t.name),
                                                                          QLatin1String(leave))))
                    << window << t.typed << leave << t.stored;
            }
        }
    }
}

// "Miejscowość" of a contractor or an address holding "Kraków": what the user leaves in it is
// stored, with the name the lists show, however the field is left, or the save is refused when
// the text names no city: nothing stored, the window and the text kept, the field has the focus.
// Blanks around a listed name are left out as letter case is; an emptied field stores no city and
// the lists show none.
void tst_ContractorForm::typedCityIsStoredOrRefused()
{
    QFETCH(QString, window);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QString, stored);
    const int krakow = scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Kraków'"));
    const int gdansk = scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Gdańsk'"));
    QVERIFY(krakow > 0 && gdansk > 0);
    CityRecord r;
    QVERIFY(makeCityRecord(window, krakow, &r));
    QVERIFY(openCityRecord(&r));
    const QString before = storedCity(r);
    QCOMPARE(before.section(QLatin1Char('|'), 0, 1), QStringLiteral("%1|Kraków").arg(krakow));
    QComboBox* c = r.picker->findChild<QComboBox*>();
    QCOMPARE(c->currentText(), QStringLiteral("Kraków"));
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    if (typed.isNull()) {
        QVERIFY(GVTestEnv::pickFromList(c, c->findText(QStringLiteral("Gdańsk"))));
    } else {
        c->lineEdit()->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        else
            GVTestEnv::typeText(typed);
    }
    QCOMPARE(c->currentText(), typed.isNull() ? QStringLiteral("Gdańsk") : typed);

    QWidget* mw = r.window->getQtMainWindow();
    if (leave == QLatin1String("Tab")) {
        pressKey(mw, Qt::Key_Tab);
    } else if (leave == QLatin1String("Enter")) {
        pressKey(mw, Qt::Key_Return);
    } else if (leave == QLatin1String("click")) {
        QTest::mouseClick(r.other, Qt::LeftButton);
        QTRY_VERIFY(r.other->hasFocus());
    }
    GVMessageBox::clearHistory();
    pressKey(mw, Qt::Key_S, Qt::ControlModifier);
    GVUnitTestHost::flush();

    if (stored == QLatin1String("-")) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
        QCOMPARE(GVMessageBox::last().text,
                 QStringLiteral("Pole: Miejscowość – „%1” nie jest pozycją listy. Wybierz pozycję z listy albo dodaj "
                                "wpisaną wartość przyciskiem „+”.").arg(typed));
        QVERIFY(r.window && !r.window->getClosed());
        QCOMPARE(c->currentText(), typed);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused && c->isAncestorOf(focused), focused ? focused->metaObject()->className() : "none");
        QCOMPARE(storedCity(r), before);
        return;
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QTRY_VERIFY(!r.window || r.window->getClosed());
    const QString key = stored.isEmpty() ? QStringLiteral("-1") : QString::number(gdansk);
    QCOMPARE(storedCity(r).section(QLatin1Char('|'), 0, 1), key + QLatin1Char('|') + stored);
}

// "Zamknij" in the cities' chooser opened by the magnifier, then "Zamknij" in the form: nothing
// was changed, so nothing is asked and nothing stored.
void tst_ContractorForm::chooserClosedWithoutChoiceChangesNothing()
{
    const int krakow = scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Kraków'"));
    CityRecord r;
    QVERIFY(makeCityRecord(QStringLiteral("contractor"), krakow, &r));
    QVERIFY(openCityRecord(&r));
    const QString before = storedCity(r);
    r.picker->findChild<QPushButton*>(QStringLiteral("GVXFind-find"))->click();
    GVFindWindow* chooser = GVAppWindow::getUnit(QStringLiteral("CITY"))->findWindow();
    QVERIFY(chooser);
    QCOMPARE(chooser->getMode(), int(GVFindWindow::ChooseOne));
    chooser->getQtMainWindow()->close();
    GVUnitTestHost::flush();
    QCOMPARE(r.picker->getText(), QStringLiteral("Kraków"));
    QCOMPARE(r.picker->foreignId(), krakow);
    GVMessageBox::clearHistory();
    r.window->getQtMainWindow()->close();
    GVUnitTestHost::flush();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QVERIFY(!r.window || r.window->getClosed());
    QCOMPARE(storedCity(r), before);
}

namespace {
// Whether another connection's delete of a city is running (waiting for a lock); read on a
// connection of its own, each time in a new transaction.
bool cityDeleteWaits(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                 "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                 "MON$SQL_TEXT STARTING WITH 'DELETE FROM GV_CITY'"))
           && q.next() && q.value(0).toInt() > 0;
}
} // namespace

void tst_ContractorForm::deletedCityIsNeverStored_data()
{
    // "here" (the chooser's "Usuń"), "before" the save, "meanwhile" (written before the save, committed
    // while the save writes the contractor) or "during" (tried once the save has written it)
    QTest::addColumn<QString>("deletedBy");
    QTest::addColumn<bool>("chosen");        // chosen in the form before the delete
    QTest::addColumn<bool>("refused");
    QTest::newRow("here, the chosen city") << "here" << true << true;
    QTest::newRow("here, a city not chosen") << "here" << false << false;
    QTest::newRow("another program, before the save") << "before" << true << true;
    QTest::newRow("another program, committed as the save writes") << "meanwhile" << true << true;
    QTest::newRow("another program, during the save") << "during" << true << false;
}

// A city nobody uses, deleted while a contractor's form offers it: deleted in this program's
// chooser, the form no longer offers it, and a form that had chosen it keeps its text and refuses
// the save, naming the field; deleted by another program before the save, or committed while the
// save writes the contractor, the save finds it gone and refuses the same way; tried by another
// program once the save has written the contractor, that delete fails and the contractor is
// stored with a city that exists.
void tst_ContractorForm::deletedCityIsNeverStored()
{
    QFETCH(QString, deletedBy);
    QFETCH(bool, chosen);
    QFETCH(bool, refused);
    static int made = 0;
    const QString name = QStringLiteral("Usuwanowo %1").arg(++made);
    const int city = newCity(name);
    const int krakow = scalar(QStringLiteral("SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Kraków'"));
    QVERIFY(city > 0 && krakow > 0);
    CityRecord r;
    QVERIFY(makeCityRecord(QStringLiteral("contractor"), krakow, &r));
    QVERIFY(openCityRecord(&r));
    const QString before = storedCity(r);
    QComboBox* c = r.picker->findChild<QComboBox*>();
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    if (chosen) {
        QVERIFY(GVTestEnv::pickFromList(c, c->findText(name)));
        QCOMPARE(r.picker->foreignId(), city);
    }
    const QString shown = c->currentText();

    GVOtherProgram program;
    QVERIFY2(program.db().isOpen(), qPrintable(program.db().lastError().text()));
    std::unique_ptr<GVTestDeletingProgram> deleter;
    QMetaObject::Connection meanwhile;
    if (deletedBy == QLatin1String("here")) {
        r.picker->findChild<QPushButton*>(QStringLiteral("GVXFind-find"))->click();
        GVFindWindow* chooser = GVAppWindow::getUnit(QStringLiteral("CITY"))->findWindow();
        QVERIFY(chooser);
        chooser->refresh();
        chooser->setSelection(city);
        QCOMPARE(chooser->getSelectedId(), city);
        GVMessageBox::clearHistory();
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        chooser->deleteObject();
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
        chooser->getQtMainWindow()->close();
        GVUnitTestHost::flush();
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE ID = %1").arg(city)), 0);
        // Offered no more; a form that had chosen it still shows what was chosen.
        QCOMPARE(c->findText(name), -1);
        QCOMPARE(c->currentText(), shown);
        QWidget* top = r.window->getQtMainWindow()->window();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 60000));
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
    } else if (deletedBy == QLatin1String("before")) {
        QSqlQuery q(program.db());
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = %1").arg(city)), qPrintable(q.lastError().text()));
        QCOMPARE(c->findText(name), c->currentIndex());
    } else if (deletedBy == QLatin1String("meanwhile")) {
        // The save's look finds the city (the delete is not committed); its write waits for the
        // delete, which commits once it sees that.
        deleter = std::make_unique<GVTestDeletingProgram>(QStringLiteral("GV_CITY"), city);
        deleter->commitWhenWaiting(QStringLiteral("UPDATE GV_CONTRACTOR"));
        QVERIFY(deleter->startAndWait());
        QVERIFY(deleter->ran.tryAcquire(1, 60000));
    } else {
        // The save has written the contractor by now; the other program's delete begins and waits
        // for it, or fails at once.
        deleter = std::make_unique<GVTestDeletingProgram>(QStringLiteral("GV_CITY"), city);
        meanwhile = connect(r.window.data(), &GVEditWindow::saveObjectSignal, this, [&] {
            deleter->startAndWait();
            QDeadlineTimer deadline(60000);
            while (!deleter->isFinished() && !cityDeleteWaits(program.db()) && !deadline.hasExpired())
                QThread::msleep(10);
        });
    }

    GVMessageBox::clearHistory();
    if (!chosen) {
        // Nothing else was changed: the form closes without a question.
        r.window->getQtMainWindow()->close();
        GVUnitTestHost::flush();
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(storedCity(r), before);
        return;
    }
    pressKey(r.window->getQtMainWindow(), Qt::Key_S, Qt::ControlModifier);
    GVUnitTestHost::flush();
    if (meanwhile)
        disconnect(meanwhile);
    if (deleter) {
        QVERIFY(deleter->wait(60000));
        if (deletedBy == QLatin1String("meanwhile")) {
            QVERIFY2(deleter->deleted && deleter->sawWaiting, qPrintable(deleter->error));
        } else {
            QVERIFY2(!deleter->deleted, "another program deleted a city a save had written");
        }
    }
    if (refused) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Złe dane"));
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Pole: Miejscowość – wybrana pozycja „%1” została usunięta. "
                                                           "Wybierz inną pozycję z listy.").arg(name));
        QVERIFY(r.window && !r.window->getClosed());
        QCOMPARE(c->currentText(), shown);
        QCOMPARE(c->findText(name), -1);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && c->isAncestorOf(focused));
        QCOMPARE(storedCity(r), before);
        return;
    }
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QTRY_VERIFY(!r.window || r.window->getClosed());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CITY WHERE ID = %1").arg(city)), 1);
    QCOMPARE(storedCity(r).section(QLatin1Char('|'), 0, 1), QStringLiteral("%1|%2").arg(city).arg(name));
}

bool tst_ContractorForm::forgetCity(const QString& table, int id, int city)
{
    QSqlQuery q;
    const bool ok = GVTestDatabase::uncheckReference(table, QStringLiteral("ID_GV_CITY"), QStringLiteral("ID = %1").arg(id))
                    && q.exec(QStringLiteral("DELETE FROM GV_CITY WHERE ID = %1").arg(city));
    if (!ok)
        qWarning("%s", qPrintable(q.lastError().text()));
    return ok;
}

void tst_ContractorForm::deletedRecordOfAddressGridIsNeverStored_data()
{
    QTest::addColumn<QString>("cell");       // "city" or "country"
    QTest::addColumn<bool>("newRow");        // the red row, or a stored row that names Kraków and Polska
    // "here" (this program's register list), "magnifier" (the list the cell's own magnifier opens),
    // "before" the save (another program), or "meanwhile"
    // (another program's delete written before the save, committed while the save writes the row)
    QTest::addColumn<QString>("deletedBy");
    // The cell clicked, and so its editor opened on the deleted record, before the save.
    QTest::addColumn<bool>("clickedAgain");
    struct Way
    {
        const char* by;
        bool again;
    };
    const Way ways[] = {{"here", false}, {"here", true}, {"magnifier", true},
                        {"before", false}, {"before", true}, {"meanwhile", false}};
    for (const char* cell : {"city", "country"}) {
        for (const bool isNew : {false, true}) {
            for (const Way& way : ways)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3%4")
                                             .arg(QLatin1String(cell), isNew ? QStringLiteral("new row")
                                                                             : QStringLiteral("edited row"),
                                                  QLatin1String(way.by),
                                                  way.again ? QStringLiteral(", clicked again") : QString())))
                    << cell << isNew << way.by << way.again;
        }
    }
}

// The city or country chosen in an address row of a contractor's window, deleted before the save
// by this program or another, or by another program as the save writes the row: the save is
// refused naming the column and the chosen entry, also when the cell's editor was opened on the
// deleted entry again, the window stays with the row as the user left it, and nothing stored
// names a record that is gone or lost the one it named.
void tst_ContractorForm::deletedRecordOfAddressGridIsNeverStored()
{
    QFETCH(QString, cell);
    QFETCH(bool, newRow);
    QFETCH(QString, deletedBy);
    QFETCH(bool, clickedAgain);
    const bool city = cell == QLatin1String("city");
    QApplication::setKeyboardInputInterval(600000);
    static int made = 0;
    const QString name = (city ? QStringLiteral("Znikowo%1") : QStringLiteral("Atlantyda%1")).arg(++made);
    const int record = city ? newCity(name)
                            : GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_COUNTRY (COUNTRY) VALUES ('%1')").arg(name));
    QVERIFY(record > 0);
    const int contractor = newContractor(QStringLiteral("SIATKA%1").arg(made));
    QVERIFY(contractor > 0);
    QVERIFY(GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ZIP, ID_GV_CITY, "
                                                  "ID_GV_COUNTRY) VALUES (%1, 'ul. Testowa 1', '00-001', "
                                                  "(SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Kraków'), "
                                                  "(SELECT MIN(ID) FROM GV_COUNTRY WHERE COUNTRY = 'Polska'))")
                                       .arg(contractor)) > 0);
    const QStringList before = storedAddresses(contractor);
    QCOMPARE(before, QStringList{QStringLiteral("ul. Testowa 1|00-001|Kraków|Kraków|Polska")});
    AddressGrid grid;
    QVERIFY(openAddresses(contractor, &grid));
    GVXPropTableBlank* t = grid.table;
    QWidget* window = grid.window->getQtMainWindow();
    const int column = city ? grid.city : grid.country;
    const int row = newRow ? 1 : 0;
    QCOMPARE(t->numRows(), 2);
    t->setFocus();
    if (newRow) {
        t->setCurrentCell(row, grid.address);
        typeKeys(window, QStringLiteral("Nowa 2"));
        pressKey(window, Qt::Key_Tab);
    }
    t->setCurrentCell(row, column);
    auto* combo = qobject_cast<GVXFindComboBox*>(t->cellWidget(row, column));
    QVERIFY(combo);
    typeKeys(window, name);
    QCOMPARE(combo->text(combo->getRow()), name);
    pressKey(window, Qt::Key_Tab);
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(row, column))->displayText(), name);

    // A click makes the cell current, which opens its editor on the record the cell names.
    const auto clickCell = [&]() {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier,
                          t->visualRect(t->model()->index(row, column)).center());
        return t->currentRow() == row && t->currentColumn() == column
               && qobject_cast<GVXFindComboBox*>(t->cellWidget(row, column));
    };
    std::unique_ptr<GVTestDeletingProgram> deleter;
    const QString table = city ? QStringLiteral("GV_CITY") : QStringLiteral("GV_COUNTRY");
    if (deletedBy == QLatin1String("here") || deletedBy == QLatin1String("magnifier")) {
        GVUnit* unit = GVAppWindow::getUnit(city ? QStringLiteral("CITY") : QStringLiteral("COUNTRY"));
        QVERIFY(unit);
        if (deletedBy == QLatin1String("magnifier")) {
            QVERIFY(clickCell());
            auto* editor = qobject_cast<GVXFindComboBox*>(t->cellWidget(row, column));
            QCOMPARE(editor->getId(), record);
            editor->findChild<QPushButton*>(QStringLiteral("GVXFindComboBox-find"))->click();
            QVERIFY(unit->findWindow());
        }
        QVERIFY(GVUnitTestHost::deleteFromList(unit, record));
        if (GVFindWindow* list = unit->findWindow())
            list->getQtMainWindow()->close();
        GVUnitTestHost::flush();
        QWidget* top = window->window();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 60000));
        t->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == top);
    } else if (deletedBy == QLatin1String("before")) {
        GVOtherProgram program;
        QSqlQuery q(program.db());
        QVERIFY2(q.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(table).arg(record)),
                 qPrintable(q.lastError().text()));
    } else {
        deleter = std::make_unique<GVTestDeletingProgram>(table, record);
        deleter->commitWhenWaiting(newRow ? QStringLiteral("INSERT INTO GV_ADDRESS") : QStringLiteral("UPDATE GV_ADDRESS"));
        QVERIFY(deleter->startAndWait());
        QVERIFY(deleter->ran.tryAcquire(1, 60000));
    }
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(table).arg(record)),
             deleter ? 1 : 0);
    if (clickedAgain) {
        // The lists read in the turn of the choice are not those of the click.
        GVUnitTestHost::flush();
        QVERIFY(clickCell());
    }
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(row, column))->displayText(), name);

    GVMessageBox::clearHistory();
    pressKey(window, Qt::Key_S, Qt::ControlModifier);
    GVUnitTestHost::flush();
    if (deleter) {
        QVERIFY(deleter->wait(60000));
        QVERIFY2(deleter->deleted && deleter->sawWaiting, qPrintable(deleter->error));
    }
    QVERIFY2(GVMessageBox::history().size() == 1, qPrintable(GVMessageBox::last().text));
    QVERIFY2(GVMessageBox::last().caption == QStringLiteral("Złe dane"), qPrintable(GVMessageBox::last().text));
    QCOMPARE(GVMessageBox::last().text,
             QStringLiteral("Pole: %1 – wybrana pozycja „%2” została usunięta. Wybierz inną pozycję z listy.")
                 .arg(city ? QStringLiteral("Miejscowość") : QStringLiteral("Kraj"), name));
    QVERIFY(grid.window && !grid.window->getClosed());
    QCOMPARE(t->currentRow(), row);
    QCOMPARE(t->currentColumn(), column);
    QCOMPARE(dynamic_cast<GVFindComboBoxTableItem*>(t->gvItem(row, column))->displayText(), name);
    QCOMPARE(storedAddresses(contractor), before);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_ADDRESS A WHERE A.ID_GV_CONTRACTOR = %1 AND "
                                   "(A.ID_GV_CITY > 0 AND NOT EXISTS (SELECT 1 FROM GV_CITY C WHERE C.ID = A.ID_GV_CITY) "
                                   "OR A.ID_GV_COUNTRY > 0 AND NOT EXISTS (SELECT 1 FROM GV_COUNTRY K WHERE "
                                   "K.ID = A.ID_GV_COUNTRY))").arg(contractor)),
             0);
}

void tst_ContractorForm::deleteConfirmedAfterAnotherProgramsSave_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("record");   // inserts the register's record (%1 a number of its own, %2 the user)
    QTest::addColumn<QString>("uses");     // another program's save naming record %1 (%2 the user)
    QTest::addColumn<QString>("named");    // counts the rows naming record %1 afterwards: one, the other's
    QTest::addColumn<QString>("message");  // the register's words
    // "before": its save is committed while the question is open; "meanwhile": written while the
    // question is open, committed once the delete waits for it.
    QTest::addColumn<QString>("saved");
    const QString city = QStringLiteral("Ta miejscowość jest przypisana do kontrahenta albo jego adresu. Proszę "
                                        "skorzystać z wyszukiwania.");
    const QString account = QStringLiteral("Do tego konta pocztowego należą wiadomości e-mail.");
    const QString representative = QStringLiteral("Ten reprezentant jest przypisany do jakiegoś kontrahenta. Proszę "
                                                  "skorzystac z wyszukiwania.");
    const QString newCity = QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Niczyje %1')");
    for (const char* saved : {"before", "meanwhile"}) {
        const QString when = QLatin1String(saved);
        QTest::newRow(qPrintable(QStringLiteral("city of a contractor, ") + when))
            << "CITY" << newCity << "UPDATE GV_CONTRACTOR SET ID_GV_CITY = %1 WHERE SYMBOL = 'BUDMAX'"
            << "SELECT COUNT(*) FROM GV_CONTRACTOR WHERE ID_GV_CITY = %1" << city << when;
        QTest::newRow(qPrintable(QStringLiteral("city of an address, ") + when))
            << "CITY" << newCity
            << "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ID_GV_CITY) SELECT ID, 'Nowa 1', %1 FROM GV_CONTRACTOR "
               "WHERE SYMBOL = 'BUDMAX'"
            << "SELECT COUNT(*) FROM GV_ADDRESS WHERE ID_GV_CITY = %1" << city << when;
        QTest::newRow(qPrintable(QStringLiteral("account of a draft, ") + when))
            << "MAIL_ACCOUNT" << "INSERT INTO GV_MAIL_ACCOUNT (ID_GV_USERS, MAIL) VALUES (%2, 'niczyje%1@firma.pl')"
            << "INSERT INTO GV_MAIL_ITEMS (SUBJECT, ID_GV_USERS, DRAFT, ID_GV_MAIL_ACCOUNT) VALUES ('Szkic', %2, 1, %1)"
            << "SELECT COUNT(*) FROM GV_MAIL_ITEMS WHERE ID_GV_MAIL_ACCOUNT = %1" << account << when;
        // A representative without a contractor, linked to one by the other program.
        QTest::newRow(qPrintable(QStringLiteral("representative of a contractor, ") + when))
            << "REPRESENTATIVE" << "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Niczyj%1')"
            << "INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) SELECT ID, %1 FROM "
               "GV_CONTRACTOR WHERE SYMBOL = 'BUDMAX'"
            << "SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS A JOIN GV_CONTRACTOR C ON C.ID = A.ID_GV_CONTRACTOR "
               "WHERE A.ID_GV_REPRESENTATIVE = %1 AND C.SYMBOL = 'BUDMAX'"
            << representative << when;
    }
}

// A record nobody uses, deleted in its register while another program's save comes to name it
// after the check before the question: "Tak" is refused with the register's own words alone, the
// record stays, and the other program's row is there, naming a record that exists.
void tst_ContractorForm::deleteConfirmedAfterAnotherProgramsSave()
{
    QFETCH(QString, unit);
    QFETCH(QString, record);
    QFETCH(QString, uses);
    QFETCH(QString, named);
    QFETCH(QString, message);
    QFETCH(QString, saved);
    static int made = 0;
    const auto filled = [this](QString sql, int id) {
        return sql.replace(QLatin1String("%1"), QString::number(id))
            .replace(QLatin1String("%2"), QString::number(m_userId));
    };
    const int id = GVUnitTestHost::insert(filled(record, ++made));
    QVERIFY(id > 0);
    QVERIFY(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR WHERE SYMBOL = 'BUDMAX'")) == 1);
    GVUnit* register_ = GVAppWindow::getUnit(unit);
    QVERIFY(register_);
    const QString table = register_->tableName();
    GVTestHeldChange saving({filled(uses, id)});
    saving.requireRows = true;
    if (saved == QLatin1String("meanwhile"))
        saving.endWhenWaiting = QStringLiteral("DELETE FROM ") + table;
    else
        saving.endAtOnce = true;
    GVFindWindow* fw = register_->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(id);
    QCOMPARE(fw->getSelectedId(), id);
    GVMessageBox::clearHistory();
    // The other program saves while the question is open.
    GVMessageBox::setResponder([&saving](const GVMessageBox::Record& r) {
        if (r.text != QStringLiteral("Usunąć wybrane pozycje?"))
            return -1;
        if (!saving.startAndWait() || !saving.ran.tryAcquire(1, 60000))
            qWarning("the other program did not write");
        if (saving.endAtOnce)
            saving.wait(60000);
        return 0;
    });
    fw->deleteObject();
    GVMessageBox::setResponder(nullptr);
    QVERIFY(saving.wait(60000));
    QVERIFY2(saving.ok, qPrintable(saving.error));
    if (saved == QLatin1String("meanwhile"))
        QVERIFY(saving.sawWaiting);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(table).arg(id)), 1);
    QCOMPARE(scalar(filled(named, id)), 1);
    QCOMPARE(GVMessageBox::history().size(), 2);
    QCOMPARE(GVMessageBox::last().text, message);
    fw->getQtMainWindow()->close();
    GVUnitTestHost::flush();
}

void tst_ContractorForm::cityKeyWithoutRegisterRecord_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("stray");  // a key whose city was deleted long ago; else an imported row without key
    QTest::addColumn<QString>("stored");
    for (const char* window : {"contractor", "address"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, key of a deleted city").arg(QLatin1String(window))))
            << window << true << "-1|Zniknęło";
        QTest::newRow(qPrintable(QStringLiteral("%1, imported name without key").arg(QLatin1String(window))))
            << window << false << "-1|Importowo";
    }
}

// Rows an older database holds: one whose key names a city deleted long ago opens with no city
// and keeps the name the lists show when the record is saved; an imported one, with the city's
// name but no key, keeps that name too.
void tst_ContractorForm::cityKeyWithoutRegisterRecord()
{
    QFETCH(QString, window);
    QFETCH(bool, stray);
    QFETCH(QString, stored);
    static int made = 0;
    const int gone = newCity(QStringLiteral("Zniknęło %1").arg(++made));
    QVERIFY(gone > 0);
    CityRecord r;
    QVERIFY(makeCityRecord(window, stray ? gone : -1, &r));
    QSqlQuery q;
    QVERIFY(stray ? forgetCity(r.table, r.id, gone)
                  : q.exec(QStringLiteral("UPDATE %1 SET CITY = 'Importowo' WHERE ID = %2").arg(r.table).arg(r.id)));
    QVERIFY(storedCity(r).startsWith(stray ? QStringLiteral("%1|Zniknęło").arg(gone) : QStringLiteral("0|Importowo")));
    QVERIFY(openCityRecord(&r));
    QCOMPARE(r.picker->getText(), QString());
    QCOMPARE(r.picker->foreignId(), -1);
    r.other->setFocus();
    QTRY_VERIFY(r.other->hasFocus());
    r.other->selectAll();
    GVTestEnv::typeText(QStringLiteral("12"));
    GVMessageBox::clearHistory();
    pressKey(r.window->getQtMainWindow(), Qt::Key_S, Qt::ControlModifier);
    GVUnitTestHost::flush();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QTRY_VERIFY(!r.window || r.window->getClosed());
    QVERIFY2(storedCity(r).section(QLatin1Char('|'), 0, 1).startsWith(stored), qPrintable(storedCity(r)));
}

void tst_ContractorForm::cityNameFollowsItsKey_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("start");   // "Kraków": its key; otherwise no key and this name
    QTest::addColumn<QString>("update");  // the SET of an update, or empty for none
    QTest::addColumn<QString>("city");    // CITY after it
    for (const char* table : {"GV_CONTRACTOR", "GV_ADDRESS"}) {
        const QString other = QLatin1String(table) == QLatin1String("GV_CONTRACTOR") ? QStringLiteral("PHONE1 = '1'")
                                                                                     : QStringLiteral("ZIP = '1'");
        auto row = [table](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(table), QLatin1String(name))));
        };
        row("a key given") << table << "Importowo" << "ID_GV_CITY = (SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Gdańsk')"
                           << "Gdańsk";
        row("a key cleared to -1") << table << "Kraków" << "ID_GV_CITY = -1" << "";
        row("a key cleared to NULL") << table << "Kraków" << "ID_GV_CITY = NULL" << "";
        row("a key cleared to 0") << table << "Kraków" << "ID_GV_CITY = 0" << "";
        row("a key kept") << table << "Kraków" << other << "Kraków";
        row("no key, another column") << table << "Importowo" << other << "Importowo";
        row("no key, -1 written") << table << "Importowo" << "ID_GV_CITY = -1" << "Importowo";
        row("inserted without key") << table << "Importowo" << "" << "Importowo";
        row("a stray key cleared to -1") << table << "Skasowo" << "ID_GV_CITY = -1" << "Skasowo";
        row("a stray key kept") << table << "Skasowo" << other << "Skasowo";
    }
}

// The city's name beside its key, which the lists show: a key copies its city's name, taking
// away a key that named a city takes the name too, a name without key (imported) stays, and so
// does the name beside a key whose city an older database lost ("Skasowo").
void tst_ContractorForm::cityNameFollowsItsKey()
{
    QFETCH(QString, table);
    QFETCH(QString, start);
    QFETCH(QString, update);
    QFETCH(QString, city);
    static int made = 0;
    const QString symbol = QStringLiteral("KLUCZOWY%1").arg(++made);
    const bool stray = start == QStringLiteral("Skasowo");
    const int lost = stray ? GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Skasowo')")) : -1;
    const QString key = start == QStringLiteral("Kraków") ? QStringLiteral("(SELECT MIN(ID) FROM GV_CITY WHERE NAME = 'Kraków')")
                                                         : QString::number(lost);
    int id = -1;
    if (table == QLatin1String("GV_CONTRACTOR")) {
        id = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, NAME, ID_GV_CITY, CITY) "
                                                   "VALUES ('%1', '%1', %2, '%3')").arg(symbol, key, start));
    } else {
        const int contractor = newContractor(symbol);
        QVERIFY(contractor > 0);
        id = GVUnitTestHost::insert(QStringLiteral("INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ID_GV_CITY, CITY) "
                                                   "VALUES (%1, 'Krótka 1', %2, '%3')").arg(contractor).arg(key, start));
    }
    QVERIFY(id > 0);
    if (stray)
        QVERIFY(forgetCity(table, id, lost));
    const QString read = QStringLiteral("SELECT COALESCE(CITY, '') FROM %1 WHERE ID = %2").arg(table).arg(id);
    QCOMPARE(GVUnitTestHost::scalar(read).toString(), start);
    if (!update.isEmpty()) {
        QSqlQuery q;
        QVERIFY2(q.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = %3").arg(table, update).arg(id)),
                 qPrintable(q.lastError().text()));
    }
    QCOMPARE(GVUnitTestHost::scalar(read).toString(), city);
}

GV_TEST_MAIN(tst_ContractorForm)
#include "tst_contractorform.moc"
