/*
 * Loads Qt Designer forms through GVUiLoader and checks the widget trees that come out. Forms in
 * the ui folder of the run directory must load without unknown classes, named children must have
 * the expected class, and a form with an unknown class must give null and an error. A class with
 * no header in the source tree skips the test instead of failing it. That skip has to stand
 * between loadFile() and the check of the widget, because it needs the loader's list of unknown
 * classes.
 */
#include "gvtestenv.h"
#include "gvuiloader.h"
#include "gvwidgetregistry.h"

#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

namespace {
// A class whose source is not in the tree yet is awaited; any other failure is an error.
bool awaitedOnly(const GVUiLoader& loader)
{
    // With no class named, the loop below would find nothing and return true, so a load that
    // failed for another reason would pass as a skip.
    if (loader.unknownClasses().isEmpty())
        return false;
    // One unknown class with a header in widget/ or src/ is enough for false. File names are tried
    // in lower case: GVXDataTable is looked for as gvxdatatable.h.
    for (const QString& cls : loader.unknownClasses()) {
        const QString lower = cls.toLower();
        if (QFile::exists(GVTestEnv::sourceDir() + "/widget/" + lower + ".h")
            || QFile::exists(GVTestEnv::sourceDir() + "/src/" + lower + ".h"))
            return false;
    }
    return true;
}
} // namespace

// Has to be a macro, since QSKIP returns from the function it stands in and inside a helper would
// leave just the helper. It reads a local named w, which the test must declare first.
#define skipWhenAwaited(loader)                                                                   \
    if (!w && awaitedOnly(loader))                                                                \
        QSKIP(qPrintable("widget classes not written yet: " + (loader).unknownClasses().join(", ")))

class tst_GVUiLoader : public QObject
{
    Q_OBJECT
private slots:
    void everyFrameworkFormLoads_data();
    void everyFrameworkFormLoads();
    void childrenTheCodeLooksUp_data();
    void childrenTheCodeLooksUp();
    void unknownClassIsAnError_data();
    void unknownClassIsAnError();
};

void tst_GVUiLoader::everyFrameworkFormLoads_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(GVTestEnv::runDir() + "/ui");
    const QStringList forms = dir.entryList(QStringList() << "*.ui", QDir::Files, QDir::Name);
    // Without this check a wrong run directory would give an empty list of forms, and the test
    // would have no rows to fail.
    QVERIFY(forms.contains("mainwindow.ui"));
    for (const QString& f : forms)
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
}

void tst_GVUiLoader::everyFrameworkFormLoads()
{
    QFETCH(QString, file);
    GVUiLoader loader;
    std::unique_ptr<QWidget> w(loader.loadFile(file));
    skipWhenAwaited(loader);
    QVERIFY2(w, qPrintable(loader.errorString()));
    QVERIFY(loader.unknownClasses().isEmpty());
}

void tst_GVUiLoader::childrenTheCodeLooksUp_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("className");
    QTest::newRow("main browser") << "mainwindow.ui" << "textBrowser" << "GVXTextBrowser";
    QTest::newRow("main list") << "mainwindow.ui" << "listView" << "QTreeWidget";
    QTest::newRow("main tabs") << "mainwindow.ui" << "MAINTAB" << "QTabWidget";
    QTest::newRow("main advert") << "mainwindow.ui" << "advert_tabs" << "GVXLinkLabel";
    QTest::newRow("find list") << "findwindow.ui" << "selector" << "GVXDataTable";
    QTest::newRow("split find list") << "findwindow-split.ui" << "selector" << "GVXDataTable";
    QTest::newRow("edit tabs") << "editwindow.ui" << "Tabs" << "QTabWidget";
}

void tst_GVUiLoader::childrenTheCodeLooksUp()
{
    QFETCH(QString, form);
    QFETCH(QString, object);
    QFETCH(QString, className);
    const QString file = GVTestEnv::runDir() + "/ui/" + form;
    // A form that is absent skips its row; one that is present but does not load goes on to the
    // checks below.
    if (!QFile::exists(file))
        QSKIP("form not in this tree yet");
    GVUiLoader loader;
    std::unique_ptr<QWidget> w(loader.loadFile(file));
    skipWhenAwaited(loader);
    QVERIFY2(w, qPrintable(loader.errorString()));
    QVERIFY(qobject_cast<QMainWindow*>(w.get()));
    // Looked up by object name as a plain QObject, so a child of the wrong class is still found
    // and the comparison below can print its real class. A subclass of the expected class fails
    // there too.
    QObject* child = w->findChild<QObject*>(object);
    QVERIFY2(child, qPrintable(object));
    QCOMPARE(QString::fromLatin1(child->metaObject()->className()), className);
}

void tst_GVUiLoader::unknownClassIsAnError_data()
{
    QTest::addColumn<QString>("widgetClass");
    QTest::addColumn<QString>("extends");
    QTest::newRow("framework name") << "GVXNoSuchWidget" << "QLineEdit";
    QTest::newRow("other name") << "FancyEdit" << "QLineEdit";
}

void tst_GVUiLoader::unknownClassIsAnError()
{
    QFETCH(QString, widgetClass);
    QFETCH(QString, extends);
    QTemporaryDir dir(GVTestEnv::tempPath() + "/ui-XXXXXX");
    const QString file = dir.path() + "/bad.ui";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Both %1 marks get the same class: the field's and the one in its declaration. The
    // declaration offers QLineEdit as the base, yet the load must fail, so the base may not stand
    // in for the missing class.
    f.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>W</class>
 <widget class="QMainWindow" name="W"><widget class="QWidget" name="c">
  <widget class="%1" name="field"/></widget></widget>
 <customwidgets><customwidget><class>%1</class><extends>%2</extends><header>x.h</header></customwidget></customwidgets>
</ui>)").arg(widgetClass, extends).toUtf8());
    // Closed before loading, so the buffered text is on disk when the loader opens the file by its
    // path.
    f.close();
    GVUiLoader loader;
    std::unique_ptr<QWidget> w(loader.loadFile(file));
    QVERIFY(!w);
    // The class stands twice in the form but must be listed once.
    QCOMPARE(loader.unknownClasses(), QStringList{widgetClass});
    QVERIFY(loader.errorString().contains(widgetClass));
}

GV_TEST_MAIN(tst_GVUiLoader)
#include "tst_gvuiloader.moc"
