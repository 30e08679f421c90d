/*
 * Starts the whole application once, then drives the representatives' windows the way a user does:
 * rows go in by SQL, a list action is triggered or a field typed in, the window is saved, and the
 * outcome is read back from the database, the windows and the recorded message boxes. Small
 * helpers cover the common steps, such as opening a contact list or typing a note, and return
 * null, -1 or a marker value when a step did not happen, so that the calling test can check it.
 * The test functions share one running application and one database; windows and the pending
 * contractor link are reset after each data row, while inserted rows stay. For that reason a test
 * works with the IDs it has just inserted, or with surnames and notes unlikely to be met
 * elsewhere, and compares totals with the table's own count.
 */
#include "gvappwindow.h"
#include "gvattribchooser.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvleaf.h"
#include "gvmessagebox.h"
#include "gvrepresentativeunit.h"
#include "gvsettings.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestdeleteanswer.h"
#include "gvtestenv.h"
#include "gvunittesthost.h"
#include "gvxattrmanager.h"
#include "gvxattrview.h"
#include "gvxattrviewcheckitem.h"
#include "gvxdatatable.h"
#include "gvxproptable.h"
#include "gvotherprogram.h"
#include "node.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>

using GVUnitTestHost::flush;
using GVUnitTestHost::insert;

// The representatives' unit with the stand-ins it reaches, loaded by the real start-up: links to
// contractors, the fixed record, the similar-surname box, the contractors and attribute flows and
// the advanced-search tree.
class tst_GVRepresentativeUnit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the other slots and cleanupTestCase() once after them.
    // It fills in a test function's data rows by calling the slot of the same name ending in _data
    // first, so the two names have to be changed together.
    void initTestCase();
    void cleanupTestCase();
    // Called after each data row, also after one that failed halfway, so what it resets does not
    // depend on how far the test got.
    void cleanup();
    void appendToContractor_data();
    void appendToContractor();
    void fixedRecordAndLinkedRecordRefused();
    void linkToDeletedContractorHoldsNothing_data();
    void linkToDeletedContractorHoldsNothing();
    void similarSurnamesShownOncePerText();
    void contractorsListsLinkedOnes_data();
    void contractorsListsLinkedOnes();
    void deleteAfterContractorsListClosed_data();
    void deleteAfterContractorsListClosed();
    void attributeAssignedOncePerListedRepresentative();
    void searchTreeTelephoneTypeLeaf();
    void phonesAndEmailsSavedWithRecord_data();
    void phonesAndEmailsSavedWithRecord();
    void historyFiltersContactList_data();
    void historyFiltersContactList();
    void contactBelongsToRepresentative_data();
    void contactBelongsToRepresentative();
    void newInHistoryIsHis_data();
    void newInHistoryIsHis();
    void registerAndHistoryApart_data();
    void registerAndHistoryApart();
    void ownerGoneRefusesContact_data();
    void ownerGoneRefusesContact();
    void ownerFollowsLastNew_data();
    void ownerFollowsLastNew();
    void newContactStartsNowForLoggedUser_data();
    void newContactStartsNowForLoggedUser();
    void eachKeyHasOneOwner_data();
    void eachKeyHasOneOwner();

private:
    static int scalar(const QString& sql);
    static QList<int> listedIds(GVFindWindow* fw);
    GVRepresentativeUnit* unit() const;
    int saveNew(const QString& name, const QString& lastName);
    // The history of representative rep, opened by "Historia" in the representatives' list.
    GVFindWindow* openHistory(int rep);
    // The contacts' register, opened from the "Rejestry" menu.
    GVFindWindow* openRegister();
    // "Kontakt" on representative rep in the representatives' list: the contact window, or null.
    GVEditWindow* pressContact(int rep);
    // The representatives' list action named action, on representative rep; false when the list
    // cannot choose him or has no such action.
    bool actOnRepresentative(int rep, const QString& action);
    // "Nowy" in list with note typed in the contact window; the window, or null.
    GVEditWindow* typeNewContact(GVFindWindow* list, const QString& note);
    // The owner columns of the contact saved with note: "representative/contractor", "none" when
    // no such contact, "many" when more than one.
    static QString ownerOf(const QString& note);

    // Set by initTestCase() and given back in cleanupTestCase(); the tests and helpers between the
    // two use it without checking it.
    GVAppWindow* m_app = nullptr;
};

// Returns -999 when the query gives no valid value. The tests mostly compare the result with a row
// count, which cannot be negative, so a query without a result does not pass for an expected count
// of 0.
int tst_GVRepresentativeUnit::scalar(const QString& sql)
{
    const QVariant v = GVUnitTestHost::scalar(sql);
    return v.isValid() ? v.toInt() : -999;
}

// Reads the IDs from the first column of the list's model, so it depends on the ID staying there.
// A missing window or model gives {-999}, which differs from the empty result of a list that has
// no rows.
QList<int> tst_GVRepresentativeUnit::listedIds(GVFindWindow* fw)
{
    QList<int> out;
    GVXDataTable* list = fw ? fw->getSelector() : nullptr;
    if (!list || !list->model())
        return {-999};
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out.append(list->model()->index(r, 0).data().toInt());
    // Sorted so that the comparison does not depend on the order the list shows. The expected
    // lists are therefore written in ascending ID order, the row inserted first coming first, as
    // in {old, contact}.
    std::sort(out.begin(), out.end());
    return out;
}

// Looks the unit up at each call and gives null if it is not there or is of another type.
// initTestCase() checks that once, and the tests then use the result directly.
GVRepresentativeUnit* tst_GVRepresentativeUnit::unit() const
{
    return qobject_cast<GVRepresentativeUnit*>(GVAppWindow::getUnit(QStringLiteral("REPRESENTATIVE")));
}

// Goes through the unit's own new-record window rather than an INSERT, so that what the unit does
// on a save, such as writing the pending contractor link, happens too. Returns the new ID, or -1
// when the window or a field is missing or the save is refused.
int tst_GVRepresentativeUnit::saveNew(const QString& name, const QString& lastName)
{
    unit()->newRepr();
    GVEditWindow* ew = unit()->editWindow();
    if (!ew)
        return -1;
    auto* first = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:NAME"));
    auto* last = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:LASTNAME"));
    if (!first || !last)
        return -1;
    // insert() changes the field as an edit does, while setText() would reset the line edit's
    // modified flag. The tests use insert() for whatever stands for the user's typing.
    first->insert(name);
    last->insert(lastName);
    if (!ew->saveObject())
        return -1;
    flush();
    QSqlQuery q;
    // Surnames repeat between data rows, since the database keeps earlier ones: "Pierwszy" is
    // saved once for each row of appendToContractor(). The highest ID is the record just saved.
    // With no match MAX gives NULL, read here as 0, which is why callers check for a value above 0
    // and not just for -1.
    q.prepare(QStringLiteral("SELECT MAX(ID) FROM GV_REPRESENTATIVE WHERE LASTNAME = ?"));
    q.addBindValue(lastName);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// The common path behind openHistory() and pressContact(). True means the action was triggered on
// the right row, not that it achieved anything; the callers look at the window that results.
bool tst_GVRepresentativeUnit::actOnRepresentative(int rep, const QString& action)
{
    GVFindWindow* fw = unit()->showFindWindow();
    if (!fw)
        return false;
    // The representative has usually just been inserted by SQL, behind the back of a list that may
    // already be open. Without reading it again the row could be missing and the selection below
    // would not take.
    fw->refresh();
    fw->setSelection(rep);
    QAction* a = fw->getAction(action);
    // Reading the selection back catches a row the list does not hold. Otherwise the action would
    // run on whatever else was selected and the test would judge the wrong person.
    if (fw->getSelectedId() != rep || !a)
        return false;
    a->trigger();
    return true;
}

// Takes the window from the contacts' unit straight after the action. openRegister() asks the same
// findWindow() for the register, so the answer depends on which list was opened last. A test
// needing both keeps the two pointers rather than asking again.
GVFindWindow* tst_GVRepresentativeUnit::openHistory(int rep)
{
    return actOnRepresentative(rep, QStringLiteral("ContactShow"))
               ? GVAppWindow::getUnit(QStringLiteral("CONTACT"))->findWindow()
               : nullptr;
}

GVEditWindow* tst_GVRepresentativeUnit::pressContact(int rep)
{
    return actOnRepresentative(rep, QStringLiteral("Contact"))
               ? GVAppWindow::getUnit(QStringLiteral("CONTACT"))->editWindow()
               : nullptr;
}

// Goes through the menu because that route carries no representative, unlike "Historia". Returns
// null when the menu or its action is missing.
GVFindWindow* tst_GVRepresentativeUnit::openRegister()
{
    QMenu* registers = m_app->getMenu(QStringLiteral("REGISTERS"));
    QAction* action = registers ? registers->findChild<QAction*>(QStringLiteral("CONTACT:findAct")) : nullptr;
    if (!action)
        return nullptr;
    action->trigger();
    return GVAppWindow::getUnit(QStringLiteral("CONTACT"))->findWindow();
}

// Null covers a missing list or action, a press that opened no contact window, and a window
// without the note field. ownerGoneRefusesContact() relies on this: a refused "Nowy" must end in
// null.
GVEditWindow* tst_GVRepresentativeUnit::typeNewContact(GVFindWindow* list, const QString& note)
{
    QAction* newAct = list ? list->getAction(QStringLiteral("fwNewAct")) : nullptr;
    if (!newAct)
        return nullptr;
    newAct->trigger();
    GVEditWindow* ew = GVAppWindow::getUnit(QStringLiteral("CONTACT"))->editWindow();
    // A closed window can outlive its closing, waiting for deletion, and the unit may still give
    // it. Without the getClosed() test the note could be typed into a window the user no longer
    // sees.
    auto* edit = ew && !ew->getClosed() ? ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"))
                                        : nullptr;
    if (!edit)
        return nullptr;
    edit->insert(note);
    return ew;
}

// Finds the contact by its note, so a test has to type a note that no other contact carries. A
// contact of representative 7 with no contractor gives "7/-", one that belongs to nobody "-/-". A
// query that fails gives "none", like a contact that is not there.
QString tst_GVRepresentativeUnit::ownerOf(const QString& note)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID_GV_REPRESENTATIVE, ID_GV_CONTRACTOR FROM GV_CONTACT WHERE NOTE = ?"));
    q.addBindValue(note);
    if (!q.exec() || !q.next())
        return QStringLiteral("none");
    const auto text = [&q](int c) { return q.value(c).isNull() ? QStringLiteral("-") : q.value(c).toString(); };
    // Built before the second next() below, because that call moves the query off the row whose
    // columns are being read.
    const QString owner = text(0) + QLatin1Char('/') + text(1);
    return q.next() ? QStringLiteral("many") : owner;
}

