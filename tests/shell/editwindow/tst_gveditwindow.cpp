/*
 * Drives edit windows for one small unit against a real database table: opens a record in a form,
 * changes its fields, saves or closes, and checks the stored row, the message boxes and the
 * signals. Each test gets a new database, a host application and a unit whose form is loaded from
 * a file written here. Answers to message boxes are queued before the action that raises them,
 * because the box takes the next one from the queue, and the boxes shown are read back from a
 * history. A save runs in a transaction, so many tests end by checking that none is left open.
 * Windows have to be deleted before the unit and the database they use.
 */
#include "gvappwindow.h"
#include "gvdbfieldblob.h"
#include "gvdbfielddate.h"
#include "gvdbfielddouble.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldtime.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvmessagebox.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"
#include "gvxcheckbox.h"
#include "gvxcurrencyedit.h"
#include "gvxdatatable.h"
#include "gvxdatatablemodel.h"
#include "gvxdateedit.h"
#include "gvxlineedit.h"
#include "gvxspinbox.h"
#include "gvxtextedit.h"
#include "gvxtimeedit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>

namespace {
// Each field widget is named after its table and column. The tests find widgets by these names, so
// a name changed here makes field() return null. CODE is a plain QLineEdit among the application's
// own widget classes.
const char* const kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>EdtForm</class>
 <widget class="QDialog" name="EdtForm">
  <layout class="QVBoxLayout" name="lay">
   <item><widget class="GVXLineEdit" name="GV_EDT:NAME"/></item>
   <item><widget class="QLineEdit" name="GV_EDT:CODE"/></item>
   <item><widget class="GVXTextEdit" name="GV_EDT:NOTE"/></item>
   <item><widget class="GVXDateEdit" name="GV_EDT:ISSUED"/></item>
   <item><widget class="GVXTimeEdit" name="GV_EDT:CLOCK"/></item>
   <item><widget class="GVXCurrencyEdit" name="GV_EDT:AMOUNT"/></item>
   <item><widget class="GVXSpinBox" name="GV_EDT:QTY"/></item>
   <item><widget class="GVXCheckBox" name="GV_EDT:ACTIVE"/></item>
  </layout>
 </widget>
</ui>
)";

// A small unit over GV_EDT; it insists on a name and can be told to refuse a save.
class EdtUnit : public GVUnit
{
    Q_OBJECT
public:
    // VERSION is a column of the table but is not among the fields added here, and the form has no
    // widget for it; the tests see it grow by 0.1 with each save. The length of 5 for CODE is what
    // makes "ABCDEF" too long later.
    explicit EdtUnit(const QString& form)
    {
        setUnitName("EDT");
        setLabel("Próba");
        setTableName("GV_EDT");
        table = new GVDbTable("GV_EDT", "Próba");
        table->addField(new GVDbFieldId());
        table->addField(new GVDbFieldVarchar("NAME", "Nazwa", 40));
        table->addField(new GVDbFieldVarchar("CODE", "Kod", 5));
        table->addField(new GVDbFieldBlob("NOTE", "Uwagi"));
        table->addField(new GVDbFieldDate("ISSUED", "Dzień"));
        table->addField(new GVDbFieldTime("CLOCK", "Godzina"));
        table->addField(new GVDbFieldDouble("AMOUNT", "Kwota"));
        table->addField(new GVDbFieldInteger("QTY", "Ilość"));
        table->addField(new GVDbFieldInteger("ACTIVE", "Aktywny"));
        setDbTable(table);
        setUiForm(form);
    }
    // The unit owns the table description, while cursors and forms keep pointers to it. They have
    // to be gone before the unit is deleted.
    ~EdtUnit() override { delete table; }

    // As a unit that keeps several edit windows open watches each of them.
    using GVUnit::watchFormChanges;

    // Each call makes a new cursor, so two windows of the same unit do not share a current record.
    // The caller's counter keeps it alive.
    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        GVRefCounter<GVSqlCursor> c(new GVSqlCursor(tableName(), true, nullptr));
        c->setDbTable(dbTable());
        return c;
    }

    // Stands for a unit's own check before a save. The name is tested first, with a message box;
    // the refuse flag then refuses without one, so a test can tell the two apart.
    bool canSave() override
    {
        ++asked;
        // Looks at the window the test registered last, not necessarily the one being saved. With
        // several windows open, lastWindow has to be set to the right one first.
        GVEditWindow* ew = lastWindow;
        GVForm* form = ew && !ew->getForms().isEmpty() ? ew->getForms().first() : nullptr;
        QWidget* name = form ? form->dialog()->findChild<QWidget*>("GV_EDT:NAME") : nullptr;
        // A widget that is not found is passed over, so the save is not refused for it.
        if (name && GVFormManager::getWidgetValue(name).toString().isEmpty()) {
            GVMessageBox::warning(nullptr, "Uwaga", "Pole \"Nazwa\" musi być wypełnione.");
            return false;
        }
        return !refuse;
    }

    GVDbTable* table;
    // Set by the tests whenever they open a window; canSave() reads the name field through it.
    GVEditWindow* lastWindow = nullptr;
    bool refuse = false;
    // Number of times a save has asked for permission, refused or not.
    int asked = 0;
};

struct Row {
    QString name;
    QString note;
    // Kept as a variant, so that an empty date in the database can be told from a real one.
    QVariant day;
    double amount;
    double version;
};

// Reads the stored row directly, past window and form, so it shows what really reached the
// database. A missing row gives an empty name and zeros. NOTE comes back as bytes and is decoded
// as UTF-8.
Row readRow(int id)
{
    QSqlQuery q;
    q.prepare("SELECT NAME, NOTE, ISSUED, AMOUNT, VERSION FROM GV_EDT WHERE ID = ?");
    q.addBindValue(id);
    q.exec();
    Row r{};
    if (q.next())
        r = {q.value(0).toString(), QString::fromUtf8(q.value(1).toByteArray()), q.value(2), q.value(3).toDouble(),
             q.value(4).toDouble()};
    return r;
}

int rowCount()
{
    return GVTestDatabase::scalar("SELECT COUNT(*) FROM GV_EDT").toInt();
}
} // namespace

