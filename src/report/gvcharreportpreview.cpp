/*
 * Pages through a laid-out text report on screen and prints it with the same font. Data enters
 * through setRtfPages, which keeps the page list and shows page 1; the navigation slots then pick
 * another page, showRtfPage puts it into the text box and setBoundries adjusts the buttons. Page
 * numbers are 1-based, and the private struct holds the state that screen and printing share. The
 * page setup dialog reports back through fontChanged and marginsChanged, and printRtfPages uses
 * what they stored.
 */
#include "gvcharreportpreview.h"

#include "gvpagesetup.h"
#include "gvreport.h"
#include "gvreportprinter.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

struct GVCharReportPreview::Private
{
    QList<QStringList> pages; // the report's pages, shared by value
    int pageCount = 0;
    // 1-based; -1 from init() until setRtfPages gets a non-empty list, which is what the checks
    // for >= 1 test.
    int currentPage = -1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QFont font;
    // Margins in millimetres, the unit printRtfPages passes to QPrinter; the text on screen does
    // not use them.
    int left = 10;
    int right = 10;
    int top = 10;
    int bottom = 10;
    // False shows the lines literally, true lets markup in them take effect. Printing does not
    // read this flag.
    bool richText = false;
};

GVCharReportPreview::GVCharReportPreview(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(std::make_unique<Private>())
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("GVCharReportPreview"));
    setModal(modal);

    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("GVCharReportPreviewLayout"));
    // The dialog owns each button as its parent. Auto-default is off because QDialog would
    // otherwise let Enter, pressed for example in the page number box, click one of them.
    auto makeButton = [this](const char* objectName) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(objectName));
        b->setAutoDefault(false);
        return b;
    };
    textLabel7 = new QLabel(this);
    textLabel7->setObjectName(QStringLiteral("textLabel7"));
    tlPage = new QLabel(this);
    tlPage->setObjectName(QStringLiteral("tlPage"));
    pbFirst = makeButton("pbFirst");
    pbPrev = makeButton("pbPrev");
    pbNext = makeButton("pbNext");
    pbLast = makeButton("pbLast");
    pbGoToPage = makeButton("pbGoToPage");
    sbGoToPage = new QSpinBox(this);
    sbGoToPage->setObjectName(QStringLiteral("sbGoToPage"));
    textEdit = new QTextEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    // Governs user input such as pasting, not setHtml, so showRtfPage can still render rich text.
    textEdit->setAcceptRichText(false);
    pbPageSettings = makeButton("pbPageSettings");
    pbPrint = makeButton("pbPrint");
    pbExit = makeButton("pbExit");

    layout->addWidget(textLabel7, 0, 0);
    layout->addWidget(tlPage, 0, 1);
    layout->addWidget(pbFirst, 0, 2);
    layout->addWidget(pbPrev, 0, 3);
    layout->addWidget(pbNext, 0, 4);
    layout->addWidget(pbLast, 0, 5);
    layout->addWidget(pbGoToPage, 0, 6);
    layout->addWidget(sbGoToPage, 0, 7);
    layout->setColumnStretch(8, 1);
    layout->addWidget(textEdit, 1, 0, 1, 9);
    layout->addWidget(pbPageSettings, 2, 0, 1, 2);
    layout->addWidget(pbPrint, 2, 2);
    layout->addWidget(pbExit, 2, 7);

    // Runs once all widgets exist and before the resize, so that minimumSizeHint already counts
    // the captions.
    languageChange();
    resize(QSize(724, 600).expandedTo(minimumSizeHint()));

    connect(pbPrint, &QPushButton::clicked, this, &GVCharReportPreview::printRtfPages);
    connect(pbExit, &QPushButton::clicked, this, &QDialog::close);
    connect(pbNext, &QPushButton::clicked, this, &GVCharReportPreview::nextPage);
    connect(pbPrev, &QPushButton::clicked, this, &GVCharReportPreview::prevPage);
    connect(pbFirst, &QPushButton::clicked, this, &GVCharReportPreview::firstPage);
    connect(pbLast, &QPushButton::clicked, this, &GVCharReportPreview::lastPage);
    connect(pbGoToPage, &QPushButton::clicked, this, &GVCharReportPreview::goToPage);
    connect(pbPageSettings, &QPushButton::clicked, this, &GVCharReportPreview::pageSettings);
    // Needs textEdit, whose font and wrap mode it sets.
    init();
}

