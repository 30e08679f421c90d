/*
 * Drives the preview window of a twelve-page report the way a user would, by setting fields and
 * clicking buttons found by their object names. Before each test init() runs a PagesReport, whose
 * start() leaves the preview open, and cleanup() closes it and deletes the report. Printing goes
 * through a hook that takes the print dialog's place and sends the output to a PDF, whose pages
 * are then counted. Page setup and its font dialog are tested both for the signals they send and
 * for their effect on the shown and printed pages.
 */
#include "gvcharreport.h"
#include "gvreportprinter.h"
#include "gvtestenv.h"
#include "reporttesthelpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {
// Fills pages of six lines with numbered rows until it has the number of pages asked for.
class PagesReport : public GVCharReport
{
    Q_OBJECT
public:
    explicit PagesReport(int count) : m_count(count) {}
    // The page being filled is not in pages yet, so the loop waits for one page less than asked
    // for; start() adds the last one. It then runs on until i is a multiple of 3: if the eleventh
    // page closes at row 45, rows 46 and 47 still follow. The "<b>" in each row shows whether text
    // is taken as markup.
    void fillTable(QDomElement) override
    {
        for (int i = 1; pages.size() < m_count - 1 || i % 3 != 0; ++i)
            insertLine({QStringLiteral("wiersz %1 <b>").arg(i)}, page);
    }

private:
    int m_count;
};

using ReportTest::pdfPageCount;

// Ends the whole program when the name or type doesn't match, so callers can use the result
// without a null check.
template <typename T>
T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}
} // namespace

// Each test starts with a fresh preview on page 1, since init() also runs before every data row.
class tst_GVCharReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void navigation_data();
    void navigation();
    void printing_data();
    void printing();
    void shownPagesArePrintedPages();
    void pageSetupValuesAreUsed();
    void pageSetupSignals_data();
    void pageSetupSignals();
    void helpers_data();
    void helpers();

private:
    QDialog* openReport(int count);
    QDialog* openPageSetup();
    std::unique_ptr<PagesReport> m_report;
    // Not owned here; init() sets it again before each test, so it must not be used after
    // cleanup().
    QDialog* m_preview = nullptr;
};

