/*
 * Tests two record choosers, GVXContractor and GVXDataSelect, taken from a loaded form and tied to
 * a field, over contractor and city units registered for the test. A value can reach a chooser
 * from the field, from a direct call, from text typed in its combo box or from the unit's find
 * window, and the tests check the listed entries, the chosen id and what the field is told. The
 * form and units need the host and the database, so init() builds those first and cleanup()
 * removes them in a fixed order.
 */
#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvfindwindow.h"
#include "gvformmanager.h"
#include "gvxdatatable.h"
#include "gvmainwindow.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtesttableunit.h"
#include "gvxcontractor.h"
#include "gvxdataselect.h"
#include "widgetforms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>

// The record choosers: the contractor chooser over its short list and the general chooser with
// its clauses, each with typing and the unit's find window.
class tst_GVXChoosers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contractorStartsWithTheShortList();
    void contractorSetValue_data();
    void contractorSetValue();
    void contractorTyping_data();
    void contractorTyping();
    void contractorFindWindowChoice();
    void dataSelectClauses();
    void dataSelectFindWindow();

private:
    int insertContractor(const QString& symbol, bool basic);
    static QStringList entries(QWidget* w);
    GVUnit* addUnit(const QString& name, GVDbTable* table);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    // Filled by addUnit(). The tables and units belong to the test, and cleanup() deletes them.
    QList<GVDbTable*> m_tables;
    QList<GVUnit*> m_units;
    // A QPointer turns null if the form is destroyed some other way, so the delete in cleanup()
    // cannot hit it twice.
    QPointer<QWidget> m_form;
    // Maps a contractor's symbol to the id the database gave it, so no test relies on fixed ids.
    QHash<QString, int> m_ids;
};

void tst_GVXChoosers::init()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"));
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_host = new GVTestHost;
    m_host->loginNewUser(QStringLiteral("Tester"));
    m_host->grantAll(QStringList{QStringLiteral("CONTRACTOR"), QStringLiteral("CITY")});
    auto* contractors = new GVDbTable(QStringLiteral("GV_CONTRACTOR"), QStringLiteral("Kontrahenci"));
    auto* id = new GVDbFieldId;
    id->setShowFind(1);
    contractors->addField(id);
    auto* symbol = new GVDbFieldVarchar(QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 40);
    symbol->setShowFind(1);
    contractors->addField(symbol);
    contractors->addField(new GVDbFieldVarchar(QStringLiteral("BASIC_LIST"), QStringLiteral("Lista"), 40));
    addUnit(QStringLiteral("CONTRACTOR"), contractors);
    auto* cities = new GVDbTable(QStringLiteral("GV_CITY"), QStringLiteral("Miejscowości"));
    auto* cid = new GVDbFieldId;
    cid->setShowFind(1);
    cities->addField(cid);
    auto* name = new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 60);
    name->setShowFind(1);
    cities->addField(name);
    addUnit(QStringLiteral("CITY"), cities);

    m_ids.clear();
    // LIPA and BUDMAX are on the short list; the other two are reachable only through the whole
    // table. LIPA and Lipowa share their first letters so that one typed text can match both.
    m_ids.insert(QStringLiteral("LIPA"), insertContractor(QStringLiteral("LIPA"), true));
    m_ids.insert(QStringLiteral("BUDMAX"), insertContractor(QStringLiteral("BUDMAX"), true));
    m_ids.insert(QStringLiteral("ŻABKA"), insertContractor(QStringLiteral("ŻABKA"), false));
    m_ids.insert(QStringLiteral("Lipowa"), insertContractor(QStringLiteral("Lipowa"), false));
    QVERIFY(m_db->exec(QStringList() << QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Kraków')")
                                     << QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Gdańsk')")
                                     << QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES ('Gdynia')")));
    m_form = loadWidgetForm(QStringLiteral("choosers.ui"));
    QVERIFY(m_form);
}

void tst_GVXChoosers::cleanup()
{
    delete m_form.data();
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->getQtMainWindow())
            w->getQtMainWindow()->close();
    // Objects waiting for deferred deletion after the windows close are destroyed here, while the
    // host, units and tables still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    delete m_host;
    m_host = nullptr;
    // The units were built on the tables, so they go first.
    qDeleteAll(m_units);
    m_units.clear();
    qDeleteAll(m_tables);
    m_tables.clear();
    delete m_db;
    m_db = nullptr;
}