void tst_GVRepresentativeUnit::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("ewa"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    // Windows are activated and given the focus in several tests, which needs the main window on
    // screen and not just created.
    m_app->getQtMainWindow()->show();
    QVERIFY(unit());
    // Helpers such as openHistory() use the CONTACT unit without checking for null. A unit that
    // did not load fails here instead, with its name as the message.
    for (const char* name : {"CONTACT", "CONTRACTOR_STOPWORDS", "REPR_FEATURES", "CONTRACTOR_AGENTS",
                             "REPRESENTATIVE_TEL", "REPRESENTATIVE_EMAIL", "TELEPHONE_TYPE"})
        QVERIFY2(GVAppWindow::getUnit(QString::fromLatin1(name)), name);
}

void tst_GVRepresentativeUnit::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

// Undoes what one data row leaves in the running application. Rows written to the database are not
// removed, so a new test must not expect an empty table.
void tst_GVRepresentativeUnit::cleanup()
{
    GVMessageBox::clearAnswers();
    // The "sticky" link stays set after a save. Left in place, it would tie representatives saved
    // by later tests to this contractor. -1 is the value the unit itself reports when no link is
    // pending.
    unit()->setAppendToContractor(-1, false);
    // Every window, the contacts' register and history both.
    GVUnitTestHost::closeWindows(m_app);
}

// linksOfSecond is the number of links expected for a second new representative saved after the
// first: 1 while the pending link stays set, 0 once it has been used up.
void tst_GVRepresentativeUnit::appendToContractor_data()
{
    QTest::addColumn<bool>("once");
    QTest::addColumn<int>("linksOfSecond");
    QTest::newRow("sticky") << false << 1;
    QTest::newRow("once") << true << 0;
}

// Follows one pending link through three saves: a new representative, the same one saved again,
// and a second new one. The data row decides whether the link survives a save.
void tst_GVRepresentativeUnit::appendToContractor()
{
    QFETCH(bool, once);
    QFETCH(int, linksOfSecond);
    const int contractor = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Dołączany')"));
    QVERIFY(contractor > 0);
    unit()->setAppendToContractor(contractor, once);
    QCOMPARE(unit()->getAppendToContractor(), contractor);
    // Kept as a template and filled in at each use, %1 with the contractor and %2 with the
    // representative, so that the same conditions serve both people.
    const QString links = QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_CONTRACTOR=%1 "
                                         "AND ID_GV_REPRESENTATIVE=%2 AND NAME='' AND LASTNAME='' AND DESCRIPTION=''");
    const int first = saveNew(QStringLiteral("Jan"), QStringLiteral("Pierwszy"));
    QVERIFY(first > 0);
    QCOMPARE(scalar(links.arg(contractor).arg(first)), 1);
    // Read straight after the first save: a link asked for once is spent and reads -1, a sticky
    // one still names the contractor.
    QCOMPARE(unit()->getAppendToContractor(), once ? -1 : contractor);

    // Saving the same record again adds no second link.
    unit()->setAppendToContractor(contractor, once);
    // The pending link was set again just above, as the first save had used it up in the "once"
    // row. This save therefore does have a link to write, and the count staying at 1 shows that
    // the unit recognised the existing one.
    unit()->showEditWindow(nullptr, first);
    GVEditWindow* ew = unit()->editWindow();
    QVERIFY(ew);
    auto* description = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:DESCRIPTION"));
    QVERIFY(description);
    description->insert(QStringLiteral("zmiana"));
    QVERIFY(ew->saveObject());
    flush();
    QCOMPARE(scalar(links.arg(contractor).arg(first)), 1);

    // In the "once" row the link was pending again before the save of the existing record. The 0
    // expected here therefore also checks that a save uses the pending link up even when the link
    // was already there and no row was added.
    const int second = saveNew(QStringLiteral("Anna"), QStringLiteral("Druga"));
    QVERIFY(second > 0);
    QCOMPARE(scalar(links.arg(contractor).arg(second)), linksOfSecond);
}

void tst_GVRepresentativeUnit::fixedRecordAndLinkedRecordRefused()
{
    // The test does not insert this record: it has to come with the database the application
    // starts on. Without this check a missing row could be mistaken for a refused one.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID=-2")), 1);
    unit()->showEditWindow(nullptr, -2);
    QVERIFY(!unit()->editWindow());
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Tej pozycji nie można edytować."));

    // One representative with a link and one without, so that the loop below meets both refusals
    // and the one permitted delete.
    const int linked = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ewa', 'Związana')"));
    const int free = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Olga', 'Wolna')"));
    const int contractor = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Wiążący')"));
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (%1, %2)")
                       .arg(contractor).arg(linked)) > 0);
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    // A null text stands for "no box at all", which the loop checks differently from a box with a
    // given text.
    struct Case { int id; bool allowed; const char* text; };
    const Case cases[] = {
        {-2, false, "Tej pozycji nie można skasowac."},
        {linked, false, "Ten reprezentant jest przypisany do jakiegoś kontrahenta. Proszę skorzystac z wyszukiwania."},
        {free, true, nullptr},
    };
    for (const Case& c : cases) {
        // Each case counts its own boxes, so the one left by the case before, or by the refused
        // edit above, has to go first.
        GVMessageBox::clearHistory();
        fw->setSelection(c.id);
        // Confirms that the list really holds the row, the fixed record -2 included. canDelete()
        // judges the list's selection, so a selection that failed would test another person.
        QCOMPARE(fw->getSelectedId(), c.id);
        // Asks for permission without deleting, so the permitted case shows no confirmation
        // question and its record stays in the table.
        QCOMPARE(unit()->canDelete(fw), c.allowed);
        if (c.text) {
            QCOMPARE(GVMessageBox::history().size(), 1);
            QCOMPARE(GVMessageBox::last().text, QString::fromUtf8(c.text));
        } else {
            QVERIFY(GVMessageBox::history().isEmpty());
        }
    }
}

// "gone" is deleted in each row, also in the one whose link names no contractor, so the three
// cases run through the same steps and differ just in the links.
void tst_GVRepresentativeUnit::linkToDeletedContractorHoldsNothing_data()
{
    QTest::addColumn<bool>("noKey");     // the link names no contractor at all, else one deleted before
    QTest::addColumn<bool>("alsoLive");  // and another link names an existing contractor
    QTest::newRow("only a link to a deleted contractor") << false << false;
    QTest::newRow("and a link to an existing one") << false << true;
    QTest::newRow("only a link naming no contractor") << true << false;
}

