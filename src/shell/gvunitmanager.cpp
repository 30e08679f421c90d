/*
 * Loads the unit libraries named in an XML module list and keeps a table that leads from
 * upper-case names and aliases to the units. Each element of the list goes through loadUnit(),
 * which checks the name, loads the library, calls its entry function and files the unit it
 * returns. A failure adds a line to a shared error list, which loadModules() shows once at the
 * end. Units linked into the host enter the same table through registerUnit(). A method call by
 * name passes a look-up and an access check before it reaches the unit.
 */
#include "gvunitmanager.h"

#include "gvappwindow.h"
#include "gvmainwindow.h"
#include "gvmessagebox.h"
#include "gvunit.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

class GVUnitManagerPrivate
{
public:
    // A unit has a key for its name and one for each alias, so a walk over the map can meet the
    // same unit several times. The pointers are not owned: destroying the manager deletes no unit.
    QMap<QString, GVUnit*> units;
    // Grows with each failed load and is not cleared, so a second loadModules() would show the
    // earlier failures again.
    QStringList errors;
};

namespace {
using UnitEntry = GVUnit* (*)(GVAppWindow*);

// Unit names come from an installation file, but a name must still not lead outside units/.
bool safeUnitName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return true;
}
} // namespace

GVUnitManager::GVUnitManager() : QObject(nullptr), d(std::make_unique<GVUnitManagerPrivate>())
{
}

GVUnitManager::~GVUnitManager() = default;

QString GVUnitManager::libraryPath(const QString& name)
{
    // The name is used twice and keeps its case: "address" gives "units/address/libaddress.so".
    return QStringLiteral("units/") + name + QStringLiteral("/lib") + name + QStringLiteral(".so");
}

void GVUnitManager::loadModules(const QString& file, GVMainWindow* mainWindow)
{
    // A broken module list is an installation fault the user must hear about: without it the
    // program starts with no units at all.
    QWidget* parent = mainWindow ? mainWindow->getQtMainWindow() : nullptr;
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        GV_TRACE(QStringLiteral("can not open modules list: ") + file);
        GVMessageBox::critical(parent, QStringLiteral("Moduły"),
                               QStringLiteral("Nie można otworzyć listy modułów %1. Program działa bez modułów.")
                                   .arg(shown));
        return;
    }
    QDomDocument doc;
    QString parseError;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&f, &parseError, &line, &column)) {
        GV_TRACE(QStringLiteral("can not set content of modules list: ") + file + QStringLiteral(": ") + parseError);
        GVMessageBox::critical(parent, QStringLiteral("Moduły"),
                               QStringLiteral("Błąd w liście modułów %1 (wiersz %2, kolumna %3): plik nie jest "
                                              "poprawnym dokumentem XML. Program działa bez modułów.")
                                   .arg(shown).arg(line).arg(column));
        return;
    }
    // The tag of an element is not checked, only its name attribute is read. A missing attribute
    // gives an empty name, which loadUnit() refuses and reports like other failures.
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        loadUnit(n.toElement().attribute(QStringLiteral("name")), mainWindow);
    }
    if (!d->errors.isEmpty()) {
        GVMessageBox::warning(mainWindow ? mainWindow->getQtMainWindow() : nullptr,
                              QStringLiteral("Moduły"),
                              QStringLiteral("Nie udało się załadować modułów:\n") + d->errors.join(QLatin1Char('\n')));
    }
}

int GVUnitManager::loadUnit(const QString& name, GVMainWindow* mainWindow)
{
    // A unit that cannot be loaded is reported and skipped; the others still load.
    const QString path = QDir::toNativeSeparators(libraryPath(name));
    // Until this check passes, the path serves only the message; no library is opened for a
    // refused name.
    if (!safeUnitName(name)) {
        const QString msg = QStringLiteral("Could not load library: %1").arg(path);
        GV_TRACE(msg);
        d->errors.append(msg);
        return 0;
    }
    QLibrary* lib = new QLibrary(path); // never freed: the unit lives until the process ends
    if (!lib->load()) {
        const QString msg = QStringLiteral("Could not load library: %1").arg(path);
        GV_TRACE(msg + QStringLiteral(" (") + lib->errorString() + QLatin1Char(')'));
        d->errors.append(msg);
        delete lib;
        return 0;
    }
    const auto entry = reinterpret_cast<UnitEntry>(lib->resolve(GV_UNIT_ENTRY_NAME));
    if (!entry) {
        const QString msg = QStringLiteral("Could not resolve init for library: %1").arg(lib->fileName());
        GV_TRACE(msg);
        d->errors.append(msg);
        return 0;
    }
    // Named before it runs: a unit that crashes while starting is then known by the last trace.
    GV_TRACE(QStringLiteral("starting unit %1 (%2)").arg(name, lib->fileName()));
    // The cast gives null when there is no main window or it is not a GVAppWindow. The unit is
    // filed only after its entry function returns, so a starting unit cannot count on getUnit()
    // finding itself or units further down the list.
    GVUnit* unit = entry(qobject_cast<GVAppWindow*>(mainWindow));
    // An existing key is replaced, so the unit filed last wins a name or alias used twice.
    d->units.insert(name.toUpper(), unit);
    addAliases(unit);
    return 0;
}

void GVUnitManager::registerUnit(const QString& name, GVUnit* unit)
{
    d->units.insert(name.toUpper(), unit);
    addAliases(unit);
}

QStringList GVUnitManager::loadErrors() const
{
    return d->errors;
}

void GVUnitManager::addAliases(GVUnit* unit)
{
    if (!unit)
        return;
    for (const QString& alias : unit->getAliases())
        d->units.insert(alias.toUpper(), unit);
}

GVUnit* GVUnitManager::getUnit(const QString& name) const
{
    return d->units.value(name.toUpper(), nullptr);
}

QMap<QString, GVUnit*> GVUnitManager::getUnitsCollection() const
{
    return d->units;
}

void GVUnitManager::unitMethodByName(const QString& unit, const QString& name)
{
    GVUnit* u = getUnit(unit);
    if (!u) {
        GV_TRACE(QStringLiteral("Wrong unit name: %1").arg(unit));
        return;
    }
    // Links and navigation entries must not open what the menu would refuse.
    GVAppWindow* app = GVAppWindow::get();
    // Rights are checked under the unit's own name, because the caller may have passed an alias.
    // Without an application window the call is refused too.
    if (!app || !app->hasAccess(u->unitName(), QStringLiteral("BROWSE"))) {
        GV_TRACE(QStringLiteral("No access to unit: %1").arg(unit));
        return;
    }
    u->methodByName(name);
}
