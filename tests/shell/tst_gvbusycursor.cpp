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

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QDialog>
#include <QExposeEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

#include <xcb/xcb.h>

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
// A window whose every control starts something at once when the user works it, as "Usuń"
// asks its question: what acted is told by name.
class ActionWindow : public QWidget
{
public:
    ActionWindow()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Usuń"), this);
        list = new QListWidget(this);
        for (int i = 0; i < 100; ++i)
            list->addItem(QStringLiteral("Pozycja %1").arg(i));
        edit = new QLineEdit(this);
        pad = new Pad(this);
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(list), static_cast<QWidget*>(edit),
                           static_cast<QWidget*>(pad)})
            layout->addWidget(w);
        shortcut = new QAction(this);
        shortcut->setShortcut(Qt::Key_Delete);
        addAction(shortcut);
        connect(button, &QPushButton::clicked, this, [this] { acted << QStringLiteral("clicked"); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { acted << QStringLiteral("opened"); });
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { acted << QStringLiteral("scrolled"); });
        connect(edit, &QLineEdit::textEdited, this, [this] { acted << QStringLiteral("typed"); });
        connect(shortcut, &QAction::triggered, this, [this] { acted << QStringLiteral("shortcut"); });
        resize(300, 400);
    }

    // Takes touches and a pen.
    class Pad : public QWidget
    {
    public:
        explicit Pad(ActionWindow* window) : QWidget(window), m_window(window)
        {
            setAttribute(Qt::WA_AcceptTouchEvents);
            setMinimumHeight(40);
        }

    protected:
        bool event(QEvent* event) override
        {
            if (event->type() != QEvent::TouchBegin)
                return QWidget::event(event);
            m_window->acted << QStringLiteral("touched");
            event->accept();
            return true;
        }
        void tabletEvent(QTabletEvent* event) override
        {
            if (event->type() == QEvent::TabletPress)
                m_window->acted << QStringLiteral("drawn");
            event->accept();
        }

    private:
        ActionWindow* const m_window;
    };

    // Shown, active, the typing going to the line.
    bool showActive()
    {
        show();
        activateWindow();
        if (!QTest::qWaitForWindowActive(this))
            return false;
        edit->setFocus();
        return true;
    }
    // Where the first row of the list lies.
    QPoint firstRow() const
    {
        return list->viewport()->mapTo(list, list->visualItemRect(list->item(0)).center());
    }

    QPushButton* button = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* edit = nullptr;
    Pad* pad = nullptr;
    QAction* shortcut = nullptr;
    QStringList acted;
};