void GVCharReportPreview::init()
{
    d->pages.clear();
    d->pageCount = 0;
    d->currentPage = -1;
    d->orientation = QPageLayout::Portrait;
    d->font = defaultReportsFont();
    textEdit->setFont(d->font);
    // Wrapping would break the columns of a fixed-width line; a wide line scrolls sideways
    // instead.
    textEdit->setLineWrapMode(QTextEdit::NoWrap);
    d->left = d->right = d->top = d->bottom = 10;
}

// Runs from the constructor and again on each language change, so it may only set texts, not
// create widgets or connections.
void GVCharReportPreview::languageChange()
{
    setWindowTitle(tr("Drukowanie raportu"));
    // A placeholder that lasts only while no page is current; the end of this method replaces it
    // with the real numbers.
    tlPage->setText(QStringLiteral("99(999)"));
    textLabel7->setText(tr("<b>Strona:</b>"));
    // QT_TR_NOOP only marks the strings for translation. The lookup is done by tr() in the loop,
    // so a later run picks up the new language.
    const struct { QPushButton* button; const char* text; const char* key; } buttons[] = {
        {pbFirst, QT_TR_NOOP("Pie&rwsza"), QT_TR_NOOP("Alt+R")},
        {pbPrev, QT_TR_NOOP("&Poprzednia"), QT_TR_NOOP("Alt+P")},
        {pbNext, QT_TR_NOOP("&Następna"), QT_TR_NOOP("Alt+N")},
        {pbLast, QT_TR_NOOP("&Ostatnia"), QT_TR_NOOP("Alt+O")},
        {pbGoToPage, QT_TR_NOOP("&Idź do strony:"), QT_TR_NOOP("Alt+I")},
        {pbExit, QT_TR_NOOP("&Zamknij"), QT_TR_NOOP("Alt+Z")},
        {pbPageSettings, QT_TR_NOOP("&Ustawienia"), QT_TR_NOOP("Alt+U")},
        {pbPrint, QT_TR_NOOP("&Drukuj"), QT_TR_NOOP("Alt+D")},
    };
    for (const auto& b : buttons) {
        b.button->setText(tr(b.text));
        // Has to follow setText, which overwrites the button's shortcut with the one from the
        // ampersand in the text.
        b.button->setShortcut(QKeySequence(tr(b.key)));
    }
    if (d->currentPage >= 1)
        setCurrentPage(d->currentPage);
}

void GVCharReportPreview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

int GVCharReportPreview::currentPage() const
{
    return d->currentPage;
}

QPageLayout::Orientation GVCharReportPreview::pageOrientation() const
{
    return d->orientation;
}

// Stores the page and rewrites the label, for example 3(12) for page 3 of 12. It neither checks
// the range nor draws the page, so callers must pass a valid number.
void GVCharReportPreview::setCurrentPage(int page)
{
    d->currentPage = page;
    tlPage->setText(QStringLiteral("%1(%2)").arg(page).arg(d->pageCount));
}

void GVCharReportPreview::setRtfPages(const QList<QStringList>& pages)
{
    d->pages = pages;
    // Must be set before the calls below: setCurrentPage writes it into the label and showRtfPage
    // rejects pages beyond it.
    d->pageCount = int(pages.size());
    if (d->pageCount > 0) {
        setCurrentPage(1);
        showRtfPage(1);
        sbGoToPage->setRange(1, d->pageCount);
        sbGoToPage->setValue(1);
    } else {
        // With the range 0 to 0 the box can only hold 0, a number goToPage refuses.
        sbGoToPage->setRange(0, 0);
        sbGoToPage->setValue(0);
    }
    sbGoToPage->setEnabled(d->pageCount > 0);
    pbGoToPage->setEnabled(d->pageCount > 0);
    setBoundries();
}

