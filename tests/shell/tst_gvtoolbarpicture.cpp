/*
 * Grabs a window with tool bars as a reference image, installs GVToolBarPicture on the bars and
 * requires later grabs to equal the reference pixel for pixel. The growth of drawnCount() tells
 * whether bars were drawn anew or painted from kept copies. A data row becomes a Layout,
 * makeWindow() builds the window from it, and shot() turns the window into a comparable image. The
 * order matters: the reference is grabbed before install(), and the second window follows once the
 * first has filled the copies.
 */
#include "gvtoolbarpicture.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <memory>

// Tool bars painted from kept copies look exactly as Qt paints them, wherever they stand in the
// window, and a second window with tool bars of the same look draws nothing again.
class tst_GVToolBarPicture : public QObject
{
    Q_OBJECT
private slots:
    void looksAsQtPaintsIt_data();
    void looksAsQtPaintsIt();
};

namespace {
struct Layout
{
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    bool movable = true;
    bool twoOnOneLine = false;
    bool secondLine = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The returned window owns its central widget and its bars through Qt parentage, so dropping the
// pointer frees them too.
std::unique_ptr<QMainWindow> makeWindow(const Layout& l)
{
    auto w = std::make_unique<QMainWindow>();
    w->setLayoutDirection(l.direction);
    w->setCentralWidget(new QWidget);
    const int bars = l.twoOnOneLine || l.secondLine ? 2 : 1;
    for (int i = 0; i < bars; ++i) {
        auto* bar = new QToolBar(QStringLiteral("Pasek %1").arg(i), w.get());
        bar->setMovable(l.movable);
        for (const char* text : {"Nowy", "Edytuj", "Usuń"})
            bar->addAction(QString::fromUtf8(text));
        bar->addSeparator();
        bar->addAction(QStringLiteral("Odśwież"));
        // A break has to be added before the bar it precedes. Bar 0 gets none; bar 1 then starts a
        // new line in the same area.
        if (i > 0 && l.secondLine)
            w->addToolBarBreak(l.area);
        w->addToolBar(l.area, bar);
    }
    w->resize(640, 360);
    return w;
}

QImage shot(QMainWindow* w)
{
    // QImage equality also compares the format, so both sides are brought to one format first.
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

void tst_GVToolBarPicture::looksAsQtPaintsIt_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<bool>("twoOnOneLine");
    QTest::addColumn<bool>("secondLine");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("top") << int(Qt::TopToolBarArea) << true << false << false << false;
    QTest::newRow("top, fixed") << int(Qt::TopToolBarArea) << false << false << false << false;
    QTest::newRow("two on one line") << int(Qt::TopToolBarArea) << true << true << false << false;
    QTest::newRow("two lines") << int(Qt::TopToolBarArea) << true << false << true << false;
    QTest::newRow("left, upright") << int(Qt::LeftToolBarArea) << true << false << false << false;
    QTest::newRow("bottom, right to left") << int(Qt::BottomToolBarArea) << true << true << false << true;
}

void tst_GVToolBarPicture::looksAsQtPaintsIt()
{
    Layout l;
    QFETCH(int, area);
    l.area = Qt::ToolBarArea(area);
    QFETCH(bool, movable);
    l.movable = movable;
    QFETCH(bool, twoOnOneLine);
    l.twoOnOneLine = twoOnOneLine;
    QFETCH(bool, secondLine);
    l.secondLine = secondLine;
    QFETCH(bool, rightToLeft);
    l.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;

    auto w = makeWindow(l);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QImage qt = shot(w.get());

    // Read before install(), so drawings made on installing and on the first grab both count. With
    // two bars the difference must be 2, and it must still be 2 after the next grab.
    const int drawn = GVToolBarPicture::drawnCount();
    const QList<QToolBar*> bars = w->findChildren<QToolBar*>();
    for (QToolBar* bar : bars)
        GVToolBarPicture::install(bar);
    const QImage kept = shot(w.get());
    QCOMPARE(GVToolBarPicture::drawnCount() - drawn, int(bars.size()));
    QCOMPARE(kept, qt);
    // Painted again from the copies.
    QCOMPARE(shot(w.get()), qt);
    QCOMPARE(GVToolBarPicture::drawnCount() - drawn, int(bars.size()));

    // Another window of the same look is painted from the same copies.
    auto other = makeWindow(l);
    other->move(w->pos());
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.get()));
    for (QToolBar* bar : other->findChildren<QToolBar*>())
        GVToolBarPicture::install(bar);
    // Read after install() and after the window was exposed, so the zero growth asked for below
    // concerns the grab alone.
    const int before = GVToolBarPicture::drawnCount();
    QCOMPARE(shot(other.get()), qt);
    QCOMPARE(GVToolBarPicture::drawnCount(), before);
}

QTEST_MAIN(tst_GVToolBarPicture)
#include "tst_gvtoolbarpicture.moc"
