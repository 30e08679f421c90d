/*
 * Runs a real GVXAttrView against a test database holding three attribute kinds and five
 * attributes, and compares what the tree shows, which items are ticked and what the tables hold.
 * Apart from the creation test, a test gets its view from makeView(), picks items by attribute id
 * with item(), and reads results back with ticked() and stored(). A record's ticks are loaded by
 * check() and a user's defaults by def(), while save() writes either, depending on setup mode. The
 * database, the logged-in user and the message box history are made anew in init(), and cleanup()
 * takes them down again.
 */
#include "gvappwindow.h"
#include "gvdbfieldid.h"
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvtestwhileheld.h"
#include "gvwaitlimit.h"
#include "gvwidgetregistry.h"
#include "gvxattrview.h"
#include "gvxattrviewcheckitem.h"
#include "gvxattrviewitem.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>

// The attribute view over the real attribute tables: building the tree, loading and saving the
// ticks of a record and of a user, the filters, single and edit mode.
class tst_GVXAttrView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createdByClassName();
    void fillBuildsKindsInQueryOrder();
    void roundTrip_data();
    void roundTrip();
    void saveWithoutTicksDeletesAll_data();
    void saveWithoutTicksDeletesAll();
    void checkStartsFromNoTicks();
    void defKeepsTicksWithoutDefaults_data();
    void defKeepsTicksWithoutDefaults();
    void filter_data();
    void filter();
    void singleMode();
    void singleModeWithoutFieldOnlyClears();
    void editModeAsksBeforeUntick_data();
    void editModeAsksBeforeUntick();
    void fieldHearsEachChangedItemOnce();
    void getAttributesInQueryOrder();
    void saveJoinsOpenTransaction();
    void failedSaveRollsBackRecordTransaction();
    void failedOwnSaveTellsUser();
    void heldSaveToldAtLimit_data();
    void heldSaveToldAtLimit();
    void readOnlyItemsCannotBeTicked();

private:
    GVXAttrView* makeView(bool setup = false);
    // Returns null when the view has no item with that id. The tests use the result unchecked, so
    // they may only pass 11, 12, 13, 21 or 22 on a filled view.
    GVXAttrViewCheckItem* item(GVXAttrView* v, int id);
    static QList<int> ticked(GVXAttrView* v);
    static QList<int> stored(const QString& sql);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    GVXAttrView* m_view = nullptr;
    // Id of the user init() logs in, checked there to be positive. Rows in GV_ATTRIBUTE_DEFAULTS
    // are keyed by it.
    int m_user = -1;
};

void tst_GVXAttrView::init()
{
    m_db = new GVTestDatabase;
    // A failed QVERIFY returns from init() at once, leaving m_host null, which the deletes in
    // cleanup() accept.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // Kind 1 "Branża" with three attributes, kind 2 "Wielkość" with two, kind 3 "Pusty" with none.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_FEATURE_KIND (ID, NAME, DESCRIPTION) VALUES (1, 'Branża', 'opis 1')"),
        QStringLiteral("INSERT INTO GV_FEATURE_KIND (ID, NAME, DESCRIPTION) VALUES (2, 'Wielkość', 'opis 2')"),
        QStringLiteral("INSERT INTO GV_FEATURE_KIND (ID, NAME, DESCRIPTION) VALUES (3, 'Pusty', '')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME, DESCRIPTION) VALUES (11, 1, 'Usługi', 'u')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME, DESCRIPTION) VALUES (12, 1, 'Handel', 'h')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME, DESCRIPTION) VALUES (13, 1, 'Produkcja', 'p')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME, DESCRIPTION) VALUES (21, 2, 'Mała', '')"),
        QStringLiteral("INSERT INTO GV_ATTRIBUTE (ID, ID_GV_FEATURE_KIND, NAME, DESCRIPTION) VALUES (22, 2, 'Duża', '')"),
    }));
    m_host = new GVTestHost;
    m_user = m_host->loginNewUser(QStringLiteral("ola"));
    QVERIFY(m_user > 0);
    // Answers and history belong to the class, not to a test, so they outlive one. A leftover
    // answer could be taken by the next box, and a leftover entry would upset the checks on the
    // history's size.
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
}