void tst_GVCharReportPreview::initTestCase()
{
    QDir().mkpath(GVTestEnv::tempPath() + QStringLiteral("/work"));
    QDir::setCurrent(GVTestEnv::tempPath() + QStringLiteral("/work"));
    QFile f(QStringLiteral("pages.xml"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Six rows include the number line and the closing rule. The table element is what fillTable()
    // is called for, and the orientation is the one pageSetupValuesAreUsed() expects from the
    // printer.
    f.write("<report><params rows=\"6\" cols=\"24\" fontFamily=\"DejaVu Sans Mono\" fontSize=\"10\""
            " orientation=\"landscape\"/><table name=\"t\"/></report>");
}

void tst_GVCharReportPreview::init()
{
    m_preview = openReport(12);
    QVERIFY(m_preview);
    QCOMPARE(m_report->pages.size(), 12);
}

void tst_GVCharReportPreview::cleanup()
{
    // The hooks capture local variables of the tests by reference, so none may stay installed once
    // its test has returned.
    GVReportPrinter::setPrintDialogHook(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("GVCharReportPreview"))
            w->close();
    // Pending deletions are carried out while the report still exists; only then is it released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_report.reset();
}

// Replaces the previous report and returns the visible preview that start() left open, or null if
// there is none.
QDialog* tst_GVCharReportPreview::openReport(int count)
{
    m_report.reset(new PagesReport(count));
    m_report->start(QStringLiteral("pages.xml"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("GVCharReportPreview") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

QDialog* tst_GVCharReportPreview::openPageSetup()
{
    child<QPushButton>(m_preview, "pbPageSettings")->click();
    QDialog* setup = nullptr;
    // A page setup closed earlier may still be a child of the preview, so only a visible one is
    // taken.
    for (QDialog* d : m_preview->findChildren<QDialog*>(QStringLiteral("GVPageSetup")))
        if (d->isVisible())
            setup = d;
    return setup;
}

// The buttons that lead backwards are off on page 1, those that lead forwards on page 12. A step
// beyond either end leaves the page as it is.
void tst_GVCharReportPreview::navigation_data()
{
    QTest::addColumn<QStringList>("steps");      // slot names, or "goto:N" through the spin box and button
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<bool>>("enabled");   // pbFirst, pbPrev, pbNext, pbLast
    QTest::newRow("opens on page 1") << QStringList{} << 1 << QList<bool>{false, false, true, true};
    QTest::newRow("last") << QStringList{"lastPage"} << 12 << QList<bool>{true, true, false, false};
    QTest::newRow("next twice") << QStringList{"nextPage", "nextPage"} << 3 << QList<bool>{true, true, true, true};
    QTest::newRow("prev on page 1 stays") << QStringList{"prevPage"} << 1 << QList<bool>{false, false, true, true};
    QTest::newRow("next on the last page stays")
        << QStringList{"lastPage", "nextPage"} << 12 << QList<bool>{true, true, false, false};
    QTest::newRow("last then prev") << QStringList{"lastPage", "prevPage"} << 11 << QList<bool>{true, true, true, true};
    QTest::newRow("go to 5") << QStringList{"goto:5"} << 5 << QList<bool>{true, true, true, true};
    QTest::newRow("first after go to") << QStringList{"goto:9", "firstPage"} << 1 << QList<bool>{false, false, true, true};
}

void tst_GVCharReportPreview::navigation()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(QList<bool>, enabled);
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("goto:"))) {
            // The number follows the five characters of "goto:". Setting the box alone is not
            // relied on; the button makes the jump.
            child<QSpinBox>(m_preview, "sbGoToPage")->setValue(step.mid(5).toInt());
            child<QPushButton>(m_preview, "pbGoToPage")->click();
        } else {
            // The slot is called by its name, and the call returns false if the window has no such
            // slot.
            QVERIFY(QMetaObject::invokeMethod(m_preview, step.toLatin1().constData()));
        }
    }
    QCOMPARE(child<QLabel>(m_preview, "tlPage")->text(), QStringLiteral("%1(12)").arg(page));
    QCOMPARE(child<QTextEdit>(m_preview, "textEdit")->toPlainText(), m_report->pages.at(page - 1).join('\n'));
    const char* names[] = {"pbFirst", "pbPrev", "pbNext", "pbLast"};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(child<QPushButton>(m_preview, names[i])->isEnabled() == enabled.at(i), names[i]);
    QCOMPARE(m_preview->windowTitle(), QStringLiteral("Drukowanie raportu"));
}

// A range is cut to the existing pages: 3 to 20 of 12 prints 3 to 12, which is 10 pages. A range
// wholly beyond the end writes no file, the same as cancelling.
void tst_GVCharReportPreview::printing_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("from");   // 0: all pages
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("printed");   // -1: nothing written
    QTest::newRow("all pages") << true << 0 << 0 << 12;
    QTest::newRow("range past the end") << true << 3 << 20 << 10;
    QTest::newRow("one page") << true << 2 << 2 << 1;
    QTest::newRow("range beyond the pages") << true << 13 << 20 << -1;
    QTest::newRow("cancelled") << false << 0 << 0 << -1;
}

void tst_GVCharReportPreview::printing()
{
    QFETCH(bool, accept);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, printed);
    const QString pdf = GVTestEnv::tempPath() + QStringLiteral("/preview-%1.pdf").arg(QTest::currentDataTag());
    // A file from an earlier run would defeat the check that nothing was written.
    QFile::remove(pdf);
    GVReportPrinter::setPrintDialogHook([&](QPrinter* printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // With from at 0 the printer's range is left alone, which prints all pages.
        if (from > 0) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(from, to);
        }
        return accept;
    });
    child<QPushButton>(m_preview, "pbPrint")->click();
    if (printed < 0)
        QVERIFY(!QFile::exists(pdf));
    else
        QCOMPARE(pdfPageCount(pdf), printed);
}

