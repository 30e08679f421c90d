#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindcomboboxtableitem.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxfindcombobox.h"
#include "gvxproptableblank.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

// The contractor's record form on the demo data, as the host loads it: the address grid names
// each address's city and country, picked from the registers by name, and a save keeps what the
// user did not change.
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
    void arrowsMoveBetweenAddresses();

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
    // Keys as a user types them: each to the widget that has the keyboard focus then.
    static void typeKeys(QWidget* window, const QString& keys);
    static void pressKey(QWidget* window, Qt::Key key);

    GVAppWindow* m_app = nullptr;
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

void tst_ContractorForm::typeKeys(QWidget* window, const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && focused->window() == window->window());
        QTest::keyClicks(focused, QString(c));
    }
}

void tst_ContractorForm::pressKey(QWidget* window, Qt::Key key)
{
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->window() == window->window());
    QTest::keyClick(focused, key);
}

void tst_ContractorForm::initTestCase()
{
    QString error;
    // The demo records a first start adds.
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error, true);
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
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    if (unit && unit->editWindow()) {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
        unit->editWindow()->closeNow();
    }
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

GV_TEST_MAIN(tst_ContractorForm)
#include "tst_contractorform.moc"
