#include "gvappwindow.h"
#include "gvbusycursor.h"
#include "gvdbfieldid.h"
#include "gvdbfieldinteger.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlselectcursor.h"
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"
#include "gvxdatatable.h"
#include "gvxproptable.h"

#include <QAction>
#include <QDialog>
#include <QExposeEvent>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace {
// What the screen shows at a moment: the wait cursor, another cursor put over the arrow, or none.
QString cursorShown()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return !c ? QStringLiteral("arrow") : c->shape() == Qt::WaitCursor ? QStringLiteral("wait") : QStringLiteral("other");
}

// A unit over one table of ID and NAME, edited on a form of the name alone. It tells what it is
// asked for while a save or a delete writes: a cursor for a record's child rows, whether a record
// may be saved.
class BusyUnit : public GVUnit
{
    Q_OBJECT
public:
    BusyUnit(const QString& name, const QString& table)
    {
        setUnitName(name);
        setLabel(QStringLiteral("Próba"));
        setTableName(table);
        m_table = new GVDbTable(table, QStringLiteral("Próba"));
        m_fields = {new GVDbFieldId, new GVDbFieldVarchar(QStringLiteral("NAME"), QStringLiteral("Nazwa"), 100)};
        for (GVDbField* f : std::as_const(m_fields)) {
            f->setShowFind(1);
            m_table->addField(f);
        }
        setDbTable(m_table);
    }
    ~BusyUnit() override
    {
        delete m_table;
        qDeleteAll(m_fields);
    }

    GVSqlSelectCursor* createSqlSelectCursor() override { return new GVSqlSelectCursor(dbTable()); }
    GVRefCounter<GVSqlCursor> createSqlCursor() override
    {
        if (cursorAsked)
            cursorAsked();
        GVSqlCursor* c = new GVSqlCursor(tableName());
        c->setDbTable(dbTable());
        if (!getChildren().isEmpty())
            c->setChildrenUnits(getChildren());
        return GVRefCounter<GVSqlCursor>(c);
    }
    bool canSave() override
    {
        if (saveChecked)
            saveChecked();
        if (!refuse)
            return true;
        GVMessageBox::warning(nullptr, QStringLiteral("Uwaga"), QStringLiteral("Pole \"Nazwa\" musi być wypełnione."));
        return false;
    }

    std::function<void()> cursorAsked;
    std::function<void()> saveChecked;
    bool refuse = false;

private:
    GVDbTable* m_table = nullptr;
    QList<GVDbField*> m_fields;
};

// The rows of a BusyUnit's record: its table has ID_GV_BUSY besides.
class BusyChildUnit : public BusyUnit
{
    Q_OBJECT
public:
    using BusyUnit::BusyUnit;

public slots:
    GVDbField* joinField() { return &m_join; }
    // The parent's edit window hands a child unit its page's table, and takes it back on closing.
    void setProp(GVXPropTable*) {}

private:
    GVDbFieldInteger m_join{QStringLiteral("ID_GV_BUSY"), QStringLiteral("Rekord")};
};
} // namespace

// A save or a delete the user started shows the wait cursor while it writes, and only then: every
// box it asks or tells with shows the arrow, and the window under a question just answered is
// drawn again before the write holds the event loop.
class tst_GVBusyCursor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void waitCursorWhileWriting_data();
    void waitCursorWhileWriting();
    void guardsNestAndBoxesLiftThem();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What a moment during the write shows: the cursor, and whether the window under the last
    // question answered is still to be drawn again.
    void seenWhileWriting();
    QString formFile();
    int insert(const QString& name);

    GVTestDatabase* m_db = nullptr;
    GVTestHost* m_host = nullptr;
    BusyUnit* m_unit = nullptr;
    BusyChildUnit* m_child = nullptr;
    QPointer<QWidget> m_underQuestion;
    bool m_stillToDraw = false;
    QStringList m_seen;
};

// The application window ends every event loop of the process as it goes, a box's too: one
// window, and one database, serve all the cases.
void tst_GVBusyCursor::initTestCase()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:USE_SPLIT"), QStringLiteral("0"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"));
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    QVERIFY(m_db->exec(QStringList{
        QStringLiteral("CREATE TABLE GV_BUSY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                       "VERSION NUMERIC(15,2) DEFAULT 0)"),
        QStringLiteral("CREATE GENERATOR GV_BUSY_gen"),
        QStringLiteral("CREATE TRIGGER GV_BUSY_BI FOR GV_BUSY BEFORE INSERT POSITION 0 AS BEGIN "
                       "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GV_BUSY_gen, 1); END"),
        QStringLiteral("CREATE TABLE GV_BUSY_ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                       "VERSION NUMERIC(15,2) DEFAULT 0, ID_GV_BUSY INTEGER)"),
        // Rows of another table naming a record: its delete is refused while one does.
        QStringLiteral("CREATE TABLE GV_BUSY_USE (ID INTEGER NOT NULL PRIMARY KEY, "
                       "ID_GV_BUSY INTEGER REFERENCES GV_BUSY (ID))")}));
    m_host = new GVTestHost;
    m_host->loginNewUser(QStringLiteral("Tester"));
    m_host->grantAll(QStringList{QStringLiteral("BUSY"), QStringLiteral("BUSY_ITEM")});
    m_unit = new BusyUnit(QStringLiteral("BUSY"), QStringLiteral("GV_BUSY"));
    m_unit->setUiForm(formFile());
    m_unit->initUnit(m_host->app());
    m_host->app()->registerUnit(QStringLiteral("BUSY"), m_unit);
    m_child = new BusyChildUnit(QStringLiteral("BUSY_ITEM"), QStringLiteral("GV_BUSY_ITEM"));
    m_child->initUnit(m_host->app());
    m_host->app()->registerUnit(QStringLiteral("BUSY_ITEM"), m_child);
    m_unit->registerChild(QStringLiteral("BUSY_ITEM"));
}