// A link left pointing at a deleted contractor (by a database older than its checked references:
// a contractor's delete now takes his links), or at none, does not keep the representative from
// being deleted, and goes with him; a link to an existing contractor still refuses the delete.
void tst_GVRepresentativeUnit::linkToDeletedContractorHoldsNothing()
{
    QFETCH(bool, noKey);
    QFETCH(bool, alsoLive);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Adam', 'Bezpański')"));
    const int gone = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Zlikwidowany')"));
    const int live = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Działający')"));
    QVERIFY(rep > 0 && gone > 0 && live > 0);
    const QString link = QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) "
                                        "VALUES (%1, %2)");
    QVERIFY(insert(link.arg(noKey ? QStringLiteral("NULL") : QString::number(gone)).arg(rep)) > 0);
    if (alsoLive)
        QVERIFY(insert(link.arg(live).arg(rep)) > 0);
    QSqlQuery q;
    // The order matters: the link is written while its contractor exists, the reference is then no
    // longer checked, and only after that is the contractor deleted. With the check in place the
    // delete would take the link along, and the situation under test would not arise.
    QVERIFY(GVTestDatabase::uncheckReference(QStringLiteral("GV_CONTRACTOR_AGENTS"), QStringLiteral("ID_GV_CONTRACTOR"),
                                             QStringLiteral("ID_GV_CONTRACTOR = %1").arg(gone)));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM GV_CONTRACTOR WHERE ID = %1").arg(gone)));
    // Confirms the setup before the real test: the link to the deleted contractor, or to none, is
    // still there, alone (1) or beside the live one (2).
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_REPRESENTATIVE = %1").arg(rep)),
             alsoLive ? 2 : 1);

    // True is expected in the refused case as well, so it says that the delete was driven from the
    // list, not that the record went. The row counts below decide that.
    QVERIFY(GVUnitTestHost::deleteFromList(unit(), rep));
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text,
             alsoLive ? QStringLiteral("Ten reprezentant jest przypisany do jakiegoś kontrahenta. Proszę skorzystac z "
                                       "wyszukiwania.")
                      : QStringLiteral("Usunąć wybrane pozycje?"));
    // With a live link nothing changes: 1 representative and 2 links remain. Without one both
    // counts reach 0, so the dangling link went together with him.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)), alsoLive ? 1 : 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTRACTOR_AGENTS WHERE ID_GV_REPRESENTATIVE = %1").arg(rep)),
             alsoLive ? 2 : 0);
}

void tst_GVRepresentativeUnit::similarSurnamesShownOncePerText()
{
    // The number is padded to two digits, giving Qxzak01 to Qxzak15. Fifteen matches are more than
    // the ten the box is expected to name, so the cut-off is tested as well.
    for (int i = 1; i <= 15; ++i)
        QVERIFY(insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Imię%1', 'Qxzak%2')")
                           .arg(i).arg(i, 2, 10, QLatin1Char('0'))) > 0);
    unit()->newRepr();
    GVEditWindow* ew = unit()->editWindow();
    QVERIFY(ew);
    auto* last = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_REPRESENTATIVE:LASTNAME"));
    QVERIFY(last);
    // Sends the focus-out event straight to the field, so this test does not depend on which
    // window the desktop has made active. processEvents() then lets through whatever the handler
    // has queued.
    auto leaveField = [last]() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(last, &out);
        QCoreApplication::processEvents();
    };
    // Nothing typed yet: the check is not armed.
    leaveField();
    QVERIFY(GVMessageBox::history().isEmpty());

    // Shares its first three letters, "Qxz", with the fifteen inserted surnames and differs from
    // the fourth on, so the names found are similar and not equal.
    last->insert(QStringLiteral("Qxzowski"));
    leaveField();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Reprezentanci"));
    const QString text = GVMessageBox::last().text;
    QVERIFY(text.startsWith(QStringLiteral("Istnieją reprezentanci o <b>podobnym</b> nazwisku:<br><br>")));
    // Ten of the fifteen names are shown. Ten entries joined by a separator need nine of them, so
    // the next count also shows that nothing trails after the last name.
    QCOMPARE(text.count(QStringLiteral("Qxzak")), 10);
    QCOMPARE(text.count(QStringLiteral(",<br>")), 9);

    // Leaving the field twice more with the text unchanged must not bring the box back: the count
    // stays at 1.
    leaveField();
    leaveField();
    QCOMPARE(GVMessageBox::history().size(), 1);

    // Adds a letter to what was typed. The text is now a different one, so the check runs afresh
    // and the total becomes 2.
    last->insert(QStringLiteral("a"));
    leaveField();
    QCOMPARE(GVMessageBox::history().size(), 2);
}

void tst_GVRepresentativeUnit::contractorsListsLinkedOnes_data()
{
    QTest::addColumn<bool>("alreadyOpen");
    QTest::newRow("list opened by the action") << false;
    QTest::newRow("list already open") << true;
}

// The third contractor, "Firma C", has no link to the representative. A list that was not narrowed
// would show it and fail the comparison at the end.
void tst_GVRepresentativeUnit::contractorsListsLinkedOnes()
{
    QFETCH(bool, alreadyOpen);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Marek', 'Łącznik')"));
    const int a = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Firma A')"));
    const int b = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Firma B')"));
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Firma C')")) > 0);
    for (int c : {a, b})
        QVERIFY(insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (%1, %2)")
                           .arg(c).arg(rep)) > 0);
    GVUnit* contractors = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QVERIFY(contractors);
    // Opens the contractors' list in full first, with at least the three firms just inserted, so
    // that narrowing a list already on screen is tested and not just opening a new one.
    if (alreadyOpen) {
        GVFindWindow* open = contractors->showFindWindow();
        QVERIFY(open);
        open->refresh();
        QVERIFY(listedIds(open).size() > 2);
    }
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(rep);
    QCOMPARE(fw->getSelectedId(), rep);
    QAction* action = fw->getAction(QStringLiteral("Contractor"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Kontrahenci"));
    action->trigger();
    // Asked for after the action, so that it is the list the action opened or narrowed. a was
    // inserted before b, which gives the ascending order listedIds() returns.
    GVFindWindow* list = contractors->findWindow();
    QVERIFY(list);
    QCOMPARE(listedIds(list), (QList<int>{a, b}));
}

void tst_GVRepresentativeUnit::deleteAfterContractorsListClosed_data()
{
    QTest::addColumn<bool>("atQuestion");
    QTest::newRow("contractors' list closed before") << false;
    QTest::newRow("contractors' list closed at the question") << true;
}

// "Kontrahenci" of one representative, that list closed, then another one deleted: the delete
// goes through, the representative is gone from the database and from his list.
void tst_GVRepresentativeUnit::deleteAfterContractorsListClosed()
{
    // Two representatives are needed: "linked" is the one whose contractors are listed, and
    // "free", without links, can be deleted without the refusal meant for linked people.
    QFETCH(bool, atQuestion);
    const int linked = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Przypisany')"));
    const int free = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ola', 'Usuwana')"));
    const int firm = insert(QStringLiteral("INSERT INTO GV_CONTRACTOR (NAME) VALUES ('Firma E')"));
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_CONTRACTOR_AGENTS (ID_GV_CONTRACTOR, ID_GV_REPRESENTATIVE) VALUES (%1, %2)")
                       .arg(firm).arg(linked)) > 0);
    GVUnit* contractors = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QVERIFY(contractors);
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(linked);
    QAction* action = fw->getAction(QStringLiteral("Contractor"));
    QVERIFY(action);
    action->trigger();
    GVFindWindow* list = contractors->findWindow();
    QVERIFY(list);
    QCOMPARE(listedIds(list), QList<int>{firm});
    // Becomes null by itself once Qt destroys the window. The checks below use it to tell a window
    // that is really gone from one that is merely hidden.
    const QPointer<QMainWindow> listQt = list->getQtMainWindow();
    // Closed as the user closes it.
    const GVTestDeleteAnswer answer([list] { list->getAction(QStringLiteral("fwExitAct"))->trigger(); }, atQuestion);
    // When the closing is not tied to the question, the list must be gone as soon as the answer
    // object above exists. In the other row it is expected to go while the delete is asking, which
    // the same check after the delete confirms.
    if (!atQuestion)
        QVERIFY(!listQt);
    fw->setSelection(free);
    QCOMPARE(fw->getSelectedId(), free);
    fw->getAction(QStringLiteral("fwDelAct"))->trigger();
    flush();

    QVERIFY(!listQt);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Usunąć wybrane pozycje?"));
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(free)), 0);
    // Taken before the list is read again, so it shows that the delete itself removed the row from
    // the list. The refresh further down must then give the same IDs, which rules out a list that
    // differs from the database.
    const QList<int> listed = listedIds(fw);
    QVERIFY(!listed.contains(free));
    QVERIFY(listed.contains(linked));
    fw->refresh();
    QCOMPARE(listedIds(fw), listed);
}

