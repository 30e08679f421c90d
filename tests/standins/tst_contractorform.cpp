#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindcomboboxtableitem.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxfindcombobox.h"
#include "gvxproptableblank.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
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
    void demoCountriesMatchDictionary();
    void addressCountryPickedByName();
    void saveKeepsAddressCities();

private:
    static QStringList column(const QString& sql);
    static int scalar(const QString& sql);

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

GV_TEST_MAIN(tst_ContractorForm)
#include "tst_contractorform.moc"