void tst_GVBusyCursor::cleanupTestCase()
{
    delete m_host;
    m_host = nullptr;
    delete m_child;
    m_child = nullptr;
    delete m_unit;
    m_unit = nullptr;
    delete m_db;
    m_db = nullptr;
}

void tst_GVBusyCursor::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
    m_unit->refuse = false;
    m_seen.clear();
    m_stillToDraw = false;
    m_underQuestion = nullptr;
    qApp->installEventFilter(this);
}

void tst_GVBusyCursor::cleanup()
{
    qApp->removeEventFilter(this);
    GVMessageBox::setResponder(nullptr);
    m_unit->saveChecked = nullptr;
    m_child->cursorAsked = nullptr;
    if (GVAppWindow::isTransactionActive())
        GVAppWindow::rollbackTransaction();
    for (GVMainWindow* w : *m_host->app()->getMainWindowCollection())
        if (w && w->getQtMainWindow())
            w->getQtMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_db->exec(QStringList{QStringLiteral("DELETE FROM GV_BUSY_USE"), QStringLiteral("DELETE FROM GV_BUSY_ITEM"),
                                   QStringLiteral("DELETE FROM GV_BUSY")}));
    // Whatever a case left, the next one starts from the arrow.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

QString tst_GVBusyCursor::formFile()
{
    const QString form = GVTestEnv::tempPath() + QStringLiteral("/busy.ui");
    QFile f(form);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>BusyForm</class><widget class="QDialog" name="BusyForm">
<layout class="QVBoxLayout" name="lay"><item><widget class="GVXLineEdit" name="GV_BUSY:NAME"/></item></layout>
</widget></ui>)");
    return form;
}

int tst_GVBusyCursor::insert(const QString& name)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO GV_BUSY (NAME) VALUES (?) RETURNING ID"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

bool tst_GVBusyCursor::eventFilter(QObject* watched, QEvent* event)
{
    // The window draws the region told from what it holds, or paints it anew.
    if (event->type() == QEvent::Expose && m_underQuestion && watched == m_underQuestion->windowHandle())
        m_stillToDraw = false;
    return QObject::eventFilter(watched, event);
}

void tst_GVBusyCursor::seenWhileWriting()
{
    m_seen << cursorShown() + (m_stillToDraw ? QStringLiteral(", question still drawn") : QString());
}

void tst_GVBusyCursor::waitCursorWhileWriting_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("boxes"); // captions, in the order asked
    QTest::addColumn<bool>("written");
    QTest::newRow("delete") << "delete" << QStringList{"Usuwanie danych"} << true;
    QTest::newRow("delete refused by the database")
        << "refused delete" << QStringList{"Usuwanie danych", "Uwaga"} << false;
    QTest::newRow("delete asked for again while it writes")
        << "delete again" << QStringList{"Usuwanie danych"} << true;
    QTest::newRow("save of a new record") << "new" << QStringList{} << true;
    QTest::newRow("save refused by its unit") << "refused save" << QStringList{"Uwaga"} << false;
    QTest::newRow("save of a record deleted meanwhile, stored again")
        << "deleted meanwhile" << QStringList{"Usunięty obiekt!"} << true;
    QTest::newRow("save asked for on closing") << "closing" << QStringList{"Zapisywanie"} << true;
}