class tst_GVEditWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowLayout();
    void newRecord();
    void editExisting();
    void staleVersionKeepsEdits();
    void savingTwiceInOneWindow();
    void validationKeepsWindow_data();
    void validationKeepsWindow();
    void refusedSaveRollsBack();
    void closeQuestion_data();
    void closeQuestion();
    void quitAsksAboutUnsavedEdits_data();
    void quitAsksAboutUnsavedEdits();
    void readOnlyPage();
    void showEditWindowFlow();
    void vetoClosesAtOnce();
    void closeOnSave_data();
    void closeOnSave();
    void savedRecordSelectionReadsNoFurther_data();
    void savedRecordSelectionReadsNoFurther();
    void saveReadsNoRowTwice();
    void recordDeletedMeanwhile_data();
    void recordDeletedMeanwhile();
    void changeMarksOnlyItsWindow_data();
    void changeMarksOnlyItsWindow();
    void focusBackAfterRefusedSave_data();
    void focusBackAfterRefusedSave();

private:
    // Searches the window's first form; pages added with addDialog() are not looked at.
    QWidget* field(GVEditWindow* ew, const char* name)
    {
        return ew->getForms().first()->dialog()->findChild<QWidget*>(name);
    }
    // Builds a window directly, without the unit's showEditWindow(), and does by hand what the
    // tests rely on: the window is listed for cleanup(), known to canSave() and made the unit's
    // current one. An id of -1 opens a new record.
    GVEditWindow* open(int id)
    {
        auto* ew = new GVEditWindow(unit, nullptr, id);
        windows.append(ew);
        unit->lastWindow = ew;
        unit->setEditWindow(ew);
        return ew;
    }
    int insertRow(const QString& name, double version);

    GVTestDatabase* db = nullptr;
    GVTestHost* host = nullptr;
    EdtUnit* unit = nullptr;
    // A QPointer turns null when its window is deleted elsewhere, so cleanup() cannot delete a
    // window twice.
    QList<QPointer<GVEditWindow>> windows;
};

// Runs before each test and each data row, so every row starts with an empty table and IDs counted
// afresh.
void tst_GVEditWindow::init()
{
    db = new GVTestDatabase;
    QVERIFY2(db->isValid(), qPrintable(db->error()));
    // The named CHECK lets a test have the database itself refuse an amount: -5000000 is not above
    // -1000000. The trigger gives an ID to rows inserted without one, and VERSION starts at 0.
    QVERIFY(db->exec(QStringList{
        "CREATE TABLE GV_EDT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), CODE VARCHAR(5), "
        "NOTE BLOB SUB_TYPE TEXT, ISSUED DATE, CLOCK TIME, AMOUNT NUMERIC(15,2) "
        "CONSTRAINT AMOUNT_NOT_BELOW_LIMIT CHECK (AMOUNT IS NULL OR AMOUNT > -1000000), QTY INTEGER, "
        "ACTIVE INTEGER, VERSION NUMERIC(15,2) DEFAULT 0)",
        "CREATE GENERATOR GV_EDT_gen",
        "CREATE TRIGGER GV_EDT_BI FOR GV_EDT BEFORE INSERT POSITION 0 AS BEGIN IF (NEW.ID IS NULL) THEN "
        "NEW.ID = GEN_ID(GV_EDT_gen, 1); END"}));
    host = new GVTestHost;
    host->grantAll({"EDT"});
    const QString form = GVTestEnv::tempPath() + "/edt.ui";
    QFile f(form);
    // Written and closed before the unit is created, so that the whole text is on disk when the
    // first form is loaded from it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kForm);
    f.close();
    unit = new EdtUnit(form);
    // Answers and history are kept outside the test object; an answer left unused by an earlier
    // test would otherwise go to the wrong box here.
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
}

void tst_GVEditWindow::cleanup()
{
    // A test that stops at a failed check may leave its transaction open, and it has to end while
    // the connection still exists.
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    // Windows hold cursors on the database: they go before it.
    for (const QPointer<GVEditWindow>& w : qAsConst(windows))
        delete w.data();
    // Tests such as vetoClosesAtOnce() count the entries, so the list must start empty each time.
    windows.clear();
    // The unit goes after the windows, which were built on it, and before the host and the
    // database.
    delete unit;
    unit = nullptr;
    delete host;
    host = nullptr;
    delete db;
    db = nullptr;
}

// Stores a row past the edit window and returns the ID that the trigger gave it. NOTE and AMOUNT
// have fixed values; CODE, ISSUED, CLOCK, QTY and ACTIVE stay NULL, which editExisting() uses for
// its empty date.
int tst_GVEditWindow::insertRow(const QString& name, double version)
{
    QSqlQuery q;
    q.prepare("INSERT INTO GV_EDT (NAME, NOTE, AMOUNT, VERSION) VALUES (?, ?, ?, ?) RETURNING ID");
    q.addBindValue(name);
    q.addBindValue(QStringLiteral("zażółć gęślą jaźń").toUtf8());
    q.addBindValue(-12.5);
    q.addBindValue(version);
    // A failed insert is logged, not reported as a test failure; the returned ID is then 0.
    if (!q.exec() || !q.next())
        qWarning() << q.lastError().text();
    return q.value(0).toInt();
}

void tst_GVEditWindow::windowLayout()
{
    GVEditWindow* ew = open(-1);
    QMainWindow* mw = ew->getQtMainWindow();
    QVERIFY(mw);
    QCOMPARE(mw->windowTitle(), QString("Próba - edycja"));
    QTabWidget* tabs = ew->tabDialog();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QString("Próba"));
    QVERIFY(ew->containsUnit("EDT"));
    // Unit names are compared with regard to case.
    QVERIFY(!ew->containsUnit("edt"));
    QAction* save = ew->getAction("saveAct");
    QAction* exit = ew->getAction("exitAct");
    QVERIFY(save && exit);
    // Nothing has been changed yet. The state of this action is also what decides whether closing
    // asks about unsaved edits.
    QVERIFY(!save->isEnabled());
    QCOMPARE(save->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(exit->shortcut(), QKeySequence("Escape"));
    QVERIFY(ew->getToolBar("Edycja"));
    // A second page is appended and page 0 stays current.
    auto* extra = new QDialog;
    ew->addDialog(extra, "Druga");
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 0);
    // An edit in the form enables saving.
    unit->gotFormChangedSignal();
    QVERIFY(save->isEnabled());
    ew->setClose(true);
    // The window counts as changed now, so closing it will ask. The answer must already be waiting
    // when the box comes up.
    GVMessageBox::enqueueAnswer("&Nie");
    ew->closeNow();
}