void tst_GVXAttrView::cleanup()
{
    // A test that fails between startTransaction() and its end leaves the transaction open. It is
    // rolled back here while the host and the database still exist.
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    // Deleted in the reverse of the order they were made in. The pointers go back to null because
    // makeView() deletes m_view before it makes a new one, and a stale pointer would be deleted
    // twice.
    delete m_view;
    m_view = nullptr;
    delete m_host;
    m_host = nullptr;
    delete m_db;
    m_db = nullptr;
}

// Deletes the previous view, so pointers to that view or its items must not be used after a second
// call. The tables, the mode and the user are set before fill(), which builds the tree. No ticks
// are loaded here: the items start unticked until a test ticks them or calls check() or def().
GVXAttrView* tst_GVXAttrView::makeView(bool setup)
{
    delete m_view;
    m_view = new GVXAttrView(nullptr, "attrs");
    m_view->setAttrKindTable(QStringLiteral("GV_FEATURE_KIND"));
    m_view->setAttrsTable(QStringLiteral("GV_ATTRIBUTE"));
    m_view->setAttrListTable(QStringLiteral("GV_CONTRACTOR_FEATURES"));
    m_view->setAttrListField(QStringLiteral("ID_GV_CONTRACTOR"));
    m_view->setDefaultAttrListTable(QStringLiteral("GV_ATTRIBUTE_DEFAULTS"));
    m_view->setSetupMode(setup);
    m_view->setUserId(m_user);
    m_view->fill();
    return m_view;
}

GVXAttrViewCheckItem* tst_GVXAttrView::item(GVXAttrView* v, int id)
{
    for (GVXAttrViewCheckItem* i : v->attrItems())
        if (i->getId() == id)
            return i;
    return nullptr;
}