// A click on target at pos, queued as the window system hands it to the window once the event
// loop takes it.
void postClick(QWidget* target, QPoint pos, bool twice = false)
{
    QWidget* window = target->window();
    const QPointF at(target->mapTo(window, pos));
    const QPointF global(target->mapToGlobal(pos));
    const auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(window->windowHandle(),
                                    new QMouseEvent(type, at, at, global, Qt::LeftButton, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        post(QEvent::MouseButtonDblClick, Qt::LeftButton);
        post(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// The user's input of a kind, queued for the window.
void postInput(ActionWindow& w, const QString& kind)
{
    QWindow* window = w.windowHandle();
    const QPointF onPad(w.pad->mapTo(&w, w.pad->rect().center()));
    if (kind == QLatin1String("click")) {
        postClick(w.button, w.button->rect().center());
    } else if (kind == QLatin1String("double click")) {
        postClick(w.list, w.firstRow(), true);
    } else if (kind == QLatin1String("wheel")) {
        const QPointF at(w.list->mapTo(&w, w.list->rect().center()));
        QCoreApplication::postEvent(window, new QWheelEvent(at, w.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                                            Qt::NoModifier, Qt::NoScrollPhase, false));
    } else if (kind == QLatin1String("key")) {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    } else if (kind == QLatin1String("shortcut")) {
        // What the shortcut map sends the action for the key.
        QCoreApplication::postEvent(w.shortcut, new QShortcutEvent(w.shortcut->shortcut(), 0));
    } else if (kind == QLatin1String("input method")) {
        // What an input method sends the focused field for the keys it took.
        auto* text = new QInputMethodEvent;
        text->setCommitString(QStringLiteral("ą"));
        QCoreApplication::postEvent(w.edit, text);
    } else if (kind == QLatin1String("touch")) {
        const QPointF at(w.pad->rect().center());
        QCoreApplication::postEvent(w.pad, new QTouchEvent(QEvent::TouchBegin, nullptr, Qt::NoModifier,
                                                           {QEventPoint(0, QEventPoint::Pressed, at, w.mapToGlobal(onPad))}));
    } else if (kind == QLatin1String("pen")) {
        QCoreApplication::postEvent(w.pad, new QTabletEvent(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(),
                                                            QPointF(w.pad->rect().center()), w.mapToGlobal(onPad), 0.5,
                                                            0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton));
    }
}

// Another client of the X server, as the user's mouse and keyboard are: what it sends the
// program's windows reaches them through the server, in order, and so does a mark after it.
class XUser : public QAbstractNativeEventFilter
{
public:
    XUser() : m_c(xcb_connect(nullptr, nullptr)) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~XUser() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_disconnect(m_c);
    }
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    bool isValid() const { return xcb_connection_has_error(m_c) == 0; }

    void click(QWidget* target, QPoint pos, bool twice = false)
    {
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            pointer(target, pos, XCB_BUTTON_PRESS, 0);
            pointer(target, pos, XCB_BUTTON_RELEASE, XCB_BUTTON_MASK_1);
            m_time += 50;
        }
        // The next click is no double click with this one.
        m_time += 5000;
    }
    // The key that types latin1 on the server's keyboard.
    bool type(QWidget* window, char latin1)
    {
        const xcb_keycode_t code = keycodeOf(xcb_keysym_t(latin1));
        if (!code)
            return false;
        xcb_key_press_event_t event = {};
        event.detail = code;
        event.time = m_time;
        event.root = root();
        event.event = xcb_window_t(window->window()->winId());
        event.same_screen = 1;
        event.response_type = XCB_KEY_PRESS;
        send(window, &event);
        event.response_type = XCB_KEY_RELEASE;
        send(window, &event);
        m_time += 50;
        return true;
    }
    // Returns once the server has taken everything sent so far.
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    // Sends a mark after everything sent so far; true once the program has taken it, and with it
    // whatever came before (at most 10 s for the server and the program to hand it on).
    bool markTaken(QWidget* window)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window->window()->winId());
        event.type = XCB_ATOM_NONE;
        event.data.data32[0] = markTag;
        event.data.data32[1] = ++m_marks;
        send(window, &event);
        xcb_flush(m_c);
        return QTest::qWaitFor([this] { return m_taken == m_marks; }, 10000);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* mark = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (mark->data.data32[0] != markTag)
            return false;
        m_taken = mark->data.data32[1];
        return true;
    }

private:
    static constexpr uint32_t markTag = 0x47564255;

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }
    // An event sent to a window without a mask goes to the program that made the window.
    void send(QWidget* window, const void* event)
    {
        xcb_send_event(m_c, false, xcb_window_t(window->window()->winId()), XCB_EVENT_MASK_NO_EVENT,
                       static_cast<const char*>(event));
    }
    void pointer(QWidget* target, QPoint pos, uint8_t type, uint16_t state)
    {
        QWidget* window = target->window();
        const QPoint at = target->mapTo(window, pos);
        const QPoint global = target->mapToGlobal(pos);
        xcb_button_press_event_t event = {};
        event.response_type = type;
        event.detail = 1;
        event.time = m_time;
        event.root = root();
        event.event = xcb_window_t(window->winId());
        event.root_x = int16_t(global.x());
        event.root_y = int16_t(global.y());
        event.event_x = int16_t(at.x());
        event.event_y = int16_t(at.y());
        event.state = state;
        event.same_screen = 1;
        send(window, &event);
    }
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t code = 0;
        for (int i = 0; i < count && !code; ++i)
            if (keysyms[i * reply->keysyms_per_keycode] == keysym)
                code = xcb_keycode_t(setup->min_keycode + i);
        free(reply);
        return code;
    }

    xcb_connection_t* const m_c;
    xcb_timestamp_t m_time = 1000;
    uint32_t m_marks = 0;
    uint32_t m_taken = 0;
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
    void inputWhileWritingDoesNothing_data();
    void inputWhileWritingDoesNothing();
    void inputThroughTheXServerWhileWriting_data();
    void inputThroughTheXServerWhileWriting();
    void boxTakesItsAnswer_data();
    void boxTakesItsAnswer();
    void deleteClickedAgainWhileDeleting();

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
    GVMessageBox::setScripted(true);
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

// What the user clicks or types while a write holds the event loop, the window system hands the
// windows once it is over: none of it acts then, and input once the write is over does.
void tst_GVBusyCursor::inputWhileWritingDoesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::newRow("click") << "click" << "clicked";
    QTest::newRow("double click") << "double click" << "opened";
    QTest::newRow("wheel") << "wheel" << "scrolled";
    QTest::newRow("key") << "key" << "typed";
    QTest::newRow("shortcut") << "shortcut" << "shortcut";
    QTest::newRow("input method") << "input method" << "typed";
    QTest::newRow("touch") << "touch" << "touched";
    QTest::newRow("pen") << "pen" << "drawn";
}

void tst_GVBusyCursor::inputWhileWritingDoesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    ActionWindow w;
    QVERIFY(w.showActive());
    {
        const GVBusyCursor busy;
        postInput(w, kind);
    }
    QCoreApplication::processEvents();
    QCOMPARE(w.acted, QStringList());
    QCOMPARE(cursorShown(), QStringLiteral("arrow"));

    postInput(w, kind);
    QCoreApplication::processEvents();
    QCOMPARE(w.acted, QStringList{action});
}