void tst_GVBusyCursor::waitCursorWhileWriting()
{
    QFETCH(QString, road);
    QFETCH(QStringList, boxes);
    QFETCH(bool, written);
    const int id = insert(QStringLiteral("pierwszy"));
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_BUSY_ITEM (ID, NAME, ID_GV_BUSY) VALUES (1, 'jego', %1)").arg(id)));
    if (road == QLatin1String("refused delete"))
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_BUSY_USE (ID, ID_GV_BUSY) VALUES (1, %1)").arg(id)));
    GVFindWindow* fw = m_unit->showFindWindow();
    QVERIFY(fw && fw->getSelector());
    fw->getQtMainWindow()->show();
    fw->setSelection(id);
    QCOMPARE(fw->getSelectedId(), id);

    const bool deleting = road.contains(QLatin1String("delete")) && road != QLatin1String("deleted meanwhile");
    GVEditWindow* ew = nullptr;
    if (!deleting) {
        fw->getAction(road == QLatin1String("new") ? QStringLiteral("fwNewAct") : QStringLiteral("fwEditAct"))->trigger();
        ew = m_unit->editWindow();
        QVERIFY(ew);
        ew->getQtMainWindow()->show();
        auto* name = ew->getForms().first()->dialog()->findChild<QLineEdit*>(QStringLiteral("GV_BUSY:NAME"));
        QVERIFY(name);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("zapisany"));
        QVERIFY(ew->getAction(QStringLiteral("saveAct"))->isEnabled());
        m_unit->refuse = road == QLatin1String("refused save");
        if (road == QLatin1String("deleted meanwhile"))
            QVERIFY(m_db->exec(QStringLiteral("DELETE FROM GV_BUSY_ITEM")) && m_db->exec(QStringLiteral("DELETE FROM GV_BUSY")));
    }
    QWidget* window = ew ? ew->getQtMainWindow() : fw->getQtMainWindow();

    // Every box says what the screen shows while it waits for the user. Once a question has gone,
    // the windows system tells the window under it that it is to be drawn again.
    QStringList atBoxes;
    bool askAgain = road == QLatin1String("delete again");
    GVMessageBox::setResponder([&](const GVMessageBox::Record& box) {
        atBoxes << box.caption + QStringLiteral(": ") + cursorShown();
        if (box.buttons.size() > 1) {
            m_underQuestion = window;
            QCoreApplication::postEvent(window->windowHandle(), new QExposeEvent(QRegion(window->rect())));
            m_stillToDraw = true;
        }
        if (askAgain) {
            askAgain = false;
            QMetaObject::invokeMethod(fw, &GVFindWindow::deleteObject, Qt::QueuedConnection);
        }
        const QString yes = box.buttons.contains(QStringLiteral("&Tak")) ? QStringLiteral("&Tak") : QStringLiteral("Tak");
        const int answer = int(box.buttons.indexOf(yes));
        return answer >= 0 ? answer : 0;
    });
    m_unit->saveChecked = [this] { seenWhileWriting(); };
    m_child->cursorAsked = [this] { seenWhileWriting(); };
    connect(m_host->app(), &GVAppWindow::onChangeData, this, &tst_GVBusyCursor::seenWhileWriting);

    if (deleting)
        fw->getAction(QStringLiteral("fwDelAct"))->trigger();
    else if (road == QLatin1String("closing"))
        ew->getAction(QStringLiteral("exitAct"))->trigger();
    else
        ew->getAction(QStringLiteral("saveAct"))->trigger();
    const QString after = cursorShown();
    m_unit->saveChecked = nullptr;
    m_child->cursorAsked = nullptr;
    disconnect(m_host->app(), &GVAppWindow::onChangeData, this, &tst_GVBusyCursor::seenWhileWriting);
    QCoreApplication::processEvents();

    QVERIFY(!m_seen.isEmpty());
    QCOMPARE(m_seen, QStringList(m_seen.size(), QStringLiteral("wait")));
    QStringList expectedBoxes;
    for (const QString& caption : std::as_const(boxes))
        expectedBoxes << caption + QStringLiteral(": arrow");
    QCOMPARE(atBoxes, expectedBoxes);
    QCOMPARE(after, QStringLiteral("arrow"));
    QVERIFY(!GVAppWindow::isTransactionActive());
    const int left = GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_BUSY WHERE NAME = 'pierwszy'")).toInt();
    const int saved = GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_BUSY WHERE NAME = 'zapisany'")).toInt();
    if (deleting)
        QCOMPARE(left, written ? 0 : 1);
    else
        QCOMPARE(saved, written ? 1 : 0);
}

// A guard within a guard keeps the wait cursor until the outer one ends; a box shown meanwhile
// takes every wait cursor off and puts them back once answered.
void tst_GVBusyCursor::guardsNestAndBoxesLiftThem()
{
    QStringList atBox;
    GVMessageBox::setResponder([&](const GVMessageBox::Record&) {
        atBox << cursorShown();
        return 0;
    });
    {
        const GVBusyCursor outer;
        {
            const GVBusyCursor inner;
            QCOMPARE(cursorShown(), QStringLiteral("wait"));
            GVMessageBox::information(nullptr, QStringLiteral("Uwaga"), QStringLiteral("Tekst"));
            QCOMPARE(cursorShown(), QStringLiteral("wait"));
        }
        QCOMPARE(cursorShown(), QStringLiteral("wait"));
    }
    QCOMPARE(cursorShown(), QStringLiteral("arrow"));
    QCOMPARE(atBox, QStringList{QStringLiteral("arrow")});
}

GV_TEST_MAIN(tst_GVBusyCursor)
#include "tst_gvbusycursor.moc"
