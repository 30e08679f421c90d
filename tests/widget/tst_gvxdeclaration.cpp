/*
 * Builds small XML declarations with page images and scripts in a temporary folder, loads them
 * into GVXDeclaration and checks what comes out: tabs, field widgets, values, script results,
 * debug traces, painted pixels and PDF text. Tests write their input with makeDeclaration(), or by
 * hand where the description is to be broken, then load it with setDeclaration() and edit fields
 * by key press or by name. A script runs inside the edit that triggers it, so results are compared
 * right after the edit with no event loop in between. The tests share a folder counter, the script
 * time limit and the current declaration returned by GVXDeclaration::get(). They therefore have to
 * destroy their declarations and reset the limit before the next test starts.
 */
#include "gvtestenv.h"
#include "gvuiloader.h"
#include "gvwidgetregistry.h"
#include "gvxcheckbox.h"
#include "gvxcurrencyedit.h"
#include "gvxdeclaration.h"
#include "gvxdeclarationscript.h"
#include "gvxlineedit.h"
#include "gvxspinbox.h"

#include <QDir>
#include <QFrame>
#include <QLoggingCategory>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's run-time library, whose headers GCC does not install.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// One declaration in its own folder: the description, an optional script and white page images.
struct Fixture {
    // Holds page1.png, page2.png and so on, calc.js if there is a script, and declaration.xml;
    // tests may put their own output here too.
    QString folder;
    // Full path of the description, in the form setDeclaration() takes.
    QString file;
};

// Counted up before each use, by makeDeclaration() and by brokenDescriptions(), so a fixture never
// finds files of an earlier one: decl1, decl2, then perhaps broken3.
int s_fixtures = 0;

// The body must refer to as many images as there are sizes in pages, because the n-th size becomes
// pageN.png, the name page() writes into its file attribute. Both files are closed by their
// destructors, so the fixture is complete on disk when it is returned.
Fixture makeDeclaration(const QString& body, const QString& rootAttributes = QString(),
                        const QString& script = QString(), const QList<QSize>& pages = {QSize(2480, 700)})
{
    Fixture f;
    f.folder = GVTestEnv::tempPath() + QStringLiteral("/decl%1").arg(++s_fixtures);
    QDir().mkpath(f.folder);
    // Image names count from 1 like the page numbers: pages.at(0) is saved as page1.png.
    for (int i = 0; i < pages.size(); ++i) {
        QImage image(pages.at(i), QImage::Format_RGB32);
        image.fill(Qt::white);
        image.save(f.folder + QStringLiteral("/page%1.png").arg(i + 1));
    }
    QString attributes = rootAttributes;
    // The test is for null, not for empty: the default argument gives a declaration without a
    // script attribute, while an empty literal would still write an empty calc.js and refer to it.
    if (!script.isNull()) {
        QFile js(f.folder + QStringLiteral("/calc.js"));
        js.open(QIODevice::WriteOnly);
        // Scripts have to stay within Latin-1, since toLatin1() cannot keep other characters. The
        // description below is written as UTF-8.
        js.write(script.toLatin1());
        // The leading space separates this from attributes the caller passed. The script is named
        // relative to the folder, and the traces expected in brokenScriptsAreReported() contain
        // this file name.
        attributes += QStringLiteral(" script=\"calc.js\"");
    }
    f.file = f.folder + QStringLiteral("/declaration.xml");
    QFile xml(f.file);
    xml.open(QIODevice::WriteOnly);
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // inside the attributes would not be taken for a place marker.
    xml.write(QStringLiteral("<declaration version=\"1\" %1>\n%2\n</declaration>\n").arg(attributes, body).toUtf8());
    return f;
}

QString page(int number, const QString& fields)
{
    // The first arg() replaces both occurrences of %1, so page(2, ...) gives number="2" and
    // file="page2.png". The fields go in last, so their text is not searched for markers.
    return QStringLiteral("<page number=\"%1\" file=\"page%1.png\">%2</page>").arg(number).arg(fields);
}

// Position and size are in page units, of which a page is 1000 wide. The extra text is inserted as
// raw attributes, and nothing is escaped, so names and extras must already be valid XML.
QString field(const QString& type, const QString& name, int x = 10, int y = 10, int w = 100, int h = 20,
              const QString& extra = QString())
{
    // An empty type leaves the attribute out altogether instead of writing type="", which is what
    // the "no type" row needs.
    QString typeAttr = type.isEmpty() ? QString() : QStringLiteral(" type=\"%1\"").arg(type);
    // Each single arg() fills the lowest marker still left, so the calls must stay in the order x,
    // y, w, h, extra.
    return QStringLiteral("<field%1 name=\"%2\" xpos=\"%3\" ypos=\"%4\" width=\"%5\" height=\"%6\" %7/>")
        .arg(typeAttr, name)
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(extra);
}

template <class W>
W* fieldOf(GVXDeclaration& decl, const char* name)
{
    // Fields carry their name as object name. The result is null if the name is unknown or the
    // widget is of another class, which lets a test check that a field is absent; the others use
    // the pointer at once.
    return decl.findChild<W*>(QLatin1String(name));
}

// Dark pixels of an image inside a rectangle.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // Clipping keeps pixel() inside the image; a null image or an area outside it gives an empty
    // rectangle and a count of 0. QRect's bottom() and right() are the last row and column
    // themselves, hence the <= in the loops.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

// Returns a column of the whole image, not one relative to the area. Without a dark pixel it stays
// at -1, which fails a lower bound in the caller's check.
int rightmostDark(const QImage& image, const QRect& area)
{
    int right = -1;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                right = qMax(right, x);
    return right;
}

// Counterpart of rightmostDark(): with no dark pixel it stays at INT_MAX, so the caller's upper
// bound fails.
int leftmostDark(const QImage& image, const QRect& area)
{
    int left = INT_MAX;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                left = qMin(left, x);
    return left;
}

// What the code under test writes to standard output, without the test log.
QString captureStdout(const std::function<void()>& action)
{
    QTemporaryFile file;
    if (!file.open())
        return QString();
    // Text still in the stdio buffer belongs to the time before the action; unflushed, it would
    // end up in the captured file.
    std::fflush(stdout);
    // The redirection works on the descriptor, so it catches output however the action writes it.
    // The duplicate keeps the real standard output reachable meanwhile.
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    action();
    // This must come before the descriptor is restored, or output the action left in the buffer
    // would go to the log and be missed in the result.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    // dup2() leaves the duplicate open, so without this each call would use up one more
    // descriptor.
    close(saved);
    // The redirected descriptor shares its file position with this file, so the position stands
    // behind the text just written.
    file.seek(0);
    // The test log shares standard output.
    QString out;
    // Blank lines are dropped and each kept line gets its newline back, so expected texts must end
    // in a newline even if the last line was written without one.
    for (const QString& line : QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.contains(QRegularExpression(QStringLiteral("^(QDEBUG|QINFO|QWARN|QSYSTEM) "))))
            out += line + QLatin1Char('\n');
    }
    return out;
}

