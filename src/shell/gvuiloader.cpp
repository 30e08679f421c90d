#include "gvuiloader.h"

#include "gvwidgetregistry.h"

#include <QFile>
#include <QWidget>

GVUiLoader::GVUiLoader(QObject* parent) : QUiLoader(parent)
{
}

QWidget* GVUiLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    if (GVWidgetRegistry::contains(className))
        return GVWidgetRegistry::create(className, parent, name);

    QWidget* w = QUiLoader::createWidget(className, parent, name);
    // "Line" is Designer's name for a QFrame; any other mismatch means Qt fell back to a base class.
    if (!w || (!w->inherits(className.toLatin1().constData()) && className != QLatin1String("Line"))) {
        if (!m_unknown.contains(className))
            m_unknown.append(className);
        delete w;
        return nullptr;
    }
    return w;
}

QWidget* GVUiLoader::loadFile(const QString& fileName, QWidget* parent)
{
    m_unknown.clear();
    m_error.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open form ") + fileName;
        return nullptr;
    }
    QWidget* w = load(&f, parent);
    if (!m_unknown.isEmpty()) {
        delete w;
        m_error = QStringLiteral("form %1 names widget classes that cannot be created: %2")
                      .arg(fileName, m_unknown.join(QStringLiteral(", ")));
        return nullptr;
    }
    if (!w) {
        m_error = QStringLiteral("cannot load form %1: %2").arg(fileName, QUiLoader::errorString());
        return nullptr;
    }
    return w;
}

QString GVUiLoader::errorString() const
{
    return m_error;
}

QStringList GVUiLoader::unknownClasses() const
{
    return m_unknown;
}

QWidget* GVUiLoader::loadForm(const QString& fileName, QWidget* parent, QString* error)
{
    GVUiLoader loader;
    QWidget* w = loader.loadFile(fileName, parent);
    if (error)
        *error = loader.errorString();
    return w;
}