void tst_GVEditWindow::newRecord()
{
    GVEditWindow* ew = open(-1);
    // The spies have to be in place before the save, as they record just what is emitted after
    // their creation.
    QSignalSpy saved(ew, &GVEditWindow::saveObjectSignal);
    QSignalSpy isNew(ew, &GVEditWindow::onSaveObjectNew);
    QSignalSpy changed(host->app(), &GVAppWindow::onChangeData);
    // Both kinds of quotes are in the name, so it reaches the row unchanged only if the value is
    // not pasted into the SQL text as it is.
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Zakład \"Pod Lipą\" O'Brien");
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NOTE"), "zażółć\ngęślą jaźń");
    // A leap day and, below, a time given as text: both must arrive as real DATE and TIME values.
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:ISSUED"), QDate(2024, 2, 29));
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:AMOUNT"), -1234.56);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:QTY"), 7);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:ACTIVE"), 1);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:CLOCK"), "08:15:30");
    QVERIFY(ew->saveObject());
    QCOMPARE(rowCount(), 1);
    const int id = ew->currentId();
    // A new record has no valid ID until it is saved; the window then takes over the one from the
    // database.
    QVERIFY(id > 0);
    QCOMPARE(isNew.count(), 1);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toInt(), id);
    QCOMPARE(changed.count(), 1);
    // The change signal carries the table's name, so that lists of other tables can ignore it.
    QCOMPARE(changed.first().first().toString(), QString("GV_EDT"));
    const Row r = readRow(id);
    QCOMPARE(r.name, QString("Zakład \"Pod Lipą\" O'Brien"));
    QCOMPARE(r.note, QString("zażółć\ngęślą jaźń"));
    QCOMPARE(r.day.toDate(), QDate(2024, 2, 29));
    QCOMPARE(r.amount, -1234.56);
    // VERSION starts at 0 and each save adds 0.1, the first one included.
    QCOMPARE(r.version, 0.1);
    QCOMPARE(GVTestDatabase::scalar(QString("SELECT CLOCK FROM GV_EDT WHERE ID=%1").arg(id)).toTime(), QTime(8, 15, 30));
    QCOMPARE(GVTestDatabase::scalar(QString("SELECT QTY FROM GV_EDT WHERE ID=%1").arg(id)).toInt(), 7);
    QVERIFY(!GVAppWindow::isTransactionActive());
}

void tst_GVEditWindow::editExisting()
{
    const int id = insertRow("Stary", 0.3);
    GVEditWindow* ew = open(id);
    QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:NAME")).toString(), QString("Stary"));
    QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:NOTE")).toString(), QString("zażółć gęślą jaźń"));
    // ISSUED is NULL in the row, and the widget has to show that as no date.
    QVERIFY(!GVFormManager::getWidgetValue(field(ew, "GV_EDT:ISSUED")).toDate().isValid());
    QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:AMOUNT")).toDouble(), -12.5);
    QSignalSpy existing(ew, &GVEditWindow::onSaveObject);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Nowy");
    QVERIFY(ew->saveObject());
    // A stored record is announced by onSaveObject, a new one by onSaveObjectNew, as newRecord()
    // checks.
    QCOMPARE(existing.count(), 1);
    Row r = readRow(id);
    QCOMPARE(r.name, QString("Nowy"));
    // 0.3 plus 0.1. QCOMPARE allows a small difference between doubles, so the rounding of such
    // sums does not matter.
    QCOMPARE(r.version, 0.4);
    // The empty date stays empty instead of becoming a date.
    QVERIFY(r.day.isNull());
    QCOMPARE(r.note, QString("zażółć gęślą jaźń"));
    QCOMPARE(rowCount(), 1);
}

// Two sessions on one record: the second save is refused, writes nothing and keeps the edits.
void tst_GVEditWindow::staleVersionKeepsEdits()
{
    const int id = insertRow("Wspólny", 0.0);
    // The window has to be open before the other session writes: it then holds version 0.0 while
    // the row moves on to 0.1.
    GVEditWindow* ew = open(id);
    QSqlDatabase other = db->openSecond("other");
    // A connection of its own, committed before the window saves, so the window meets a finished
    // change and no lock.
    QVERIFY(other.transaction());
    QSqlQuery q(other);
    QVERIFY(q.exec(QString("UPDATE GV_EDT SET NAME='Inny', VERSION=VERSION+0.1 WHERE ID=%1").arg(id)));
    QVERIFY(other.commit());

    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Mój");
    // Marks the window as changed after a value was set from code, as an edit by the user would.
    // The save action must still be enabled after the refusal, so that the user can try again.
    ew->formChanged();
    QSignalSpy saved(unit, &GVUnit::recordSaved);
    QVERIFY(!ew->saveObject());
    QCOMPARE(GVMessageBox::last().caption, QString("Zapisywanie"));
    QVERIFY(GVMessageBox::last().text.startsWith("Nie można zapisać tego rekordu"));
    // The unit must not announce a record that was not written.
    QCOMPARE(saved.count(), 0);
    // Name and version are those of the other session, so nothing of the refused save got through.
    QCOMPARE(readRow(id).name, QString("Inny"));
    QCOMPARE(readRow(id).version, 0.1);
    QVERIFY(ew->getQtMainWindow());
    QVERIFY(!ew->getClosed());
    QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:NAME")).toString(), QString("Mój"));
    QVERIFY(ew->getAction("saveAct")->isEnabled());
    QVERIFY(!GVAppWindow::isTransactionActive());
}

// The window's own save moves VERSION on: a second save from the same window is not a conflict.
void tst_GVEditWindow::savingTwiceInOneWindow()
{
    const int id = insertRow("Pierwszy", 0.0);
    GVEditWindow* ew = open(id);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Drugi");
    ew->formChanged();
    QVERIFY(ew->saveObject());
    // The widgets can still be reached after the first save, so the same form is changed and saved
    // again.
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Trzeci");
    ew->formChanged();
    QVERIFY(ew->saveObject());
    QCOMPARE(readRow(id).name, QString("Trzeci"));
    // From 0.0 to 0.1 to 0.2. If the window had kept 0.0 after its first save, the second would
    // have been refused as a conflict with itself.
    QCOMPARE(readRow(id).version, 0.2);
}

