/*
 * Drives edit windows with real key presses and mouse clicks, then checks the outcome in the
 * database with plain SQL. Each data row names a unit, whether the record is new or stored, and
 * the way to save. From that, open() seeds a stored record if needed and goes through the list to
 * the edit window, typeFields() fills it and save() triggers the action. The application is
 * started once and shared by every row, while cleanup() closes the windows between rows. Checks
 * therefore search for unique typed texts and compare row counts before and after, instead of
 * relying on fixed totals.
 */
#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>

using GVUnitTestHost::flush;
using GVUnitTestHost::insert;

// Saving from the edit windows that hold property tables, opened from their lists as a user
// opens them: one save stores the record once, moves its VERSION on by one step, closes the
// window, and asks nothing; with the window kept open, the next save updates the same record.
class tst_EditWindowSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void saveStoresOnceAndCloses_data();
    void saveStoresOnceAndCloses();
    void saveAgainUpdatesSameRecord_data();
    void saveAgainUpdatesSameRecord();

private:
    // The data column holds this as an int, so the tests cast it back with SaveRoad(road).
    enum SaveRoad { ByShortcut, ByButton };
    // What open() hands to a test. A null window means some step on the way failed. The QPointer
    // also turns null by itself if the window object is deleted after a save, so the tests can
    // still look at it then.
    struct Opened
    {
        QPointer<GVEditWindow> window;
        int id = -1;               // the record edited, -1 for a new one
        // Stays 0 for a new record, so its first save is expected to store version 0.10, which is
        // 10 here.
        int versionBefore = 0;     // hundredths
    };

    static void addUnitRows();
    static QString value(const QString& field);
    static int hundredths(const QString& sql);
    static QString boxes();
    Opened open(bool existing);
    bool type(GVEditWindow* ew, const QString& widget, const QString& text);
    // Types each field's test value; *typed is the last one.
    bool typeFields(GVEditWindow* ew, const QString& prefix, const QStringList& fields, QString* typed);
    static bool save(GVEditWindow* ew, SaveRoad road, QLineEdit* focused);

    GVAppWindow* m_app = nullptr;
};

namespace {
// Where the unit's record lives and how a test fills it: the fields of a new record, typed in
// order (the last keeps the focus), the field changed in a stored record, the statement that
// stores one (ID returned), and the property rows that record holds (%1: its id).
struct UnitCase
{
    const char* unit;
    const char* table;
    QStringList newFields;
    // Must also be the last entry of newFields: the tests look up the saved row by this column and
    // the last text typed, and the second save reuses the line edit of the last field.
    const char* editField;
    // Every %1 takes the same unique text, so the seeded row cannot be mistaken for another.
    const char* seed;
    // The tests also cut these statements apart to count the rows, so keep the shape "INSERT INTO
    // table (parent key, ...": single spaces, the table as third word and the parent's id column
    // first in the brackets.
    QStringList children;
};

const QList<UnitCase>& unitCases()
{
    // Built once and kept for the whole run, so the pointers unitCase() returns into this list
    // stay valid.
    static const QList<UnitCase> cases = {
        {"CONTRACTOR", "GV_CONTRACTOR", {"SYMBOL", "NAME"}, "NAME",
         "INSERT INTO GV_CONTRACTOR (SYMBOL, NAME) VALUES ('%1', '%1')",
         {"INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, DEFAULT_ADDRESS) VALUES (%1, 'ul. Polna 1', 1)"}},
        {"REPRESENTATIVE", "GV_REPRESENTATIVE", {"NAME", "LASTNAME", "DESCRIPTION"}, "DESCRIPTION",
         "INSERT INTO GV_REPRESENTATIVE (NAME, LASTNAME, DESCRIPTION) VALUES ('Jan', 'Testowy', '%1')",
         {"INSERT INTO GV_REPRESENTATIVE_TEL (ID_GV_REPRESENTATIVE, ID_GV_TELEPHONE_TYPE, NAME) VALUES (%1, 1, '12 345 67 89')",
          "INSERT INTO GV_REPRESENTATIVE_EMAIL (ID_GV_REPRESENTATIVE, NAME) VALUES (%1, 'jan@example.com')"}},
        {"FEATURE_KIND", "GV_FEATURE_KIND", {"NAME", "DESCRIPTION"}, "DESCRIPTION",
         "INSERT INTO GV_FEATURE_KIND (NAME, DESCRIPTION) VALUES ('%1', '%1')",
         {"INSERT INTO GV_ATTRIBUTE (ID_GV_FEATURE_KIND, NAME) VALUES (%1, 'hurtownia')"}},
        {"FEATURE2_KIND", "GV_FEATURE2_KIND", {"NAME", "DESCRIPTION"}, "DESCRIPTION",
         "INSERT INTO GV_FEATURE2_KIND (NAME, DESCRIPTION) VALUES ('%1', '%1')",
         {"INSERT INTO GV_ATTRIBUTE2 (ID_GV_FEATURE2_KIND, NAME) VALUES (%1, 'angielski')"}},
        {"FEATURE3_KIND", "GV_FEATURE3_KIND", {"NAME", "DESCRIPTION"}, "DESCRIPTION",
         "INSERT INTO GV_FEATURE3_KIND (NAME, DESCRIPTION) VALUES ('%1', '%1')",
         {"INSERT INTO GV_ATTRIBUTE3 (ID_GV_FEATURE3_KIND, NAME) VALUES (%1, 'stały')"}},
        {"ROLE", "GV_ROLE", {"NAME"}, "NAME", "INSERT INTO GV_ROLE (NAME) VALUES ('%1')",
         {"INSERT INTO GV_ROLE_CONTENT (ID_GV_ROLE, UNIT_NAME, PERMISSION) VALUES (%1, 'CITY', 'BROWSE')"}},
    };
    return cases;
}

const UnitCase* unitCase(const QString& unit)
{
    for (const UnitCase& c : unitCases())
        if (unit == QLatin1String(c.unit))
            return &c;
    return nullptr;
}
} // namespace

