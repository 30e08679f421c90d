/*
 * Feeds raw message bytes to GVMail::setData, hands the mail to a GVMailBrowser and checks what
 * the view shows or would load. Qt Test runs initTestCase first, which writes a picture and a
 * style sheet to the temporary directory; the rows of the outside resource test then put those
 * paths into HTML. Each row builds a fresh mail and view. The mail is declared before the view, so
 * the view is destroyed first and its mail outlives it.
 */
#include "gvmail.h"
#include "gvmailbrowser.h"
#include "gvtestenv.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

// The message view with hostile received messages: nothing they name is read from disk, no
// markup runs, broken and huge messages are shown without hanging.
class tst_GVMailBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void outsideResourcesStayUnloaded_data();
    void outsideResourcesStayUnloaded();
    void htmlShownPlainTextKept_data();
    void htmlShownPlainTextKept();
    void brokenAndHugeMessages_data();
    void brokenAndHugeMessages();
    void linksDoNotOpen();

private:
    QString m_image;
    QString m_css;
};

void tst_GVMailBrowser::initTestCase()
{
    // The picture is 400 pixels high, twice the 200 the page may reach, so loading it shows in the
    // document's height.
    m_image = GVTestEnv::tempPath() + QStringLiteral("/big.png");
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(m_image));
    m_css = GVTestEnv::tempPath() + QStringLiteral("/evil.css");
    // The destructor closes the file when this function returns, so the rules are on disk before a
    // row names them.
    QFile css(m_css);
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("p { color: #ff0000; font-size: 72pt; }");
}

// The empty line after Content-Type ends the headers. The HTML follows with no transfer encoding,
// so callers pass UTF-8 bytes to match the declared charset.
static QByteArray htmlMessage(const QByteArray& html)
{
    return "From: a@b.pl\r\nTo: c@d.pl\r\nSubject: x\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n"
           + html + "\r\n";
}

void tst_GVMailBrowser::outsideResourcesStayUnloaded_data()
{
    QTest::addColumn<QString>("html");
    const QString img = QUrl::fromLocalFile(m_image).toString();
    const QString css = QUrl::fromLocalFile(m_css).toString();
    QTest::newRow("file image") << QStringLiteral("<p>x</p><img src=\"%1\">").arg(img);
    // The same picture without a scheme, so it reaches the view as a bare path and not as a file
    // URL.
    QTest::newRow("plain path image") << QStringLiteral("<p>x</p><img src=\"%1\">").arg(m_image);
    QTest::newRow("network image") << QStringLiteral("<p>x</p><img src=\"http://127.0.0.1:1/a.png\">");
    // The message has a single part and no Content-ID, so this reference has nothing to resolve
    // to.
    QTest::newRow("cid image") << QStringLiteral("<p>x</p><img src=\"cid:part1@x\">");
    QTest::newRow("style sheet") << QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head>"
                                                   "<body><p>x</p></body></html>").arg(css);
    QTest::newRow("background") << QStringLiteral("<body background=\"%1\"><p>x</p></body>").arg(img);
}

void tst_GVMailBrowser::outsideResourcesStayUnloaded()
{
    QFETCH(QString, html);
    GVMail mail;
    mail.setData(htmlMessage(html.toUtf8()));
    GVMailBrowser view;
    view.resize(600, 400);
    view.setMail(&mail);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Showing and grabbing the view makes it lay out and paint the page, the point at which images
    // are asked for; the checks below would prove little without it.
    view.grab();
    // The 400 pixel image or the 72 point style would make the page this tall.
    QVERIFY2(view.document()->size().height() < 200, qPrintable(QString::number(view.document()->size().height())));
    // The first fragment is the paragraph's "x", which the style sheet would turn red.
    const QTextCharFormat f = view.document()->firstBlock().begin().fragment().charFormat();
    QVERIFY(f.foreground().color() != QColor(Qt::red));
    // Asks for the existing file directly, past the markup: the answer must be valid, yet at most
    // 1 pixel wide instead of 400.
    const QVariant res = view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(m_image));
    QVERIFY(res.isValid());
    QVERIFY(res.value<QImage>().width() <= 1);
}

