/*
 * Lists the languages found as flag pictures in a folder and switches the application's
 * translator. The list is filled once both properties are set; from then on a pick only changes
 * the selected name, and installTranslator has to be called to load, install and store it.
 * installLastTranslator does the loading at program start from the stored name, without a widget.
 * The installed translator and its language are static, so all instances share them.
 */
#include "gvxlangselect.h"

#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvwidgetregistry.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTranslator>

GV_REGISTER_WIDGET(GVXLangSelect)

QTranslator* GVXLangSelect::translator = nullptr;
QString GVXLangSelect::language;

namespace {
// Written by saveLanguage and read by both initialLanguage and installLastTranslator; with another
// key, choices already stored would no longer be found.
const QString kLanguageKey = QStringLiteral("SETTINGS:LANGUAGE");
}

struct GVXLangSelect::Private
{
    QString directory;
    QString defaultLanguage;
    bool filled = false;
    // Follows the combo's choice and may differ from the static language until installTranslator
    // succeeds.
    QString selected;
};

GVXLangSelect::GVXLangSelect(QWidget* parent, const char* name)
    : QComboBox(parent), d(std::make_unique<Private>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    connect(this, qOverload<int>(&QComboBox::activated), this, &GVXLangSelect::onActivated);
}

GVXLangSelect::~GVXLangSelect() = default;

QString GVXLangSelect::getDirectory() const
{
    return d->directory;
}

QString GVXLangSelect::getDefaultLanguage() const
{
    return d->defaultLanguage;
}

QString GVXLangSelect::selectedLanguage() const
{
    return d->selected;
}

void GVXLangSelect::setDirectory(const QString& dir)
{
    d->directory = dir;
    fillOnce();
}

void GVXLangSelect::resetDirectory()
{
    setDirectory(QString());
}

void GVXLangSelect::setDefaultLanguage(const QString& s)
{
    d->defaultLanguage = s;
    fillOnce();
}

void GVXLangSelect::resetDefaultLanguage()
{
    setDefaultLanguage(QString());
}

void GVXLangSelect::fillOnce()
{
    // A form sets both properties in either order; the list is filled once, when both are known.
    if (d->filled || d->directory.isEmpty() || d->defaultLanguage.isEmpty())
        return;
    fillCombos(d->directory);
    initialLanguage();
    // Setting the current row in code does not emit activated, so the selection is matched to the
    // shown row by hand. If the stored language is not listed, the row shown is taken instead;
    // with an empty list the selection becomes empty.
    onActivated(currentIndex());
    d->filled = true;
}

void GVXLangSelect::fillCombos(const QString& dir)
{
    clear();
    if (dir.isEmpty())
        return;
    const QStringList names = readDirectory(dir);
    for (const QString& name : names) {
        QPixmap flag;
        // A damaged flag costs the item its picture, not the program.
        if (!flag.load(QStringLiteral("./") + d->directory + QLatin1Char('/') + name + QStringLiteral(".png")))
            GV_TRACE(QStringLiteral("Nie udalo sie zaladowac obrazka: ") + name);
        addItem(QIcon(flag), name);
    }
}

QStringList GVXLangSelect::readDirectory(const QString& dir)
{
    if (dir.isEmpty())
        GV_FATAL(QStringLiteral("if (dir.isEmpty ())"));
    QStringList names;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        names.append(f.section(QLatin1Char('.'), 0, 0));
    return names;
}

void GVXLangSelect::initialLanguage()
{
    d->selected = GVSettings::readEntry(kLanguageKey, d->defaultLanguage);
    initialLanguageCombo(d->selected);
}

void GVXLangSelect::initialLanguageCombo(const QString& name)
{
    bool found = false;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) == name) {
            setCurrentIndex(i);
            found = true;
        }
    }
    // Without a match the current row stays as it was.
    if (!found)
        GV_TRACE(QStringLiteral("language not listed: ") + name);
}

void GVXLangSelect::onActivated(int index)
{
    d->selected = itemText(index);
}

void GVXLangSelect::replaceTranslator(QTranslator* t)
{
    // The translator has no parent, so an installed one is deleted here and nowhere else. It is
    // taken out of the application before it is destroyed.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translator = t;
}

void GVXLangSelect::installTranslator()
{
    replaceTranslator(new QTranslator());
    const bool loaded = translator->load(d->selected, d->directory);
    // The default language may do without a translation file: the empty translator is installed
    // and the source texts show. For another language a failed load ends here, before the current
    // language and the stored setting change.
    if (!loaded && d->selected != d->defaultLanguage) {
        GVMessageBox::warning(this, tr("Uwaga"), tr("Nie udało się otworzyć pliku z tłumaczeniem."));
        return;
    }
    language = d->selected;
    QCoreApplication::installTranslator(translator);
    saveLanguage();
}

void GVXLangSelect::installLastTranslator(const QString& dir, const QString& defaultLanguage)
{
    const QString lang = GVSettings::readEntry(kLanguageKey, defaultLanguage);
    auto* t = new QTranslator();
    // Loaded before replaceTranslator runs, so a failure leaves the present translator in place.
    // "Polski" passes without a file because the source texts are Polish.
    if (!t->load(lang, dir) && lang != QLatin1String("Polski")) {
        delete t;
        return;
    }
    replaceTranslator(t);
    language = lang;
    // Qt installs a translator only when the application object exists, so the call must come
    // after its creation.
    QCoreApplication::installTranslator(translator);
}

QString GVXLangSelect::getLanguage()
{
    return language;
}

void GVXLangSelect::saveLanguage()
{
    GVSettings::writeEntry(kLanguageKey, d->selected);
    GVSettings::sync();
    // Read back after the sync to notice a setting that was not kept; this is only traced, and the
    // new language stays in use for this run.
    if (GVSettings::readEntry(kLanguageKey) != d->selected)
        GV_TRACE(QStringLiteral("language not stored: ") + d->selected);
}