// Takes over both the new unit and the table for cleanup(). The name given here is the one
// GVAppWindow::getUnit() finds the unit by, and m_host must exist already.
GVUnit* tst_GVXChoosers::addUnit(const QString& name, GVDbTable* table)
{
    auto* unit = new GVTestTableUnit(name, table);
    unit->setLabel(table->label());
    unit->initUnit(m_host->app());
    m_host->app()->registerUnit(name, unit);
    m_units << unit;
    m_tables << table;
    return unit;
}

// RETURNING hands back the new id with the insert itself, so q.next() is needed before the value
// can be read. The result is -1 when the insert fails.
int tst_GVXChoosers::insertContractor(const QString& symbol, bool basic)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_CONTRACTOR (SYMBOL, BASIC_LIST) VALUES (?, ?) RETURNING ID"));
    q.addBindValue(symbol);
    q.addBindValue(basic ? QVariant(QStringLiteral("1")) : QVariant(QStringLiteral("0")));
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// The widget must contain a combo box named "cbox". Its first entry is counted too, and that is an
// empty line or the typed text rather than a record.
QStringList tst_GVXChoosers::entries(QWidget* w)
{
    QComboBox* c = w->findChild<QComboBox*>(QStringLiteral("cbox"));
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

void tst_GVXChoosers::contractorStartsWithTheShortList()
{
    auto* w = m_form->findChild<GVXContractor*>(QStringLiteral("GV_TADDR:ID_GV_CONTRACTOR"));
    QVERIFY(w);
    GVDbFieldInteger field(QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("Kontrahent"));
    QSignalSpy told(&field, &GVDbField::changeValue);
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    QStringList list = entries(w);
    // The empty line plus LIPA and BUDMAX.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.first(), QString());
    QVERIFY(list.contains(QStringLiteral("LIPA")) && list.contains(QStringLiteral("BUDMAX")));
    QCOMPARE(w->getValue(), -1);
    // Attaching the field must not report a change. GVXDataSelect behaves differently: it starts
    // at 0 and tells the field so.
    QVERIFY(told.isEmpty());
    // Another widget on the same field sets the value; the list stays.
    field.setValue(QVariant(m_ids.value(QStringLiteral("ŻABKA"))), QStringLiteral("inny"), nullptr);
    // ŻABKA is not on the short list, yet its id is taken over and the list keeps its 3 entries.
    // Setting the value through setWidgetValue() loads the whole table instead, as
    // contractorSetValue() shows.
    QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), m_ids.value(QStringLiteral("ŻABKA")));
    QCOMPARE(entries(w).size(), 3);
}

void tst_GVXChoosers::contractorSetValue_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a short-list record: the short list") << "LIPA" << 3 << "LIPA";
    // The whole table is four contractors, which with the empty line makes 5 entries.
    QTest::newRow("any other record: the whole table") << "ŻABKA" << 5 << "ŻABKA";
    QTest::newRow("a cleared form: the whole table, nothing shown") << "" << 5 << "";
}

void tst_GVXChoosers::contractorSetValue()
{
    QFETCH(QString, symbol);
    QFETCH(int, listed);
    QFETCH(QString, shown);
    auto* w = m_form->findChild<GVXContractor*>(QStringLiteral("GV_TADDR:ID_GV_CONTRACTOR"));
    GVDbFieldInteger field(QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("Kontrahent"));
    w->setDbField(&field, GVAppWindow::get());
    QSignalSpy told(&field, &GVDbField::changeValue);
    // A cleared form passes 0, and the chooser keeps that 0 rather than turning it into the -1 it
    // starts with.
    const int id = symbol.isEmpty() ? 0 : m_ids.value(symbol);
    GVFormManager::setWidgetValue(w, QVariant(id));
    QCOMPARE(entries(w).size(), listed);
    QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cbox"))->currentText(), shown);
    QCOMPARE(w->getValue(), id);
    QCOMPARE(told.last().at(0).toInt(), id);
}

