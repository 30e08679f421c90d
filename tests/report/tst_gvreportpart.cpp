/*
 * Checks one report part by itself: how its head, foot and template files are read, how values are
 * put into them, and how the results are gathered into pages. A template file is cut into named
 * sections at lines starting with "@"; a fill works on one of them and adds the result to the
 * current page. The head is prepared before a page is opened and the foot before it is closed. The
 * tests write small files, build a part from them and compare the strings. The encoding setting is
 * the one state they share, and it is removed after each test.
 */
#include "gvreportcodec.h"
#include "gvreportpart.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "reporttesthelpers.h"

#include <QFile>
#include <QTextCodec>

using ReportTest::writeFile;
using StringMap = QMap<QString, QString>;

class tst_GVReportPart : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void templatesFile_data();
    void templatesFile();
    void positionalFill_data();
    void positionalFill();
    void keyFill_data();
    void keyFill();
    void pageLifecycle();
    void missingFilesLoadEmpty();
    void pageOperationsWithoutPage();
    void legacyEncodings_data();
    void legacyEncodings();
};

// Qt Test also calls this after a failed check has ended a test early, so an encoding written by
// one row of legacyEncodings() cannot reach the next, where a row without a setting expects the
// default.
void tst_GVReportPart::cleanup()
{
    GVSettings::removeEntry(GVReportCodec::settingKey());
}

void tst_GVReportPart::templatesFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<StringMap>("bodies");           // template name -> body
    // QMap walks its keys in sorted order, so the counts for head, line and sum are listed as 3,
    // 20, 2 whatever their order in the file.
    QTest::addColumn<QList<int>>("counts");          // maxTemplateLines of the names in key order
    QTest::addColumn<int>("maxBodyLines");

    QTest::newRow("header without count")
        << QByteArray("@line\n<p>$</p>\n") << StringMap{{"line", "<p>$</p>"}} << QList<int>{0} << 0;
    // The limit is 2, from "@sum" at the end of the file, although "@line" has 20. Line breaks
    // inside a section are dropped, so L1 and L2 are joined.
    QTest::newRow("last section decides the limit")
        << QByteArray("@head|3\nH\n@line|20\nL1\nL2\n@sum|2\nS\n")
        << StringMap{{"head", "H"}, {"line", "L1L2"}, {"sum", "S"}} << QList<int>{3, 20, 2} << 2;
    QTest::newRow("text above the first header is dropped")
        << QByteArray("komentarz\n@line|4\nX\n") << StringMap{{"line", "X"}} << QList<int>{4} << 4;
    QTest::newRow("last section of one name wins")
        << QByteArray("@line|5\nfirst\n@line|7\nsecond\n") << StringMap{{"line", "second"}} << QList<int>{7} << 7;
    // Without a header the whole text goes under the empty name, with -1 as its count. Both kinds
    // of line end are removed, but the space after "a" is kept.
    QTest::newRow("no header line: one nameless template")
        << QByteArray("a \nb\r\nc") << StringMap{{"", "a bc"}} << QList<int>{-1} << 0;
    QTest::newRow("empty file") << QByteArray() << StringMap{{"", ""}} << QList<int>{-1} << 0;
    QTest::newRow("count not a number") << QByteArray("@line|x\nL\n") << StringMap{{"line", "L"}} << QList<int>{0} << 0;
    // Empty fields are skipped before name and count are picked, so "line" is still the name and 6
    // the count.
    QTest::newRow("empty fields dropped") << QByteArray("@|line||6\nL\n") << StringMap{{"line", "L"}} << QList<int>{6} << 6;
}

void tst_GVReportPart::templatesFile()
{
    QFETCH(QByteArray, content);
    QFETCH(StringMap, bodies);
    QFETCH(QList<int>, counts);
    QFETCH(int, maxBodyLines);

    GVReportPart part(QString(), QString(), writeFile(QStringLiteral("t.tpl"), content));
    QCOMPARE(part.maxBodyLines(), maxBodyLines);
    int i = 0;
    // The index moves along with the sorted map to pair each name with its count.
    for (auto it = bodies.constBegin(); it != bodies.constEnd(); ++it, ++i) {
        QCOMPARE(part.templateString(it.key()), it.value());
        QCOMPARE(part.maxTemplateLines(it.key()), counts.at(i));
    }
    // A null string marks an unknown name, whereas a known section may have an empty body. The
    // count of -1 does not tell the two apart, as the nameless template has it too.
    QVERIFY(part.templateString(QStringLiteral("absent")).isNull());
    QCOMPARE(part.maxTemplateLines(QStringLiteral("absent")), -1);
}

