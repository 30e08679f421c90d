/*
 * Runs three picker widgets against a database, host and form built afresh for each test. A city
 * table registered as unit CITY stands behind a foreign id field, and the foreign name field built
 * on that key is what the foreign combo and the foreign edit are bound to. A choice made in one
 * picker travels through the key's idChanged signal, which the tests spy on to count reports and
 * which the other picker follows. The dictionary list needs no key; it takes its entries from a
 * named dictionary. Cities are inserted before a picker is bound, because binding already fills
 * the combo and reports an id.
 */
#include "gvappwindow.h"
#include "gvdbfieldforeignfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbfieldid.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvformmanager.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtesttableunit.h"
#include "gvxdictionaryfield.h"
#include "gvxforeigncombo.h"
#include "gvxforeignedit.h"
#include "widgetforms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

// The pickers that stand on a foreign field (the foreign combo and the foreign edit, which
// follow one key field together) and the dictionary list.
class tst_GVXForeignCombo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void foreignComboOverEmptyTable();
    void foreignComboChoosesByPosition();
    void dictionaryLists_data();
    void dictionaryLists();
    void dictionaryShowsStoredTexts();
    void foreignEditTyping();
    void foreignEditFollowsTheKeyField();

private:
    int insertCity(const QString& name);
    QStringList entries(QComboBox* c) const;
    // Finds a picker by object name and by type: findChild gives null when either does not match,
    // so a renamed widget in the .ui file shows up as a failed QVERIFY or a null pointer here.
    template <class W> W* picker(const char* name) { return m_form->findChild<W*>(QString::fromLatin1(name)); }

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    GVDbTable* m_cityTable = nullptr;
    GVTestTableUnit* m_cityUnit = nullptr;
    GVDbFieldForeignId* m_key = nullptr;
    GVDbFieldForeignField* m_name = nullptr;
    // Becomes null by itself if the form is destroyed elsewhere, so the delete in cleanup then
    // does nothing.
    QPointer<QWidget> m_form;
};

// Builds from the bottom up. The key field knows its table only through the unit name CITY, so the
// unit is registered under exactly that name first. A failed check leaves init at once and the
// test function is not run.
void tst_GVXForeignCombo::init()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    m_host = new GVTestHost;
    m_cityTable = new GVDbTable(QStringLiteral("GV_CITY"), QStringLiteral("Miejscowości"));
    m_cityTable->addField(new GVDbFieldId);
    m_cityTable->addField(new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 60));
    m_cityUnit = new GVTestTableUnit(QStringLiteral("CITY"), m_cityTable);
    m_host->app()->registerUnit(QStringLiteral("CITY"), m_cityUnit);
    m_key = new GVDbFieldForeignId(QStringLiteral("CITY"), QStringLiteral("CTY"), QStringLiteral("Miejscowość"));
    // Every picker bound to m_name shares the one m_key behind it; this is what lets one spy see
    // all reports and lets one picker follow another.
    m_name = new GVDbFieldForeignField(m_key, QStringLiteral("NAME"));
    m_form = loadWidgetForm(QStringLiteral("foreignpickers.ui"));
    QVERIFY(m_form);
}

// Takes things down against their dependencies: the form goes first, while the fields its pickers
// are bound to still exist, then the name field before the key it was built on, the host before
// the unit registered with it, the unit before its table, and the database last.
void tst_GVXForeignCombo::cleanup()
{
    delete m_form.data();
    delete m_name;
    delete m_key;
    delete m_host;
    m_host = nullptr;
    delete m_cityUnit;
    delete m_cityTable;
    delete m_db;
    m_db = nullptr;
}

// Returns the new row's ID, or -1 if the insert fails. RETURNING makes the insert yield a row, so
// next() is needed before the value can be read. The name is bound, so O'Brien needs no quoting.
int tst_GVXForeignCombo::insertCity(const QString& name)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_CITY (NAME) VALUES (?) RETURNING ID"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

QStringList tst_GVXForeignCombo::entries(QComboBox* c) const
{
    QStringList list;
    for (int i = 0; i < c->count(); ++i)
        list << c->itemText(i);
    return list;
}

// Binding over no rows still reports once, with id 0. The spy is created before the binding
// because the report is made during it.
void tst_GVXForeignCombo::foreignComboOverEmptyTable()
{
    auto* w = picker<GVXForeignCombo>("GV_TADDR:CITY_NAME");
    QVERIFY(w);
    QSignalSpy reported(m_key, &GVDbFieldForeignId::idChanged);
    GVFormManager manager;
    manager.setWidgetDbField(w, m_name);
    QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("cbox"))->count(), 0);
    QCOMPARE(w->foreignId(), 0);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().first().toInt(), 0);
}

