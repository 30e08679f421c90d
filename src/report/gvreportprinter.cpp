/*
 * Lays out report pages as text documents and paints them on a printer. Both print methods open a
 * painter, build one document per page with the matching layout method, draw it clipped and ask
 * the printer for a new sheet between pages. Rich pages may run over several sheets, while text
 * pages get one sheet each. The print dialog can be replaced by a hook that is shared by the whole
 * process.
 */
#include "gvreportprinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>

#include <memory>

namespace {
std::function<bool(QPrinter*)>& printDialogHook()
{
    // A function-local static gives the setter and execPrintDialog() the same object, created on
    // first use.
    static std::function<bool(QPrinter*)> hook;
    return hook;
}
} // namespace

int GVReportPrinter::measuringDpi()
{
    return 150;
}

QTextDocument* GVReportPrinter::layoutRichPage(const QString& richText, const QFont& font, QPaintDevice* device,
                                               qreal width)
{
    auto* doc = new QTextDocument;
    doc->setDefaultFont(font);
    // The device must be known before layout, or a printer page is laid out at screen resolution.
    doc->documentLayout()->setPaintDevice(device);
    doc->setHtml(richText);
    doc->setTextWidth(width);
    return doc;
}

QTextDocument* GVReportPrinter::layoutTextPage(const QStringList& lines, const QFont& font, QPaintDevice* device,
                                               qreal width)
{
    auto* doc = new QTextDocument;
    doc->setDefaultFont(font);
    doc->documentLayout()->setPaintDevice(device);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    doc->setPlainText(lines.join(QLatin1Char('\n')));
    doc->setTextWidth(width);
    return doc;
}

int GVReportPrinter::printRichPages(QPrinter* printer, const QStringList& pages, const QFont& font)
{
    if (!printer || pages.isEmpty())
        return 0;
    QPainter painter;
    if (!painter.begin(printer))
        return -1;
    const QRectF sheet(QPointF(0, 0), printer->pageRect(QPrinter::DevicePixel).size());
    int sheets = 0;
    for (const QString& page : pages) {
        std::unique_ptr<QTextDocument> doc(layoutRichPage(page, font, printer, sheet.width()));
        // Setting a page size splits the document into sheets, which makes pageCount() usable
        // below.
        doc->setPageSize(sheet.size());
        const int count = qMax(1, doc->pageCount());
        for (int i = 0; i < count; ++i) {
            // The painter starts on the first sheet, so a new one is requested only before later
            // sheets; this leaves no blank sheet at either end.
            if (sheets > 0)
                printer->newPage();
            painter.save();
            const QRectF view(0, i * sheet.height(), sheet.width(), sheet.height());
            // Moves the wanted slice to the top of the sheet: with a height of 1000 and i = 2, the
            // slice from 2000 to 3000 is painted at 0. The clip is set after the move, so it is in
            // document coordinates.
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = view;
            doc->documentLayout()->draw(&painter, ctx);
            painter.restore();
            ++sheets;
        }
    }
    painter.end();
    return sheets;
}

bool GVReportPrinter::printTextPages(QPrinter* printer, const QList<QStringList>& pages, int first, int last,
                                     const QFont& font, const QMargins& marginsMm, const QPalette& palette)
{
    first = qMax(1, first);
    // With no pages last becomes 0, below first, and the call returns false.
    last = qMin(int(pages.size()), last);
    if (!printer || first > last)
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const int dpi = printer->logicalDpiY();
    const int left = mmToPixels(marginsMm.left(), dpi) + 8;
    const int top = mmToPixels(marginsMm.top(), dpi);
    const int right = mmToPixels(marginsMm.right(), dpi);
    const int bottom = mmToPixels(marginsMm.bottom(), dpi);
    // The 8 extra pixels on the left move the text and also narrow the body.
    const QRect body(left, top, printer->width() - left - right, printer->height() - top - bottom);
    for (int page = first; page <= last; ++page) {
        std::unique_ptr<QTextDocument> doc(layoutTextPage(pages.at(page - 1), font, printer, body.width()));
        painter.save();
        painter.translate(body.topLeft());
        const QRect clip(0, 0, body.width(), body.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        ctx.palette = palette;
        doc->documentLayout()->draw(&painter, ctx);
        painter.restore();
        if (page < last)
            printer->newPage();
    }
    painter.end();
    return true;
}

int GVReportPrinter::mmToPixels(int mm, int dpi)
{
    // The fraction is cut off: 10 mm at 300 dpi is 118.11, giving 118.
    return int(mm * (1 / 25.4) * dpi);
}

void GVReportPrinter::pageRange(int count, bool useRange, int from, int to, int* first, int* last)
{
    *first = 1;
    *last = count;
    // Of 5 pages, the range 3 to 9 gives 3 to 5. A range of 7 to 9 gives 7 to 5, which
    // printTextPages() refuses as empty.
    if (useRange) {
        *first = qMax(1, from);
        *last = qMin(count, to);
    }
}

bool GVReportPrinter::execPrintDialog(QPrinter* printer, QWidget* parent)
{
    // A hook that is set answers instead of the dialog, and parent is then unused. Setting an
    // empty function brings the dialog back.
    if (printDialogHook())
        return printDialogHook()(printer);
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void GVReportPrinter::setPrintDialogHook(std::function<bool(QPrinter*)> hook)
{
    printDialogHook() = std::move(hook);
}
