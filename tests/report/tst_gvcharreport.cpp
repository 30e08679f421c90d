/*
 * Runs the report engine on small XML descriptions and compares the pages it builds, character by
 * character, with lists written by hand. Some tests go through start() and also look at
 * report.txt, the preview window and the recorded messages; others set up a report or a
 * GVReportTable directly and call one step of it. ItemsReport stands in for a real report by
 * filling a table and keeping page sums. The tests share the working folder, the message history
 * and the open windows, so init() and cleanup() have to reset these around each run.
 */
#include "gvcharreport.h"
#include "gvmessagebox.h"
#include "gvreporttable.h"
#include "gvtestenv.h"
#include "reporttesthelpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTextEdit>

#include <memory>

namespace {
using ReportTest::fixture;

// One static document serves every call, and each call replaces its content, so finish with one
// element before asking for the next.
QDomElement element(const QString& xml)
{
    static QDomDocument doc;   // keeps the element's document alive
    doc.setContent(xml);
    return doc.documentElement();
}

// Reads the file from the current folder, which initTestCase() has set. The marker text for a file
// that can't be opened makes a failed comparison tell a missing file from an empty one.
QString readReportTxt()
{
    QFile f(QStringLiteral("report.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// A preview that was closed can still be listed until its deletion is processed, so only a visible
// one counts. Returns null when none is open.
QDialog* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("GVCharReportPreview") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Closes previews whether visible or not. Deletions asked for with deleteLater() normally wait for
// the event loop, so they are carried out here by force; otherwise an old window could still be
// listed in the next test.
void closePreviews()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("GVCharReportPreview"))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lays a two-column table of items and appends the page sum in the line the nested table reserves.
class ItemsReport : public GVCharReport
{
    Q_OBJECT
public:
    // Name and amount of each row, set by the test before start().
    QList<QPair<QString, double>> items;
    int sumCalls = 0;
    // Amounts placed since the last page break, while total runs over all pages.
    double pageSum = 0;
    double total = 0;
    // Owns the table that currentTable points to, and keeps it readable for the test after start()
    // has returned.
    std::unique_ptr<GVReportTable> table;

    void fillTable(QDomElement e) override
    {
        table.reset(new GVReportTable(e));
        // While currentTable is set, a page break draws its closing rule to the table's width and
        // counts the nested table's reserved lines, as pageBreaks() checks.
        currentTable = table.get();
        createTableHeader(currentTable, currentTable->header);
        fillTableHeader();
        for (const auto& item : std::as_const(items)) {
            // This call may end the page and so run fillTableSum() before the row is placed. The
            // amount is therefore added afterwards: when Mleko breaks the page, 15,50 is printed
            // and reset, and 2,99 opens the next page's sum. Adding it first would count the row
            // on the wrong page.
            fillTableLine(currentTable, {item.first, doubleToMoney(item.second)}, page, QLatin1Char('|'));
            pageSum += item.second;
            total += item.second;
        }
        // The total comes after the table, so it is inserted with no current table and needs no
        // room for another page sum.
        currentTable = nullptr;
        insertLine({QStringLiteral("Razem: ") + doubleToMoney(total)}, page);
    }

public slots:
    // Reached through the fillSum() signal while a page is being closed, after its closing rule
    // has been added.
    void fillTableSum() override
    {
        ++sumCalls;
        // Appends to the page directly, because insertLine() is where page breaks are decided and
        // one is already under way here.
        page.append(QStringLiteral("Suma strony: ") + doubleToMoney(pageSum));
        pageSum = 0;
    }
};
} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Each row gets its own init() and cleanup().
class tst_GVCharReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyHeaderPage();
    void itemsReport();
    void withoutParams();
    void emptyDescription();
    void descriptionFaults_data();
    void descriptionFaults();
    void extremeDescriptions_data();
    void extremeDescriptions();
    void params_data();
    void params();
    void align_data();
    void align();
    void cells_data();
    void cells();
    void rowLines_data();
    void rowLines();
    void pageBreaks_data();
    void pageBreaks();
    void tableDescription();
    void secondRunConnectsOnce();
};

void tst_GVCharReport::initTestCase()
{
    // report.txt goes to the working folder; keep it out of the shared run tree.
    QDir().mkpath(GVTestEnv::tempPath() + QStringLiteral("/work"));
    // The folder must exist before it can become the current one. The relative name report.txt,
    // here and in the helpers, depends on this step.
    QDir::setCurrent(GVTestEnv::tempPath() + QStringLiteral("/work"));
}

// A report.txt left by an earlier run would spoil the check that a faulty description writes none,
// and old messages would spoil the checks on the history's size.
void tst_GVCharReport::init()
{
    QFile::remove(QStringLiteral("report.txt"));
    GVMessageBox::clearHistory();
}

// Runs after a failed check too, so a preview left open by one test is not picked up by
// openPreview() in the next.
void tst_GVCharReport::cleanup()
{
    closePreviews();
}

void tst_GVCharReport::emptyHeaderPage()
{
    GVCharReport report;
    report.start(fixture("empty-header.xml"));
    QCOMPARE(report.pages.size(), 1);
    const QString dashes(80, QLatin1Char('-'));
    // The page number is right-aligned: 68 blanks and the 12 characters of "Strona 1 z 1" make 80
    // columns. An empty header still gives two rules with a blank line between them.
    QStringList expected{QString(68, QLatin1Char(' ')) + QStringLiteral("Strona 1 z 1"), dashes, QStringLiteral(" "),
                         dashes};
    // Unused lines up to the 20 rows hold a single blank, not an empty string.
    while (expected.size() < 20)
        expected << QStringLiteral(" ");
    QCOMPARE(report.pages.first(), expected);
    const QString txt = readReportTxt();
    QCOMPARE(txt, expected.join(QLatin1Char('\n')) + QStringLiteral("\n\n"));
    // 19 line ends between the 20 lines, plus the two that close the page.
    QCOMPARE(txt.count(QLatin1Char('\n')), 21);
    QVERIFY(!txt.contains(QLatin1Char('\r')));
    QVERIFY(openPreview());
    QVERIFY(GVMessageBox::history().isEmpty());
}

// Follows four items through wrapping, a page break with its sum, the repeated heading and the
// grand total, then checks that the pages, the file and the preview agree.
void tst_GVCharReport::itemsReport()
{
    ItemsReport report;
    report.items = {{QStringLiteral("Chleb"), 3.5},
                    {QStringLiteral("Masło extra śmietankowe"), 12.0},
                    {QStringLiteral("Mleko"), 2.99},
                    {QStringLiteral("Ser"), 20.0}};
    report.start(fixture("items.xml"));

    QCOMPARE(report.table->name, QStringLiteral("Pozycje łączne"));   // ISO-8859-2 description
    QCOMPARE(report.sumCalls, 1);                                      // one break, none for the last page
    const QString frame(30, QLatin1Char('-'));
    const QString rule(21, QLatin1Char('-'));
    const QStringList head{frame, QString(30, QLatin1Char(' ')), frame, QStringLiteral(" "),
                           rule, QStringLiteral("|  Nazwa   |   Kwota|"), rule, rule};
    // The name field is 10 characters wide. "Masło extra" needs 11, so the text breaks at the
    // blank, and "śmietankowe" has no blank and is cut after 10 letters. The page then has 14
    // lines; the rule and the sum 3,50 + 12,00 = 15,50 bring it to 16.
    const QStringList page1 = QStringList{QString(18, QLatin1Char(' ')) + QStringLiteral("Strona 1 z 2")} + head
                              + QStringList{QStringLiteral("|Chleb     |    3,50|"),
                                            QStringLiteral("|Masło     |   12,00|"),
                                            QStringLiteral("|extra     |        |"),
                                            QStringLiteral("|śmietankow|        |"),
                                            QStringLiteral("|e         |        |"),
                                            rule,
                                            QStringLiteral("Suma strony: 15,50")};
    // The heading is repeated under the new page number. The total 38,49 covers both pages and
    // stands directly under the last row, without a rule or a page sum, and four blank lines fill
    // the page up to 16.
    const QStringList page2 = QStringList{QString(18, QLatin1Char(' ')) + QStringLiteral("Strona 2 z 2")} + head
                              + QStringList{QStringLiteral("|Mleko     |    2,99|"),
                                            QStringLiteral("|Ser       |   20,00|"),
                                            QStringLiteral("Razem: 38,49"),
                                            " ", " ", " ", " "};
    QCOMPARE(report.pages.size(), 2);
    QCOMPARE(report.pages.at(0), page1);
    QCOMPARE(report.pages.at(1), page2);
    // Pages follow each other in the file, each one closed by two line ends.
    QCOMPARE(readReportTxt(), page1.join('\n') + "\n\n" + page2.join('\n') + "\n\n");

    QDialog* preview = openPreview();
    QVERIFY(preview);
    auto* edit = preview->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    // The preview opens on the first page only.
    QCOMPARE(edit->toPlainText(), page1.join('\n'));
    QCOMPARE(edit->font().family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(edit->font().pointSize(), 9);
}

// Without a params element the report keeps 20 rows and 80 columns. The header gives a rule, a
// blank and a rule; the number takes the first place, so just one rule is left, at index 2.
void tst_GVCharReport::withoutParams()
{
    const QString path = ReportTest::writeFile(QStringLiteral("noparams.xml"), "<report><header/></report>");
    GVCharReport report;
    report.start(path);
    QCOMPARE(report.rows, 20);
    QCOMPARE(report.cols, 80);
    QCOMPARE(report.pages.size(), 1);
    const QStringList page = report.pages.first();
    QCOMPARE(page.size(), 20);
    // No number line was written, so numbering replaces the header's first dashed line.
    QCOMPARE(page.at(0), QString(68, QLatin1Char(' ')) + QStringLiteral("Strona 1 z 1"));
    QCOMPARE(page.at(1), QStringLiteral(" "));
    QCOMPARE(page.at(2), QString(80, QLatin1Char('-')));
}

// A description with nothing in its root element is valid: no message appears, and the result is
// one page with its number and 19 blank lines.
void tst_GVCharReport::emptyDescription()
{
    GVCharReport report;
    report.start(ReportTest::writeFile(QStringLiteral("bare.xml"), "<report/>"));
    QVERIFY(GVMessageBox::history().isEmpty());
    QCOMPARE(report.pages.size(), 1);
    QStringList expected{QString(68, QLatin1Char(' ')) + QStringLiteral("Strona 1 z 1")};
    while (expected.size() < 20)
        expected << QStringLiteral(" ");
    QCOMPARE(report.pages.first(), expected);
    QCOMPARE(readReportTxt(), expected.join(QLatin1Char('\n')) + QStringLiteral("\n\n"));
}

void tst_GVCharReport::descriptionFaults_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    const QString missing = GVTestEnv::tempPath() + QStringLiteral("/absent.xml");
    QTest::newRow("missing file") << missing << QStringLiteral("Nie można otworzyć pliku ") + missing;
    // A null name is reported like a file that can't be opened, with nothing after the message
    // text.
    QTest::newRow("no file name") << QString() << QStringLiteral("Nie można otworzyć pliku ");
    QTest::newRow("syntax error") << fixture("broken.xml") << QStringLiteral("Błąd składni w pliku ") + fixture("broken.xml");
    // An existing file without content counts as a syntax error, not as one that can't be opened.
    QTest::newRow("empty file") << fixture("empty.xml") << QStringLiteral("Błąd składni w pliku ") + fixture("empty.xml");
}

// A faulty description must give exactly one critical message and leave nothing behind: no page,
// no report.txt and no preview.
void tst_GVCharReport::descriptionFaults()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    GVCharReport report;
    report.start(file);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().icon, GVMessageBox::Critical);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd krytyczny"));
    QCOMPARE(GVMessageBox::last().text, text);
    QVERIFY(report.pages.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("report.txt")));
    QVERIFY(!openPreview());
}