// The attribute goes to those the list shows, so the test needs people inside the filter, one
// outside it, and one inside who has the attribute already.
void tst_GVRepresentativeUnit::attributeAssignedOncePerListedRepresentative()
{
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE2_KIND (NAME) VALUES ('Zainteresowania')"));
    const int attr = insert(QStringLiteral("INSERT INTO GV_ATTRIBUTE2 (ID_GV_FEATURE2_KIND, NAME) VALUES (%1, 'Żeglarstwo')").arg(kind));
    QVERIFY(attr > 0);
    QList<int> listed;
    for (const char* n : {"Cechowy1", "Cechowy2", "Cechowy3"})
        listed.append(insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('X', '%1')").arg(QLatin1String(n))));
    const int outside = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('X', 'Pominięty')"));
    // One of the listed has the attribute already.
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_REPR_FEATURES (ID_GV_REPRESENTATIVE, ID_GV_ATTRIBUTE2) VALUES (%1, %2)")
                       .arg(listed.first()).arg(attr)) > 0);
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    // Narrows the list to the three "Cechowy" surnames. "Pominięty" stays out and must end without
    // attributes.
    fw->sqlCursor()->addWhereClause(QStringLiteral("GV_REPRESENTATIVE.LASTNAME LIKE 'Cechowy%'"));
    fw->refresh();
    QCOMPARE(listedIds(fw).size(), 3);

    // In the first round one of the three has the attribute and two gain it; in the second all
    // three have it. The count must be 1 for each of them after both rounds, so assigning again
    // adds no second row.
    for (int round = 0; round < 2; ++round) {
        QAction* action = fw->getAction(QStringLiteral("Attr"));
        QVERIFY(action);
        action->trigger();
        QDialog* dialog = nullptr;
        // The action does not hand over the dialog it opens, so it is looked up among the
        // application's windows. The visibility test passes over a hidden dialog of the same name,
        // which matters in the second round.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("AttribChooser") && w->isVisible())
                dialog = qobject_cast<QDialog*>(w);
        QVERIFY(dialog);
        auto* manager = dialog->findChild<GVXAttrManager*>(QStringLiteral("GV_REPRESENTATIVE:ID"));
        QVERIFY(manager);
        GVXAttrViewCheckItem* item = nullptr;
        for (GVXAttrViewCheckItem* i : manager->view()->attrItems())
            if (i->getId() == attr)
                item = i;
        QVERIFY(item);
        // Expected unchecked in both rounds, although the listed people have the attribute by the
        // second: the chooser starts empty and does not show what they already carry.
        QVERIFY(!item->isOn());
        item->setOn(true);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton1"))->click();
        flush();
        for (int id : listed)
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPR_FEATURES WHERE ID_GV_REPRESENTATIVE=%1 "
                                           "AND ID_GV_ATTRIBUTE2=%2").arg(id).arg(attr)), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPR_FEATURES WHERE ID_GV_REPRESENTATIVE=%1").arg(outside)), 0);
    }
}

void tst_GVRepresentativeUnit::searchTreeTelephoneTypeLeaf()
{
    // Inserted before initSearch(), because the tree is to hold a leaf named after this kind; the
    // check on "Języki obce" below looks for it.
    const int kind = insert(QStringLiteral("INSERT INTO GV_FEATURE2_KIND (NAME) VALUES ('Języki obce')"));
    QVERIFY(kind > 0);
    unit()->initSearch();
    Node* root = unit()->getSearchRoot();
    QVERIFY(root);
    QCOMPARE(root->getName(), QStringLiteral("Reprezentant"));
    QStringList children;
    // The root's direct children mix the representative's own fields, which are leaves, with
    // linked units. Leaving the leaves out gives just the units, whose order is checked as well.
    for (Node* n : root->getChildren())
        if (!dynamic_cast<GVLeaf*>(n))
            children << n->getUnitName();
    QCOMPARE(children, (QStringList{"REPR_FEATURES", "CONTRACTOR_AGENTS", "REPRESENTATIVE_TEL", "REPRESENTATIVE_EMAIL"}));

    GVLeaf* phoneType = nullptr;
    QStringList leafNames;
    for (Node* n : root->getAllChildren()) {
        auto* leaf = dynamic_cast<GVLeaf*>(n);
        if (!leaf)
            continue;
        leafNames << leaf->getName();
        // The telephone type is not among the root's direct children listed above; it sits deeper
        // in the tree. Its leaf is therefore recognised by the unit of its parent and not by its
        // own name.
        if (leaf->getParent() && leaf->getParent()->getUnitName() == QLatin1String("TELEPHONE_TYPE"))
            phoneType = leaf;
    }
    QVERIFY2(leafNames.contains(QStringLiteral("Imię")) && leafNames.contains(QStringLiteral("Nazwisko")),
             qPrintable(leafNames.join(QLatin1Char('|'))));
    QVERIFY2(leafNames.contains(QStringLiteral("Języki obce")), qPrintable(leafNames.join(QLatin1Char('|'))));
    QVERIFY(phoneType);
    // The leaf has to bring in every table on the way from the root: representative, telephone,
    // telephone type. The where clauses below hold the two joins tying these three tables,
    // followed by an entry that is just the table's name.
    QCOMPARE(phoneType->getFromClauses(),
             (QStringList{"GV_REPRESENTATIVE", "GV_REPRESENTATIVE_TEL", "GV_TELEPHONE_TYPE"}));
    QCOMPARE(phoneType->getWhereClauses(),
             (QStringList{"GV_REPRESENTATIVE.ID=GV_REPRESENTATIVE_TEL.ID_GV_REPRESENTATIVE",
                          "GV_REPRESENTATIVE_TEL.ID_GV_TELEPHONE_TYPE=GV_TELEPHONE_TYPE.ID", "GV_TELEPHONE_TYPE"}));
}

void tst_GVRepresentativeUnit::phonesAndEmailsSavedWithRecord_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("value");
    QTest::newRow("telephone") << 0 << "GV_REPRESENTATIVE_TEL" << "601 100 200";
    QTest::newRow("e-mail") << 1 << "GV_REPRESENTATIVE_EMAIL" << "jan@example.com";
}