void tst_GVEditWindow::validationKeepsWindow_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("value");
    // The caption can depend on whether the record is new: the amount refused by the database
    // gives "Błąd" for an insert and "Złe dane" for an update.
    QTest::addColumn<QStringList>("captions");   // for a new record, then for a stored one
    // Text the message must contain, so that the user learns which field or constraint is at
    // fault.
    QTest::addColumn<QString>("names");
    QTest::newRow("required name empty") << "GV_EDT:NAME" << QVariant("") << QStringList{"Uwaga", "Uwaga"} << "Nazwa";
    QTest::newRow("text too long") << "GV_EDT:CODE" << QVariant("ABCDEF") << QStringList{"Złe dane", "Złe dane"}
                                   << "Kod";
    QTest::newRow("amount refused by database") << "GV_EDT:AMOUNT" << QVariant(-5000000.0)
                                                << QStringList{"Błąd", "Złe dane"} << "AMOUNT_NOT_BELOW_LIMIT";
}

void tst_GVEditWindow::validationKeepsWindow()
{
    QFETCH(QString, widget);
    QFETCH(QVariant, value);
    QFETCH(QStringList, captions);
    QFETCH(QString, names);
    // insertRow() runs while the list is built, before the first pass, so the stored row is
    // already there when the new record is tried and the row count is 1 in both passes.
    for (int id : {-1, insertRow("Zapisany", 0.0)}) {
        const QString caption = captions.at(id < 0 ? 0 : 1);
        GVMessageBox::clearHistory();
        const int before = rowCount();
        GVEditWindow* ew = open(id);
        // A new record needs a name, or the unit would refuse it before the value under test is
        // reached. It is set first because the first data row empties the name again.
        if (id < 0)
            GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Nazwa");
        GVFormManager::setWidgetValue(field(ew, widget.toLatin1()), value);
        ew->formChanged();
        QVERIFY(!ew->saveObject());
        QVERIFY(!GVMessageBox::history().isEmpty());
        QCOMPARE(GVMessageBox::last().caption, caption);
        QVERIFY2(GVMessageBox::last().text.contains(names), qPrintable(GVMessageBox::last().text));
        QCOMPARE(rowCount(), before);
        // A refused new record must stay new: with an ID taken over too early, the next attempt
        // would be an update of a row that does not exist.
        QCOMPARE(ew->currentId(), id);
        QVERIFY(!ew->getClosed());
        QVERIFY(ew->getAction("saveAct")->isEnabled());
        if (id > 0)
            QCOMPARE(readRow(id).name, QString("Zapisany"));
        QVERIFY(!GVAppWindow::isTransactionActive());
        // With the save action off the window counts as unchanged, so it closes without a question
        // for which no answer is queued.
        ew->getAction("saveAct")->setEnabled(false);
        ew->closeNow();
    }
}

// A refusal rolls back whatever was written during the attempt, and the next save starts afresh.
void tst_GVEditWindow::refusedSaveRollsBack()
{
    GVEditWindow* ew = open(-1);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Próba");
    // Writes a second row in the middle of the save, as other code connected to this signal could.
    // It stays connected and so runs again with the second attempt.
    connect(ew, &GVEditWindow::beforeSave, this, [] {
        QSqlQuery q;
        q.exec("INSERT INTO GV_EDT (NAME) VALUES ('z haka')");
    });
    unit->refuse = true;
    QVERIFY(!ew->saveObject());
    // The row from the signal handler was written before the unit refused, so a count of 0 shows
    // that it was rolled back too.
    QCOMPARE(rowCount(), 0);
    QVERIFY(!GVAppWindow::isTransactionActive());
    unit->refuse = false;
    QVERIFY(ew->saveObject());
    // The record itself and the row from the handler's second run.
    QCOMPARE(rowCount(), 2);
    // The unit was asked once per attempt, so its refusal was not remembered.
    QCOMPARE(unit->asked, 2);
}

void tst_GVEditWindow::closeQuestion_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("conflict");
    // Number of boxes shown. A save that fails after "&Tak" adds its own message to the question,
    // which makes two.
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");
    // Always the one row stored at the start: closing updates it or leaves it, but adds none.
    QTest::addColumn<int>("rows");
    QTest::newRow("unchanged asks nothing") << false << "" << false << 0 << true << 1;
    QTest::newRow("no discards") << true << "&Nie" << false << 1 << true << 1;
    QTest::newRow("yes saves") << true << "&Tak" << false << 1 << true << 1;
    QTest::newRow("yes with failing save stays") << true << "&Tak" << true << 2 << false << 1;
    QTest::newRow("escape keeps editing") << true << "Escape" << false << 1 << false << 1;
}

namespace {
// "Escape" stands for the key, anything else for the button of that label.
void answerWith(const QString& answer)
{
    if (answer == QLatin1String("Escape"))
        GVMessageBox::enqueueEscape();
    else if (!answer.isEmpty())
        GVMessageBox::enqueueAnswer(answer);
}
} // namespace

void tst_GVEditWindow::closeQuestion()
{
    QFETCH(bool, changed);
    QFETCH(QString, answer);
    QFETCH(bool, conflict);
    QFETCH(int, questions);
    QFETCH(bool, closed);
    QFETCH(int, rows);
    const int id = insertRow("Przed", 0.0);
    GVEditWindow* ew = open(id);
    QSignalSpy without(ew, &GVEditWindow::closeWithoutSave);
    QSignalSpy with(ew, &GVEditWindow::closeWithSave);
    if (changed) {
        GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Po");
        ew->formChanged();
    }
    // Moves the version on behind the window's back, so the save that follows "&Tak" is refused.
    if (conflict)
        QVERIFY(db->exec(QString("UPDATE GV_EDT SET VERSION=1 WHERE ID=%1").arg(id)));
    answerWith(answer);
    GVMessageBox::clearHistory();
    ew->closeNow();
    QCOMPARE(GVMessageBox::history().size(), questions);
    // The question is the first box. In the conflict case the last one is the refusal, so last()
    // would not do here.
    if (questions) {
        const GVMessageBox::Record question = GVMessageBox::history().first();
        QCOMPARE(question.caption, QString("Zapisywanie"));
        QCOMPARE(question.text, QString("Dane zostały zmienione. Czy chcesz je zapisać?"));
        // Escape and the box's close button keep the window; "&Nie" stays the default.
        QCOMPARE(question.buttons, (QStringList{"&Tak", "&Nie", "&Anuluj"}));
        // Positions in the button list above: 2 is "&Anuluj", 1 is "&Nie".
        QCOMPARE(question.escapeButton, 2);
        QCOMPARE(question.defaultButton, 1);
    }
    QCOMPARE(ew->getClosed(), closed);
    QCOMPARE(without.count(), answer == "&Nie" ? 1 : 0);
    // This signal follows the answer, not the result: it is expected once even where the save then
    // fails and the window stays.
    QCOMPARE(with.count(), answer == "&Tak" ? 1 : 0);
    QCOMPARE(rowCount(), rows);
    const QString stored = readRow(id).name;
    // The new name is stored in one case, a "&Tak" without a conflict; in the others the row is as
    // it was.
    QCOMPARE(stored, QString(answer == "&Tak" && !conflict ? "Po" : "Przed"));
    // A window that stays open must still show what the user typed.
    if (!closed) {
        QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:NAME")).toString(), QString("Po"));
        QVERIFY(ew->getQtMainWindow()->isVisible());
    }
    QVERIFY(!GVAppWindow::isTransactionActive());
}