// Each description is well-formed XML but asks for an extreme depth or size. All of them have to
// end in the same message as a syntax error, before any page is built.
void tst_GVCharReport::extremeDescriptions_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Code that calls itself once per nested table would go 20000 calls deep here.
    QByteArray deep = "<report>";
    for (int i = 0; i < 20000; ++i)
        deep += "<table cols=\"10\">";
    for (int i = 0; i < 20000; ++i)
        deep += "</table>";
    deep += "</report>";
    QTest::newRow("tables nested 20000 deep") << deep;
    QTest::newRow("column 1e9 wide")
        << QByteArray("<report><table cols=\"40\"><column header=\"A\" width=\"1000000000\"/></table></report>");
    QTest::newRow("1e8 rows") << QByteArray("<report><params rows=\"100000000\"/></report>");
    QTest::newRow("1e8 columns") << QByteArray("<report><params cols=\"100000000\"/></report>");
    QTest::newRow("table 1e8 wide") << QByteArray("<report><table cols=\"100000000\"/></report>");
    QTest::newRow("1e8 reserved lines")
        << QByteArray("<report><table cols=\"10\"><table lines=\"100000000\"/></table></report>");
}

void tst_GVCharReport::extremeDescriptions()
{
    QFETCH(QByteArray, xml);
    const QString file = GVTestEnv::tempPath() + QStringLiteral("/extreme.xml");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(xml);
    // Writes are buffered, and start() opens the file by its name, so it must be closed first or
    // the description could be read incomplete.
    out.close();
    // ItemsReport builds a real table in fillTable(), so a table description that was let through
    // would be put to use.
    ItemsReport report;
    report.start(file);
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Błąd krytyczny"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Błąd składni w pliku ") + file);
    QVERIFY(report.pages.isEmpty());
    QVERIFY(!openPreview());
}

