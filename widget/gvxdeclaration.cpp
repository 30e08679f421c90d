/*
 * Shows a form described by an XML file as tabs of scanned pages with entry fields on top, runs
 * the form's script when a field changes, and prints the filled pages. Loading builds one tab per
 * page element; painting walks the same elements again and finds each field's widget by name.
 * Field positions are in units of a thousandth of the page picture's width, on screen and in print
 * alike. A page's number attribute, counted from 1, picks its tab and stored image, so the numbers
 * have to follow the order of the pages in the file.
 */
#include "gvxdeclaration.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvformmanager.h"
#include "gvwidgetregistry.h"
#include "gvxcheckbox.h"
#include "gvxcurrencyedit.h"
#include "gvxdeclarationscript.h"
#include "gvxlineedit.h"
#include "gvxspinbox.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QXmlStreamReader>

#include <climits>
#include <cmath>
#include <cstdio>

GV_REGISTER_WIDGET(GVXDeclaration)

namespace {

// In pixels, not points: paintFields hands the size to setPixelSize.
constexpr int kDefaultFontSize = 30;
constexpr int kDefaultDpi = 300;

GVXDeclaration* s_current = nullptr;

// A missing, non-numeric or non-positive attribute keeps the default: a pixel size or a
// printer resolution of 0 would make the printout unusable.
int positiveOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// A description nests three levels (root, page, field). Far deeper nesting is a broken file,
// and the document tree takes more than linear time to build it.
constexpr int kMaxDepth = 256;

// Checked with the stream reader, which stops at the first element past the limit.
bool nestedTooDeep(const QByteArray& data)
{
    QXmlStreamReader xml(data);
    int depth = 0;
    // atEnd() also turns true at a syntax error, so a malformed file ends the loop as well.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root is level 1, so an element on level 257 is the first one refused.
            if (++depth > kMaxDepth)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // Other faults are the document parser's to report.
    return false;
}

// A missing or non-numeric attribute counts as 0, so "12px" gives 0 as well.
int intAttribute(const QDomElement& e, const char* name)
{
    return e.attribute(QLatin1String(name)).toInt();
}

// One "X" per cell, cells separated by blanks; blank positions show an underscore.
QString singleCharMask(int cells)
{
    if (cells <= 0)
        return QString();
    QStringList xs;
    for (int i = 0; i < cells; ++i)
        xs << QStringLiteral("X");
    // Three cells give "X X X;_". The blanks between cells are part of the field's text, which is
    // why paintFields takes them out again.
    return xs.join(QLatin1Char(' ')) + QStringLiteral(";_");
}

// QPainter cannot paint on palette or monochrome images.
void makePaintable(QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
        break;
    default:
        break;
    }
}

} // namespace

struct GVXDeclaration::Private
{
    QString fileName;
    int fontSize = kDefaultFontSize;
    // The page pictures in the order of the page elements. Loading stores them unfilled; print()
    // replaces them with filled ones unless the form is print-only.
    QList<QImage> pages;
    int dpi = kDefaultDpi;
    QStringList fieldNames;
    bool scriptEnabled = true;
    bool printOnly = false;
    QString scriptText;
    QString scriptFile;   // where scriptText came from, for the trace of its errors
    // True while a change is being handled, so that changes made by the script or by listeners do
    // not start another round.
    bool running = false;
    QPointer<GVDbField> dbField;
    double reserved = 0;
    bool readOnly = false;
    std::unique_ptr<GVXDeclarationScript> script;

    // Page pictures and the script are named relative to the folder of the declaration: for
    // /forms/a.xml the picture p1.png is read from /forms/p1.png.
    QString folder() const { return QFileInfo(fileName).path(); }
    QString pathOf(const QString& file) const { return folder() + QDir::separator() + file; }
};

