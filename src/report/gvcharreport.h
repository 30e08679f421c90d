#ifndef GVCHARREPORT_H
#define GVCHARREPORT_H

#include "gvglobal.h"

#include <QChar>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class GVReportColumn;
class GVReportTable;

// A fixed-width text report described by an XML file: pages of rows lines by cols characters
// with a page-number line, a header block and table headings repeated on every page, aligned
// and word-wrapped cells and page-end sums. It writes report.txt and opens the preview.
// Concrete reports subclass it (with Q_OBJECT: handlers are connected by signature, so a slot
// of the same signature in a subclass replaces the base one) and lay their rows in fillTable().
class GVAPPF_EXPORT GVCharReport : public QObject
{
    Q_OBJECT
public:
    explicit GVCharReport(QString name = QString());
    ~GVCharReport() override;

    void start(QString descriptionFile);
    virtual void testowa();
    virtual void fillTable(QDomElement table);
    virtual void createReport();

    void fillTableHeader();
    void fillTableLine(GVReportTable* table, QStringList cells, QStringList& target, QChar separator);
    void insertLine(QStringList block, QStringList& target);
    QString fillCell(int align, int width, QString text);
    int breakCell(QString text, int width);
    void createUnderline(QStringList& target);
    void createUnderline(QStringList& target, GVReportTable* table);
    void createEmptyLine();
    void fillPageWithEmptyLines();
    void insertPageNumber();
    void advPagesNumeration();
    void saveReport();
    QString doubleToMoney(double value);
    static int getAlign(QDomElement element);
    bool loadReportStructure(QString fileName);

    QDomDocument document;
    int rows = 20;
    int cols = 80;
    int pageNumber = 1;
    int lineCount = 0;
    QStringList headerLines;
    QStringList tableHeaderLines;
    QStringList footerLines;
    QStringList page;
    QString fontFamily;
    GVReportTable* currentTable = nullptr;   // set by the concrete report while it lays a table
    QString orientation;
    int fontSize = 0;                        // 0: the report print font's size
    QList<QStringList> pages;

public slots:
    void createTableHeader(GVReportTable* tbl, QDomElement head);
    virtual void setReportParameters(QDomElement params);
    virtual void createHeader(QDomElement head);
    virtual void createFooter(QDomElement footer);
    virtual void fillHeader();
    virtual void fillFooter();
    virtual void fillTableSum();
    virtual void accept();
    virtual void reject();

signals:
    void foundPageParams(QDomElement params);
    void foundHeader(QDomElement header);
    void foundFooter(QDomElement header);
    void foundTable(QDomElement header);
    void fillSum();

private:
    QStringList rowLines(const QList<GVReportColumn*>& columns, QStringList cells, QChar separator);
    QString numberLine(const QString& text) const;
};

#endif // GVCHARREPORT_H
