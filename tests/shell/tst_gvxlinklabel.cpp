/*
 * Follows links from the text of an address to the place where they open, with UrlCatcher standing
 * in for the desktop's handler so that no browser or mail program starts. Links enter through
 * GVUrlOpener, a click on GVXLinkLabel, or GVXTextBrowser, which reports unit links by a signal
 * instead. The handlers are registered once for the whole run, while init() empties the catcher
 * and the client settings before a test. Other cases cover the client command, its failure
 * message, and the label's text and visibility.
 */
#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvtestenv.h"
#include "gvurlopener.h"
#include "gvxlinklabel.h"
#include "gvxtextbrowser.h"
#include "shelltree.h"

#include <QDesktopServices>
#include <QSignalSpy>

namespace {
// Receives what would go to the desktop's handler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to stay a slot with this name and a single QUrl, because QDesktopServices calls it by
    // the name given on registration.
    void open(const QUrl& url) { urls << url; }
};
} // namespace

class tst_GVXLinkLabel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void allowedLinks_data();
    void allowedLinks();
    void clientArguments_data();
    void clientArguments();
    void clickOpensThroughTheWrapper_data();
    void clickOpensThroughTheWrapper();
    void clientThatCannotStartIsReported();
    void textIsUnderlinedAndHiddenFollowsApp();
    void browserReadsIso88592AndReportsUnitLinks_data();
    void browserReadsIso88592AndReportsUnitLinks();

private:
    // A member and not a local, so that it lives from initTestCase() until the handlers are
    // removed.
    UrlCatcher m_catcher;
};

void tst_GVXLinkLabel::initTestCase()
{
    // file and javascript are caught although they are to be refused: one that slipped through
    // would show up in the catcher instead of being opened on the desktop.
    for (const char* scheme : {"http", "https", "ftp", "mailto", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, &m_catcher, "open");
}

void tst_GVXLinkLabel::cleanupTestCase()
{
    // The list has to match the one in initTestCase(); a scheme left out would stay bound to the
    // catcher.
    for (const char* scheme : {"http", "https", "ftp", "mailto", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void tst_GVXLinkLabel::init()
{
    m_catcher.urls.clear();
    GVMessageBox::clearHistory();
    // Without these two entries links go to the desktop's handler. A client command left by
    // another test would be tried instead, and the catcher would stay empty.
    GVSettings::removeEntry("SETTINGS1:WWW");
    GVSettings::removeEntry("SETTINGS1:EMAIL");
}

void tst_GVXLinkLabel::allowedLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << "http://127.0.0.1/a" << "http://127.0.0.1/a";
    QTest::newRow("https") << "https://127.0.0.1/" << "https://127.0.0.1/";
    QTest::newRow("ftp") << "ftp://127.0.0.1/f" << "ftp://127.0.0.1/f";
    QTest::newRow("no scheme is web") << "www.gorvane.pl" << "http://www.gorvane.pl";
    QTest::newRow("mail address") << "jan@gorvane.pl" << "mailto:jan@gorvane.pl";
    QTest::newRow("mailto") << "mailto:jan@gorvane.pl" << "mailto:jan@gorvane.pl";
    QTest::newRow("file refused") << "file:///etc/passwd" << "";
    QTest::newRow("script refused") << "javascript:alert(1)" << "";
    // An absolute path has no scheme either, yet it must not be turned into a web address.
    QTest::newRow("program refused") << "/usr/bin/xterm" << "";
    QTest::newRow("empty refused") << "" << "";
}

void tst_GVXLinkLabel::allowedLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, url);
    const QUrl got = GVUrlOpener::allowedUrl(link);
    // An invalid QUrl means refusal and is turned into the empty string that the refused rows
    // expect.
    QCOMPARE(got.isValid() ? got.toString() : QString(), url);
}

void tst_GVXLinkLabel::clientArguments_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("program and link") << "firefox %1" << "http://a/b" << QStringList{"firefox", "http://a/b"};
    // The command is cut at blanks before the link is put in. "client -new %1" gives three pieces
    // and the whole link lands in the third, so the "--evil" inside it does not become an option
    // of its own.
    QTest::newRow("link with blanks stays one argument")
        << "client -new %1" << "http://a/b c --evil" << QStringList{"client", "-new", "http://a/b c --evil"};
    // An empty piece ends the list. "firefox  %1" cuts into firefox, an empty piece and %1, which
    // leaves firefox; with a leading blank the first piece is empty and so is the result.
    QTest::newRow("two blanks end the list") << "firefox  %1" << "http://a" << QStringList{"firefox"};
    QTest::newRow("leading blank") << " firefox %1" << "http://a" << QStringList();
    QTest::newRow("marker inside a piece") << "mail --to=%1" << "a@b" << QStringList{"mail", "--to=a@b"};
}

void tst_GVXLinkLabel::clientArguments()
{
    QFETCH(QString, command);
    QFETCH(QString, link);
    QFETCH(QStringList, arguments);
    QCOMPARE(GVUrlOpener::clientArguments(command, link), arguments);
}

void tst_GVXLinkLabel::clickOpensThroughTheWrapper_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web") << "http://127.0.0.1/x" << "http://127.0.0.1/x";
    QTest::newRow("web with @ is mail") << "jan@127.0.0.1" << "mailto:jan@127.0.0.1";
    QTest::newRow("file not opened") << "file:///etc/passwd" << "";
    QTest::newRow("never set") << "" << "";
}

