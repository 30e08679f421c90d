#ifndef GVREPORTPART_H
#define GVREPORTPART_H

#include "gvglobal.h"
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class GVReportPartPrivate;

// One strand of a rich-text page report: a head, a foot and named templates loaded from three
// files, and the pages collected as rich-text strings. Concrete reports fill the head, foot and
// templates with the values of the record being printed.
class GVAPPF_EXPORT GVReportPart
{
public:
    GVReportPart(const QString& headFile, const QString& footFile, const QString& templatesFile);
    ~GVReportPart();
    GVReportPart(const GVReportPart&) = delete;
    GVReportPart& operator=(const GVReportPart&) = delete;

    void loadHead(const QString& fileName);
    void loadFoot(const QString& fileName);
    void loadTemplates(const QString& fileName);

    QString name() const;
    void setName(const QString& name);

    void fillHead(const QStringList& values);
    void fillFoot(const QStringList& values);
    void fillCustomHead(QMap<QString, QString> values);
    void fillTemplate(const QString& templateName, const QStringList& values);
    QString fillTemporaryTemplate(const QString& templateName, const QStringList& values);
    void fillCustomTemplate(const QString& templateName, QMap<QString, QString> values);
    QString fillCustomTemporaryTemplate(const QString& templateName, QMap<QString, QString> values);
    QString templateString(const QString& templateName) const;
    int maxTemplateLines(const QString& templateName) const;
    QString fillTemplateString(const QString& text, const QStringList& values) const;
    QString fillCustomTemplateString(const QString& text, QMap<QString, QString> values) const;

    void newPage();
    void init();
    void finalize();
    void appendPage(const QString& text);
    void clear();
    QStringList rtfPages() const;
    QString pageRtfString(int page) const;
    int currentPage() const;
    int pagesCount() const;
    int maxBodyLines() const;
    void setMaxBodyLines(int lines);

    QString loadTextFile(const QString& fileName);
    QStringList loadStringListFromFile(const QString& fileName);

private:
    bool hasOpenPage(const char* operation) const;
    std::unique_ptr<GVReportPartPrivate> const d;
};

#endif // GVREPORTPART_H
