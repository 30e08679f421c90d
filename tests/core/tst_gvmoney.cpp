/*
 * Checks GVAppWindow's static helpers for amounts, text and dates against tables of values.
 * Rounding, money text and upper-casing are called with no window created; the two date tests make
 * one, because the working date belongs to it. No test here opens a database, and the last one
 * depends on that.
 */
#include "gvappwindow.h"
#include "gvtestenv.h"

#include <cmath>

class tst_GVMoney : public QObject
{
    Q_OBJECT
private slots:
    void round_data();
    void round();
    void roundNotFinite();
    void money_data();
    void money();
    void upper_data();
    void upper();
    void systemDate();
    void circulatingYearWithoutTables();
};

void tst_GVMoney::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // Halves go away from zero on both sides: 2.345 gives 2.35 and -2.345 gives -2.35.
    QTest::newRow("half up") << 2.345 << 2.35;
    QTest::newRow("half negative") << -2.345 << -2.35;
    QTest::newRow("below half") << 1.004999 << 1.0;
    // The value is first taken to six decimals and then rounded: 1.0049996 becomes 1.005000 and so
    // 1.01, while 1.004999 in the row above keeps its 4 and gives 1.0.
    QTest::newRow("six-decimal text decides") << 1.0049996 << 1.01;
    QTest::newRow("carry into integer") << 9.995 << 10.0;
    QTest::newRow("one decimal") << 123.4 << 123.4;
    QTest::newRow("zero") << 0.0 << 0.0;
    // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0.12.
    QTest::newRow("eighth") << 0.125 << 0.13;
    QTest::newRow("negative eighth") << -0.125 << -0.13;
    QTest::newRow("carry 99.999") << 99.999 << 100.0;
    QTest::newRow("carry 0.995") << 0.995 << 1.0;
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.0; the six-decimal text 1.005000 gives 1.01.
    QTest::newRow("binary trap") << 1.005 << 1.01;
    // The whole part alone passes the 32-bit limit of 2147483647, so an int anywhere on the way
    // would spoil the result.
    QTest::newRow("beyond 32 bits") << 3000000000.456 << 3000000000.46;
    QTest::newRow("beyond 32 bits negative") << -3000000000.456 << -3000000000.46;
    QTest::newRow("carry beyond 32 bits") << 9999999999.995 << 10000000000.0;
    // 1e20 is beyond the 64-bit limit of about 9.2e18 as well, and has to come back unchanged.
    QTest::newRow("beyond 64 bits") << 1e20 << 1e20;
}

void tst_GVMoney::round()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(GVAppWindow::round(value), expected);
}

void tst_GVMoney::roundNotFinite()
{
    // NaN is unequal to itself, so it is recognised with isnan(); infinity can be compared
    // directly.
    QVERIFY(std::isnan(GVAppWindow::round(std::nan(""))));
    QCOMPARE(GVAppWindow::round(HUGE_VAL), HUGE_VAL);
}

void tst_GVMoney::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("fraction") << 1234.5 << "1234,50" << "1 234,50";
    QTest::newRow("hundred thousand") << 100000.0 << "100000,00" << "100 000,00";
    QTest::newRow("three digits") << 123.0 << "123,00" << "123,00";
    QTest::newRow("negative thousands") << -1234.0 << "-1234,00" << "-1 234,00";
    // Groups of three are counted from the right with the minus sign as one more character: "-123"
    // has four, so a space follows the sign, while "-12" in the next row has three and gets none.
    QTest::newRow("sign counts as digit") << -123.0 << "-123,00" << "- 123,00";
    QTest::newRow("negative small") << -12.3 << "-12,30" << "-12,30";
    QTest::newRow("zero") << 0.0 << "0,00" << "0,00";
    QTest::newRow("below thousand") << 999.99 << "999,99" << "999,99";
    QTest::newRow("thousand") << 1000.0 << "1000,00" << "1 000,00";
    QTest::newRow("million") << 1234567.89 << "1234567,89" << "1 234 567,89";
}

void tst_GVMoney::money()
{
    QFETCH(double, value);
    QFETCH(QString, money);
    QFETCH(QString, grouped);
    QCOMPARE(GVAppWindow::doubleToMoney(value), money);
    QCOMPARE(GVAppWindow::doubleToMoney2(value), grouped);
}

void tst_GVMoney::upper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Plain a to z are raised and Polish lower-case letters stay as they are, so "zażółć" gives
    // "ZAżółć".
    QTest::newRow("polish lower kept") << QStringLiteral("zażółć") << QStringLiteral("ZAżółć");
    QTest::newRow("polish capitals") << QStringLiteral("Łódź") << QStringLiteral("ŁóDź");
    QTest::newRow("ascii and digits") << QStringLiteral("abc1") << QStringLiteral("ABC1");
    QTest::newRow("capitals unchanged") << QStringLiteral("ĄĘÓŚŁŻŹĆŃ") << QStringLiteral("ĄĘÓŚŁŻŹĆŃ");
    QTest::newRow("empty") << QString() << QString();
}

void tst_GVMoney::upper()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GVAppWindow::upper(text), expected);
}

void tst_GVMoney::systemDate()
{
    GVAppWindow app;
    QCOMPARE(GVAppWindow::getSystemDate(), QDate::currentDate());
    app.setSystemDate(QDate(2020, 2, 29));
    QCOMPARE(GVAppWindow::getSystemDate(), QDate(2020, 2, 29));
}

void tst_GVMoney::circulatingYearWithoutTables()
{
    // No connection at all: the queries fail quietly.
    GVAppWindow app;
    // With no answer from the queries the id is -1, and the date falls back to the window's
    // working date.
    QCOMPARE(GVAppWindow::getActualCirculatingYearIdFromSettings(), -1);
    QCOMPARE(GVAppWindow::getActualCirculatingYearDateFromSettings(), app.systemDate());
}

GV_TEST_MAIN(tst_GVMoney)
#include "tst_gvmoney.moc"