QList<int> tst_GVXAttrView::ticked(GVXAttrView* v)
{
    QList<int> ids;
    // getAttributes() replaces what the list held and gives the ids in query order. Sorting them
    // lets a test compare against a plain ascending list.
    v->getAttributes(&ids, GVXAttrView::AttrChecked);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<int> tst_GVXAttrView::stored(const QString& sql)
{
    QList<int> ids;
    // A QSqlQuery made without a database uses the default connection, so it also sees rows of a
    // transaction still open on that connection. saveJoinsOpenTransaction() depends on this.
    QSqlQuery q;
    // A refused query gives -999, which no test expects, so broken SQL fails the comparison
    // instead of passing for an empty table.
    if (!q.exec(sql))
        return {-999};
    while (q.next())
        ids.append(q.value(0).toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void tst_GVXAttrView::createdByClassName()
{
    for (const QString& cls : {QStringLiteral("GVXAttrView"), QStringLiteral("GVXAttrManager")}) {
        QScopedPointer<QWidget> w(GVWidgetRegistry::create(cls, nullptr, QStringLiteral("x")));
        QVERIFY2(w, qPrintable(cls));
        // The exact class name is compared rather than a cast, so the second name has to give its
        // own class and not a plain GVXAttrView.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), cls);
        QVERIFY(gvDataItem(w.data()));
    }
}

void tst_GVXAttrView::fillBuildsKindsInQueryOrder()
{
    GVXAttrView* v = makeView();
    QCOMPARE(v->columnCount(), 2);
    QCOMPARE(v->headerItem()->text(0), QStringLiteral("Rodzaje cech / cechy"));
    QCOMPARE(v->headerItem()->text(1), QStringLiteral("Opis"));
    QCOMPARE(v->kindItems().size(), 3);
    QCOMPARE(v->kindItems().at(0)->getId(), 1);
    QCOMPARE(v->kindItems().at(0)->text(0), QStringLiteral("Branża"));
    QCOMPARE(v->kindItems().at(0)->text(1), QStringLiteral("opis 1"));
    QCOMPARE(v->kindItems().at(0)->childCount(), 3);
    QVERIFY(v->kindItems().at(0)->isExpanded());
    // A kind without attributes is never opened.
    QCOMPARE(v->kindItems().at(2)->childCount(), 0);
    QVERIFY(!v->kindItems().at(2)->isExpanded());
    v->openAll(false);
    QVERIFY(!v->kindItems().at(0)->isExpanded());
    QCOMPARE(item(v, 12)->text(1), QStringLiteral("h"));
    QCOMPARE(item(v, 12)->parent(), v->kindItems().at(0));
    // Shown sorted by name, kept in query order.
    QCOMPARE(v->topLevelItem(0)->text(0), QStringLiteral("Branża"));
    // "Pusty" is second in the tree but at index 2 in kindItems(), behind "Wielkość". Code that
    // pairs the two by index would mix up the kinds.
    QCOMPARE(v->topLevelItem(1)->text(0), QStringLiteral("Pusty"));
    // clear() drops the columns and the items but keeps the user id, so a following fill() can
    // rebuild the view without a new setUserId().
    v->clear();
    QCOMPARE(v->columnCount(), 0);
    QCOMPARE(v->topLevelItemCount(), 0);
    QVERIFY(v->attrItems().isEmpty());
    QCOMPARE(v->getUserId(), m_user);
}

void tst_GVXAttrView::roundTrip_data()
{
    QTest::addColumn<bool>("setup");
    QTest::addColumn<QString>("storedSql");
    QTest::newRow("record's assignments") << false
        << QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=5");
    // Qt Test calls a _data function before init(), so the id of this test's user is not known
    // yet. The query keeps %1 and the test fills in m_user.
    QTest::newRow("user's defaults") << true
        << QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1");
}

void tst_GVXAttrView::roundTrip()
{
    QFETCH(bool, setup);
    QFETCH(QString, storedSql);
    // QString::arg() warns when the text has no place marker, so the record's query is used as it
    // stands.
    const QString sql = storedSql.contains(QLatin1String("%1")) ? storedSql.arg(m_user) : storedSql;
    // Rows of another record and another user stay as they are.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (6, 11)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, 11)").arg(m_user + 100)));
    GVXAttrView* v = makeView(setup);
    // Only the record row needs the id 5. In setup mode the rows are written under the user's id.
    v->setId(5);
    item(v, 12)->setOn(true);
    item(v, 22)->setOn(true);
    QVERIFY(v->save());
    QCOMPARE(stored(sql), (QList<int>{12, 22}));

    // The second save has to replace the first: 22 goes, 13 comes and 12 stays as a single row.
    // Only adding rows would leave 22 in the table, and adding without deleting first would store
    // 12 twice.
    item(v, 22)->setOn(false);
    item(v, 13)->setOn(true);
    QVERIFY(v->save());
    QCOMPARE(stored(sql), (QList<int>{12, 13}));

    // Rebuilding gives new items without ticks, so the ticks found after the load can only come
    // from the database.
    v->clear();
    v->fill();
    QCOMPARE(ticked(v), QList<int>());
    if (setup)
        v->def();
    else
        v->check();
    QCOMPARE(ticked(v), (QList<int>{12, 13}));
    QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=6")),
             QList<int>{11});
    QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1").arg(m_user + 100)),
             QList<int>{11});
}

void tst_GVXAttrView::saveWithoutTicksDeletesAll_data()
{
    roundTrip_data();
}

void tst_GVXAttrView::saveWithoutTicksDeletesAll()
{
    QFETCH(bool, setup);
    QFETCH(QString, storedSql);
    const QString sql = storedSql.contains(QLatin1String("%1")) ? storedSql.arg(m_user) : storedSql;
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 11)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, 11)").arg(m_user)));
    GVXAttrView* v = makeView(setup);
    v->setId(5);
    // Nothing was loaded before this save, so the view has no ticks although the table holds 11.
    // save() stores the ticks as they stand, not the changes since a load, and an empty set must
    // still delete the old rows.
    QVERIFY(v->save());
    QCOMPARE(stored(sql), QList<int>());
}

void tst_GVXAttrView::checkStartsFromNoTicks()
{
    // An assignment of an attribute the view does not show is ignored.
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 21)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 999)")}));
    GVXAttrView* v = makeView();
    // This tick is not in the table, so check() has to take it away. Of the stored 21 and 999 only
    // 21 has an item, which leaves {21}.
    item(v, 11)->setOn(true);
    v->setId(5);
    v->check();
    QCOMPARE(ticked(v), QList<int>{21});
}

void tst_GVXAttrView::defKeepsTicksWithoutDefaults_data()
{
    QTest::addColumn<QString>("defaultsTable");
    QTest::addColumn<int>("user");
    // The 1 only means "a valid user": the test puts m_user in place of any value that is not
    // negative.
    QTest::newRow("no defaults table") << QString() << 1;
    QTest::newRow("no logged user") << QStringLiteral("GV_ATTRIBUTE_DEFAULTS") << -1;
}