// Makes the page current and draws it; a number outside 1 to pageCount leaves page, label and text
// as they are. It does not refresh the navigation buttons, so a caller that moves to another page
// calls setBoundries afterwards.
void GVCharReportPreview::showRtfPage(int page)
{
    if (page < 1 || page > d->pageCount)
        return;
    setCurrentPage(page);
    textEdit->clear();
    textEdit->setFont(d->font);
    // Page 1 is index 0 in the list.
    const QStringList& lines = d->pages.at(page - 1);
    if (d->richText) {
        QString html;
        for (const QString& line : lines)
            html += QStringLiteral("<p>") + line + QStringLiteral("</p>");
        textEdit->setHtml(html);
    } else {
        // Plain text as a whole: appending line by line would let lines like "<b>" pass as markup.
        textEdit->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

// On page 1 of 3 the first two buttons are off and the last two on; on page 3 it is the reverse,
// and on page 2 all four are on.
void GVCharReportPreview::setBoundries()
{
    pbFirst->setEnabled(d->currentPage > 1);
    pbPrev->setEnabled(d->currentPage > 1);
    pbNext->setEnabled(d->currentPage < d->pageCount);
    pbLast->setEnabled(d->currentPage < d->pageCount);
}

// On the last page the number stays put and the same page is drawn again.
void GVCharReportPreview::nextPage()
{
    if (d->currentPage < d->pageCount)
        ++d->currentPage;
    showRtfPage(d->currentPage);
    setBoundries();
}

void GVCharReportPreview::prevPage()
{
    if (d->currentPage > 1)
        --d->currentPage;
    showRtfPage(d->currentPage);
    setBoundries();
}

void GVCharReportPreview::firstPage()
{
    showRtfPage(1);
    setBoundries();
}

void GVCharReportPreview::lastPage()
{
    showRtfPage(d->pageCount);
    setBoundries();
}

// The page changes only on the button click; turning the spin box alone moves nothing.
void GVCharReportPreview::goToPage()
{
    const int page = sbGoToPage->value();
    if (page < 1 || page > d->pageCount)
        return;
    showRtfPage(page);
    setBoundries();
}

// Redraws the current page at once. Without one, showRtfPage returns early and the mode applies to
// the next page shown.
void GVCharReportPreview::showPlainText()
{
    d->richText = false;
    showRtfPage(d->currentPage);
}

void GVCharReportPreview::showRichText()
{
    d->richText = true;
    showRtfPage(d->currentPage);
}

// Only remembered here; it reaches the printer in printRtfPages and does not alter the view.
void GVCharReportPreview::setPageOrientation(QPageLayout::Orientation orient)
{
    d->orientation = orient;
}

// The stored font serves both the screen and the next print run; a page already on display is
// drawn again with it.
void GVCharReportPreview::fontChanged(QFont font)
{
    d->font = font;
    textEdit->setFont(font);
    if (d->currentPage >= 1)
        showRtfPage(d->currentPage);
}

// The order is left, top, right, bottom, as in the dialog's signal. The values matter only to the
// next print run, so nothing is redrawn.
void GVCharReportPreview::marginsChanged(int l, int t, int r, int b)
{
    d->left = l;
    d->top = t;
    d->right = r;
    d->bottom = b;
}

// Opens the dialog with the present font and margins and returns without waiting; the results
// arrive later through the two connections, and only if OK is pressed.
void GVCharReportPreview::pageSettings()
{
    auto* setup = new GVPageSetup(this);
    setup->setAttribute(Qt::WA_DeleteOnClose);   // a new one on every click; do not pile them up
    setup->setModal(true);
    setup->setPageFont(d->font);
    setup->setMargins(d->left, d->top, d->right, d->bottom);
    // qOverload picks the four-int signal, since GVPageSetup also has a marginsChanged slot
    // without arguments.
    connect(setup, qOverload<int, int, int, int>(&GVPageSetup::marginsChanged), this,
            &GVCharReportPreview::marginsChanged);
    connect(setup, &GVPageSetup::fontChanged, this, &GVCharReportPreview::fontChanged);
    setup->show();
}

// Prints from the stored page list, not from the text box, so the page on display does not matter.
void GVCharReportPreview::printRtfPages()
{
    const QFont font = d->font;
    QPrinter printer(QPrinter::PrinterResolution);
    // Full page mode opens the whole sheet to painting, which is why the margins are also handed
    // to printTextPages below.
    printer.setFullPage(true);
    printer.setPageOrientation(d->orientation);
    printer.setPageMargins(QMarginsF(d->left, d->top, d->right, d->bottom), QPageLayout::Millimeter);
    // A cancelled dialog ends here, before anything is sent to the printer.
    if (!GVReportPrinter::execPrintDialog(&printer, this))
        return;
    // Starts with the whole report, for example 1 to 12; pageRange receives both ends by pointer
    // and can narrow them to the pages entered in the dialog.
    int first = 1;
    int last = d->pageCount;
    GVReportPrinter::pageRange(d->pageCount, printer.printRange() == QPrinter::PageRange, printer.fromPage(),
                               printer.toPage(), &first, &last);
    GVReportPrinter::printTextPages(&printer, d->pages, first, last, font,
                                    QMargins(d->left, d->top, d->right, d->bottom), palette());
}

// Defined here because the unique_ptr needs the complete Private type to delete it.
GVCharReportPreview::~GVCharReportPreview() = default;