// Returns only standard output; the exit code and error output are not looked at. A program that
// cannot be started gives an empty string, which the callers' content checks then reject.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Gives the program an end of file on its standard input, so it cannot sit waiting for data
    // while the next line waits without a time limit.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Needs fields A, B and C. widgetValue() hands over numbers even for line edits, so + adds instead
// of joining texts: "7" and an empty B give 7.
const char* const kSum = "setValue('C', widgetValue('A') + widgetValue('B'));";

// Keeps the time limit out of the way of a memory stop: on a busy machine a script may fill its
// 64 MB slower than the usual limit allows, and the stop under test would then never come.
class TimeLimitRaised
{
public:
    // The limit is set on the class, not on one declaration, so it holds for all scripts while
    // this object lives. The "endless loop" rows expect the usual limit of 2000 ms and must run
    // without it.
    TimeLimitRaised() { GVXDeclarationScript::setTimeLimit(120000); }
    // Runs on early exit too: a failing QCOMPARE returns from the test function, and the raised
    // limit must not reach the tests after it.
    ~TimeLimitRaised() { GVXDeclarationScript::setTimeLimit(0); }
    TimeLimitRaised(const TimeLimitRaised&) = delete;
    TimeLimitRaised& operator=(const TimeLimitRaised&) = delete;
};
} // namespace

// Qt Test calls initTestCase() first and then the other slots in the order declared here; a slot
// ending in _data supplies the rows for the test of the same name. New tests must leave no
// declaration alive, because currentDeclaration() begins by requiring that there is none.
class tst_GVXDeclaration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void pagesBecomeTabs();
    void fieldKinds_data();
    void fieldKinds();
    void rootAttributes_data();
    void rootAttributes();
    void brokenDescriptions_data();
    void brokenDescriptions();
    void secondDescriptionReplacesFirst();
    void valuesByName();
    void currentDeclaration();

    void computedFieldFollowsEdits();
    void scriptSeesFieldValues_data();
    void scriptSeesFieldValues();
    void notANumberBecomesZero();
    void scriptSwitchedOff();
    void promiseScriptsRun_data();
    void promiseScriptsRun();
    void brokenScriptsAreReported_data();
    void brokenScriptsAreReported();
    void declarationsKeepTheirGlobals();
    void runStartedInsideAnotherRun();
    void jobsWaitForTheOuterRun();
    void memoryOfAStoppedRunIsFreed();

    void paintsValuesOntoPages();
    void printOnlyPaintsStoredPages();
    void printsToPdf();
    void loadedFromForm();
};

// The traces must really reach Qt's message handler: ignoreMessage(), used by the script tests,
// fails a test whose expected message never arrives.
void tst_GVXDeclaration::initTestCase()
{
    // Script errors are developer traces; the tests look for them.
    QLoggingCategory::setFilterRules(QStringLiteral("gv.widget.debug=true"));
}

void tst_GVXDeclaration::pagesBecomeTabs()
{
    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "middle", 500, 40)) + page(2, QString()), QString(),
                                      QString(), {QSize(2480, 700), QSize(2480, 700)});
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    QCOMPARE(decl.count(), 2);
    QCOMPARE(decl.tabText(0), QStringLiteral("Strona 1"));
    QCOMPARE(decl.tabText(1), QStringLiteral("Strona 2"));
    QCOMPARE(decl.currentIndex(), 0);
    // The stored pictures keep the full size of the image files; only the display is scaled to
    // 1000 units.
    const QList<QPixmap> pages = decl.getPages();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).size(), QSize(2480, 700));

    // The page is shown 1000 units wide; a field at 500 sits in its middle.
    auto* scroll = qobject_cast<QScrollArea*>(decl.widget(0));
    QVERIFY(scroll);
    QCOMPARE(scroll->objectName(), QStringLiteral("scroll"));
    auto* frame = scroll->findChild<QFrame*>(QStringLiteral("Frame"));
    QVERIFY(frame);
    // The height follows the picture's proportions: 700 * 1000 / 2480 = 282.26, cut to 282.
    QCOMPARE(frame->geometry(), QRect(0, 0, 1000, 282));
    QCOMPARE(scroll->widget()->size(), QSize(1000, 282));
    QWidget* middle = fieldOf<GVXLineEdit>(decl, "middle");
    QVERIFY(middle);
    QCOMPARE(middle->geometry(), QRect(500, 40, 100, 20));
    // The field lies on the scroll area's content widget, so it scrolls with the page and its
    // geometry can be compared directly with the numbers in the description.
    QCOMPARE(middle->parentWidget(), scroll->widget());
}