void tst_GVXAttrView::defKeepsTicksWithoutDefaults()
{
    QFETCH(QString, defaultsTable);
    QFETCH(int, user);
    // A stored default of 11 makes the two outcomes differ. If def() loaded it, or cleared the
    // ticks before giving up, the result would not be the hand-made {13}.
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, 11)").arg(m_user)));
    GVXAttrView* v = makeView(true);
    v->setDefaultAttrListTable(defaultsTable);
    v->setUserId(user < 0 ? user : m_user);
    item(v, 13)->setOn(true);
    v->def();
    QCOMPARE(ticked(v), QList<int>{13});
    // Nor does a setup-mode save without a user write anything, and it says so.
    if (user < 0) {
        QVERIFY(!v->save());
        // Read without a WHERE, so that a row written under the user id -1 would show up as well.
        QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_ATTRIBUTE_DEFAULTS")), QList<int>{11});
    }
}

void tst_GVXAttrView::filter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("visible");
    // The test ticks 12 and 21, so the ticked and unticked rows split the five attributes into
    // {12, 21} and {11, 13, 22}.
    QTest::newRow("ticked") << int(GVXAttrView::FilterChecked) << QList<int>{12, 21};
    QTest::newRow("unticked") << int(GVXAttrView::FilterUnchecked) << QList<int>{11, 13, 22};
    QTest::newRow("all") << int(GVXAttrView::FilterAll) << QList<int>{11, 12, 13, 21, 22};
    QTest::newRow("none") << int(GVXAttrView::FilterNone) << QList<int>();
}

void tst_GVXAttrView::filter()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, visible);
    GVXAttrView* v = makeView();
    item(v, 12)->setOn(true);
    item(v, 21)->setOn(true);
    v->filter(GVXAttrView::GVXAttrViewFilter(mode));
    // Collected in the order of attrItems(), which is query order, so the result is compared
    // unsorted. isHidden() tells whether the row itself was hidden, so the view need not be on
    // screen.
    QList<int> shown;
    for (GVXAttrViewCheckItem* i : v->attrItems())
        if (!i->isHidden())
            shown.append(i->getId());
    QCOMPARE(shown, visible);
    // Kind rows stay, also a kind all of whose attributes are hidden.
    for (GVXAttrViewItem* k : v->kindItems())
        QVERIFY(!k->isHidden());
}

void tst_GVXAttrView::singleMode()
{
    GVDbFieldId field;
    GVXAttrView* v = makeView();
    // Ticks exclude each other only while a field is attached; singleModeWithoutFieldOnlyClears()
    // covers the view without one.
    v->setDbField(&field);
    item(v, 11)->setOn(true);
    item(v, 22)->setOn(true);
    v->setSingleMode(true);
    // Switching the mode on drops both earlier ticks instead of keeping one of them.
    QCOMPARE(ticked(v), QList<int>());
    item(v, 11)->setOn(true);
    item(v, 22)->setOn(true);
    // 11 belongs to kind 1 and 22 to kind 2, so the last tick wins across the whole view and not
    // just within its kind.
    QCOMPARE(ticked(v), QList<int>{22});
    v->checkAll(true);
    // Only the number of ticks is fixed here; which attribute keeps its tick is left open.
    QCOMPARE(ticked(v).size(), 1);
}

void tst_GVXAttrView::singleModeWithoutFieldOnlyClears()
{
    GVXAttrView* v = makeView();
    item(v, 11)->setOn(true);
    v->setSingleMode(true);
    QCOMPARE(ticked(v), QList<int>());
    item(v, 11)->setOn(true);
    item(v, 12)->setOn(true);
    // Without a field the mode clears the ticks once, when it is set. After that two items can be
    // ticked side by side again.
    QCOMPARE(ticked(v), (QList<int>{11, 12}));
}

void tst_GVXAttrView::editModeAsksBeforeUntick_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("stillTicked");
    QTest::newRow("Tak") << QStringLiteral("&Tak") << false;
    QTest::newRow("Nie") << QStringLiteral("&Nie") << true;
    // No answer is queued for this row, which stands for closing the box without pressing a
    // button. It must count as a refusal, like "Nie".
    QTest::newRow("closed") << QString() << true;
}