// Two cities are both called Opole, so the text cannot tell the records apart. The hidden idCbox
// holds the ids in the same order as the visible list, and position i in one belongs to position i
// in the other.
void tst_GVXForeignCombo::foreignComboChoosesByPosition()
{
    const int a = insertCity(QStringLiteral("Opole"));
    insertCity(QStringLiteral("Opole"));
    const int c = insertCity(QStringLiteral("Radom"));
    auto* w = picker<GVXForeignCombo>("GV_TADDR:CITY_NAME");
    QSignalSpy reported(m_key, &GVDbFieldForeignId::idChanged);
    w->setDbField(m_name, GVAppWindow::get());
    // The second binding must neither append the rows again (the count stays 3, not 6) nor connect
    // the signals twice.
    w->setDbField(m_name, GVAppWindow::get());
    QCOMPARE(w->foreignId(), a);
    QComboBox* list = w->findChild<QComboBox*>(QStringLiteral("cbox"));
    QComboBox* ids = w->findChild<QComboBox*>(QStringLiteral("idCbox"));
    QVERIFY(ids && ids->isHidden());
    QCOMPARE(list->count(), 3);
    reported.clear();
    // The user's choice of the third entry, reported once however often the form bound it.
    list->setCurrentIndex(2);
    // QComboBox emits activated only for a user's action, so setCurrentIndex alone would not count
    // as a choice.
    emit list->activated(2);
    QCOMPARE(w->foreignId(), ids->itemText(2).toInt());
    QCOMPARE(reported.size(), 1);
    // A loaded record's key is shown and kept, without a report.
    reported.clear();
    GVFormManager::setWidgetValue(w, QVariant(c));
    QCOMPARE(GVFormManager::getWidgetValue(w).toInt(), c);
    QCOMPARE(list->currentText(), QStringLiteral("Radom"));
    QVERIFY(reported.isEmpty());
    // An id that no city has is still kept as the key.
    w->setValue(4242);
    QCOMPARE(w->foreignId(), 4242);
    // Whatever the widget does with a text that is no entry, getText has to agree with what the
    // list shows.
    w->setText(QStringLiteral("Inne"));
    QCOMPARE(w->getText(), list->currentText());
}

void tst_GVXForeignCombo::dictionaryLists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("countries of the update scripts")
        << "KRAJE" << QStringList{"Polska", "Czechy", "Litwa", "Niemcy", "Słowacja", "Ukraina"};
    QTest::newRow("a name with an apostrophe") << "Działy O'Neilla" << QStringList{"Księgowość"};
    QTest::newRow("unknown name") << "BRAK" << QStringList();
    QTest::newRow("empty name") << "" << QStringList();
}

// Both inserts run for every data row. The dictionary has to come first, since the second
// statement selects its ID. The doubled quote is SQL escaping: the stored name has one apostrophe,
// as in the data row.
void tst_GVXForeignCombo::dictionaryLists()
{
    QFETCH(QString, name);
    QFETCH(QStringList, values);
    QVERIFY(m_db->exec(QStringList()
        << QStringLiteral("INSERT INTO GV_META_DICTIONARY (DICTIONARY_NAME) VALUES ('Działy O''Neilla')")
        << QStringLiteral("INSERT INTO GV_META_DICTIONARY_VALUE (ID_META_DICTIONARY, DICTIONARY_VALUE) "
                          "SELECT ID, 'Księgowość' FROM GV_META_DICTIONARY WHERE DICTIONARY_NAME = 'Działy O''Neilla'")));
    auto* w = picker<GVXDictionaryField>("GV_TADDR:COUNTRY");
    QVERIFY(w);
    w->setDictName(name);
    QCOMPARE(w->dictName(), name);
    QCOMPARE(entries(w->findChild<QComboBox*>(QStringLiteral("cbox"))), values);
    // value(0) is the first entry, or an empty string for an empty list, so one check covers both
    // the preselected entry and a list with nothing in it.
    QCOMPARE(w->getText(), values.value(0));
}

void tst_GVXForeignCombo::dictionaryShowsStoredTexts()
{
    auto* w = picker<GVXDictionaryField>("GV_TADDR:COUNTRY");
    GVDbFieldVarchar field(QStringLiteral("COUNTRY"), QStringLiteral("Kraj"), 60);
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    QComboBox* list = w->findChild<QComboBox*>(QStringLiteral("cbox"));
    GVFormManager::setWidgetValue(w, QVariant(QStringLiteral("Litwa")));
    // Litwa is third in KRAJE, after Polska and Czechy, hence index 2: a known text selects its
    // entry and adds none.
    QCOMPARE(list->currentIndex(), 2);
    QCOMPARE(GVFormManager::getWidgetValue(w).toString(), QStringLiteral("Litwa"));
    // A stored text the dictionary no longer has is shown and read back; every value stays.
    GVFormManager::setWidgetValue(w, QVariant(QStringLiteral("Jugosławia")));
    QCOMPARE(w->getText(), QStringLiteral("Jugosławia"));
    QVERIFY(entries(list).contains(QStringLiteral("Polska")));
    GVFormManager::setWidgetValue(w, QVariant(QStringLiteral("ZSRR")));
    QCOMPARE(w->getText(), QStringLiteral("ZSRR"));
    // Six countries plus one extra entry. ZSRR has taken the place of Jugosławia; had it been
    // added beside it, the count would be 8.
    QCOMPARE(list->count(), 7);
    // Other widgets' values come in; its own come not back.
    field.setValue(QVariant(QStringLiteral("Niemcy")), QStringLiteral("inny"), nullptr);
    QCOMPARE(w->getText(), QStringLiteral("Niemcy"));
    // The second argument tells who made the change. With the field's own name the widget takes it
    // for its own edit and ignores it, so Niemcy stays.
    field.setValue(QVariant(QStringLiteral("Czechy")), field.fieldName(), nullptr);
    QCOMPARE(w->getText(), QStringLiteral("Niemcy"));
}

