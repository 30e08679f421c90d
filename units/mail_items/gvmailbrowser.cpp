#include "gvmailbrowser.h"

#include "gvmail.h"
#include "gvwidgetregistry.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>

GV_REGISTER_WIDGET(GVMailBrowser)

GVMailBrowser::GVMailBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

GVMailBrowser::~GVMailBrowser() = default;

QVariant GVMailBrowser::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(name);
    // Images, style sheets and pages a message refers to stay unloaded. Never a null or unusable
    // value: then the document, or its image handler, would read the named local file itself.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return QVariant(blank);
    }
    return QVariant(QString());
}

void GVMailBrowser::setMail(GVMail* mail)
{
    clear();
    if (!mail)
        return;
    const QString body = mail->body();
    if (mail->contentType().trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive))
        setHtml(body);
    else
        setPlainText(body);
}
