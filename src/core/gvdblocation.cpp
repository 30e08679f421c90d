/*
 * Builds the database address from two settings entries, asked for again on each call.
 */
#include "gvdblocation.h"

#include "gvsettings.h"

#include <QCoreApplication>

QString GVDbLocation::path()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_PATH"),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/db/gv.gdb"));
}

QString GVDbLocation::host()
{
    return GVSettings::readEntry(QStringLiteral("SETTINGS:DATABASE_HOST"), QString());
}

QString GVDbLocation::fullPath()
{
    // Host "srv" with path "/db/a.gdb" gives "srv:/db/a.gdb".
    const QString h = host();
    return h.isEmpty() ? path() : h + QLatin1Char(':') + path();
}
