#include "gvtestenv.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QTextCodec>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

// What the run tree names is in it: every icon that a form, the navigation file, the start page, a
// unit or the framework's code names, and every unit that the start page or navigation opens.
class tst_RunTree : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedIconIsShipped();
    void startPageAndNavigationOpenOnlyShippedUnits();

private:
    static void collect(const QByteArray& bytes, QSet<QString>* names);
    static void collectTree(const QString& dir, const QStringList& filters, QSet<QString>* names,
                            QStringList* scanned);
};

void tst_RunTree::collect(const QByteArray& bytes, QSet<QString>* names)
{
    static const QRegularExpression re(QStringLiteral("icons/[A-Za-z0-9_.+-]+\\.(png|xpm|gif|jpg|svg)"));
    // Plain text as it stands in sources, forms and 8-bit literals; UTF-16 as Qt's string literals
    // lie in the libraries, at either byte alignment.
    const QString texts[] = {QString::fromLatin1(bytes),
                             QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                bytes.size() / 2),
                             bytes.size() > 1 ? QString::fromUtf16(
                                 reinterpret_cast<const char16_t*>(bytes.constData() + 1), (bytes.size() - 1) / 2)
                                              : QString()};
    for (const QString& text : texts) {
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        while (it.hasNext())
            names->insert(it.next().captured(0));
    }
}

void tst_RunTree::collectTree(const QString& dir, const QStringList& filters, QSet<QString>* names,
                            QStringList* scanned)
{
    QDirIterator it(dir, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        collect(f.readAll(), names);
        scanned->append(path);
    }
}

void tst_RunTree::everyNamedIconIsShipped()
{
    const QString run = GVTestEnv::runDir();
    QSet<QString> names;
    QStringList scanned;
    // The run tree: forms, module list, navigation, start page, the framework and unit libraries.
    collectTree(run, {QStringLiteral("*.ui"), QStringLiteral("*.xml"), QStringLiteral("*.html"),
                      QStringLiteral("*.so"), QStringLiteral("ledger")},
                &names, &scanned);
    // The code the libraries are built from, so that a name built up at run time is seen too.
    const QString source = GVTestEnv::sourceDir();
    for (const char* dir : {"src", "widget", "standins", "host", "runtime"})
        collectTree(source + QLatin1Char('/') + QLatin1String(dir),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.xml"),
                     QStringLiteral("*.html")},
                    &names, &scanned);
    QVERIFY(scanned.size() > 20);
    // The paging buttons are among them: without their icons paging cannot be used.
    QVERIFY(names.contains(QStringLiteral("icons/back2.png")));
    QVERIFY(names.contains(QStringLiteral("icons/forward2.png")));

    QStringList missing;
    for (const QString& name : std::as_const(names)) {
        const QImage image(run + QLatin1Char('/') + name);
        if (image.isNull() || image.width() < 16 || image.height() < 16)
            missing.append(name);
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void tst_RunTree::startPageAndNavigationOpenOnlyShippedUnits()
{
    const QString run = GVTestEnv::runDir();
    QSet<QString> units;
    QFile modules(run + QStringLiteral("/units/crm.xml"));
    QDomDocument doc;
    QVERIFY(modules.open(QIODevice::ReadOnly) && doc.setContent(&modules));
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.attribute(QStringLiteral("name"));
        QVERIFY2(QFile::exists(run + QStringLiteral("/units/%1/lib%1.so").arg(name)), qPrintable(name));
        units.insert(name.toUpper());
    }
    QVERIFY(!units.isEmpty());

    QStringList dead;
    QFile menu(run + QStringLiteral("/crm_menu.xml"));
    QDomDocument nav;
    QVERIFY(menu.open(QIODevice::ReadOnly) && nav.setContent(&menu));
    const QDomNodeList entries = nav.elementsByTagName(QStringLiteral("entry"));
    for (int i = 0; i < entries.size(); ++i) {
        const QString unit = entries.at(i).toElement().attribute(QStringLiteral("action_unit"));
        if (!unit.isEmpty() && !units.contains(unit.toUpper()))
            dead.append(QStringLiteral("crm_menu.xml: ") + unit);
    }
    QFile page(run + QStringLiteral("/crm.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QTextCodec::codecForName("ISO-8859-2")->toUnicode(page.readAll());
    static const QRegularExpression link(QStringLiteral("unit://([A-Za-z0-9_]+)/"));
    int links = 0;
    for (QRegularExpressionMatchIterator it = link.globalMatch(html); it.hasNext(); ++links) {
        const QString unit = it.next().captured(1);
        if (!units.contains(unit.toUpper()))
            dead.append(QStringLiteral("crm.html: ") + unit);
    }
    QVERIFY(links > 0);
    QVERIFY2(dead.isEmpty(), qPrintable(dead.join(QStringLiteral(", "))));
}

GV_TEST_MAIN(tst_RunTree)
#include "tst_runtree.moc"
