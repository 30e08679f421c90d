/*
 * Runs the attribute manager against a small seeded database and checks its ticks, filters, button
 * visibility and message boxes. The database, host and user are made once, while init() builds and
 * fills a new manager before each test, so ticks and modes do not carry over. The tests act
 * through button clicks, setters or the manager's data interface, then read the outcome back from
 * the view. Two of them build a manager of their own to see it before any setup.
 */
#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvxattrmanager.h"
#include "gvxattrviewcheckitem.h"
#include "gvxattrviewitem.h"

#include <QLayout>
#include <QPushButton>

// The attribute manager: its buttons, their visibility rules and what each does to the view.
class tst_GVXAttrManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void layoutAndButtons();
    void visibility_data();
    void visibility();
    void resetRetickesDefaults_data();
    void resetRetickesDefaults();
    void filterButtonsKeepKindsOpen_data();
    void filterButtonsKeepKindsOpen();
    void tickAllInSingleModeLeavesLast();
    void shownRecordIsEditMode();
    void bindingFillsWithUserDefaults();

private:
    QPushButton* button(const char* name) const;
    QList<int> ticked() const;

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    GVXAttrManager* m_manager = nullptr;
    // Set by loginNewUser(); the defaults row in the database and the manager must use the same
    // id.
    int m_user = -1;
};

void tst_GVXAttrManager::initTestCase()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // Kind 1 holds attributes 11, 12 and 13, found at indexes 0, 1 and 2 of attrItems(); kind 2 is
    // empty. Record 5 owns 13 and the user's default is 12, so the id of a tick shows where it
    // came from.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_FEATURE_KIND (ID, NAME) VALUES (1, 'Branża')"),
        QStringLiteral("INSERT INTO GV_FEATURE_KIND (ID, NAME) VALUES (2, 'Pusty')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME) VALUES (11, 1, 'Usługi')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME) VALUES (12, 1, 'Handel')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME) VALUES (13, 1, 'Produkcja')"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 13)"),
    }));
    m_host = new GVTestHost;
    // The login comes before the defaults row because that row needs the new user's id.
    m_user = m_host->loginNewUser(QStringLiteral("ola"));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, 12)").arg(m_user)));
}

void tst_GVXAttrManager::cleanupTestCase()
{
    delete m_manager;
    delete m_host;
    delete m_db;
}

// Qt Test calls this before each test function and again for each data row.
void tst_GVXAttrManager::init()
{
    // Answers and history are static, so without this a queued answer or an old message would
    // reach the next test.
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
    delete m_manager;
    m_manager = new GVXAttrManager(nullptr, nullptr);
    m_manager->setAttrKindTable(QStringLiteral("GV_FEATURE_KIND"));
    m_manager->setAttrsTable(QStringLiteral("GV_ATTRIBUTE"));
    m_manager->setAttrListTable(QStringLiteral("GV_CONTRACTOR_FEATURES"));
    m_manager->setAttrListField(QStringLiteral("ID_GV_CONTRACTOR"));
    m_manager->setDefaultAttrListTable(QStringLiteral("GV_ATTRIBUTE_DEFAULTS"));
    m_manager->setUserId(m_user);
    // Called last, when the table names and the user are known. It ticks nothing by itself: the
    // "no defaults table" case later finds 11 alone, without the default 12.
    m_manager->fill();
}

