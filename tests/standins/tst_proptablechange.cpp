#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "gvxproptable.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

using GVUnitTestHost::flush;
using GVUnitTestHost::insert;
using GVUnitTestHost::scalar;

// Every form that holds a property table, opened from its list on a stored record: one row
// removed, or one cell typed over, and nothing else changed is a change of the record. "Zapisz"
// comes on, and saving (Ctrl+S, or "Zamknij" and "Tak") stores it.
class tst_PropTableChange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void removedRowAloneIsSaved_data();
    void removedRowAloneIsSaved();
    void editedCellAloneIsSaved_data();
    void editedCellAloneIsSaved();

private:
    struct Opened
    {
        QPointer<GVEditWindow> window;
        GVXPropTable* table = nullptr;
        int id = -1;        // the record
        int changedId = -1; // its row the test removes or edits
        QString kept;       // the text of its other row
        QString changed;    // the text of the row the test changes
        QString childRows;  // counts the record's rows
    };
    // The record with two rows, edited from its list; window is null when that failed.
    Opened open(int index);
    static bool save(GVEditWindow* ew, int road);
    static void addRows(bool gridsOnly);

    GVAppWindow* m_app = nullptr;
};

namespace {
enum Removal {
    DeleteKey,    // the row chosen in the grid, Delete, "Tak"
    TreeGranted,  // the role's grid is hidden: a double click takes the permission back
};
enum SaveRoad { ByShortcut, ByClosing };

// The record (seed: %1 a name of its own, ID returned), its property table (object name), and
// the two child rows (%1 the record's id, %2 the row's text) as their table, parent column and
// text column name them.
struct ChangeCase
{
    const char* unit;
    const char* seed;
    const char* propTable;
    Removal removal;
    const char* childTable;
    const char* parentColumn;
    const char* textColumn;
    const char* childSeed;
};

const QList<ChangeCase>& changeCases()
{
    static const QList<ChangeCase> cases = {
        {"FEATURE_KIND", "INSERT INTO GV_FEATURE_KIND (NAME) VALUES ('%1')", ":PROPS:GV_ATTRIBUTE", DeleteKey,
         "GV_ATTRIBUTE", "ID_GV_FEATURE_KIND", "NAME",
         "INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, '%2')"},
        {"FEATURE2_KIND", "INSERT INTO GV_FEATURE2_KIND (NAME) VALUES ('%1')", ":PROPS:GV_ATTRIBUTE2", DeleteKey,
         "GV_ATTRIBUTE2", "ID_GV_FEATURE2_KIND", "NAME",
         "INSERT INTO GV_ATTRIBUTE2 (ID_GV_FEATURE2_KIND, NAME) VALUES (%1, '%2')"},
        {"FEATURE3_KIND", "INSERT INTO GV_FEATURE3_KIND (NAME) VALUES ('%1')", ":PROPS:GV_ATTRIBUTE3", DeleteKey,
         "GV_ATTRIBUTE3", "ID_GV_FEATURE3_KIND", "NAME",
         "INSERT INTO GV_ATTRIBUTE3 (ID_GV_FEATURE3_KIND, NAME) VALUES (%1, '%2')"},
        {"REPRESENTATIVE", "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', '%1')",
         ":PROPS:GV_REPRESENTATIVE_TEL", DeleteKey, "GV_REPRESENTATIVE_TEL", "ID_GV_REPRESENTATIVE", "NAME",
         "INSERT INTO GV_REPRESENTATIVE_TEL (ID_GV_REPRESENTATIVE, ID_GV_TELEPHONE_TYPE, NAME) VALUES (%1, 1, '%2')"},
        {"REPRESENTATIVE", "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME) VALUES ('Jan', '%1')",
         ":PROPS:GV_REPRESENTATIVE_EMAIL", DeleteKey, "GV_REPRESENTATIVE_EMAIL", "ID_GV_REPRESENTATIVE", "NAME",
         "INSERT INTO GV_REPRESENTATIVE_EMAIL (ID_GV_REPRESENTATIVE, NAME) VALUES (%1, '%2@example.com')"},
        {"CONTRACTOR", "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('%1', '%1')", "addresses", DeleteKey,
         "GV_ADDRESS", "ID_GV_CONTRACTOR", "ADDRESS",
         "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS) VALUES (%1, 'ul. %2')"},
        {"ROLE", "INSERT INTO GV_ROLE (NAME) VALUES ('%1')", ":PROPS:GV_ROLE_CONTENT", TreeGranted,
         "GV_ROLE_CONTENT", "ID_GV_ROLE", "PERMISSION",
         "INSERT INTO GV_ROLE_CONTENT (ID_GV_ROLE, UNIT_NAME, PERMISSION) VALUES (%1, 'CITY', '%2')"},
    };
    return cases;
}

// The page holding w comes to the front, as a click on its tab brings it.
void showPage(QWidget* w)
{
    for (QWidget* page = w; page && page->parentWidget(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(page);
    }
}

QString boxes()
{
    QStringList out;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        out << r.caption + QStringLiteral(": ") + r.text;
    return out.join(QStringLiteral(" | "));
}

// The save has closed the window, and no box but those captioned so was shown: nothing refused.
bool closedAsking(const QPointer<GVEditWindow>& window, const QStringList& captions)
{
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        if (!captions.contains(r.caption))
            return false;
    return !window || window->getClosed();
}

// The grid's cell (row, column) showing text, with the focus in the grid: (-1, -1) when none.
QPoint chooseCell(GVXPropTable* table, const QString& text)
{
    for (int r = 0; r < table->numRows(); ++r) {
        for (int col = 0; col < table->numCols(); ++col) {
            if (table->isColumnHidden(col) || !table->text(r, col).contains(text))
                continue;
            showPage(table);
            table->setFocus();
            table->setCurrentCell(r, col);
            return QPoint(col, r);
        }
    }
    return QPoint(-1, -1);
}
} // namespace

void tst_PropTableChange::initTestCase()
{
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    m_app->getQtMainWindow()->show();
}

void tst_PropTableChange::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

void tst_PropTableChange::cleanup()
{
    GVUnitTestHost::closeWindows(m_app);
}

void tst_PropTableChange::addRows(bool gridsOnly)
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("road");
    for (int i = 0; i < changeCases().size(); ++i) {
        const ChangeCase& c = changeCases().at(i);
        if (gridsOnly && c.removal != DeleteKey)
            continue;
        QTest::addRow("%s %s, Ctrl+S", c.unit, c.childTable) << i << int(ByShortcut);
        QTest::addRow("%s %s, Zamknij", c.unit, c.childTable) << i << int(ByClosing);
    }
}

