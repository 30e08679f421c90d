/*
 * Decides where links lead and how HTML pages are decoded. A followed link or new source arrives
 * in doSetSource, which turns unit links into a signal, passes foreign schemes to GVUrlOpener and
 * leaves the rest to Qt, which then fetches the content through loadResource. A data field is only
 * remembered; values come and go as plain text.
 */
#include "gvxtextbrowser.h"

#include "gvappwindow.h"
#include "gvdbfield.h"

#include "gvurlopener.h"
#include "gvwidgetregistry.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

GV_REGISTER_WIDGET(GVXTextBrowser)

struct GVXTextBrowser::Private
{
    bool semiTransparent = false;
    QPointer<GVDbField> field;
};

GVXTextBrowser::GVXTextBrowser(QWidget* parent)
    : QTextBrowser(parent)
    , d(std::make_unique<Private>())
{
    // With openLinks on, a click leads to doSetSource. External links stay off because Qt would
    // otherwise open them itself before doSetSource could sort them.
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

GVXTextBrowser::~GVXTextBrowser() = default;

QString GVXTextBrowser::unitLinkPrefix()
{
    return QStringLiteral("unit://");
}

bool GVXTextBrowser::semiTransparent() const
{
    return d->semiTransparent;
}

void GVXTextBrowser::setSemiTransparent(bool on)
{
    d->semiTransparent = on;
}

QVariant GVXTextBrowser::loadResource(int type, const QUrl& name)
{
    // Pages of the program are written in ISO-8859-2.
    if (type == QTextDocument::HtmlResource && name.path().endsWith(QLatin1String("html"))) {
        QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
        // A relative path is tried in each search directory and the first existing file wins:
        // "a/index.html" with directory "/doc" becomes "/doc/a/index.html". An absolute path is
        // used as it is.
        for (const QString& dir : searchPaths()) {
            const QString candidate = dir + QLatin1Char('/') + path;
            if (!QFileInfo(path).isAbsolute() && QFile::exists(candidate)) {
                path = candidate;
                break;
            }
        }
        QFile f(path);
        // If the file cannot be opened or the codec is not available, Qt's own loading below takes
        // over.
        if (f.open(QIODevice::ReadOnly)) {
            if (QTextCodec* codec = QTextCodec::codecForName("ISO-8859-2"))
                return codec->toUnicode(f.readAll());
        }
    }
    return QTextBrowser::loadResource(type, name);
}

void GVXTextBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    const QString text = name.toString();
    // This test must come before the scheme test, which would send a unit link to GVUrlOpener.
    if (text.startsWith(unitLinkPrefix(), Qt::CaseInsensitive)) {
        emit customLinkClicked(text);
        return;
    }
    const QString scheme = name.scheme().toLower();
    // A relative link has no scheme and stays in the browser, as do file and qrc pages.
    if (!scheme.isEmpty() && scheme != QLatin1String("file") && scheme != QLatin1String("qrc")) {
        GVUrlOpener::openUrl(text);
        return;
    }
    QTextBrowser::doSetSource(name, type);
}

QVariant GVXTextBrowser::dataValue() const
{
    return QVariant(toPlainText());
}

void GVXTextBrowser::setDataValue(const QVariant& value)
{
    // Markup in the value is shown literally, not rendered.
    setPlainText(value.toString());
}

void GVXTextBrowser::setDataField(GVDbField* field)
{
    // Shown only: the browser announces no edits.
    d->field = field;
}

GVDbField* GVXTextBrowser::dataField() const
{
    return d->field;
}

void GVXTextBrowser::setDataReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

bool GVXTextBrowser::isDataReadOnly() const
{
    return isReadOnly();
}