// Lays out each page as for printing and compares its text with what the preview shows. Nothing is
// painted on the printer; it only serves the layout.
void tst_GVCharReportPreview::shownPagesArePrintedPages()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(GVTestEnv::tempPath() + QStringLiteral("/unused.pdf"));
    auto* edit = child<QTextEdit>(m_preview, "textEdit");
    for (int page = 1; page <= 12; ++page) {
        child<QSpinBox>(m_preview, "sbGoToPage")->setValue(page);
        child<QPushButton>(m_preview, "pbGoToPage")->click();
        std::unique_ptr<QTextDocument> doc(
            GVReportPrinter::layoutTextPage(m_report->pages.at(page - 1), edit->font(), &printer, 2000));
        QCOMPARE(doc->toPlainText(), edit->toPlainText());
        // Every report line becomes one text block, so a page of six rows has six.
        QCOMPARE(doc->blockCount(), 6);   // rows lines, markup shown as typed
        QVERIFY(doc->toPlainText().contains(QLatin1String("<b>")));
    }
}

void tst_GVCharReportPreview::pageSetupValuesAreUsed()
{
    QDialog* setup = openPageSetup();
    QVERIFY(setup);
    QCOMPARE(setup->windowTitle(), QStringLiteral("Ustawienia strony"));
    QCOMPARE(child<QSpinBox>(setup, "sbTopMargin")->value(), 10);
    child<QSpinBox>(setup, "sbTopMargin")->setValue(15);
    child<QSpinBox>(setup, "sbLeftMargin")->setValue(20);
    // The font dialog is modal and holds up the click that opens it. The timer is set beforehand
    // and fires inside the dialog's own event loop, where it can choose a font and accept.
    QTimer::singleShot(0, this, [] {
        auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 14));
        dlg->accept();
    });
    child<QPushButton>(setup, "pbFontSettings")->click();
    child<QPushButton>(setup, "buttonOk")->click();
    QVERIFY(!setup->isVisible());

    // The shown page takes the new font at once.
    auto* edit = child<QTextEdit>(m_preview, "textEdit");
    QCOMPARE(edit->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(edit->font().pointSize(), 14);

    // Printing uses the stored margins, font and the description's orientation.
    QMarginsF margins;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    const QString pdf = GVTestEnv::tempPath() + QStringLiteral("/setup.pdf");
    // By the time the hook runs, the stored settings are already on the printer, so it can read
    // them before redirecting the output.
    GVReportPrinter::setPrintDialogHook([&](QPrinter* printer) {
        margins = printer->pageLayout().margins(QPageLayout::Millimeter);
        orientation = printer->pageLayout().orientation();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    child<QPushButton>(m_preview, "pbPrint")->click();
    // The order is left, top, right, bottom; the two margins that weren't edited keep 10.
    QCOMPARE(margins, QMarginsF(20, 15, 10, 10));
    // The variable started as Portrait, so this also shows that the hook has run.
    QCOMPARE(orientation, QPageLayout::Landscape);
    QCOMPARE(pdfPageCount(pdf), 12);

    // A second page setup opens with the stored values.
    QDialog* again = openPageSetup();
    QVERIFY(again && again != setup);
    QCOMPARE(child<QSpinBox>(again, "sbLeftMargin")->value(), 20);
    QCOMPARE(child<QSpinBox>(again, "sbTopMargin")->value(), 15);
    QCOMPARE(child<QLineEdit>(again, "leFontTest")->font().family(), QStringLiteral("DejaVu Serif"));
}

// Margins are listed as left, top, right, bottom. OK sends a signal only for what has changed, and
// Cancel sends none even after an edit.
void tst_GVCharReportPreview::pageSetupSignals_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("margins");   // expected marginsChanged arguments, empty for none
    QTest::addColumn<bool>("font");            // fontChanged expected
    QTest::newRow("untouched") << "ok" << QList<int>{} << false;
    QTest::newRow("top margin 15") << "top15" << QList<int>{10, 15, 10, 10} << false;
    QTest::newRow("font dialog cancelled") << "fontCancel" << QList<int>{} << false;
    QTest::newRow("font chosen") << "fontOk" << QList<int>{} << true;
    QTest::newRow("caller sets other margins") << "setMargins" << QList<int>{5, 6, 7, 8} << false;
    QTest::newRow("cancel button") << "cancel" << QList<int>{} << false;
}

void tst_GVCharReportPreview::pageSetupSignals()
{
    QFETCH(QString, action);
    QFETCH(QList<int>, margins);
    QFETCH(bool, font);
    QDialog* setup = openPageSetup();
    QVERIFY(setup);
    // The dialog is known here only as a QDialog, so its signals are named by text.
    QSignalSpy marginsSpy(setup, SIGNAL(marginsChanged(int,int,int,int)));
    QSignalSpy fontSpy(setup, SIGNAL(fontChanged(QFont)));
    if (action == QLatin1String("top15") || action == QLatin1String("cancel"))
        child<QSpinBox>(setup, "sbTopMargin")->setValue(15);
    // The timer must be set before the click, which doesn't return until the font dialog is
    // closed.
    if (action.startsWith(QLatin1String("font"))) {
        const bool accept = action == QLatin1String("fontOk");
        QTimer::singleShot(0, this, [accept] {
            auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 17));
            accept ? dlg->accept() : dlg->reject();
        });
        child<QPushButton>(setup, "pbFontSettings")->click();
    }
    // Margins set by the caller count as a change when OK is pressed, just like edited ones.
    if (action == QLatin1String("setMargins"))
        QVERIFY(QMetaObject::invokeMethod(setup, "setMargins", Q_ARG(int, 5), Q_ARG(int, 6), Q_ARG(int, 7),
                                          Q_ARG(int, 8)));
    child<QPushButton>(setup, action == QLatin1String("cancel") ? "buttonCancel" : "buttonOk")->click();
    QVERIFY(!setup->isVisible());
    QCOMPARE(marginsSpy.size(), margins.isEmpty() ? 0 : 1);
    if (!margins.isEmpty()) {
        const QList<QVariant> args = marginsSpy.first();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(args.at(i).toInt(), margins.at(i));
    }
    QCOMPARE(fontSpy.size(), font ? 1 : 0);
    if (font)
        QCOMPARE(fontSpy.first().first().value<QFont>().pointSize(), 17);
}