// The same through a real X server, whose input reaches the program only as its event loop
// reads it.
void tst_GVBusyCursor::inputThroughTheXServerWhileWriting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::newRow("click") << "click" << "clicked";
    QTest::newRow("double click") << "double click" << "opened";
    QTest::newRow("key") << "key" << "typed";
}

void tst_GVBusyCursor::inputThroughTheXServerWhileWriting()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through xserver.sh)");
    QFETCH(QString, kind);
    QFETCH(QString, action);
    XUser user;
    QVERIFY(user.isValid());
    ActionWindow w;
    QVERIFY(w.showActive());
    QVERIFY(user.markTaken(&w));
    const auto input = [&] {
        if (kind == QLatin1String("key"))
            return user.type(&w, 'a');
        if (kind == QLatin1String("click"))
            user.click(w.button, w.button->rect().center());
        else
            user.click(w.list, w.firstRow(), true);
        return true;
    };
    {
        const GVBusyCursor busy;
        QVERIFY(input());
        // The server has it before the write ends.
        user.sync();
    }
    QVERIFY(user.markTaken(&w));
    QCOMPARE(w.acted, QStringList());

    QVERIFY(input());
    QVERIFY(user.markTaken(&w));
    QCOMPARE(w.acted, QStringList{action});
}

// A box shown while the wait cursor is on, during the write or as the input made meanwhile is
// dropped, shows the arrow and takes the click that answers it.
void tst_GVBusyCursor::boxTakesItsAnswer_data()
{
    QTest::addColumn<bool>("asInputIsDropped");
    QTest::newRow("during the write") << false;
    QTest::newRow("as the input made meanwhile is dropped") << true;
}

void tst_GVBusyCursor::boxTakesItsAnswer()
{
    QFETCH(bool, asInputIsDropped);
    ActionWindow w;
    QVERIFY(w.showActive());
    GVMessageBox::setScripted(false);
    QString atBox;
    QTimer user;
    user.setInterval(0);
    connect(&user, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        user.stop();
        atBox = cursorShown();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QLatin1String("&Tak"))
                QTest::mouseClick(b, Qt::LeftButton);
        // A click that went nowhere leaves the box unanswered; it must not wait for good.
        if (!box->clickedButton())
            box->reject();
    });
    user.start();
    int answer = -2;
    const auto ask = [&] {
        answer = GVMessageBox::question(&w, QStringLiteral("Usuwanie danych"), QStringLiteral("Usunąć wybrane pozycje?"),
                                        QStringList() << QStringLiteral("&Tak") << QStringLiteral("&Nie"), 1, 1);
    };
    {
        const GVBusyCursor busy;
        postClick(w.button, w.button->rect().center());
        if (asInputIsDropped)
            QTimer::singleShot(0, &w, ask);
        else
            ask();
    }
    QCoreApplication::processEvents();
    QCOMPARE(answer, 0);
    QCOMPARE(atBox, QStringLiteral("arrow"));
    QCOMPARE(w.acted, QStringList());
    QCOMPARE(cursorShown(), QStringLiteral("arrow"));
}

// "Usuń" clicked again while the chosen record is deleted asks nothing about the row chosen
// next once the delete is over; clicked after it, it does.
void tst_GVBusyCursor::deleteClickedAgainWhileDeleting()
{
    const int first = insert(QStringLiteral("pierwszy"));
    QVERIFY(insert(QStringLiteral("drugi")) > 0);
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO GV_BUSY_ITEM (ID, NAME, ID_GV_BUSY) VALUES (1, 'jego', %1)").arg(first)));
    GVFindWindow* fw = m_unit->showFindWindow();
    QVERIFY(fw && fw->getSelector());
    QMainWindow* window = fw->getQtMainWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    fw->setSelection(first);
    QAction* del = fw->getAction(QStringLiteral("fwDelAct"));
    QWidget* button = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* b = bar->widgetForAction(del); b && b->isVisible())
            button = b;
    QVERIFY(button);

    QStringList asked;
    GVMessageBox::setResponder([&](const GVMessageBox::Record& box) {
        asked << box.text;
        return int(box.buttons.indexOf(QStringLiteral("&Tak")));
    });
    bool clickedAgain = false;
    m_child->cursorAsked = [&] {
        if (!clickedAgain)
            postClick(button, button->rect().center());
        clickedAgain = true;
    };
    QTest::mouseClick(button, Qt::LeftButton);
    m_child->cursorAsked = nullptr;
    QCoreApplication::processEvents();
    QVERIFY(clickedAgain);
    QCOMPARE(asked, QStringList{QStringLiteral("Usunąć wybrane pozycje?")});
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT LIST(NAME) FROM GV_BUSY")).toString(), QStringLiteral("drugi"));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(GVTestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM GV_BUSY")).toInt(), 0);
}

int main(int argc, char* argv[])
{
    // Offscreen, unless xserver.sh chose its X server.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    tst_GVBusyCursor tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}
#include "tst_gvbusycursor.moc"