// The check column is a small code read by fieldKinds(): "range N" for a spin box running from -N
// to N, "mask M" for a line edit with input mask M, or empty for nothing more to check.
void tst_GVXDeclaration::fieldKinds_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("check");  // what else the field must show

    QTest::newRow("amount") << field("GVXCurrencyEdit", "p10") << "p10" << "GVXCurrencyEdit" << "";
    QTest::newRow("check box") << field("GVXCheckBox", "k1") << "k1" << "GVXCheckBox" << "";
    QTest::newRow("spin 3 digits") << field("GVXSpinBox", "year", 10, 10, 60, 20, "chars=\"3\"") << "year"
                                   << "GVXSpinBox" << "range 999";
    // Without a chars attribute the spin box has no digits, so its range is 0 to 0 and it can hold
    // no other value. Tests that store a number in a spin box therefore pass chars.
    QTest::newRow("spin no digits") << field("GVXSpinBox", "zero") << "zero" << "GVXSpinBox" << "range 0";
    // Twelve nines do not fit into an int, so the bound has to stop at INT_MAX instead of
    // overflowing.
    QTest::newRow("spin 12 digits") << field("GVXSpinBox", "big", 10, 10, 60, 20, "chars=\"12\"") << "big"
                                    << "GVXSpinBox" << "range max";
    QTest::newRow("line edit") << field("GVXLineEdit", "note") << "note" << "GVXLineEdit" << "";
    // A field without a type, like one of unknown type in the next row, becomes a line edit, so it
    // is not lost from the form.
    QTest::newRow("no type") << field("", "plain") << "plain" << "GVXLineEdit" << "";
    QTest::newRow("unknown type") << field("GVXMagic", "odd") << "odd" << "GVXLineEdit" << "";
    QTest::newRow("no name") << "<field type=\"GVXCheckBox\" xpos=\"5\" ypos=\"5\" width=\"9\" height=\"9\"/>"
                             << "noname" << "GVXCheckBox" << "";
    // One X per cell with spaces between them, and the underscore as the character for empty
    // cells: 5 cells give "X X X X X;_", and a single cell gives "X;_" without a space.
    QTest::newRow("single chars") << field("GVXLineEdit", "nip", 10, 10, 150, 20, "subtype=\"single_char\" chars=\"5\"")
                                  << "nip" << "GVXLineEdit" << "mask X X X X X;_";
    QTest::newRow("one single char") << field("GVXLineEdit", "one", 10, 10, 30, 20, "subtype=\"single_char\" chars=\"1\"")
                                     << "one" << "GVXLineEdit" << "mask X;_";
    // The trailing space in "mask " matters: fieldKinds() cuts off five characters, which leaves
    // the empty mask expected for 0 cells.
    QTest::newRow("no cells") << field("GVXLineEdit", "none", 10, 10, 30, 20, "subtype=\"single_char\" chars=\"0\"")
                              << "none" << "GVXLineEdit" << "mask ";
}

void tst_GVXDeclaration::fieldKinds()
{
    QFETCH(QString, element);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, check);
    // A comment among the fields is no field.
    const Fixture f = makeDeclaration(page(1, "<!-- boxes -->" + element));
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    QWidget* w = decl.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // The declaration is never shown here, so isVisible() would be false for each field.
    // isVisibleTo() asks whether the field would appear once the declaration did.
    QVERIFY(w->isVisibleTo(&decl));
    // Only a field without a name attribute gets the name "noname", so exactly one such widget
    // exists in that row and none in the others.
    QCOMPARE(decl.findChildren<QWidget*>(QStringLiteral("noname")).size(), name == "noname" ? 1 : 0);

    if (check.startsWith("range")) {
        auto* spin = qobject_cast<QSpinBox*>(w);
        // "range 999" gives 999 from position 6 on. "range max" has to be picked out first,
        // because toInt() would turn "max" into 0.
        const int bound = check == "range max" ? INT_MAX : check.mid(6).toInt();
        QCOMPARE(spin->maximum(), bound);
        QCOMPARE(spin->minimum(), -bound);
    } else if (check.startsWith("mask")) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        QCOMPARE(edit->inputMask(), check.mid(5));
        QVERIFY(edit->alignment() & Qt::AlignHCenter);
    }
}

void tst_GVXDeclaration::rootAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("dpi");
    QTest::newRow("given") << "fontSize=\"24\" dpi=\"150\"" << 150;
    // A resolution of 0 would make printing useless: the default stays.
    QTest::newRow("missing") << "" << 300;
    QTest::newRow("not a number") << "dpi=\"high\"" << 300;
}

void tst_GVXDeclaration::rootAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(int, dpi);
    const Fixture f = makeDeclaration(page(1, QString()), attributes);
    GVXDeclaration decl;
    // A value set before loading must not survive it: even a description without a usable dpi puts
    // 300 in place of this 72.
    decl.setDpi(72);
    decl.setDeclaration(f.file);
    QCOMPARE(decl.getDpi(), dpi);
    decl.setDpi(600);
    QCOMPARE(decl.getDpi(), 600);
    // Every reading takes the value from the file again.
    decl.parseDeclaration(true);
    QCOMPARE(decl.getDpi(), dpi);
}

void tst_GVXDeclaration::brokenDescriptions_data()
{
    QTest::addColumn<QString>("content");     // written as the description; "-" for no file
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("output");      // on standard output
    QTest::newRow("missing file") << "-" << 0 << 0 << "";
    QTest::newRow("not XML") << "<declaration><page number=\"1\"" << 0 << 0 << "";
    QTest::newRow("empty file") << "" << 0 << 0 << "";
    // A script that cannot be opened rejects the whole description, so not even the page is built.
    // The message goes to standard output and names the file as the attribute gives it.
    QTest::newRow("script missing")
        << "<declaration script=\"gone.js\">" + page(1, field("GVXLineEdit", "a")) + "</declaration>" << 0 << 0
        << "Could not open file: gone.js, No such file or directory\n";
    // A page whose image cannot be read still gets its tab, and a null pixmap takes its place in
    // the page list, so both counts are 1.
    QTest::newRow("image missing")
        << "<declaration><page number=\"1\" file=\"nothere.png\">" + field("GVXLineEdit", "a") + "</page></declaration>"
        << 1 << 1 << "";
    // Unknown elements and loose text under the root are skipped without an error; the result is
    // just an empty declaration.
    QTest::newRow("no pages") << "<declaration><other/>text</declaration>" << 0 << 0 << "";
    // A field holding nested elements is still read; nesting far beyond any description is a
    // broken file, refused before it is built (building it took minutes).
    auto nested = [](int levels) {
        // Turns the self-closing field into an open one, puts the given number of nested x
        // elements inside and closes it again. The XML is well-formed at both depths, so the deep
        // row can fail only because of its nesting.
        return "<declaration>" + page(1, field("GVXLineEdit", "a").replace("/>", ">") + QString("<x>").repeated(levels)
                                             + QString("</x>").repeated(levels) + "</field>")
               + "</declaration>";
    };
    QTest::newRow("nested within reason") << nested(200) << 1 << 1 << "";
    QTest::newRow("nested too deep") << nested(50000) << 0 << 0 << "";
}

void tst_GVXDeclaration::brokenDescriptions()
{
    QFETCH(QString, content);
    QFETCH(int, tabs);
    QFETCH(int, pages);
    QFETCH(QString, output);
    const QString folder = GVTestEnv::tempPath() + QStringLiteral("/broken%1").arg(++s_fixtures);
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/declaration.xml");
    // A dash leaves the file unwritten, while an empty content still creates a file of zero bytes;
    // the two rows take different ways to the same result.
    if (content != "-") {
        QFile xml(file);
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write(content.toUtf8());
    }
    GVXDeclaration decl;
    QCOMPARE(captureStdout([&] { decl.setDeclaration(file); }), output);
    QCOMPARE(decl.count(), tabs);
    QCOMPARE(decl.getPages().size(), pages);
    if (pages > 0) {
        // The page has no picture; its fields are there all the same.
        QVERIFY(decl.getPages().at(0).isNull());
        QVERIFY(fieldOf<GVXLineEdit>(decl, "a"));
    }
    // Nothing further breaks: painting and clearing go through.
    decl.parseDeclaration(true);
    decl.clearDeclaration();
    decl.formChanged();
}

