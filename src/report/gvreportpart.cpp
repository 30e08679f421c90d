/*
 * Builds one part of a paged report by filling templates and appending the results to the current
 * page. The head, foot and body templates are read on construction and stay unchanged, while
 * filling writes to separate copies or straight to the page. A page is made by filling the head,
 * calling newPage(), filling body templates and then calling finalize() for the foot. Pages are
 * numbered from 1, and text appended before the first newPage() is dropped.
 */
#include "gvreportpart.h"

#include "gvreportcodec.h"

#include <QHash>

namespace {
struct GVReportTemplate
{
    QString name;
    QString body;
    // Stays -1 only in a file without section headers; a section whose count is missing or no
    // number gets 0.
    int maxCount = -1;
};
} // namespace

class GVReportPartPrivate
{
public:
    QString name;
    QString head;
    QString foot;
    QString headTemplate;
    QString footTemplate;
    QStringList pages;
    int currentPage = 0;
    int pagesCount = 0;
    int maxBodyLines = 0;
    // A later section of the same name replaces an earlier one, so lookups find the last.
    QHash<QString, GVReportTemplate> templates;
};

GVReportPart::GVReportPart(const QString& headFile, const QString& footFile, const QString& templatesFile)
    : d(new GVReportPartPrivate)
{
    loadHead(headFile);
    loadFoot(footFile);
    loadTemplates(templatesFile);
    d->currentPage = 0;
    d->pagesCount = 0;
}

GVReportPart::~GVReportPart() = default;

void GVReportPart::loadHead(const QString& fileName)
{
    // The loaded text is kept as the template, and the working copy starts out as the same text,
    // so an unfilled head is printed with its placeholders.
    d->headTemplate = loadTextFile(fileName);
    d->head = d->headTemplate;
}

void GVReportPart::loadFoot(const QString& fileName)
{
    d->footTemplate = loadTextFile(fileName);
    d->foot = d->footTemplate;
}

// A line such as "@row|30" opens a section named "row" with a maximum of 30, and the lines up to
// the next "@" form its body. Loading again adds to the templates already held, replacing those of
// the same name.
void GVReportPart::loadTemplates(const QString& fileName)
{
    GV_TRACE(QStringLiteral("Load templates: %1").arg(fileName));
    d->maxBodyLines = 0;
    const QStringList lines = loadStringListFromFile(fileName);

    QList<GVReportTemplate> sections;
    bool headerSeen = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('@'))) {
            // Empty fields are skipped, so the name is the first field that has text.
            const QStringList fields = line.mid(1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            GVReportTemplate t;
            t.name = fields.value(0);
            bool ok = false;
            t.maxCount = fields.value(1).trimmed().toInt(&ok);
            if (!ok)
                t.maxCount = 0;
            GV_TRACE(QStringLiteral("Name:%1 MaxCount:%2").arg(t.name).arg(t.maxCount));
            sections.append(t);
            headerSeen = true;
        } else if (headerSeen) {
            // Body lines are joined without line ends, and lines before the first header are left
            // out.
            sections.last().body += line;
        }
    }
    // Without any header the whole file becomes one template under the empty name. This also
    // ensures that sections is not empty when last() is called below.
    if (!headerSeen) {
        GVReportTemplate t;
        t.body = lines.join(QString());
        sections.append(t);
    }
    for (const GVReportTemplate& t : std::as_const(sections))
        d->templates.insert(t.name, t);
    // The last section in the file sets the part's body line limit; with a count of 0 or less the
    // limit stays 0.
    if (sections.last().maxCount > 0)
        d->maxBodyLines = sections.last().maxCount;
}

QString GVReportPart::name() const
{
    return d->name;
}

void GVReportPart::setName(const QString& name)
{
    d->name = name;
}

void GVReportPart::fillHead(const QStringList& values)
{
    // Filling starts from the template each time, so the head can be refilled for every page. It
    // must happen before newPage(), which copies the head onto the page.
    d->head = fillTemplateString(d->headTemplate, values);
}

void GVReportPart::fillFoot(const QStringList& values)
{
    d->foot = fillTemplateString(d->footTemplate, values);
}

void GVReportPart::fillCustomHead(QMap<QString, QString> values)
{
    d->head = fillCustomTemplateString(d->headTemplate, values);
}

void GVReportPart::fillTemplate(const QString& templateName, const QStringList& values)
{
    const QString text = fillTemporaryTemplate(templateName, values);
    // An unknown template name gives a null string, and the page is left as it was.
    if (!text.isNull())
        appendPage(text);
}

QString GVReportPart::fillTemporaryTemplate(const QString& templateName, const QStringList& values)
{
    const auto it = d->templates.constFind(templateName);
    if (it == d->templates.constEnd())
        return QString();
    return fillTemplateString(it->body, values);
}