QPushButton* tst_GVXAttrManager::button(const char* name) const
{
    // Gives null when no button has that name, so a renamed button crashes the tests that click
    // it; layoutAndButtons() reports it by name.
    return m_manager->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The tests compare whole lists, so the order of the ids matters as well as the ids.
QList<int> tst_GVXAttrManager::ticked() const
{
    QList<int> ids;
    m_manager->getAttributes(&ids, GVXAttrView::AttrChecked);
    return ids;
}

void tst_GVXAttrManager::layoutAndButtons()
{
    // No tables are set here: the buttons and layout must exist straight after construction.
    GVXAttrManager fresh;
    QCOMPARE(fresh.objectName(), QStringLiteral("Widget1"));
    QVERIFY(fresh.width() >= 600 && fresh.height() >= 480);
    QVERIFY(fresh.findChild<GVXAttrView*>(QStringLiteral("gVXAttrView1")));
    QCOMPARE(fresh.layout()->objectName(), QStringLiteral("Form2Layout"));
    const QList<QPair<const char*, const char*>> buttons{
        {"apushButton1", "Zwiń wszystko"},      {"apushButton1_2", "Rozwiń wszystko"},
        {"apushButton1_4", "Pokaż aktywne"},    {"apushButton1_5", "Pokaż nieaktywne"},
        {"apushButton1_3", "Pokaż wszystkie"},  {"apushButton1_6", "Zaznacz wszystkie"},
        {"apushButton1_7", "Odznacz wszystkie"}, {"apushButton1_8", "Resetuj"}};
    for (const auto& b : buttons) {
        auto* pb = fresh.findChild<QPushButton*>(QString::fromLatin1(b.first));
        QVERIFY2(pb, b.first);
        // The tooltips contain Polish letters, so the literals are decoded as UTF-8.
        QCOMPARE(pb->toolTip(), QString::fromUtf8(b.second));
        QVERIFY(pb->text().isEmpty());
        QVERIFY2(!pb->icon().isNull(), b.first);
    }
}

void tst_GVXAttrManager::visibility_data()
{
    // Steps: s/S setup mode off/on, e/E edit mode off/on, 6/7/8 hide that button, r reset all three.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shown"); // buttons 6, 7, 8
    QTest::newRow("fresh") << "" << "111";
    QTest::newRow("setup hides reset") << "S" << "110";
    // The modes are not combined; the last call decides. Setup hides button 8, then switching edit
    // mode off shows all three, although setup mode is still on.
    QTest::newRow("edit off shows it again") << "Se" << "111";
    QTest::newRow("edit mode hides three") << "E" << "000";
    QTest::newRow("edit in setup mode") << "SE" << "000";
    // Edit mode hides all three, and leaving setup mode brings back button 8 alone, although edit
    // mode is still on.
    QTest::newRow("setup off shows reset") << "SEs" << "001";
    QTest::newRow("properties") << "67" << "001";
    QTest::newRow("properties reset") << "678r" << "111";
}

void tst_GVXAttrManager::visibility()
{
    QFETCH(QString, steps);
    QFETCH(QString, shown);
    for (const QChar c : steps) {
        switch (c.toLatin1()) {
        case 's': m_manager->setSetupMode(false); break;
        case 'S': m_manager->setSetupMode(true); break;
        case 'e': m_manager->setEditMode(false); break;
        case 'E': m_manager->setEditMode(true); break;
        case '6': m_manager->setButton6Visible(false); break;
        case '7': m_manager->setButton7Visible(false); break;
        case '8': m_manager->setButton8Visible(false); break;
        case 'r':
            m_manager->resetButton6Visible();
            m_manager->resetButton7Visible();
            m_manager->resetButton8Visible();
            break;
        }
    }
    // Each flag becomes "1" or "0", giving a string such as "110" to compare with the expected
    // one.
    const QString got = QString::number(m_manager->getButton6Visible()) + QString::number(m_manager->getButton7Visible())
                        + QString::number(m_manager->getButton8Visible());
    QCOMPARE(got, shown);
    // The same through the properties a form sets.
    QCOMPARE(m_manager->property("button8Visible").toBool(), shown.at(2) == QLatin1Char('1'));
    // isVisible() is true only while the parents are shown too, so the manager has to be on screen
    // for this check.
    m_manager->show();
    QCOMPARE(button("apushButton1_8")->isVisible(), shown.at(2) == QLatin1Char('1'));
    m_manager->hide();
}

void tst_GVXAttrManager::resetRetickesDefaults_data()
{
    QTest::addColumn<QString>("defaultsTable");
    QTest::addColumn<QList<int>>("expected");
    // Attribute 11 is ticked by hand before the reset. With a defaults table it is replaced by 12;
    // without one the reset has nothing to load and 11 stays.
    QTest::newRow("user's defaults") << QStringLiteral("GV_ATTRIBUTE_DEFAULTS") << QList<int>{12};
    QTest::newRow("no defaults table") << QString() << QList<int>{11};
}

void tst_GVXAttrManager::resetRetickesDefaults()
{
    QFETCH(QString, defaultsTable);
    QFETCH(QList<int>, expected);
    m_manager->setDefaultAttrListTable(defaultsTable);
    GVXAttrView* v = m_manager->view();
    v->attrItems().at(0)->setOn(true);
    // Clears the filter and closes the kinds, so the expanded kind checked below must be the work
    // of the reset.
    v->filter(GVXAttrView::FilterNone);
    m_manager->openAll(false);
    button("apushButton1_8")->click();
    QCOMPARE(ticked(), expected);
    QVERIFY(v->kindItems().at(0)->isExpanded());
    for (GVXAttrViewCheckItem* i : v->attrItems())
        QVERIFY(!i->isHidden());
}

void tst_GVXAttrManager::filterButtonsKeepKindsOpen_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QList<int>>("visible");
    QTest::newRow("active") << "apushButton1_4" << QList<int>{12};
    QTest::newRow("inactive") << "apushButton1_5" << QList<int>{11, 13};
    QTest::newRow("all") << "apushButton1_3" << QList<int>{11, 12, 13};
}

