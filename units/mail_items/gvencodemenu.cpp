/*
 * Builds a checkable list of encodings and keeps three things in step: the checked item, the
 * window's encoding label and the stored setting. The constructor takes the starting choice from
 * the label, and a click runs through the virtual onActivated, so a subclass can step in. Items
 * are known by id, which leads to both the action and the codec name.
 */
#include "gvencodemenu.h"

#include "gvmailsettings.h"
#include "gvmainwindow.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>

struct GVEncodeMenu::Private
{
    QVector<QPair<QString, QString>> encodings;
    QMap<int, int> idToIndex;
    QMap<int, QAction*> actions;
    // Ids start at 1, so 0 matches no action and means that nothing has been chosen yet.
    int lastChecked = 0;
    QPointer<QLabel> encodingWidget;
};

GVEncodeMenu::GVEncodeMenu(GVMainWindow* window)
    : QMenu(window ? window->getQtMainWindow() : nullptr)
    , d(std::make_unique<Private>())
{
    const char* const table[][2] = {
        {QT_TR_NOOP("Srodkowa Europa"), "ISO-8859-2"},
        {QT_TR_NOOP("Srodkowa Europa"), "Windows-1250"},
        {QT_TR_NOOP("Unicode"), "UTF-8"},
        {QT_TR_NOOP("Unicode"), "UTF-7"},
        {QT_TR_NOOP("Baltic"), "ISO-8859-13"},
        {QT_TR_NOOP("Baltic"), "ISO-8859-4"},
        {QT_TR_NOOP("Cyrylica"), "KOI8-R"},
        {QT_TR_NOOP("Cyrylica"), "ISO-8859-5"},
        {QT_TR_NOOP("Cyrylica"), "Windows-1251"},
        {QT_TR_NOOP("Cyrylica, Ukraina"), "KOI8-U"},
        {QT_TR_NOOP("Grecja"), "ISO-8859-7"},
        {QT_TR_NOOP("Europa zachodnia"), "ISO-8859-1"},
        {QT_TR_NOOP("Europa zachodnia, nowe"), "ISO-8859-15"},
    };
    if (window && window->getQtMainWindow())
        d->encodingWidget = window->getQtMainWindow()->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:ENCODING"));
    // Only an empty label takes the remembered encoding; one already filled in keeps its value.
    if (d->encodingWidget && d->encodingWidget->text().isEmpty())
        d->encodingWidget->setText(readMailEncoding());

    for (const auto& row : table)
        addEncoding(tr(row[0]), QLatin1String(row[1]));

    // The match is exact, so a name that is not in the table leaves every item unchecked and
    // lastChecked at 0.
    const QString current = d->encodingWidget ? d->encodingWidget->text() : QString();
    if (!current.isEmpty()) {
        for (auto it = d->idToIndex.cbegin(); it != d->idToIndex.cend(); ++it) {
            if (d->encodings.at(it.value()).second == current) {
                actionOf(it.key())->setChecked(true);
                d->lastChecked = it.key();
                break;
            }
        }
    }
    // Comparing the pointer keeps out actions not made by addEncoding, whose data could otherwise
    // pass for an id.
    connect(this, &QMenu::triggered, this, [this](QAction* a) {
        if (a && d->actions.value(a->data().toInt()) == a)
            onActivated(a->data().toInt());
    });
}

GVEncodeMenu::~GVEncodeMenu() = default;

int GVEncodeMenu::addEncoding(const QString& label, const QString& codec)
{
    // Ids follow the number of items: the 13 table rows get 1 to 13, and an item added next gets
    // id 14 and index 13.
    const int id = d->actions.size() + 1;
    d->encodings.append(qMakePair(label, codec));
    d->idToIndex.insert(id, d->encodings.size() - 1);
    QAction* a = addAction(label + QStringLiteral(" (") + codec + QLatin1Char(')'));
    a->setCheckable(true);
    a->setData(id);
    d->actions.insert(id, a);
    return id;
}

QAction* GVEncodeMenu::actionOf(int id) const
{
    return d->actions.value(id);
}

QString GVEncodeMenu::codecOf(int id) const
{
    return d->idToIndex.contains(id) ? d->encodings.at(d->idToIndex.value(id)).second : QString();
}

int GVEncodeMenu::lastChecked() const
{
    return d->lastChecked;
}

void GVEncodeMenu::onActivated(int id)
{
    if (!d->idToIndex.contains(id))
        return;
    // The old item is unchecked before the new one is checked. Qt has already toggled the clicked
    // item, so picking the current one again would leave it unchecked without the second step.
    if (QAction* last = actionOf(d->lastChecked))
        last->setChecked(false);
    actionOf(id)->setChecked(true);
    d->lastChecked = id;
    const QString codec = codecOf(id);
    if (d->encodingWidget)
        d->encodingWidget->setText(codec);
    writeMailEncoding(codec);
}