GVXDeclaration::GVXDeclaration(QWidget* parent, const char* name)
    : QTabWidget(parent)
    , d(std::make_unique<Private>())
{
    Q_UNUSED(name);
    setObjectName(QStringLiteral("declaration"));
    d->running = false;
    // The engine itself starts with the first script run, so forms without a script (and the
    // form designer) never load it.
    d->script = std::make_unique<GVXDeclarationScript>(this);
    s_current = this;
}

GVXDeclaration::~GVXDeclaration()
{
    // The fields are deleted by the base class after the private record is gone.
    const QList<QWidget*> children = findChildren<QWidget*>();
    // A signal sent while a field is being deleted would otherwise reach formChanged, which reads
    // the private record.
    for (QWidget* w : children)
        QObject::disconnect(w, nullptr, this, nullptr);
    destroyJS();
    s_current = nullptr;
}

GVXDeclaration* GVXDeclaration::get()
{
    return s_current;
}

// Loads a declaration in place of the present one. If the file cannot be read, the form is left
// without pages, since the old ones go before the new file is opened.
void GVXDeclaration::setDeclaration(QString fileName, bool printOnly, double reserved)
{
    d->reserved = reserved;
    d->fileName = fileName;
    d->printOnly = printOnly;
    // A second file replaces the first: its pages, fields and script variables.
    removePages();
    destroyJS();
    d->pages.clear();
    parseDeclaration(false);
}

