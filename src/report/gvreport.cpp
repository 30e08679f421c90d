/*
 * Builds a paged rich-text report from parts listed in a report file. The constructor loads the
 * parts, generateRtf runs the page loop, and rtfPages then collects the finished pages. The loop
 * calls addLine until lastLine() is true and opens a new page whenever pageFull() says so, going
 * either by a line count or by the measured height of the text. Page number, line count and the
 * closed flag live in the private object and are shared by all these steps.
 */
#include "gvreport.h"

#include "gvmoney.h"
#include "gvreportcodec.h"
#include "gvreportpart.h"
#include "gvreportprinter.h"
#include "gvsettings.h"

#include <QApplication>
#include <QImage>
#include <QTextDocument>

#include <memory>

class GVReportPrivate
{
public:
    QString name;
    int currentPage = 0;
    int pagesCount = 0;
    int partsCount = 0;
    // A4 (8.26 x 11.7 in) in whole inches at 150 dpi, one inch less in height.
    int pageWidth = 8 * 150;
    // 1650 less 150 gives 1500 dots, the limit measuredPageFull compares with.
    int pageHeight = 11 * 150 - 150;
    // The largest limit among the loaded parts; 0 when there are none.
    int maxBodyLines = 0;
    int currentBodyLine = 0;
    bool pageFullFlag = true;
    // Keeps generateRtf from closing the same page twice.
    bool pageClosed = false;
    // Starts true, so generateRtf yields a single page without body lines unless this is set to
    // false first.
    bool lastLine = true;
    std::vector<std::unique_ptr<GVReportPart>> parts;
    // Measuring device, made once per report; it needs no screen.
    QImage measure;
};

// Falls back to the application font when the setting is empty or QFont cannot parse it.
QFont defaultReportsFont()
{
    const QString text = GVSettings::readEntry(QStringLiteral("INVOICE:PRINT_FONT"));
    QFont font;
    if (!text.isEmpty() && font.fromString(text))
        return font;
    return QApplication::font();
}

GVReport::GVReport(const QString& reportFile) : d(new GVReportPrivate)
{
    loadReport(reportFile);
    d->measure = QImage(d->pageWidth, d->pageHeight, QImage::Format_ARGB32_Premultiplied);
    // QImage wants dots per metre and an inch is 0.0254 m: 150 dpi, for example, gives 5905.5,
    // rounded to 5906.
    const int dotsPerMeter = qRound(GVReportPrinter::measuringDpi() / 0.0254);
    d->measure.setDotsPerMeterX(dotsPerMeter);
    d->measure.setDotsPerMeterY(dotsPerMeter);
    GV_TRACE(QStringLiteral("WYMIARY: %1, %2").arg(d->pageWidth).arg(d->pageHeight));
}

GVReport::~GVReport() = default;

// Destroys the parts, so pointers obtained from part() become invalid.
void GVReport::clear()
{
    d->partsCount = 0;
    d->parts.clear();
}

// Goes page by page and, within a page, part by part: two parts A and B with two pages give A1,
// B1, A2, B2. The first part sets the page count for all.
QStringList GVReport::rtfPages()
{
    QStringList result;
    if (d->parts.empty())
        return result;
    const int n = d->parts.front()->pagesCount();
    for (int p = 1; p <= n; ++p)
        for (const auto& part : d->parts)
            result.append(part->pageRtfString(p));
    return result;
}

void GVReport::generateRtf()
{
    d->currentPage = 1;
    d->pagesCount = 1;
    updateHeadTemplate(d->currentPage);
    newPage();
    while (!lastLine()) {
        addLine();
        if (pageFull()) {
            closePage();
            // A new page is started only if another line is to come.
            if (!lastLine()) {
                ++d->currentPage;
                d->pagesCount = d->currentPage;
                updateHeadTemplate(d->currentPage);
                newPage();
            }
        }
    }
    if (!pageClosed())
        closePage();
}

void GVReport::updateHeadTemplate(int)
{
}

void GVReport::addLine()
{
    ++d->currentBodyLine;
}

void GVReport::addSums()
{
}

void GVReport::addFoot(int)
{
}

// Sums go in before the foot, and the flag is set last to mark the page as finished.
void GVReport::closePage()
{
    addSums();
    addFoot(d->currentPage);
    d->pageClosed = true;
}

// A setting of 0, also the default, compares line counts; any other value measures the rendered
// text.
bool GVReport::pageFull()
{
    if (GVSettings::readEntry(QStringLiteral("INVOICE:OPTIMIZE_LAYOUT"), QStringLiteral("0")) == QLatin1String("0"))
        return d->currentBodyLine >= d->maxBodyLines;
    return measuredPageFull(QString());
}