void tst_GVReportPart::positionalFill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    // The search goes on behind the inserted value. Starting again from the front would put "y"
    // into the dollar sign that came with "x$" and give "AxyB$C".
    QTest::newRow("inserted dollar is not replaced") << "A$B$C" << QStringList{"x$", "y"} << "Ax$ByC";
    QTest::newRow("surplus values ignored") << "$-$" << QStringList{"1", "2", "3"} << "1-2";
    QTest::newRow("missing values leave the placeholder") << "$-$-$" << QStringList{"1"} << "1-$-$";
    QTest::newRow("no placeholder") << "abc" << QStringList{"1"} << "abc";
    QTest::newRow("null text stays null") << QString() << QStringList{"1"} << QString();
    QTest::newRow("polish values") << "Nabywca: $" << QStringList{"Żółć Sp. z o.o."} << "Nabywca: Żółć Sp. z o.o.";
    // Values are escaped as HTML. Unescaped, the comment opener in the company name would hide the
    // rest of the page, the amount included.
    QTest::newRow("comment opener is text") << "<p>$</p><p>Do zapłaty: $</p>" << QStringList{"Firma <!--", "12,00"}
                                            << "<p>Firma &lt;!--</p><p>Do zapłaty: 12,00</p>";
    QTest::newRow("picture tag is text") << "<td>$</td>" << QStringList{"<img src=\"file:///etc/passwd\">"}
                                         << "<td>&lt;img src=&quot;file:///etc/passwd&quot;&gt;</td>";
    QTest::newRow("ampersand") << "$" << QStringList{"A & B"} << "A &amp; B";
}

void tst_GVReportPart::positionalFill()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    // Braces are needed: with round brackets and three empty QString() arguments the line would
    // declare a function, not an object.
    GVReportPart part{QString(), QString(), QString()};
    const QString result = part.fillTemplateString(text, values);
    QCOMPARE(result, expected);
    // QString's comparison treats null and empty as equal, so the check above would not notice a
    // null text turned into an empty one.
    QCOMPARE(result.isNull(), expected.isNull());
}

void tst_GVReportPart::keyFill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<StringMap>("values");
    QTest::addColumn<QString>("expected");
    // Keys are applied in the sorted order of the map. "NR" comes first and turns "NR2" into "72",
    // after which "NR2" is no longer found.
    QTest::newRow("shorter key first") << "NR2" << StringMap{{"NR", "7"}, {"NR2", "9"}} << "72";
    QTest::newRow("every occurrence") << "#A# i #A#" << StringMap{{"#A#", "x"}} << "x i x";
    // Each key searches the result of the ones before it, unlike the positional fill: "[A]"
    // becomes "[B]", and the next key turns that into "b". It works just in the sorted order of
    // the keys.
    QTest::newRow("later key sees inserted text") << "[A]" << StringMap{{"[A]", "[B]"}, {"[B]", "b"}} << "b";
    QTest::newRow("case-sensitive") << "nr NR" << StringMap{{"NR", "1"}} << "nr 1";
    QTest::newRow("empty key ignored") << "ab" << StringMap{{"", "x"}} << "ab";
    QTest::newRow("value markup is text") << "<b>NAME</b> DUE" << StringMap{{"NAME", "Firma <!--"}, {"DUE", "5,00"}}
                                          << "<b>Firma &lt;!--</b> 5,00";
}

void tst_GVReportPart::keyFill()
{
    QFETCH(QString, text);
    QFETCH(StringMap, values);
    QFETCH(QString, expected);
    GVReportPart part{QString(), QString(), QString()};
    QCOMPARE(part.fillCustomTemplateString(text, values), expected);
}