void tst_GVEditWindow::quitAsksAboutUnsavedEdits_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<QString>("stored");
    QTest::newRow("yes saves and quits") << "&Tak" << false << true << "Po";
    QTest::newRow("no drops and quits") << "&Nie" << false << true << "Przed";
    QTest::newRow("failing save stops the quit") << "&Tak" << true << false << "Przed";
    QTest::newRow("escape stops the quit") << "Escape" << false << false << "Przed";
}

void tst_GVEditWindow::quitAsksAboutUnsavedEdits()
{
    QFETCH(QString, answer);
    QFETCH(bool, conflict);
    QFETCH(bool, quits);
    QFETCH(QString, stored);
    GVAppWindow* app = host->app();
    // The qualified name calls GVMainWindow's own init() and not an override in GVAppWindow.
    app->GVMainWindow::init(QString());
    app->show();
    const int id = insertRow("Przed", 0.0);
    GVEditWindow* ew = open(id);
    // Removed first, so that finding the entry at the end proves that this run stored it.
    GVSettings::removeEntry(ew->geometryKey());
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Po");
    ew->formChanged();
    if (conflict)
        QVERIFY(db->exec(QString("UPDATE GV_EDT SET VERSION=1 WHERE ID=%1").arg(id)));
    // The queue is used in order: this answers the question about ending the program, the next one
    // the question about the unsaved record.
    GVMessageBox::enqueueAnswer("Tak");
    answerWith(answer);
    GVMessageBox::clearHistory();
    app->getQtMainWindow()->close();
    // The application window would delete itself; the test host owns it here.
    const bool appClosed = !app->getQtMainWindow();
    QCoreApplication::removePostedEvents(app, QEvent::DeferredDelete);

    const QList<GVMessageBox::Record> boxes = GVMessageBox::history();
    // Two questions at least; a save that fails adds a third box.
    QVERIFY(boxes.size() >= 2);
    QCOMPARE(boxes.at(0).text, QString("Czy chcesz zakończyć program?"));
    QCOMPARE(boxes.at(1).caption, QString("Zapisywanie"));
    QCOMPARE(appClosed, quits);
    QCOMPARE(ew->getClosed(), quits);
    QCOMPARE(readRow(id).name, stored);
    // The window's geometry is stored when it really closes and not when the quit was stopped.
    QCOMPARE(GVSettings::contains(ew->geometryKey()), quits);
    // A quit that was stopped must leave both windows on screen and the edit in place.
    if (!quits) {
        QVERIFY(app->getQtMainWindow()->isVisible());
        QVERIFY(ew->getQtMainWindow()->isVisible());
        QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:NAME")).toString(), QString("Po"));
    }
    QVERIFY(!GVAppWindow::isTransactionActive());
}

void tst_GVEditWindow::readOnlyPage()
{
    GVEditWindow* ew = open(-1);
    ew->addDialog(new QDialog, "Druga");
    auto* other = new GVXLineEdit(ew->tabDialog()->widget(1));
    // There is no page 5; a wrong index must be ignored and not change another page.
    ew->setTabReadOnly(5);
    ew->setTabReadOnly(0);
    QVERIFY(qobject_cast<GVXLineEdit*>(field(ew, "GV_EDT:NAME"))->isReadOnly());
    QVERIFY(qobject_cast<GVXCurrencyEdit*>(field(ew, "GV_EDT:AMOUNT"))->isReadOnly());
    QVERIFY(qobject_cast<GVXTextEdit*>(field(ew, "GV_EDT:NOTE"))->isReadOnly());
    // Spin box, check box, date and time fields are disabled, while the text and currency fields
    // above become read-only.
    QVERIFY(!qobject_cast<GVXSpinBox*>(field(ew, "GV_EDT:QTY"))->isEnabled());
    QVERIFY(!qobject_cast<GVXCheckBox*>(field(ew, "GV_EDT:ACTIVE"))->isEnabled());
    QVERIFY(!qobject_cast<GVXDateEdit*>(field(ew, "GV_EDT:ISSUED"))->enabled());
    QVERIFY(!qobject_cast<GVXTimeEdit*>(field(ew, "GV_EDT:CLOCK"))->isEnabled());
    // The colour for disabled text is set to black, so the values stay easy to read on a page that
    // is there just to be looked at.
    QCOMPARE(field(ew, "GV_EDT:QTY")->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));
    // Making one page read-only changes neither the other page nor the state of the window as a
    // whole.
    QVERIFY(!other->isReadOnly());
    QVERIFY(!ew->readOnly());
    QVERIFY(!ew->getAction("saveAct")->isEnabled());

    // The whole window: every page, and no action but "Zamknij".
    ew->formChanged();
    // The form was marked as changed just before, so a save action enabled by that has to be
    // switched off again here.
    GVAppWindow::setEditWindowReadOnly(ew);
    QVERIFY(other->isReadOnly());
    QVERIFY(!ew->getAction("saveAct")->isEnabled());
    QVERIFY(ew->getAction("exitAct")->isEnabled());
}

