/*
 * Lets the user edit four margins and a font, and hands them back by signal when OK is pressed.
 * The caller presets the values with setPageFont and setMargins, then listens to fontChanged and
 * the four-int marginsChanged. Two flags record what was altered, and ok() emits a signal only for
 * a flag that is set. Cancel simply closes, so the edits are dropped and the caller hears nothing.
 */
#include "gvpagesetup.h"

#include "gvreport.h"

#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

struct GVPageSetup::Private
{
    int left = 10;
    QFont font;
    int top = 10;
    int right = 10;
    int bottom = 10;
};

GVPageSetup::GVPageSetup(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(std::make_unique<Private>())
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("GVPageSetup"));
    setModal(modal);
    setSizeGripEnabled(true);

    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("GVPageSetupLayout"));

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    auto* marginsLayout = new QGridLayout(groupBox1);
    auto makeLabel = [this](const char* objectName) {
        auto* l = new QLabel(groupBox1);
        l->setObjectName(QLatin1String(objectName));
        return l;
    };
    // Each margin is limited to 0 to 99 and starts at 10, the same value init() sets.
    auto makeSpin = [this](const char* objectName) {
        auto* s = new QSpinBox(groupBox1);
        s->setObjectName(QLatin1String(objectName));
        s->setRange(0, 99);
        s->setValue(10);
        return s;
    };
    textLabel1 = makeLabel("textLabel1");
    textLabel1_2 = makeLabel("textLabel1_2");
    textLabel1_3 = makeLabel("textLabel1_3");
    textLabel1_4 = makeLabel("textLabel1_4");
    sbLeftMargin = makeSpin("sbLeftMargin");
    sbRightMargin = makeSpin("sbRightMargin");
    sbTopMargin = makeSpin("sbTopMargin");
    sbBottomMargin = makeSpin("sbBottomMargin");
    marginsLayout->addWidget(textLabel1, 0, 0);
    marginsLayout->addWidget(sbLeftMargin, 0, 1);
    marginsLayout->addWidget(textLabel1_2, 1, 0);
    marginsLayout->addWidget(sbRightMargin, 1, 1);
    marginsLayout->addWidget(textLabel1_3, 2, 0);
    marginsLayout->addWidget(sbTopMargin, 2, 1);
    marginsLayout->addWidget(textLabel1_4, 3, 0);
    marginsLayout->addWidget(sbBottomMargin, 3, 1);
    layout->addWidget(groupBox1, 0, 0, 2, 1);

    groupBox25 = new QGroupBox(this);
    groupBox25->setObjectName(QStringLiteral("groupBox25"));
    auto* fontLayout = new QGridLayout(groupBox25);
    leFontTest = new QLineEdit(groupBox25);
    leFontTest->setObjectName(QStringLiteral("leFontTest"));
    pbFontSettings = new QPushButton(groupBox25);
    pbFontSettings->setObjectName(QStringLiteral("pbFontSettings"));
    fontLayout->addWidget(leFontTest, 0, 0);
    fontLayout->addWidget(pbFontSettings, 1, 0);
    layout->addWidget(groupBox25, 0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("Layout1"));
    buttons->addStretch();
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons, 1, 1);

    // Needs the labels, boxes and buttons made above, and precedes the resize so that the size
    // hint counts their texts.
    languageChange();
    resize(QSize(465, 206).expandedTo(minimumSizeHint()));

    connect(buttonOk, &QPushButton::clicked, this, &GVPageSetup::ok);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(pbFontSettings, &QPushButton::clicked, this, &GVPageSetup::reportsFont);
    // The slot without arguments ignores the new value and only marks the margins as changed; ok()
    // reads the boxes later.
    for (QSpinBox* s : {sbLeftMargin, sbRightMargin, sbTopMargin, sbBottomMargin})
        connect(s, &QSpinBox::valueChanged, this, qOverload<>(&GVPageSetup::marginsChanged));
    init();
}

// Sets the defaults and clears both flags; it runs at the end of the constructor, when the spin
// boxes are already connected.
void GVPageSetup::init()
{
    d->font = defaultReportsFont();
    fontWasChanged = false;
    marginsWereChanged = false;
    // The boxes already hold 10, and QSpinBox signals only a real change, so marginsWereChanged
    // stays false here.
    setMargins(10, 10, 10, 10);
    leFontTest->setFont(d->font);
}

void GVPageSetup::languageChange()
{
    setWindowTitle(tr("Ustawienia strony"));
    groupBox1->setTitle(tr("Marginesy"));
    textLabel1->setText(tr("Lewy:"));
    textLabel1_2->setText(tr("Prawy:"));
    textLabel1_3->setText(tr("Górny:"));
    textLabel1_4->setText(tr("Dolny:"));
    groupBox25->setTitle(tr("Czcionka"));
    leFontTest->setText(tr("ĄŚŻŹĆĘŁŃąśżźćęń 12345"));
    pbFontSettings->setText(tr("&Zmień czcionkę"));
    // Must come after setText, which would overwrite the shortcut with the one from the caption's
    // ampersand.
    pbFontSettings->setShortcut(QKeySequence(tr("Alt+Z")));
    buttonOk->setText(tr("Ok"));
    buttonCancel->setText(tr("&Anuluj"));
    buttonCancel->setShortcut(QKeySequence(tr("Alt+A")));
}

// Retranslates the open dialog when the application's language changes, then lets QDialog handle
// the event as well.
void GVPageSetup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

void GVPageSetup::reportsFont()
{
    bool accepted = false;
    // Blocks until the font dialog closes, starting from the present font; a cancel leaves font
    // and flag untouched.
    const QFont chosen = QFontDialog::getFont(&accepted, d->font, this);
    if (!accepted)
        return;
    setPageFont(chosen);
    // Set here and not in setPageFont, so a font preset by the caller does not count as a change.
    fontWasChanged = true;
}

// Keeps the font and shows it on the sample text; ok() emits this stored copy.
void GVPageSetup::setPageFont(const QFont& font)
{
    d->font = font;
    leFontTest->setFont(font);
}

void GVPageSetup::marginsChanged()
{
    marginsWereChanged = true;
}

// The order is left, top, right, bottom. A spin box whose value really changes fires valueChanged,
// so presetting 20 over 10 also sets marginsWereChanged. Values outside 0 to 99 are clamped by the
// boxes, and ok() reports what the boxes hold.
void GVPageSetup::setMargins(int l, int t, int r, int b)
{
    d->left = l;
    d->top = t;
    d->right = r;
    d->bottom = b;
    sbLeftMargin->setValue(l);
    sbTopMargin->setValue(t);
    sbRightMargin->setValue(r);
    sbBottomMargin->setValue(b);
}

// Sends font and margins independently of each other: if only the font was altered, only
// fontChanged goes out. Both signals are emitted before the dialog closes.
void GVPageSetup::ok()
{
    if (fontWasChanged)
        emit fontChanged(d->font);
    if (marginsWereChanged)
        emit marginsChanged(sbLeftMargin->value(), sbTopMargin->value(), sbRightMargin->value(),
                            sbBottomMargin->value());
    close();
}

// Placed where Private is complete, as the unique_ptr must be able to delete it.
GVPageSetup::~GVPageSetup() = default;
