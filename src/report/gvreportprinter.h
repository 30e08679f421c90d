#ifndef GVREPORTPRINTER_H
#define GVREPORTPRINTER_H

#include "gvglobal.h"
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <functional>

class QPaintDevice;
class QPrinter;
class QTextDocument;
class QWidget;

// Lays out and paints report pages on a paint device, apart from any dialog, so that reports
// print (and tests see them printed to PDF) without a screen.
class GVAPPF_EXPORT GVReportPrinter
{
public:
    // Resolution of the device on which rich-text pages are measured.
    static int measuringDpi();

    // A rich-text page laid out on the device at the given width; the caller owns the document.
    static QTextDocument* layoutRichPage(const QString& richText, const QFont& font, QPaintDevice* device,
                                         qreal width);
    // A page of fixed text lines, pre-formatted: nothing is wrapped; the caller owns the document.
    static QTextDocument* layoutTextPage(const QStringList& lines, const QFont& font, QPaintDevice* device,
                                         qreal width);

    // Each rich-text page starts a new sheet; a page taller than a sheet goes on over further sheets.
    // Returns the number of sheets printed, -1 when the printer cannot be opened.
    static int printRichPages(QPrinter* printer, const QStringList& pages, const QFont& font);

    // Prints text pages first..last (1-based) inside the margins (millimetres) of a full-page printer;
    // text beyond the body is cut off. False when there is nothing to print or the printer cannot open.
    static bool printTextPages(QPrinter* printer, const QList<QStringList>& pages, int first, int last,
                               const QFont& font, const QMargins& marginsMm,
                               const QPalette& palette = QPalette());

    static int mmToPixels(int mm, int dpi);
    // The pages to print of count pages: all, or the chosen range clipped to 1..count.
    static void pageRange(int count, bool useRange, int from, int to, int* first, int* last);

    // The standard print dialog; true when the user chose to print.
    static bool execPrintDialog(QPrinter* printer, QWidget* parent);
    // Tests answer the print dialog here (set up the printer, return whether to print).
    static void setPrintDialogHook(std::function<bool(QPrinter*)> hook);
};

#endif // GVREPORTPRINTER_H
