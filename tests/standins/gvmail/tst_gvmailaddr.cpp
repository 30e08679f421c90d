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
    QTest::newRow("two bad") << "zly, a@b.pl, x@" << 2 << "zly, x@";
}

void tst_GVMailAddr::testMulti()
{
    QFETCH(QString, list);
    QFETCH(int, faults);
    QFETCH(QString, bad);
    QString got = QStringLiteral("stale");
    QCOMPARE(GVMailAddr::testMulti(got, list), faults);
    if (faults > 0)
        QCOMPARE(got, bad);
}

GV_TEST_MAIN(tst_GVMailAddr)
#include "tst_gvmailaddr.moc"