// The defaults are 20 rows, 80 columns, no font family, size 0 and no orientation. A fraction
// loses its decimals, 66.9 giving 66; zero, text and a number too large for an int leave the
// default in place.
void tst_GVCharReport::params_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("orientation");
    QTest::newRow("fraction truncated") << "<params rows=\"66.9\" cols=\"132\"/>" << 66 << 132 << "" << 0 << "";
    QTest::newRow("zero keeps") << "<params rows=\"0\" cols=\"0\"/>" << 20 << 80 << "" << 0 << "";
    QTest::newRow("text keeps") << "<params rows=\"abc\" cols=\"x1\"/>" << 20 << 80 << "" << 0 << "";
    QTest::newRow("too large keeps") << "<params rows=\"1e12\"/>" << 20 << 80 << "" << 0 << "";
    QTest::newRow("font and orientation")
        << "<params fontFamily=\"Courier\" fontSize=\"11\" orientation=\"landscape\"/>" << 20 << 80 << "Courier" << 11
        << "landscape";
    QTest::newRow("negative accepted") << "<params rows=\"-3\"/>" << -3 << 80 << "" << 0 << "";
}

// Reading the parameters also writes the page's first line. It holds only "Strona 1", since the
// number of pages is not known until the report is complete, and it is padded to the new column
// count, 132 in the first row.
void tst_GVCharReport::params()
{
    QFETCH(QString, xml);
    GVCharReport report;
    report.setReportParameters(element(xml));
    QTEST(report.rows, "rows");
    QTEST(report.cols, "cols");
    QTEST(report.fontFamily, "family");
    QTEST(report.fontSize, "fontSize");
    QTEST(report.orientation, "orientation");
    QCOMPARE(report.page.size(), 1);   // the page-number line
    QCOMPARE(report.page.first().trimmed(), QStringLiteral("Strona 1"));
    QCOMPARE(report.page.first().size(), qMax(report.cols, 8));
}