void tst_GVRepresentativeUnit::phonesAndEmailsSavedWithRecord()
{
    QFETCH(int, page);
    QFETCH(QString, table);
    QFETCH(QString, value);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Telefoniczny')"));
    unit()->showEditWindow(nullptr, rep);
    GVEditWindow* ew = unit()->editWindow();
    QVERIFY(ew);
    auto* tabs = ew->getQtMainWindow()->findChild<QTabWidget*>(QStringLiteral("REPRESENTATIVE_TABS"));
    QVERIFY(tabs);
    // The page has to be chosen before the toolbar is looked up, as the "Dodaj" button is expected
    // to add to the table of the page being shown.
    tabs->setCurrentIndex(page);
    auto* props = tabs->findChild<GVXPropTable*>(QStringLiteral(":PROPS:") + table);
    QVERIFY(props);
    // Columns are found by their full field name and not by a fixed number. The hidden ID column
    // counts too, so positions on screen would not match the indexes used here.
    const int idColumn = props->fields().indexOf(table + QStringLiteral(".ID"));
    QVERIFY(idColumn >= 0);
    QVERIFY(props->isColumnHidden(idColumn));
    const int before = props->numRows();
    const QList<QToolBar*> bars = ew->getQtMainWindow()->findChildren<QToolBar*>(QStringLiteral("Dodaj"));
    // A single "Dodaj" bar is expected in the window although it has several pages. With two of
    // them, first() could add the row to the wrong table.
    QCOMPARE(bars.size(), 1);
    bars.first()->actions().first()->trigger();
    QCOMPARE(props->numRows(), before + 1);
    const int column = props->fields().indexOf(table + QStringLiteral(".NAME"));
    QVERIFY(column >= 0);
    // Rows count from 0, so the number of rows before the addition is the index of the new one:
    // with 2 rows before, the new row is row 2.
    auto* editor = qobject_cast<QLineEdit*>(props->cellWidget(before, column));
    QVERIFY(editor);
    editor->insert(value);
    // The new row has no save of its own: saving the representative must store it under his ID,
    // which the query below looks for.
    QVERIFY(ew->saveObject());
    flush();
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_GV_REPRESENTATIVE=? AND NAME=?").arg(table));
    q.addBindValue(rep);
    q.addBindValue(value);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// Four rows: the contacts' list already open or not, each with the full contact unit and with a
// plain one.
void tst_GVRepresentativeUnit::historyFiltersContactList_data()
{
    QTest::addColumn<bool>("alreadyOpen");
    // A contact library with only the unit's list (a plain unit of the same table under the same
    // name): "Historia" shows that list, narrowed to the representative's contacts.
    QTest::addColumn<bool>("plainUnit");
    for (const bool plain : {false, true}) {
        const QString kind = plain ? QStringLiteral(", a contact unit with only its list") : QString();
        QTest::newRow(qPrintable(QStringLiteral("list opened by the action") + kind)) << false << plain;
        QTest::newRow(qPrintable(QStringLiteral("list already open") + kind)) << true << plain;
    }
}

void tst_GVRepresentativeUnit::historyFiltersContactList()
{
    QFETCH(bool, alreadyOpen);
    QFETCH(bool, plainUnit);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ala', 'Historyczna')"));
    const int other = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ola', 'Inna')"));
    const int mine = insert(QStringLiteral("INSERT INTO GV_CONTACT (ID_GV_REPRESENTATIVE, NOTE) VALUES (%1, 'rozmowa')").arg(rep));
    QVERIFY(insert(QStringLiteral("INSERT INTO GV_CONTACT (ID_GV_REPRESENTATIVE, NOTE) VALUES (%1, 'obca')").arg(other)) > 0);
    QVERIFY(mine > 0);
    GVUnit* ours = GVAppWindow::getUnit(QStringLiteral("CONTACT"));
    QVERIFY(ours);
    GVUnit* contacts = ours;
    // Declared before the guard below, and so destroyed after it: the guard closes the windows and
    // puts the real unit back while this one still exists. In the opposite order the application
    // would be left with a registered unit that has been destroyed.
    std::unique_ptr<GVUnit> plain;
    if (plainUnit) {
        plain = std::make_unique<GVUnit>();
        plain->initUnit(m_app);
        plain->setUnitName(QStringLiteral("CONTACT"));
        plain->setTableName(QStringLiteral("GV_CONTACT"));
        plain->setLabel(QStringLiteral("Kontakty"));
        plain->setUiForm(QStringLiteral("units/contact/form.ui"));
        auto* table = new GVDbTable(plain->tableName(), plain->label());
        table->setParent(plain.get());
        GVDbFieldId::addUnseen(table);
        auto* owner = new GVDbFieldInteger(QStringLiteral("ID_GV_REPRESENTATIVE"), QStringLiteral("Reprezentant"));
        owner->setShowFind(0);
        table->addField(owner);
        auto* note = new GVDbFieldVarchar(QStringLiteral("NOTE"), QStringLiteral("Notatka"), 1000);
        note->setShowFind(1);
        table->addField(note);
        plain->setDbTable(table);
        // Takes the place of the real unit under the same name, so "Historia" finds this one when
        // it looks for the contacts.
        m_app->registerUnit(QStringLiteral("CONTACT"), plain.get());
        contacts = plain.get();
    }
    // A guard rather than code at the end of the function, because a failing QVERIFY returns at
    // once and later tests would otherwise run with the plain unit.
    const auto restore = qScopeGuard([this, ours, plainUnit] {
        if (!plainUnit)
            return;
        GVUnitTestHost::closeWindows(m_app);
        m_app->registerUnit(QStringLiteral("CONTACT"), ours);
    });
    if (alreadyOpen) {
        GVFindWindow* open = contacts->showFindWindow();
        QVERIFY(open);
        open->refresh();
        // The two contacts inserted above belong to different people, so a full list has more than
        // one row, and narrowing it to one is a visible change.
        QVERIFY(listedIds(open).size() > 1);
    }
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(rep);
    QCOMPARE(fw->getSelectedId(), rep);
    QAction* action = fw->getAction(QStringLiteral("ContactShow"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Historia"));
    // From here on a box can come just from the action, so an empty history shows that "Historia"
    // worked without complaint.
    GVMessageBox::clearHistory();
    action->trigger();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    GVFindWindow* list = contacts->findWindow();
    QVERIFY(list);
    QCOMPARE(listedIds(list), QList<int>{mine});
}

void tst_GVRepresentativeUnit::contactBelongsToRepresentative_data()
{
    QTest::addColumn<bool>("contactAlreadyOpen");
    QTest::newRow("new contact window") << false;
    QTest::newRow("contact of another representative open") << true;
}

// "Kontakt" stores the contact under the selected representative, so "Historia" shows it; a contact
// window already open keeps the representative it was opened for.
void tst_GVRepresentativeUnit::contactBelongsToRepresentative()
{
    QFETCH(bool, contactAlreadyOpen);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Iga', 'Kontaktowa')"));
    const int other = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ula', 'Pierwsza')"));
    QVERIFY(rep > 0 && other > 0);
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    QAction* contactAction = fw->getAction(QStringLiteral("Contact"));
    QVERIFY(contactAction);
    QCOMPARE(contactAction->text(), QStringLiteral("Kontakt"));
    GVUnit* contacts = GVAppWindow::getUnit(QStringLiteral("CONTACT"));
    QVERIFY(contacts);

    // The person the contact must end up with: the one selected, unless a contact window was
    // already open for somebody else, in which case that one.
    int owner = rep;
    if (contactAlreadyOpen) {
        fw->setSelection(other);
        contactAction->trigger();
        QVERIFY(contacts->editWindow());
        owner = other;
    }
    // With a window already open this changes the selection to a different person before the
    // second press. The saved contact must still go to the person the window was opened for, and
    // the box checked below tells the user about it.
    fw->setSelection(rep);
    QCOMPARE(fw->getSelectedId(), rep);
    contactAction->trigger();
    GVEditWindow* ew = contacts->editWindow();
    QVERIFY(ew);
    if (contactAlreadyOpen) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    } else {
        QVERIFY(GVMessageBox::history().isEmpty());
    }
    auto* note = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"));
    QVERIFY(note);
    const QString text = QStringLiteral("rozmowa %1").arg(rep);
    note->insert(text);
    QVERIFY(ew->saveObject());
    flush();

    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID, ID_GV_REPRESENTATIVE FROM GV_CONTACT WHERE NOTE = ?"));
    q.addBindValue(text);
    QVERIFY(q.exec() && q.next());
    const int contact = q.value(0).toInt();
    QCOMPARE(q.value(1).toInt(), owner);

    // The window is closed, if the save has left it open, before the history is opened, so that
    // the list is judged without a contact still being edited.
    if (contacts->editWindow())
        contacts->editWindow()->closeNow();
    flush();
    fw->setSelection(owner);
    QAction* history = fw->getAction(QStringLiteral("ContactShow"));
    QVERIFY(history);
    history->trigger();
    GVFindWindow* list = contacts->findWindow();
    QVERIFY(list);
    QVERIFY(listedIds(list).contains(contact));
}

void tst_GVRepresentativeUnit::newInHistoryIsHis_data()
{
    QTest::addColumn<bool>("historyOfAnotherBefore");
    QTest::addColumn<bool>("saveByKeys");
    QTest::newRow("history opened, saveObject") << false << false;
    QTest::newRow("history opened, Ctrl+S") << false << true;
    QTest::newRow("another's history open before, Ctrl+S") << true << true;
}

// "Nowy" in a representative's history: the contact saved is his and his history lists it at once,
// also when the list had shown another representative's history first.
void tst_GVRepresentativeUnit::newInHistoryIsHis()
{
    // The other representative has no contacts. If the list kept her filter when it is switched
    // over, it would be empty instead of showing {old}.
    QFETCH(bool, historyOfAnotherBefore);
    QFETCH(bool, saveByKeys);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', 'Historyczny')"));
    const int other = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Ewa', 'Poprzednia')"));
    const int old = insert(QStringLiteral("INSERT INTO GV_CONTACT (ID_GV_REPRESENTATIVE, NOTE) VALUES (%1, 'dawna')").arg(rep));
    QVERIFY(rep > 0 && other > 0 && old > 0);
    GVUnit* contacts = GVAppWindow::getUnit(QStringLiteral("CONTACT"));
    QVERIFY(contacts);
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    QAction* history = fw->getAction(QStringLiteral("ContactShow"));
    QVERIFY(history);
    if (historyOfAnotherBefore) {
        fw->setSelection(other);
        history->trigger();
        QVERIFY(contacts->findWindow());
    }
    fw->setSelection(rep);
    history->trigger();
    GVFindWindow* list = contacts->findWindow();
    QVERIFY(list);
    QCOMPARE(listedIds(list), QList<int>{old});

    QAction* newAct = list->getAction(QStringLiteral("fwNewAct"));
    QVERIFY(newAct);
    newAct->trigger();
    GVEditWindow* ew = contacts->editWindow();
    QVERIFY(ew);
    auto* note = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"));
    QVERIFY(note);
    const QString text = QStringLiteral("nowa w historii %1").arg(rep);
    // The keyboard route tests the shortcut itself, which Qt delivers just to an active window.
    // That is why the window is activated and waited for, and the field given the focus, before
    // any key is sent.
    if (saveByKeys) {
        QMainWindow* mw = ew->getQtMainWindow();
        mw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mw));
        note->setFocus();
        QTest::keyClicks(note, text);
        QTest::keyClick(note, Qt::Key_S, Qt::ControlModifier);
    } else {
        note->insert(text);
        QVERIFY(ew->saveObject());
    }
    flush();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));

    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID, ID_GV_REPRESENTATIVE FROM GV_CONTACT WHERE NOTE = ?"));
    q.addBindValue(text);
    QVERIFY(q.exec() && q.next());
    const int contact = q.value(0).toInt();
    QCOMPARE(q.value(1).toInt(), rep);
    // Exactly one contact may carry the note; a second row would mean that one press had saved
    // twice.
    QVERIFY(!q.next());
    // Polled, because the list may catch up with the save a little later, through the event loop.
    // The new contact was inserted last and so comes second in ID order.
    QTRY_COMPARE(listedIds(list), (QList<int>{old, contact}));
    // Still his after the list is read again.
    list->refresh();
    QCOMPARE(listedIds(list), (QList<int>{old, contact}));
}

