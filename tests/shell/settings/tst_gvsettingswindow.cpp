/*
 * Tests the settings window against four small units that share one host for the whole run. Three
 * units have a form and one has none, so a window should collect three pages. Widgets are found by
 * a name made of table and field, such as SETTINGS_A:HOST, and the same string is the key under
 * which the value is read from GVSettings. Stored entries are removed before a test and its
 * windows are deleted afterwards, while the units stay registered throughout.
 */
#include "gvappwindow.h"
#include "gvdbfieldvarchar.h"
#include "gvdbtable.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsettingswindow.h"
#include "gvtestenv.h"
#include "gvtesthost.h"
#include "gvunit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolBox>

namespace {
// Built during static initialization, so sourceDir() is called before main() and has to work
// without an application object.
const QString kForms = GVTestEnv::sourceDir() + QStringLiteral("/tests/shell/settings/forms/");

// A unit with a settings form whose widgets are named after its settings table's fields.
class SetUnit : public GVUnit
{
    Q_OBJECT
public:
    // An empty form name leaves the settings form unset, yet the table is still attached. That
    // gives the tests a unit with settings but no page to show.
    SetUnit(const QString& name, const QString& label, const QString& form, const QString& table,
            const QStringList& fields)
    {
        setUnitName(name);
        setLabel(label);
        if (!form.isEmpty())
            setSettingsForm(kForms + form);
        settings = new GVDbTable(table, label);
        for (const QString& f : fields)
            settings->addField(new GVDbFieldVarchar(f, f, 200));
        setSettingsTable(settings);
    }
    GVDbTable* settings;
};
} // namespace

class tst_GVSettingsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void pagesOfAllUnitsOwnFirst();
    void saveStoresEveryPageAndReloads();
    void fontAppliedOnSaveNotOnLoad();
    void cancelStoresNothing();

private:
    GVSettingsWindow* open(GVUnit* unit);
    // Matches on both object name and widget class, and returns null when either differs. The
    // callers use the result at once, so the class given must be the one used in the form.
    template <class W> W* widget(GVSettingsWindow* w, const char* name)
    {
        return w->tabDialog()->findChild<W*>(QString::fromLatin1(name));
    }

    GVTestHost* m_host = nullptr;
    SetUnit* m_a = nullptr;
    SetUnit* m_b = nullptr;
    SetUnit* m_c = nullptr;
    SetUnit* m_none = nullptr;
    // Guarded pointers, because a test may close a window that then deletes itself. Such an entry
    // turns null and deleting it in cleanup() does nothing.
    QList<QPointer<GVSettingsWindow>> m_windows;
};

// Registers the units before initialising them, in one fixed sequence. The third unit uses the
// table SETTINGS, so its single field gets the key SETTINGS:SYSTEM_FONT.
void tst_GVSettingsWindow::initTestCase()
{
    m_host = new GVTestHost;
    m_a = new SetUnit(QStringLiteral("SETA"), QStringLiteral("Połączenie"), QStringLiteral("a.ui"),
                      QStringLiteral("SETTINGS_A"), {QStringLiteral("HOST"), QStringLiteral("ACTIVE")});
    m_b = new SetUnit(QStringLiteral("SETB"), QStringLiteral("Serwer"), QStringLiteral("b.ui"),
                      QStringLiteral("SETTINGS_B"), {QStringLiteral("PORT")});
    m_c = new SetUnit(QStringLiteral("SETC"), QStringLiteral("Wygląd"), QStringLiteral("c.ui"),
                      QStringLiteral("SETTINGS"), {QStringLiteral("SYSTEM_FONT")});
    m_none = new SetUnit(QStringLiteral("SETN"), QStringLiteral("Bez ustawień"), QString(),
                         QStringLiteral("SETTINGS_N"), {QStringLiteral("X")});
    for (SetUnit* u : {m_a, m_b, m_c, m_none}) {
        m_host->app()->registerUnit(u->unitName(), u);
        u->initUnit(m_host->app());
    }
}

void tst_GVSettingsWindow::cleanupTestCase()
{
    delete m_host;
}

// Settings outlive a single test, so the keys of the three units with forms are cleared here.
// Otherwise a host name saved by one test would make the check in cancelStoresNothing() fail.
void tst_GVSettingsWindow::init()
{
    for (const char* k : {"SETTINGS_A:HOST", "SETTINGS_A:ACTIVE", "SETTINGS_B:PORT", "SETTINGS:SYSTEM_FONT"})
        GVSettings::removeEntry(QString::fromLatin1(k));
}

