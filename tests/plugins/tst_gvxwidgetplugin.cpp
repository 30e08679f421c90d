/*
 * Loads the Designer plug-ins without Designer and compares them with pluginRows. The data-driven
 * tests get a row index from addRows and fetch the interface through plugin(), checking the
 * description and then the widget it creates. The icon test goes over all rows in one process, and
 * the last test builds a form through QUiLoader, the path a program loading forms at run time
 * takes.
 */
#include "gvtestenv.h"
#include "pluginrows.h"

#include <QBuffer>
#include <QPluginLoader>
#include <QUiLoader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class tst_GVXWidgetPlugin : public QObject
{
    Q_OBJECT
private slots:
    void answersItsValues_data();
    void answersItsValues();
    void createsItsOwnClass_data();
    void createsItsOwnClass();
    void iconsFollowTheirKind();
    void plainFormLoaderBuildsExactClasses();

private:
    static void addRows();
    static QDesignerCustomWidgetInterface* plugin(const char* library);
};

void tst_GVXWidgetPlugin::addRows()
{
    QTest::addColumn<int>("row");
    // Passes the index because an int needs no metatype registration, unlike PluginRow; the
    // library name labels the row in the output.
    for (int i = 0; i < int(std::size(pluginRows)); ++i)
        QTest::newRow(pluginRows[i].library) << i;
}

QDesignerCustomWidgetInterface* tst_GVXWidgetPlugin::plugin(const char* library)
{
    // The loader going out of scope does not unload the library, so the returned pointer stays
    // valid. The instance belongs to the plug-in and callers must not delete it. Null means either
    // that loading failed or that the object lacks the interface.
    QPluginLoader loader(pluginFile(GVTestEnv::runDir(), library));
    QObject* instance = loader.instance();
    if (!instance)
        qWarning("%s", qPrintable(loader.errorString()));
    return qobject_cast<QDesignerCustomWidgetInterface*>(instance);
}

void tst_GVXWidgetPlugin::answersItsValues_data()
{
    addRows();
}

void tst_GVXWidgetPlugin::answersItsValues()
{
    QFETCH(int, row);
    const PluginRow& r = pluginRows[row];
    QPluginLoader loader(pluginFile(GVTestEnv::runDir(), r.library));
    QCOMPARE(loader.metaData().value("IID").toString(),
             QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetInterface"));
    QDesignerCustomWidgetInterface* p = plugin(r.library);
    QVERIFY(p);
    QCOMPARE(p->name(), QString::fromUtf8(r.className));
    QCOMPARE(p->group(), QString::fromUtf8(r.group));
    QCOMPARE(p->toolTip(), QString::fromUtf8(r.toolTip));
    QCOMPARE(p->whatsThis(), QString::fromUtf8(r.whatsThis));
    QCOMPARE(p->includeFile(), QString::fromUtf8(r.className).toLower() + QStringLiteral(".h"));
    QVERIFY(!p->isContainer());
    QVERIFY(!p->icon().isNull());
    QCOMPARE(p->icon().availableSizes(), QList<QSize>() << QSize(22, 22));
}

void tst_GVXWidgetPlugin::createsItsOwnClass_data()
{
    addRows();
}

void tst_GVXWidgetPlugin::createsItsOwnClass()
{
    QFETCH(int, row);
    const PluginRow& r = pluginRows[row];
    QDesignerCustomWidgetInterface* p = plugin(r.library);
    QVERIFY(p);
    // Owns the created widget and deletes it when the test function ends.
    QWidget parent;
    QWidget* w = p->createWidget(&parent);
    QVERIFY(w);
    // Compares the exact class name; inherits() below would also accept a further subclass.
    QCOMPARE(w->metaObject()->className(), r.className);
    QCOMPARE(w->parentWidget(), &parent);
    QVERIFY(w->inherits(r.base));
}

// All eight plug-ins live in one process in Designer; each must still show its own picture.
void tst_GVXWidgetPlugin::iconsFollowTheirKind()
{
    QHash<char, QImage> byKind;
    for (const PluginRow& r : pluginRows) {
        QDesignerCustomWidgetInterface* p = plugin(r.library);
        QVERIFY2(p, r.library);
        const QImage image = p->icon().pixmap(22, 22).toImage();
        QVERIFY2(!image.isNull(), r.library);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);   // transparent background
        // Rows of one kind must share a picture: the five A rows are compared in turn, the two B
        // rows with each other, and the single C row only adds its entry.
        if (byKind.contains(r.icon))
            QVERIFY2(byKind.value(r.icon) == image, r.library);
        byKind.insert(r.icon, image);
    }
    QCOMPARE(byKind.size(), 3);
    QVERIFY(byKind.value('A') != byKind.value('B'));
    QVERIFY(byKind.value('A') != byKind.value('C'));
    QVERIFY(byKind.value('B') != byKind.value('C'));
}

void tst_GVXWidgetPlugin::plainFormLoaderBuildsExactClasses()
{
    QList<const PluginRow*> rows;
    for (const PluginRow& r : pluginRows)
        rows << &r;
    QByteArray xml = formNaming(rows);
    // The buffer reads from xml without copying it, so xml has to outlive the load.
    QBuffer buffer(&xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));

    QUiLoader loader;
    // Drops the default paths, so that a plug-in installed elsewhere on the system cannot stand in
    // for the run tree's own.
    loader.clearPluginPaths();
    loader.addPluginPath(GVTestEnv::runDir() + QStringLiteral("/designer"));
    for (const PluginRow& r : pluginRows)
        QVERIFY2(loader.availableWidgets().contains(QString::fromUtf8(r.className)), r.className);

    std::unique_ptr<QWidget> form(loader.load(&buffer));
    QVERIFY2(form, qPrintable(loader.errorString()));
    for (const PluginRow& r : pluginRows) {
        // formNaming names each widget "w" plus its class, for example "wGVXFind".
        QWidget* w = form->findChild<QWidget*>(QStringLiteral("w") + QString::fromUtf8(r.className));
        QVERIFY2(w, r.className);
        QCOMPARE(w->metaObject()->className(), r.className);
    }
}

GV_TEST_MAIN(tst_GVXWidgetPlugin)
#include "tst_gvxwidgetplugin.moc"