void tst_GVReportPart::pageLifecycle()
{
    const QString head = writeFile(QStringLiteral("h.html"), "<h1>Nr $</h1>\n");
    const QString foot = writeFile(QStringLiteral("f.html"), "<p>Suma $</p>");
    const QString tpl = writeFile(QStringLiteral("l.tpl"), "@line|2\n<p>$</p>\n@map\n<i>KEY</i>\n");
    GVReportPart part(head, foot, tpl);
    // Page numbers start at 1, so 0 means that no page is open yet.
    QCOMPARE(part.currentPage(), 0);
    QCOMPARE(part.pagesCount(), 0);

    // Prepares the head that newPage() then puts at the top of the page. Done the other way round,
    // the page would start with the head as it was before.
    part.fillHead({QStringLiteral("1")});
    part.newPage();
    part.fillTemplate(QStringLiteral("line"), {QStringLiteral("a")});
    // An unknown template name adds nothing to the page and is no error.
    part.fillTemplate(QStringLiteral("absent"), {QStringLiteral("b")});
    part.fillFoot({QStringLiteral("10,00")});
    part.finalize();
    // The key fill treats the dollar sign as an ordinary key. The "2" it inserts shows that the
    // first fill left the head template itself unchanged.
    part.fillCustomHead({{QStringLiteral("$"), QStringLiteral("2")}});
    part.newPage();
    part.fillCustomTemplate(QStringLiteral("map"), {{QStringLiteral("KEY"), QStringLiteral("k")}});
    // Page 2 is not finalized, so it ends with this text and has no foot.
    part.appendPage(QStringLiteral("!"));
    QCOMPARE(part.pagesCount(), 2);
    QCOMPARE(part.currentPage(), 2);
    QCOMPARE(part.rtfPages(),
             QStringList({"<h1>Nr 1</h1><p>a</p><p>Suma 10,00</p>", "<h1>Nr 2</h1><i>k</i>!"}));
    QCOMPARE(part.pageRtfString(2), part.rtfPages().at(1));
    QVERIFY(part.pageRtfString(3).isEmpty());
    QVERIFY(part.pageRtfString(0).isEmpty());

    // Pages and the head are dropped, but the sections read from the template file stay. A head
    // has to be filled again before the next page is to show one.
    part.clear();
    part.newPage();
    QCOMPARE(part.pagesCount(), 1);
    QCOMPARE(part.currentPage(), 1);
    QCOMPARE(part.rtfPages(), QStringList({QString()}));   // the filled head went with clear()
    QCOMPARE(part.templateString(QStringLiteral("line")), QStringLiteral("<p>$</p>"));
    QCOMPARE(part.maxBodyLines(), 0);                        // "@map" came last, without a count
}

void tst_GVReportPart::missingFilesLoadEmpty()
{
    // Files that cannot be read count as empty ones, so the part still has the nameless template
    // with an empty body, and its page is an empty string.
    GVReportPart part(QStringLiteral("/nonexistent/h"), QStringLiteral("/nonexistent/f"),
                      QStringLiteral("/nonexistent/t"));
    part.newPage();
    part.finalize();
    QCOMPARE(part.rtfPages(), QStringList({QString()}));
    QCOMPARE(part.templateString(QString()), QString(""));
    QCOMPARE(part.maxTemplateLines(QString()), -1);
}

void tst_GVReportPart::pageOperationsWithoutPage()
{
    GVReportPart part{QString(), QString(), QString()};
    // No page has been opened, so these calls have nothing to write to. They must pass quietly and
    // must not create a page of their own.
    part.appendPage(QStringLiteral("x"));
    part.init();
    part.finalize();
    part.fillTemplate(QString(), {});
    QCOMPARE(part.pagesCount(), 0);
    QVERIFY(part.rtfPages().isEmpty());
}

void tst_GVReportPart::legacyEncodings_data()
{
    QTest::addColumn<QByteArray>("codec");     // how the file was written
    QTest::addColumn<QString>("setting");      // SETTINGS:REPORT_ENCODING
    const QString text = QStringLiteral("Zażółć gęślą jaźń ĄŚŹ");
    QTest::newRow("utf-8, default") << QByteArray("UTF-8") << QString();
    // Without a setting both this file and the UTF-8 one above must give the same text, so the
    // reader has to tell them apart by their bytes. A codec name that is not known ends in the
    // same default.
    QTest::newRow("windows-1250, default") << QByteArray("Windows-1250") << QString();
    QTest::newRow("iso-8859-2, set") << QByteArray("ISO-8859-2") << QStringLiteral("ISO-8859-2");
    QTest::newRow("windows-1250, set") << QByteArray("Windows-1250") << QStringLiteral("Windows-1250");
    QTest::newRow("unknown setting falls back") << QByteArray("Windows-1250") << QStringLiteral("no-such-codec");
}

void tst_GVReportPart::legacyEncodings()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, setting);
    // In Windows-1250 and ISO-8859-2 the letters ą, ś and ź have different byte values, so reading
    // with the wrong one of the two would change the text.
    const QString text = QStringLiteral("Zażółć gęślą jaźń ĄŚŹ");
    if (!setting.isEmpty())
        GVSettings::writeEntry(GVReportCodec::settingKey(), setting);
    const QByteArray bytes = QTextCodec::codecForName(codec)->fromUnicode(QStringLiteral("<p>$</p>\n") + text + "\n");
    GVReportPart part(writeFile(QStringLiteral("enc.html"), bytes), QString(), QString());
    part.newPage();
    // No fillHead() came before, so the page shows the head as read, with its placeholder.
    QCOMPARE(part.pageRtfString(1), QStringLiteral("<p>$</p>") + text);
}

GV_TEST_MAIN(tst_GVReportPart)
#include "tst_gvreportpart.moc"
