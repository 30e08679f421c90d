#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvfindwindow.h"
#include "gvform.h"
#include "gvmessagebox.h"
#include "gvtestenv.h"
#include "gvunit.h"
#include "gvunittesthost.h"
#include "ledgerhost.h"

#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QToolBar>
#include <QToolButton>

// Every window of the program opens within the screen, frame included, on the screen size this
// test is built for: the main window on a first start, and each unit's list and edit window.
// A form taller than the screen scrolls inside its window instead of pushing the window off it.
class tst_WindowsFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void mainWindowUsesTheScreen();
    void listAndEditWindowsFit_data();
    void listAndEditWindowsFit();

private:
    static QRect screenArea();
    static QString misplaced(const QWidget* window);
    static QStringList hiddenToolButtons(const QMainWindow* window);
    static QStringList unreachableForms(const GVEditWindow* ew);

    GVAppWindow* m_app = nullptr;
};

QRect tst_WindowsFit::screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Empty when the window with its frame lies on the screen.
QString tst_WindowsFit::misplaced(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    if (screenArea().contains(frame))
        return QString();
    return QStringLiteral("%1: frame %2,%3 %4x%5 outside %6x%7")
        .arg(window->objectName())
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(screenArea().width()).arg(screenArea().height());
}

// Tool bars whose actions went behind the overflow button.
QStringList tst_WindowsFit::hiddenToolButtons(const QMainWindow* window)
{
    QStringList out;
    for (const QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        for (const QToolButton* b : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            if (b->isVisible())
                out << bar->objectName();
    }
    return out;
}

// Forms squeezed below the size their layout needs without a scroll bar to reach the rest.
QStringList tst_WindowsFit::unreachableForms(const GVEditWindow* ew)
{
    QStringList out;
    for (GVForm* form : ew->getForms()) {
        QDialog* dialog = form->dialog();
        if (!dialog)
            continue;
        const QSize need = dialog->minimumSizeHint();
        const bool squeezed = dialog->width() < need.width() || dialog->height() < need.height();
        bool scrolls = false;
        for (QWidget* p = dialog->parentWidget(); p && !scrolls; p = p->parentWidget())
            scrolls = qobject_cast<QScrollArea*>(p) != nullptr;
        if (squeezed && !scrolls)
            out << dialog->objectName();
    }
    return out;
}

void tst_WindowsFit::initTestCase()
{
    QCOMPARE(screenArea().size(), QSize(GV_SCREEN_WIDTH, GV_SCREEN_HEIGHT));
    QString error;
    // A first start: no window has a stored geometry.
    m_app = GVUnitTestHost::start(QStringLiteral("anna"), nullptr, &error, true);
    QVERIFY2(m_app, qPrintable(error));
    m_app->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->getQtMainWindow()));
}

void tst_WindowsFit::cleanupTestCase()
{
    delete m_app;
    QSqlDatabase::database().close();
}

void tst_WindowsFit::cleanup()
{
    GVMessageBox::clearAnswers();
    GVMessageBox::clearHistory();
}

void tst_WindowsFit::mainWindowUsesTheScreen()
{
    QMainWindow* mw = m_app->getQtMainWindow();
    QVERIFY2(misplaced(mw).isEmpty(), qPrintable(misplaced(mw)));
    const QRect area = screenArea();
    const QRect frame = mw->frameGeometry();
    QVERIFY2(frame.width() >= area.width() * 7 / 10 && frame.height() >= area.height() * 7 / 10,
             qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
    QVERIFY(qAbs(frame.center().x() - area.center().x()) <= 2);
    QVERIFY(qAbs(frame.center().y() - area.center().y()) <= 2);
}

void tst_WindowsFit::listAndEditWindowsFit_data()
{
    QTest::addColumn<QString>("unitName");
    for (const QString& name : LedgerHost::listedUnits(QStringLiteral("units/crm.xml"))) {
        GVUnit* unit = GVAppWindow::getUnit(name.toUpper());
        // Units the user opens: those with a table and a record form, and the mail folders.
        if (unit && unit->dbTable() && (!unit->uiForm().isEmpty() || unit->unitName() == QLatin1String("MAIL_ITEMS")))
            QTest::newRow(qPrintable(unit->unitName())) << unit->unitName();
    }
}

void tst_WindowsFit::listAndEditWindowsFit()
{
    QFETCH(QString, unitName);
    GVUnit* unit = GVAppWindow::getUnit(unitName);
    QVERIFY(unit);
    GVFindWindow* fw = unit->showFindWindow();
    QVERIFY(fw);
    QMainWindow* list = fw->getQtMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QVERIFY2(misplaced(list).isEmpty(), qPrintable(misplaced(list)));
    QCOMPARE(hiddenToolButtons(list), QStringList());

    unit->showEditWindow(fw, -1);
    GVEditWindow* ew = unit->editWindow();
    if (ew && ew->getQtMainWindow()) {
        QMainWindow* edit = ew->getQtMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        QVERIFY2(misplaced(edit).isEmpty(), qPrintable(misplaced(edit)));
        QCOMPARE(unreachableForms(ew), QStringList());
        GVMessageBox::enqueueAnswer(QStringLiteral("&Nie"));
        ew->closeNow();
    }
    fw->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int main(int argc, char* argv[])
{
    // The offscreen screen of the size under test, with window frames.
    const QByteArray config = qgetenv("GV_SOURCE_DIR") + "/tests/standins/screen-"
                              + QByteArray::number(GV_SCREEN_WIDTH) + "x" + QByteArray::number(GV_SCREEN_HEIGHT)
                              + ".json";
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    QApplication app(argc, argv);
    GVTestEnv::setUp();
    tst_WindowsFit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return GVTestEnv::exec(&tc, argc, argv);
}

#include "tst_windowsfit.moc"