// Pixels are mm * dpi / 25.4 with the fraction dropped: 99 * 72 / 25.4 = 280.6 gives 280. Without
// useRange the limits 3 and 20 are ignored, a start of 0 becomes 1, and a count of 0 gives 1 to 0,
// an empty range.
void tst_GVCharReportPreview::helpers_data()
{
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QList<int>>("range");     // count, useRange, from, to
    QTest::addColumn<QList<int>>("expected");  // first, last
    QTest::newRow("10 mm at 600 dpi, all pages") << 10 << 600 << 236 << QList<int>{12, 0, 3, 20} << QList<int>{1, 12};
    QTest::newRow("10 mm at 300 dpi, range clipped") << 10 << 300 << 118 << QList<int>{12, 1, 3, 20} << QList<int>{3, 12};
    QTest::newRow("zero, range from 0") << 0 << 600 << 0 << QList<int>{12, 1, 0, 2} << QList<int>{1, 2};
    QTest::newRow("99 mm at 72 dpi") << 99 << 72 << 280 << QList<int>{0, 0, 0, 0} << QList<int>{1, 0};
}

void tst_GVCharReportPreview::helpers()
{
    QFETCH(int, mm);
    QFETCH(int, dpi);
    QFETCH(QList<int>, range);
    QTEST(GVReportPrinter::mmToPixels(mm, dpi), "pixels");
    // Starting from -1, which no row expects, makes a value left unset show up as a failure.
    int first = -1;
    int last = -1;
    GVReportPrinter::pageRange(range.at(0), range.at(1) != 0, range.at(2), range.at(3), &first, &last);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QTEST((QList<int>{first, last}), "expected");
}

GV_TEST_MAIN(tst_GVCharReportPreview)
#include "tst_gvcharreportpreview.moc"
