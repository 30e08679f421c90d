/*
 * Checks how the language chooser lists the flag pictures of a folder, picks the stored or default
 * language, and swaps the application's translator. Choosing an entry and applying it are two
 * steps: installTranslator loads the .qm file of the chosen name, then records the language and
 * the setting. The setting and the message history are shared between tests and cleared by init.
 * The installed translator is shared as well but not reset there, so the tests that install one
 * finish with it removed again.
 */
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvxlangselect.h"
#include "widgetforms.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// The language chooser over the run tree's language folder, whose translation files the build
// makes from the .ts sources, and over folders of flags made here.
class tst_GVXLangSelect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsTheFlagsOfTheFolder();
    void fillsOnceBothPropertiesAreSet();
    void formChoosesTheStoredLanguage();
    void switchingLanguagesReplacesTheTranslator();
    void defaultLanguageNeedsNoFile();
    void missingTranslationWarns();
    void lastTranslatorAtStart();

private:
    // Asks the application at the moment of the call. The source texts are Polish, so getting the
    // source text back means that no installed translator covers it.
    static QString tr_(const char* context, const char* text)
    {
        return QCoreApplication::translate(context, text);
    }
    void choose(GVXLangSelect* w, const QString& name);
};

// Without a stored language a chooser falls back to its default, and with an empty history a
// message count covers the running test alone.
void tst_GVXLangSelect::init()
{
    GVSettings::removeEntry(QStringLiteral("SETTINGS:LANGUAGE"));
    GVMessageBox::clearHistory();
}

// Stands for a user's pick: setCurrentIndex moves the selection, and activated, which Qt sends
// only for user actions, is emitted by hand. findText matches case, so English and english are
// different entries. A failed check here leaves this helper, not the calling test.
void tst_GVXLangSelect::choose(GVXLangSelect* w, const QString& name)
{
    const int i = w->findText(name);
    QVERIFY(i >= 0);
    w->setCurrentIndex(i);
    emit w->activated(i);
}

