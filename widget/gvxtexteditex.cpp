/*
 * Wraps a plain-text editor and a find pane in one widget, and passes the form's data calls
 * (value, field, read-only state) to the inner editor, so no second copy of the text or the
 * binding is held here. Shortcuts and pane buttons land in small slots that switch the pane
 * through setPaneMode or run find(). A search takes its word and both options from the pane's
 * controls at the moment of the call and starts from the editor's text cursor. Closing the pane
 * only hides it, so the last word and options are still there at the next opening.
 */
#include "gvxtexteditex.h"

#include "gvappwindow.h"
#include "gvwidgetregistry.h"
#include "gvxtextedit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>

GV_REGISTER_WIDGET(GVXTextEditEx)

namespace {
enum class Glyph { Cross, Down, Up };

// The pane's 10 x 10 button pictures, drawn here so the widget needs no image files.
QIcon glyphIcon(Glyph g)
{
    QPixmap pm(10, 10);
    // Transparent ground lets the button's own background show round the shape.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // At this size smoothing would blur the one-pixel lines, so hard edges are kept.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    switch (g) {
    case Glyph::Cross:
        // Two diagonals, then the same two shifted by one pixel, which makes the strokes of the
        // cross thicker.
        p.drawLine(1, 1, 8, 8);
        p.drawLine(1, 8, 8, 1);
        p.drawLine(2, 1, 8, 7);
        p.drawLine(1, 7, 7, 1);
        break;
    case Glyph::Down:
        // Pixel rows count downwards: the flat side lies at row 2 and the tip at row 7, so the
        // triangle points down. The Up case mirrors it.
        p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(8, 2), QPoint(4, 7)}));
        break;
    case Glyph::Up:
        p.drawPolygon(QPolygon({QPoint(1, 7), QPoint(8, 7), QPoint(4, 2)}));
        break;
    }
    return QIcon(pm);
}

// Without a focus policy the button leaves the keyboard focus where it is when clicked, so the
// user can step through matches and go on typing in the find field.
QPushButton* paneButton(QWidget* parent, Glyph g)
{
    auto* b = new QPushButton(parent);
    b->setFixedSize(20, 20);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    b->setIcon(glyphIcon(g));
    b->setIconSize(QSize(10, 10));
    return b;
}
} // namespace

// Plain pointers to child widgets. Qt's parent chain owns and deletes them, so this struct must
// not.
struct GVXTextEditEx::Private
{
    GVXTextEdit* textEdit = nullptr;
    QFrame* findPane = nullptr;
    QLineEdit* findEdit = nullptr;
    QCheckBox* caseCheck = nullptr;
    QCheckBox* wholeWordsCheck = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* previousButton = nullptr;
};

GVXTextEditEx::GVXTextEditEx(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), d(std::make_unique<Private>())
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("GVXTextEditEx"));

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // One sunken frame surrounds both the editor and the find pane, so they look like a single
    // control; their own frames are switched off for that reason.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame4"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    outer->addWidget(frame, 0, 0);
    auto* frameLayout = new QGridLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->setSpacing(2);

    d->textEdit = new GVXTextEdit(frame, "textEdit");
    d->textEdit->setFrameShape(QFrame::NoFrame);
    d->textEdit->setFrameShadow(QFrame::Plain);
    d->textEdit->setLineWidth(2);
    d->textEdit->setToolTip(QStringLiteral("Ctrl+F : Wyszukaj, Shift + Ctrl + F : Zamień"));
    frameLayout->addWidget(d->textEdit, 0, 0);

    d->findPane = new QFrame(frame);
    d->findPane->setObjectName(QStringLiteral("frame7"));
    d->findPane->setFrameShape(QFrame::NoFrame);
    d->findPane->setFrameShadow(QFrame::Plain);
    d->findPane->setLineWidth(0);
    frameLayout->addWidget(d->findPane, 1, 0);
    auto* pane = new QGridLayout(d->findPane);
    pane->setContentsMargins(5, 5, 5, 5);
    pane->setSpacing(6);

    QPushButton* closeButton = paneButton(d->findPane, Glyph::Cross);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    d->findEdit = new QLineEdit(d->findPane);
    d->findEdit->setObjectName(QStringLiteral("findEdit"));
    d->findEdit->setFrame(false);
    d->nextButton = paneButton(d->findPane, Glyph::Down);
    d->nextButton->setObjectName(QStringLiteral("nextButton"));
    d->previousButton = paneButton(d->findPane, Glyph::Up);
    d->previousButton->setObjectName(QStringLiteral("previousButton"));
    d->caseCheck = new QCheckBox(QStringLiteral("Wielkość liter"), d->findPane);
    d->caseCheck->setObjectName(QStringLiteral("caseCheck"));
    d->wholeWordsCheck = new QCheckBox(QStringLiteral("Całe słowa"), d->findPane);
    d->wholeWordsCheck->setObjectName(QStringLiteral("wholeWordsCheck"));
    pane->addWidget(closeButton, 0, 0);
    pane->addWidget(d->findEdit, 0, 1);
    pane->addWidget(d->nextButton, 0, 2);
    pane->addWidget(new QLabel(QStringLiteral("Następny"), d->findPane), 0, 3);
    pane->addWidget(d->previousButton, 0, 4);
    pane->addWidget(new QLabel(QStringLiteral("Poprzedni"), d->findPane), 0, 5);
    pane->addWidget(d->caseCheck, 0, 6);
    pane->addWidget(d->wholeWordsCheck, 0, 7);
    // An explicitly hidden child stays hidden when its parent is shown, so the form opens with the
    // editor alone.
    d->findPane->hide();

    // Starts at 559 x 332, or larger in either direction if the layout needs more.
    resize(QSize(559, 332).expandedTo(minimumSizeHint()));
    // The order is chained pair by pair: editor, search word, letter case, whole words. The pane's
    // buttons are left out because they take no focus.
    setTabOrder(d->textEdit, d->findEdit);
    setTabOrder(d->findEdit, d->caseCheck);
    setTabOrder(d->caseCheck, d->wholeWordsCheck);

    auto* findKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    // The key works only while the focus is in this widget or one of its children. With a
    // window-wide shortcut, two such editors in one window would both claim Ctrl+F and neither
    // would simply open.
    findKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findKey, &QShortcut::activated, this, &GVXTextEditEx::onFindMode);
    auto* replaceKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), this);
    replaceKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(replaceKey, &QShortcut::activated, this, &GVXTextEditEx::onReplaceMode);
    connect(closeButton, &QPushButton::clicked, this, &GVXTextEditEx::onXClicked);
    connect(d->findEdit, &QLineEdit::returnPressed, this, &GVXTextEditEx::onFindReturnPressed);
    connect(d->nextButton, &QPushButton::clicked, this, &GVXTextEditEx::onFindReturnPressed);
    connect(d->previousButton, &QPushButton::clicked, this, &GVXTextEditEx::onUpClicked);
}