void tst_GVXChoosers::contractorTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("part of a symbol in any case") << "lip" << QStringList{"lip", "LIPA", "Lipowa"} << "" << QColor(Qt::red);
    // The text appears twice, once as typed and once as the record it matches. Black text marks a
    // full match that chooses the record; red means that nothing is chosen yet.
    QTest::newRow("the whole symbol") << "LIPA" << QStringList{"LIPA", "LIPA"} << "LIPA" << QColor(Qt::black);
    QTest::newRow("Polish letters in lower case") << "żab" << QStringList{"żab", "ŻABKA"} << "" << QColor(Qt::red);
    // An apostrophe ends a text literal in SQL, so it must not get into the query raw. No symbol
    // matches, which leaves only the typed text.
    QTest::newRow("an apostrophe") << "O'B" << QStringList{"O'B"} << "" << QColor(Qt::red);
}

void tst_GVXChoosers::contractorTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, chosen);
    QFETCH(QColor, colour);
    auto* w = m_form->findChild<GVXContractor*>(QStringLiteral("GV_TADDR:ID_GV_CONTRACTOR"));
    GVDbFieldInteger field(QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("Kontrahent"));
    w->setDbField(&field, GVAppWindow::get());
    QSignalSpy told(&field, &GVDbField::changeValue);
    QComboBox* c = w->findChild<QComboBox*>(QStringLiteral("cbox"));
    c->setEditText(typed);
    QStringList got = entries(w);
    QCOMPARE(got.first(), typed);
    // Only the first entry has a fixed place, so the rest is compared without order. A set also
    // drops repeats, so the two LIPA entries count as one.
    QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(listed.begin(), listed.end()));
    QCOMPARE(c->currentText(), typed);
    QCOMPARE(c->lineEdit()->palette().color(QPalette::Text), colour);
    // Until the text matches a record in full the value is -1, and the field is told that as well.
    const int id = chosen.isEmpty() ? -1 : m_ids.value(chosen);
    QCOMPARE(w->getValue(), id);
    QCOMPARE(told.last().at(0).toInt(), id);
}

void tst_GVXChoosers::contractorFindWindowChoice()
{
    auto* w = m_form->findChild<GVXContractor*>(QStringLiteral("GV_TADDR:ID_GV_CONTRACTOR"));
    GVDbFieldInteger field(QStringLiteral("ID_GV_CONTRACTOR"), QStringLiteral("Kontrahent"));
    w->setDbField(&field, GVAppWindow::get());
    w->findChild<QPushButton*>(QStringLiteral("list"))->click();
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    GVFindWindow* fw = unit->findWindow();
    QVERIFY(fw);
    QCOMPARE(fw->getMode(), int(GVFindWindow::ChooseOne));
    // Stands in for the user picking a row: the signal is sent directly, with an id that is not on
    // the short list.
    emit fw->currentRecordSelected(m_ids.value(QStringLiteral("ŻABKA")));
    QCOMPARE(w->getValue(), m_ids.value(QStringLiteral("ŻABKA")));
    QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cbox"))->currentText(), QStringLiteral("ŻABKA"));
    fw->getQtMainWindow()->close();
    QCoreApplication::processEvents();
    // The closed window has to be really gone, or the unit could hand out the same one again with
    // the chooser still connected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A list opened later from the menu is the unit's own again: the chooser no longer listens.
    GVFindWindow* again = unit->showFindWindow();
    QVERIFY(again);
    QCOMPARE(again->getMode(), int(GVFindWindow::Browse));
    emit again->currentRecordSelected(m_ids.value(QStringLiteral("LIPA")));
    QCOMPARE(w->getValue(), m_ids.value(QStringLiteral("ŻABKA")));
}