void GVXDeclaration::removePages()
{
    while (count() > 0) {
        // Removing a tab does not delete its widget, so the page is deleted by hand, and its
        // fields go with it. The list of names is emptied too, as it would name widgets that are
        // gone.
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
    d->fieldNames.clear();
}

// Fills doc from the file, or traces the reason and returns false. The depth is checked on the raw
// bytes first, before the document tree is built.
bool GVXDeclaration::readDocument(QDomDocument& doc) const
{
    QFile file(d->fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        GV_TRACE(QStringLiteral("Could not open declaration %1: %2").arg(d->fileName, file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    if (nestedTooDeep(data)) {
        GV_TRACE(QStringLiteral("Declaration %1 nests elements deeper than %2 levels").arg(d->fileName).arg(kMaxDepth));
        return false;
    }
    QString error;
    int line = 0;
    const bool parsed = doc.setContent(data, &error, &line);
    if (!parsed) {
        GV_TRACE(QStringLiteral("Declaration %1 is not valid XML: %2 (line %3)").arg(d->fileName, error).arg(line));
        return false;
    }
    return true;
}

// Walks the page elements in one of two ways: with paint false each becomes a new tab with its
// fields, with paint true the values of the existing fields are painted on the page images. Font
// size, resolution and script are read afresh both times.
void GVXDeclaration::parseDeclaration(bool paint)
{
    QDomDocument doc;
    if (!readDocument(doc))
        return;
    const QDomElement root = doc.documentElement();
    // The format version is read and not used.
    (void)root.attribute(QStringLiteral("version")).toDouble();
    d->fontSize = positiveOr(root.attribute(QStringLiteral("fontSize")), kDefaultFontSize);
    d->dpi = positiveOr(root.attribute(QStringLiteral("dpi")), kDefaultDpi);

    const QString scriptName = root.attribute(QStringLiteral("script"));
    if (!scriptName.isEmpty()) {
        QFile script(d->pathOf(scriptName));
        if (!script.open(QIODevice::ReadOnly)) {
            std::fprintf(stdout, "Could not open file: %s, %s\n", scriptName.toLocal8Bit().constData(),
                         script.errorString().toLocal8Bit().constData());
            std::fflush(stdout);
            // Ends the whole parse, so with a script that cannot be opened no page is built or
            // painted.
            return;
        }
        QByteArray text = script.readAll();
        // The script ends at its first zero byte; whatever follows is dropped.
        const int end = text.indexOf('\0');
        if (end >= 0)
            text.truncate(end);
        d->scriptText = QString::fromLatin1(text);
        d->scriptFile = script.fileName();
        setObjectName(QStringLiteral("declaration"));
    }

    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement page = n.toElement();
        if (page.isNull() || page.tagName() != QLatin1String("page"))
            continue;
        if (paint)
            fillPage(page);
        else
            parsePage(page);
    }
}

// Builds one tab: the picture scaled to a width of 1000 as background, and the fields on it at the
// coordinates the file gives. In print-only mode, or when the picture cannot be loaded, the fields
// stand on an empty background.
void GVXDeclaration::parsePage(QDomElement page)
{
    if (page.isNull())
        return;
    const QImage image(d->pathOf(page.attribute(QStringLiteral("file"))));

    auto* view = new QScrollArea(this);
    view->setObjectName(QStringLiteral("scroll"));
    auto* contents = new QWidget;
    auto* frame = new QFrame(contents);
    frame->setObjectName(QStringLiteral("Frame"));
    if (!d->printOnly && !image.isNull()) {
        // Width times 1000 over width, so that the width comes out as exactly 1000.
        const int w = int(image.width() * 1000.0 / image.width());
        // The height keeps the proportions: a scan of 2480 by 3508 pixels becomes 1000 by 1414.
        // paintFields goes the other way with a factor of 2.48 for the same scan.
        const int h = int(image.height() * 1000.0 / image.width());
        const QImage scaled = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        frame->setGeometry(0, 0, w, h);
        QPalette palette = frame->palette();
        palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(scaled)));
        frame->setPalette(palette);
        frame->setAutoFillBackground(true);
        contents->resize(w, h);
    }
    // Has to come before the fields are added, because addWidget asks the scroll area for its
    // contents.
    view->setWidget(contents);

    addTab(view, QStringLiteral("Strona ") + page.attribute(QStringLiteral("number")));
    setCurrentIndex(0);

    for (QDomNode n = page.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Comments and other non-element nodes are not fields.
        const QDomElement e = n.toElement();
        if (e.isNull())
            continue;
        addWidget(view, e.attribute(QStringLiteral("type"), QStringLiteral("GVXLineEdit")),
                  intAttribute(e, "xpos"), intAttribute(e, "ypos"), intAttribute(e, "width"),
                  intAttribute(e, "height"), e.attribute(QStringLiteral("name"), QStringLiteral("noname")),
                  e.attribute(QStringLiteral("subtype")), intAttribute(e, "chars"));
    }
    // Without a picture the contents still reach every field.
    const QRect used = contents->childrenRect();
    // right() and bottom() name the last pixel inside, hence the 1: a field at x 900 with width
    // 150 ends at 1049 and widens the contents to 1050. The size only ever grows here, so the
    // picture is not cut off.
    if (used.isValid())
        contents->resize(qMax(contents->width(), used.right() + 1), qMax(contents->height(), used.bottom() + 1));

    // Stored even when the picture is null, so that page number n keeps its place at index n - 1.
    d->pages.append(image);
}

// Makes one field and connects its change signal to formChanged. Input mask and number range are
// set before connecting, so setting them does not run the script.
void GVXDeclaration::addWidget(QScrollArea* view, QString type, int x, int y, int w, int h,
                               const QString& name, const QString& subtype, int chars)
{
    QWidget* contents = view ? view->widget() : nullptr;
    if (!contents)
        return;
    QWidget* field = nullptr;
    if (type == QLatin1String("GVXCurrencyEdit")) {
        auto* e = new GVXCurrencyEdit(contents);
        connect(e, &QLineEdit::textChanged, this, &GVXDeclaration::formChanged);
        field = e;
    } else if (type == QLatin1String("GVXSpinBox")) {
        auto* s = new GVXSpinBox(contents);
        // Ten or more digits do not fit an int.
        const double limit = std::pow(10.0, chars) - 1;
        // Three digits allow -999 to 999, nine still fit, and ten are capped at INT_MAX. Without
        // digits the range is just 0.
        const int bound = limit >= double(INT_MAX) ? INT_MAX : (limit > 0 ? int(limit) : 0);
        s->setRange(-bound, bound);
        connect(s, qOverload<int>(&QSpinBox::valueChanged), this, &GVXDeclaration::formChanged);
        field = s;
    } else if (type == QLatin1String("GVXCheckBox")) {
        auto* c = new GVXCheckBox(contents);
        connect(c, &QAbstractButton::toggled, this, &GVXDeclaration::formChanged);
        field = c;
    } else {
        // Any other kind is read as a line edit rather than breaking the declaration.
        if (type != QLatin1String("GVXLineEdit"))
            GV_TRACE(QStringLiteral("Unknown field type %1 of %2, made a line edit").arg(type, name));
        auto* l = new GVXLineEdit(contents);
        if (subtype == QLatin1String("single_char")) {
            l->setInputMask(singleCharMask(chars));
            l->setAlignment(Qt::AlignHCenter);
        }
        connect(l, &QLineEdit::textChanged, this, &GVXDeclaration::formChanged);
        field = l;
    }
    field->setObjectName(name);
    d->fieldNames.append(name);
    field->setGeometry(x, y, w, h);
    // The name is already in the list at this point, so the new field is reached along with the
    // earlier ones.
    if (d->readOnly)
        setDataReadOnly(true);
    // parsePage sizes the contents by childrenRect(), which leaves out hidden children, so the
    // field has to be shown by then.
    field->show();
}

// Searches all pages and returns the first match where a name occurs more than once. paintFields
// looks within one tab instead.
QWidget* GVXDeclaration::findField(const QString& name) const
{
    // An empty name would match any object.
    if (name.isEmpty())
        return nullptr;
    return findChild<QWidget*>(name);
}

// Reads a field by its UTF-8 name. An unknown name is traced and gives 0 instead of an invalid
// value, so a caller cannot tell it from a field holding 0.
QVariant GVXDeclaration::getWidgetValue(const char* name)
{
    const QString fieldName = QString::fromUtf8(name);
    QWidget* w = findField(fieldName);
    if (!w) {
        GV_TRACE(QStringLiteral("Declaration has no field %1").arg(fieldName));
        return QVariant(0);
    }
    return GVFormManager::getWidgetValue(w);
}

// The value as it is printed: text for line and currency edits, a number for spin boxes. Other
// widgets give an invalid value; paintFields reads check boxes through GVFormManager instead.
QVariant GVXDeclaration::getWidgetValue(QObject* widget)
{
    if (GVXCurrencyEdit* c = qobject_cast<GVXCurrencyEdit*>(widget))
        return QVariant(c->text());
    if (GVXLineEdit* l = qobject_cast<GVXLineEdit*>(widget))
        return QVariant(l->text());
    if (GVXSpinBox* s = qobject_cast<GVXSpinBox*>(widget))
        return QVariant(s->value());
    return QVariant();
}

// If this changes the field, its signal leads to formChanged, so a value set from outside runs the
// script, while one set during a script run does not start it again.
void GVXDeclaration::setWidgetValue(const QString& name, QVariant value)
{
    QWidget* w = findField(name);
    if (!w) {
        GV_TRACE(QStringLiteral("Declaration has no field %1").arg(name));
        return;
    }
    GVFormManager::setWidgetValue(w, value);
}

void GVXDeclaration::clearDeclaration()
{
    // Clearing a field can emit signalFormChanged and run the script, so the loop works on its own
    // copy of the names and does not depend on the list staying as it is.
    const QStringList names = d->fieldNames;
    for (const QString& name : names) {
        if (QWidget* w = findField(name))
            GVFormManager::setWidgetValue(w, QVariant(QString()));
        else
            GV_TRACE(QStringLiteral("Declaration has no field %1").arg(name));
    }
}

int GVXDeclaration::getDpi() const
{
    return d->dpi;
}

// Holds until the file is parsed again: setDeclaration, and print() outside print-only mode, take
// the resolution from the file.
void GVXDeclaration::setDpi(int dpi)
{
    d->dpi = dpi;
}

bool GVXDeclaration::getExecuteScript() const
{
    return d->scriptEnabled;
}

void GVXDeclaration::setExecuteScript(bool on)
{
    d->scriptEnabled = on;
}

// Converts the stored images on every call. After loading these are the bare pictures; after
// print() outside print-only mode they carry the values too, even if the print dialog was
// cancelled.
QList<QPixmap> GVXDeclaration::getPages() const
{
    QList<QPixmap> pixmaps;
    pixmaps.reserve(d->pages.size());
    for (const QImage& image : d->pages)
        pixmaps.append(QPixmap::fromImage(image));
    return pixmaps;
}

bool GVXDeclaration::initializeJS()
{
    const bool ok = d->script->start();
    GV_TRACE(ok ? QStringLiteral("Declaration script engine ready")
                : QStringLiteral("Declaration script engine could not be created"));
    return ok;
}

// Stops the engine; executeScript starts it again at the next change if the form has a script. The
// result is always true.
bool GVXDeclaration::destroyJS()
{
    d->script->stop();
    return true;
}

// Handles a change in any field. Listeners are told first, so the script already sees what they
// altered. A script that fills other fields triggers this slot again through their signals; those
// nested calls return at once, which keeps a script from calling itself without end.
void GVXDeclaration::formChanged()
{
    if (d->printOnly || d->running)
        return;
    d->running = true;
    emit signalFormChanged();
    executeScript();
    d->running = false;
}

void GVXDeclaration::executeScript()
{
    if (!d->scriptEnabled || d->scriptText.isEmpty())
        return;
    // The engine is started on first use and kept between runs; the complete script text is run
    // again for every change.
    if (!d->script->isStarted() && !initializeJS())
        return;
    d->script->run(d->scriptText, d->scriptFile);
}

// Paints the values of one page on its image. In print-only mode the stored image is painted in
// place; otherwise the picture is loaded afresh and appended, so the caller has to empty the page
// list first.
void GVXDeclaration::fillPage(QDomElement page)
{
    if (page.isNull())
        return;
    const int number = intAttribute(page, "number");
    QWidget* tab = number >= 1 && number <= count() ? widget(number - 1) : nullptr;
    if (!tab)
        GV_TRACE(QStringLiteral("Declaration page %1 has no tab").arg(number));

    auto paintOn = [&](QImage& image) {
        if (image.isNull())
            return;
        makePaintable(image);
        // The painter ends with this block, before the image is copied into the page list.
        QPainter painter(&image);
        if (painter.isActive() && tab)
            paintFields(painter, page, tab, image.width() * 0.001);
    };

    if (d->printOnly) {
        if (number < 1 || number > d->pages.size()) {
            GV_TRACE(QStringLiteral("Declaration page %1 has no stored image").arg(number));
            return;
        }
        paintOn(d->pages[number - 1]);
        return;
    }
    QImage image(d->pathOf(page.attribute(QStringLiteral("file"))));
    paintOn(image);
    // Appended even without a tab or a readable picture, so that later pages keep their index.
    d->pages.append(image);
}

// Draws the values of one page's fields. The factor s turns the file's coordinates into pixels of
// the picture, 2.48 for a width of 2480. The font size is not multiplied by it, as it is already
// given in picture pixels.
void GVXDeclaration::paintFields(QPainter& painter, const QDomElement& page, QWidget* tab, double s)
{
    QFont font;
    font.setPixelSize(d->fontSize > 0 ? d->fontSize : kDefaultFontSize);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();

    for (QDomNode n = page.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.isNull())
            continue;
        const QString name = e.attribute(QStringLiteral("name"), QStringLiteral("noname"));
        const int xpos = intAttribute(e, "xpos");
        const int ypos = intAttribute(e, "ypos");
        const int width = intAttribute(e, "width");
        const int height = intAttribute(e, "height");
        const QString subtype = e.attribute(QStringLiteral("subtype"));
        // Searched within this tab only, so a field of the same name on another page is not taken.
        QWidget* w = name.isEmpty() ? nullptr : tab->findChild<QWidget*>(name);
        if (!w) {
            GV_TRACE(QStringLiteral("Declaration has no field %1 to paint").arg(name));
            continue;
        }
        if (qobject_cast<GVXCurrencyEdit*>(w) || qobject_cast<GVXSpinBox*>(w)) {
            // Amounts and numbers end at the right edge of their box.
            const QString text = getWidgetValue(w).toString();
            const int tw = metrics.horizontalAdvance(text);
            // drawText starts at the left end of the baseline, so the text's width is taken off
            // the right edge: with xpos 700, width 200 and s 2.48 the edge is at 2232, and a text
            // 90 wide starts at 2142. The baseline runs through the middle of the box.
            painter.drawText(int((xpos + width) * s - tw), int((ypos + height / 2) * s), text);
        } else if (qobject_cast<GVXCheckBox*>(w)) {
            if (GVFormManager::getWidgetValue(w).toInt() != 1)
                continue;
            // A ticked box gets a cross of two diagonals. The thicker pen is undone afterwards, so
            // it does not carry over to later fields.
            painter.save();
            QPen pen = painter.pen();
            pen.setWidth(4);
            painter.setPen(pen);
            painter.drawLine(int(xpos * s), int(ypos * s), int((xpos + width) * s), int((ypos + height) * s));
            painter.drawLine(int(xpos * s), int((ypos + height) * s), int((xpos + width) * s), int(ypos * s));
            painter.restore();
        } else if (qobject_cast<GVXLineEdit*>(w)) {
            const QString text = getWidgetValue(w).toString();
            if (subtype == QLatin1String("single_char")) {
                const int cells = intAttribute(e, "chars");
                if (cells <= 0) {
                    GV_TRACE(QStringLiteral("Declaration field %1 has no cells").arg(name));
                    continue;
                }
                // Whole units only: a width of 100 with 3 cells gives 33 each, and the one left
                // over stays free at the right.
                const int cell = width / cells;
                // Takes out the blanks the input mask puts between cells, so "1 2 3" becomes "123"
                // with one character per cell.
                const QString chars = QString(text).remove(QLatin1Char(' '));
                const QFontMetrics own(w->font());
                int cellX = xpos;
                // Characters beyond the last cell are not painted.
                for (int i = 0; i < cells && i < chars.size(); ++i, cellX += cell) {
                    const QString c(chars.at(i));
                    const int cw = own.horizontalAdvance(c);
                    painter.drawText(int((cellX + (cell - cw) * 2.0 / 3.0) * s),
                                     int((ypos + height * 2.0 / 3.0) * s), c);
                }
            } else {
                // The baseline lies 10/13 of the way down the box, so 20 units below the top for a
                // height of 26.
                painter.drawText(int(xpos * s), int((ypos + height * 10.0 / 13.0) * s), text);
            }
        }
    }
}