tst_PropTableChange::Opened tst_PropTableChange::open(int index)
{
    Opened out;
    const ChangeCase& c = changeCases().at(index);
    GVUnit* unit = GVAppWindow::getUnit(QLatin1String(c.unit));
    if (!unit)
        return out;
    static int serial = 0;
    ++serial;
    out.id = insert(QString::fromUtf8(c.seed).arg(QStringLiteral("Zmiana %1").arg(serial)));
    // The role's rows are permissions of one unit: two the role unit knows.
    const bool role = c.removal == TreeGranted;
    out.kept = role ? QStringLiteral("BROWSE") : QStringLiteral("Zostaje%1").arg(serial);
    out.changed = role ? QStringLiteral("EDIT") : QStringLiteral("Zmieniane%1").arg(serial);
    if (out.id <= 0 || insert(QString::fromUtf8(c.childSeed).arg(out.id).arg(out.kept)) <= 0)
        return out;
    out.changedId = insert(QString::fromUtf8(c.childSeed).arg(out.id).arg(out.changed));
    out.childRows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                        .arg(QLatin1String(c.childTable), QLatin1String(c.parentColumn))
                        .arg(out.id);
    GVFindWindow* fw = unit->showFindWindow();
    if (out.changedId <= 0 || !fw)
        return out;
    fw->refresh();
    fw->setSelection(out.id);
    QAction* edit = fw->getAction(QStringLiteral("fwEditAct"));
    if (fw->getSelectedId() != out.id || !edit)
        return out;
    edit->trigger();
    GVEditWindow* ew = unit->editWindow();
    QMainWindow* mw = ew ? ew->getQtMainWindow() : nullptr;
    if (!mw)
        return out;
    mw->activateWindow();
    out.table = mw->findChild<GVXPropTable*>(QLatin1String(c.propTable));
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    // Opened unchanged: nothing to save yet.
    if (QTest::qWaitForWindowActive(mw) && out.table && save && !save->isEnabled())
        out.window = ew;
    return out;
}