// One edit window per unit; other units add their pages when it is announced.
void tst_GVEditWindow::showEditWindowFlow()
{
    int pagesAdded = 0;
    // Plays the part of another unit that adds its page when a window is announced. The check for
    // its own name keeps the page from being added twice to the same window.
    connect(host->app(), &GVAppWindow::createEditWindow, this, [&](GVEditWindow* ew) {
        if (ew->containsUnit("OTHER"))
            return;
        ew->addUnitName("OTHER");
        ew->addDialog(new QDialog, "Inna");
        ++pagesAdded;
    });
    QSignalSpy before(unit, &GVUnit::beforeShowEditWindow);
    QSignalSpy after(unit, &GVUnit::afterShowEditWindow);
    const int id = insertRow("Pierwszy", 0.0);
    unit->showEditWindow(nullptr, id);
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    // The window was made by the unit and not by open(), so it has to be listed for cleanup() and
    // made known to canSave() here.
    windows.append(ew);
    unit->lastWindow = ew;
    QCOMPARE(ew->tabDialog()->count(), 2);
    QCOMPARE(pagesAdded, 1);
    QVERIFY(!ew->getAction("saveAct")->isEnabled());
    // An edit in the form marks it changed and enables saving.
    QTest::keyClicks(field(ew, "GV_EDT:NAME"), "X");
    QVERIFY(unit->isFormChanged());
    QVERIFY(ew->getAction("saveAct")->isEnabled());
    // A second request raises the same window and keeps its record.
    unit->showEditWindow(nullptr, -1);
    QCOMPARE(unit->editWindow(), ew);
    // The second call asked for a new record, but a window already open keeps the one it has, and
    // no page is added again.
    QCOMPARE(ew->currentId(), id);
    QCOMPARE(pagesAdded, 1);
    // Both signals come with each request, also when it just raises the open window. They carry
    // the requested id, here -1, and not the id of the record shown.
    QCOMPARE(before.count(), 2);
    QCOMPARE(after.count(), 2);
    QCOMPARE(after.last().first().toInt(), -1);
}

void tst_GVEditWindow::vetoClosesAtOnce()
{
    connect(host->app(), &GVAppWindow::createEditWindow, this, [this](GVEditWindow* ew) {
        // This handler is the one place to get hold of the window: the unit has already let go of
        // it when showEditWindow() returns.
        windows.append(ew);
        // Asking for the close while the window is still being announced stops it from being
        // shown. The unit then keeps no current window and does not emit afterShowEditWindow.
        ew->setClose(true);
    });
    QSignalSpy after(unit, &GVUnit::afterShowEditWindow);
    unit->showEditWindow(nullptr, -1);
    QCOMPARE(after.count(), 0);
    QVERIFY(!unit->editWindow());
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->getClosed());
    QCOMPARE(GVMessageBox::history().size(), 0);
}

void tst_GVEditWindow::closeOnSave_data()
{
    QTest::addColumn<bool>("closeOnSave");
    QTest::newRow("closes after commit") << true;
    QTest::newRow("stays and reloads") << false;
}

void tst_GVEditWindow::closeOnSave()
{
    QFETCH(bool, closeOnSave);
    unit->showEditWindow(nullptr, -1);
    GVEditWindow* ew = unit->editWindow();
    QVERIFY(ew);
    windows.append(ew);
    unit->lastWindow = ew;
    // Has to be set before the save, which decides by it whether to close the window or load the
    // record again.
    ew->setCloseOnSave(closeOnSave);
    QSignalSpy saved(unit, &GVUnit::recordSaved);
    QTest::keyClicks(field(ew, "GV_EDT:NAME"), "Nowy");
    // Saves by way of the action, as the user does, after the name was typed with real key
    // presses.
    ew->getAction("saveAct")->trigger();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(rowCount(), 1);
    QCOMPARE(GVMessageBox::history().size(), 0);
    QCOMPARE(ew->getClosed(), closeOnSave);
    QVERIFY(!GVAppWindow::isTransactionActive());
    if (closeOnSave) {
        // The unit has to forget a closed window, or its next showEditWindow() would raise that
        // one.
        QVERIFY(!unit->editWindow());
        return;
    }
    const int id = ew->currentId();
    QVERIFY(!ew->getAction("saveAct")->isEnabled());
    // The reloaded form passes the version check on the next save.
    QTest::keyClick(field(ew, "GV_EDT:NAME"), Qt::Key_End);
    // The cursor was moved to the end first, so the digit is added to the name and gives "Nowy2".
    QTest::keyClicks(field(ew, "GV_EDT:NAME"), "2");
    QVERIFY(ew->getAction("saveAct")->isEnabled());
    QVERIFY(ew->saveObject());
    QCOMPARE(readRow(id).name, QString("Nowy2"));
    // 0.1 for the insert and 0.1 for the update.
    QCOMPARE(readRow(id).version, 0.2);
    QCOMPARE(rowCount(), 1);
}

void tst_GVEditWindow::savedRecordSelectionReadsNoFurther_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("selected");
    // 600 rows with CODE 'A' named r1000 ... r1599; the list shows CODE 'A', sorted by name.
    QTest::newRow("among the loaded rows") << "A" << "a0 pierwszy" << true;
    // "ż" sorts after "r", so the renamed record goes behind the 600 others, outside the first
    // block of rows.
    QTest::newRow("beyond the loaded rows") << "A" << "żuraw" << false;
    QTest::newRow("not in the result") << "B" << "b0 poza filtrem" << false;
}

