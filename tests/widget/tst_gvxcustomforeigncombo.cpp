/*
 * Checks a combo that lists one column of a database table and hands out the id of the chosen row.
 * Before each test init() opens a new test database and adds four cities; each test then builds
 * its own combo, sets table, field, filter and order in varying sequence, and compares the texts,
 * the id and the emitted signals. Rows are read once both the table and the field name are known,
 * so the order of the setter calls matters. User actions are played on the inner QComboBox, found
 * by its object name "cbox".
 */
#include "gvtestdatabase.h"
#include "gvtestenv.h"
#include "gvxcustomforeigncombo.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

class tst_GVXCustomForeignCombo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsFilteredAndOrdered_data();
    void listsFilteredAndOrdered();
    void secondTableNameOnlyStores();
    void emptyResultKeepsTheChoice();
    void duplicateTextsAreToldApartById();
    void orderType_data();
    void orderType();
    void wheelAndEnabling();

private:
    static QStringList texts(GVXCustomForeignCombo& c);
    GVTestDatabase* m_db = nullptr;
};

void tst_GVXCustomForeignCombo::init()
{
    m_db = new GVTestDatabase;
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // The ids 3, 5, 8 and 9 never equal a row index, so a mix-up of the two shows at once. Two
    // rows share one name on purpose.
    QVERIFY(m_db->exec(QStringList() << "INSERT INTO GV_CITY (ID, NAME) VALUES (3, 'Łódź')"
                                     << "INSERT INTO GV_CITY (ID, NAME) VALUES (5, 'Kraków')"
                                     << "INSERT INTO GV_CITY (ID, NAME) VALUES (8, 'Kraków')"
                                     << "INSERT INTO GV_CITY (ID, NAME) VALUES (9, 'Gdańsk')"));
}

void tst_GVXCustomForeignCombo::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

QStringList tst_GVXCustomForeignCombo::texts(GVXCustomForeignCombo& c)
{
    QStringList list;
    auto* box = c.findChild<QComboBox*>(QStringLiteral("cbox"));
    for (int i = 0; i < box->count(); ++i)
        list << c.text(i);
    return list;
}

void tst_GVXCustomForeignCombo::listsFilteredAndOrdered_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("firstId");
    QTest::newRow("all by id") << "" << "GV_CITY.ID" << QStringList{"Łódź", "Kraków", "Kraków", "Gdańsk"} << 3;
    // ID>4 drops id 3 and leaves 5, 8 and 9, so the first row's id is 5.
    QTest::newRow("filtered") << "GV_CITY.ID>4" << "GV_CITY.ID" << QStringList{"Kraków", "Kraków", "Gdańsk"} << 5;
}

void tst_GVXCustomForeignCombo::listsFilteredAndOrdered()
{
    QFETCH(QString, filter);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);
    QFETCH(int, firstId);
    GVXCustomForeignCombo c;
    QSignalSpy ids(&c, &GVXCustomForeignCombo::idChangedS);
    c.setFilter(filter);
    c.setOrder(order);
    // Filter and order alone read nothing, nor does the table name that follows; the field name
    // completes the pair and fills the list.
    QCOMPARE(c.count(), 0);
    c.setTableName(QStringLiteral("GV_CITY"));
    QCOMPARE(c.count(), 0);
    c.setFieldName(QStringLiteral("NAME"));
    QCOMPARE(texts(c), expected);
    QCOMPARE(c.count(), int(expected.size()));
    QCOMPARE(c.foreignId(), firstId);
    QCOMPARE(ids.last().at(0).toInt(), firstId);
    c.setValue(9);
    QCOMPARE(c.getText(), QStringLiteral("Gdańsk"));
    QCOMPARE(c.foreignId(), 9);
    // An id that is not listed changes nothing.
    c.setValue(42);
    QCOMPARE(c.foreignId(), 9);
}

