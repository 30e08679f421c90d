#ifndef SHELLTREE_H
#define SHELLTREE_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A working tree for one test: forms and icons of the run tree, the test unit libraries, and the
// module list, navigation menu and start page the test writes. It becomes the working directory
// and the previous one is restored on destruction.
class ShellTree
{
public:
    ShellTree();
    ~ShellTree();

    QString path() const { return m_dir.path(); }
    // Lists the units in crm.xml in this order; names of test units link their library folder.
    void setUnits(const QStringList& names);
    void writeFile(const QString& relative, const QByteArray& data);

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

#endif // SHELLTREE_H