// An entry's name is the .png file's name up to its first dot, so pl.old.png gives "pl", and
// English.qm adds nothing. The order goes by character code, which puts "english" after "Polski".
// A picture that cannot be read keeps its entry but has no icon.
void tst_GVXLangSelect::listsTheFlagsOfTheFolder()
{
    QTemporaryDir dir(GVTestEnv::tempPath() + QStringLiteral("/flags-XXXXXX"));
    QImage flag(8, 6, QImage::Format_RGB32);
    flag.fill(Qt::red);
    // English and english need a file system that tells case apart; elsewhere one file would
    // overwrite the other and the list would be one entry short.
    for (const QString& n : {QStringLiteral("Polski"), QStringLiteral("English"), QStringLiteral("Deutsch"),
                             QStringLiteral("english"), QStringLiteral("pl.old")})
        QVERIFY(flag.save(dir.path() + QLatin1Char('/') + n + QStringLiteral(".png")));
    // A damaged picture and other files.
    QFile broken(dir.path() + QStringLiteral("/Broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QFile other(dir.path() + QStringLiteral("/English.qm"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    GVXLangSelect w;
    QCOMPARE(w.readDirectory(dir.path()),
             QStringList({"Broken", "Deutsch", "English", "Polski", "english", "pl"}));
    // The folder is named relative to the working directory.
    w.setDirectory(QDir::current().relativeFilePath(dir.path()));
    w.setDefaultLanguage(QStringLiteral("Polski"));
    // The six names read above, filled in once the default language is set too.
    QCOMPARE(w.count(), 6);
    QVERIFY(w.itemIcon(w.findText(QStringLiteral("Deutsch"))).isNull() == false);
    QVERIFY(w.itemIcon(w.findText(QStringLiteral("Broken"))).isNull());
    QCOMPARE(w.currentText(), QStringLiteral("Polski"));
}

// The list stays empty until both the directory and the default language are known. At that moment
// the stored English wins over the default Polski.
void tst_GVXLangSelect::fillsOnceBothPropertiesAreSet()
{
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LANGUAGE"), QStringLiteral("English"));
    GVXLangSelect w;
    w.setDirectory(QStringLiteral("languages"));
    QCOMPARE(w.count(), 0);
    w.setDefaultLanguage(QStringLiteral("Polski"));
    QCOMPARE(w.count(), 3);
    QCOMPARE(w.currentText(), QStringLiteral("English"));
    QCOMPARE(w.selectedLanguage(), QStringLiteral("English"));
    // Later changes only store the value.
    w.setDirectory(QStringLiteral("elsewhere"));
    QCOMPARE(w.count(), 3);
    QCOMPARE(w.getDirectory(), QStringLiteral("elsewhere"));
    // Resetting leaves an empty default and does not touch the filled list.
    w.resetDefaultLanguage();
    QCOMPARE(w.getDefaultLanguage(), QString());
}

// Here both properties come from the .ui file, so the list is already filled when the form is
// loaded. Nothing is stored, hence the default Polski is current.
void tst_GVXLangSelect::formChoosesTheStoredLanguage()
{
    QScopedPointer<QWidget> form(loadWidgetForm(QStringLiteral("langselect.ui")));
    QVERIFY(form);
    auto* w = form->findChild<GVXLangSelect*>(QStringLiteral("language"));
    QVERIFY(w);
    QCOMPARE(w->getDirectory(), QStringLiteral("languages"));
    QCOMPARE(w->count(), 3);
    QCOMPARE(w->itemText(0), QStringLiteral("Deutsch"));
    QCOMPARE(w->itemText(2), QStringLiteral("Polski"));
    QCOMPARE(w->currentText(), QStringLiteral("Polski"));
    QVERIFY(!w->itemIcon(0).isNull());
    // The translation files come from the build, beside the flags.
    QVERIFY(QFile::exists(QStringLiteral("languages/English.qm")));
    QVERIFY(QFile::exists(QStringLiteral("languages/Deutsch.qm")));
}

void tst_GVXLangSelect::switchingLanguagesReplacesTheTranslator()
{
    QScopedPointer<QWidget> form(loadWidgetForm(QStringLiteral("langselect.ui")));
    QVERIFY(form);
    auto* w = form->findChild<GVXLangSelect*>(QStringLiteral("language"));
    QVERIFY(w);
    // The starting point: no translator is active, so the Polish source text comes back.
    QCOMPARE(tr_("GVXVatTable", "Podsumowanie"), QStringLiteral("Podsumowanie"));
    choose(w, QStringLiteral("English"));
    // Picking in the list alone changes nothing yet.
    QCOMPARE(tr_("GVXVatTable", "Podsumowanie"), QStringLiteral("Podsumowanie"));
    // This call does the work: it installs the translation, changes the current language and
    // writes the setting that a later start reads.
    w->installTranslator();
    QCOMPARE(GVXLangSelect::getLanguage(), QStringLiteral("English"));
    QCOMPARE(tr_("GVXVatTable", "Podsumowanie"), QStringLiteral("Summary"));
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS:LANGUAGE")), QStringLiteral("English"));

    choose(w, QStringLiteral("Deutsch"));
    w->installTranslator();
    // One translator at a time: the English one is gone.
    QCOMPARE(tr_("GVXVatTable", "Podsumowanie"), QStringLiteral("Summe"));
    QCOMPARE(tr_("GVXLangSelect", "Nie udało się otworzyć pliku z tłumaczeniem."),
             QStringLiteral("Die Übersetzungsdatei konnte nicht geöffnet werden."));
    QCOMPARE(GVXLangSelect::getLanguage(), QStringLiteral("Deutsch"));

    // Going back to the default language removes the German translator and loads nothing, which
    // brings the source texts back without a warning.
    choose(w, QStringLiteral("Polski"));
    w->installTranslator();
    QCOMPARE(tr_("GVXVatTable", "Podsumowanie"), QStringLiteral("Podsumowanie"));
    QCOMPARE(GVXLangSelect::getLanguage(), QStringLiteral("Polski"));
    QVERIFY(GVMessageBox::history().isEmpty());
}

// Sets the two properties in the opposite order to the other tests; the list must fill either way.
// The default language is the one the source texts are written in, so it is recorded without
// looking for a file.
void tst_GVXLangSelect::defaultLanguageNeedsNoFile()
{
    GVXLangSelect w;
    w.setDefaultLanguage(QStringLiteral("Polski"));
    w.setDirectory(QStringLiteral("languages"));
    // Guards the premise: with a Polski.qm in the folder the test would prove nothing.
    QVERIFY(!QFile::exists(QStringLiteral("languages/Polski.qm")));
    w.installTranslator();
    QCOMPARE(GVXLangSelect::getLanguage(), QStringLiteral("Polski"));
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS:LANGUAGE")), QStringLiteral("Polski"));
    QVERIFY(GVMessageBox::history().isEmpty());
}

// A flag alone puts a language in the list, and the .qm file is needed only when it is applied.
// Suomi gets a flag but no .qm, so it can be chosen yet fails to install.
void tst_GVXLangSelect::missingTranslationWarns()
{
    QTemporaryDir dir(GVTestEnv::tempPath() + QStringLiteral("/lang-XXXXXX"));
    QImage flag(8, 6, QImage::Format_RGB32);
    flag.fill(Qt::blue);
    QVERIFY(flag.save(dir.path() + QStringLiteral("/Polski.png")));
    QVERIFY(flag.save(dir.path() + QStringLiteral("/Suomi.png")));
    QVERIFY(QFile::copy(QStringLiteral("languages/English.qm"), dir.path() + QStringLiteral("/English.qm")));
    QVERIFY(flag.save(dir.path() + QStringLiteral("/English.png")));
    GVXLangSelect w;
    w.setDirectory(QDir::current().relativeFilePath(dir.path()));
    w.setDefaultLanguage(QStringLiteral("Polski"));
    choose(&w, QStringLiteral("English"));
    w.installTranslator();
    // English has to be really active first, or the check below that its translator is gone would
    // pass for nothing.
    QCOMPARE(tr_("GVXVatTable", "NETTO"), QStringLiteral("NET"));

    choose(&w, QStringLiteral("Suomi"));
    w.installTranslator();
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QStringLiteral("Uwaga"));
    QCOMPARE(GVMessageBox::last().text, QStringLiteral("Nie udało się otworzyć pliku z tłumaczeniem."));
    // The earlier translator is gone; language and setting stay as they were.
    QCOMPARE(tr_("GVXVatTable", "NETTO"), QStringLiteral("NETTO"));
    QCOMPARE(GVXLangSelect::getLanguage(), QStringLiteral("English"));
    QCOMPARE(GVSettings::readEntry(QStringLiteral("SETTINGS:LANGUAGE")), QStringLiteral("English"));
}

// Works without a widget, as at program start: a stored language takes precedence over the one
// passed in, which serves only when nothing is stored.
void tst_GVXLangSelect::lastTranslatorAtStart()
{
    // No stored choice: the given language; without its file nothing is installed.
    GVXLangSelect::installLastTranslator(QStringLiteral("languages"), QStringLiteral("Suomi"));
    QCOMPARE(tr_("GVXVatTable", "VAT"), QStringLiteral("VAT"));
    QCOMPARE(tr_("GVXVatTable", "BRUTTO"), QStringLiteral("BRUTTO"));
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LANGUAGE"), QStringLiteral("English"));
    GVXLangSelect::installLastTranslator(QStringLiteral("languages"), QStringLiteral("Polski"));
    QCOMPARE(GVXLangSelect::getLanguage(), QStringLiteral("English"));
    QCOMPARE(tr_("GVXVatTable", "BRUTTO"), QStringLiteral("GROSS"));
    // Called again it replaces its own translator instead of stacking another.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LANGUAGE"), QStringLiteral("Deutsch"));
    GVXLangSelect::installLastTranslator(QStringLiteral("languages"), QStringLiteral("Polski"));
    QCOMPARE(tr_("GVXVatTable", "STAWKA VAT"), QStringLiteral("MWST-SATZ"));
    // The stored language now equals the one passed in: the German translator goes and the source
    // text returns.
    GVSettings::writeEntry(QStringLiteral("SETTINGS:LANGUAGE"), QStringLiteral("Polski"));
    GVXLangSelect::installLastTranslator(QStringLiteral("languages"), QStringLiteral("Polski"));
    QCOMPARE(tr_("GVXVatTable", "STAWKA VAT"), QStringLiteral("STAWKA VAT"));
}

GV_TEST_MAIN(tst_GVXLangSelect)
#include "tst_gvxlangselect.moc"