void tst_GVXCustomForeignCombo::secondTableNameOnlyStores()
{
    GVXCustomForeignCombo c;
    c.setFieldName(QStringLiteral("NAME"));
    c.setTableName(QStringLiteral("GV_CITY"));
    QCOMPARE(c.count(), 4);
    // A read from this missing table could not yield the four cities, so the unchanged count shows
    // that only the name was stored.
    c.setTableName(QStringLiteral("GV_NO_SUCH_TABLE"));
    QCOMPARE(c.count(), 4);
    QCOMPARE(c.tableName(), QStringLiteral("GV_NO_SUCH_TABLE"));
}

void tst_GVXCustomForeignCombo::emptyResultKeepsTheChoice()
{
    GVXCustomForeignCombo c;
    c.setTableName(QStringLiteral("GV_CITY"));
    c.setFieldName(QStringLiteral("NAME"));
    c.setValue(8);
    // The spy starts after setValue(8), so it holds only what the filter change emits.
    QSignalSpy ids(&c, &GVXCustomForeignCombo::idChangedS);
    c.setFilter(QStringLiteral("GV_CITY.ID<0"));
    QVERIFY(texts(c).isEmpty());
    // The getter and the signal part ways here: foreignId() stays 8 while the one signal carries
    // 0.
    QCOMPARE(c.foreignId(), 8);
    QCOMPARE(ids.count(), 1);
    QCOMPARE(ids.first().at(0).toInt(), 0);
}

void tst_GVXCustomForeignCombo::duplicateTextsAreToldApartById()
{
    GVXCustomForeignCombo c;
    c.setOrder(QStringLiteral("GV_CITY.ID"));
    c.setTableName(QStringLiteral("GV_CITY"));
    c.setFieldName(QStringLiteral("NAME"));
    auto* box = c.findChild<QComboBox*>(QStringLiteral("cbox"));
    // Emitting activated() stands in for a user's pick. Ordered by id, row 2 is id 8 and row 1 is
    // id 5, both with the same text.
    emit box->activated(2);
    QCOMPARE(c.foreignId(), 8);
    emit box->activated(1);
    QCOMPARE(c.foreignId(), 5);
}

void tst_GVXCustomForeignCombo::orderType_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("first");
    QTest::newRow("desc") << "desc" << "DESC" << "Łódź";
    QTest::newRow("DESC") << "DESC" << "DESC" << "Łódź";
    // Just the two spellings "desc" and "DESC" turn the order round; mixed case falls back to ASC.
    QTest::newRow("Desc is ascending") << "Desc" << "ASC" << "Gdańsk";
    QTest::newRow("empty is ascending") << "" << "ASC" << "Gdańsk";
}

void tst_GVXCustomForeignCombo::orderType()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QFETCH(QString, first);
    GVXCustomForeignCombo c;
    c.setTableName(QStringLiteral("GV_CITY"));
    c.setFieldName(QStringLiteral("NAME"));
    // The list is already loaded here, so the order and its direction must each take effect on a
    // filled combo.
    c.setOrder(QStringLiteral("GV_CITY.NAME"));
    c.setOrderType(given);
    QCOMPARE(c.orderType(), stored);
    QCOMPARE(c.text(0), first);
}

void tst_GVXCustomForeignCombo::wheelAndEnabling()
{
    GVXCustomForeignCombo c;
    c.setTableName(QStringLiteral("GV_CITY"));
    c.setFieldName(QStringLiteral("NAME"));
    auto* box = c.findChild<QComboBox*>(QStringLiteral("cbox"));
    // One wheel notch down, which would move a plain QComboBox from row 0 to row 1; here the index
    // has to stay 0.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box, &wheel);
    QCOMPARE(box->currentIndex(), 0);
    c.setEnabled(false);
    // Disabling reaches the inner box only, while the surrounding widget still reports itself
    // enabled.
    QVERIFY(!box->isEnabled());
    QVERIFY(c.isEnabled());
}

GV_TEST_MAIN(tst_GVXCustomForeignCombo)
#include "tst_gvxcustomforeigncombo.moc"