void tst_GVRepresentativeUnit::registerAndHistoryApart_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("history open, then the register") << "history";
    QTest::newRow("register open, then the history") << "register";
    QTest::newRow("another's history closed, then the history and the register") << "closed history";
}

// The register from the "Rejestry" menu and a representative's history are two windows, opened in
// either order: the register lists every contact under its plain title and files a new contact
// under nobody; the history lists his, says whose it is, and files a new contact under him.
void tst_GVRepresentativeUnit::registerAndHistoryApart()
{
    QFETCH(QString, before);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Kowalska')"));
    const int other = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Olga', 'Obca')"));
    const int mine = insert(QStringLiteral("INSERT INTO GV_CONTACT (ID_GV_REPRESENTATIVE, NOTE) VALUES (%1, 'jej')").arg(rep));
    const int theirs = insert(QStringLiteral("INSERT INTO GV_CONTACT (ID_GV_REPRESENTATIVE, NOTE) VALUES (%1, 'obca')").arg(other));
    const int nobodys = insert(QStringLiteral("INSERT INTO GV_CONTACT (NOTE) VALUES ('niczyja')"));
    QVERIFY(rep > 0 && other > 0 && mine > 0 && theirs > 0 && nobodys > 0);

    // Stays null unless the register is to be opened first; it is then opened after the history.
    // Either way both lists are open for the checks that follow.
    GVFindWindow* registerList = nullptr;
    if (before == QLatin1String("register")) {
        registerList = openRegister();
        QVERIFY(registerList);
    } else if (before == QLatin1String("closed history")) {
        GVFindWindow* closed = openHistory(other);
        QVERIFY(closed);
        QCOMPARE(listedIds(closed), QList<int>{theirs});
        // Closed as the user closes it; it waits for deletion until the next window is built.
        closed->getAction(QStringLiteral("fwExitAct"))->trigger();
        QVERIFY(closed->getClosed());
    }
    const QPointer<GVFindWindow> history = openHistory(rep);
    QVERIFY(history);
    if (!registerList)
        registerList = openRegister();
    QVERIFY(registerList);
    // Both lists come from the same unit's findWindow(), so without this check a single window
    // serving both purposes could go unnoticed.
    QVERIFY2(registerList != history, "the register and the history are one window");
    QVERIFY(!history->getClosed() && !registerList->getClosed());

    QCOMPARE(listedIds(history), QList<int>{mine});
    QCOMPARE(history->getQtMainWindow()->windowTitle(), QStringLiteral("Kontakty - historia: Anna Kowalska"));
    registerList->refresh();
    // Compared with the table's own count, since contacts written by earlier tests are still there
    // and the total is not known in advance.
    const QList<int> all = listedIds(registerList);
    QVERIFY(all.contains(mine) && all.contains(theirs) && all.contains(nobodys));
    QCOMPARE(all.size(), scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT")));
    QCOMPARE(registerList->getQtMainWindow()->windowTitle(), QStringLiteral("Kontakty - przeglądanie"));

    // "Nowy" in the register: nobody's contact.
    const QString loose = QStringLiteral("z rejestru %1").arg(before);
    GVEditWindow* ew = typeNewContact(registerList, loose);
    QVERIFY(ew);
    QVERIFY(ew->saveObject());
    QCOMPARE(ownerOf(loose), QStringLiteral("-/-"));
    // Closed so that the "Nowy" pressed next in the history starts with a window of its own. What
    // happens when an open one is used again is the subject of ownerFollowsLastNew().
    ew->closeNow();
    flush();

    // "Nowy" in the history: his, listed there at once.
    const QString his = QStringLiteral("z historii %1").arg(before);
    ew = typeNewContact(history, his);
    QVERIFY(ew);
    QVERIFY(ew->saveObject());
    QCOMPARE(ownerOf(his), QStringLiteral("%1/-").arg(rep));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    // Nothing else has written a contact since the save, so the highest ID is the one just stored.
    const int added = scalar(QStringLiteral("SELECT MAX(ID) FROM GV_CONTACT"));
    QTRY_COMPARE(listedIds(history), (QList<int>{mine, added}));
    registerList->refresh();
    // Two contacts were added, one from each list, and the register must show both: with 3 before,
    // 5 now.
    QCOMPARE(listedIds(registerList).size(), all.size() + 2);
}

void tst_GVRepresentativeUnit::ownerGoneRefusesContact_data()
{
    QTest::addColumn<QString>("from");    // "history": "Nowy" in his history; "contact": "Kontakt"
    QTest::addColumn<QString>("when");    // "before new", "while typing", "in the save"
    QTest::addColumn<QString>("by");      // "here": "Usuń" in the list; "other": another program
    QTest::addColumn<QString>("change");  // "delete" or "update"
    QTest::addColumn<QString>("message"); // empty: the save goes through, nothing said
    QTest::addColumn<bool>("againStored"); // a second save stores the contact as his

    const QString newRefused = QStringLiteral("Reprezentant, do którego należy ta historia, został usunięty. Nie "
                                              "można dodać do niej nowego kontaktu.");
    const QString gone = QStringLiteral("Reprezentant, do którego należy ten kontakt, został usunięty. Kontakt nie "
                                        "został zapisany.");
    QTest::newRow("history, deleted here, then Nowy") << "history" << "before new" << "here" << "delete" << newRefused << false;
    QTest::newRow("history, deleted elsewhere, then Nowy") << "history" << "before new" << "other" << "delete" << newRefused
                                                           << false;
    QTest::newRow("history, deleted here while typing") << "history" << "while typing" << "here" << "delete" << gone << false;
    QTest::newRow("history, deleted elsewhere while typing") << "history" << "while typing" << "other" << "delete" << gone
                                                             << false;
    QTest::newRow("Kontakt, deleted here while typing") << "contact" << "while typing" << "here" << "delete" << gone << false;
    QTest::newRow("Kontakt, deleted elsewhere while typing") << "contact" << "while typing" << "other" << "delete" << gone
                                                             << false;
    QTest::newRow("history, deleted elsewhere in the save") << "history" << "in the save" << "other" << "delete" << gone
                                                            << false;
    QTest::newRow("Kontakt, deleted elsewhere in the save") << "contact" << "in the save" << "other" << "delete" << gone
                                                            << false;
    // Another program's change of him is no reason to refuse his contact.
    QTest::newRow("history, changed elsewhere in the save") << "history" << "in the save" << "other" << "update" << ""
                                                            << true;
    QTest::newRow("Kontakt, changed elsewhere in the save") << "contact" << "in the save" << "other" << "update" << ""
                                                            << true;
}

// No contact names a representative who no longer exists, whichever program deleted him: his
// history takes no new contact, and a contact being written for him is refused at the save, inside
// its transaction, with a Polish message; nothing is stored and the window keeps the note. A change
// of him by another program refuses nothing.
void tst_GVRepresentativeUnit::ownerGoneRefusesContact()
{
    QFETCH(QString, from);
    QFETCH(QString, when);
    QFETCH(QString, by);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(bool, againStored);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Odchodząca')"));
    QVERIFY(rep > 0);
    // Holds a database connection of its own, so its changes reach the unit under test from
    // outside, as those of another running copy would. It is opened before the save begins, so
    // that act() can run in the middle of it.
    GVOtherProgram program;
    QVERIFY2(program.db().isOpen(), qPrintable(program.db().lastError().text()));
    // Removes or changes the representative and returns true just when that really happened.
    // deleteFromList() alone is not enough, as it can be true for a refused delete, so the row is
    // counted; the other program checks that it touched exactly one row.
    const auto act = [&]() -> bool {
        if (by == QLatin1String("here"))
            return GVUnitTestHost::deleteFromList(unit(), rep)
                   && scalar(QStringLiteral("SELECT COUNT(*) FROM GV_REPRESENTATIVE WHERE ID = %1").arg(rep)) == 0;
        QSqlQuery q(program.db());
        const QString sql = change == QLatin1String("delete")
                                ? QStringLiteral("DELETE FROM GV_REPRESENTATIVE WHERE ID = %1")
                                : QStringLiteral("UPDATE GV_REPRESENTATIVE SET DESCRIPTION = 'zmieniony' WHERE ID = %1");
        return q.exec(sql.arg(rep)) && q.numRowsAffected() == 1;
    };

    GVFindWindow* history = nullptr;
    if (from == QLatin1String("history")) {
        history = openHistory(rep);
        QVERIFY(history);
    }
    // The note does not name the kind of change, so the "changed" rows share it with the "deleted
    // in the save" rows of the same route. They have to stay after them: a contact stored earlier
    // under this note would break the check for "none".
    const QString note = QStringLiteral("dla odchodzącej %1 %2 %3").arg(from, when, by);
    if (when == QLatin1String("before new")) {
        QVERIFY(act());
        // A delete made from the list leaves its own question in the history; the one box counted
        // below must be the refusal.
        GVMessageBox::clearHistory();
        QVERIFY(!typeNewContact(history, note));
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, message);
        QCOMPARE(ownerOf(note), QStringLiteral("none"));
        return;
    }
    GVEditWindow* ew = nullptr;
    if (history) {
        ew = typeNewContact(history, note);
    } else {
        ew = pressContact(rep);
        QVERIFY(ew);
        ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"))->insert(note);
    }
    QVERIFY(ew);
    // Turns null if the save deletes the window. After a refusal the checks below need it alive,
    // open and still holding the note.
    const QPointer<GVEditWindow> window = ew;
    bool acted = false;
    // In the remaining case the change is made from the beforeSave signal, so it happens after
    // saveObject() has started. A single-shot connection keeps the second save below from
    // repeating it. A failed check inside a lambda would leave just the lambda, so the result is
    // stored in "acted" and verified after the save.
    if (when == QLatin1String("while typing"))
        QVERIFY(act());
    else
        connect(ew, &GVEditWindow::beforeSave, this, [&] { acted = act(); }, Qt::SingleShotConnection);
    const int contactsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT"));
    GVMessageBox::clearHistory();

    // The save must succeed exactly when the row expects no message.
    QCOMPARE(ew->saveObject(), message.isEmpty());
    flush();
    if (when == QLatin1String("in the save"))
        QVERIFY(acted);
    if (message.isEmpty()) {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        QCOMPARE(ownerOf(note), QStringLiteral("%1/-").arg(rep));
        return;
    }
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, message);
    // A refusal must also end the transaction it was made in; left open, it would take in the
    // writes that follow.
    QVERIFY(!GVAppWindow::isTransactionActive());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM GV_CONTACT")), contactsBefore);
    QVERIFY(window && !window->getClosed());
    QCOMPARE(window->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"))->text(), note);

    // Saved again: stored as his once he is there, refused again while he is gone.
    GVMessageBox::clearHistory();
    QCOMPARE(window->saveObject(), againStored);
    flush();
    QCOMPARE(ownerOf(note), againStored ? QStringLiteral("%1/-").arg(rep) : QStringLiteral("none"));
    QCOMPARE(GVMessageBox::history().size(), againStored ? 0 : 1);
}