// After a save the list is read again from its start; selecting the saved record uses the rows
// loaded by that read and never reads the rest of a long list.
void tst_GVEditWindow::savedRecordSelectionReadsNoFurther()
{
    QFETCH(QString, code);
    QFETCH(QString, newName);
    QFETCH(bool, selected);
    QVERIFY(db->exec("EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 600) DO BEGIN "
                     "INSERT INTO GV_EDT (NAME, CODE, VERSION) VALUES ('r' || (1000 + :i), 'A', 0); i = i + 1; END END"));
    // The record to be edited starts in the middle, between r1300 and r1301. It was inserted last,
    // so the highest ID is its own.
    QVERIFY(db->exec(QString("INSERT INTO GV_EDT (NAME, CODE, VERSION) VALUES ('r1300x', '%1', 0)").arg(code)));
    const int id = GVTestDatabase::scalar("SELECT MAX(ID) FROM GV_EDT").toInt();

    // These three make up the columns of the list in this order, which is why the name is column 1
    // further down.
    for (const char* shown : {"GV_EDT.ID", "GV_EDT.NAME", "GV_EDT.CODE"})
        unit->table->findSqlField(shown)->setShowFind(1);
    GVSettings::writeEntry("SETTINGS:USE_SPLIT", "0");
    unit->initUnit(host->app());
    host->app()->registerUnit("EDT", unit);
    GVFindWindow* fw = unit->showFindWindow();
    QVERIFY(fw && fw->getSelector());
    fw->setFindStringInFieldFilter("GV_EDT.CODE = 'A'");
    // Sorting by name decides whether the renamed record is in the first block, and it has to
    // match the ORDER BY of the comparison at the end.
    fw->getSelector()->sortColumn(1, true);
    GVXDataTable* list = fw->getSelector();
    // The list starts with one block although 601 rows may match. This is the number that must not
    // have grown after the save.
    QCOMPARE(list->numRows(), GVXDataTableModel::FetchBlock);

    // open() is not used because this window needs the find window as its second argument, so that
    // the save can select the record there.
    auto* ew = new GVEditWindow(unit, fw, id);
    windows.append(ew);
    unit->lastWindow = ew;
    unit->setEditWindow(ew);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), newName);
    ew->formChanged();
    QVERIFY(ew->saveObject());
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(GVMessageBox::last().text));
    QCOMPARE(readRow(id).name, newName);

    // The list holds what its new first read gave, no more.
    QCOMPARE(list->numRows(), GVXDataTableModel::FetchBlock);
    // The find window knows the saved record's ID in all three cases, but the row is selected just
    // where the first block contains it.
    QCOMPARE(fw->getSelectorCurrentId(), id);
    QCOMPARE(fw->getSelectedId() == id, selected);
    if (selected) {
        // It shows the saved values.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->text(0, 1), newName);
    }
    // Read on to its end, the list is the one the database now gives: each row once, in order.
    while (list->model()->canFetchMore(QModelIndex()))
        list->model()->fetchMore(QModelIndex());
    // Comparing whole lists would show a row that was lost or doubled when reading went on after
    // the save.
    QStringList shown, stored;
    for (int r = 0; r < list->numRows(); ++r)
        shown << list->text(r, 1);
    QSqlQuery q;
    QVERIFY(q.exec("SELECT NAME FROM GV_EDT WHERE CODE = 'A' ORDER BY UPPER (NAME) COLLATE PL_UNICODE"));
    while (q.next())
        stored << q.value(0).toString();
    QCOMPARE(shown, stored);
    fw->close();
    // No event loop runs between here and cleanup(), so a deletion that close() put off is carried
    // out now, while the database still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A save that closes its window reads no row it has already read: the buffer primed when the
// record was loaded serves the update, which finds out itself whether the record still exists, and
// the row is not read again after the commit for a next save that will not come. Counted by the
// server, in rows the application's connection reads: as many as one bare UPDATE of the row.
void tst_GVEditWindow::saveReadsNoRowTwice()
{
    const int id = insertRow("Pierwszy", 0.0);
    const QVariant self = GVTestDatabase::scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    // The counters are read over a second connection, so that these queries do not add to the
    // numbers of the first.
    QSqlDatabase monitor = db->openSecond("monitor");
    // Returns the rows read so far by the application's connection, by index or in sequence, or -1
    // if the query fails. The query is finished before the commit, so no open result stands in its
    // way.
    const auto readSoFar = [&] {
        QSqlQuery q(monitor);
        monitor.transaction(); // a fresh snapshot of the counters
        q.prepare("SELECT R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS FROM MON$ATTACHMENTS A "
                  "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = ?");
        q.addBindValue(self);
        const qint64 n = q.exec() && q.next() ? q.value(0).toLongLong() : -1;
        q.finish();
        monitor.commit();
        return n;
    };
    const auto bareUpdate = [&] {
        QSqlQuery u;
        u.prepare("UPDATE GV_EDT SET QTY = QTY WHERE ID = ?");
        u.addBindValue(id);
        QVERIFY(u.exec());
    };
    bareUpdate(); // the table's metadata is read once per connection
    qint64 before = readSoFar();
    bareUpdate();
    const qint64 oneUpdate = readSoFar() - before;
    // Needed for the comparison below to mean anything: if the counters could not be read, both
    // differences would be 0 and equal.
    QVERIFY(oneUpdate > 0);

    GVEditWindow* ew = open(id);
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Drugi");
    ew->formChanged();
    // Taken after the record was loaded, so that just the save is measured.
    before = readSoFar();
    QVERIFY(ew->saveObject());
    QCOMPARE(readSoFar() - before, oneUpdate);
    QVERIFY(ew->getClosed());
    QCOMPARE(readRow(id).name, QString("Drugi"));
    QCOMPARE(readRow(id).version, 0.1);
}

void tst_GVEditWindow::recordDeletedMeanwhile_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("saved as a new record") << "Tak";
    QTest::newRow("not saved") << "Nie";
}

// Someone deletes the record while the user edits it: the save asks whether to store it again.
void tst_GVEditWindow::recordDeletedMeanwhile()
{
    QFETCH(QString, answer);
    const int id = insertRow("Usuwany", 0.0);
    GVEditWindow* ew = open(id);
    // The row is deleted while the window shows it, so the save finds nothing to update.
    QVERIFY(db->exec(QString("DELETE FROM GV_EDT WHERE ID=%1").arg(id)));
    GVFormManager::setWidgetValue(field(ew, "GV_EDT:NAME"), "Ocalony");
    ew->formChanged();
    GVMessageBox::enqueueAnswer(answer);
    const bool saved = ew->saveObject();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QString("Usunięty obiekt!"));
    QVERIFY(!GVAppWindow::isTransactionActive());
    // Without consent nothing is written, and the window keeps the edits, so the user can still
    // change their mind.
    if (answer == "Nie") {
        QVERIFY(!saved);
        QCOMPARE(rowCount(), 0);
        QVERIFY(!ew->getClosed());
        QCOMPARE(GVFormManager::getWidgetValue(field(ew, "GV_EDT:NAME")).toString(), QString("Ocalony"));
        QVERIFY(ew->getAction("saveAct")->isEnabled());
        return;
    }
    QVERIFY(saved);
    QCOMPARE(rowCount(), 1);
    const int newId = GVTestDatabase::scalar("SELECT MAX(ID) FROM GV_EDT").toInt();
    // The record is inserted as a new one and gets the next ID from the trigger; the window has to
    // follow it there.
    QVERIFY(newId != id);
    QCOMPARE(ew->currentId(), newId);
    QCOMPARE(readRow(newId).name, QString("Ocalony"));
    // The note was not touched by the test, so it came from the form: the whole record is stored
    // again, not just the changed field.
    QCOMPARE(readRow(newId).note, QString("zażółć gęślą jaźń"));
}