GVXTextEditEx::~GVXTextEditEx() = default;

GVXTextEdit* GVXTextEditEx::getTextEdit() const
{
    return d->textEdit;
}

// Opening and closing the pane also moves the keyboard focus, so that it never stays in a field
// that has just been hidden.
void GVXTextEditEx::setPaneMode(GVXTextEditEx::PanemMode mode)
{
    switch (mode) {
    case PaneHidden:
        d->findPane->hide();
        d->textEdit->setFocus();
        break;
    case PaneFind:
        // With the old word selected, typing replaces it and Enter repeats it.
        d->findEdit->selectAll();
        d->findPane->show();
        // Comes after show(), since a hidden widget cannot hold the keyboard focus.
        d->findEdit->setFocus();
        break;
    default:
        break;
    }
}

// On success the match is selected in the editor, and the next call goes on from there. An empty
// word or no match at all returns false and leaves cursor and selection as they were. Example: in
// "abc abc" with the second "abc" selected, a forward search fails at first, restarts at position
// 0 and selects the first "abc".
bool GVXTextEditEx::find(bool forward)
{
    const QString text = d->findEdit->text();
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (d->caseCheck->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (d->wholeWordsCheck->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (!forward)
        flags |= QTextDocument::FindBackward;
    if (d->textEdit->find(text, flags))
        return true;
    // Nothing more in this direction: go round once from the other end of the text.
    const QTextCursor kept = d->textEdit->textCursor();
    // The editor searches from its own cursor, so a fresh one without a selection is placed at the
    // far end before the second try.
    QTextCursor c(d->textEdit->document());
    c.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
    d->textEdit->setTextCursor(c);
    if (d->textEdit->find(text, flags))
        return true;
    // The second try moved the cursor, so the user's place and selection are put back.
    d->textEdit->setTextCursor(kept);
    return false;
}

bool GVXTextEditEx::getCaseSensitive() const
{
    return d->caseCheck->isChecked();
}

void GVXTextEditEx::setCaseSensitive(bool on)
{
    d->caseCheck->setChecked(on);
}

bool GVXTextEditEx::getWholeWords() const
{
    return d->wholeWordsCheck->isChecked();
}

void GVXTextEditEx::setWholeWords(bool on)
{
    d->wholeWordsCheck->setChecked(on);
}

void GVXTextEditEx::setDbField(GVDbField*, GVAppWindow*)
{
}

void GVXTextEditEx::onXClicked()
{
    setPaneMode(PaneHidden);
}

void GVXTextEditEx::onFindMode()
{
    setPaneMode(PaneFind);
}

void GVXTextEditEx::onReplaceMode()
{
    setPaneMode(PaneReplace);
}

void GVXTextEditEx::onFindReturnPressed()
{
    find(true);
    // Selected again so that the next word typed replaces this one, whether or not a match was
    // found.
    d->findEdit->selectAll();
}

void GVXTextEditEx::onUpClicked()
{
    find(false);
    d->findEdit->selectAll();
}

QVariant GVXTextEditEx::dataValue() const
{
    return QVariant(d->textEdit->text());
}

// A null value converts to an empty text.
void GVXTextEditEx::setDataValue(const QVariant& value)
{
    d->textEdit->setText(value.toString());
}

void GVXTextEditEx::setDataField(GVDbField* field)
{
    d->textEdit->setDbField(field, GVAppWindow::get());
}

GVDbField* GVXTextEditEx::dataField() const
{
    return d->textEdit->dbField();
}

// Only the editor is locked; the find pane goes on working in read-only text.
void GVXTextEditEx::setDataReadOnly(bool readOnly)
{
    d->textEdit->setReadOnly(readOnly);
}

bool GVXTextEditEx::isDataReadOnly() const
{
    return d->textEdit->isReadOnly();
}