void tst_GVXChoosers::dataSelectClauses()
{
    auto* w = m_form->findChild<GVXDataSelect*>(QStringLiteral("GV_TADDR:ID_GV_CITY2"));
    QVERIFY(w);
    QCOMPARE(w->getFieldName(), QStringLiteral("NAME"));
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY2"), QStringLiteral("Miejscowość"));
    QSignalSpy told(&field, &GVDbField::changeValue);
    // Added before the field is attached, because attaching fills the list and the clause has to
    // be in place by then.
    w->addWhereClause(QStringLiteral("GV_CITY.NAME LIKE 'G%'"));
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    QCOMPARE(w->getValue(), 0);
    QCOMPARE(told.last().at(0).toInt(), 0);
    // The empty line plus Gdańsk and Gdynia; the clause keeps Kraków out.
    QCOMPARE(entries(w).size(), 3);
    w->findChild<QComboBox*>(QStringLiteral("cbox"))->setEditText(QStringLiteral("ków"));
    // "ków" is part of Kraków, but the clause still applies while typing, so no record is listed.
    // Once the clauses are cleared, "kraków" finds it in spite of the small letter.
    QCOMPARE(entries(w), QStringList{QStringLiteral("ków")});
    w->clearAdditionalClauses();
    w->findChild<QComboBox*>(QStringLiteral("cbox"))->setEditText(QStringLiteral("kraków"));
    QCOMPARE(entries(w), (QStringList{QStringLiteral("kraków"), QStringLiteral("Kraków")}));
    // With a second column the text is only edited.
    w->setField2Name(QStringLiteral("ID"));
    w->fillBasicList(0, true);
    // None of the three city names contains a space, so a space in the first record's entry shows
    // that the second column was joined on.
    QVERIFY(entries(w).at(1).contains(QLatin1Char(' ')));
    const QStringList before = entries(w);
    w->findChild<QComboBox*>(QStringLiteral("cbox"))->setEditText(QStringLiteral("Gd"));
    QCOMPARE(entries(w), before);
}

void tst_GVXChoosers::dataSelectFindWindow()
{
    auto* w = m_form->findChild<GVXDataSelect*>(QStringLiteral("GV_TADDR:ID_GV_CITY2"));
    GVDbFieldInteger field(QStringLiteral("ID_GV_CITY2"), QStringLiteral("Miejscowość"));
    w->addWhereClause(QStringLiteral("GV_CITY.NAME LIKE 'G%'"));
    w->setDbField(&field, GVAppWindow::get());
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CITY"));
    const int gdansk = GVTestDatabase::scalar(QStringLiteral("SELECT ID FROM GV_CITY WHERE NAME = 'Gdańsk'")).toInt();
    w->setValue(gdansk);
    w->findChild<QPushButton*>(QStringLiteral("list"))->click();
    GVFindWindow* fw = unit->findWindow();
    QVERIFY(fw);
    QCOMPARE(fw->getMode(), int(GVFindWindow::ChooseOne));
    // The chooser's clause also limits the find window, so 2 of the 3 cities appear. The check is
    // retried for a while, so the rows may arrive after the click has returned.
    QTRY_COMPARE(fw->getSelector()->numRows(), 2);
    // Closed without a choice: nothing chosen.
    fw->getQtMainWindow()->close();
    QCoreApplication::processEvents();
    // Gdańsk was set before the window opened, so 0 shows that closing without a choice clears the
    // old value, in the chooser and in the field.
    QCOMPARE(w->getValue(), 0);
    QCOMPARE(field.getValue().toInt(), 0);
    // A choice is kept when the window then closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w->findChild<QPushButton*>(QStringLiteral("list"))->click();
    fw = unit->findWindow();
    QVERIFY(fw);
    // The choice comes before the close here, so the same close that cleared the value above must
    // now leave it alone.
    emit fw->currentRecordSelected(gdansk);
    fw->getQtMainWindow()->close();
    QCoreApplication::processEvents();
    QCOMPARE(w->getValue(), gdansk);
}

GV_TEST_MAIN(tst_GVXChoosers)
#include "tst_gvxchoosers.moc"
