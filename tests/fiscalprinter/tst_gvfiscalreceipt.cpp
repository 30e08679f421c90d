/*
 * Checks the receipt object: its arithmetic test, its numbered lines, its header and footer texts,
 * and copying. The arithmetic rows go through fill(), which turns short number lists into receipt
 * lines, before discount and total are set and checkFiscalReceipt() compares them. Receipt lines
 * are numbered from one, header and footer texts from zero.
 */
#include "gvfiscalreceipt.h"
#include "gvtestenv.h"

// One line: quantity, price, discount amount, value.
using Lines = QList<QList<double>>;

class tst_GVFiscalReceipt : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void linesByNumber();
    void headerAndFooter_data();
    void headerAndFooter();
    void copyKeepsOriginal();
};

// Each inner list must have four numbers, since at() does not allow an index past the end. The
// value is passed well before the discount amount, so the order of the arguments differs from that
// of the list.
static void fill(GVFiscalReceipt& r, const Lines& lines)
{
    for (const QList<double>& l : lines)
        r.addFiscalReceiptLine(FR_LINE_ITEM, l.at(0), QStringLiteral("Towar"), 0, l.at(1), 0, l.at(3), 0, 0,
                               QStringLiteral("22%"), FR_DISCOUNT_NONE, 0, l.at(2));
}

void tst_GVFiscalReceipt::check_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << Lines() << 0.0 << 0.0 << true;
    // The line value has to be 2 * 10 - 1 = 19, while the accepted total is 20, the amount before
    // the line discount.
    QTest::newRow("line with discount") << Lines{{2, 10, 1, 19}} << 0.0 << 20.0 << true;
    QTest::newRow("line value wrong") << Lines{{2, 10, 1, 20}} << 0.0 << 20.0 << false;
    // In binary floating point 3 * 0.1 is not exactly 0.3, so the comparison has to allow for
    // rounding. The row with 10.01 against 10 shows that a whole cent is still refused.
    QTest::newRow("three tenths") << Lines{{3, 0.1, 0, 0.3}} << 0.0 << 0.3 << true;
    // The receipt discount is taken off the sum: 10 + 10 - 5 = 15.
    QTest::newRow("receipt discount") << Lines{{1, 10, 0, 10}, {1, 10, 0, 10}} << 5.0 << 15.0 << true;
    QTest::newRow("receipt discount ignored") << Lines{{1, 10, 0, 10}, {1, 10, 0, 10}} << 5.0 << 20.0 << false;
    QTest::newRow("cent off") << Lines{{1, 10, 0, 10}} << 0.0 << 10.01 << false;
    QTest::newRow("sum of many tenths") << Lines{{1, 0.1, 0, 0.1}, {1, 0.2, 0, 0.2}, {7, 0.1, 0, 0.7}} << 0.0 << 1.0 << true;
    // The total of 10 agrees with 5 + 2 * 2.5, so the refusal comes from the second line's value,
    // 4 instead of 5.
    QTest::newRow("second line wrong") << Lines{{1, 5, 0, 5}, {2, 2.5, 0, 4}} << 0.0 << 10.0 << false;
}

void tst_GVFiscalReceipt::check()
{
    QFETCH(Lines, lines);
    QFETCH(double, discount);
    QFETCH(double, total);
    QFETCH(bool, expected);
    GVFiscalReceipt r;
    fill(r, lines);
    r.setDiscountAmount(discount);
    r.setTotalAmount(total);
    QCOMPARE(r.checkFiscalReceipt(), expected);
}