// The codes are 0 for left, 1 for right and 2 for center. The comparison is case-sensitive, so
// "Center" falls back to left, as does a missing attribute.
void tst_GVCharReport::align_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("align");
    QTest::newRow("left") << "left" << 0;
    QTest::newRow("right") << "right" << 1;
    QTest::newRow("center") << "center" << 2;
    QTest::newRow("other case") << "Center" << 0;
    QTest::newRow("absent") << QString() << 0;
}

void tst_GVCharReport::align()
{
    QFETCH(QString, value);
    QFETCH(int, align);
    // A null value stands for a column without the attribute, which differs from one whose
    // attribute is empty.
    const QString xml = value.isNull() ? QStringLiteral("<column/>")
                                       : QStringLiteral("<column align=\"%1\"/>").arg(value);
    QCOMPARE(GVCharReport::getAlign(element(xml)), align);
}

// The text field is two characters narrower than the column's width, so width 10 leaves 8. breakAt
// is the position where the text has to be split, and 0 means no split. For "alpha beta gamma" in
// 8 characters the last usable blank is at 5.
void tst_GVCharReport::cells_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("breakAt");
    QTest::newRow("left") << 0 << 10 << "abc" << "abc     " << 0;
    QTest::newRow("right") << 1 << 10 << "12,50" << "   12,50" << 0;
    QTest::newRow("center") << 2 << 10 << "ab" << "   ab   " << 0;
    QTest::newRow("center odd") << 2 << 9 << "abc" << " abc   " << 0;
    // A code other than 0, 1 or 2 gives an empty cell, not a left-aligned one.
    QTest::newRow("unknown align") << 5 << 10 << "ab" << "" << 0;
    QTest::newRow("too long is not cut here") << 0 << 6 << "abcdefgh" << "abcdefgh" << 4;
    QTest::newRow("break at last blank") << 0 << 10 << "alpha beta gamma" << "alpha beta gamma" << 5;
    // The field is 10 characters, and the blank at index 10 just behind it still counts, so "alpha
    // beta" fills the line completely.
    QTest::newRow("blank right at the limit") << 0 << 12 << "alpha beta gamma" << "alpha beta gamma" << 10;
    QTest::newRow("hard cut") << 0 << 8 << "abcdefghijkl" << "abcdefghijkl" << 6;
    // The only blank is at index 0. Splitting there would give an empty first part, and the result
    // 0 reads as no split.
    QTest::newRow("leading blank only") << 0 << 6 << " abcdefgh" << " abcdefgh" << 0;
    QTest::newRow("all blanks") << 0 << 4 << "      " << "      " << 2;
    // Widths of 1 and 2 leave no room for text, so there is no place to split and the text comes
    // back whole.
    QTest::newRow("narrow column") << 0 << 1 << "abc" << "abc" << 0;
    QTest::newRow("zero field") << 1 << 2 << "abc" << "abc" << 0;
}