void tst_GVRepresentativeUnit::ownerFollowsLastNew_data()
{
    QTest::addColumn<QString>("first");  // where the contact window opened first: "history" (hers),
                                         // "register", "Kontakt" (hers), "another's history"
    QTest::addColumn<QString>("then");   // where "Nowy" is pressed next: "register" or "history" (hers)
    QTest::addColumn<bool>("typed");     // the note typed before that
    QTest::addColumn<QString>("owner");  // whose the saved contact is: "hers", "nobody's", "another's"
    QTest::newRow("her history, then the register; empty") << "history" << "register" << false << "nobody's";
    QTest::newRow("her history, then the register; typed") << "history" << "register" << true << "hers";
    QTest::newRow("register, then her history; empty") << "register" << "history" << false << "hers";
    QTest::newRow("register, then her history; typed") << "register" << "history" << true << "nobody's";
    QTest::newRow("another's history, then hers; empty") << "another's history" << "history" << false << "hers";
    QTest::newRow("another's history, then hers; typed") << "another's history" << "history" << true << "another's";
    QTest::newRow("Kontakt, then the register; empty") << "Kontakt" << "register" << false << "nobody's";
    QTest::newRow("Kontakt, then the register; typed") << "Kontakt" << "register" << true << "hers";
}

// The contact window the framework reuses for "Nowy" files the contact under the person of the
// list whose "Nowy" was pressed last (the register's: nobody), and its title says whose it is. A
// window the user has typed in keeps its owner and its text: the user is told to save or close it
// first, and the contact is stored under the owner it was typed for.
void tst_GVRepresentativeUnit::ownerFollowsLastNew()
{
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(bool, typed);
    QFETCH(QString, owner);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Anna', 'Kowalska')"));
    const int other = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Olga', 'Obca')"));
    QVERIFY(rep > 0 && other > 0);
    GVUnit* contacts = GVAppWindow::getUnit(QStringLiteral("CONTACT"));
    const QString plain = QStringLiteral("Kontakty - edycja");
    const QString hers = plain + QStringLiteral(": Anna Kowalska");
    const QString anothers = plain + QStringLiteral(": Olga Obca");
    // Presses "Nowy" without typing anything, unlike typeNewContact(): whether the window has been
    // typed in is what separates the data rows here.
    const auto pressNew = [contacts](GVFindWindow* list) -> GVEditWindow* {
        QAction* newAct = list ? list->getAction(QStringLiteral("fwNewAct")) : nullptr;
        if (!newAct)
            return nullptr;
        newAct->trigger();
        GVEditWindow* ew = contacts->editWindow();
        return ew && !ew->getClosed() ? ew : nullptr;
    };

    GVEditWindow* ew = nullptr;
    QString firstTitle;
    GVFindWindow* registerList = nullptr;
    if (first == QLatin1String("history")) {
        ew = pressNew(openHistory(rep));
        firstTitle = hers;
    } else if (first == QLatin1String("another's history")) {
        ew = pressNew(openHistory(other));
        firstTitle = anothers;
    } else if (first == QLatin1String("register")) {
        registerList = openRegister();
        ew = pressNew(registerList);
        firstTitle = plain;
    } else {
        ew = pressContact(rep);
        firstTitle = hers;
    }
    QVERIFY(ew);
    const QPointer<GVEditWindow> window = ew;
    QCOMPARE(ew->getQtMainWindow()->windowTitle(), firstTitle);
    auto* note = ew->getQtMainWindow()->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"));
    QVERIFY(note);
    // Made from the values that differ between the rows, so ownerOf() finds just this row's
    // contact.
    const QString text = QStringLiteral("%1 / %2 / %3").arg(first, then).arg(typed);
    if (typed)
        note->insert(text);
    GVMessageBox::clearHistory();

    GVFindWindow* list = then == QLatin1String("history") ? openHistory(rep) : (registerList ? registerList : openRegister());
    QVERIFY(list);
    // The second press has to give the very same window, so "note" still points at a live field
    // afterwards.
    QCOMPARE(pressNew(list), window.data());
    // Once typed in, the window refuses the new owner with a box and keeps its text. Left empty,
    // it takes the new owner silently and the note is typed just now. The title and the stored
    // owner below must agree in both cases.
    if (typed) {
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
        QCOMPARE(GVMessageBox::last().text, QStringLiteral("Najpierw zapisz albo zamknij otwarty kontakt."));
        QCOMPARE(note->text(), text);
    } else {
        QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
        note->insert(text);
    }
    // For "another's history, then hers; empty" the title goes from "Olga Obca" to "Anna Kowalska"
    // and the contact is stored under Anna; with the note typed first, both stay Olga's.
    const QString title = owner == QLatin1String("hers") ? hers : owner == QLatin1String("another's") ? anothers : plain;
    QCOMPARE(window->getQtMainWindow()->windowTitle(), title);

    QVERIFY(window->saveObject());
    flush();
    const QString stored = owner == QLatin1String("hers")        ? QStringLiteral("%1/-").arg(rep)
                           : owner == QLatin1String("another's") ? QStringLiteral("%1/-").arg(other)
                                                                 : QStringLiteral("-/-");
    QCOMPARE(ownerOf(text), stored);
}

