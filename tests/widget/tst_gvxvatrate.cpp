/*
 * Runs a GVXVatRate inside a real form against a temporary database whose GV_VAT_RATE rows fill
 * its list. initTestCase() adds a seventh rate and starts the host once; each test then calls
 * load(), which builds a new form, so the widget starts from the table and the settings as they
 * are at that moment. Anything a test wants the widget to start with must therefore be stored
 * before load(). The database is shared by all tests, while init() and cleanup() drop the stored
 * default and the form between them.
 */
#include "gvappwindow.h"
#include "gvdbfieldvarchar.h"
#include "gvformmanager.h"
#include "gvsettings.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvxvatrate.h"
#include "widgetforms.h"

#include <QComboBox>
#include <QSignalSpy>

// The VAT rate chooser over the rates of the update scripts: chosen by position, name and value,
// its default from the settings, and what it tells its field.
class tst_GVXVatRate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void defaultRate_data();
    void defaultRate();
    void byIndexNameAndValue_data();
    void byIndexNameAndValue();
    void userChoiceTellsTheField();
    void fieldValuesComeBackAsRates();
    void formManagerReadsAndWritesNames();
    // Has to stay last: it empties the table the other tests load from, nothing refills it, and Qt
    // Test runs the slots in the order they are declared.
    void noRates();

private:
    // The returned widget belongs to m_form, so the pointer is good only until the next load() or
    // cleanup(). Null means the form or the widget in it was not found, which callers check first.
    GVXVatRate* load();
    QComboBox* description(GVXVatRate* w) { return w->findChild<QComboBox*>(QStringLiteral("description")); }

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    QWidget* m_form = nullptr;
};

void tst_GVXVatRate::initTestCase()
{
    m_db = new GVTestDatabase;
    // A failed check returns from here with m_host still null, and deleting null in
    // cleanupTestCase() does nothing.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The rate before 2011, the default of the settings, listed last.
    QVERIFY(m_db->exec(QStringLiteral(
        "INSERT INTO GV_VAT_RATE (ID, RATE, NAME, DESCRIPTION) VALUES (7, 0.22, '22%', 'Stawka 22%')")));
    m_host = new GVTestHost;
}

void tst_GVXVatRate::cleanupTestCase()
{
    delete m_host;
    delete m_db;
}

void tst_GVXVatRate::init()
{
    // defaultRate() writes this entry, and the later tests count on 22% being preselected.
    GVSettings::removeEntry(QStringLiteral("SETTINGS:DEFAULT_VAT_RATE"));
}

void tst_GVXVatRate::cleanup()
{
    delete m_form;
    // load() deletes m_form as well, so a stale pointer here would be deleted twice.
    m_form = nullptr;
}

GVXVatRate* tst_GVXVatRate::load()
{
    delete m_form;
    m_form = loadWidgetForm(QStringLiteral("vatrate.ui"));
    return m_form ? m_form->findChild<GVXVatRate*>(QStringLiteral("GV_DOCLINE:VAT_RATE")) : nullptr;
}

void tst_GVXVatRate::defaultRate_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("name");
    // The invalid variant stands for no entry at all, which is a different case from the empty
    // string in the next row.
    QTest::newRow("none stored: 22% is preselected") << QVariant() << "22%";
    QTest::newRow("empty") << QVariant(QString()) << "22%";
    // A stored text of one character counts as no default and gives 22%, whereas the longer
    // unknown name below ends at the first rate, 23%.
    QTest::newRow("one character") << QVariant(QStringLiteral("8")) << "22%";
    QTest::newRow("stored rate") << QVariant(QStringLiteral("8%")) << "8%";
    QTest::newRow("exempt") << QVariant(QStringLiteral("zw")) << "zw";
    // A name no rate has leaves the first rate chosen.
    QTest::newRow("unknown") << QVariant(QStringLiteral("99%")) << "23%";
    QTest::newRow("current rate") << QVariant(QStringLiteral("23%")) << "23%";
}

void tst_GVXVatRate::defaultRate()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, name);
    if (stored.isValid())
        GVSettings::writeEntry(QStringLiteral("SETTINGS:DEFAULT_VAT_RATE"), stored);
    GVXVatRate* w = load();
    QVERIFY(w);
    QCOMPARE(w->getPercentValue(), name);
}

void tst_GVXVatRate::byIndexNameAndValue_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    // The list order is 23%, 8%, 5%, 0%, zw, np, 22%, counted from 0, so index 1 is 8% and index 5
    // is np.
    QTest::newRow("index 1") << "index" << "1" << "8%" << 0.08 << "Stawka obniżona 8%";
    QTest::newRow("index 5") << "index" << "5" << "np" << 0.0 << "Nie podlega VAT";
    QTest::newRow("name 5%") << "name" << "5%" << "5%" << 0.05 << "Stawka obniżona 5%";
    QTest::newRow("name zw") << "name" << "zw" << "zw" << 0.0 << "Zwolniona z VAT";
    QTest::newRow("one character changes nothing") << "name" << "5" << "22%" << 0.22 << "Stawka 22%";
    QTest::newRow("value 0.08") << "value" << "0.08" << "8%" << 0.08 << "Stawka obniżona 8%";
    // 0%, zw and np all have the value 0, so a rate set by value cannot come back as zw or np.
    QTest::newRow("value 0 is the first zero rate") << "value" << "0" << "0%" << 0.0 << "Stawka 0%";
    QTest::newRow("value without a rate changes nothing") << "value" << "0.07" << "22%" << 0.22 << "Stawka 22%";
}

