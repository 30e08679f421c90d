/*
 * Checks how a report is split into pages, filled and printed, using a small report class whose
 * contents can be worked out by hand. A report file names the parts, one per line; generating the
 * report calls back into the class for heads, lines, sums and feet, and the class writes them to
 * the parts while counting the calls. The tests then compare those counts, the finished page texts
 * and the PDF made from them. Settings are shared between tests, so they are removed before each
 * one and written before the report that should see them is built.
 */
#include "gvreport.h"
#include "gvreportpart.h"
#include "gvreportprinter.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "reporttesthelpers.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include <memory>

namespace {
using ReportTest::fixture;
using ReportTest::pdfPageCount;

QString writeFile(const QString& name, const QString& content)
{
    return ReportTest::writeFile(name, content.toUtf8());
}

// A report of one or two invoice parts: numbered body lines, a page sum and a foot per page.
QString invoiceReportFile(int parts)
{
    // The first part gets the invoice head, later ones the copy head; foot and line templates are
    // the same for both. The doubled bar leaves an empty field before the template file, and the
    // tests expect such a line to load like one with a single bar.
    QString text;
    for (int i = 0; i < parts; ++i)
        text += (i == 0 ? fixture("invoice-head.html") : fixture("copy-head.html")) + "|"
                + fixture("invoice-foot.html") + "||" + fixture("invoice-lines.tpl") + "\n";
    return writeFile(QStringLiteral("invoice%1.rep").arg(parts), text);
}

class InvoiceReport : public GVReport
{
public:
    InvoiceReport(const QString& file, int lines) : GVReport(file), m_lines(lines) {}
    bool makeReport() override
    {
        // With nothing to print, the end is announced before generation starts; the tests expect
        // one page, closed once, in that case.
        setLastLine(m_lines == 0);
        generateRtf();
        return true;
    }
    bool printReport() override { return false; }
    void updateHeadTemplate(int page) override
    {
        // Just the first part gets head values, so copy pages open with their head as loaded. The
        // third value is a literal question mark in the place of the page total. The null check
        // serves a report whose file gave no parts.
        heads << page;
        if (GVReportPart* p = part(1))
            p->fillHead({QStringLiteral("FV/7/2026"), QString::number(page), QStringLiteral("?")});
    }
    void addLine() override
    {
        GVReport::addLine();
        // Raised before it is used, so the first line carries number 1 and amount 1,00.
        ++m_done;
        m_pageSum += m_done;
        // Parts count from 1 to partsCount() inclusive. They all get the same line, which keeps
        // the copy in step with the invoice.
        for (int i = 1; i <= partsCount(); ++i)
            part(i)->fillTemplate(QStringLiteral("line"),
                                  {QString::number(m_done), QStringLiteral("Towar %1").arg(m_done),
                                   doubleToMoney(m_done)});
        // QMap creates a zero entry at the first access, so a page needs no setup before it is
        // counted.
        linesPerPage[currentPage()] += 1;
    }
    void addSums() override
    {
        for (int i = 1; i <= partsCount(); ++i)
            part(i)->fillTemplate(QStringLiteral("sum"), {doubleToMoney(m_pageSum)});
        // Cleared after the loop: clearing inside it would give the second part 0,00. Without
        // clearing, page 2 of a seven-line report would show 21,00 (1 to 6) instead of 15,00.
        m_pageSum = 0;
    }
    void addFoot(int page) override
    {
        ++closes;
        for (int i = 1; i <= partsCount(); ++i) {
            // The filled foot has to exist before finalize() closes the page with it. The amount
            // is the page number, so page 2 gets "2,00" and its words.
            part(i)->fillFoot({doubleToMoney(page), moneyToWords(doubleToMoney(page))});
            part(i)->finalize();
        }
    }
    // At or past the target, so a report of zero lines is finished from the start.
    bool lastLine() override { return m_done >= m_lines; }

    QList<int> heads;
    // Body lines added, keyed by page number from 1.
    QMap<int, int> linesPerPage;
    int closes = 0;

private:
    int m_lines;
    // Number of the last line added; it runs on across pages, unlike the sum below.
    int m_done = 0;
    double m_pageSum = 0;
};
} // namespace

class tst_GVReport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lineModePages_data();
    void lineModePages();
    void partsInterleave();
    void partPositions();
    void reportFileFaults();
    void measuringMode();
    void layoutSwitch_data();
    void layoutSwitch();
    void money_data();
    void money();
    void moneyToWords_data();
    void moneyToWords();
    void printsToPdf();
    void printFont();
};