// The two calls are independent: fillCell() pads but does not shorten, and breakCell() only names
// the position. Their combined effect is checked in rowLines().
void tst_GVCharReport::cells()
{
    QFETCH(int, align);
    QFETCH(int, width);
    QFETCH(QString, text);
    GVCharReport report;
    QTEST(report.fillCell(align, width, text), "cell");
    QTEST(report.breakCell(text, width), "breakAt");
}

// One row of cells becomes as many lines as its longest cell needs, and columns that run out are
// filled with blanks. The blank at a split is dropped, so "beta" starts at the left edge.
void tst_GVCharReport::rowLines_data()
{
    QTest::addColumn<QString>("columns");   // column elements of a table
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("lines");
    const QString two = QStringLiteral("<column width=\"10\"/><column align=\"right\" width=\"6\"/>");
    QTest::newRow("wrapped words") << two << QStringList{"alpha beta gamma", "1,00"}
                                   << QStringList{"|alpha   |1,00|", "|beta    |    |", "|gamma   |    |"};
    QTest::newRow("hard cut") << QStringLiteral("<column width=\"8\"/>") << QStringList{"abcdefghijkl"}
                              << QStringList{"|abcdef|", "|ghijkl|"};
    QTest::newRow("missing cell is blank") << two << QStringList{"x"} << QStringList{"|x       |    |"};
    // "a b" fits its 8 characters, while "123456 7" has no blank in its first 4 and is cut to
    // "1234"; the rest, "56 7", fits exactly.
    QTest::newRow("both columns wrap") << two << QStringList{"a b", "123456 7"}
                                       << QStringList{"|a b     |1234|", "|        |56 7|"};
    // breakCell() returns 0 for this text, so it stays on one line and pushes the right border
    // outwards.
    QTest::newRow("leading blank grows the line") << QStringLiteral("<column width=\"6\"/>") << QStringList{" abcdefgh"}
                                                  << QStringList{"| abcdefgh|"};
    QTest::newRow("no columns") << QString() << QStringList{"x"} << QStringList{"|"};
}

