/*
 * Keeps program settings in one INI file and gives that file owner-only permissions after every
 * write. Each GVSettings call that touches the file goes through store(), which opens it on first
 * use and reopens it when the application's names change. The entry methods put root() before the
 * suffix, while valueFull() and writeFull() take the key as given. Writers end in restrictFile(),
 * which also flushes, so a write does not wait for a later sync().
 */
#include "gvsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {
// A file written by hand (as the README tells users to for a server's password) keeps the
// permissions its editor gave it: one holding a password becomes the owner's alone as soon as the
// program opens it.
void protectPasswords(QSettings& s)
{
    const QString file = s.fileName();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther
                                            | QFileDevice::ExeOther;
    // Files that are already private return early, before the keys are read.
    if (!QFile::exists(file) || !(QFile::permissions(file) & others))
        return;
    const QStringList keys = s.allKeys();
    const bool holdsPassword = std::any_of(keys.cbegin(), keys.cend(), [](const QString& key) {
        return key.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
    });
    if (holdsPassword && !QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qWarning("settings: cannot make %s readable by its owner only", qPrintable(file));
}

// INI format whatever the platform default; the host sets organisation and application names.
QSettings& store()
{
    static QSettings* s = nullptr;
    static QString scopeKey;
    const QString key = QCoreApplication::organizationName() + QLatin1Char('/')
                        + QCoreApplication::applicationName();
    // The key uses the raw names, so a host that sets them after the first access gets its own
    // file from then on. Deleting the old object ends references taken earlier, so callers fetch
    // store() anew instead of keeping it.
    if (!s || scopeKey != key) {
        delete s;
        s = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                          QCoreApplication::organizationName().isEmpty()
                              ? QStringLiteral("GV") : QCoreApplication::organizationName(),
                          QCoreApplication::applicationName().isEmpty()
                              ? QStringLiteral("gvcrm") : QCoreApplication::applicationName());
        scopeKey = key;
        protectPasswords(*s);
    }
    return *s;
}

void restrictFile()
{
    QSettings& s = store();
    // Written out first: a new file exists only after sync(), and permissions set before it would
    // miss what the write creates.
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