void tst_GVSettingsWindow::cleanup()
{
    for (const QPointer<GVSettingsWindow>& w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    // Objects released with deleteLater() would otherwise wait for an event loop and could live on
    // into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the window for the given unit, records it for cleanup() and then announces it. The pages
// are expected only after the announcement, so tests should not build the window on their own.
GVSettingsWindow* tst_GVSettingsWindow::open(GVUnit* unit)
{
    auto* w = new GVSettingsWindow(unit);
    m_windows.append(w);
    GVAppWindow::informCreateSettingsWindow(w);
    return w;
}

void tst_GVSettingsWindow::pagesOfAllUnitsOwnFirst()
{
    GVSettingsWindow* w = open(m_b);
    QCOMPARE(w->windowType(), QStringLiteral("GVSettingsWindow"));
    QCOMPARE(w->getQtMainWindow()->windowTitle(), QStringLiteral("Serwer"));
    auto* box = w->getQtMainWindow()->findChild<QToolBox*>(QStringLiteral("settingsBox"));
    QVERIFY(box);
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("Serwer"));
    // The place of the opening unit's page is fixed, but the order of the other two is not part of
    // the check, so they are sorted before the comparison.
    QStringList others = {box->itemText(1), box->itemText(2)};
    others.sort();
    QCOMPARE(others, QStringList() << QStringLiteral("Połączenie") << QStringLiteral("Wygląd"));
    QVERIFY(w->containsUnit(QStringLiteral("SETA")));
    QVERIFY(w->containsUnit(QStringLiteral("SETB")));
    QVERIFY(w->containsUnit(QStringLiteral("SETC")));
    // The unit without a form is registered like the others and still must not appear.
    QVERIFY(!w->containsUnit(QStringLiteral("SETN")));
    // The opening unit's page is shown; choosing an item raises its page.
    QVERIFY(w->tabDialog()->currentWidget()->findChild<QSpinBox*>(QStringLiteral("SETTINGS_B:PORT")));
    box->setCurrentIndex(2);
    // Item and page numbers differ by one: choosing item 2 raises page 3.
    QCOMPARE(w->tabDialog()->currentIndex(), 3);
    // A second announcement adds no page twice.
    GVAppWindow::informCreateSettingsWindow(w);
    QCOMPARE(box->count(), 3);
}

// Opens the window from one unit but edits fields of two, because saving must store the pages of
// other units as well.
void tst_GVSettingsWindow::saveStoresEveryPageAndReloads()
{
    GVSettingsWindow* w = open(m_a);
    widget<QLineEdit>(w, "SETTINGS_A:HOST")->setText(QStringLiteral("serwer.lan"));
    widget<QCheckBox>(w, "SETTINGS_A:ACTIVE")->setChecked(true);
    widget<QSpinBox>(w, "SETTINGS_B:PORT")->setValue(3050);
    QToolBar* bar = w->getQtMainWindow()->findChild<QToolBar*>(QStringLiteral("Edycja"));
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 2);
    QCOMPARE(bar->actions().at(0)->text(), QStringLiteral("Zapisz"));
    QCOMPARE(bar->actions().at(0)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    bar->actions().at(0)->trigger();
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS_A:HOST")), QStringLiteral("serwer.lan"));
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS_A:ACTIVE")), QStringLiteral("1"));
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS_B:PORT")), QStringLiteral("3050"));
    // Saving leaves the window open, which the second round of edits below relies on.
    QVERIFY(w->getQtMainWindow()->isVisible());

    widget<QCheckBox>(w, "SETTINGS_A:ACTIVE")->setChecked(false);
    w->saveObject();
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS_A:ACTIVE")), QStringLiteral("0"));
    // The box is left checked so that the next window has something to prove: a box that was never
    // loaded would most likely be unchecked and could not be told from a stored 0.
    widget<QCheckBox>(w, "SETTINGS_A:ACTIVE")->setChecked(true);
    w->saveObject();

    // Opened from a different unit while the first window still exists, so the values must come
    // from the store and not depend on which unit opened the window.
    GVSettingsWindow* again = open(m_c);
    QCOMPARE(widget<QLineEdit>(again, "SETTINGS_A:HOST")->text(), QStringLiteral("serwer.lan"));
    QVERIFY(widget<QCheckBox>(again, "SETTINGS_A:ACTIVE")->isChecked());
    QCOMPARE(widget<QSpinBox>(again, "SETTINGS_B:PORT")->value(), 3050);
    // init() removed this entry and nobody typed a font, so the field stays empty after the saves.
    QCOMPARE(widget<QLineEdit>(again, "SETTINGS:SYSTEM_FONT")->text(), QString());
}

void tst_GVSettingsWindow::fontAppliedOnSaveNotOnLoad()
{
    const QFont original = QApplication::font();
    QFont wanted = original;
    // Five points above the current size makes the change measurable: from 9 points, for example,
    // the font stays at 9 after loading and becomes 14 after saving.
    wanted.setPointSize(original.pointSize() + 5);
    GVSettings::writeEntry(QStringLiteral("SETTINGS:SYSTEM_FONT"), wanted.toString());
    GVSettingsWindow* w = open(m_c);
    QCOMPARE(widget<QLineEdit>(w, "SETTINGS:SYSTEM_FONT")->text(), wanted.toString());
    QCOMPARE(QApplication::font().pointSize(), original.pointSize());
    w->saveObject();
    QCOMPARE(QApplication::font().pointSize(), original.pointSize() + 5);
    // The application font is shared by the whole process, so it is put back for whatever runs
    // next.
    QApplication::setFont(original);
}

void tst_GVSettingsWindow::cancelStoresNothing()
{
    GVSettingsWindow* w = open(m_a);
    widget<QLineEdit>(w, "SETTINGS_A:HOST")->setText(QStringLiteral("nie zapisuj"));
    QToolBar* bar = w->getQtMainWindow()->findChild<QToolBar*>(QStringLiteral("Edycja"));
    QAction* cancel = bar->actions().at(1);
    QCOMPARE(cancel->text(), QStringLiteral("Anuluj"));
    // Closing may destroy the main window or merely hide it. The guarded pointer lets the check
    // below accept both outcomes.
    QPointer<QMainWindow> mw = w->getQtMainWindow();
    cancel->trigger();
    QVERIFY(!mw || !mw->isVisible());
    // Discarding an edited field must not bring up a question, so no message box may have been
    // recorded.
    QVERIFY(GVMessageBox::history().isEmpty());
    QVERIFY(!GVSettings::contains(QStringLiteral("SETTINGS_A:HOST")));
}

GV_TEST_MAIN(tst_GVSettingsWindow)
#include "tst_gvsettingswindow.moc"