void tst_EditWindowSave::initTestCase()
{
    // The error text is shown if the start fails. Each unit is then looked up once here, so a
    // missing one stops the run before any data row uses it.
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error);
    QVERIFY2(m_app, qPrintable(error));
    m_app->getQtMainWindow()->show();
    for (const UnitCase& c : unitCases())
        QVERIFY2(GVAppWindow::getUnit(QLatin1String(c.unit)), c.unit);
}

void tst_EditWindowSave::cleanupTestCase()
{
    GVUnitTestHost::stop(m_app);
}

// Qt Test runs this after each data row, also after a failed one, so a window left open by one row
// does not reach the next.
void tst_EditWindowSave::cleanup()
{
    GVUnitTestHost::closeWindows(m_app);
}

void tst_EditWindowSave::addUnitRows()
{
    // Six units, two kinds of record and two ways to save give 24 rows, named like "CONTRACTOR,
    // new, Ctrl+S". The values must follow the column order set in saveStoresOnceAndCloses_data():
    // unit, existing, road.
    for (const UnitCase& c : unitCases())
        for (const char* record : {"new", "stored"})
            for (const char* road : {"Ctrl+S", "Zapisz"})
                QTest::addRow("%s, %s, %s", c.unit, record, road)
                    << QString::fromLatin1(c.unit) << (qstrcmp(record, "stored") == 0)
                    << int(qstrcmp(road, "Ctrl+S") == 0 ? ByShortcut : ByButton);
}

// A text no other row of any table holds, short enough for every field filled with it.
QString tst_EditWindowSave::value(const QString& field)
{
    // The counter runs on through the whole program, so no two calls give the same text. Only four
    // characters of the field are kept: "SYMBOL" may give "SYMB zapis 7".
    static int serial = 0;
    return field.left(4) + QStringLiteral(" zapis %1").arg(++serial);
}

int tst_EditWindowSave::hundredths(const QString& sql)
{
    // Whole hundredths avoid comparing fractions: 0.1 becomes 10. Without a result the answer is
    // -999, which cannot match an expected version counted up from a real one.
    const QVariant v = GVUnitTestHost::scalar(sql);
    return v.isValid() ? qRound(v.toDouble() * 100) : -999;
}

QString tst_EditWindowSave::boxes()
{
    QStringList out;
    for (const GVMessageBox::Record& r : GVMessageBox::history())
        out << r.caption + QStringLiteral(": ") + r.text;
    return out.join(QStringLiteral(" | "));
}