void GVReportPart::fillCustomTemplate(const QString& templateName, QMap<QString, QString> values)
{
    const QString text = fillCustomTemporaryTemplate(templateName, values);
    if (!text.isNull())
        appendPage(text);
}

QString GVReportPart::fillCustomTemporaryTemplate(const QString& templateName, QMap<QString, QString> values)
{
    const auto it = d->templates.constFind(templateName);
    if (it == d->templates.constEnd())
        return QString();
    return fillCustomTemplateString(it->body, values);
}

QString GVReportPart::templateString(const QString& templateName) const
{
    const auto it = d->templates.constFind(templateName);
    return it == d->templates.constEnd() ? QString() : it->body;
}

int GVReportPart::maxTemplateLines(const QString& templateName) const
{
    const auto it = d->templates.constFind(templateName);
    return it == d->templates.constEnd() ? -1 : it->maxCount;
}

// Placeholders are matched to values by position: each "$" takes the next value. "Nr $ of $" with
// "A$1" and "7" gives "Nr A$1 of 7". Surplus values are ignored.
QString GVReportPart::fillTemplateString(const QString& text, const QStringList& values) const
{
    QString result = text;
    qsizetype pos = 0;
    for (qsizetype index = 0;; ++index) {
        pos = result.indexOf(QLatin1Char('$'), pos);
        if (pos < 0)
            break;
        if (index >= values.size()) {
            // Fewer values than placeholders: the rest stay visible rather than being guessed.
            GV_TRACE(QStringLiteral("Template has more placeholders than the %1 values given").arg(values.size()));
            break;
        }
        // Values are text, never markup: a name like "Firma <!--" must not hide the rest of the page.
        const QString value = values.at(index).toHtmlEscaped();
        result.replace(pos, 1, value);
        // Going on behind the inserted value keeps a "$" inside it from being taken for the next
        // placeholder.
        pos += value.size();
    }
    return result;
}

QString GVReportPart::fillCustomTemplateString(const QString& text, QMap<QString, QString> values) const
{
    GV_TRACE(QStringLiteral("fill"));
    QString result = text;
    // Each key is replaced wherever it occurs, in ascending key order, and each pass works on the
    // result of the one before.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key().isEmpty())   // an empty key would insert its value between every character
            continue;
        result.replace(it.key(), it.value().toHtmlEscaped());
    }
    GV_TRACE(QStringLiteral("Replaced"));
    return result;
}

void GVReportPart::newPage()
{
    GV_TRACE(QStringLiteral("GVReportPart::newPage()"));
    // The page is added and the counters raised before init(), because appendPage() writes the
    // head to the page that currentPage points to.
    d->pages.append(QString());
    ++d->pagesCount;
    ++d->currentPage;
    init();
}

bool GVReportPart::hasOpenPage(const char* operation) const
{
    // currentPage counts from 1 and is 0 when no page has been started, hence the index
    // currentPage - 1 in appendPage().
    if (d->currentPage >= 1 && d->currentPage <= d->pages.size())
        return true;
    GV_TRACE(QStringLiteral("%1 without a started page ignored").arg(QLatin1String(operation)));
    return false;
}

void GVReportPart::init()
{
    appendPage(d->head);
}

void GVReportPart::finalize()
{
    GV_TRACE(QStringLiteral("Finalize"));
    // Each call appends the foot again, so it belongs once at the end of a page, after the foot
    // has been filled.
    appendPage(d->foot);
}

void GVReportPart::appendPage(const QString& text)
{
    if (hasOpenPage("appendPage"))
        d->pages[d->currentPage - 1] += text;
}

// Drops the pages and the filled head and foot but keeps the templates and the line limit. Head
// and foot must be filled or loaded again before the next pages, or they come out empty.
void GVReportPart::clear()
{
    d->head = QString();
    d->foot = QString();
    d->currentPage = 0;
    d->pagesCount = 0;
    d->pages.clear();
}

QStringList GVReportPart::rtfPages() const
{
    return d->pages;
}

QString GVReportPart::pageRtfString(int page) const
{
    if (page < 1 || page > d->pages.size())
        return QString();
    return d->pages.at(page - 1);
}

int GVReportPart::currentPage() const
{
    return d->currentPage;
}

int GVReportPart::pagesCount() const
{
    return d->pagesCount;
}

int GVReportPart::maxBodyLines() const
{
    return d->maxBodyLines;
}

void GVReportPart::setMaxBodyLines(int lines)
{
    d->maxBodyLines = lines;
}

QString GVReportPart::loadTextFile(const QString& fileName)
{
    // Lines are joined with nothing between them, and an unreadable file gives an empty text.
    return GVReportCodec::readLines(fileName).join(QString());
}

QStringList GVReportPart::loadStringListFromFile(const QString& fileName)
{
    return GVReportCodec::readLines(fileName);
}