void tst_GVReport::init()
{
    // Qt Test runs this before each test function and each data row. Stored settings outlive the
    // test that wrote them, so without this the line-limit tests could run in the measuring mode
    // left on by measuringMode() or layoutSwitch().
    GVSettings::removeEntry(QStringLiteral("INVOICE:OPTIMIZE_LAYOUT"));
    GVSettings::removeEntry(QStringLiteral("INVOICE:PRINT_FONT"));
}

void tst_GVReport::lineModePages_data()
{
    QTest::addColumn<QString>("templates");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("perPage");   // body lines on each page

    // The page limit comes from the last section of the template file, here "@x|3", not from
    // "@line|3". The last row leaves "@x" out, so "@sum", which has no count, ends the file; the
    // limit is then 0 and two lines need two pages.
    const QString three = QStringLiteral("@line|3\n<p>$ $ $</p>\n@sum\n<p>$</p>\n@x|3\n");
    QTest::newRow("seven lines, three per page") << three << 7 << QList<int>{3, 3, 1};
    QTest::newRow("six lines, two full pages") << three << 6 << QList<int>{3, 3};
    QTest::newRow("no lines, one page") << three << 0 << QList<int>{};
    QTest::newRow("no positive count: one line a page")
        << QStringLiteral("@line|3\n<p>$ $ $</p>\n@sum\n<p>$</p>\n") << 2 << QList<int>{1, 1};
}

void tst_GVReport::lineModePages()
{
    QFETCH(QString, templates);
    QFETCH(int, lines);
    QFETCH(QList<int>, perPage);
    // The inner call writes the template file first and returns its path, which becomes the last
    // field of the report line.
    const QString rep = writeFile(QStringLiteral("l.rep"), fixture("invoice-head.html") + "|"
                                  + fixture("invoice-foot.html") + "|" + writeFile("l.tpl", templates) + "\n");
    InvoiceReport report(rep, lines);
    QVERIFY(report.makeReport());
    // An empty list stands for a report without body lines, which still has one page.
    const int pages = qMax(1, int(perPage.size()));
    QCOMPARE(report.pagesCount(), pages);
    QCOMPARE(report.closes, pages);                // every page closed exactly once
    QVERIFY(report.pageClosed());
    QCOMPARE(report.part(1)->pagesCount(), pages);
    QCOMPARE(report.heads.size(), pages);
    // Pages count from 1, list positions from 0.
    for (int p = 1; p <= perPage.size(); ++p)
        QCOMPARE(report.linesPerPage.value(p), perPage.at(p - 1));
    const QStringList out = report.rtfPages();
    QCOMPARE(out.size(), pages);
    QVERIFY(out.first().startsWith(QStringLiteral("<h2>Faktura nr FV/7/2026</h2><p>Strona 1 z ?</p>")));
    // The foot's amount is the page number, so the last of three pages ends with "3,00" and its
    // words.
    QVERIFY(out.last().endsWith(QStringLiteral("<p>Do zapłaty: %1,00</p><p>Słownie: %2</p>")
                                    .arg(pages).arg(GVReport::moneyToWords(QStringLiteral("%1,00").arg(pages)))));
}

void tst_GVReport::partsInterleave()
{
    InvoiceReport report(invoiceReportFile(2), 4);
    QCOMPARE(report.partsCount(), 2);
    QCOMPARE(report.maxBodyLines(), 3);
    report.makeReport();
    const QStringList pages = report.rtfPages();
    QCOMPARE(pages.size(), 4);
    QVERIFY(pages.at(0).contains(QStringLiteral("Strona 1 z")));
    QVERIFY(pages.at(1).startsWith(QStringLiteral("<p>KOPIA</p><p>Pozycja 1: Towar 1")));
    QVERIFY(pages.at(2).contains(QStringLiteral("Strona 2 z")));
    QVERIFY(pages.at(3).startsWith(QStringLiteral("<p>KOPIA</p><p>Pozycja 4: Towar 4")));
}

void tst_GVReport::partPositions()
{
    // With two parts, positions 1 and 2 are valid; 0 and 3 give null instead of failing, and after
    // clear() so does 1.
    InvoiceReport report(invoiceReportFile(2), 0);
    QVERIFY(report.part(0) == nullptr);
    QVERIFY(report.part(1) != nullptr);
    QVERIFY(report.part(2) != nullptr);
    QVERIFY(report.part(3) == nullptr);
    report.clear();
    QCOMPARE(report.partsCount(), 0);
    QVERIFY(report.part(1) == nullptr);
    QVERIFY(report.rtfPages().isEmpty());
}

