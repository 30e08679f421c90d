#include "gvtestenv.h"
#include "gvwidgetregistry.h"
#include "pluginrows.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QLibrary>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QWidget>

// Every form of the run tree declares each GV widget class it places, with the base class
// Designer must record for it: the nearest ancestor Designer knows, a Qt class or a class one of
// our plug-ins offers. Without the declaration Designer draws an empty box; with another base
// than the one a plug-in or another form gave, it warns that the entries differ.
class tst_FormDeclarations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFormDeclaresItsClasses_data();
    void everyFormDeclaresItsClasses();

private:
    QString realBase(const QString& className);

    QMap<QString, QString> m_bases;
};

namespace {
bool isGvClass(const QString& name)
{
    return name.startsWith(QLatin1String("GV"));
}

bool isPluginClass(const QString& name)
{
    for (const PluginRow& r : pluginRows)
        if (name == QLatin1String(r.className))
            return true;
    return false;
}

struct FormClasses
{
    QSet<QString> used;
    QMap<QString, QString> declared; // class -> extends
    QString error;
};

FormClasses readForm(const QString& path)
{
    FormClasses out;
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("cannot open");
        return out;
    }
    QString message;
    if (!doc.setContent(&file, &message)) {
        out.error = message;
        return out;
    }
    const QDomNodeList widgets = doc.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i) {
        const QString c = widgets.at(i).toElement().attribute(QStringLiteral("class"));
        if (isGvClass(c))
            out.used.insert(c);
    }
    const QDomNodeList declared = doc.elementsByTagName(QStringLiteral("customwidget"));
    for (int i = 0; i < declared.size(); ++i) {
        const QDomElement e = declared.at(i).toElement();
        out.declared.insert(e.firstChildElement(QStringLiteral("class")).text().trimmed(),
                            e.firstChildElement(QStringLiteral("extends")).text().trimmed());
    }
    return out;
}
} // namespace

void tst_FormDeclarations::initTestCase()
{
    // Unit libraries register the widget classes of their own forms when they load.
    const QString units = GVTestEnv::runDir() + QStringLiteral("/units");
    QDirIterator it(units, {QStringLiteral("lib*.so")}, QDir::Files, QDirIterator::Subdirectories);
    int loaded = 0;
    while (it.hasNext()) {
        QLibrary lib(it.next());
        lib.setLoadHints(QLibrary::ExportExternalSymbolsHint);
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        ++loaded;
    }
    QVERIFY(loaded > 0);
}

// The nearest ancestor Designer knows; empty when the class cannot be created.
QString tst_FormDeclarations::realBase(const QString& className)
{
    if (m_bases.contains(className))
        return m_bases.value(className);
    QString base;
    if (QWidget* w = GVWidgetRegistry::create(className, nullptr, QString())) {
        for (const QMetaObject* mo = w->metaObject()->superClass(); mo; mo = mo->superClass()) {
            const QString name = QString::fromLatin1(mo->className());
            if (!isGvClass(name) || isPluginClass(name)) {
                base = name;
                break;
            }
        }
        delete w;
    }
    m_bases.insert(className, base);
    return base;
}

void tst_FormDeclarations::everyFormDeclaresItsClasses_data()
{
    QTest::addColumn<QString>("path");
    const QDir run(GVTestEnv::runDir());
    QStringList forms;
    for (const QString& dir : {QStringLiteral("ui"), QStringLiteral("units")}) {
        QDirIterator it(run.filePath(dir), {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            forms << it.next();
    }
    forms.sort();
    QVERIFY(forms.size() > 20);
    for (const QString& f : forms)
        QTest::newRow(qPrintable(run.relativeFilePath(f))) << f;
}

void tst_FormDeclarations::everyFormDeclaresItsClasses()
{
    QFETCH(QString, path);
    const FormClasses form = readForm(path);
    QVERIFY2(form.error.isEmpty(), qPrintable(form.error));
    QStringList faults;
    for (const QString& c : form.used)
        if (!form.declared.contains(c))
            faults << c + QStringLiteral(" not declared");
    for (auto it = form.declared.cbegin(); it != form.declared.cend(); ++it) {
        if (!isGvClass(it.key()))
            continue;
        const QString base = realBase(it.key());
        if (base.isEmpty())
            faults << it.key() + QStringLiteral(" cannot be created");
        else if (it.value() != base)
            faults << it.key() + QStringLiteral(" extends ") + it.value() + QStringLiteral(", not ") + base;
        // A base that is one of our classes is declared too, so the form reads without plug-ins.
        if (isGvClass(it.value()) && !form.declared.contains(it.value()))
            faults << it.value() + QStringLiteral(" (base of ") + it.key() + QStringLiteral(") not declared");
    }
    faults.sort();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

GV_TEST_MAIN(tst_FormDeclarations)
#include "tst_formdeclarations.moc"