// The edit looks up cities beginning with the typed text and lists them after that text. Only a
// full match chooses a record: "Kow" fits two cities, so the text turns red and the id stays -1,
// while "Kowal" is chosen although Kowalski begins with it too.
void tst_GVXForeignCombo::foreignEditTyping()
{
    const int kowal = insertCity(QStringLiteral("Kowal"));
    insertCity(QStringLiteral("Kowalski"));
    const int obrien = insertCity(QStringLiteral("O'Brien"));
    auto* w = picker<GVXForeignEdit>("GV_TADDR:CITY_EDIT");
    QVERIFY(w);
    GVFormManager manager;
    manager.setWidgetDbField(w, m_name);
    w->setDbField(m_name);
    // Created after both bindings, so that just the reports caused by typing are counted. Binding
    // twice must not double them.
    QSignalSpy reported(m_key, &GVDbFieldForeignId::idChanged);
    QComboBox* list = w->findChild<QComboBox*>(QStringLiteral("cbox"));
    list->setEditText(QStringLiteral("Kow"));
    QCOMPARE(entries(list), (QStringList{"Kow", "Kowal", "Kowalski"}));
    QCOMPARE(list->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(w->foreignId(), -1);
    QVERIFY(reported.isEmpty());
    list->setEditText(QStringLiteral("Kowal"));
    QCOMPARE(w->foreignId(), kowal);
    QCOMPARE(list->lineEdit()->palette().color(QPalette::Text), QColor(Qt::black));
    // Reported once; the widget's own report does not come back as a lookup by id.
    QCOMPARE(reported.size(), 1);
    QCOMPARE(list->currentText(), QStringLiteral("Kowal"));
    // The typed Kowal, then the matches Kowal and Kowalski.
    QCOMPARE(list->count(), 3);
    list->setEditText(QStringLiteral("O'B"));
    QCOMPARE(entries(list), (QStringList{"O'B", "O'Brien"}));
    // No city fits, and the id chosen earlier is kept.
    list->setEditText(QStringLiteral("Nikt"));
    QCOMPARE(w->foreignId(), kowal);
    Q_UNUSED(obrien)
}

void tst_GVXForeignCombo::foreignEditFollowsTheKeyField()
{
    const int opole = insertCity(QStringLiteral("Opole"));
    auto* edit = picker<GVXForeignEdit>("GV_TADDR:CITY_EDIT");
    auto* combo = picker<GVXForeignCombo>("GV_TADDR:CITY_NAME");
    // The edit is bound before the combo, because the combo's binding reports Opole's id through
    // m_key and a picker bound later would miss that signal.
    edit->setDbField(m_name);
    edit->setDbField(m_name);
    // The foreign combo on the same record chooses; the edit shows that record.
    combo->setDbField(m_name, GVAppWindow::get());
    QCOMPARE(edit->foreignId(), opole);
    QCOMPARE(edit->getText(), QStringLiteral("Opole"));
    // A report of an id no record has: the text stays, the id is taken.
    m_key->setForeignId(999);
    QCOMPARE(edit->foreignId(), 999);
    QCOMPARE(edit->getText(), QStringLiteral("Opole"));
    // Loading a record shows its text and keeps the stored key, with no lookup.
    edit->setStoredForeignId(opole);
    // The stored text differs from the city's present name, so the key could not be recovered from
    // it. It is set separately, and setting the text must leave it alone.
    GVFormManager::setWidgetValue(edit, QVariant(QStringLiteral("Opole (stara nazwa)")));
    QCOMPARE(edit->getText(), QStringLiteral("Opole (stara nazwa)"));
    QCOMPARE(edit->foreignId(), opole);
    // The form value of the edit is its text, while that of the foreign combo is the id.
    QCOMPARE(GVFormManager::getWidgetValue(edit).toString(), QStringLiteral("Opole (stara nazwa)"));
}

// The class is declared with Q_OBJECT in a .cpp file, so its moc output has to be included here.
GV_TEST_MAIN(tst_GVXForeignCombo)
#include "tst_gvxforeigncombo.moc"