void tst_GVXAttrView::editModeAsksBeforeUntick()
{
    QFETCH(QString, answer);
    QFETCH(bool, stillTicked);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 12)")));
    GVDbFieldId field;
    GVXAttrView* v = makeView();
    v->setDbField(&field);
    v->setEditMode(true);
    v->setId(5);
    // Edit mode reaches the items with the next check.
    item(v, 11)->setOn(true);
    item(v, 11)->setOn(false);
    QVERIFY(GVMessageBox::history().isEmpty());
    v->check();
    // The spy starts after check(), so the changes made by loading are not counted, only what the
    // click causes.
    QSignalSpy spy(&field, &GVDbField::changeValue);
    if (!answer.isEmpty())
        GVMessageBox::enqueueAnswer(answer);
    // As a user's click on the box does it.
    v->model()->setData(v->indexFromItem(item(v, 12)), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Cechy"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Czy napewno chcesz usunąć przyporządkowanie tej cechy?"));
    QCOMPARE(GVMessageBox::last().buttons, (QStringList{QStringLiteral("&Tak"), QStringLiteral("&Nie")}));
    QCOMPARE(item(v, 12)->isOn(), stillTicked);
    // Either way the record counts as changed.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 5);
    // Ticking asks nothing.
    item(v, 13)->setOn(true);
    QCOMPARE(GVMessageBox::history().size(), 1);
}

void tst_GVXAttrView::fieldHearsEachChangedItemOnce()
{
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 12)"),
        QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 13)")}));
    GVDbFieldId field;
    GVXAttrView* v = makeView();
    item(v, 11)->setOn(true);
    item(v, 12)->setOn(true);
    v->setDbField(&field);
    v->setId(5);
    QSignalSpy spy(&field, &GVDbField::changeValue);
    // Loading unticks everything first: 11 and 12 off, then 12 and 13 on.
    v->check();
    // 12 is ticked both before and after the load, yet it counts twice, because it is switched off
    // and then on again.
    QCOMPARE(spy.size(), 4);
    QCOMPARE(spy.first().at(0).toInt(), 5);
    QCOMPARE(spy.first().at(1).toString(), field.fieldName());
    item(v, 13)->setText(1, QStringLiteral("nowy opis"));
    // The field hears about ticks only. A changed description in the second column must not mark
    // the record as changed.
    QCOMPARE(spy.size(), 4);
    // Items already ticked report nothing.
    v->checkAll(true);
    // 12 and 13 are already ticked, so only 11, 21 and 22 change: 4 + 3 = 7.
    QCOMPARE(spy.size(), 7);
}

void tst_GVXAttrView::getAttributesInQueryOrder()
{
    GVXAttrView* v = makeView();
    // The 42 must be gone after the call, which shows that getAttributes() empties the list before
    // it fills it. The second call below reuses the list and would otherwise add to the first five
    // ids.
    QList<int> ids{42};
    v->getAttributes(&ids, GVXAttrView::AttrAll);
    QCOMPARE(ids, (QList<int>{11, 12, 13, 21, 22}));
    item(v, 21)->setOn(true);
    v->getAttributes(&ids, GVXAttrView::AttrUnchecked);
    QCOMPARE(ids, (QList<int>{11, 12, 13, 22}));
}

void tst_GVXAttrView::saveJoinsOpenTransaction()
{
    GVXAttrView* v = makeView();
    v->setId(7);
    item(v, 11)->setOn(true);
    // With a transaction already open, save() must work inside it and leave its end to the caller.
    // If it committed by itself, the rollback below could not remove the row for 11.
    GVAppWindow::startTransaction();
    QVERIFY(v->save());
    QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=7")),
             QList<int>{11});
    GVAppWindow::rollbackTransaction();
    QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=7")),
             QList<int>());
}

void tst_GVXAttrView::failedSaveRollsBackRecordTransaction()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (7, 12)")));
    GVXAttrView* v = makeView();
    // The stored 12 and the ticked 11 differ on purpose, so the final {12} shows both that the old
    // row survived and that the new one was not kept.
    v->setId(7);
    item(v, 11)->setOn(true);
    GVAppWindow::startTransaction();
    // A refused statement inside the record's save makes the whole save roll back.
    v->setAttrsTable(QStringLiteral("GV_NO_SUCH_TABLE"));
    QVERIFY(!v->save());
    // Inside the caller's transaction the error goes on the error list and no box appears. Compare
    // failedOwnSaveTellsUser(), where save() has no outer transaction and shows the box itself.
    QCOMPARE(GVAppWindow::getDbErrorList()->size(), 1);
    QVERIFY(GVMessageBox::history().isEmpty());
    // False means that the transaction was rolled back because of the recorded error, which brings
    // back the deleted row for 12.
    QVERIFY(!m_host->app()->stopTransaction());
    QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_CONTRACTOR_FEATURES WHERE ID_GV_CONTRACTOR=7")),
             QList<int>{12});
}

