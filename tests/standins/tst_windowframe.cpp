#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"

#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSqlDatabase>

// The contractor's list and edit windows under a real X server with a window manager: the window,
// frame included, lies within the available screen on its first opening and on the next one,
// which starts from the stored geometry. The window manager frames a window only after it is
// shown, which the offscreen platform of the other tests cannot show; the frame is read from the
// window manager (xprop). windowframe.sh runs this under Xvfb and openbox at each screen size.
class tst_WindowFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void framedWindowLiesOnScreen_data();
    void framedWindowLiesOnScreen();

private:
    static QRect area();
    static QRect frame(const QWidget* w);
    static QString describe(const QWidget* w);
    static bool checkOnScreen(QWidget* w, const QString& what);

    GVAppWindow* m_app = nullptr;
    int m_contractor = -1;
};

QRect tst_WindowFrame::area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window's frame as the window manager gives it (_NET_FRAME_EXTENTS round the window's
// inside), or an empty rectangle while it has not framed the window.
QRect tst_WindowFrame::frame(const QWidget* w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(5000))
        return QRect();
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const QStringList parts = out.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (!out.contains(QLatin1Char('=')) || parts.size() != 4)
        return QRect();
    const QMargins m(parts.at(0).trimmed().toInt(), parts.at(2).trimmed().toInt(), parts.at(1).trimmed().toInt(),
                     parts.at(3).trimmed().toInt());
    return m.isNull() ? QRect() : w->geometry().marginsAdded(m);
}

QString tst_WindowFrame::describe(const QWidget* w)
{
    const QRect f = frame(w);
    const QRect a = area();
    return QStringLiteral("frame %1,%2 - %3,%4 (%5x%6), screen %7,%8 - %9,%10")
        .arg(f.left()).arg(f.top()).arg(f.right()).arg(f.bottom()).arg(f.width()).arg(f.height())
        .arg(a.left()).arg(a.top()).arg(a.right()).arg(a.bottom());
}

// Waits until the window manager has framed and placed the window, then checks that its frame's
// top left and bottom right lie on the screen and stay there.
bool tst_WindowFrame::checkOnScreen(QWidget* w, const QString& what)
{
    bool ok = false;
    [&]() {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY2_WITH_TIMEOUT(!frame(w).isEmpty(), qPrintable(what + QStringLiteral(": never framed")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(area().contains(frame(w).topLeft()) && area().contains(frame(w).bottomRight()),
                                  qPrintable(what + QStringLiteral(": ") + describe(w)), 5000);
        QTest::qWait(300);
        QVERIFY2(area().contains(frame(w)), qPrintable(what + QStringLiteral(": ") + describe(w)));
        qInfo("%s: %s", qPrintable(what), qPrintable(describe(w)));
        ok = true;
    }();
    return ok;
}

void tst_WindowFrame::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager (run through windowframe.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("needs xprop (x11-utils) to read the window manager's frame");
    const QByteArray size = qgetenv("GV_SCREEN");
    if (!size.isEmpty())
        QCOMPARE(QStringLiteral("%1x%2").arg(QGuiApplication::primaryScreen()->size().width())
                     .arg(QGuiApplication::primaryScreen()->size().height()),
                 QString::fromLatin1(size));
    QString error;
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error, true);
    QVERIFY2(m_app, qPrintable(error));
    m_app->show();
    QVERIFY(checkOnScreen(m_app->getQtMainWindow(), QStringLiteral("main window")));
    m_contractor =
        GVUnitTestHost::scalar(QStringLiteral("SELECT ID FROM GV_CONTRACTOR WHERE SYMBOL = 'BUDMAX'")).toInt();
    QVERIFY(m_contractor > 0);
}

void tst_WindowFrame::cleanupTestCase()
{
    if (m_app)
        GVUnitTestHost::stop(m_app);
}

void tst_WindowFrame::framedWindowLiesOnScreen_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("contractor list") << false;
    QTest::newRow("contractor edit window") << true;
}

void tst_WindowFrame::framedWindowLiesOnScreen()
{
    QFETCH(bool, edit);
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("CONTRACTOR"));
    QVERIFY(unit);
    for (const QString& opening : {QStringLiteral("first opening"), QStringLiteral("next opening")}) {
        GVFindWindow* fw = unit->showFindWindow();
        QVERIFY(fw);
        GVMainWindow* window = fw;
        if (edit) {
            unit->showEditWindow(fw, m_contractor);
            window = unit->editWindow();
            QVERIFY(window);
        }
        const QString key = window->geometryKey();
        QCOMPARE(GVSettings::readEntry(key, QString()).isEmpty(), opening.startsWith(QLatin1Char('f')));
        const QString what = QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(", ") + opening;
        QVERIFY(checkOnScreen(window->getQtMainWindow(), what));
        if (edit) {
            GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
            window->closeNow();
            GVMessageBox::clearAnswers();
        }
        fw->closeNow();
        GVUnitTestHost::flush();
        QVERIFY(!GVSettings::readEntry(key, QString()).isEmpty());
    }
}

int main(int argc, char* argv[])
{
    // The platform windowframe.sh chose (xcb); offscreen only when run on its own.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    tst_WindowFrame tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}

#include "tst_windowframe.moc"
