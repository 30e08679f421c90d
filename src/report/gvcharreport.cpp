/*
 * Lays out a character report from an XML description and shows it in a preview. start loads the
 * file and createReport walks the root's children, passing the known ones to slots or to
 * fillTable; the lines gather in page, and finished pages move to pages. insertLine decides when a
 * page is full, relying on lineCount, which must match the size of page when it is called. Page
 * numbers are completed last, when the total is known, and then the pages are saved and previewed.
 */
#include "gvcharreport.h"

#include "gvmoney.h"
#include "gvcharreportpreview.h"
#include "gvmessagehandler.h"
#include "gvreport.h"
#include "gvreportcodec.h"
#include "gvreporttable.h"

#include <QFile>
#include <QFont>
#include <QXmlStreamReader>
#include <limits>

namespace {
// A params number: decimal, truncated toward zero; 0 when it does not parse or does not fit.
int truncatedNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Checked before the cast, because converting a double outside the int range is undefined.
    if (!ok || v >= double(std::numeric_limits<int>::max()) || v <= double(std::numeric_limits<int>::min()))
        return 0;
    return int(v);
}

// Bounds of a description that can still be laid out; beyond them a description is refused
// instead of exhausting memory or the stack.
constexpr int MaxDepth = 32;
constexpr int MaxSize = 10000;
constexpr int MaxElements = 100000;
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

bool sizeAttributeOk(const QXmlStreamAttributes& attributes, const char* name, bool truncated)
{
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty())
        return true;
    // The truncated reading is the one setReportParameters uses for rows and cols, so the value
    // tested is the value used: rows of 10000.9 count as 10000 and pass, 10001 is refused. Text
    // that is no number counts as 0.
    const int v = truncated ? truncatedNumber(text.toString()) : text.toInt();
    return v >= -MaxSize && v <= MaxSize;
}

// Whether the description is well-formed and within the bounds above (one pass, no tree built).
bool descriptionWithinBounds(const QByteArray& content)
{
    QXmlStreamReader reader(content);
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The root counts as depth 1, so a 33rd nested level is refused.
            if (++depth > MaxDepth || ++elements > MaxElements)
                return false;
            const QXmlStreamAttributes a = reader.attributes();
            if (!sizeAttributeOk(a, "rows", true) || !sizeAttributeOk(a, "cols", reader.name() == QLatin1String("params"))
                || !sizeAttributeOk(a, "width", false) || !sizeAttributeOk(a, "lines", false)
                || !sizeAttributeOk(a, "fontSize", false))
                return false;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}
} // namespace

GVCharReport::GVCharReport(QString)
    : QObject(nullptr)
{
}

GVCharReport::~GVCharReport() = default;

void GVCharReport::start(QString descriptionFile)
{
    lineCount = 0;
    if (!loadReportStructure(descriptionFile))
        return;
    // Set before createReport, where a params element may replace them; sizes from an earlier run
    // do not carry over.
    rows = 20;
    cols = 80;
    createReport();
}

void GVCharReport::testowa()
{
}

void GVCharReport::fillTable(QDomElement)
{
}

