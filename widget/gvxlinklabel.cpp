/*
 * A label that underlines its text in blue and opens its stored address when pressed. A press
 * hands the address to run(), which sorts it into web or mail with parse() and looks up the client
 * command set for that kind. A configured command is used first; without one, mail goes to the
 * mail unit if it is loaded, and whatever remains goes to the desktop's handler. The routing
 * methods are static, so they work without a label.
 */
#include "gvxlinklabel.h"

#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvunit.h"
#include "gvurlopener.h"
#include "gvwidgetregistry.h"

#include <QCoreApplication>
#include <QMouseEvent>

GV_REGISTER_WIDGET(GVXLinkLabel)

struct GVXLinkLabel::Private
{
    QString url;
};

GVXLinkLabel::GVXLinkLabel(QWidget* parent, const char* name)
    : GVXLabel(parent, name)
    , d(std::make_unique<Private>())
{
    init();
}

GVXLinkLabel::GVXLinkLabel(const QString& text, QWidget* parent, const char* name)
    : GVXLabel(QString(), parent, name)
    , d(std::make_unique<Private>())
{
    init();
    // The base class got an empty text, so that this class's setText() adds the underline: "Help"
    // is passed on as "<u>Help</u>".
    setText(text);
}

GVXLinkLabel::~GVXLinkLabel() = default;

void GVXLinkLabel::init()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
}

void GVXLinkLabel::setText(const QString& text)
{
    GVXLabel::setText(QStringLiteral("<u>") + text + QStringLiteral("</u>"));
}

QString GVXLinkLabel::getUrl() const
{
    return d->url;
}

void GVXLinkLabel::setUrl(const QString& url)
{
    d->url = url;
}

void GVXLinkLabel::resetUrl()
{
    d->url = QString();
}

void GVXLinkLabel::mousePressEvent(QMouseEvent* e)
{
    run(d->url);
    GVXLabel::mousePressEvent(e);
}

// Returns 2 for mail if the link has an @ anywhere, otherwise 1 for web; run() relies on these two
// numbers.
int GVXLinkLabel::parse(const QString& link)
{
    return link.contains(QLatin1Char('@')) ? 2 : 1;
}

void GVXLinkLabel::run(const QString& link)
{
    const int kind = parse(link);
    const QString command = GVSettings::readEntry(
        kind == 1 ? QStringLiteral("SETTINGS1:WWW") : QStringLiteral("SETTINGS1:EMAIL"), QString());
    if (!command.isEmpty()) {
        // If the configured client fails to start, the user gets a warning and no other handler is
        // tried.
        runClient(command, link);
        return;
    }
    if (kind == 2) {
        // The unit takes the bare address; only the desktop's handler needs the mailto: prefix.
        if (!runLedgerClient(link))
            runWindowsClient(QStringLiteral("mailto:") + link);
        return;
    }
    runWindowsClient(link);
}

void GVXLinkLabel::runClient(const QString& command, const QString& link)
{
    if (!GVUrlOpener::startClient(command, link))
        runMessage();
}

bool GVXLinkLabel::runLedgerClient(const QString& address)
{
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS"));
    if (!unit)
        return false;
    // Set before the window opens, so the address is already there while it is being built.
    unit->setAdditionalInfo(address);
    unit->showEditWindow(nullptr, -1);
    return true;
}

void GVXLinkLabel::runWindowsClient(const QString& link)
{
    GVUrlOpener::openUrl(link);
}

void GVXLinkLabel::runMessage()
{
    GVMessageBox::warning(nullptr, QCoreApplication::translate("GVXLinkLabel", "Uwaga"),
                          QCoreApplication::translate(
                              "GVXLinkLabel", "Nie udało się uruchomić klienta www lub klienta poczty. Sprawdź ustawienia."));
}
