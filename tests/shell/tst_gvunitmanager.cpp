/*
 * Loads unit libraries named in a module list and checks what GVUnitManager makes of them:
 * starting order, lookup by name and alias, reported errors and calls by method name. A test sets
 * up a ShellTree and its list, creates a GVAppWindow, then passes the relative path units/crm.xml
 * to loadModules(). Results are read from the manager, from properties of the window such as
 * loadOrder, and from the history of GVMessageBox.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunitmanager.h"
#include "shelltree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

class tst_GVUnitManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadOrder_data();
    void loadOrder();
    void brokenUnitsAreReportedAndSkipped();
    void lookupIgnoresCaseAndKnowsAliases_data();
    void lookupIgnoresCaseAndKnowsAliases();
    void malformedListLoadsNothing_data();
    void malformedListLoadsNothing();
    void unitNamedBeforeItStarts();
    void methodByNameNeedsBrowse_data();
    void methodByNameNeedsBrowse();
};

// QtTest runs this before each test function and each data row, so a box shown in one row is not
// counted in the next, where the exact size of the history is compared.
void tst_GVUnitManager::init()
{
    GVMessageBox::clearHistory();
    GVMessageBox::clearAnswers();
}

void tst_GVUnitManager::loadOrder_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("expectedOrder");
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList{"testunit_a"} << QStringList{"TESTUNIT_A"};
    // B is listed before A to tell document order from alphabetical order, which would start
    // TESTUNIT_A first.
    QTest::newRow("two in document order") << QStringList{"testunit_b", "testunit_a"}
                                           << QStringList{"TESTUNIT_B", "TESTUNIT_A"};
}

void tst_GVUnitManager::loadOrder()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, expectedOrder);
    // Locals are destroyed in reverse order: the manager goes first, then the window its units
    // point to, and the tree last.
    ShellTree tree;
    tree.setUnits(listed);
    GVAppWindow app;
    GVUnitManager manager;
    manager.loadModules(QStringLiteral("units/crm.xml"), &app);

    QCOMPARE(app.property("loadOrder").toStringList(), expectedOrder);
    // The row "none" passes here as well, so an empty list counts neither as an error nor as a
    // reason for a box.
    QVERIFY(manager.loadErrors().isEmpty());
    QVERIFY(GVMessageBox::history().isEmpty());
    for (const QString& name : listed) {
        GVUnit* unit = manager.getUnit(name);
        QVERIFY2(unit, qPrintable(name));
        QCOMPARE(unit->appWindow(), &app);
    }
}

void tst_GVUnitManager::brokenUnitsAreReportedAndSkipped()
{
    ShellTree tree;
    // The two bad entries stand between two good ones. testunit_b comes last, so it starts only if
    // a failure does not end the walk through the list.
    tree.setUnits({"testunit_a", "no_such_unit", "testunit_noentry", "testunit_b"});
    GVAppWindow app;
    GVUnitManager manager;
    manager.loadModules(QStringLiteral("units/crm.xml"), &app);

    QCOMPARE(app.property("loadOrder").toStringList(), (QStringList{"TESTUNIT_A", "TESTUNIT_B"}));
    QVERIFY(manager.getUnit("testunit_a"));
    QVERIFY(manager.getUnit("testunit_b"));
    QVERIFY(!manager.getUnit("no_such_unit"));
    QVERIFY(!manager.getUnit("testunit_noentry"));
    const QStringList errors = manager.loadErrors();
    // Errors keep the order of the list, one for each bad entry. A wrong size ends the test here,
    // before at(0) and at(1) could reach past the end.
    QCOMPARE(errors.size(), 2);
    // The path is built from the unit name used twice, as folder and as library name. Comparing
    // just the beginning leaves room for further detail after it.
    QVERIFY(errors.at(0).startsWith("Could not load library: units/no_such_unit/libno_such_unit.so"));
    QVERIFY(errors.at(1).startsWith("Could not resolve init for library: "));
    QVERIFY(errors.at(1).contains("testunit_noentry"));
    // One message names every unit that did not load.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QVERIFY(GVMessageBox::last().text.contains("no_such_unit"));
    QVERIFY(GVMessageBox::last().text.contains("testunit_noentry"));
}

void tst_GVUnitManager::lookupIgnoresCaseAndKnowsAliases_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("unitName");
    QTest::newRow("lower") << "testunit_a" << "TESTUNIT_A";
    QTest::newRow("upper") << "TESTUNIT_A" << "TESTUNIT_A";
    QTest::newRow("mixed") << "TestUnit_B" << "TESTUNIT_B";
    QTest::newRow("alias") << "beta" << "TESTUNIT_B";
    QTest::newRow("unknown") << "gamma" << "";
}

void tst_GVUnitManager::lookupIgnoresCaseAndKnowsAliases()
{
    QFETCH(QString, key);
    QFETCH(QString, unitName);
    ShellTree tree;
    tree.setUnits({"testunit_a", "testunit_b"});
    GVAppWindow app;
    GVUnitManager manager;
    manager.loadModules(QStringLiteral("units/crm.xml"), &app);
    GVUnit* unit = manager.getUnit(key);
    // A null unit becomes a null QString, which compares equal to the empty name expected in the
    // row "unknown".
    QCOMPARE(unit ? unit->unitName() : QString(), unitName);
    // Keys are kept in upper case and an alias is a key of its own, so two units give three keys.
    QCOMPARE(manager.getUnitsCollection().keys(), (QStringList{"BETA", "TESTUNIT_A", "TESTUNIT_B"}));
}

void tst_GVUnitManager::malformedListLoadsNothing_data()
{
    QTest::addColumn<QByteArray>("content");   // "-" leaves no file
    QTest::addColumn<QString>("text");
    // The module element is not closed. The list still names a unit that exists, so this row also
    // shows that nothing is loaded from the readable part before the error.
    QTest::newRow("malformed") << QByteArray("<modules><module name=\"testunit_a\"></modules>") << "Błąd w liście modułów ";
    // An empty file can be opened but holds no root element, so it gets the text for a malformed
    // list; a missing file gets the one for a list that cannot be opened.
    QTest::newRow("empty file") << QByteArray() << "Błąd w liście modułów ";
    QTest::newRow("missing file") << QByteArray("-") << "Nie można otworzyć listy modułów ";
}

void tst_GVUnitManager::malformedListLoadsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    ShellTree tree;
    if (content == "-")
        QFile::remove("units/crm.xml");
    else
        tree.writeFile("units/crm.xml", content);
    // Cleared once more after the tree is set up, so the single box counted below comes from the
    // steps that follow.
    GVMessageBox::clearHistory();
    GVAppWindow app;
    GVUnitManager manager;
    manager.loadModules(QStringLiteral("units/crm.xml"), &app);
    QVERIFY(manager.getUnitsCollection().isEmpty());
    QVERIFY(app.property("loadOrder").toStringList().isEmpty());
    // Told in a box that names the file.
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Moduły"));
    QVERIFY2(GVMessageBox::last().text.contains(text), qPrintable(GVMessageBox::last().text));
    // The box shows an absolute path with native separators, so the relative name is converted in
    // the same way before the search.
    QVERIFY2(GVMessageBox::last().text.contains(QDir::toNativeSeparators(QFileInfo("units/crm.xml").absoluteFilePath())),
             qPrintable(GVMessageBox::last().text));
}

namespace {
// Lives outside the test because a Qt message handler is a plain function and cannot carry state
// of its own.
QStringList s_traces;
void keepTrace(QtMsgType, const QMessageLogContext&, const QString& text)
{
    s_traces << text;
}
} // namespace

void tst_GVUnitManager::unitNamedBeforeItStarts()
{
    ShellTree tree;
    tree.setUnits({"testunit_a"});
    GVAppWindow app;
    GVUnitManager manager;
    s_traces.clear();
    // The earlier handler is put back before the check. A failed QVERIFY2 returns from the
    // function and would otherwise leave keepTrace() installed for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(keepTrace);
    manager.loadModules(QStringLiteral("units/crm.xml"), &app);
    qInstallMessageHandler(previous);
    // indexOf() matches the expression against a whole entry, hence the .* at both ends. The blank
    // after the name keeps a longer unit name from matching, and -1 means no entry fits.
    const int at = s_traces.indexOf(QRegularExpression(QStringLiteral(".*starting unit testunit_a .*")));
    QVERIFY2(at >= 0, qPrintable(s_traces.join('\n')));
}

void tst_GVUnitManager::methodByNameNeedsBrowse_data()
{
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("calls");
    QTest::newRow("browse") << QStringList{"BROWSE"} << "testunit_a" << "showFindWindow" << 1;
    QTest::newRow("listed without browse") << QStringList{"EDIT"} << "testunit_a" << "showFindWindow" << 0;
    // In this row and the next the counter read is still that of showFindWindow on TESTUNIT_A, so
    // 0 shows that an unknown method or unit does not end up there.
    QTest::newRow("other method") << QStringList{"BROWSE"} << "testunit_a" << "deleteAll" << 0;
    QTest::newRow("unknown unit") << QStringList{"BROWSE"} << "nothing" << "showFindWindow" << 0;
}

void tst_GVUnitManager::methodByNameNeedsBrowse()
{
    QFETCH(QStringList, rights);
    QFETCH(QString, unit);
    QFETCH(QString, method);
    QFETCH(int, calls);
    ShellTree tree;
    tree.setUnits({"testunit_a"});
    GVAppWindow app;
    // The role holds the unit name in upper case while the call passes testunit_a, so the rights
    // have to be found whatever the case.
    app.setRole({{"TESTUNIT_A", rights}});
    GVUnitManager manager;
    manager.loadModules(QStringLiteral("units/crm.xml"), &app);
    manager.unitMethodByName(unit, method);
    // A property that was not set gives an invalid QVariant, whose toInt() is 0, so rows without a
    // call need no special handling.
    QCOMPARE(app.property("showFindWindow:TESTUNIT_A").toInt(), calls);
}

GV_TEST_MAIN(tst_GVUnitManager)
#include "tst_gvunitmanager.moc"
