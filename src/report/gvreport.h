#ifndef GVREPORT_H
#define GVREPORT_H

#include "gvglobal.h"
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class GVReportPart;
class GVReportPrivate;

// Base of every rich-text page report. A report file names, line by line, the head, foot and
// templates files of each part; the page loop asks the concrete report through the virtual hooks
// to fill heads, body lines, sums and feet, decides when a page is full and hands out the pages
// as rich-text strings (see GVReportPrinter for printing them).
class GVAPPF_EXPORT GVReport
{
public:
    explicit GVReport(const QString& reportFile);
    // A report is always made from its report file.
    GVReport() = delete;
    virtual ~GVReport();
    GVReport(const GVReport&) = delete;
    GVReport& operator=(const GVReport&) = delete;

    virtual void clear();
    // Gathers the record's data and makes the pages (usually through generateRtf()).
    virtual bool makeReport() = 0;
    // Prints the pages made.
    virtual bool printReport() = 0;
    virtual QStringList rtfPages();
    virtual void generateRtf();
    virtual void updateHeadTemplate(int page);
    virtual void addLine();
    virtual void addSums();
    virtual void addFoot(int page);
    virtual void closePage();
    virtual bool pageFull();
    virtual bool pageFull(QString text);
    virtual bool lastLine();

    void loadReport(const QString& reportFile);
    GVReportPart* part(int position) const;
    void newPage();

    int currentPage() const;
    void setCurrentPage(int page);
    int pagesCount() const;
    void setPagesCount(int count);
    int currentBodyLine() const;
    void setCurrentBodyLine(int line);
    int maxBodyLines() const;
    void setMaxBodyLines(int lines);
    bool pageClosed() const;
    void setPageClosed(bool closed);
    void setLastLine(bool last);
    void setPageFull(bool full);
    QString name() const;
    void setName(const QString& name);
    int partsCount() const;
    int pageWidth() const;
    int pageHeight() const;

    QString loadTextFile(const QString& fileName);
    QStringList loadStringListFromFile(const QString& fileName);

    static QString doubleToMoney(double value);
    static QString moneyToWords(QString amount);
    static QString moneyUnit(int value, QString unit);

private:
    bool measuredPageFull(const QString& extra);
    std::unique_ptr<GVReportPrivate> const d;
};

// The print font of reports: the setting "INVOICE:PRINT_FONT", else the application font.
GVAPPF_EXPORT QFont defaultReportsFont();

#endif // GVREPORT_H
