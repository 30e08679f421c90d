#ifndef GVSETTINGS_H
#define GVSETTINGS_H

#include "gvglobal.h"
#include <QString>
#include <QVariant>

// Reads and writes the settings store (INI file, owner-only) under the key root "/GVCRM/SETTINGS/".
// Keys are given as the suffix after the root, for example "SETTINGS:TABLAYOUT".
class GVAPPF_EXPORT GVSettings
{
public:
    static QString root();
    static QString readEntry(const QString& suffix, const QString& def = QString());
    static QVariant value(const QString& suffix, const QVariant& def = QVariant());
    static void writeEntry(const QString& suffix, const QVariant& value);
    static void removeEntry(const QString& suffix);
    static bool contains(const QString& suffix);
    // Full-key access for the few places that name a key outside the root.
    static QVariant valueFull(const QString& key, const QVariant& def = QVariant());
    static void writeFull(const QString& key, const QVariant& value);
    static void sync();
};

#endif // GVSETTINGS_H
