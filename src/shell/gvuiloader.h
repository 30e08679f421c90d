#ifndef GVUILOADER_H
#define GVUILOADER_H

#include "gvglobal.h"
#include <QString>
#include <QStringList>
#include <QUiLoader>

#include <memory>

class QWidget;

// Loads framework and unit forms. Framework widget classes are created by name from
// GVWidgetRegistry; a form naming a class that neither the registry nor Qt knows is an error,
// never a silent fallback to a base class.
class GVAPPF_EXPORT GVUiLoader : public QUiLoader
{
    Q_OBJECT
public:
    explicit GVUiLoader(QObject* parent = nullptr);
    ~GVUiLoader() override;

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;

    // Loads a .ui file; null (with errorString()) when the file is missing, malformed or names a
    // widget class that cannot be created.
    QWidget* loadFile(const QString& fileName, QWidget* parent = nullptr);
    QString errorString() const;
    QStringList unknownClasses() const;

    // Convenience: one loader per call.
    static QWidget* loadForm(const QString& fileName, QWidget* parent = nullptr, QString* error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVUILOADER_H