void GVCharReport::createReport()
{
    // By signature, so that a subclass slot of the same signature takes the call; unique, so a
    // second run on the same object does not lay everything twice.
    connect(this, SIGNAL(foundPageParams(QDomElement)), this, SLOT(setReportParameters(QDomElement)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(foundHeader(QDomElement)), this, SLOT(createHeader(QDomElement)), Qt::UniqueConnection);
    connect(this, SIGNAL(foundFooter(QDomElement)), this, SLOT(createFooter(QDomElement)), Qt::UniqueConnection);
    connect(this, SIGNAL(fillSum()), this, SLOT(fillTableSum()), Qt::UniqueConnection);

    const QDomElement root = document.documentElement();
    // Emitted in the object's own thread, the signals run their slots at once, so elements are
    // laid out in document order. params has to precede header, because its page number line must
    // be the first on the page.
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.isNull())
            continue;
        const QString tag = e.tagName();
        if (tag == QLatin1String("params"))
            emit foundPageParams(e);
        else if (tag == QLatin1String("header"))
            emit foundHeader(e);
        else if (tag == QLatin1String("footer"))
            emit foundFooter(e);
        else if (tag == QLatin1String("table"))
            fillTable(e);
    }

    for (int i = 0; i < rows - lineCount; ++i)
        createEmptyLine();
    fillPageWithEmptyLines();
    fillFooter();
    pages.append(page);
    // Needs the last page in pages for the total, and has to come before saving and the preview so
    // that both show the final numbers.
    advPagesNumeration();
    saveReport();

    auto* preview = new GVCharReportPreview(nullptr, nullptr, false);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setRtfPages(pages);
    QFont font(fontFamily, fontSize > 0 ? fontSize : defaultReportsFont().pointSize(), QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);   // keeps columns aligned when the family is missing
    preview->fontChanged(font);
    if (orientation == QLatin1String("portrait"))
        preview->setPageOrientation(QPageLayout::Portrait);
    else if (orientation == QLatin1String("landscape"))
        preview->setPageOrientation(QPageLayout::Landscape);
    GV_TRACE(QStringLiteral("*** PREV WIDTH = %1 ").arg(preview->width()));
    preview->showMaximized();
}

void GVCharReport::setReportParameters(QDomElement params)
{
    // A result of 0, from a missing or unreadable attribute, keeps the current value.
    if (const int v = truncatedNumber(params.attribute(QStringLiteral("rows"))))
        rows = v;
    if (const int v = truncatedNumber(params.attribute(QStringLiteral("cols"))))
        cols = v;
    const QString family = params.attribute(QStringLiteral("fontFamily"));
    if (!family.isEmpty())
        fontFamily = family;
    if (const int v = params.attribute(QStringLiteral("fontSize")).toInt())
        fontSize = v;
    const QString orient = params.attribute(QStringLiteral("orientation"));
    if (!orient.isEmpty())
        orientation = orient;
    // Comes after cols is read, since the number is right-aligned to that width.
    insertPageNumber();
}

void GVCharReport::createHeader(QDomElement head)
{
    GVReportTable table(head);
    // The lines are built in headerLines and copied to the page by fillHeader, so insertLine can
    // repeat the same header on later pages.
    createUnderline(headerLines);
    fillTableLine(&table, QStringList(QString()), headerLines, QLatin1Char(' '));
    createUnderline(headerLines);
    fillHeader();
    createEmptyLine();
    lineCount = int(page.size());
}

void GVCharReport::createFooter(QDomElement)
{
}

void GVCharReport::createTableHeader(GVReportTable* tbl, QDomElement head)
{
    tableHeaderLines.clear();
    const QString dashes(qMax(0, tbl ? tbl->cols : 0), QLatin1Char('-'));
    tableHeaderLines.append(dashes);
    GV_TRACE(head.tagName());
    for (QDomNode n = head.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.nodeName() == QLatin1String("underline")) {
            tableHeaderLines.append(dashes);
            continue;
        }
        const QDomElement row = n.toElement();
        if (row.isNull() || row.tagName() != QLatin1String("row"))
            continue;
        QList<GVReportColumn*> columns;
        QStringList texts;
        for (QDomNode c = row.firstChild(); !c.isNull(); c = c.nextSibling()) {
            const QDomElement col = c.toElement();
            if (col.isNull() || col.tagName() != QLatin1String("column"))
                continue;
            columns.append(new GVReportColumn(col.attribute(QStringLiteral("header")), getAlign(col),
                                              col.attribute(QStringLiteral("width")).toInt()));
            texts.append(col.attribute(QStringLiteral("header")));
        }
        for (const QString& line : rowLines(columns, texts, QLatin1Char('|')))
            insertLine(QStringList(line), tableHeaderLines);
        qDeleteAll(columns);
    }
    tableHeaderLines.append(dashes);
}