void tst_GVXDeclaration::secondDescriptionReplacesFirst()
{
    const Fixture first = makeDeclaration(page(1, field("GVXLineEdit", "old")) + page(2, QString()), QString(), QString(),
                                          {QSize(100, 100), QSize(100, 100)});
    const Fixture second = makeDeclaration(page(1, field("GVXLineEdit", "new")), QString(), QString(), {QSize(100, 100)});
    GVXDeclaration decl;
    decl.setDeclaration(first.file);
    QCOMPARE(decl.count(), 2);
    decl.setDeclaration(second.file);
    QCOMPARE(decl.count(), 1);
    QCOMPARE(decl.getPages().size(), 1);
    // The old widgets must be gone when setDeclaration() returns. No event loop runs here, so
    // findChild() would still find pages that were only taken out of the tabs or marked for later
    // deletion.
    QVERIFY(!fieldOf<GVXLineEdit>(decl, "old"));
    QVERIFY(fieldOf<GVXLineEdit>(decl, "new"));
}

void tst_GVXDeclaration::valuesByName()
{
    const Fixture f = makeDeclaration(page(1, field("GVXCurrencyEdit", "amount") + field("GVXSpinBox", "year", 10, 40, 60, 20, "chars=\"4\"")
                                                  + field("GVXCheckBox", "tick") + field("GVXLineEdit", "note")));
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    decl.setWidgetValue("amount", 12.5);
    QCOMPARE(fieldOf<GVXCurrencyEdit>(decl, "amount")->text(), QStringLiteral("12,50"));
    QCOMPARE(decl.getWidgetValue("amount").toDouble(), 12.5);
    // Asked by widget instead of by name, an amount answers with its displayed text, "12,50" with
    // a comma, not with the number.
    QCOMPARE(decl.getWidgetValue(fieldOf<GVXCurrencyEdit>(decl, "amount")), QVariant(QStringLiteral("12,50")));
    decl.setWidgetValue("year", 2026);
    decl.setWidgetValue("tick", 1);
    decl.setWidgetValue("note", QStringLiteral("Zażółć"));
    QCOMPARE(decl.getWidgetValue("year"), QVariant(2026));
    QCOMPARE(decl.getWidgetValue("tick"), QVariant(1));
    QCOMPARE(decl.getWidgetValue("note"), QVariant(QStringLiteral("Zażółć")));
    // The overload that takes a widget has no value for a check box and answers with an invalid
    // QVariant, whereas asking by name gives 0 or 1.
    QCOMPARE(decl.getWidgetValue(fieldOf<GVXCheckBox>(decl, "tick")), QVariant());

    // Unknown names read 0 and change nothing.
    QCOMPARE(decl.getWidgetValue("nowhere"), QVariant(0));
    decl.setWidgetValue("nowhere", 5);
    QCOMPARE(decl.getWidgetValue(""), QVariant(0));

    decl.clearDeclaration();
    // Clearing resets the values only; the tab and its fields stay, so the same form can be filled
    // in again.
    QCOMPARE(decl.count(), 1);
    QCOMPARE(fieldOf<GVXCurrencyEdit>(decl, "amount")->text(), QStringLiteral("0,00"));
    QCOMPARE(decl.getWidgetValue("year"), QVariant(0));
    QCOMPARE(decl.getWidgetValue("tick"), QVariant(0));
    QCOMPARE(decl.getWidgetValue("note"), QVariant(QString()));
}

void tst_GVXDeclaration::currentDeclaration()
{
    // Holds only while no declaration of an earlier test is still alive.
    QVERIFY(!GVXDeclaration::get());
    auto first = std::make_unique<GVXDeclaration>();
    QCOMPARE(GVXDeclaration::get(), first.get());
    QCOMPARE(first->objectName(), QStringLiteral("declaration"));
    {
        // The newest declaration becomes the current one. The name passed here is not kept: the
        // object name is "declaration" in both cases.
        GVXDeclaration second(nullptr, "other");
        QCOMPARE(GVXDeclaration::get(), &second);
        QCOMPARE(second.objectName(), QStringLiteral("declaration"));
    }
    // Destroying the current declaration does not bring back the one before it; get() is null
    // although first still exists.
    QVERIFY(!GVXDeclaration::get());
    GVXDeclaration third;
    // Here the one destroyed is not the current one, yet get() is null afterwards while third
    // still lives. Callers of get() must expect null even when declarations exist.
    first.reset();
    QVERIFY(!GVXDeclaration::get());
}

void tst_GVXDeclaration::computedFieldFollowsEdits()
{
    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "A") + field("GVXLineEdit", "B", 10, 40)
                                                  + field("GVXCurrencyEdit", "C", 10, 70)),
                                      QString(), QString::fromLatin1(kSum));
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    // Counts edits as the form reports them; a change a script makes to a field during its run
    // must not add to the count.
    QSignalSpy changes(&decl, &GVXDeclaration::signalFormChanged);
    QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_7);
    QCOMPARE(fieldOf<GVXCurrencyEdit>(decl, "C")->text(), QStringLiteral("7,00"));
    // The change of C made by the script starts no run of its own.
    QCOMPARE(changes.count(), 1);
    QTest::keyClicks(fieldOf<GVXLineEdit>(decl, "B"), "5");
    QCOMPARE(fieldOf<GVXCurrencyEdit>(decl, "C")->text(), QStringLiteral("12,00"));
    QCOMPARE(changes.count(), 2);
    // Setting a value from code triggers the script just as typing does: 1.5 + 5 = 6.5. The text
    // uses a point, because a script reads a line edit with a comma as 0.
    decl.setWidgetValue("A", QStringLiteral("1.5"));
    QCOMPARE(decl.getWidgetValue("C").toDouble(), 6.5);

    // Clearing is an edit of every field whose value changes.
    changes.clear();
    decl.clearDeclaration();
    // A and B change; C is then already 0 and does not.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(fieldOf<GVXCurrencyEdit>(decl, "C")->text(), QStringLiteral("0,00"));
}