void tst_GVXAttrView::failedOwnSaveTellsUser()
{
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, 12)").arg(m_user)));
    GVXAttrView* v = makeView(true);
    item(v, 11)->setOn(true);
    // The name is changed only after makeView() has filled the tree, so the items and ticks are
    // intact and just the save meets the missing table.
    v->setAttrsTable(QStringLiteral("GV_NO_SUCH_TABLE"));
    QVERIFY(!v->save());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Cechy"));
    // The delete before the failed insert is undone.
    QCOMPARE(stored(QStringLiteral("SELECT ID_GV_ATTRIBUTE FROM GV_ATTRIBUTE_DEFAULTS WHERE ID_GV_USERS=%1").arg(m_user)),
             QList<int>{12});
}

void tst_GVXAttrView::heldSaveToldAtLimit_data()
{
    roundTrip_data();
}

// Another program changing the same ticks and not done yet: the save waits for it up to the
// limit, says so once in the limit's words under the view's caption, writes nothing and keeps
// the ticks; once that program is done, the same save goes through.
void tst_GVXAttrView::heldSaveToldAtLimit()
{
    QFETCH(bool, setup);
    QFETCH(QString, storedSql);
    const QString sql = storedSql.contains(QLatin1String("%1")) ? storedSql.arg(m_user) : storedSql;
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_CONTRACTOR_FEATURES (ID_GV_CONTRACTOR, ID_GV_ATTRIBUTE) VALUES (5, 12)")));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_ATTRIBUTE_DEFAULTS (ID_GV_USERS, ID_GV_ATTRIBUTE) VALUES (%1, 12)").arg(m_user)));
    GVXAttrView* v = makeView(setup);
    v->setId(5);
    item(v, 11)->setOn(true);
    item(v, 22)->setOn(true);
    // The limit holds for the whole program. The guard on the next line sets it back to 0 even
    // when a QVERIFY leaves the test early, so later tests do not inherit two seconds.
    GVWaitLimit::setSeconds(2);
    const auto restore = qScopeGuard([] { GVWaitLimit::setSeconds(0); });
    // Starts as true so that the check for a failed save also fails if the callback is never run.
    bool saved = true;
    QString error;
    // The held statement changes the row for 12 in the very table this mode saves to, so the two
    // collide. It would turn 12 into 13, and the {12} read afterwards shows that neither this
    // change nor the save was kept.
    QVERIFY2(gvTestWhileHeld({QStringLiteral("UPDATE %1 SET ID_GV_ATTRIBUTE = 13 WHERE ID_GV_ATTRIBUTE = 12")
                                  .arg(QLatin1String(setup ? "GV_ATTRIBUTE_DEFAULTS" : "GV_CONTRACTOR_FEATURES"))},
                             [&] { saved = v->save(); }, &error),
             qPrintable(error));
    QVERIFY(!saved);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Cechy"));
    QCOMPARE(GVMessageBox::last().text, GVWaitLimit::text());
    QCOMPARE(stored(sql), QList<int>{12});
    QCOMPARE(ticked(v), (QList<int>{11, 22}));

    GVMessageBox::clearHistory();
    // The same ticks are saved again with nothing redone in between, so a user who was told to
    // wait can simply repeat the save.
    QVERIFY(v->save());
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(stored(sql), (QList<int>{11, 22}));
}

void tst_GVXAttrView::readOnlyItemsCannotBeTicked()
{
    GVXAttrView* v = makeView();
    GVDataItem* data = gvDataItem(v);
    QVERIFY(data);
    data->setDataReadOnly(true);
    QVERIFY(data->isDataReadOnly());
    QVERIFY(!(item(v, 11)->flags() & Qt::ItemIsUserCheckable));
    // The first check covers items that existed when the state changed. Items built later by
    // fill() must take the read-only state from the view too.
    v->clear();
    v->fill();
    QVERIFY(!(item(v, 11)->flags() & Qt::ItemIsUserCheckable));
    data->setDataReadOnly(false);
    QVERIFY(item(v, 11)->flags() & Qt::ItemIsUserCheckable);
}

GV_TEST_MAIN(tst_GVXAttrView)
#include "tst_gvxattrview.moc"