void tst_GVRepresentativeUnit::newContactStartsNowForLoggedUser_data()
{
    QTest::addColumn<bool>("fromRepresentatives");
    QTest::newRow("Kontakt of a representative") << true;
    QTest::newRow("Nowy in the contacts' list") << false;
}

// A contact written by hand carries who wrote it and when, as those the bulk mailing records do:
// the form starts at the moment it opens, the writer and the moment of recording come with the save.
void tst_GVRepresentativeUnit::newContactStartsNowForLoggedUser()
{
    QFETCH(bool, fromRepresentatives);
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Olek', 'Datowany')"));
    QVERIFY(rep > 0);
    GVUnit* contacts = GVAppWindow::getUnit(QStringLiteral("CONTACT"));
    QVERIFY(contacts);
    const QDateTime now = QDateTime::currentDateTime();
    // Cut down to whole seconds, as the stored times may not keep fractions. A window opened at
    // 10:15:30.750 can store 10:15:30, which would lie before the uncut moment and fail the
    // comparison.
    const QDateTime before(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (fromRepresentatives) {
        GVFindWindow* fw = unit()->showFindWindow();
        QVERIFY(fw);
        fw->refresh();
        fw->setSelection(rep);
        QAction* action = fw->getAction(QStringLiteral("Contact"));
        QVERIFY(action);
        action->trigger();
    } else {
        GVFindWindow* fw = contacts->showFindWindow();
        QVERIFY(fw);
        fw->newObject();
    }
    GVEditWindow* ew = contacts->editWindow();
    QVERIFY(ew);
    QMainWindow* mw = ew->getQtMainWindow();
    QVERIFY(mw->findChild<QWidget*>(QStringLiteral("GV_CONTACT:CONTACT_DATE")));
    QVERIFY(mw->findChild<QWidget*>(QStringLiteral("GV_CONTACT:CONTACT_TIME")));
    auto* note = mw->findChild<QLineEdit*>(QStringLiteral("GV_CONTACT:NOTE"));
    QVERIFY(note);
    const QString text = QStringLiteral("zapisany ręcznie %1 %2").arg(rep).arg(fromRepresentatives);
    note->insert(text);
    QVERIFY(ew->saveObject());
    flush();
    const QDateTime after = QDateTime::currentDateTime();

    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT ID_GV_USERS, CONTACT_DATE, CONTACT_TIME, REAL_DATE, REAL_TIME FROM GV_CONTACT "
                             "WHERE NOTE = ?"));
    q.addBindValue(text);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), GVAppWindow::getLoggedUserId());
    // Each pass reads a date and the time in the column after it: columns 1 and 2 hold the
    // contact's moment, 3 and 4 the moment of recording. Joining date and time before comparing
    // keeps the check right across midnight.
    for (int column : {1, 3}) {
        const QDateTime at(q.value(column).toDate(), q.value(column + 1).toTime());
        QVERIFY2(at >= before && at <= after, qPrintable(at.toString(Qt::ISODate)));
    }
}

void tst_GVRepresentativeUnit::eachKeyHasOneOwner_data()
{
    QTest::addColumn<bool>("tabLayout");
    QTest::addColumn<QString>("focus"); // "list" or "start" (the main window's start page)
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("owner");
    // Every key is tried in both layouts, since the list is a window of its own in one and part of
    // the main window in the other, which changes the actions that can compete for the key.
    for (bool tabs : {false, true}) {
        const QByteArray layout = tabs ? "tabs, " : "windows, ";
        QTest::newRow(layout + "list, Ctrl+E") << tabs << "list" << "Ctrl+E" << "fwEditAct";
        QTest::newRow(layout + "start page, Ctrl+E") << tabs << "start" << "Ctrl+E" << "GVRepresentativeUnit-newAction";
        QTest::newRow(layout + "list, Ctrl+F") << tabs << "list" << "Ctrl+F" << "akcjaSzukaj";
        QTest::newRow(layout + "list, Ctrl+H") << tabs << "list" << "Ctrl+H" << "ContactShow";
    }
}

// A key pressed anywhere runs exactly one action: the list's own where the list has the focus,
// the main window's elsewhere. Qt runs none of them when two match at once.
void tst_GVRepresentativeUnit::eachKeyHasOneOwner()
{
    QFETCH(bool, tabLayout);
    QFETCH(QString, focus);
    QFETCH(QString, key);
    QFETCH(QString, owner);
    // Written before the list is opened, because the layout is expected to apply to windows opened
    // afterwards; the isWindow() check below confirms that it did.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), tabLayout ? QStringLiteral("1") : QStringLiteral("0"));
    // Runs on an early return too, so a failed row does not leave the tab layout on for the rows
    // and tests that follow.
    const auto windowsAgain = qScopeGuard([] { GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0")); });
    const int rep = insert(QStringLiteral("INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Kasia', 'Skrótowa')"));
    QVERIFY(rep > 0);
    GVFindWindow* fw = unit()->showFindWindow();
    QVERIFY(fw);
    fw->refresh();
    fw->setSelection(rep);
    QMainWindow* main = m_app->getQtMainWindow();
    QMainWindow* list = fw->getQtMainWindow();
    QCOMPARE(list->isWindow(), !tabLayout);

    const QKeySequence sequence(key);
    // In the tab layout the list lies inside the main window, so its actions are already among
    // these. As a separate window it is not searched that way, and its actions are added below.
    QList<QAction*> candidates = main->findChildren<QAction*>();
    if (!tabLayout)
        candidates += list->findChildren<QAction*>();
    QList<QAction*> bound;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* a : candidates) {
        // Skips an action that was already collected, so that one firing is not counted twice.
        if (!a->shortcuts().contains(sequence) || bound.contains(a))
            continue;
        bound << a;
        // The spies have to exist before the key is sent. They are kept in the same order as
        // "bound", and the loop at the end pairs them by index.
        spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    }
    QVERIFY(bound.size() >= 1);

    QWidget* target = nullptr;
    if (focus == QLatin1String("list")) {
        target = fw->getSelector();
    } else {
        // Without tabs there is nothing to switch. With them the first tab is the start page,
        // which has to be in front before its list can take the focus.
        if (QTabWidget* tabs = m_app->getTabs())
            tabs->setCurrentIndex(0);
        target = main->findChild<QWidget*>(QStringLiteral("listView"));
    }
    QVERIFY(target);
    QWidget* window = target->window();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Qt chooses among matching shortcuts by the active window and the focused widget, so the
    // outcome means nothing unless the focus has really arrived; the next check makes sure of
    // that.
    target->setFocus();
    QVERIFY(target->hasFocus());
    QTest::keySequence(target, sequence);

    QStringList fired;
    for (int i = 0; i < bound.size(); ++i)
        if (spies.at(size_t(i))->count() > 0)
            fired << bound.at(i)->objectName();
    // Comparing the whole list catches both failures: no action run, which leaves it empty, and
    // more than one. Ctrl+E shows the point: it must run "fwEditAct" in the list and
    // "GVRepresentativeUnit-newAction" on the start page.
    QCOMPARE(fired, QStringList{owner});

    // A search window the key opened goes too; cleanup() closes the rest.
    if (QList<GVMainWindow*>* windows = m_app->getMainWindowCollection())
        for (GVMainWindow* w : QList<GVMainWindow*>(*windows))
            if (w != m_app && w->inherits("GVSearchWindow") && w->getQtMainWindow())
                w->getQtMainWindow()->close();
}

GV_TEST_MAIN(tst_GVRepresentativeUnit)
#include "tst_gvrepresentativeunit.moc"