void tst_GVEditWindow::changeMarksOnlyItsWindow_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("typed in the second window") << "typed";
    QTest::newRow("a third window loading its record") << "loaded";
    QTest::newRow("a form outside the windows loading a record") << "pane";
    QTest::newRow("the unit marking its form changed") << "unit";
}

// One unit, two edit windows open side by side: a change marks the window whose record changed,
// and nothing marks a window that did not change.
void tst_GVEditWindow::changeMarksOnlyItsWindow()
{
    QFETCH(QString, change);
    const int first = insertRow("Pierwszy", 0.0);
    const int second = insertRow("Drugi", 0.0);
    GVEditWindow* a = open(first);
    // Both windows are watched, although the unit's current one is the window opened last.
    unit->watchFormChanges(a);
    GVEditWindow* b = open(second);
    unit->watchFormChanges(b);
    QAction* saveA = a->getAction("saveAct");
    QAction* saveB = b->getAction("saveAct");
    QVERIFY(!saveA->isEnabled());
    QVERIFY(!saveB->isEnabled());
    bool marksB = false;
    if (change == "typed") {
        auto* name = qobject_cast<QLineEdit*>(field(b, "GV_EDT:NAME"));
        QVERIFY(name);
        name->setFocus();
        // Moves the cursor to the end without selecting, so the typed letters are added: "Drugi"
        // becomes "Drugiek".
        name->end(false);
        QTest::keyClicks(name, "ek");
        QCOMPARE(name->text(), QString("Drugiek"));
        marksB = true;
    } else if (change == "loaded") {
        // A third window is now the unit's current one. Loading its record fills widgets, which
        // must not count as an edit there or in the second window.
        GVEditWindow* c = open(insertRow("Trzeci", 0.0));
        QVERIFY(!c->getAction("saveAct")->isEnabled());
    } else if (change == "pane") {
        // A form with no edit window around it, such as a preview could use. It has its own cursor
        // and loads the first window's record, yet neither window may be marked.
        GVForm pane(nullptr, nullptr, false);
        pane.init(unit->uiForm(), QString());
        pane.setUnit(unit);
        pane.setSqlCursor(unit->createSqlCursor(), false);
        pane.update(first);
        QCOMPARE(GVFormManager::getWidgetValue(pane.dialog()->findChild<QWidget*>("GV_EDT:NAME")).toString(),
                 QString("Pierwszy"));
    } else {
        // As a unit's own code does (a property row added): its current window is the one opened last.
        unit->gotFormChangedSignal();
        marksB = true;
    }
    QVERIFY(!saveA->isEnabled());
    // The second window keeps the state it had after the change, also when the first one is edited
    // below.
    QCOMPARE(saveB->isEnabled(), marksB);
    // The first window's own edit still marks it.
    auto* nameA = qobject_cast<QLineEdit*>(field(a, "GV_EDT:NAME"));
    nameA->setFocus();
    QTest::keyClicks(nameA, "x");
    QVERIFY(saveA->isEnabled());
    QCOMPARE(saveB->isEnabled(), marksB);
    for (const QPointer<GVEditWindow>& w : qAsConst(windows)) {
        // Closed or deleted windows are skipped. The others are marked unchanged, so that closing
        // them asks nothing.
        if (w && w->getQtMainWindow()) {
            w->getAction("saveAct")->setEnabled(false);
            w->closeNow();
        }
    }
}

void tst_GVEditWindow::focusBackAfterRefusedSave_data()
{
    QTest::addColumn<QString>("focused");   // the field the user was in when saving
    QTest::addColumn<QString>("widget");    // the field given a refused value
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");  // the field that has the focus after the box
    // Three sources of a refusal. When the box names a field, the focus goes to it; in the other
    // two cases it returns to the field the user was in.
    QTest::newRow("Złe dane: the field the box names") << "GV_EDT:NAME" << "GV_EDT:CODE" << QVariant("ABCDEF")
                                                       << "Złe dane" << "GV_EDT:CODE";
    QTest::newRow("refused by the unit: the field that had it") << "GV_EDT:QTY" << "GV_EDT:NAME" << QVariant("")
                                                               << "Uwaga" << "GV_EDT:QTY";
    QTest::newRow("refused by the database: the field that had it")
        << "GV_EDT:CODE" << "GV_EDT:AMOUNT" << QVariant(-5000000.0) << "Złe dane" << "GV_EDT:CODE";
}

// After the box that refuses a save ("Zapisz" with Ctrl+S, as a user saves) the keyboard focus is
// back in a field, so that what the user types next lands there.
void tst_GVEditWindow::focusBackAfterRefusedSave()
{
    QFETCH(QString, focused);
    QFETCH(QString, widget);
    QFETCH(QVariant, value);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    GVEditWindow* ew = open(insertRow("Zapisany", 0.0));
    QMainWindow* mw = ew->getQtMainWindow();
    mw->activateWindow();
    // A widget gets the keyboard focus just in an active window, and activation is up to the
    // window system, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowActive(mw));
    GVFormManager::setWidgetValue(field(ew, widget.toLatin1()), value);
    ew->formChanged();
    QWidget* start = field(ew, focused.toLatin1());
    start->setFocus();
    // The focus may arrive with a delay, so this check is repeated until it holds or time runs
    // out.
    QTRY_COMPARE(QApplication::focusWidget(), start);
    // Sent to the window and not to a widget, so the shortcut is found the way it is for a real
    // key press.
    QTest::keyClick(mw->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!GVMessageBox::history().isEmpty());
    QCOMPARE(GVMessageBox::last().caption, caption);
    QVERIFY(!ew->getClosed());
    QWidget* target = field(ew, expected.toLatin1());
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // Typing is tried where the target is a line edit, which is CODE in two of the rows; QTY is a
    // spin box and is checked for focus alone.
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        // With the old text selected, the typed letter replaces it, so the result is "Q" whatever
        // the field held.
        line->selectAll();
        QTest::keyClick(mw->windowHandle(), 'Q');
        QCOMPARE(line->text(), QString("Q"));
    }
    // The window is still marked as changed after the refusal; switching the action off lets it
    // close without a question.
    ew->getAction("saveAct")->setEnabled(false);
    ew->closeNow();
}

GV_TEST_MAIN(tst_GVEditWindow)
#include "tst_gveditwindow.moc"