void tst_GVXDeclaration::scriptSeesFieldValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("seen");
    QTest::newRow("amount") << "GVXCurrencyEdit" << QVariant(12.5) << 12.5;
    QTest::newRow("line edit with point") << "GVXLineEdit" << QVariant("12.5") << 12.5;
    // Line edits are read with a decimal point only, so "12,5" counts as text and gives 0, not 12.
    // An amount field shows a comma too but hands its number over correctly.
    QTest::newRow("line edit with comma") << "GVXLineEdit" << QVariant("12,5") << 0.0;
    QTest::newRow("line edit text") << "GVXLineEdit" << QVariant("abc") << 0.0;
    QTest::newRow("spin box") << "GVXSpinBox" << QVariant(42) << 42.0;
    QTest::newRow("ticked") << "GVXCheckBox" << QVariant(1) << 1.0;
    QTest::newRow("cleared") << "GVXCheckBox" << QVariant(0) << 0.0;
}

void tst_GVXDeclaration::scriptSeesFieldValues()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(double, seen);
    // chars="3" is passed for each type because the spin box needs it: without digits its range
    // would be 0 to 0 and the 42 could not be stored.
    const Fixture f = makeDeclaration(page(1, field(type, "in", 10, 10, 60, 20, "chars=\"3\"")
                                                  + field("GVXCurrencyEdit", "out", 10, 40)
                                                  + field("GVXCheckBox", "mark", 10, 70)),
                                      QString(), "setValue('out', widgetValue('in'));\nsetValue('mark', widgetValue('in'));");
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    decl.setWidgetValue("in", value);
    QCOMPARE(decl.getWidgetValue("out").toDouble(), seen);
    // A check box is ticked by any number but 0.
    QCOMPARE(fieldOf<GVXCheckBox>(decl, "mark")->isChecked(), seen != 0.0);
}

// A result that is not a finite number is stored as 0. widgetValue() without a name gives no
// number, so adding 7 yields NaN and C shows 0, not 7. With A at 1, D receives 1 / 0, which is
// Infinity in JavaScript.
void tst_GVXDeclaration::notANumberBecomesZero()
{
    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "A") + field("GVXCurrencyEdit", "C", 10, 40)
                                                  + field("GVXSpinBox", "D", 10, 70, 60, 20, "chars=\"3\"")),
                                      QString(), "setValue('C', widgetValue() + 7);\nsetValue('D', widgetValue('A') / 0);");
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    decl.setWidgetValue("C", 3);
    decl.setWidgetValue("D", 5);
    decl.setWidgetValue("A", 1);
    QCOMPARE(fieldOf<GVXCurrencyEdit>(decl, "C")->text(), QStringLiteral("0,00"));
    QCOMPARE(decl.getWidgetValue("D"), QVariant(0));
}

void tst_GVXDeclaration::scriptSwitchedOff()
{
    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "A") + field("GVXLineEdit", "B", 10, 40)
                                                  + field("GVXCurrencyEdit", "C", 10, 70)),
                                      QString(), QString::fromLatin1(kSum));
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    decl.setExecuteScript(false);
    QVERIFY(!decl.getExecuteScript());
    QSignalSpy changes(&decl, &GVXDeclaration::signalFormChanged);
    QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_4);
    // Switching the script off does not silence the form: the edit is still signalled, but C keeps
    // its 0.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(decl.getWidgetValue("C").toDouble(), 0.0);
    decl.setExecuteScript(true);
    // The key is added to the 4 already typed, so A reads 42 and this edit brings C up to date.
    QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_2);
    QCOMPARE(decl.getWidgetValue("C").toDouble(), 42.0);

    GVXDeclaration printOnly;
    // The second argument loads the declaration for printing only; an edit then neither sends the
    // signal nor runs the script.
    printOnly.setDeclaration(f.file, true);
    QSignalSpy none(&printOnly, &GVXDeclaration::signalFormChanged);
    printOnly.setWidgetValue("A", 3);
    QCOMPARE(none.count(), 0);
    QCOMPARE(printOnly.getWidgetValue("C").toDouble(), 0.0);
}

// Each script puts twice the value of A into C by another promise route, so one test body serves
// all rows. In the chain, A = 3 becomes 4 in the first step and 2 * 4 - 2 = 6 in the second.
void tst_GVXDeclaration::promiseScriptsRun_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("then") << "Promise.resolve(widgetValue('A')).then(function (v) { setValue('C', v * 2); });";
    QTest::newRow("chain") << "Promise.resolve(widgetValue('A')).then(v => v + 1).then(v => setValue('C', 2 * v - 2));";
    QTest::newRow("async function") << "(async function () { const v = await widgetValue('A'); setValue('C', v * 2); })();";
    QTest::newRow("handled rejection")
        << "Promise.reject(new Error('x')).catch(() => widgetValue('A')).then(v => setValue('C', v * 2));";
}

void tst_GVXDeclaration::promiseScriptsRun()
{
    QFETCH(QString, script);
    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "A") + field("GVXCurrencyEdit", "C", 10, 40)),
                                      QString(), script);
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    // The reactions run before the edit returns.
    QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_3);
    QCOMPARE(decl.getWidgetValue("C").toDouble(), 6.0);
    // Typed after the 3, so A reads 31 and C must become 62: reactions have to work on a second
    // run as well.
    QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_1);
    QCOMPARE(decl.getWidgetValue("C").toDouble(), 62.0);
}

void tst_GVXDeclaration::brokenScriptsAreReported_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("trace");
    // The field B keeps working: each script first copies A into B.
    const QString copy = QStringLiteral("setValue('B', widgetValue('A'));\n");
    QTest::newRow("exception") << copy + "throw new Error('boom');" << "Declaration script error: \\S*/calc.js:2: Error: boom";
    // A script that cannot be parsed runs no statement at all, so this row has no copy in front
    // and the test leaves B unchecked for it.
    QTest::newRow("syntax error") << "setValue('B', ;" << "Declaration script error: \\S*/calc.js:1: SyntaxError";
    QTest::newRow("endless loop") << copy + "while (true) {}" << "Declaration script stopped after 2000 ms";
    QTest::newRow("deep recursion") << copy + "function f(n) { return f(n + 1) + 1; }\nf(0);"
                                    << "Declaration script error: .*too much recursion";
    QTest::newRow("unknown field") << copy + "setValue('C', widgetValue('nothing'));" << "Declaration has no field nothing";
    QTest::newRow("name not a string") << copy + "setValue(7, 1);" << "setValue: the field name is not a string";
    QTest::newRow("rejected promise") << copy + "Promise.resolve().then(function () { throw new Error('later'); });"
                                      << "Declaration script error: \\S*/calc.js:2: Error: later";
    // Each reaction queues the next one, so the script itself ends at once and the queue never
    // empties. The time limit has to cover the reactions as well as the script.
    QTest::newRow("endless promise chain") << copy + "(function again() { Promise.resolve().then(again); })();"
                                           << "Declaration script stopped after 2000 ms";
    // Asks for 128 blocks of 4 MB, 512 MB in all, and so passes the 64 MB limit after about 16
    // blocks. The next row reaches the same limit with small objects instead of large buffers.
    QTest::newRow("growing array")
        << copy + "var keep = [];\nfor (var i = 0; i < 128; i++) keep.push(new Uint8Array(4 << 20).fill(i + 1));"
        << "Declaration script stopped: it needed more than 64 MB of memory";
    QTest::newRow("many objects") << copy + "var keep = [];\nfor (;;) keep.push({n: keep.length});"
                                  << "Declaration script stopped: it needed more than 64 MB of memory";
}

