/*
 * Builds a temporary directory that looks like an installed program and makes it the current
 * directory, so code using relative paths works inside it. Forms and icons are linked to the run
 * tree, while the installed adverts are copied into a folder of the tree's own. Tests then replace
 * the start page, menu or unit list through writeFile() and setUnits().
 */
#include "shelltree.h"

#include "gvtestenv.h"

#include <QDir>
#include <QFile>

ShellTree::ShellTree() : m_dir(GVTestEnv::tempPath() + QStringLiteral("/tree-XXXXXX"))
{
    m_previous = QDir::currentPath();
    const QString run = GVTestEnv::runDir();
    QFile::link(run + QStringLiteral("/ui"), path() + QStringLiteral("/ui"));
    QFile::link(run + QStringLiteral("/icons"), path() + QStringLiteral("/icons"));
    QDir().mkpath(path() + QStringLiteral("/adverts/static"));
    for (const QString& f : {QStringLiteral("1.adv"), QStringLiteral("2.adv")})
        QFile::copy(run + QStringLiteral("/adverts/static/") + f, path() + QStringLiteral("/adverts/static/") + f);
    QDir().mkpath(path() + QStringLiteral("/units"));
    writeFile(QStringLiteral("crm.html"), "<html><body>start</body></html>");
    writeFile(QStringLiteral("crm_menu.xml"), "<menu/>");
    setUnits(QStringList());
    QDir::setCurrent(path());
}

ShellTree::~ShellTree()
{
    // The destructor body runs before the members are destroyed, so the process has left the
    // directory by the time QTemporaryDir removes it.
    QDir::setCurrent(m_previous);
}

void ShellTree::setUnits(const QStringList& names)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<modules>\n";
    for (const QString& n : names) {
        xml += "  <module name=\"" + n.toUtf8() + "\"/>\n";
        const QString built = QStringLiteral(GV_TEST_UNITS_DIR "/") + n;
        // The second test lets setUnits() be called again for the same name. A name without a
        // built folder is still listed in the XML but gets no link.
        if (QFileInfo::exists(built) && !QFileInfo::exists(path() + QStringLiteral("/units/") + n))
            QFile::link(built, path() + QStringLiteral("/units/") + n);
    }
    xml += "</modules>\n";
    writeFile(QStringLiteral("units/crm.xml"), xml);
}

void ShellTree::writeFile(const QString& relative, const QByteArray& data)
{
    QFile f(path() + QLatin1Char('/') + relative);
    QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}