void GVCharReport::fillHeader()
{
    page += headerLines;
}

void GVCharReport::fillFooter()
{
    page += footerLines;
}

void GVCharReport::fillTableHeader()
{
    page += tableHeaderLines;
    lineCount = int(page.size());
}

void GVCharReport::fillTableSum()
{
}

void GVCharReport::accept()
{
    GV_TRACE(QStringLiteral("*** Accept  ***"));
}

void GVCharReport::reject()
{
    GV_TRACE(QStringLiteral("*** Reject ***"));
}

// Wraps a row into as many lines as its cells need. Each pass prints what fits of each cell and
// keeps the remainder for the next; a cut cell gets shorter every time, so the loop ends. With
// width 7, which leaves 5 characters, "abc defgh" gives "abc" and then "defgh".
QStringList GVCharReport::rowLines(const QList<GVReportColumn*>& columns, QStringList cells, QChar separator)
{
    QStringList lines;
    bool again = true;
    while (again) {
        again = false;
        QString line(separator);
        QStringList rest;
        for (int i = 0; i < columns.size(); ++i) {
            const GVReportColumn* col = columns.at(i);
            QString cell = cells.value(i);
            if (cell.isEmpty())
                cell = QStringLiteral(" ");
            const int b = breakCell(cell, col->width);
            if (b == 0) {
                line += fillCell(col->align, col->width, cell);
                rest.append(QString());
            } else {
                line += fillCell(col->align, col->width, cell.left(b));
                rest.append(cell.mid(b).trimmed());
                again = true;
            }
            line += separator;
        }
        lines.append(line);
        cells = rest;
    }
    return lines;
}

void GVCharReport::fillTableLine(GVReportTable* table, QStringList cells, QStringList& target, QChar separator)
{
    if (!table)
        return;
    insertLine(rowLines(table->columns, cells, separator), target);
}

void GVCharReport::insertLine(QStringList block, QStringList& target)
{
    int need = int(block.size());
    if (currentTable && currentTable->nested)
        need += currentTable->nested->lines;
    // Only the page itself is subject to page breaks; other lists, such as tableHeaderLines,
    // simply grow.
    if (&target != &page) {
        target += block;
        return;
    }
    const int free = rows - int(footerLines.size()) - need;
    if (free > lineCount || free < 0) {   // a block taller than a page never breaks it
        page += block;
        lineCount = int(page.size());
        return;
    }
    if (currentTable)
        createUnderline(page, currentTable);
    else
        createUnderline(page);
    // Emitted before the padding, so that a sum added by the slot stands above the blank lines and
    // the footer.
    if (currentTable && currentTable->nested && currentTable->nested->type == QLatin1String("atPageEnd"))
        emit fillSum();
    fillPageWithEmptyLines();
    fillFooter();
    pages.append(page);
    page.clear();
    ++pageNumber;
    insertPageNumber();
    fillHeader();
    createEmptyLine();
    if (currentTable)
        fillTableHeader();
    page += block;
    lineCount = int(page.size());
}

QString GVCharReport::fillCell(int align, int width, QString text)
{
    // Two characters of the width are not available to text, the same limit breakCell uses;
    // padding never cuts, so longer text must be broken beforehand.
    const int w = width - 2;
    switch (align) {
    case 0:
        return text.leftJustified(w, QLatin1Char(' '));
    case 1:
        return text.rightJustified(w, QLatin1Char(' '));
    case 2:
        // Centres in two steps: with width 12 and "abcd", padding on the left to 2 + 5 = 7 and on
        // the right to 10 leaves 3 blanks on each side.
        return text.rightJustified(text.size() / 2 + w / 2, QLatin1Char(' ')).leftJustified(w, QLatin1Char(' '));
    default:
        return QString();
    }
}

