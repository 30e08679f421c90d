/*
 * Drives a GVXTable with simulated key presses, cell edits and header clicks, then checks row
 * counts, signals and cell texts. The tests build their own tables, so no state passes from one to
 * the next. keys_data() fills columns that keys() fetches by name, once per data row, so the names
 * and types in both must match. The last test gets the widget by class name from the registry, the
 * way a form would, instead of calling the constructor.
 */
#include "gvtestenv.h"
#include "gvxtable.h"
#include "gvxtableitem.h"
#include "gvwidgetregistry.h"

#include <QLineEdit>
#include <QSignalSpy>

class tst_GVXTable : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void readOnlyMode();
    void userEditEmitsValueChangedOnlyOnce();
    void headerClickSortsWholeRows();
    void registeredForForms();
};

void tst_GVXTable::keys_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("allowInsert");
    QTest::addColumn<bool>("allowDelete");
    QTest::addColumn<bool>("allowBackspace");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("deletedRow");

    // In "current", -1 means no current cell is set. In "deletedRow", -1 means rowDeleted must not
    // fire.
    QTest::newRow("insert on empty") << 0 << -1 << int(Qt::Key_Insert) << true << true << false << 1 << 1 << -1;
    QTest::newRow("insert refused") << 2 << 0 << int(Qt::Key_Insert) << false << true << false << 2 << 0 << -1;
    QTest::newRow("delete current") << 3 << 1 << int(Qt::Key_Delete) << true << true << false << 2 << 0 << 1;
    QTest::newRow("delete refused") << 3 << 1 << int(Qt::Key_Delete) << true << false << false << 3 << 0 << -1;
    QTest::newRow("delete without rows") << 0 << -1 << int(Qt::Key_Delete) << true << true << false << 0 << 0 << -1;
    QTest::newRow("delete without current") << 3 << -1 << int(Qt::Key_Delete) << true << true << false << 3 << 0 << -1;
    QTest::newRow("backspace off by default") << 3 << 2 << int(Qt::Key_Backspace) << true << true << false << 3 << 0 << -1;
    QTest::newRow("backspace on") << 3 << 2 << int(Qt::Key_Backspace) << true << true << true << 2 << 0 << 2;
}

void tst_GVXTable::keys()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(bool, allowInsert);
    QFETCH(bool, allowDelete);
    QFETCH(bool, allowBackspace);
    QFETCH(int, rowsAfter);
    QFETCH(int, inserted);
    QFETCH(int, deletedRow);

    GVXTable t;
    // Read before the property is touched, since the "backspace off by default" row relies on this
    // default.
    QVERIFY(!t.allowBackSpaceDelete());
    t.setNumCols(2);
    t.setNumRows(rows);
    if (current >= 0)
        t.setCurrentCell(current, 0);
    t.setAllowInsert(allowInsert);
    t.setAllowDelete(allowDelete);
    if (allowBackspace)
        t.setProperty("allowBackSpaceDelete", true);
    // The spies start after setNumRows(), so rows made during setup cannot be counted.
    QSignalSpy ins(&t, &GVXTable::rowInserted);
    QSignalSpy del(&t, &GVXTable::rowDeleted);
    QTest::keyClick(&t, Qt::Key(key));
    QCOMPARE(t.numRows(), rowsAfter);
    QCOMPARE(ins.count(), inserted);
    QCOMPARE(del.count(), deletedRow < 0 ? 0 : 1);
    // The signal carries the index the row had before removal: with "backspace on" it is 2,
    // although two rows (0 and 1) remain.
    if (deletedRow >= 0)
        QCOMPARE(del.first().first().toInt(), deletedRow);
}

void tst_GVXTable::readOnlyMode()
{
    GVXTable t;
    t.setNumCols(1);
    t.setNumRows(3);
    // Backspace has its own permission. With setAllowDelete(false), Insert and Delete leave 3
    // rows, but Backspace still takes the count to 2.
    t.setAllowBackSpaceDelete(true);
    t.setCurrentCell(1, 0);
    // What a read-only edit window does.
    t.setReadOnly(true);
    t.setAllowEdit(false);
    t.setAllowInsert(false);
    t.setAllowDelete(false);
    QTest::keyClick(&t, Qt::Key_Insert);
    QTest::keyClick(&t, Qt::Key_Delete);
    QCOMPARE(t.numRows(), 3);
    QTest::keyClick(&t, Qt::Key_Backspace);
    QCOMPARE(t.numRows(), 2);
    // No editor opens in read-only mode.
    t.editCell(0, 0);
    QVERIFY(!t.cellWidget(0, 0));
}

void tst_GVXTable::userEditEmitsValueChangedOnlyOnce()
{
    GVXTable t;
    t.setNumCols(2);
    t.setNumRows(2);
    t.show();
    QSignalSpy spy(&t, &GVXTableBase::valueChanged);
    t.setText(0, 0, QStringLiteral("code"));
    t.setItem(1, 1, new GVXTableItem(&t, GVXTableItem::OnTyping, QStringLiteral("x")));
    // Texts and items set by code must stay silent; the signal is for user edits.
    QCOMPARE(spy.count(), 0);

    t.setCurrentCell(1, 1);
    t.editCell(1, 1);
    auto* le = qobject_cast<QLineEdit*>(t.cellWidget(1, 1));
    QVERIFY(le);
    // This changes the editor alone. Return then commits the text to the cell.
    le->setText(QStringLiteral("typed"));
    QTest::keyClick(le, Qt::Key_Return);
    QTRY_COMPARE(t.text(1, 1), QStringLiteral("typed"));
    QTRY_VERIFY(!t.cellWidget(1, 1));
    // Counted after the editor has gone, so a second signal sent while it closes would fail here.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 1);
    QCOMPARE(spy.first().at(1).toInt(), 1);
}

void tst_GVXTable::headerClickSortsWholeRows()
{
    GVXTable t;
    t.setNumCols(2);
    t.setNumRows(3);
    const QStringList a = {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
    for (int r = 0; r < 3; ++r) {
        t.setText(r, 0, a.at(r));
        // Column 1 repeats the key of column 0, so a sort that moved one column alone would leave
        // "c1" beside "a".
        t.setText(r, 1, a.at(r) + QStringLiteral("1"));
    }
    t.columnClicked(0);
    QCOMPARE(t.text(0, 0), QStringLiteral("a"));
    QCOMPARE(t.text(0, 1), QStringLiteral("a1"));
    QCOMPARE(t.text(2, 1), QStringLiteral("c1"));
    // A second click on the same header reverses the order: "a", "b", "c" becomes "c", "b", "a".
    t.columnClicked(0);
    QCOMPARE(t.text(0, 0), QStringLiteral("c"));
}

void tst_GVXTable::registeredForForms()
{
    QVERIFY(GVWidgetRegistry::contains(QStringLiteral("GVXTable")));
    // Created without a parent, so the scoped pointer has to delete it.
    QScopedPointer<QWidget> w(GVWidgetRegistry::create(QStringLiteral("GVXTable"), nullptr, QStringLiteral("t")));
    QVERIFY(w->inherits("GVXTable"));
    // setProperty() returns true only for a property declared in the class; a merely dynamic one
    // would return false.
    QVERIFY(w->setProperty("allowInsert", false));
    QCOMPARE(qobject_cast<GVXTable*>(w.data())->allowInsert(), false);
}

GV_TEST_MAIN(tst_GVXTable)
#include "tst_gvxtable.moc"