void tst_GVCharReport::rowLines()
{
    QFETCH(QString, columns);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, lines);
    GVReportTable table(element(QStringLiteral("<table cols=\"20\">") + columns + QStringLiteral("</table>")));
    GVCharReport report;
    // The lines go to a list of the test's own that already has an entry, which shows that they
    // are appended and that the report's pages stay untouched.
    QStringList target{QStringLiteral("before")};
    report.fillTableLine(&table, cells, target, QLatin1Char('|'));
    QCOMPARE(target, QStringList{"before"} + lines);
    QVERIFY(report.pages.isEmpty());
}

// A block moves to a new page when the used lines, the block and the reserved lines together reach
// the page's rows: 8 + 2 = 10 of 10 breaks, 8 + 1 = 9 does not, and 6 + 1 + 3 = 10 breaks again.
// The last line is thus kept for the closing rule. A block of 25 on a page of 20 would fit
// nowhere, so it causes no break.
void tst_GVCharReport::pageBreaks_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("reserved");   // lines of a nested table, -1 for no current table
    QTest::addColumn<bool>("breaks");
    QTest::newRow("block of two breaks") << 10 << 8 << 2 << -1 << true;
    QTest::newRow("block of one fits") << 10 << 8 << 1 << -1 << false;
    QTest::newRow("taller than a page") << 20 << 5 << 25 << -1 << false;
    QTest::newRow("reserved lines count") << 10 << 6 << 1 << 3 << true;
    QTest::newRow("reserved lines fit") << 10 << 5 << 1 << 3 << false;
}

