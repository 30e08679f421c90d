#include "gvuiloader.h"

#include "gvwidgetregistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QWidget>

struct GVUiLoader::Private
{
    QStringList unknown;
    QString error;
};

GVUiLoader::GVUiLoader(QObject* parent) : QUiLoader(parent), d(std::make_unique<Private>())
{
}

QWidget* GVUiLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    if (GVWidgetRegistry::contains(className))
        return GVWidgetRegistry::create(className, parent, name);

    QWidget* w = QUiLoader::createWidget(className, parent, name);
    // "Line" is Designer's name for a QFrame; any other mismatch means Qt fell back to a base class.
    if (!w || (!w->inherits(className.toLatin1().constData()) && className != QLatin1String("Line"))) {
        if (!d->unknown.contains(className))
            d->unknown.append(className);
        delete w;
        return nullptr;
    }
    return w;
}

QWidget* GVUiLoader::loadFile(const QString& fileName, QWidget* parent)
{
    d->unknown.clear();
    d->error.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("cannot open form ") + fileName;
        return nullptr;
    }
    QWidget* w = load(&f, parent);
    if (!d->unknown.isEmpty()) {
        delete w;
        d->error = QStringLiteral("form %1 names widget classes that cannot be created: %2")
                      .arg(fileName, d->unknown.join(QStringLiteral(", ")));
        return nullptr;
    }
    if (!w) {
        d->error = QStringLiteral("cannot load form %1: %2").arg(fileName, QUiLoader::errorString());
        return nullptr;
    }
    return w;
}

QString GVUiLoader::errorString() const
{
    return d->error;
}

QStringList GVUiLoader::unknownClasses() const
{
    return d->unknown;
}

QWidget* GVUiLoader::loadForm(const QString& fileName, QWidget* parent, QString* error)
{
    // A new loader searches the plug-in folders for Designer plug-ins again; every window opened
    // loads a form, so one loader serves them all. A form loaded while another one is being built
    // (a widget that loads a form of its own) gets a loader of its own.
    static QPointer<GVUiLoader> shared;
    static bool busy = false;
    if (!shared && qApp)
        shared = new GVUiLoader(qApp);
    std::unique_ptr<GVUiLoader> own;
    GVUiLoader* loader = shared;
    if (!loader || busy) {
        own = std::make_unique<GVUiLoader>();
        loader = own.get();
    }
    const bool wasBusy = busy;
    busy = true;
    QWidget* w = loader->loadFile(fileName, parent);
    busy = wasBusy;
    if (error)
        *error = loader->errorString();
    return w;
}

GVUiLoader::~GVUiLoader() = default;