void tst_GVMailBrowser::htmlShownPlainTextKept_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("script") << htmlMessage("<p>Hi</p><script>document.write('pwned')</script>")
                            << QStringLiteral("Hi");
    // Parsed as HTML, this body would read "bold & co"; the tags must survive as typed.
    QTest::newRow("plain markup stays text")
        << QByteArray("From: a@b.pl\r\nTo: c@d.pl\r\nSubject: x\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                      "<b>bold</b> & co\r\n")
        << QStringLiteral("<b>bold</b> & co");
    // The tab makes the Bcc line a continuation of Subject, not a header of its own, and the body
    // must still be found after it.
    QTest::newRow("header injection") << QByteArray("From: a@b.pl\r\nSubject: x\r\n\tBcc: z@z.pl\r\n"
                                                    "Content-Type: text/plain\r\n\r\nbody\r\n")
                                      << QStringLiteral("body");
}

void tst_GVMailBrowser::htmlShownPlainTextKept()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, shown);
    GVMail mail;
    mail.setData(raw);
    GVMailBrowser view;
    view.setMail(&mail);
    QCOMPARE(view.toPlainText().trimmed(), shown);
    QVERIFY(!view.toPlainText().contains(QLatin1String("pwned")));
    // A null mail is accepted and must empty the view, leaving nothing of the message before it.
    view.setMail(nullptr);
    QVERIFY(view.toPlainText().isEmpty());
}

void tst_GVMailBrowser::brokenAndHugeMessages_data()
{
    QTest::addColumn<QByteArray>("raw");
    // The body is not valid base64 and the closing boundary is cut to "--z", so the part has no
    // proper end.
    QTest::newRow("broken mime") << QByteArray("Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--zz\r\n"
                                               "Content-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                               "!!!notbase64###\r\n--z");
    QTest::newRow("no headers") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("empty") << QByteArray();
    QByteArray big = "From: a@b.pl\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                     "Content-Type: text/plain\r\n\r\nsee attachment\r\n--b\r\n"
                     "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                     "Content-Disposition: attachment; filename=\"big.bin\"\r\n\r\n";
    // 76 characters are a multiple of 4, so each line decodes on its own, to 57 bytes. With the
    // line break it adds 78 bytes, and the loop passes 10 MB by less than one line, well within
    // the 4096 spare bytes reserved.
    const QByteArray line = QByteArray(76, 'A') + "\r\n";
    big.reserve(big.size() + 10 * 1024 * 1024 + 4096);
    while (big.size() < 10 * 1024 * 1024)
        big += line;
    big += "--b--\r\n";
    QTest::newRow("10 MB attachment") << big;
}

// No time is measured: a hang would show only through Qt Test's own timeout.
void tst_GVMailBrowser::brokenAndHugeMessages()
{
    QFETCH(QByteArray, raw);
    GVMail mail;
    mail.setData(raw);
    GVMailBrowser view;
    view.setMail(&mail);
    // The attachment is not shown as text: the view holds at most the message's text part.
    QVERIFY(view.toPlainText().size() < 1024);
}

void tst_GVMailBrowser::linksDoNotOpen()
{
    GVMail mail;
    mail.setData(htmlMessage("<a href=\"file:///etc/passwd\">click</a>"));
    GVMailBrowser view;
    view.setMail(&mail);
    // QTextBrowser follows links by default, so the view has to switch this off itself.
    QVERIFY(!view.openLinks());
    QVERIFY(!view.openExternalLinks());
    const QString before = view.toPlainText();
    // Emitting the signal runs whatever is connected to a click, without a mouse. The setSource
    // call then navigates regardless of the two link properties, so it tests the loading itself;
    // "root:" would come from the password file's first entry.
    emit view.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    view.setSource(QUrl(QStringLiteral("file:///etc/passwd")));
    QVERIFY(!view.toPlainText().contains(QLatin1String("root:")));
}

GV_TEST_MAIN(tst_GVMailBrowser)
#include "tst_gvmailbrowser.moc"