void tst_GVReport::reportFileFaults()
{
    // A report file that cannot be read gives a report without parts. Generating it must still
    // come to an end, with no pages as the result.
    InvoiceReport missing(QStringLiteral("/nonexistent/report.rep"), 3);
    QCOMPARE(missing.partsCount(), 0);
    missing.makeReport();
    QVERIFY(missing.rtfPages().isEmpty());

    // Lines without all three files are skipped, the rest load.
    const QString rep = writeFile(QStringLiteral("short.rep"),
                                  QStringLiteral("\nonly|two\n") + fixture("copy-head.html") + "|"
                                      + fixture("invoice-foot.html") + "|" + fixture("invoice-lines.tpl") + "\n");
    // The empty line and the line with two fields are passed over, which leaves the copy as part
    // 1.
    InvoiceReport report(rep, 1);
    QCOMPARE(report.partsCount(), 1);
    report.makeReport();
    QCOMPARE(report.rtfPages().size(), 1);
}

void tst_GVReport::measuringMode()
{
    GVSettings::writeEntry(QStringLiteral("INVOICE:OPTIMIZE_LAYOUT"), QStringLiteral("1"));
    GVSettings::writeEntry(QStringLiteral("INVOICE:PRINT_FONT"), QFont(QStringLiteral("DejaVu Sans"), 10).toString());
    // Generation is not run here: the page is opened by hand, so that pageFull() can be asked at
    // chosen moments.
    InvoiceReport report(invoiceReportFile(1), 0);
    report.setCurrentPage(1);
    report.newPage();
    QVERIFY(!report.pageFull());
    QString block;
    for (int i = 0; i < 200; ++i)
        block += QStringLiteral("<p>wiersz %1</p>").arg(i);
    // With an argument, pageFull() answers for the page as it would be with that text added. The
    // same question without it is still false afterwards, until appendPage() really adds the
    // block.
    QVERIFY(report.pageFull(block));
    QVERIFY(!report.pageFull());                   // asking appends nothing
    report.part(1)->appendPage(block);
    QVERIFY(report.pageFull());

    InvoiceReport empty(QStringLiteral("/nonexistent"), 0);   // no parts: only the text asked about
    QVERIFY(!empty.pageFull());
    QVERIFY(empty.pageFull(block));

    // A long report in measuring mode still pages by height.
    InvoiceReport longReport(invoiceReportFile(1), 120);
    // The limit of three lines would cut 120 lines into 40 pages. By height the number depends on
    // the font, so the test asks for at least two pages, each closed once.
    longReport.makeReport();
    QVERIFY(longReport.pagesCount() >= 2);
    QCOMPARE(longReport.closes, longReport.pagesCount());
}

void tst_GVReport::layoutSwitch_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("measuring");
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("zero") << QStringLiteral("0") << false;
    QTest::newRow("one") << QStringLiteral("1") << true;
    QTest::newRow("other text") << QStringLiteral("tak") << true;
}

void tst_GVReport::layoutSwitch()
{
    QFETCH(QString, setting);
    QFETCH(bool, measuring);
    // A null setting means the entry is not written at all, which is a different case from writing
    // "0".
    if (!setting.isNull())
        GVSettings::writeEntry(QStringLiteral("INVOICE:OPTIMIZE_LAYOUT"), setting);
    InvoiceReport report(invoiceReportFile(1), 0);
    report.setCurrentPage(1);
    report.newPage();
    report.setCurrentBodyLine(5);                  // past the line limit of 3, but the page is nearly empty
    QCOMPARE(report.pageFull(), !measuring);
}

void tst_GVReport::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Amounts have a decimal comma, two places and no thousands separator: 1234567.891 becomes
    // 1234567,89.
    QTest::newRow("fraction") << 1234.5 << "1234,50";
    QTest::newRow("negative half") << -0.5 << "-0,50";
    QTest::newRow("integer") << 3.0 << "3,00";
    QTest::newRow("no grouping") << 1234567.891 << "1234567,89";
}

void tst_GVReport::money()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(GVReport::doubleToMoney(value), text);
}