// Returns the index to cut at, or 0 when the text fits. It prefers the last blank not beyond the
// limit and otherwise cuts hard: with width 7, "abcdefgh" breaks at 5.
int GVCharReport::breakCell(QString text, int width)
{
    const int limit = width - 2;
    if (text.size() <= limit || limit < 0)
        return 0;
    qsizetype p = text.lastIndexOf(QLatin1Char(' '));
    // Searching "before position 0" would restart from the end, so stop there.
    while (p > limit)
        p = p > 0 ? text.lastIndexOf(QLatin1Char(' '), p - 1) : -1;
    return p < 0 ? limit : int(p);
}

void GVCharReport::createUnderline(QStringList& target)
{
    target.append(QString(qMax(0, cols), QLatin1Char('-')));
    if (&target == &page)
        ++lineCount;
}

void GVCharReport::createUnderline(QStringList& target, GVReportTable* table)
{
    target.append(QString(qMax(0, table ? table->cols : cols), QLatin1Char('-')));
    if (&target == &page)
        ++lineCount;
}

void GVCharReport::createEmptyLine()
{
    page.append(QStringLiteral(" "));
    lineCount = int(page.size());
}

void GVCharReport::fillPageWithEmptyLines()
{
    // Leaves space for the footer appended next; a page already long enough is left as it is.
    while (page.size() + footerLines.size() < rows)
        page.append(QStringLiteral(" "));
}

QString GVCharReport::numberLine(const QString& text) const
{
    return QString(qMax(0, cols - int(text.size())), QLatin1Char(' ')) + text;
}

void GVCharReport::insertPageNumber()
{
    page.append(numberLine(tr("Strona") + QLatin1Char(' ') + QString::number(pageNumber)));
    lineCount = int(page.size());
}

void GVCharReport::advPagesNumeration()
{
    const int count = int(pages.size());
    for (int i = 0; i < count; ++i) {
        // Replaces the provisional number: untranslated, the first of two pages reads "Strona 1 z
        // 2".
        const QString line = numberLine(tr("Strona") + QLatin1Char(' ') + QString::number(i + 1) + tr(" z ")
                                        + QString::number(count));
        if (pages[i].isEmpty())
            pages[i].append(line);
        else
            pages[i][0] = line;
    }
}

void GVCharReport::saveReport()
{
    QString text;
    for (const QStringList& p : std::as_const(pages)) {
        for (const QString& line : p)
            text += line + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    // A failed write is only traced, and the preview still opens.
    if (!GVReportCodec::writeText(QStringLiteral("report.txt"), text))
        GV_TRACE(QStringLiteral("report.txt could not be written"));
}

QString GVCharReport::doubleToMoney(double value)
{
    return GVMoney::toText(value);
}

int GVCharReport::getAlign(QDomElement element)
{
    // The codes match the cases of fillCell; a missing or unknown value means left.
    const QString align = element.attribute(QStringLiteral("align"));
    if (align == QLatin1String("right"))
        return 1;
    if (align == QLatin1String("center"))
        return 2;
    return 0;
}

bool GVCharReport::loadReportStructure(QString fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        GVMessageHandler::critical(tr("Błąd krytyczny"), tr("Nie można otworzyć pliku %1").arg(fileName));
        return false;
    }
    // One byte beyond the limit is enough to recognise a file that is too large without reading
    // all of it.
    const QByteArray content = file.read(MaxFileSize + 1);
    file.close();
    // The size and bounds checks come first, so the tree is built only from content that passed
    // them; on failure the document is cleared and start stops before any layout.
    if (content.size() > MaxFileSize || !descriptionWithinBounds(content) || !document.setContent(content)) {
        document.clear();
        GVMessageHandler::critical(tr("Błąd krytyczny"), tr("Błąd składni w pliku %1").arg(fileName));
        return false;
    }
    return true;
}
