/*
 * Opens one generated form per plug-in in a real Qt Designer and judges the result by window
 * titles and by what Designer writes to standard error. initTestCase finds the programs, starts
 * Xvfb and keeps its display in m_display, which both windowTree and Designer's environment use.
 * The test writes the forms and a private configuration, polls windowTree until each form's file
 * name appears, stops Designer, and only then examines the collected messages. Missing programs
 * skip the test instead of failing it.
 */
#include "gvtestenv.h"
#include "pluginrows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Qt Designer itself, started on a private virtual display with the run tree's plug-ins,
// opens a form of each plug-in's class without complaining about it.
class tst_DesignerForms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void designerOpensEveryForm();

private:
    QString windowTree() const;
    QString m_designer;
    QString m_display;
    QProcess m_xvfb;
};

void tst_DesignerForms::initTestCase()
{
    m_designer = QStandardPaths::findExecutable(QStringLiteral("designer-qt6"));
    if (m_designer.isEmpty() && QFileInfo(QStringLiteral("/usr/lib/qt6/bin/designer")).isExecutable())
        m_designer = QStringLiteral("/usr/lib/qt6/bin/designer");
    if (m_designer.isEmpty())
        QSKIP("Qt Designer is not installed");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("Xvfb or xwininfo is not installed");

    // The server picks a display number free at that moment and holds it: copies of this test
    // running at once each get their own. It writes the number once it accepts clients;
    // -noreset keeps it up between the window-tree probes before Designer connects.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    QVERIFY2(m_xvfb.waitForStarted(), qPrintable(m_xvfb.errorString()));
    QByteArray number;
    // The number can arrive in pieces: "1" followed by "2\n" is display 12, so reading goes on
    // until the line break. The state check ends the loop if Xvfb dies without writing one.
    while (!number.endsWith('\n') && m_xvfb.state() == QProcess::Running) {
        m_xvfb.waitForReadyRead(1000);
        number += m_xvfb.readAllStandardOutput();
    }
    // Collects output that came in as the process ended.
    number += m_xvfb.readAllStandardOutput();
    bool isNumber = false;
    number.trimmed().toUInt(&isNumber);
    QVERIFY2(isNumber && m_xvfb.state() == QProcess::Running,
             ("Xvfb did not start: " + GVTestEnv::outputEnd(m_xvfb.readAllStandardError())).constData());
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

void tst_DesignerForms::cleanupTestCase()
{
    // Nothing runs here when initTestCase skipped before starting the server.
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000))
            m_xvfb.kill();
    }
}

// Returns empty text when xwininfo fails or prints nothing; the caller then counts the forms as
// not shown yet and asks again.
QString tst_DesignerForms::windowTree() const
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), m_display,
                                          QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void tst_DesignerForms::designerOpensEveryForm()
{
    const QString dir = GVTestEnv::tempPath() + QStringLiteral("/designer");
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/home")));
    QStringList forms;
    for (const PluginRow& r : pluginRows) {
        const QString path = dir + QStringLiteral("/form_") + QString::fromUtf8(r.library) + QStringLiteral(".ui");
        // Being local to the loop body, the file is closed and flushed at the end of each pass,
        // well before Designer reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(formNaming({&r}));
        forms << path;
    }

    // Each form in a window of its own, so the window titles tell which forms are open.
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/home/.config/QtProject")));
    QFile conf(dir + QStringLiteral("/home/.config/QtProject/Designer.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[UI]\ncurrentMode=0\n");
    // This file object lives until the end of the function, so without an explicit close Designer
    // could start on unflushed settings.
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Real X windows are needed for xwininfo to see; an inherited offscreen setting would give
    // none.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt looks for Designer plug-ins in the "designer" subdirectory of this path, the same place
    // pluginFile names.
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), GVTestEnv::runDir());
    env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));   // names each library loaded
    // With both variables pointing into the temporary directory, Designer reads the configuration
    // written above and not that of the user running the test.
    env.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/home/.config"));
    // Inherited rules could silence the loader messages that the checks below search for.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    QProcess designer;
    designer.setProcessEnvironment(env);
    designer.start(m_designer, forms);
    QVERIFY(designer.waitForStarted());

    QStringList missing;
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    do {
        // Waiting in the event loop also lets QProcess drain Designer's output; the plug-in
        // debugging is wordy, and a full pipe would block Designer.
        QTest::qWait(200);
        const QString tree = windowTree();
        // Rebuilt on each pass, so the loop succeeds only when one single snapshot shows all the
        // forms.
        missing.clear();
        for (const PluginRow& r : pluginRows)
            if (!tree.contains(QStringLiteral("form_") + QString::fromUtf8(r.library) + QStringLiteral(".ui")))
                missing << QString::fromUtf8(r.library);
    } while (!missing.isEmpty() && designer.state() == QProcess::Running && !deadline.hasExpired());
    // Taken before terminate, after which an early exit could no longer be told from the requested
    // one.
    const bool running = designer.state() == QProcess::Running;
    designer.terminate();
    if (!designer.waitForFinished(10000)) {
        designer.kill();
        designer.waitForFinished(10000);
    }
    const QByteArray output = designer.readAllStandardError();
    const QString errors = QString::fromLocal8Bit(output);
    QVERIFY2(running, ("Designer ended early: " + GVTestEnv::outputEnd(output)).constData());
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("forms not shown: ") + missing.join(QLatin1Char(' ')) + QLatin1Char('\n')
                        + QString::fromLocal8Bit(GVTestEnv::outputEnd(output))));

    for (const PluginRow& r : pluginRows) {
        // A window alone does not prove the plug-in was used, as a form can open with the base
        // class in its place. The loader's message, the quoted path followed by "loaded library",
        // does.
        const QString loaded = QLatin1Char('"') + pluginFile(GVTestEnv::runDir(), r.library)
                               + QStringLiteral("\" loaded library");
        QVERIFY2(errors.contains(loaded), qPrintable(QString::fromUtf8(r.library) + QStringLiteral(" not loaded\n")
                                                     + QString::fromLocal8Bit(GVTestEnv::outputEnd(output))));
    }
    for (const QString& line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // These lines must be skipped first: a category such as "qt.core.plugin" contains the word
        // "plugin" and would count as a complaint below.
        if (line.startsWith(QLatin1String("qt.core.")) || line.startsWith(QLatin1Char(' '))
            || line.startsWith(QLatin1Char('}')) || line.startsWith(QLatin1Char('{')))
            continue;   // the plug-in loader's own report
        bool aboutOurs = line.contains(QLatin1String("custom widget"), Qt::CaseInsensitive)
                         || line.contains(QLatin1String("plugin"), Qt::CaseInsensitive)
                         || line.contains(QLatin1String("Cannot load"), Qt::CaseInsensitive);
        // A line that names one of our classes counts as a complaint whatever its wording.
        for (const PluginRow& r : pluginRows)
            aboutOurs = aboutOurs || line.contains(QString::fromUtf8(r.className));
        QVERIFY2(!aboutOurs, qPrintable(line));
    }
}

GV_TEST_MAIN(tst_DesignerForms)
#include "tst_designerforms.moc"