bool tst_PropTableChange::save(GVEditWindow* ew, int road)
{
    QAction* save = ew->getAction(QStringLiteral("saveAct"));
    if (!save || !save->isEnabled())
        return false;
    if (road == ByShortcut) {
        QTest::keyClick(ew->getQtMainWindow()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    } else {
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        ew->getAction(QStringLiteral("exitAct"))->trigger();
    }
    flush();
    return true;
}

void tst_PropTableChange::removedRowAloneIsSaved_data()
{
    addRows(false);
}

void tst_PropTableChange::removedRowAloneIsSaved()
{
    QFETCH(int, index);
    QFETCH(int, road);
    const ChangeCase& c = changeCases().at(index);
    const Opened opened = open(index);
    QVERIFY(opened.window);
    QCOMPARE(scalar(opened.childRows).toInt(), 2);
    QMainWindow* mw = opened.window->getQtMainWindow();

    GVMessageBox::clearHistory();
    if (c.removal == DeleteKey) {
        const int rows = opened.table->numRows();
        QVERIFY2(chooseCell(opened.table, opened.changed).y() >= 0, qPrintable(opened.changed));
        GVMessageBox::enqueueAnswer(QStringLiteral("&Tak"));
        QTest::keyClick(opened.table, Qt::Key_Delete);
        QCOMPARE(GVMessageBox::history().size(), 1);
        QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Usuwanie danych"));
        QCOMPARE(opened.table->numRows(), rows - 1);
    } else {
        auto* granted = mw->findChild<QTreeWidget*>(QStringLiteral("modulesEnabled"));
        QVERIFY(granted);
        showPage(granted);
        const QList<QTreeWidgetItem*> units = granted->findItems(QStringLiteral("CITY"), Qt::MatchExactly);
        QCOMPARE(units.size(), 1);
        QTreeWidgetItem* permission = nullptr;
        for (int i = 0; i < units.first()->childCount(); ++i)
            if (units.first()->child(i)->text(0) == opened.changed)
                permission = units.first()->child(i);
        QVERIFY(permission);
        granted->expandItem(units.first());
        granted->scrollToItem(permission);
        // Through the window, as the pointer sends it: press, release, then the double click.
        QWidget* top = mw->window();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           granted->viewport()->mapTo(top, granted->visualItemRect(permission).center()));
        flush();
        QCOMPARE(units.first()->childCount(), 1);
    }
    QVERIFY(save(opened.window, road));

    QVERIFY2(closedAsking(opened.window, {QStringLiteral("Usuwanie danych"), QStringLiteral("Zapisywanie")}),
             qPrintable(boxes()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2")
                        .arg(QLatin1String(c.childTable))
                        .arg(opened.changedId))
                 .toInt(),
             0);
    QCOMPARE(scalar(opened.childRows).toInt(), 1);
    QCOMPARE(scalar(opened.childRows + QStringLiteral(" AND %1 LIKE '%%2%'").arg(QLatin1String(c.textColumn), opened.kept))
                 .toInt(),
             1);
}

void tst_PropTableChange::editedCellAloneIsSaved_data()
{
    addRows(true);
}

// A stored row's text typed over in its grid, as a user types over a cell.
void tst_PropTableChange::editedCellAloneIsSaved()
{
    QFETCH(int, index);
    QFETCH(int, road);
    const ChangeCase& c = changeCases().at(index);
    const Opened opened = open(index);
    QVERIFY(opened.window);
    QWindow* window = opened.window->getQtMainWindow()->windowHandle();
    const QPoint cell = chooseCell(opened.table, opened.changed);
    QVERIFY2(cell.y() >= 0, qPrintable(opened.changed));
    const QString typed = QStringLiteral("Nowa") + opened.changed.mid(9);
    for (const QChar ch : typed)
        QTest::keyClick(window, ch.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(opened.table->text(cell.y(), cell.x()), typed);
    QVERIFY(save(opened.window, road));

    QVERIFY2(closedAsking(opened.window, {QStringLiteral("Zapisywanie")}), qPrintable(boxes()));
    QCOMPARE(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                        .arg(QLatin1String(c.textColumn), QLatin1String(c.childTable))
                        .arg(opened.changedId))
                 .toString(),
             typed);
    QCOMPARE(scalar(opened.childRows).toInt(), 2);
}

GV_TEST_MAIN(tst_PropTableChange)
#include "tst_proptablechange.moc"