void tst_GVXLinkLabel::clickOpensThroughTheWrapper()
{
    QFETCH(QString, url);
    QFETCH(QString, opened);
    GVXLinkLabel label;
    label.setUrl(url);
    // QTest sends the press and release straight to the widget, so the label need not be shown.
    QTest::mouseClick(&label, Qt::LeftButton);
    // first() may not be called on an empty list, so an empty catcher is turned into an empty
    // string before the comparison.
    QCOMPARE(m_catcher.urls.isEmpty() ? QString() : m_catcher.urls.first().toString(), opened);
}

void tst_GVXLinkLabel::clientThatCannotStartIsReported()
{
    // The program does not exist, so starting it fails. That gives one box and no second try
    // through the desktop's handler, as the empty catcher below confirms.
    GVSettings::writeEntry("SETTINGS1:WWW", "/nonexistent/gv-browser %1");
    GVXLinkLabel::run("http://127.0.0.1/");
    QCOMPARE(GVMessageBox::history().size(), 1);
    QCOMPARE(GVMessageBox::last().caption, QString("Uwaga"));
    QCOMPARE(GVMessageBox::last().text,
             QString("Nie udało się uruchomić klienta www lub klienta poczty. Sprawdź ustawienia."));
    QVERIFY(m_catcher.urls.isEmpty());
}

void tst_GVXLinkLabel::textIsUnderlinedAndHiddenFollowsApp()
{
    GVXLinkLabel label;
    label.setText("Oferta");
    QCOMPARE(label.text(), QString("<u>Oferta</u>"));
    // Called through the base class to show that setText() reaches the label's own version;
    // otherwise "Nowa" would come back without the underline.
    GVXLabel* asBase = &label;
    asBase->setText("Nowa");
    QCOMPARE(label.text(), QString("<u>Nowa</u>"));

    label.show();
    label.setHidden(true); // no application window: only the property changes
    QVERIFY(label.getHidden());
    QVERIFY(label.isVisible());
    // Created only now, so that the same call can be seen with and without a window. The property
    // already holds true, so a setHidden() that returned early on an unchanged value would leave
    // the label visible.
    GVAppWindow app;
    label.setHidden(true);
    QVERIFY(!label.isVisible());
    label.resetHidden();
    QVERIFY(!label.getHidden());
    QVERIFY(label.isVisible());
}

void tst_GVXLinkLabel::browserReadsIso88592AndReportsUnitLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("opened");
    // QUrl turns the host part into lower case, so ROLE arrives as role, while the path keeps its
    // capitals.
    QTest::newRow("unit link") << "unit://ROLE/showFindWindow" << "unit://role/showFindWindow" << "";
    QTest::newRow("web link") << "http://127.0.0.1/o" << "" << "http://127.0.0.1/o";
    QTest::newRow("script link") << "javascript:alert(1)" << "" << "";
}

void tst_GVXLinkLabel::browserReadsIso88592AndReportsUnitLinks()
{
    QFETCH(QString, href);
    QFETCH(QString, reported);
    QFETCH(QString, opened);
    ShellTree tree;
    const QString text = QStringLiteral("Zażółć gęślą jaźń");
    // The page declares no charset, so the browser itself has to read the bytes as ISO-8859-2.
    QByteArray page = "<html><body><p>";
    for (const QChar c : text) {
        // ISO-8859-2 bytes of the Polish letters used above.
        static const QMap<QChar, char> latin2{{u'ż', char(0xBF)}, {u'ó', char(0xF3)}, {u'ł', char(0xB3)},
                                             {u'ć', char(0xE6)}, {u'ę', char(0xEA)}, {u'ś', char(0xB6)},
                                             {u'ą', char(0xB1)}, {u'ź', char(0xBC)}, {u'ń', char(0xF1)}};
        // A character missing from the map must be ASCII to fit one byte: Z goes out as 0x5A, ż as
        // 0xBF from the map. Another Polish letter in the text needs its own entry first.
        page += latin2.contains(c) ? QByteArray(1, latin2.value(c)) : QByteArray(1, char(c.unicode()));
    }
    page += "</p></body></html>";
    tree.writeFile("strona.html", page);

    GVXTextBrowser browser;
    browser.setSearchPaths(QStringList() << ".");
    browser.setSource(QUrl("strona.html"));
    QCOMPARE(browser.toPlainText().trimmed(), text);

    // Attached after the page has loaded, so only the link below can be counted.
    QSignalSpy spy(&browser, &GVXTextBrowser::customLinkClicked);
    // QTextBrowser passes a clicked link to setSource() as well, so calling it directly takes the
    // same way without a mouse.
    browser.setSource(QUrl(href));
    QCOMPARE(spy.isEmpty() ? QString() : spy.first().first().toString(), reported);
    QCOMPARE(m_catcher.urls.isEmpty() ? QString() : m_catcher.urls.first().toString(), opened);
    // A link that is reported, opened elsewhere or refused must leave the shown page in place.
    QCOMPARE(browser.source().toString(), QString("strona.html"));
}

GV_TEST_MAIN(tst_GVXLinkLabel)
#include "tst_gvxlinklabel.moc"