void tst_GVXDeclaration::brokenScriptsAreReported()
{
    QFETCH(QString, script);
    QFETCH(QString, trace);
    const QString fields = field("GVXLineEdit", "A") + field("GVXSpinBox", "B", 10, 40, 60, 20, "chars=\"3\"");
    const Fixture broken = makeDeclaration(page(1, fields), QString(), script);
    GVXDeclaration decl;
    decl.setDeclaration(broken.file);
    // Only the separator is escaped; the trace column is already a pattern and goes in as it is.
    const QRegularExpression expected(QRegularExpression::escape(QStringLiteral(" : ")) + trace);
    std::unique_ptr<TimeLimitRaised> memoryOnly;
    // The rows about memory are recognised by their trace text. The pointer keeps the raised limit
    // until the test function ends; the rows about time must keep the usual one.
    if (trace.contains(QLatin1String("MB of memory")))
        memoryOnly = std::make_unique<TimeLimitRaised>();
    for (int edit = 1; edit <= 2; ++edit) {
        // Registered anew for each edit, because one call covers one message. If the message does
        // not come, the test fails, so this is the actual check that the error was reported.
        QTest::ignoreMessage(QtDebugMsg, expected);
        // Types 1 and then 2, so A reads "1" after the first edit and "12" after the second.
        QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_0 + edit);
        // The form stays usable, and the next edit runs the script again.
        QCOMPARE(fieldOf<GVXLineEdit>(decl, "A")->text(), edit == 1 ? QStringLiteral("1") : QStringLiteral("12"));
        if (!script.startsWith("setValue('B', ;"))
            QCOMPARE(decl.getWidgetValue("B").toInt(), edit == 1 ? 1 : 12);
    }

    // Nothing stays pending on the engine: another declaration computes as usual.
    const Fixture good = makeDeclaration(page(1, field("GVXLineEdit", "A") + field("GVXLineEdit", "B", 10, 40)
                                                     + field("GVXCurrencyEdit", "C", 10, 70)),
                                         QString(), QString::fromLatin1(kSum));
    GVXDeclaration other;
    other.setDeclaration(good.file);
    other.setWidgetValue("A", 2);
    other.setWidgetValue("B", 3);
    QCOMPARE(other.getWidgetValue("C").toDouble(), 5.0);
}

void tst_GVXDeclaration::declarationsKeepTheirGlobals()
{
    // Globals outlive a run; each declaration counts its own runs in its own fields.
    const QString script = QStringLiteral("var runs = (typeof runs == 'undefined') ? 1 : runs + 1;\n"
                                          "setValue('count', runs);");
    const QString fields = field("GVXLineEdit", "A") + field("GVXSpinBox", "count", 10, 40, 60, 20, "chars=\"3\"");
    const Fixture f = makeDeclaration(page(1, fields), QString(), script);
    GVXDeclaration older;
    older.setDeclaration(f.file);
    GVXDeclaration newer;
    newer.setDeclaration(f.file);
    // The current declaration is the newer one, yet the edits below go to the older. A script must
    // therefore write into the declaration it belongs to, not into the one get() returns.
    QCOMPARE(GVXDeclaration::get(), &newer);

    // Three keys are three edits and so three runs, which the global variable carries from one to
    // the next.
    QTest::keyClicks(fieldOf<GVXLineEdit>(older, "A"), "abc");
    QCOMPARE(older.getWidgetValue("count"), QVariant(3));
    QCOMPARE(newer.getWidgetValue("count"), QVariant(0));
    QTest::keyClick(fieldOf<GVXLineEdit>(newer, "A"), Qt::Key_X);
    QCOMPARE(newer.getWidgetValue("count"), QVariant(1));
    QCOMPARE(older.getWidgetValue("count"), QVariant(3));

    // A new description starts with fresh globals.
    older.setDeclaration(f.file);
    // The field is looked up again because loading replaced the widgets. The counter restarts at
    // 1; with the old globals it would go on to 4.
    QTest::keyClick(fieldOf<GVXLineEdit>(older, "A"), Qt::Key_Y);
    QCOMPARE(older.getWidgetValue("count"), QVariant(1));
}

void tst_GVXDeclaration::runStartedInsideAnotherRun()
{
    const QString fields = field("GVXLineEdit", "A") + field("GVXLineEdit", "B", 10, 40) + field("GVXCurrencyEdit", "C", 10, 70);
    const Fixture f = makeDeclaration(page(1, fields), QString(), QString::fromLatin1(kSum));
    GVXDeclaration first;
    first.setDeclaration(f.file);
    GVXDeclaration second;
    second.setDeclaration(f.file);
    // The owner couples the forms: the first one's result feeds the second while its run goes on.
    connect(fieldOf<GVXCurrencyEdit>(first, "C"), &QLineEdit::textChanged, &second,
            [&first, &second] { second.setWidgetValue("A", first.getWidgetValue("C")); });
    // Gives second a part of its own in the sum. Then A = 2 makes first's C 2 and second's C 2 + 1
    // = 3, and B = 3 makes first's C 5 and second's C 5 + 1 = 6. Each time second's script runs in
    // the middle of first's.
    second.setWidgetValue("B", 1);
    first.setWidgetValue("A", 2);
    first.setWidgetValue("B", 3);
    QCOMPARE(first.getWidgetValue("C").toDouble(), 5.0);
    QCOMPARE(second.getWidgetValue("C").toDouble(), 6.0);
}

