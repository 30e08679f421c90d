/*
 * Checks GVMailAddr::testMulti against a table of address lists, with one run for each row. A row
 * holds the list, the number of entries to be refused and their text as it must be handed back. A
 * missing comma makes one faulty entry of the whole stretch of text, and commas or brackets inside
 * quotes do not count as separators.
 */
#include "gvmailaddr.h"
#include "gvtestenv.h"

class tst_GVMailAddr : public QObject
{
    Q_OBJECT
private slots:
    void testMulti_data();
    void testMulti();
};

void tst_GVMailAddr::testMulti_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("faults");
    QTest::addColumn<QString>("bad");
    // A list with nothing in it has no entry to refuse, so the count is 0.
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("blank") << "   " << 0 << "";
    QTest::newRow("one address") << "a@b.pl" << 0 << "";
    QTest::newRow("display name") << "Jan <a@b.pl>" << 0 << "";
    QTest::newRow("polish display name") << "Łukasz Żółć <lukasz@przyklad.pl>" << 0 << "";
    QTest::newRow("quoted name with comma") << "\"Kowalski, Jan\" <k@x.pl>, a@b.pl" << 0 << "";
    QTest::newRow("list with spaces") << " a@b.pl ,c@d.com.pl " << 0 << "";
    QTest::newRow("one bad of two") << "a@b.pl, zly" << 1 << "zly";
    QTest::newRow("double at") << "a@@b.pl" << 1 << "a@@b.pl";
    QTest::newRow("no domain dot") << "a@b" << 1 << "a@b";
    QTest::newRow("empty local part") << "@b.pl" << 1 << "@b.pl";
    QTest::newRow("empty domain label") << "a@b..pl" << 1 << "a@b..pl";
    // Refused entries come back in list order, joined by a comma and a space: the first and third
    // here give "zly, x@".
    QTest::newRow("two bad") << "zly, a@b.pl, x@" << 2 << "zly, x@";
    // Read as one address, the second would be dropped without a word.
    QTest::newRow("two addresses without a comma") << "jan@x.pl zly4@x.pl" << 1 << "jan@x.pl zly4@x.pl";
    QTest::newRow("two without a comma, then a good one")
        << "jan@x.pl zly4@x.pl, ewa@x.pl" << 1 << "jan@x.pl zly4@x.pl";
    QTest::newRow("an address after the brackets") << "Jan <jan@x.pl> ewa@x.pl" << 1 << "Jan <jan@x.pl> ewa@x.pl";
    QTest::newRow("an address as the name") << "jan@x.pl <ewa@x.pl>" << 1 << "jan@x.pl <ewa@x.pl>";
    QTest::newRow("a name without brackets") << "Jan jan@x.pl" << 1 << "Jan jan@x.pl";
    QTest::newRow("quoted name with an at") << "\"jan@x.pl\" <jan@x.pl>" << 0 << "";
    QTest::newRow("quoted name with brackets") << "\"Jan <szef>\" <jan@x.pl>, ewa@x.pl" << 0 << "";
    QTest::newRow("comment after the address") << "jan@x.pl (Jan Kowalski)" << 0 << "";
    QTest::newRow("brackets alone") << "<jan@x.pl>" << 0 << "";
}

void tst_GVMailAddr::testMulti()
{
    QFETCH(QString, list);
    QFETCH(int, faults);
    QFETCH(QString, bad);
    // Filled beforehand so that a call which counts faults but leaves the string untouched fails
    // the comparison.
    QString got = QStringLiteral("stale");
    QCOMPARE(GVMailAddr::testMulti(got, list), faults);
    // With no faults the string is not compared, so the test leaves open what it then holds.
    if (faults > 0)
        QCOMPARE(got, bad);
}

GV_TEST_MAIN(tst_GVMailAddr)
#include "tst_gvmailaddr.moc"