void tst_GVReport::moneyToWords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("thousands and grosze")
        << "1234,56" << QStringLiteral("jeden tys. dwieście trzydzieści cztery zł. pięćdziesiąt sześć gr.");
    QTest::newRow("teens") << "15,10" << QStringLiteral("piętnaście zł. dziesięć gr.");
    QTest::newRow("teen grosze") << "11,19" << QStringLiteral("jedenaście zł. dziewiętnaście gr.");
    // The texts are compared to the letter, spaces included. A round ten has no units word, but
    // the space on either side of its place stays, hence the two spaces before "zł.".
    QTest::newRow("round tens") << "20,05" << QStringLiteral("dwadzieścia  zł. pięć gr.");
    QTest::newRow("zero") << "0,00" << QStringLiteral(" zł. ");
    QTest::newRow("units") << "5,00" << QStringLiteral("pięć zł. ");
    QTest::newRow("no fraction") << "5" << QStringLiteral("pięć zł. ");
    // Empty groups keep their unit word, so a round million still reads "tys." and "zł." with no
    // number before them.
    QTest::newRow("million") << "1000000,00" << QStringLiteral("jeden mln.  tys.  zł. ");
    QTest::newRow("millions mixed")
        << "12345678,90"
        << QStringLiteral("dwanaście mln. trzysta czterdzieści pięć tys. sześćset siedemdziesiąt osiem zł. "
                          "dziewięćdziesiąt  gr.");
    QTest::newRow("hundred and one grosz") << "100,01" << QStringLiteral("sto  zł. jeden gr.");
    QTest::newRow("teen thousands") << "17999,99"
        << QStringLiteral("siedemnaście tys. dziewięćset dziewięćdziesiąt dziewięć zł. dziewięćdziesiąt dziewięć gr.");
    QTest::newRow("negative is silent") << "-5,00" << QString();
    QTest::newRow("negative grosze only") << "-0,50" << QStringLiteral("pięćdziesiąt  gr.");
    QTest::newRow("short fraction") << "7,0" << QStringLiteral("siedem zł.  gr.");
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("billion has no group word") << "1000000000,00" << QStringLiteral("jeden mln.  tys.  zł. ");
}

void tst_GVReport::moneyToWords()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    QCOMPARE(GVReport::moneyToWords(amount), words);
    QCOMPARE(GVReport::moneyUnit(5, QStringLiteral("zł")), QString());
}

void tst_GVReport::printsToPdf()
{
    InvoiceReport report(invoiceReportFile(2), 7);
    QVERIFY(report.makeReport());
    const QStringList pages = report.rtfPages();
    QCOMPARE(pages.size(), 6);                     // three pages of the invoice, each with its copy

    const QString pdf = GVTestEnv::tempPath() + QStringLiteral("/invoice.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    // The return value is the number of sheets printed. It is checked against the page count read
    // back from the finished file as well.
    QCOMPARE(GVReportPrinter::printRichPages(&printer, pages, font), 6);
    QCOMPARE(pdfPageCount(pdf), 6);

    // The laid-out pages carry the substituted values.
    std::unique_ptr<QTextDocument> page2(GVReportPrinter::layoutRichPage(
        pages.at(2), font, &printer, printer.pageRect(QPrinter::DevicePixel).width()));
    const QString text = page2->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Faktura nr FV/7/2026")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Strona 2 z ?")));
    QVERIFY(text.contains(QStringLiteral("Pozycja 4: Towar 4")));
    QVERIFY(text.contains(QStringLiteral("Suma strony: 15,00")));   // 4 + 5 + 6
    QVERIFY(text.contains(QStringLiteral("Słownie: dwa zł. ")));
    // A dollar sign left over would be a placeholder that got no value.
    QVERIFY(!text.contains(QLatin1Char('$')));
    QCOMPARE(page2->pageCount(), 1);

    // A page taller than a sheet goes on over further sheets instead of being cut.
    QString tall;
    for (int i = 0; i < 300; ++i)
        tall += QStringLiteral("<p>wiersz %1</p>").arg(i);
    const QString pdf2 = GVTestEnv::tempPath() + QStringLiteral("/tall.pdf");
    // The printer is used again under a new file name, so the first PDF keeps its six pages and
    // the second is counted alone.
    printer.setOutputFileName(pdf2);
    const int sheets = GVReportPrinter::printRichPages(&printer, {tall}, font);
    QVERIFY(sheets > 1);
    QCOMPARE(pdfPageCount(pdf2), sheets);
}

void tst_GVReport::printFont()
{
    // init() has removed the entry, so the application font is the answer here; text that does not
    // describe a font leads back to it below.
    QCOMPARE(defaultReportsFont(), QApplication::font());
    const QFont f(QStringLiteral("DejaVu Sans Mono"), 13);
    GVSettings::writeEntry(QStringLiteral("INVOICE:PRINT_FONT"), f.toString());
    QCOMPARE(defaultReportsFont().family(), f.family());
    QCOMPARE(defaultReportsFont().pointSize(), 13);
    GVSettings::writeEntry(QStringLiteral("INVOICE:PRINT_FONT"), QStringLiteral("not a font,,,"));
    QCOMPARE(defaultReportsFont(), QApplication::font());
}

// The test class is declared in this source file, so the output of moc has to be included here,
// after the class; without it the meta-object that lists the test slots would not be linked.
GV_TEST_MAIN(tst_GVReport)
#include "tst_gvreport.moc"
