#include "gvsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

namespace {
// INI format whatever the platform default; the host sets organisation and application names.
QSettings& store()
{
    static QSettings* s = nullptr;
    static QString scopeKey;
    const QString key = QCoreApplication::organizationName() + QLatin1Char('/')
                        + QCoreApplication::applicationName();
    if (!s || scopeKey != key) {
        delete s;
        s = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                          QCoreApplication::organizationName().isEmpty()
                              ? QStringLiteral("GV") : QCoreApplication::organizationName(),
                          QCoreApplication::applicationName().isEmpty()
                              ? QStringLiteral("gvcrm") : QCoreApplication::applicationName());
        scopeKey = key;
    }
    return *s;
}

void restrictFile()
{
    QSettings& s = store();
    s.sync();
    QFile f(s.fileName());
    if (f.exists())
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}
} // namespace

QString GVSettings::root()
{
    return QStringLiteral("/GVCRM/SETTINGS/");
}

QString GVSettings::readEntry(const QString& suffix, const QString& def)
{
    return store().value(root() + suffix, def).toString();
}

QVariant GVSettings::value(const QString& suffix, const QVariant& def)
{
    return store().value(root() + suffix, def);
}

void GVSettings::writeEntry(const QString& suffix, const QVariant& value)
{
    store().setValue(root() + suffix, value);
    restrictFile();
}

void GVSettings::removeEntry(const QString& suffix)
{
    store().remove(root() + suffix);
    restrictFile();
}

bool GVSettings::contains(const QString& suffix)
{
    return store().contains(root() + suffix);
}

QVariant GVSettings::valueFull(const QString& key, const QVariant& def)
{
    return store().value(key, def);
}

void GVSettings::writeFull(const QString& key, const QVariant& value)
{
    store().setValue(key, value);
    restrictFile();
}

void GVSettings::sync()
{
    store().sync();
}