bool GVReport::pageFull(QString text)
{
    if (GVSettings::readEntry(QStringLiteral("INVOICE:OPTIMIZE_LAYOUT"), QStringLiteral("0")) == QLatin1String("0"))
        return d->currentBodyLine >= d->maxBodyLines;
    return measuredPageFull(text);
}

// Lays out the current page plus the extra text and reports it full when its height reaches
// pageHeight.
bool GVReport::measuredPageFull(const QString& extra)
{
    // Only the first part is measured; the others grow alike. Without parts only the text asked about.
    const GVReportPart* first = part(1);
    const QString text = (first ? first->pageRtfString(d->currentPage) : QString()) + extra;
    std::unique_ptr<QTextDocument> doc(
        GVReportPrinter::layoutRichPage(text, defaultReportsFont(), &d->measure, d->pageWidth));
    const int before = int(doc->size().height());
    // adjustSize may alter the width and so the height; the later height decides, the earlier one
    // is only traced.
    doc->adjustSize();
    const int after = int(doc->size().height());
    GV_TRACE(QStringLiteral("REPORT: RICHTEXT BEFORE ADJUST: %1, PAGE: %2").arg(before).arg(d->pageHeight));
    GV_TRACE(QStringLiteral("REPORT: RICHTEXT AFTER ADJUST: %1, PAGE: %2").arg(after).arg(d->pageHeight));
    return after >= d->pageHeight;
}

bool GVReport::lastLine()
{
    return d->lastLine;
}

// Each line names one part by three fields separated by a bar. Empty fields are dropped before
// counting, so a line with a gap between two names has only two and is skipped; fields after the
// third are ignored.
void GVReport::loadReport(const QString& reportFile)
{
    bool ok = false;
    const QStringList lines = GVReportCodec::readLines(reportFile, &ok);
    if (!ok) {
        GV_TRACE(QStringLiteral("Cannot open file: %1").arg(reportFile));
        return;
    }
    for (const QString& line : lines) {
        const QStringList files = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (files.size() < 3) {
            GV_TRACE(QStringLiteral("Report line without head, foot and templates files skipped: %1").arg(line));
            continue;
        }
        d->parts.push_back(std::make_unique<GVReportPart>(files.at(0), files.at(1), files.at(2)));
        ++d->partsCount;
        d->maxBodyLines = qMax(d->maxBodyLines, d->parts.back()->maxBodyLines());
    }
}

// Positions count from 1, and a position out of range gives nullptr. The report keeps ownership.
GVReportPart* GVReport::part(int position) const
{
    if (position < 1 || position > d->partsCount || position > int(d->parts.size()))
        return nullptr;
    return d->parts.at(position - 1).get();
}

// Opens the page in every part together, which keeps their page numbers in step, and restarts the
// line count.
void GVReport::newPage()
{
    for (const auto& part : d->parts)
        part->newPage();
    d->pageClosed = false;
    d->currentBodyLine = 0;
}

int GVReport::currentPage() const { return d->currentPage; }
void GVReport::setCurrentPage(int page) { d->currentPage = page; }
int GVReport::pagesCount() const { return d->pagesCount; }
void GVReport::setPagesCount(int count) { d->pagesCount = count; }
int GVReport::currentBodyLine() const { return d->currentBodyLine; }
void GVReport::setCurrentBodyLine(int line) { d->currentBodyLine = line; }
int GVReport::maxBodyLines() const { return d->maxBodyLines; }
void GVReport::setMaxBodyLines(int lines) { d->maxBodyLines = lines; }
bool GVReport::pageClosed() const { return d->pageClosed; }
void GVReport::setPageClosed(bool closed) { d->pageClosed = closed; }
void GVReport::setLastLine(bool last) { d->lastLine = last; }
void GVReport::setPageFull(bool full) { d->pageFullFlag = full; }
QString GVReport::name() const { return d->name; }
void GVReport::setName(const QString& name) { d->name = name; }
int GVReport::partsCount() const { return d->partsCount; }
int GVReport::pageWidth() const { return d->pageWidth; }
int GVReport::pageHeight() const { return d->pageHeight; }

// Joins the lines with nothing between them, so line breaks are lost; a read failure is only
// traced.
QString GVReport::loadTextFile(const QString& fileName)
{
    bool ok = false;
    const QStringList lines = GVReportCodec::readLines(fileName, &ok);
    if (!ok)
        GV_TRACE(QStringLiteral("Cannot open file: %1").arg(fileName));
    return lines.join(QString());
}

QStringList GVReport::loadStringListFromFile(const QString& fileName)
{
    bool ok = false;
    const QStringList lines = GVReportCodec::readLines(fileName, &ok);
    if (!ok)
        GV_TRACE(QStringLiteral("Cannot open file: %1").arg(fileName));
    return lines;
}

QString GVReport::doubleToMoney(double value)
{
    return GVMoney::toText(value);
}