void GVXDeclaration::fillPageFromVTable(QDomElement page)
{
    Q_UNUSED(page);
}

// Refills the stored pages, asks for a printer and prints. The printout itself does not use the
// stored pages: printPages loads the pictures again and draws the values as text.
void GVXDeclaration::print()
{
    // In print-only mode the stored pages are the owner's filled images; they stay as they are.
    if (!d->printOnly) {
        d->pages.clear();
        parseDeclaration(true);
    }
    QPrinter printer(QPrinter::HighResolution);
    // Puts the origin at the corner of the paper instead of its printable area, so a scan of the
    // whole sheet lines up with the sheet.
    printer.setFullPage(true);
    printer.setResolution(d->dpi);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printPages(&printer);
}

// Prints every page element of the file with the present field values. Returns false for a null
// printer, an unreadable declaration or a printer that cannot be painted on. A missing picture
// does not count as a failure.
bool GVXDeclaration::printPages(QPrinter* printer)
{
    if (!printer)
        return false;
    QDomDocument doc;
    if (!readDocument(doc))
        return false;
    QPainter painter;
    if (!painter.begin(printer)) {
        GV_TRACE(QStringLiteral("Cannot paint on the printer"));
        return false;
    }
    // One image pixel is one printer dot at the declaration's resolution, so a page scanned at
    // that resolution prints at the size of its paper even where the printer chose another.
    const double k = d->dpi > 0 ? printer->resolution() / double(d->dpi) : 1.0;
    bool first = true;
    const QDomElement root = doc.documentElement();
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement page = n.toElement();
        if (page.isNull() || page.tagName() != QLatin1String("page"))
            continue;
        // The printer starts out with an open page, so a new one is needed only between pages. It
        // comes before the picture is checked, so a page without a picture is left blank and not
        // skipped.
        if (!first)
            printer->newPage();
        first = false;
        const QImage image(d->pathOf(page.attribute(QStringLiteral("file"))));
        if (image.isNull())
            continue;
        const int number = intAttribute(page, "number");
        QWidget* tab = number >= 1 && number <= count() ? widget(number - 1) : nullptr;
        // Saved and restored for each page, because scale() multiplies what is already set: with k
        // at 2 the second page would otherwise come out at 4.
        painter.save();
        painter.scale(k, k);
        painter.drawImage(0, 0, image);
        // The values go on as text over the picture, sharp at any resolution.
        if (tab)
            paintFields(painter, page, tab, image.width() * 0.001);
        painter.restore();
    }
    painter.end();
    return true;
}