void tst_GVXDeclaration::jobsWaitForTheOuterRun()
{
    // The first form's reaction reads a variable its script sets only after its change of C has
    // run the second form's script.
    const QString first = QStringLiteral("var seen = 0;\nPromise.resolve().then(() => setValue('D', seen));\n"
                                         "setValue('C', widgetValue('A'));\nseen = 7;");
    const QString fields = field("GVXLineEdit", "A") + field("GVXLineEdit", "C", 10, 40) + field("GVXLineEdit", "D", 10, 70);
    const Fixture f1 = makeDeclaration(page(1, fields), QString(), first);
    const Fixture f2 = makeDeclaration(page(1, fields), QString(),
                                       QStringLiteral("Promise.resolve(widgetValue('A')).then(v => setValue('D', v + 1));"));
    GVXDeclaration one;
    one.setDeclaration(f1.file);
    GVXDeclaration two;
    two.setDeclaration(f2.file);
    connect(fieldOf<GVXLineEdit>(one, "C"), &QLineEdit::textChanged, &two,
            [&one, &two] { two.setWidgetValue("A", one.getWidgetValue("C")); });
    // The outer script queues its reaction, then sets C to 4, which starts the script of two and
    // queues a second reaction for 4 + 1. If the end of that inner run emptied the queue, D of one
    // would get 0, because seen becomes 7 only afterwards.
    one.setWidgetValue("A", 4);
    // No reaction ran while a script was still running, and none was lost.
    QCOMPARE(one.getWidgetValue("D").toInt(), 7);
    QCOMPARE(two.getWidgetValue("D").toInt(), 5);
}

// Bytes the process holds from malloc.
static qint64 allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer brings its own allocator, so the figures of the C library would not include
    // these blocks.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    // Large blocks may be mapped on their own and are then counted in hblkhd, not in uordblks.
    // Without the sum, the 4 MB buffers of the script could go unnoticed.
    return qint64(m.uordblks + m.hblkhd);
#endif
}

void tst_GVXDeclaration::memoryOfAStoppedRunIsFreed()
{
    // Each run would take 512 MB and keep it in a global variable.
    const TimeLimitRaised memoryOnly;
    const QString script = QStringLiteral("setValue('B', widgetValue('A'));\n"
                                          "var keep = [];\n"
                                          "for (var i = 0; i < 128; i++) keep.push(new Uint8Array(4 << 20).fill(i + 1));\n"
                                          "setValue('C', keep.length);");
    const QString fields = field("GVXLineEdit", "A") + field("GVXLineEdit", "B", 10, 40) + field("GVXLineEdit", "C", 10, 70);
    const Fixture f = makeDeclaration(page(1, fields), QString(), script);
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    const qint64 before = allocatedBytes();
    for (int edit = 1; edit <= 3; ++edit) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("it needed more than 64 MB of memory")));
        QTest::keyClick(fieldOf<GVXLineEdit>(decl, "A"), Qt::Key_1);
        // The same key is typed each time, so A reads 1, 11 and 111. B shows that the script
        // started again after each stop, and C stays 0 because the last statement is never
        // reached.
        QCOMPARE(decl.getWidgetValue("B").toInt(), edit == 1 ? 1 : edit == 2 ? 11 : 111);
        QCOMPARE(decl.getWidgetValue("C").toInt(), 0);
    }
    const qint64 grown = allocatedBytes() - before;
    // One stopped run may have held up to 64 MB. If all three stayed allocated, the growth would
    // be near 192 MB, and two would already pass the 100 MB allowed here; the rest is room for
    // what the engine itself keeps.
    QVERIFY2(grown < 100 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB still held").arg(grown / (1024 * 1024))));
}

void tst_GVXDeclaration::paintsValuesOntoPages()
{
    const QString fields = field("GVXCurrencyEdit", "amount", 700, 100, 200, 40)
                           + field("GVXCheckBox", "tick", 100, 100, 40, 40)
                           + field("GVXCheckBox", "blank", 100, 200, 40, 40)
                           + field("GVXLineEdit", "nip", 300, 200, 90, 30, "subtype=\"single_char\" chars=\"3\"")
                           + field("GVXLineEdit", "cells0", 300, 240, 90, 30, "subtype=\"single_char\" chars=\"0\"")
                           + field("GVXLineEdit", "note", 50, 20, 300, 26);
    // The second page calls itself number 7 while there are only two tabs, so its fields cannot be
    // matched to a tab. The file name is written out because page() would have asked for
    // page7.png.
    const Fixture f = makeDeclaration(page(1, fields) + "<page number=\"7\" file=\"page2.png\"/>", "fontSize=\"30\"", QString(),
                                      {QSize(2480, 700), QSize(2480, 700)});
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    decl.setWidgetValue("amount", 8);
    decl.setWidgetValue("tick", 1);
    decl.setWidgetValue("nip", QStringLiteral("A B"));
    decl.setWidgetValue("cells0", QStringLiteral("Q"));
    decl.setWidgetValue("note", QStringLiteral("Kowalski"));
    // Adds one painted copy per page behind the originals: indexes 0 and 1 stay blank, 2 and 3 are
    // the painted ones.
    decl.parseDeclaration(true);
    // The painted pages follow the blank ones; a page number without a tab paints nothing.
    const QList<QPixmap> pages = decl.getPages();
    QCOMPARE(pages.size(), 4);
    QCOMPARE(darkPixels(pages.at(0).toImage(), QRect(0, 0, 2480, 700)), 0);
    QCOMPARE(darkPixels(pages.at(3).toImage(), QRect(0, 0, 2480, 700)), 0);
    const QImage painted = pages.at(2).toImage();
    QCOMPARE(painted.width(), 2480);

    // s = 2.48: the amount ends at column (700 + 200) * 2.48 = 2232, baseline (100 + 20) * 2.48.
    const QRect amountRow(1800, 240, 680, 62);
    // Amounts are right-aligned, so the last digit must end just short of column 2232. The area is
    // wider than the field, so text running past its edge would be noticed.
    const int right = rightmostDark(painted, amountRow);
    QVERIFY2(right < 2232 && right > 2210, qPrintable(QString::number(right)));
    QCOMPARE(darkPixels(painted, QRect(1800, 310, 680, 40)), 0);

    // A ticked box is a cross from corner to corner; an unticked one paints nothing.
    QVERIFY(darkPixels(painted, QRect(250, 250, 4, 4)) > 0);
    // The box covers 100 to 140 units, which is 248 to 347 in pixels. Its centre is at 297.6,
    // where the two strokes cross; the other two checks look at the upper corners.
    QVERIFY(darkPixels(painted, QRect(296, 296, 4, 4)) > 0);
    QVERIFY(darkPixels(painted, QRect(342, 250, 4, 4)) > 0);
    // Lies between the two arms near the top edge, so a filled box or a drawn upper border would
    // fail here.
    QCOMPARE(darkPixels(painted, QRect(290, 252, 14, 10)), 0);
    QCOMPARE(darkPixels(painted, QRect(248, 496, 100, 100)), 0);

    // "A B" in three cells of 30 units: A and B fill the first two, the third stays empty.
    QVERIFY(darkPixels(painted, QRect(744, 500, 74, 50)) > 0);
    // A cell is 30 * 2.48 = 74.4 pixels wide, so the cells start at about 744, 818 and 893. The
    // space in "A B" takes up no cell of its own.
    QVERIFY(darkPixels(painted, QRect(819, 500, 73, 50)) > 0);
    QCOMPARE(darkPixels(painted, QRect(893, 480, 74, 80)), 0);
    // Without cells nothing is painted.
    QCOMPARE(darkPixels(painted, QRect(744, 596, 300, 80)), 0);

    // A plain line edit starts at its left edge.
    const int noteLeft = leftmostDark(painted, QRect(0, 20, 400, 80));
    // The field starts at 50 * 2.48 = 124; the six further pixels leave room for the blank space
    // in front of the first letter.
    QVERIFY2(noteLeft >= 124 && noteLeft <= 130, qPrintable(QString::number(noteLeft)));
}

