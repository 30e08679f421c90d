#ifndef GVXLANGSELECT_H
#define GVXLANGSELECT_H

#include "gvglobal.h"
#include <QComboBox>
#include <QStringList>
#include <memory>

class QTranslator;

// Chooser of the user-interface language: one item per flag picture <name>.png of a folder;
// installTranslator() loads <name>.qm from the same folder, installs it as the application's one
// translator and stores the choice.
class GVAPPF_EXPORT GVXLangSelect : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString directory READ getDirectory WRITE setDirectory RESET resetDirectory)
    Q_PROPERTY(QString defaultLanguage READ getDefaultLanguage WRITE setDefaultLanguage RESET resetDefaultLanguage)
public:
    explicit GVXLangSelect(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXLangSelect() override;

    QString getDirectory() const;
    QString getDefaultLanguage() const;
    QStringList readDirectory(const QString& dir);
    void initialLanguage();
    void initialLanguageCombo(const QString& language);
    void saveLanguage();
    // The language the user picked last (not yet installed).
    QString selectedLanguage() const;

    // Installs the stored language at program start, before any window exists.
    static void installLastTranslator(const QString& dir, const QString& defaultLanguage);
    static QString getLanguage();

public slots:
    void setDirectory(const QString& dir);
    void resetDirectory();
    void setDefaultLanguage(const QString& s);
    void resetDefaultLanguage();
    void installTranslator();

protected slots:
    void onActivated(int index);
    void fillCombos(const QString& dir);

private:
    void fillOnce();
    // Removes and deletes the application's translator and makes t the new one (not installed).
    static void replaceTranslator(QTranslator* t);

    struct Private;
    std::unique_ptr<Private> const d;

    static QTranslator* translator;
    static QString language;
};

#endif // GVXLANGSELECT_H
