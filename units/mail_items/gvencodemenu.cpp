#include "gvencodemenu.h"

#include "gvmailsettings.h"
#include "gvmainwindow.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>

GVEncodeMenu::GVEncodeMenu(GVMainWindow* window)
    : QMenu(window ? window->getQtMainWindow() : nullptr)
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
        m_encodingWidget = window->getQtMainWindow()->findChild<QLabel*>(QStringLiteral("GV_MAIL_ITEMS:ENCODING"));
    if (m_encodingWidget && m_encodingWidget->text().isEmpty())
        m_encodingWidget->setText(readMailEncoding());

    for (const auto& row : table)
        addEncoding(tr(row[0]), QLatin1String(row[1]));

    const QString current = m_encodingWidget ? m_encodingWidget->text() : QString();
    if (!current.isEmpty()) {
        for (auto it = m_idToIndex.cbegin(); it != m_idToIndex.cend(); ++it) {
            if (m_encodings.at(it.value()).second == current) {
                actionOf(it.key())->setChecked(true);
                m_lastChecked = it.key();
                break;
            }
        }
    }
    connect(this, &QMenu::triggered, this, [this](QAction* a) {
        if (a && m_actions.value(a->data().toInt()) == a)
            onActivated(a->data().toInt());
    });
}

GVEncodeMenu::~GVEncodeMenu() = default;

int GVEncodeMenu::addEncoding(const QString& label, const QString& codec)
{
    const int id = m_actions.size() + 1;
    m_encodings.append(qMakePair(label, codec));
    m_idToIndex.insert(id, m_encodings.size() - 1);
    QAction* a = addAction(label + QStringLiteral(" (") + codec + QLatin1Char(')'));
    a->setCheckable(true);
    a->setData(id);
    m_actions.insert(id, a);
    return id;
}

QAction* GVEncodeMenu::actionOf(int id) const
{
    return m_actions.value(id);
}

QString GVEncodeMenu::codecOf(int id) const
{
    return m_idToIndex.contains(id) ? m_encodings.at(m_idToIndex.value(id)).second : QString();
}

int GVEncodeMenu::lastChecked() const
{
    return m_lastChecked;
}

void GVEncodeMenu::onActivated(int id)
{
    if (!m_idToIndex.contains(id))
        return;
    if (QAction* last = actionOf(m_lastChecked))
        last->setChecked(false);
    actionOf(id)->setChecked(true);
    m_lastChecked = id;
    const QString codec = codecOf(id);
    if (m_encodingWidget)
        m_encodingWidget->setText(codec);
    writeMailEncoding(codec);
}