void tst_GVXVatRate::byIndexNameAndValue()
{
    QFETCH(QString, how);
    QFETCH(QString, given);
    QFETCH(QString, name);
    QFETCH(double, rate);
    QFETCH(QString, text);
    GVXVatRate* w = load();
    QVERIFY(w);
    // Six rates from the update scripts and the 22% added in initTestCase().
    QCOMPARE(description(w)->count(), 7);
    QSignalSpy activated(w, &GVXVatRate::activated);
    if (how == QLatin1String("index"))
    {
        // As the user does: the list moves, then reports the index.
        description(w)->setCurrentIndex(given.toInt());
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // test has to send it.
        emit description(w)->activated(given.toInt());
    }
    else if (how == QLatin1String("name"))
        w->setValue(given);
    else
        w->setNumericValue(given.toDouble());
    QCOMPARE(w->getPercentValue(), name);
    QCOMPARE(w->getNumericValue(), rate);
    QCOMPARE(w->getText(), text);
    QCOMPARE(activated.count(), how == QLatin1String("index") ? 1 : 0);
}

void tst_GVXVatRate::userChoiceTellsTheField()
{
    GVXVatRate* w = load();
    QVERIFY(w);
    GVDbFieldVarchar field(QStringLiteral("VAT_RATE"), QStringLiteral("Stawka"), 10);
    GVFormManager manager;
    manager.setWidgetDbField(w, &field);
    QCOMPARE(w->dbField(), static_cast<GVDbField*>(&field));
    QCOMPARE(gvDataItem(w)->dataField(), static_cast<GVDbField*>(&field));
    // Starts at index 0, because the preselected 22% is the last entry and Key_Down could not move
    // on from it. The spies come later, so this call is not counted.
    w->setValue(QStringLiteral("23%"));
    QSignalSpy told(&field, &GVDbField::changeValue);
    QSignalSpy activated(w, &GVXVatRate::activated);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The user opens the list and takes the third rate.
    QComboBox* combo = description(w);
    combo->setFocus();
    // Each key press is a choice of its own: 23% to 8%, then 8% to 5%, which gives two reports and
    // the final index 2.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(told.count(), 2);
    QCOMPARE(told.last().at(0).toString(), QStringLiteral("5%"));
    QCOMPARE(told.last().at(1).toString(), QStringLiteral("VAT_RATE"));
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.last().at(0).toInt(), 2);
    // The widget's own report under the field's name does not come back in.
    QCOMPARE(w->getPercentValue(), QStringLiteral("5%"));
    // Choices made in code tell nobody.
    w->setValue(QStringLiteral("8%"));
    w->setNumericValue(0.0);
    QCOMPARE(told.count(), 2);
    QCOMPARE(activated.count(), 2);
}

void tst_GVXVatRate::fieldValuesComeBackAsRates()
{
    GVXVatRate* w = load();
    QVERIFY(w);
    GVDbFieldVarchar field(QStringLiteral("VAT_RATE"), QStringLiteral("Stawka"), 10);
    w->setDbField(&field, GVAppWindow::get());
    field.setValue(QVariant(0.05), QString(), nullptr);
    QCOMPARE(w->getPercentValue(), QStringLiteral("5%"));
    // 0.08 does have a rate, but the value comes under the field's own name and is taken as the
    // widget's echo, so 5% stays.
    field.setValue(QVariant(0.08), QStringLiteral("VAT_RATE"), nullptr);
    QCOMPARE(w->getPercentValue(), QStringLiteral("5%"));
    // The text is matched as a number here, and 0 picks the first zero rate.
    field.setValue(QVariant(QStringLiteral("0")), QStringLiteral("OTHER"), nullptr);
    QCOMPARE(w->getPercentValue(), QStringLiteral("0%"));
}

void tst_GVXVatRate::formManagerReadsAndWritesNames()
{
    GVXVatRate* w = load();
    QVERIFY(w);
    GVFormManager::setWidgetValue(w, QVariant(QStringLiteral("8%")));
    QCOMPARE(GVFormManager::getWidgetValue(w).toString(), QStringLiteral("8%"));
    gvDataItem(w)->setDataValue(QStringLiteral("np"));
    QCOMPARE(gvDataItem(w)->dataValue().toString(), QStringLiteral("np"));
    gvDataItem(w)->setDataReadOnly(true);
    QVERIFY(gvDataItem(w)->isDataReadOnly());
    QVERIFY(!description(w)->isEnabled());
}

void tst_GVXVatRate::noRates()
{
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_VAT_RATE")));
    GVXVatRate* w = load();
    QVERIFY(w);
    QCOMPARE(description(w)->count(), 0);
    // 0.0 is also the value of a real zero rate; only the empty name shows that nothing is chosen.
    QCOMPARE(w->getNumericValue(), 0.0);
    QCOMPARE(w->getPercentValue(), QString());
}

GV_TEST_MAIN(tst_GVXVatRate)
#include "tst_gvxvatrate.moc"