void tst_GVFiscalReceipt::linesByNumber()
{
    GVFiscalReceipt r;
    // The result is the number the next line will get, 2 after the first line. The arguments are
    // distinct so that two swapped fields would show up below.
    QCOMPARE(r.addFiscalReceiptLine(FR_LINE_OTHER, 2, QStringLiteral("Mąka"), 4, 5, 6, 7, 8, 9, QStringLiteral("7%"),
                                    FR_DISCOUNT_AMOUNT, 12, 13),
             2);
    QCOMPARE(r.addFiscalReceiptLine(FR_LINE_ITEM, 1, QStringLiteral("Cukier"), 0, 3, 0, 3, 0, 0, QStringLiteral("ZW"),
                                    FR_DISCOUNT_NONE, 0, 0),
             3);
    QCOMPARE(r.getFiscalReceiptLineCount(), 2);

    const GVFiscalReceiptLine first = r.getFiscalReceiptLine(1);
    // The line type is kept as a string of one character whose code is the type number, not as the
    // digit "1".
    QCOMPARE(first.lineType, QString(QChar(1)));
    QCOMPARE(first.quantity, 2.0);
    QCOMPARE(first.name, QStringLiteral("Mąka"));
    QCOMPARE(first.amount4, 4.0);
    QCOMPARE(first.price, 5.0);
    QCOMPARE(first.amount6, 6.0);
    QCOMPARE(first.value, 7.0);
    QCOMPARE(first.amount8, 8.0);
    QCOMPARE(first.amount9, 9.0);
    QCOMPARE(first.vatRate, QStringLiteral("7%"));
    QCOMPARE(first.discountType, FR_DISCOUNT_AMOUNT);
    QCOMPARE(first.discountValue, 12.0);
    QCOMPARE(first.discountAmount, 13.0);

    // Numbers outside the list give an empty line and delete nothing.
    QCOMPARE(r.getFiscalReceiptLine(0).name, QString());
    QCOMPARE(r.getFiscalReceiptLine(3).name, QString());
    QVERIFY(!r.deleteFiscalReceiptLine(3));
    QVERIFY(r.deleteFiscalReceiptLine(1));
    QCOMPARE(r.getFiscalReceiptLineCount(), 1);
    QCOMPARE(r.getFiscalReceiptLine(1).name, QStringLiteral("Cukier"));

    QCOMPARE(r.getFiscalReceiptNumber(), 0);
    QVERIFY(r.getReceiptDate().isNull());
}

void tst_GVFiscalReceipt::headerAndFooter_data()
{
    QTest::addColumn<bool>("footer");
    QTest::newRow("header") << false;
    QTest::newRow("footer") << true;
}

void tst_GVFiscalReceipt::headerAndFooter()
{
    QFETCH(bool, footer);
    GVFiscalReceipt r;
    auto set = [&](int i, const QString& t) { return footer ? r.setFooter(i, t) : r.setHeader(i, t); };
    auto get = [&](int i) { return footer ? r.getFooter(i) : r.getHeader(i); };
    auto count = [&]() { return footer ? r.getFooterCount() : r.getHeaderCount(); };

    // An index past the end appends, so text set at 5 in an empty list lands at 0. Setting 0
    // afterwards reports success but keeps the existing text and adds nothing.
    QVERIFY(set(5, QStringLiteral("Sklep")));
    QVERIFY(set(0, QStringLiteral("inny")));
    QCOMPARE(count(), 1);
    QCOMPARE(get(0), QStringLiteral("Sklep"));
    QVERIFY(set(1, QStringLiteral("ul. Długa 1")));
    QCOMPARE(count(), 2);
    QCOMPARE(get(1), QStringLiteral("ul. Długa 1"));
    QCOMPARE(get(3), QString());
    QCOMPARE(get(-1), QString());
    // The list that was not written must stay empty, which shows that header and footer do not
    // share storage.
    QCOMPARE(footer ? r.getHeaderCount() : r.getFooterCount(), 0);
}

void tst_GVFiscalReceipt::copyKeepsOriginal()
{
    GVFiscalReceipt r;
    fill(r, Lines{{1, 10, 0, 10}});
    r.setTotalAmount(10);
    // Changes to the copy, both to its lines and to its total, must not reach the original.
    GVFiscalReceipt copy = r;
    copy.deleteFiscalReceiptLine(1);
    copy.setTotalAmount(0);
    QCOMPARE(r.getFiscalReceiptLineCount(), 1);
    QCOMPARE(r.getTotalAmount(), 10.0);
}

GV_TEST_MAIN(tst_GVFiscalReceipt)
#include "tst_gvfiscalreceipt.moc"
