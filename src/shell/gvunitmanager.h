#ifndef GVUNITMANAGER_H
#define GVUNITMANAGER_H

#include "gvglobal.h"
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class GVMainWindow;
class GVUnit;
class GVUnitManagerPrivate;

// Turns the module list into loaded units and answers every look-up of a unit by name or alias
// (keys in upper case). Unit libraries stay loaded until the process ends.
class GVAPPF_EXPORT GVUnitManager : public QObject
{
    Q_OBJECT
public:
    GVUnitManager();
    ~GVUnitManager() override;

    void loadModules(const QString& file, GVMainWindow* mainWindow);
    // Registers a unit under a name without a library (used by hosts that link units in).
    void registerUnit(const QString& name, GVUnit* unit);
    // Units of the module list that could not be loaded, each with the reason.
    QStringList loadErrors() const;

    // File of a unit's library: "units/<name>/lib<name>.so" on Linux.
    static QString libraryPath(const QString& name);

public slots:
    int loadUnit(const QString& name, GVMainWindow* mainWindow);
    GVUnit* getUnit(const QString& name) const;
    QMap<QString, GVUnit*> getUnitsCollection() const;
    void unitMethodByName(const QString& unit, const QString& name);
    void addAliases(GVUnit* unit);

private:
    std::unique_ptr<GVUnitManagerPrivate> const d;
};

#endif // GVUNITMANAGER_H