// The unit's list, and from it "Nowy", or "Edytuj" on a stored record with property rows.
tst_EditWindowSave::Opened tst_EditWindowSave::open(bool existing)
{
    // Each early return leaves window null, which is what the callers test. The id may already be
    // set by then.
    Opened out;
    // Fetched from the current data row, so this can only be called from a test whose data has a
    // unitName column.
    QFETCH(QString, unitName);
    const UnitCase* c = unitCase(unitName);
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    if (!c || !unit)
        return out;
    if (existing) {
        out.id = insert(QString::fromUtf8(c->seed).arg(value(QStringLiteral("seed"))));
        if (out.id <= 0)
            return out;
        // The property rows need the id of the record just inserted, so they come second.
        for (const QString& child : c->children)
            if (insert(child.arg(out.id)) <= 0)
                return out;
        // Read after seeding and before the window opens, so that only the window's own saves
        // count towards the difference.
        out.versionBefore = hundredths(QStringLiteral("SELECT VERSION FROM %1 WHERE ID = %2").arg(QLatin1String(c->table)).arg(out.id));
    }
    GVFindWindow* fw = unit->showFindWindow();
    if (!fw)
        return out;
    // The record was inserted by SQL, behind the list's back, so the list is read again before the
    // record is selected. The check below makes sure "Edytuj" will not open some other record.
    fw->refresh();
    if (existing) {
        fw->setSelection(out.id);
        if (fw->getSelectedId() != out.id)
            return out;
    }
    QAction* action = fw->getAction(existing ? QStringLiteral("fwEditAct") : QStringLiteral("fwNewAct"));
    if (!action)
        return out;
    action->trigger();
    out.window = unit->editWindow();
    return out;
}

bool tst_EditWindowSave::type(GVEditWindow* ew, const QString& widget, const QString& text)
{
    auto* edit = ew->getQtMainWindow()->findChild<QLineEdit*>(widget);
    if (!edit)
        return false;
    edit->setFocus();
    // Typing then replaces the stored text instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Compares what the field really holds, so a length limit, a validator or a read-only field
    // that drops characters shows up here rather than as a puzzling result after the save.
    return edit->text() == text;
}

bool tst_EditWindowSave::save(GVEditWindow* ew, SaveRoad road, QLineEdit* focused)
{
    QMainWindow* mw = ew->getQtMainWindow();
    if (road == ByShortcut) {
        // Qt matches a window's shortcuts only while that window is active, so without this wait
        // Ctrl+S could go unnoticed.
        if (!QTest::qWaitForWindowActive(mw))
            return false;
        QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
    } else {
        QAction* save = ew->getAction(QStringLiteral("saveAct"));
        QWidget* button = nullptr;
        // Takes the first toolbar that shows the save action. If the action or its button is
        // missing, button stays null and the cast below fails.
        for (QToolBar* bar : mw->findChildren<QToolBar*>())
            if (!button && save)
                button = bar->widgetForAction(save);
        if (!qobject_cast<QToolButton*>(button))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    flush();
    return true;
}

bool tst_EditWindowSave::typeFields(GVEditWindow* ew, const QString& prefix, const QStringList& fields,
                                    QString* typed)
{
    for (const QString& f : fields) {
        *typed = value(f);
        if (!type(ew, prefix + f, *typed)) {
            qWarning("could not type into %s", qPrintable(f));
            return false;
        }
    }
    return true;
}

void tst_EditWindowSave::saveStoresOnceAndCloses_data()
{
    QTest::addColumn<QString>("unitName");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("road");
    addUnitRows();
}

void tst_EditWindowSave::saveStoresOnceAndCloses()
{
    QFETCH(QString, unitName);
    QFETCH(bool, existing);
    QFETCH(int, road);
    // Not null here: the unit names in the data come from the same list that is searched.
    const UnitCase* c = unitCase(unitName);
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    const QString table = QLatin1String(c->table);
    const Opened opened = open(existing);
    QVERIFY(opened.window);
    QVERIFY(!existing || opened.id > 0);
    const QString prefix = table + QLatin1Char(':');
    QString typed;
    const QStringList fields = existing ? QStringList{QString::fromLatin1(c->editField)} : c->newFields;
    QVERIFY(typeFields(opened.window, prefix, fields, &typed));
    // Counted after open() has seeded its record, so a stored record must add nothing and a new
    // one exactly one row.
    const int rowsBefore = GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    auto* focused = opened.window->getQtMainWindow()->findChild<QLineEdit*>(prefix + fields.last());
    QVERIFY(save(opened.window, SaveRoad(road), focused));

    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(boxes()));
    // The window may already be deleted or only marked closed; both count as closed. The QPointer
    // is tested first, so a deleted window is not called.
    QVERIFY(!opened.window || opened.window->getClosed());
    QVERIFY(!unit->editWindow());
    // The shared tail of the three queries below. The typed text is unique, so a count of 1 shows
    // that the record was stored, and only once.
    const QString stored = QStringLiteral("FROM %1 WHERE %2 = '%3'").arg(table, QLatin1String(c->editField), typed);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) ") + stored).toInt(), 1);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(),
             rowsBefore + (existing ? 0 : 1));
    // The text must sit under the id that was opened, so the save changed that row and did not put
    // a new one in its place.
    if (existing)
        QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT ID ") + stored).toInt(), opened.id);
    // One step is 0.10. A record saved twice by one key press would show 20 here.
    QCOMPARE(hundredths(QStringLiteral("SELECT VERSION ") + stored), opened.versionBefore + 10);
    for (const QString& child : c->children) {
        // For "INSERT INTO GV_ADDRESS (ID_GV_CONTRACTOR, ADDRESS, ..." this gives GV_ADDRESS, and
        // the next line gives ID_GV_CONTRACTOR. A stored record must still have its one property
        // row, neither lost nor doubled. For a new record the id is -1, and no row may have been
        // stored under it.
        const QString childTable = child.section(QLatin1Char(' '), 2, 2);
        const QString key = child.section(QLatin1Char('('), 1, 1).section(QLatin1Char(','), 0, 0);
        QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                            .arg(childTable, key)
                                            .arg(opened.id))
                     .toInt(),
                 existing ? 1 : 0);
    }
}