void tst_GVXDeclaration::printOnlyPaintsStoredPages()
{
    const Fixture f = makeDeclaration(page(1, field("GVXCurrencyEdit", "amount", 700, 100, 200, 40)));
    GVXDeclaration decl;
    decl.setDeclaration(f.file, true);
    // Built without pictures; the fields are there.
    QVERIFY(!decl.findChild<QFrame*>(QStringLiteral("Frame"))->autoFillBackground());
    decl.setWidgetValue("amount", 1234.5);
    decl.parseDeclaration(true);
    const QList<QPixmap> pages = decl.getPages();
    // Loaded for printing only, the list holds just the painted page, without the blank original
    // in front of it that a normal load keeps.
    QCOMPARE(pages.size(), 1);
    QVERIFY(darkPixels(pages.at(0).toImage(), QRect(1700, 240, 540, 62)) > 0);
}

void tst_GVXDeclaration::printsToPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // The PDF can only be checked with these outside programs, so without them the test is skipped
    // and not counted as failed.
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
    // Pages of A4 scanned at 150 dpi.
    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "name", 100, 100, 400, 26))
                                          + page(2, field("GVXCurrencyEdit", "amount", 700, 100, 200, 40))
                                          + page(3, field("GVXSpinBox", "year", 100, 300, 100, 30, "chars=\"4\"")),
                                      "dpi=\"150\" fontSize=\"20\"", QString(),
                                      {QSize(1240, 1754), QSize(1240, 1754), QSize(1240, 1754)});
    GVXDeclaration decl;
    decl.setDeclaration(f.file);
    decl.setWidgetValue("name", QStringLiteral("Kowalski"));
    decl.setWidgetValue("amount", 1234.5);
    decl.setWidgetValue("year", 2026);

    const QString pdf = f.folder + QStringLiteral("/out.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Makes the origin the corner of the paper and not that of the printable area, so margins do
    // not shift or cut the page picture.
    printer.setFullPage(true);
    // At the resolution given in the description, one image pixel is one printer dot: 1240 by 1754
    // pixels at 150 dpi are 8.27 by 11.69 inches, the size of A4.
    printer.setResolution(decl.getDpi());
    QVERIFY(decl.printPages(&printer));

    const QString info = run(pdfinfo, {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))), qPrintable(info));
    const QString text = run(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so splitting three pages can leave an empty
    // fourth part. That is why the next check asks for at least three.
    const QStringList perPage = text.split(QLatin1Char('\f'));
    QVERIFY2(perPage.size() >= 3, qPrintable(text));
    QVERIFY2(perPage.at(0).contains(QStringLiteral("Kowalski")), qPrintable(text));
    // Accepts the amount with or without white space between the thousands, as the extracted text
    // may show either.
    QVERIFY2(perPage.at(1).contains(QRegularExpression(QStringLiteral("1\\s*234,50"))), qPrintable(text));
    QVERIFY2(perPage.at(2).contains(QStringLiteral("2026")), qPrintable(text));
}

void tst_GVXDeclaration::loadedFromForm()
{
    // The loader can only create widget classes it knows by name, so this separates a class that
    // was not registered from a form file that fails to load.
    QVERIFY(GVWidgetRegistry::contains(QStringLiteral("GVXDeclaration")));
    QString error;
    std::unique_ptr<QWidget> form(GVUiLoader::loadForm(QStringLiteral(DECLARATION_FIXTURES "/declarationform.ui"),
                                                       nullptr, &error));
    QVERIFY2(form, qPrintable(error));
    // The name from the form file replaces the "declaration" that the constructor sets.
    auto* decl = form->findChild<GVXDeclaration*>(QStringLiteral("decl"));
    QVERIFY(decl);
    QVERIFY(qobject_cast<GVDataItem*>(decl));

    const Fixture f = makeDeclaration(page(1, field("GVXLineEdit", "A") + field("GVXLineEdit", "B", 10, 40)
                                                  + field("GVXCurrencyEdit", "C", 10, 70)),
                                      QString(), QString::fromLatin1(kSum));
    decl->setDeclaration(f.file);
    QCOMPARE(decl->count(), 1);
    form->show();
    // The script runs after each key, with A at 2 and then at 20; only the last result, 20 + 22 =
    // 42, is compared.
    QTest::keyClicks(fieldOf<GVXLineEdit>(*decl, "A"), "20");
    QTest::keyClicks(fieldOf<GVXLineEdit>(*decl, "B"), "22");
    QCOMPARE(fieldOf<GVXCurrencyEdit>(*decl, "C")->text(), QStringLiteral("42,00"));

    // Read-only reaches every field.
    decl->setDataReadOnly(true);
    QVERIFY(decl->isDataReadOnly());
    GVXLineEdit* a = fieldOf<GVXLineEdit>(*decl, "A");
    // Either way of blocking input is accepted, as the test only asks that the user can no longer
    // type into the field.
    QVERIFY(a->isReadOnly() || !a->isEnabled());
}

GV_TEST_MAIN(tst_GVXDeclaration)
#include "tst_gvxdeclaration.moc"