// Binds the form to a database field and makes app the current window, even when f is null.
// setDataField does the same without touching the window.
void GVXDeclaration::setDbField(GVDbField* f, GVAppWindow* app)
{
    d->dbField = f;
    if (f)
        f->setWidget(this);
    GVAppWindow::set(app);
}

void GVXDeclaration::dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog)
{
    Q_UNUSED(val);
    Q_UNUSED(name);
    Q_UNUSED(dialog);
}

// The form as a whole carries no value: this is always invalid, and setDataValue and
// dbFieldValueChanged ignore what they are given. The values live in the separate fields.
QVariant GVXDeclaration::dataValue() const
{
    return QVariant();
}

void GVXDeclaration::setDataValue(const QVariant& value)
{
    Q_UNUSED(value);
}

void GVXDeclaration::setDataField(GVDbField* field)
{
    d->dbField = field;
    if (field)
        field->setWidget(this);
}

GVDbField* GVXDeclaration::dataField() const
{
    return d->dbField;
}

void GVXDeclaration::setDataReadOnly(bool readOnly)
{
    // Remembered so that addWidget can apply it to fields made later, for instance by the next
    // setDeclaration.
    d->readOnly = readOnly;
    for (const QString& name : std::as_const(d->fieldNames)) {
        QWidget* w = findField(name);
        if (!w)
            continue;
        // A field's own data interface comes first. Plain line edits and spin boxes are made
        // read-only, which still lets their text be selected, and anything else is disabled.
        if (GVDataItem* item = gvDataItem(w))
            item->setDataReadOnly(readOnly);
        else if (QLineEdit* l = qobject_cast<QLineEdit*>(w))
            l->setReadOnly(readOnly);
        else if (QAbstractSpinBox* s = qobject_cast<QAbstractSpinBox*>(w))
            s->setReadOnly(readOnly);
        else
            w->setEnabled(!readOnly);
    }
}

bool GVXDeclaration::isDataReadOnly() const
{
    return d->readOnly;
}