void tst_EditWindowSave::saveAgainUpdatesSameRecord_data()
{
    saveStoresOnceAndCloses_data();
}

// Close-on-save off: the window stays open after each save, and every save of it updates the one
// record it holds, also right after that record was inserted.
void tst_EditWindowSave::saveAgainUpdatesSameRecord()
{
    QFETCH(QString, unitName);
    QFETCH(bool, existing);
    QFETCH(int, road);
    const UnitCase* c = unitCase(unitName);
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    const QString table = QLatin1String(c->table);
    const QString prefix = table + QLatin1Char(':');
    const Opened opened = open(existing);
    QVERIFY(opened.window);
    // Must come before the first save, which would otherwise close the window the rest of the test
    // works on.
    opened.window->setCloseOnSave(false);
    const QStringList fields = existing ? QStringList{QString::fromLatin1(c->editField)} : c->newFields;
    QString typed;
    QVERIFY(typeFields(opened.window, prefix, fields, &typed));
    auto* focused = opened.window->getQtMainWindow()->findChild<QLineEdit*>(prefix + fields.last());
    QVERIFY(save(opened.window, SaveRoad(road), focused));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(boxes()));
    QCOMPARE(unit->editWindow(), opened.window.data());
    // The save action is off while there is nothing to save and, as checked further down, on again
    // after typing.
    QVERIFY(!opened.window->getAction(QStringLiteral("saveAct"))->isEnabled());
    const int id = GVUnitTestHost::scalar(QStringLiteral("SELECT ID FROM %1 WHERE %2 = '%3'")
                                              .arg(table, QLatin1String(c->editField), typed))
                       .toInt();
    QVERIFY(id > 0);
    // After an insert the window must have taken over the new row's id, or its next save could not
    // update that row.
    QCOMPARE(opened.window->currentId(), id);
    // Counted after the first save, so the second one must leave the number as it is, for new and
    // stored records alike.
    const int rows = GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();

    const QString again = value(QString::fromLatin1(c->editField));
    QVERIFY(type(opened.window, prefix + QLatin1String(c->editField), again));
    QVERIFY(opened.window->getAction(QStringLiteral("saveAct"))->isEnabled());
    // The same line edit serves again, since the window stayed open and the last field is also the
    // one just changed.
    QVERIFY(save(opened.window, SaveRoad(road), focused));
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(boxes()));
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), rows);
    QCOMPARE(GVUnitTestHost::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                                        .arg(QLatin1String(c->editField), table)
                                        .arg(id))
                 .toString(),
             again);
    // Two saves make two steps: a new record goes from 0 to 0.10 and then 0.20.
    QCOMPARE(hundredths(QStringLiteral("SELECT VERSION FROM %1 WHERE ID = %2").arg(table).arg(id)),
             opened.versionBefore + 20);

    // Closed now, it asks nothing: all is saved.
    opened.window->closeNow();
    flush();
    QVERIFY2(GVMessageBox::history().isEmpty(), qPrintable(boxes()));
    QVERIFY(!unit->editWindow());
}

GV_TEST_MAIN(tst_EditWindowSave)
#include "tst_editwindowsave.moc"