void tst_GVCharReport::pageBreaks()
{
    QFETCH(int, rows);
    QFETCH(int, lineCount);
    QFETCH(int, block);
    QFETCH(int, reserved);
    QFETCH(bool, breaks);
    ItemsReport report;
    report.rows = rows;
    report.cols = 12;
    for (int i = 0; i < lineCount; ++i)
        report.page << QStringLiteral("x");
    // lineCount has to match the page's size, because the break is decided from it and
    // insertLine() keeps both in step.
    report.lineCount = lineCount;
    std::unique_ptr<GVReportTable> table;
    if (reserved >= 0) {
        table.reset(new GVReportTable(element(
            QStringLiteral("<table cols=\"7\"><table lines=\"%1\" type=\"atPageEnd\"/></table>").arg(reserved))));
        report.currentTable = table.get();
        report.tableHeaderLines = QStringList{QStringLiteral("HEAD")};
        // start() is not called in this test, so the signal that asks for the page sum is
        // connected by hand.
        QObject::connect(&report, SIGNAL(fillSum()), &report, SLOT(fillTableSum()));
    }
    QStringList lines;
    for (int i = 0; i < block; ++i)
        lines << QStringLiteral("b%1").arg(i);
    report.insertLine(lines, report.page);
    QCOMPARE(report.pages.size(), breaks ? 1 : 0);
    // The block stays together at the end of the current page, whether that is the old page or a
    // new one.
    QCOMPARE(report.page.mid(report.page.size() - block), lines);
    QCOMPARE(report.lineCount, int(report.page.size()));
    if (breaks) {
        const QStringList done = report.pages.first();
        // A closed page holds the used lines, the rule and, with a table, one sum line, and is
        // filled up to rows if that is more: 8 + 1 = 9 becomes 10.
        QCOMPARE(done.size(), qMax(rows, lineCount + 1 + (reserved > 0 ? 1 : 0)));
        // The rule follows the last used line at once, 7 wide for the table or 12 for the report.
        QCOMPARE(done.at(lineCount), QString(reserved >= 0 ? 7 : 12, QLatin1Char('-')));
        QCOMPARE(report.sumCalls, reserved >= 0 ? 1 : 0);
        QCOMPARE(report.page.first(), QStringLiteral("    Strona 2"));
        QCOMPARE(report.page.contains(QStringLiteral("HEAD")), reserved >= 0);
    }
}

// Checks how a table reads its children in mixed order. An unreadable cols and a missing width
// give 0, and of two nested tables the later one is kept.
void tst_GVCharReport::tableDescription()
{
    GVReportTable table(element(QStringLiteral(
        "<table name=\"t\" cols=\"abc\"><column header=\"A\" align=\"right\" width=\"7\"/>"
        "<table name=\"first\" lines=\"1\"/><header><row/></header><table name=\"second\" lines=\"2\" type=\"atPageEnd\"/>"
        "<column header=\"B\"/></table>")));
    QCOMPARE(table.name, QStringLiteral("t"));
    QCOMPARE(table.cols, 0);
    QCOMPARE(table.columns.size(), 2);
    QCOMPARE(table.columns.at(0)->header, QStringLiteral("A"));
    QCOMPARE(table.columns.at(0)->align, 1);
    QCOMPARE(table.columns.at(0)->width, 7);
    QCOMPARE(table.columns.at(1)->width, 0);
    QVERIFY(table.nested);
    QCOMPARE(table.nested->name, QStringLiteral("second"));
    QCOMPARE(table.nested->lines, 2);
    QCOMPARE(table.nested->type, QStringLiteral("atPageEnd"));
    QCOMPARE(table.header.tagName(), QStringLiteral("header"));
    QCOMPARE(table.lines, 0);
    table.sums[QStringLiteral("netto")] = 5.5;
    table.clearSumValues();
    // The fallback of -1 shows that clearing sets the sum to zero but keeps its key.
    QCOMPARE(table.sums.value(QStringLiteral("netto"), -1.0), 0.0);
}

void tst_GVCharReport::secondRunConnectsOnce()
{
    GVCharReport report;
    report.start(fixture("empty-header.xml"));
    // The caller empties these two lists between runs. pages is left alone, so the second run adds
    // its page to the first one's.
    report.page.clear();
    report.headerLines.clear();
    report.start(fixture("empty-header.xml"));
    QCOMPARE(report.pages.size(), 2);
    // One number line and one header block, not two of each.
    QCOMPARE(report.pages.at(1).count(QString(80, QLatin1Char('-'))), 2);
}

// Classes with Q_OBJECT are declared in this source file itself, so the moc include after this
// line is required.
GV_TEST_MAIN(tst_GVCharReport)
#include "tst_gvcharreport.moc"