void tst_GVXAttrManager::filterButtonsKeepKindsOpen()
{
    QFETCH(QString, buttonName);
    QFETCH(QList<int>, visible);
    GVXAttrView* v = m_manager->view();
    // Ticks 12, so "active" has exactly that one to show and "inactive" the other two.
    v->attrItems().at(1)->setOn(true);
    // Closes the kinds first; otherwise the check after the filter click would pass even if the
    // filter never opened anything.
    button("apushButton1")->click();
    QVERIFY(!v->kindItems().at(0)->isExpanded());
    button(qPrintable(buttonName))->click();
    QVERIFY(v->kindItems().at(0)->isExpanded());
    // The empty kind has nothing to show and stays closed.
    QVERIFY(!v->kindItems().at(1)->isExpanded());
    QList<int> shown;
    for (GVXAttrViewCheckItem* i : v->attrItems())
        if (!i->isHidden())
            shown.append(i->getId());
    QCOMPARE(shown, visible);
    button("apushButton1_2")->click();
    QVERIFY(v->kindItems().at(0)->isExpanded());
}

void tst_GVXAttrManager::tickAllInSingleModeLeavesLast()
{
    GVDbFieldId field;
    m_manager->setDbField(&field);
    m_manager->setSingleMode(true);
    button("apushButton1_6")->click();
    // In single mode a new tick replaces the one before, so going through 11, 12 and 13 leaves 13.
    QCOMPARE(ticked(), QList<int>{13});
    button("apushButton1_7")->click();
    QCOMPARE(ticked(), QList<int>());
}

void tst_GVXAttrManager::shownRecordIsEditMode()
{
    GVDataItem* data = gvDataItem(m_manager);
    QVERIFY(data);
    // The value is the record's id. It loads the ticks stored for record 5, which is 13, and puts
    // the manager, its view and the items into edit mode.
    data->setDataValue(5);
    QCOMPARE(m_manager->getId(), 5);
    // No column value: the ticks are stored by save() once the record's id is known.
    QVERIFY(!data->dataValue().isValid());
    QCOMPARE(ticked(), QList<int>{13});
    QVERIFY(!m_manager->getButton6Visible());
    QVERIFY(m_manager->view()->getEditMode());
    QVERIFY(m_manager->view()->attrItems().at(2)->editMode());
    // Items that took edit mode ask before a load unticks them; the form rebinds before a load.
    GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
    m_manager->check();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(ticked(), QList<int>{13});
    // New items are not in edit mode, so the load below asks nothing and the history stays at one
    // message.
    m_manager->clear();
    m_manager->fill();
    // An id of 0 means no record: edit mode ends, button 6 returns and nothing is ticked.
    data->setDataValue(0);
    QVERIFY(m_manager->getButton6Visible());
    QCOMPARE(ticked(), QList<int>());
    QCOMPARE(GVMessageBox::history().size(), 1);
}

void tst_GVXAttrManager::bindingFillsWithUserDefaults()
{
    GVXAttrManager fresh;
    fresh.setAttrKindTable(QStringLiteral("GV_FEATURE_KIND"));
    fresh.setAttrsTable(QStringLiteral("GV_ATTRIBUTE"));
    fresh.setDefaultAttrListTable(QStringLiteral("GV_ATTRIBUTE_DEFAULTS"));
    GVDbFieldId field;
    // Binding does the filling: neither fill() nor setUserId() is called here, yet the tree is
    // built, the logged-in user is taken over and that user's default 12 is ticked.
    gvDataItem(&fresh)->setDataField(&field);
    QCOMPARE(gvDataItem(&fresh)->dataField(), &field);
    QCOMPARE(fresh.getUserId(), m_user);
    // Still -1, as a field is bound but no record has been shown.
    QCOMPARE(fresh.getId(), -1);
    QCOMPARE(fresh.view()->kindItems().size(), 2);
    QList<int> ids;
    fresh.getAttributes(&ids, GVXAttrView::AttrChecked);
    QCOMPARE(ids, QList<int>{12});
    // Binding again builds the tree anew instead of adding to it.
    gvDataItem(&fresh)->setDataField(&field);
    // Three attributes, not six, so the old tree was dropped.
    QCOMPARE(fresh.view()->attrItems().size(), 3);
    gvDataItem(&fresh)->setDataField(nullptr);
    QVERIFY(!gvDataItem(&fresh)->dataField());
}

GV_TEST_MAIN(tst_GVXAttrManager)
#include "tst_gvxattrmanager.moc"
