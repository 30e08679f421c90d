/*
 * Exercises composing, storing and reading of mail through GVMail and GVMailParts. Much of it is a
 * round trip: a message is composed or laid out as text, its sendData() goes into a second object
 * by setData(), and the getters of both are compared. Where the right answer is a matter of
 * reading, vmime serves as the yardstick, and for attachment names Python's mail reader as well.
 * Cost is checked with the GVMailTesting counters, which keep running from test to test, so a test
 * takes them just before the call it measures and compares differences. initTestCase() has to come
 * first, as it sets up the mail system the others use.
 */
#include "gvmail.h"
#include "gvmailparts.h"
#include "gvmailtesting.h"
#include "gvtestdeepmessage.h"
#include "gvtestenv.h"
#include "gvtestfile.h"
#include "gvtestsmtpserver.h"

#include <QProcess>
#include <QTemporaryDir>

#include <vmime/vmime.hpp>

namespace {

// An attachment in the form the tests compare. roundTrip() fills one from the file it writes to
// disk and attachmentsOf() fills one from the message text, so equal values mean that name and
// bytes survived the journey.
struct Part
{
    QString name;
    QByteArray data;
};

// The size is passed along with the pointer because mail data may hold zero bytes; building the
// string from the pointer alone would cut it at the first one.
vmime::string toStd(const QByteArray& b)
{
    return vmime::string(b.constData(), size_t(b.size()));
}

// Lists the attachments as vmime's own parser finds them, with the transfer encoding undone. It
// goes round GVMailParts on purpose of comparison: a mistake shared by GVMail's writing and
// reading would not cancel out here.
QList<Part> attachmentsOf(const QByteArray& raw)
{
    QList<Part> out;
    vmime::messageParser parser(toStd(raw));
    for (const auto& a : parser.getAttachmentList()) {
        vmime::string data;
        // The adapter writes into the string it was given by reference, so the string must be
        // declared before it and outlive it.
        vmime::utility::outputStreamStringAdapter os(data);
        a->getData()->extract(os);
        // An attachment name carries its own charset. It is converted to UTF-8 here because the
        // next line decodes it with fromUtf8.
        const vmime::string name = a->getName().getConvertedText(vmime::charset(vmime::charsets::UTF_8));
        out << Part{QString::fromUtf8(name.data(), qsizetype(name.size())),
                    QByteArray(data.data(), qsizetype(data.size()))};
    }
    return out;
}

// Header fields of the raw text by name, as a reader parses them.
int headerCount(const QByteArray& raw, const char* name)
{
    // Parses the text with vmime and looks at the top header alone, not at those of inner parts.
    // Text such as "Bcc:" inside a folded Subject is therefore not counted, while a line that has
    // become a field of its own is.
    vmime::message msg;
    msg.parse(toStd(raw));
    int n = 0;
    // Field names are compared without regard to case, as mail headers require; the comparison
    // gives 1 for a match and 0 otherwise, which is what gets added up.
    for (const auto& f : msg.getHeader()->getFieldList())
        n += QString::fromStdString(f->getName()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    return n;
}

// Drops the To field together with its folded lines, so that two messages can be compared in all
// the rest. "A: 1\nTo: x\n y\nB: 2" becomes "A: 1\nB: 2\n": each piece kept gets a line end, the
// last one too, so the result is fit for comparing with another result of this function and not
// with the raw text.
QByteArray withoutTo(const QByteArray& raw)
{
    QList<QByteArray> lines = raw.split('\n');
    QByteArray out;
    bool inTo = false;
    bool inHeader = true;
    for (const QByteArray& line : lines) {
        // Splitting at the line feed leaves the carriage return on the line, so the blank line
        // that ends the header is "\r" in a CRLF message and empty in an LF one. After it nothing
        // is dropped, even a body line that begins with "To:".
        if (inHeader && (line == "\r" || line.isEmpty()))
            inHeader = false;
        if (inHeader && line.toLower().startsWith("to:")) {
            inTo = true;
            continue;
        }
        // A header line that begins with a blank or a tab continues the field before it; it is
        // dropped only while that field is To, so the folded Received line stays.
        if (inTo && inHeader && (line.startsWith(' ') || line.startsWith('\t')))
            continue;
        inTo = false;
        out += line + '\n';
    }
    return out;
}

// A message with details that a rewrite would change: a field folded with a tab, another folded
// with two blanks, a run of blanks and a raw 8-bit byte in X-Custom, and a body line that is a
// single dot. The tests compare it byte for byte. In ISO-8859-2 the bytes b1 and b6 of the body
// are "ą" and "ś".
const char* receivedMessage =
    "Return-Path: <nadawca@przyklad.pl>\r\n"
    "Received: from mx.przyklad.pl by poczta.example.com\r\n"
    "\twith ESMTP id 12345; Mon, 1 Jun 2026 10:00:00 +0200\r\n"
    "From: =?ISO-8859-2?Q?=A3ukasz_Nadawca?= <nadawca@przyklad.pl>\r\n"
    "To: Odbiorca <odbiorca@example.com>,\r\n"
    "  drugi@example.com\r\n"
    "Bcc: ukryty@example.com\r\n"
    "Subject: =?ISO-8859-2?Q?Zam=F3wienie_=B6rodkowe?=\r\n"
    "Date: Mon, 1 Jun 2026 10:00:00 +0200\r\n"
    "X-Custom:   odst\xeap  bez zmian\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=ISO-8859-2\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "\r\n"
    "Pi\xb1tek \xb6roda\r\n"
    ".\r\n"
    "koniec\r\n";

} // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name ending in _data, whose rows it runs one at a time. A new test needs both declared here
// under matching names if it is to have rows.
class tst_GVMail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void everyOfferedCharsetRoundTrips_data();
    void everyOfferedCharsetRoundTrips();
    void textTheCharsetCannotCarryIsNotLost();
    void receivedBytesKeptExceptTo();
    void largeMessageReadsAsItsText_data();
    void largeMessageReadsAsItsText();
    void deepMessageReadInOnePass_data();
    void deepMessageReadInOnePass();
    void partsToldApart_data();
    void partsToldApart();
    void manyPartsKeepTheRestWhole();
    void storedFormKeepsBcc();
    void headerInjection_data();
    void headerInjection();
    void readingWithAnotherCharset();
    void unreadableAttachmentIsRefused();
    void attachmentNamesArriveAsTheUserSawThem_data();
    void attachmentNamesArriveAsTheUserSawThem();
    void fileSizesWithoutDecoding_data();
    void fileSizesWithoutDecoding();
    void copyReadsNothingAgain_data();
    void copyReadsNothingAgain();
    void plainHeadersReadAsTheLibraryReadsThem_data();
    void plainHeadersReadAsTheLibraryReadsThem();
    void quotedPrintableReadAsTheLibraryReadsIt_data();
    void quotedPrintableReadAsTheLibraryReadsIt();
    void textReadAsTheLibraryConvertsIt_data();
    void textReadAsTheLibraryConvertsIt();

private:
    // Holds the files roundTrip() attaches and is removed with the test object.
    // unreadableAttachmentIsRefused() counts on "brak.pdf" not being in it, so no row may use that
    // name.
    QTemporaryDir m_files;
};

// Qt Test calls this slot before the others by its name, and does not run them when a check in it
// fails; a missing temporary directory thus stops the run here instead of failing later in a less
// obvious place.
void tst_GVMail::initTestCase()
{
    GVMail::initMailSystem();
    QVERIFY(m_files.isValid());
}

// The contentType column is what the composed mail should report, not something passed to it. The
// rows need charsets able to carry their text, because the test also demands that the charset set
// is the charset reported.
void tst_GVMail::roundTrip_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("contentType");

    const QString pl = QStringLiteral("Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ");
    const QString name = QStringLiteral("Łukasz Żółć <lukasz@przyklad.pl>");
    QTest::newRow("ascii") << "Jan Kowalski <jan@przyklad.pl>" << "anna@przyklad.pl, Piotr <piotr@przyklad.pl>"
                           << "Hello" << "Plain text\nsecond line\n" << 0 << "cc@przyklad.pl"
                           << "bcc@przyklad.pl" << "ISO-8859-2" << QStringList() << "text/plain";
    // These four charsets can all carry the Polish letters of the row. The body ends with lines of
    // one and two dots, which a mail transfer treats specially and which must stay as typed in the
    // stored text.
    for (const char* cs : {"ISO-8859-2", "Windows-1250", "UTF-8", "ISO-8859-13"}) {
        QTest::newRow(qPrintable(QStringLiteral("polish %1").arg(QLatin1String(cs))))
            << name << QStringLiteral("Jędrzej Ślęzak <jedrzej@przyklad.pl>") << pl
            << pl + QStringLiteral("\n.\n..\nkoniec") << 1 << QString() << QString() << QString::fromLatin1(cs)
            << QStringList() << "text/plain";
    }
    // The format is 1 here as in the Polish rows above, yet text/html is expected where they
    // expect text/plain: the type has to follow from the body, which begins with an html tag.
    QTest::newRow("html body") << name << "anna@przyklad.pl" << pl
                               << QStringLiteral("<html><body><p>Treść <b>pogrubiona</b></p></body></html>") << 1
                               << QString() << QString() << "UTF-8" << QStringList() << "text/html";
    // The dash in the second file name does not exist in ISO-8859-2, the charset of this message.
    // The name must still arrive whole, and the message must keep ISO-8859-2 for its text.
    QTest::newRow("two attachments") << name << "anna@przyklad.pl" << "Załączniki" << pl << 1
                                     << "Ewa <ewa@przyklad.pl>" << "ukryty@przyklad.pl" << "ISO-8859-2"
                                     << QStringList{QStringLiteral("faktura żółta.pdf"),
                                                    QStringLiteral("Łódź – plan.txt")}
                                     << "text/plain";
    // The subject is too long for one header line. Folding it and joining it again must neither
    // lose nor add a blank, in the stretch of encoded Polish words as well as in the plain ASCII
    // one.
    QTest::newRow("long folded subject")
        << name << "anna@przyklad.pl"
        << QStringLiteral("Bardzo długi temat wiadomości, który na pewno nie zmieści się w jednym wierszu "
                          "nagłówka i musi zostać złamany - Very long ASCII words follow here as well")
        << "x" << 0 << QString() << QString() << "ISO-8859-2" << QStringList() << "text/plain";
    QTest::newRow("empty cc and bcc") << "jan@przyklad.pl" << "anna@przyklad.pl" << "Bez kopii" << "Treść"
                                      << 0 << QString() << QString() << "UTF-8" << QStringList() << "text/plain";
}

// Composes x, stores its text, reads that into y and compares the two. The expected values of the
// fields are those x gives and not those of the row, so the test asks that storing changes nothing
// and leaves open how the constructor tidies what it was given.
void tst_GVMail::roundTrip()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(int, format);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(QString, encoding);
    QFETCH(QStringList, files);
    QFETCH(QString, contentType);

    GVMail x(from, to, subject, body, format, cc, bcc);
    x.setEncoding(encoding);
    QList<Part> parts;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = m_files.filePath(files.at(i));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length 17 is given because of the zero byte in the middle; it takes in the 16
        // characters of the literal and its closing zero. With 500 copies of the index after it
        // each file is 517 bytes long, and the two files differ.
        Part p{files.at(i), QByteArray("%PDF binary \x00\x01\xff ", 17) + QByteArray::number(i).repeated(500)};
        f.write(p.data);
        // Closing writes out what QFile still buffers; attaching before that could pick up a
        // shorter file than the one remembered in parts.
        f.close();
        parts << p;
        QVERIFY(x.attach(path, true));
    }
    // A charset that can carry the text stays as chosen. textTheCharsetCannotCarryIsNotLost()
    // covers the other case, where it gives way to UTF-8.
    QCOMPARE(x.encoding(), encoding);
    QCOMPARE(x.contentType(), contentType);
    const QByteArray raw = x.sendData();
    QVERIFY(x.getMemSize() > 1);
    QCOMPARE(x.sendData(), raw);    // stable: the same text every time

    GVMail y(nullptr);
    y.setData(raw);
    // Reading a text and giving it back returns the same bytes, not a message composed anew from
    // the fields.
    QCOMPARE(y.sendData(), raw);
    QCOMPARE(y.from(), x.from());
    QCOMPARE(y.to(), x.to());
    QCOMPARE(y.cc(), x.cc());
    QCOMPARE(y.bcc(), x.bcc());
    QCOMPARE(y.subject(), x.subject());
    QCOMPARE(y.body(), x.body());
    QCOMPARE(y.encoding(), x.encoding());
    QCOMPARE(y.contentType(), x.contentType());
    QCOMPARE(y.date(), x.date());
    // Two invalid dates would also compare equal, so the comparison above proves something only
    // together with this check.
    QVERIFY(y.date().isValid());

    const QList<Part> got = attachmentsOf(y.sendData());
    // A failed comparison leaves the test at once, which is what keeps the index of the loop below
    // within both lists.
    QCOMPARE(got.size(), parts.size());
    for (int i = 0; i < parts.size(); ++i) {
        QCOMPARE(got.at(i).name, parts.at(i).name);
        QCOMPARE(got.at(i).data, parts.at(i).data);
    }
    // An empty copy field must leave no header line at all, not one with an empty value.
    if (cc.isEmpty())
        QCOMPARE(headerCount(raw, "Cc"), 0);
    if (bcc.isEmpty())
        QCOMPARE(headerCount(raw, "Bcc"), 0);
}

// Charsets a message may be set to, several of which have no Polish letters. That is why the test
// that uses these rows keeps its text to plain ASCII.
void tst_GVMail::everyOfferedCharsetRoundTrips_data()
{
    QTest::addColumn<QString>("encoding");
    for (const char* cs : {"ISO-8859-2", "Windows-1250", "UTF-8", "UTF-7", "ISO-8859-13", "ISO-8859-4", "KOI8-R",
                           "ISO-8859-5", "Windows-1251", "KOI8-U", "ISO-8859-7", "ISO-8859-1", "ISO-8859-15"})
        QTest::newRow(cs) << QString::fromLatin1(cs);
}

void tst_GVMail::everyOfferedCharsetRoundTrips()
{
    QFETCH(QString, encoding);
    // Every charset of the rows can carry this ASCII body, so none has cause to be replaced. The
    // name must come back spelled as in the row; a message labelled US-ASCII because its text
    // happens to fit would fail.
    GVMail x(QStringLiteral("a@przyklad.pl"), QStringLiteral("b@przyklad.pl"), QStringLiteral("Test"),
             QStringLiteral("Body text 123\n"), 1, QString(), QString());
    x.setEncoding(encoding);
    GVMail y;
    y.setData(x.sendData());
    QCOMPARE(y.encoding(), encoding);
    QCOMPARE(y.body(), x.body());
}

void tst_GVMail::textTheCharsetCannotCarryIsNotLost()
{
    GVMail x(QStringLiteral("a@przyklad.pl"), QStringLiteral("b@przyklad.pl"), QStringLiteral("Żółw"),
             QStringLiteral("Źdźbło"), 0, QString(), QString());
    // ISO-8859-1 has "ó" but neither "Ż" nor "ł" nor "ź". The subject and the body both need more
    // than it offers, so the mail reports UTF-8 instead of sending question marks in place of
    // letters.
    x.setEncoding(QStringLiteral("ISO-8859-1"));
    QCOMPARE(x.encoding(), QStringLiteral("UTF-8"));
    GVMail y;
    y.setData(x.sendData());
    QCOMPARE(y.body(), QStringLiteral("Źdźbło"));
    QCOMPARE(y.subject(), QStringLiteral("Żółw"));
}

// Goes through three stages: the message as received, the same object after setTo(), and a fresh
// object reading the changed text. The first must give the bytes back unaltered, the second may
// differ in the To field alone, and the third must agree with the second.
void tst_GVMail::receivedBytesKeptExceptTo()
{
    const QByteArray raw(receivedMessage);
    GVMail m;
    m.setData(raw);
    QCOMPARE(m.sendData(), raw);
    QCOMPARE(m.from(), QStringLiteral("Łukasz Nadawca <nadawca@przyklad.pl>"));
    // The To field is folded over two lines in the text; the getter joins them with a single
    // blank.
    QCOMPARE(m.to(), QStringLiteral("Odbiorca <odbiorca@example.com>, drugi@example.com"));
    QCOMPARE(m.bcc(), QStringLiteral("ukryty@example.com"));
    QCOMPARE(m.subject(), QStringLiteral("Zamówienie środkowe"));
    // The getter gives line feeds where the text has CRLF, and the line holding a single dot is an
    // ordinary line of the body.
    QCOMPARE(m.body(), QStringLiteral("Piątek środa\n.\nkoniec\n"));
    QCOMPARE(m.encoding(), QStringLiteral("ISO-8859-2"));
    // 10:00 at an offset of +0200 is 8:00 UTC.
    QCOMPARE(m.date(), QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC));

    // The new value holds a line break followed by what looks like a field. It must end up inside
    // the To field: the checks below find one To, the one Bcc the message came with, and no line
    // that begins with the added Bcc.
    m.setTo(QStringLiteral("Żaneta Nowa <zaneta@example.com>\r\nBcc: wtracony@example.com"));
    const QByteArray changed = m.sendData();
    QCOMPARE(withoutTo(changed), withoutTo(raw));
    QCOMPARE(headerCount(changed, "To"), 1);
    QCOMPARE(headerCount(changed, "Bcc"), 1);
    QVERIFY(!changed.contains("\nBcc: wtracony"));
    // Just the beginning is compared, which leaves open what becomes of the text after the line
    // break.
    QVERIFY(m.to().startsWith(QStringLiteral("Żaneta Nowa <zaneta@example.com>")));
    QCOMPARE(m.bcc(), QStringLiteral("ukryty@example.com"));
    QCOMPARE(m.body(), QStringLiteral("Piątek środa\n.\nkoniec\n"));

    GVMail copy;
    // What the object says after setTo() and what a reader finds in its text must not drift apart.
    copy.setData(changed);
    QCOMPARE(copy.to(), m.to());
}

// The layouts are written with LF throughout. The test puts in the attachment first and turns the
// line ends into CRLF afterwards, so a row must not contain CRLF itself.
void tst_GVMail::largeMessageReadsAsItsText_data()
{
    // A message of some megabytes, its parts given as "%ATTACHMENT%" for a large body; lines end
    // in CRLF unless the row says otherwise.
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("lf");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("encoding");
    const QByteArray head = "From: Jan <jan@przyklad.pl>\nTo: ewa@przyklad.pl\nSubject: =?UTF-8?Q?Projekt_=C5=BCagla?=\n"
                            "Date: Mon, 1 Jun 2026 09:15:00 +0200\nMIME-Version: 1.0\n";
    // The literal is split before "czeniu" because "c" is a hexadecimal digit and would otherwise
    // be taken into the \xb1 escape.
    const QByteArray text = "Content-Type: text/plain; charset=ISO-8859-2\nContent-Transfer-Encoding: 8bit\n\n"
                            "W za\xb3\xb1" "czeniu projekt.\n";
    // There is no line end after the placeholder. Each layout adds what comes next itself, which
    // lets the "no closing delimiter" row stop right at the last character of the attachment.
    const QByteArray big = "Content-Type: application/octet-stream; name=\"p.bin\"\n"
                           "Content-Transfer-Encoding: base64\n\n%ATTACHMENT%";
    // Text before the first delimiter and after the closing one belongs to no part, so neither
    // "Preambuła" nor "Epilog" may show up in the body expected.
    const QByteArray mixed = head + "Content-Type: multipart/mixed; boundary=\"GRANICA\"\n\nPreambu\xb3" "a.\n"
                             "--GRANICA\n" + text + "--GRANICA\n" + big + "\n--GRANICA--\nEpilog.\n";
    // The body expected has no line end although the part's line has one: the line break before a
    // delimiter counts as part of the delimiter.
    QTest::newRow("text and attachment") << mixed << false << QStringLiteral("W załączeniu projekt.")
                                         << QStringLiteral("text/plain") << QStringLiteral("ISO-8859-2");
    QTest::newRow("text and attachment, LF lines") << mixed << true << QStringLiteral("W załączeniu projekt.")
                                                   << QStringLiteral("text/plain") << QStringLiteral("ISO-8859-2");
    // Of the two texts in the inner multipart the HTML one is shown, and the type and charset
    // reported are those of the part shown, not of the plain text before it.
    QTest::newRow("attachment first, nested alternative")
        << head + "Content-Type: multipart/mixed; boundary=\"A\"\n\n--A\n" + big
               + "\n--A\nContent-Type: multipart/alternative; boundary=\"B\"\n\n--B\n" + text
               + "--B\nContent-Type: text/html; charset=UTF-8\n\n<p>Za\xc5\x82\xc4\x85" "cznik</p>\n--B--\n"
                 "\n--A\n" + big + "\n--A--\n"
        << false << QStringLiteral("<p>Załącznik</p>") << QStringLiteral("text/html") << QStringLiteral("UTF-8");
    // A part's text holding the boundary (the prefix of a longer one here) is read by the library
    // as it always was.
    QTest::newRow("boundary inside a part")
        << head + "Content-Type: multipart/mixed; boundary=\"GRANICA\"\n\n--GRANICA\n" + text
               + "--GRANICA\nContent-Type: application/octet-stream\n\n--GRANICA2 w tre\xc5\x9b" "ci\n%ATTACHMENT%"
                 "\n--GRANICA--\n"
        << false << QStringLiteral("W załączeniu projekt.") << QStringLiteral("text/plain")
        << QStringLiteral("ISO-8859-2");
    // With no text to show the body is empty, but the type is still that of the single part, and
    // the charset is the default for a part that names none.
    QTest::newRow("one part, no text")
        << head + "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n%ATTACHMENT%\n"
        << false << QString() << QStringLiteral("application/pdf") << QStringLiteral("US-ASCII");
    // The message breaks off without "--GRANICA--". The last part then runs to the end of the
    // text, and the part before it is read as usual.
    QTest::newRow("no closing delimiter")
        << head + "Content-Type: multipart/mixed; boundary=\"GRANICA\"\n\n--GRANICA\n" + text + "--GRANICA\n" + big
        << false << QStringLiteral("W załączeniu projekt.") << QStringLiteral("text/plain")
        << QStringLiteral("ISO-8859-2");
    // Blanks and tabs after a delimiter are allowed and belong to neither part.
    QTest::newRow("delimiter padded with blanks")
        << head + "Content-Type: multipart/mixed; boundary=\"GRANICA\"\n\n--GRANICA  \n" + text + "--GRANICA\t\n" + big
               + "\n--GRANICA-- \n"
        << false << QStringLiteral("W załączeniu projekt.") << QStringLiteral("text/plain")
        << QStringLiteral("ISO-8859-2");
    // Wraps the attachment from the inside out: level 40 goes on first and level 1 last, so N1 is
    // the outermost boundary. N1 also begins N10 to N19, so a delimiter matched by its beginning
    // alone would end parts too early. The text to show stands beside this nest, not in it.
    QByteArray deep = "%ATTACHMENT%";
    for (int level = 40; level > 0; --level) {
        const QByteArray b = "N" + QByteArray::number(level);
        deep = "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b + "\n" + deep + "\n--" + b + "--\n";
    }
    QTest::newRow("nested deeper than the reader follows")
        << head + "Content-Type: multipart/mixed; boundary=\"GRANICA\"\n\n--GRANICA\n" + text + "--GRANICA\n" + deep
               + "\n--GRANICA--\n"
        << false << QStringLiteral("W załączeniu projekt.") << QStringLiteral("text/plain")
        << QStringLiteral("ISO-8859-2");
}

void tst_GVMail::largeMessageReadsAsItsText()
{
    QFETCH(QByteArray, layout);
    QFETCH(bool, lf);
    QFETCH(QString, body);
    QFETCH(QString, contentType);
    QFETCH(QString, encoding);
    QByteArray attachment;
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. The top byte of
    // each value is taken because the low bits of such a generator repeat after short periods.
    quint32 x = 7;
    QByteArray data(3 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const QByteArray b64 = data.toBase64();
    // 3 MiB become 4194304 base64 characters, cut into 55189 lines of at most 76.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        attachment += b64.mid(i, 76) + '\n';
    // The layout supplies the line end after the placeholder, or none; one left here would be an
    // extra line in the part.
    attachment.chop(1);
    QByteArray raw = layout;
    raw.replace("%ATTACHMENT%", attachment);
    // Done after the attachment is in place, so that its lines get CRLF as well.
    if (!lf)
        raw.replace("\n", "\r\n");
    GVMail m;
    // Both counters are taken right before setData(), and the getters are called after the
    // differences have been checked, so the figures are the cost of reading the message and
    // nothing else.
    const quint64 messages = GVMailTesting::messagesRead();
    const quint64 bytes = GVMailTesting::bytesRead();
    m.setData(raw);
    // Read once by the one-pass reader, whatever the layout: the attachment's bytes looked at
    // once, never decoded, never handed on.
    QCOMPARE(GVMailTesting::messagesRead() - messages, quint64(1));
    const quint64 read = GVMailTesting::bytesRead() - bytes;
    // The lower limit says the whole text was looked at. The 4096 bytes above it leave room for
    // the headers and the short body; decoding the attachment as well would add some 3 million.
    QVERIFY2(read >= quint64(raw.size()) && read <= quint64(raw.size()) + 4096, qPrintable(QString::number(read)));
    QCOMPARE(m.sendData(), raw);
    QCOMPARE(m.from(), QStringLiteral("Jan <jan@przyklad.pl>"));
    QCOMPARE(m.to(), QStringLiteral("ewa@przyklad.pl"));
    QCOMPARE(m.subject(), QStringLiteral("Projekt żagla"));
    // 09:15 at an offset of +0200 is 7:15 UTC.
    QCOMPARE(m.date(), QDateTime(QDate(2026, 6, 1), QTime(7, 15), Qt::UTC));
    QCOMPARE(m.body(), body);
    QCOMPARE(m.contentType(), contentType);
    QCOMPARE(m.encoding(), encoding);
    // compressedData() has to be in the format of qCompress(), with the size in front, as
    // qUncompress() cannot read anything else.
    QCOMPARE(qUncompress(m.compressedData()), raw);
}

// Six rows, each depth at both sizes. If the cost grew with the depth, the limit of twice the size
// would fail at 3000 levels long before it did at 100.
void tst_GVMail::deepMessageReadInOnePass_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<qsizetype>("size");
    for (int depth : {100, 1000, 3000}) {
        for (qsizetype size : {qsizetype(900 * 1024), qsizetype(2200 * 1024)}) {
            // The cast makes the argument match %lld, since the name is put together as printf
            // does it.
            QTest::addRow("depth %d, %lld KB", depth, qlonglong(size / 1024)) << depth << size;
        }
    }
}

void tst_GVMail::deepMessageReadInOnePass()
{
    // However deep the nesting, the message is read in one pass over its bytes: its text shown,
    // its files offered, the levels beyond the reader's reach kept whole as one more file.
    QFETCH(int, depth);
    QFETCH(qsizetype, size);
    // The generator is asked for at least this size, and the next line checks it, because the
    // limits below are worked out from the size the text really has.
    const QByteArray raw = GVTestDeepMessage::make(depth, size);
    QVERIFY(raw.size() >= size);
    const quint64 messages = GVMailTesting::messagesRead();
    const quint64 bytes = GVMailTesting::bytesRead();
    GVMail m;
    m.setData(raw);
    const quint64 read = GVMailTesting::bytesRead() - bytes;
    // Read by the one-pass reader: the text once, then the headers and the shown body decoded, a
    // small multiple of the size, where the library's own parse copied the rest of the text once
    // per level.
    QCOMPARE(GVMailTesting::messagesRead() - messages, quint64(1));
    // For a text of 900 KB this allows up to 1800 KB. Copying the remaining text once for each of
    // 100 levels would pass that many times over.
    QVERIFY2(read >= quint64(raw.size()) && read <= 2 * quint64(raw.size()),
             qPrintable(QStringLiteral("%1 of %2").arg(read).arg(raw.size())));
    QCOMPARE(m.sendData(), raw);
    QCOMPARE(qUncompress(m.compressedData()), raw);
    QCOMPARE(m.body(), QString::fromUtf8(GVTestDeepMessage::text));
    QCOMPARE(m.contentType(), QStringLiteral("text/plain"));
    QCOMPARE(m.subject(), QStringLiteral("Zagnieżdżona"));

    // This reads the text a second time, so it stands after the counters have been compared.
    const GVMailParts parts(raw);
    QStringList names;
    // attachments() gives indexes into parts(), not the parts themselves; content() takes the same
    // indexes.
    for (int i : parts.attachments())
        names << parts.parts().at(i).fileName;
    // The second file is the uncut rest of the deepest levels. No header gives it a name, so its
    // name is empty, and a caller listing files has to cope with that.
    QCOMPARE(names, QStringList({QString::fromLatin1(GVTestDeepMessage::second), QString()}));
    const QList<int> files = parts.attachments();
    QCOMPARE(parts.content(files.at(0)), QByteArray("Drugi plik."));
    // The deepest levels come whole: what the sender nested there, to its closing delimiter.
    const QByteArray rest = parts.content(files.at(1));
    QVERIFY(rest.contains(QByteArray("filename=\"") + GVTestDeepMessage::filler));
    // The rest begins with the header of the level numbered maxDepth and, two checks further down,
    // ends with the closing delimiter of that same level. Nothing of the level around it is
    // included.
    QVERIFY(rest.startsWith("Content-Type: multipart/mixed; boundary=\"poziom-" + QByteArray::number(GVMailParts::maxDepth)));
    QVERIFY(rest.contains("Na samym dnie."));
    QVERIFY(rest.endsWith("--poziom-" + QByteArray::number(GVMailParts::maxDepth) + "--\r\n"));
    QCOMPARE(parts.parts().at(files.at(1)).depth, GVMailParts::maxDepth);
}

// The character "|" stands for a line break wherever it occurs, so a row cannot hold one as text.
void tst_GVMail::partsToldApart_data()
{
    // Layouts given with "|" for line breaks; the expected text and the files offered (name=content).
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("files");
    const QByteArray top = "Subject: x|MIME-Version: 1.0|";
    // Boundary B is never closed. The delimiter of the outer multipart ends both the part and the
    // inner multipart, and the file after it belongs to the outer one.
    QTest::newRow("outer delimiter ends the inner multipart")
        << top + "Content-Type: multipart/mixed; boundary=A||--A|Content-Type: multipart/mixed; boundary=B||--B|"
                 "Content-Type: text/plain||wewnatrz|--A|Content-Type: application/x-a; name=a.bin||AAA|--A--|"
        << QStringLiteral("wewnatrz") << QStringList{QStringLiteral("a.bin=AAA")};
    // Both levels use boundary A. The first "--A--" closes the inner multipart and the "--A" after
    // it opens the next part of the outer one; taken as the end of the outer one, the first would
    // lose b.bin.
    QTest::newRow("same boundary nested: the inner one is meant")
        << top + "Content-Type: multipart/mixed; boundary=A||--A|Content-Type: multipart/alternative; boundary=A||--A|"
                 "Content-Type: text/plain||jeden|--A--||--A|Content-Type: application/x-b; name=b.bin||BBB|--A--|"
        << QStringLiteral("jeden") << QStringList{QStringLiteral("b.bin=BBB")};
    // A delimiter is the whole boundary with at most blanks after it, so "--AB" and "--A x" are
    // lines of the text.
    QTest::newRow("a longer word is no delimiter")
        << top + "Content-Type: multipart/mixed; boundary=A||--A|Content-Type: text/plain||--AB|--A x|--A--|"
        << QStringLiteral("--AB\n--A x") << QStringList();
    // The second part goes from its header straight to the delimiter. It is still offered as a
    // file, with a name and no content, hence nothing after the equals sign.
    QTest::newRow("part without a blank line is all header")
        << top + "Content-Type: multipart/mixed; boundary=A||--A|Content-Type: text/plain||tekst|--A|"
                 "Content-Type: application/x-c; name=c.bin|--A--|"
        << QStringLiteral("tekst") << QStringList{QStringLiteral("c.bin=")};
    // With no boundary named there is nothing to split by, so the whole body is shown, its last
    // line end included because no delimiter follows to claim it.
    QTest::newRow("multipart without a boundary reads as text")
        << top + "Content-Type: multipart/mixed||--X|Content-Type: text/plain||srodek|--X--|"
        << QStringLiteral("--X\nContent-Type: text/plain\n\nsrodek\n--X--\n") << QStringList();
    QTest::newRow("quoted-printable and base64 decoded")
        << top + "Content-Type: multipart/mixed; boundary=A||--A|Content-Type: text/plain; charset=UTF-8|"
                 "Content-Transfer-Encoding: quoted-printable||=C5=BC=C3=B3=C5=82w|--A|"
                 "Content-Type: application/octet-stream|Content-Disposition: attachment; filename=\"=?UTF-8?Q?=C5=BC.txt?=\"|"
                 "Content-Transfer-Encoding: base64||WlpaWg==|--A--|"
        << QStringLiteral("żółw") << QStringList{QStringLiteral("ż.txt=ZZZZ")};
    QTest::newRow("html preferred among the texts of one level")
        << top + "Content-Type: multipart/alternative; boundary=A||--A|Content-Type: text/plain||zwykly|--A|"
                 "Content-Type: text/html||<b>bogaty</b>|--A--|"
        << QStringLiteral("<b>bogaty</b>") << QStringList();
}

void tst_GVMail::partsToldApart()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, shown);
    QFETCH(QStringList, files);
    // Every layout is read with both kinds of line end against the same expectation; the body
    // comes with line feeds either way, while sendData() must keep the line ends it was given.
    for (const char* eol : {"\n", "\r\n"}) {
        QByteArray raw = layout;
        raw.replace('|', eol);
        GVMail m;
        m.setData(raw);
        QCOMPARE(m.body(), shown);
        QCOMPARE(m.sendData(), raw);
        const GVMailParts parts(raw);
        QStringList got;
        for (int i : parts.attachments())
            got << parts.parts().at(i).fileName + QLatin1Char('=') + QString::fromUtf8(parts.content(i));
        QCOMPARE(got, files);
    }
}

// With a limit of 1000, say, 3000 parts would be sent. The list would hold 1001 entries: the
// multipart itself, the parts numbered 0 to 998, and as entry 1000 the rest, which starts at the
// delimiter of part 999.
void tst_GVMail::manyPartsKeepTheRestWhole()
{
    // Hundreds of thousands of parts cost a reader as much as the text, then as much again for
    // each part: past the first parts, the rest comes as one file, nothing of it lost.
    QByteArray raw = "Subject: x\r\nContent-Type: multipart/mixed; boundary=A\r\n\r\n";
    const int count = 3 * GVMailParts::maxParts;
    for (int i = 0; i < count; ++i)
        raw += "--A\r\nContent-Type: text/plain\r\n\r\n" + QByteArray::number(i) + "\r\n";
    raw += "--A--\r\n";
    GVMail m;
    m.setData(raw);
    QCOMPARE(m.body(), QStringLiteral("0"));
    const GVMailParts parts(raw);
    QCOMPARE(parts.parts().size(), qsizetype(GVMailParts::maxParts) + 1);
    const QList<int> files = parts.attachments();
    // The parts read singly are plain texts without a name and are not offered as files. The rest
    // is the one file, and it is the last entry.
    QCOMPARE(files, QList<int>{GVMailParts::maxParts});
    const QByteArray first = "--A\r\nContent-Type: text/plain\r\n\r\n" + QByteArray::number(GVMailParts::maxParts - 1) + "\r\n";
    const QByteArray rest = parts.content(files.first());
    QVERIFY(rest.startsWith(first));
    // The rest reaches to the very end of the message, closing delimiter included.
    QVERIFY(raw.endsWith(rest));
    // The last part read singly ends two bytes before the rest begins. Those two are the CRLF that
    // belongs to the delimiter, so no byte lies between them unaccounted for.
    QCOMPARE(parts.parts().at(GVMailParts::maxParts - 1).to + 2, raw.size() - rest.size());
}

// The text from sendData() is also the stored form, so it carries the Bcc field. The second half
// changes To on a composed mail and checks that Bcc is still there in the text given afterwards.
void tst_GVMail::storedFormKeepsBcc()
{
    GVMail x(QStringLiteral("a@przyklad.pl"), QStringLiteral("b@przyklad.pl"), QStringLiteral("S"),
             QStringLiteral("B"), 1, QString(), QStringLiteral("Tajny <tajny@przyklad.pl>"));
    QCOMPARE(headerCount(x.sendData(), "Bcc"), 1);
    x.setTo(QStringLiteral("c@przyklad.pl"));
    GVMail y;
    y.setData(x.sendData());
    QCOMPARE(y.bcc(), QStringLiteral("Tajny <tajny@przyklad.pl>"));
    QCOMPARE(y.to(), QStringLiteral("c@przyklad.pl"));
}

// The values have a line break in front of something that looks like a field, with CRLF, a bare LF
// or a bare CR. The second subject also holds an empty line, which would end the header and push
// the remaining fields into the body.
void tst_GVMail::headerInjection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("subject") << "subject" << "Oferta\r\nBcc: x@y.pl";
    QTest::newRow("subject with bare LF") << "subject" << "Oferta\nBcc: x@y.pl\n\nbody";
    QTest::newRow("to") << "to" << "a@przyklad.pl\r\nBcc: x@y.pl";
    QTest::newRow("from") << "from" << "a@przyklad.pl\rBcc: x@y.pl";
    QTest::newRow("cc") << "cc" << "c@przyklad.pl\r\nBcc: x@y.pl";
    QTest::newRow("setTo") << "setTo" << "d@przyklad.pl\r\nBcc: x@y.pl";
}

void tst_GVMail::headerInjection()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    const QString ok = QStringLiteral("a@przyklad.pl");
    // Just the field named by the row gets the value and the others are harmless; the two subject
    // rows share a beginning, which is what the test for "subject" goes by. Bcc is left empty, so
    // a Bcc found later can have come from nowhere but the value.
    GVMail x(field == QLatin1String("from") ? value : ok, field == QLatin1String("to") ? value : ok,
             field.startsWith(QLatin1String("subject")) ? value : QStringLiteral("Temat"), QStringLiteral("Treść"), 0,
             field == QLatin1String("cc") ? value : QString(), QString());
    // setTo() is a second way into the header beside the constructor and has to treat line breaks
    // the same way.
    if (field == QLatin1String("setTo"))
        x.setTo(value);
    const QByteArray raw = x.sendData();
    // vmime's reading is checked here and GVMail's own below. The body is compared too, since a
    // header ended early would show up as extra text in it.
    QCOMPARE(headerCount(raw, "Bcc"), 0);
    GVMail y;
    y.setData(raw);
    QCOMPARE(y.bcc(), QString());
    QCOMPARE(y.body(), QStringLiteral("Treść"));
}

// On a received message setEncoding() changes how the bytes are read, not the bytes. In
// Windows-1250 the bytes b1 and b6 are signs and not the letters "ą" and "ś", so the body must
// differ while sendData() stays the same. The value "default" goes back to the charset the message
// names.
void tst_GVMail::readingWithAnotherCharset()
{
    GVMail m;
    m.setData(QByteArray(receivedMessage));
    m.setEncoding(QStringLiteral("Windows-1250"));
    QCOMPARE(m.encoding(), QStringLiteral("Windows-1250"));
    QVERIFY(m.body() != QStringLiteral("Piątek środa\n.\nkoniec\n"));
    QCOMPARE(m.sendData(), QByteArray(receivedMessage));
    m.setEncoding(QStringLiteral("default"));
    QCOMPARE(m.encoding(), QStringLiteral("ISO-8859-2"));
    QCOMPARE(m.body(), QStringLiteral("Piątek środa\n.\nkoniec\n"));
}

void tst_GVMail::unreadableAttachmentIsRefused()
{
    GVMail x(QStringLiteral("a@przyklad.pl"), QStringLiteral("b@przyklad.pl"), QStringLiteral("S"),
             QStringLiteral("B"), 1, QString(), QString());
    // The file was never created. attach() has to say so by its result, and the mail must not keep
    // an empty attachment for it.
    QVERIFY(!x.attach(m_files.filePath(QStringLiteral("brak.pdf")), true));
    QCOMPARE(attachmentsOf(x.sendData()).size(), 0);
}

// Each of the four names comes in two rows, because a composed mail and a mail holding a stored
// text may add the attachment in different ways.
void tst_GVMail::attachmentNamesArriveAsTheUserSawThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("parsed");   // attached to a stored message text rather than a composed one
    // The first name looks like an encoded word with a suffix, the second has the beginning of
    // one, quotes that must be escaped in a header, and a percent sequence that must not be
    // decoded. The other two are ordinary, one with Polish letters.
    const QStringList names{QStringLiteral("=?UTF-8?B?Li4vLi4veA==?=.txt"), QStringLiteral("a=?b \"q\" %20.txt"),
                            QStringLiteral("faktura.pdf"), QStringLiteral("Oferta ąę.pdf")};
    for (const QString& name : names) {
        QTest::newRow(qPrintable(name + QStringLiteral(", composed"))) << name << false;
        QTest::newRow(qPrintable(name + QStringLiteral(", stored text"))) << name << true;
    }
}

// Readers decode encoded words even where the standard has none; a name that merely looks like
// one must still arrive as it stood on the sender's disk, never as a path.
void tst_GVMail::attachmentNamesArriveAsTheUserSawThem()
{
    QFETCH(QString, name);
    QFETCH(bool, parsed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("zawartość");
    f.close();
    GVMail x(QStringLiteral("a@przyklad.pl"), QStringLiteral("b@przyklad.pl"), QStringLiteral("Plik"),
             QStringLiteral("Treść"), 0, QString(), QString());
    GVMail stored(nullptr);
    stored.setData(x.sendData());
    // stored was read from the text of x, so both rows attach to the same message and differ in
    // nothing but how it came to be.
    GVMail& mail = parsed ? stored : x;
    QVERIFY(mail.attach(path, true));
    const QByteArray raw = mail.sendData();

    // This system's own reading.
    const QList<Part> got = attachmentsOf(raw);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().name, name);

    // Another mail reader: Python's, with its current and its older header parser.
    const QString python = GVTestSmtpServer::python();
    // Without Python the test ends here and passes on the strength of vmime's reading above.
    if (python.isEmpty())
        return;
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import sys, email, email.policy\n"
                                         "raw = sys.stdin.buffer.read()\n"
                                         "for policy in (email.policy.default, email.policy.compat32):\n"
                                         "    m = email.message_from_bytes(raw, policy=policy)\n"
                                         "    for p in m.walk():\n"
                                         "        if p.get_filename():\n"
                                         "            sys.stdout.buffer.write(p.get_filename().encode() + b'\\n')\n")});
    QVERIFY(reader.waitForStarted());
    reader.write(raw);
    // The script reads its input to the end before it prints anything, so without this it would go
    // on waiting, and the next call, which has no time limit, would wait with it.
    reader.closeWriteChannel();
    QVERIFY(reader.waitForFinished(-1));
    QCOMPARE(reader.exitCode(), 0);
    const QStringList read = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The script goes through the message once for each of its two policies, so the one attachment
    // is printed twice. The extra parentheses keep the macro from taking the comma in the braces
    // as a separator of its arguments.
    QCOMPARE(read, (QStringList{name, name}));
}

void tst_GVMail::fileSizesWithoutDecoding_data()
{
    // A file's body as sent (lines given with "|", each ended by the line end of the row); the
    // size the list of files shows is the size of the file saved, and where the row gives the
    // file, what is saved is that file.
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    // True where contentSize() has to decode the body to learn its length, which the test sees by
    // the byte counter moving.
    QTest::addColumn<bool>("decodedToMeasure");
    // A null array means that the row gives no file to compare with. QByteArray("") is empty but
    // not null and means that the file saved must be empty, so the two must not be exchanged.
    QTest::addColumn<QByteArray>("expected");
    const QByteArray b64 = QByteArray("Plik zapisany z wiadomo\xc5\x9b" "ci, linia po linii.\n").repeated(9).toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        lines += b64.mid(i, 76) + '|';
    QTest::newRow("base64, no padding") << QByteArray("base64") << QByteArray("QUJD|REVG|") << false << QByteArray("ABCDEF");
    // Seven characters of six bits make 42 bits, which is 5 whole bytes; the two bits left over
    // are dropped.
    QTest::newRow("base64, one pad") << QByteArray("base64") << QByteArray("QUJDREU=|") << false << QByteArray("ABCDE");
    QTest::newRow("base64, two pads") << QByteArray("base64") << QByteArray("QUJDRA==|") << false << QByteArray("ABCD");
    QTest::newRow("base64, lines of 76") << QByteArray("base64") << lines << false << QByteArray();
    QTest::newRow("base64, blanks ending lines") << QByteArray("base64") << QByteArray("QUJD  |REVG\t|") << false
                                                 << QByteArray("ABCDEF");
    QTest::newRow("base64, last line unended") << QByteArray("base64") << QByteArray("QUJDRA==") << false
                                               << QByteArray("ABCD");
    QTest::newRow("base64, empty") << QByteArray("base64") << QByteArray("") << false << QByteArray("");

    // Bodies as senders write them, outside the alphabet here and there: the decoder skips every
    // such character, "=" included wherever it stands, and decodes the rest as one run.
    const QByteArray file = GVTestFile::randomBytes(768, 7);
    const QByteArray clean = GVTestFile::base64Lines(file, "|");
    // The file has 768 bytes, a multiple of three, so its base64 is 1024 characters without
    // padding. What goes in between the groups is therefore the one thing the decoder has to skip,
    // and the result must be the file itself.
    const auto spread = [&clean](const QByteArray& between) {
        // Each line's groups of four characters with "between" between them.
        QByteArray out;
        for (const QByteArray& line : clean.split('|')) {
            // The text ends with a separator, so splitting it leaves an empty last piece, which
            // would become a blank line.
            if (line.isEmpty())
                continue;
            for (qsizetype i = 0; i < line.size(); i += 4)
                out += (i > 0 ? between : QByteArray()) + line.mid(i, 4);
            out += '|';
        }
        return out;
    };
    QTest::newRow("base64, clean lines") << QByteArray("base64") << clean << false << file;
    QTest::newRow("base64, blanks inside lines") << QByteArray("base64") << spread(" ") << false << file;
    QTest::newRow("base64, tabs and blanks inside lines") << QByteArray("base64") << spread(" \t ") << false << file;
    QTest::newRow("base64, stray characters") << QByteArray("base64") << spread("*") << false << file;
    QTest::newRow("base64, stray characters mixed") << QByteArray("base64") << spread("!*.") << false << file;
    QTest::newRow("base64, 8-bit bytes") << QByteArray("base64") << spread("\xc5\x9b\xa0") << false << file;
    QTest::newRow("base64, lone carriage returns") << QByteArray("base64") << spread("\r") << false << file;
    QTest::newRow("base64, blank lines") << QByteArray("base64") << QByteArray(clean).replace("|", "|  ||") << false
                                         << file;
    // Pieces encoded one by one, each padded: the bits of the next piece follow on.
    const QByteArray pieces = GVTestFile::base64Lines(file.left(100), "|") + GVTestFile::base64Lines(file.mid(100, 200), "|")
                              + GVTestFile::base64Lines(file.mid(300), "|");
    // The pieces of 100, 200 and 468 bytes have 134, 267 and 624 characters without their padding.
    // Read as one run these 1025 characters make 768 bytes, but the bits after the first piece are
    // shifted, so the result is not the file and the row names none.
    QTest::newRow("base64, padding inside the text") << QByteArray("base64") << pieces << false << QByteArray();
    // Four characters count and the padding between them is skipped, so this is 3 bytes and not
    // two pieces of one byte.
    QTest::newRow("base64, padding inside a line") << QByteArray("base64") << QByteArray("QQ==QQ==|") << false
                                                   << QByteArray();
    QTest::newRow("base64, padding first") << QByteArray("base64") << QByteArray("==QUJD|") << false
                                           << QByteArray("ABC");
    // A single character carries six bits, less than a byte, so the file is empty.
    QTest::newRow("base64, one character") << QByteArray("base64") << QByteArray("Q|") << false << QByteArray("");
    QByteArray noise;
    // A megabyte without one character that counts: the size must come out as 0 although the body
    // is long, so it cannot be estimated from the length.
    while (noise.size() < 1000 * 1000)
        noise += QByteArray("*!-.=\xc5\x9b \t~#").repeated(7) + '|';
    QTest::newRow("base64, nothing of the alphabet") << QByteArray("base64") << noise << false << QByteArray("");
    const QByteArray large = GVTestFile::randomBytes(100 * 1000, 11);
    QByteArray largeSpread = GVTestFile::base64Lines(large, "|");
    // Puts a blank and a stray character before each line end, so the characters to skip turn up
    // at regular places all through a long body.
    largeSpread.replace('|', " *|");
    QTest::newRow("base64, 100 kB") << QByteArray("base64") << GVTestFile::base64Lines(large, "|") << false << large;
    QTest::newRow("base64, 100 kB, stray characters") << QByteArray("base64") << largeSpread << false << large;

    // Without an encoding the file contains the line ends of the message, which differ between the
    // two passes of the test, so no single file can be given here.
    QTest::newRow("7bit") << QByteArray("7bit") << QByteArray("Linia 1|Linia 2|") << false << QByteArray();
    QTest::newRow("no encoding") << QByteArray() << QByteArray("Linia 1|Linia 2") << false << QByteArray();
    // In this encoding a byte takes one character or three and a line end may vanish, so the
    // length is found by decoding.
    QTest::newRow("quoted-printable") << QByteArray("quoted-printable") << QByteArray("zam=C3=B3wienie =|dalej|")
                                      << true << QByteArray();
}

void tst_GVMail::fileSizesWithoutDecoding()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(bool, decodedToMeasure);
    QFETCH(QByteArray, expected);
    for (const char* eol : {"\n", "\r\n"}) {
        QByteArray raw = "Subject: x|MIME-Version: 1.0|Content-Type: multipart/mixed; boundary=\"B\"||--B|"
                         "Content-Type: text/plain||Tekst.|--B|Content-Type: application/octet-stream; name=\"p.bin\"|"
                         "Content-Disposition: attachment; filename=\"p.bin\"|";
        // The row with an empty encoding leaves the field out altogether instead of sending it
        // empty.
        if (!encoding.isEmpty())
            raw += "Content-Transfer-Encoding: " + encoding + "|";
        // The first separator ends the header. The one before the closing delimiter belongs to the
        // delimiter, so a body that ends with a separator of its own keeps that line end in the
        // file.
        raw += "|" + body + "|--B--|";
        raw.replace('|', eol);
        const GVMailParts parts(raw);
        QCOMPARE(parts.attachments().size(), 1);
        const int file = parts.attachments().first();
        const quint64 before = GVMailTesting::bytesRead();
        // The size is asked for before content() is called and the counter compared straight
        // after, otherwise the decoding done for the file would be counted as part of measuring.
        const qsizetype size = parts.contentSize(file);
        // Measured without decoding, except in an encoding other than base64.
        QCOMPARE(GVMailTesting::bytesRead() != before, decodedToMeasure);
        // What the files page saves.
        const QByteArray saved = parts.content(file);
        QCOMPARE(size, saved.size());
        // The test is for null and not for empty, so the rows that expect an empty file are
        // compared too.
        if (!expected.isNull())
            QCOMPARE(saved, expected);
    }
}

void tst_GVMail::copyReadsNothingAgain_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("readAs");    // the charset the original is read in before it is copied
    QTest::newRow("received") << QByteArray(receivedMessage) << QString();
    QTest::newRow("received, read in another charset") << QByteArray(receivedMessage) << QStringLiteral("Windows-1250");
    QTest::newRow("with files") << GVTestDeepMessage::make(3, 300 * 1024) << QString();
}

void tst_GVMail::copyReadsNothingAgain()
{
    // The viewer's copy of the previewed message: the same message, read once for both; read in
    // its own charset, as a copy from its text would be.
    QFETCH(QByteArray, raw);
    QFETCH(QString, readAs);
    GVMail original;
    original.setData(raw);
    if (!readAs.isEmpty())
        original.setEncoding(readAs);
    // This second reading from the text gives the values expected of the copy. It has to be done
    // before the counters are taken, or it would be counted as the copy's.
    GVMail fromText;
    fromText.setData(raw);
    const quint64 messages = GVMailTesting::messagesRead();
    const quint64 bytes = GVMailTesting::bytesRead();
    GVMail copy;
    copy.copyFrom(original);
    QCOMPARE(GVMailTesting::messagesRead(), messages);
    QCOMPARE(GVMailTesting::bytesRead(), bytes);
    QCOMPARE(copy.sendData(), raw);
    // Equal bytes would not be enough: the copy must share the buffer of the first message, so
    // that a large mail is not held twice.
    QVERIFY(copy.sendData().isSharedWith(original.sendData()));
    // Two objects without parts would also compare equal on the next line, hence this check first.
    QVERIFY(copy.parts());
    QCOMPARE(copy.parts(), original.parts());
    QCOMPARE(copy.from(), fromText.from());
    QCOMPARE(copy.to(), fromText.to());
    QCOMPARE(copy.cc(), fromText.cc());
    QCOMPARE(copy.bcc(), fromText.bcc());
    QCOMPARE(copy.subject(), fromText.subject());
    QCOMPARE(copy.date(), fromText.date());
    QCOMPARE(copy.contentType(), fromText.contentType());
    // In the row read as Windows-1250 the first message reports that charset, while the copy must
    // report the one the message itself names.
    QCOMPARE(copy.encoding(), fromText.encoding());
    QCOMPARE(copy.body(), fromText.body());
    // A message composed here is copied as its text reads.
    GVMail composed(QStringLiteral("Ewa <ewa@przyklad.pl>"), QStringLiteral("jan@przyklad.pl"), QStringLiteral("Temat"),
                    QStringLiteral("Treść."), 1, QString(), QString());
    GVMail composedCopy;
    composedCopy.copyFrom(composed);
    QCOMPARE(composedCopy.sendData(), composed.sendData());
    QCOMPARE(composedCopy.subject(), QStringLiteral("Temat"));
}

// The rows carry no expected values, since the reading made with vmime's header parser serves as
// such. A new way of writing a header can be covered by adding one line.
void tst_GVMail::plainHeadersReadAsTheLibraryReadsThem_data()
{
    // The header of the second part of a message (lines given with "|"): however it is written,
    // the parts, the text shown and the files offered are those the library reads in it.
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("text") << QByteArray("Content-Type: text/plain; charset=utf-8");
    QTest::newRow("quoted charset") << QByteArray("Content-Type: text/plain; charset=\"ISO-8859-2\"");
    QTest::newRow("capitals") << QByteArray("CONTENT-TYPE: TEXT/HTML; CHARSET=UTF-8");
    QTest::newRow("page") << QByteArray("Content-Type: text/html; charset=utf-8|Content-Transfer-Encoding: quoted-printable");
    QTest::newRow("file named by type") << QByteArray("Content-Type: application/pdf; name=\"oferta.pdf\"|"
                                                      "Content-Transfer-Encoding: base64");
    QTest::newRow("file named by disposition")
        << QByteArray("Content-Type: text/plain|Content-Disposition: attachment; filename=\"plik (1).txt\"");
    QTest::newRow("both names") << QByteArray("Content-Type: text/plain; name=a.txt|"
                                              "Content-Disposition: attachment; filename=b.txt");
    QTest::newRow("empty file name") << QByteArray("Content-Type: text/plain; name=a.txt|"
                                                   "Content-Disposition: attachment; filename=\"\"");
    QTest::newRow("blanks around") << QByteArray("Content-Type:   text / plain ;  name = \"a b.txt\" ");
    QTest::newRow("folded") << QByteArray("Content-Type: text/plain;|\tcharset=utf-8;| format=flowed");
    QTest::newRow("inline object") << QByteArray("Content-Type: image/png|Content-Disposition: inline|Content-ID: <a@b>");
    QTest::newRow("located object") << QByteArray("Content-Type: image/png|Content-Location: http://x/y.png");
    QTest::newRow("inline text") << QByteArray("Content-Type: text/plain|Content-Disposition: inline");
    QTest::newRow("encoding in capitals") << QByteArray("Content-Type: application/octet-stream|"
                                                        "Content-Transfer-Encoding: BASE64");
    QTest::newRow("other fields") << QByteArray("X-Mailer: Poczta 1.0|Content-Type: text/plain|X-Other: a=b; c");
    QTest::newRow("no content fields") << QByteArray("X-Mailer: Poczta 1.0");
    QTest::newRow("trailing semicolon") << QByteArray("Content-Type: text/plain;");
    QTest::newRow("blank before semicolon") << QByteArray("Content-Type: text/plain ; charset=utf-8 ;format=flowed");
    QTest::newRow("capital parameters") << QByteArray("Content-Type: text/plain|Content-Disposition: ATTACHMENT; "
                                                      "FILENAME=\"A.TXT\"");
    QTest::newRow("semicolon quoted") << QByteArray("Content-Type: text/plain; name=\"a;b=c.txt\"");
    QTest::newRow("token name") << QByteArray("Content-Type: application/x-tar; name=plik-1.v2.tar");
    QTest::newRow("no blank after colon") << QByteArray("Content-Type:\ttext/plain|Content-Transfer-Encoding:base64");
    QTest::newRow("empty id") << QByteArray("Content-Type: image/gif|Content-ID:");
    // Written so that the library reads them.
    QTest::newRow("comment") << QByteArray("Content-Type: text/plain (tekst); charset=utf-8");
    QTest::newRow("encoded word") << QByteArray("Content-Type: text/plain|Content-Disposition: attachment; "
                                                "filename=\"=?UTF-8?B?xYHDs2TFui50eHQ=?=\"");
    QTest::newRow("RFC 2231") << QByteArray("Content-Type: text/plain|Content-Disposition: attachment; "
                                            "filename*=UTF-8''%C5%81%C3%B3d%C5%BA.txt");
    QTest::newRow("8-bit name") << QByteArray("Content-Type: text/plain; name=\"\xc5\x81\xc3\xb3" "d\xc5\xba.txt\"");
    QTest::newRow("type twice") << QByteArray("Content-Type: text/html|Content-Type: application/pdf");
    QTest::newRow("no subtype") << QByteArray("Content-Type: text");
    QTest::newRow("empty type") << QByteArray("Content-Type: ;charset=utf-8");
    QTest::newRow("unquoted blank") << QByteArray("Content-Type: text/plain; name=m\xc3\xb3j plik.txt");
    QTest::newRow("line without a field") << QByteArray("Content-Type: text/plain|nie pole");
    QTest::newRow("quoted pair") << QByteArray("Content-Type: text/plain; name=\"a\\\"b.txt\"");
    // This row brings an inner header and body of its own. What the test appends after the header
    // therefore falls behind the closing delimiter of the inner multipart.
    QTest::newRow("multipart inside") << QByteArray("Content-Type: multipart/alternative; boundary=W||--W|"
                                                    "Content-Type: text/html||<p>x</p>|--W--");
}

void tst_GVMail::plainHeadersReadAsTheLibraryReadsThem()
{
    QFETCH(QByteArray, header);
    for (const char* eol : {"\n", "\r\n"}) {
        QByteArray raw = "Subject: x|MIME-Version: 1.0|Content-Type: multipart/mixed; boundary=\"B\"||--B|"
                         "Content-Type: text/plain||Pierwsza.|--B|" + header + "||VHJlxZvEhw==|--B--|";
        raw.replace('|', eol);
        // The switch holds for all readings until it is set back, so both objects of the library's
        // side are made while it is on. No check stands between the two calls: one that failed
        // would leave the test with the switch still on for the tests that follow.
        GVMailTesting::setLibraryReadsHeaders(true);
        const GVMailParts library(raw);
        GVMail libraryMail;
        libraryMail.setData(raw);
        GVMailTesting::setLibraryReadsHeaders(false);
        const GVMailParts plain(raw);
        GVMail plainMail;
        plainMail.setData(raw);
        // The numbers of parts must agree before the loop may use one index for both lists.
        QCOMPARE(plain.parts().size(), library.parts().size());
        for (int i = 0; i < plain.parts().size(); ++i) {
            const GVMailParts::Part& a = plain.parts().at(i);
            const GVMailParts::Part& b = library.parts().at(i);
            QCOMPARE(a.type, b.type);
            QCOMPARE(a.typeGiven, b.typeGiven);
            QCOMPARE(a.charset, b.charset);
            QCOMPARE(a.transferEncoding, b.transferEncoding);
            QCOMPARE(a.fileName, b.fileName);
            QCOMPARE(a.hasTypeName, b.hasTypeName);
            QCOMPARE(a.disposition, b.disposition);
            QCOMPARE(a.hasContentId, b.hasContentId);
            QCOMPARE(a.container, b.container);
            QCOMPARE(a.whole, b.whole);
            // The fields may agree and the part still be cut at another place, so the decoded
            // content is compared as well.
            QCOMPARE(plain.content(i), library.content(i));
        }
        QCOMPARE(plain.shownText(), library.shownText());
        QCOMPARE(plain.attachments(), library.attachments());
        QCOMPARE(plainMail.body(), libraryMail.body());
        QCOMPARE(plainMail.contentType(), libraryMail.contentType());
        QCOMPARE(plainMail.encoding(), libraryMail.encoding());
    }
}


// Several rows are not valid quoted-printable: an equals sign before something other than two
// hexadecimal digits, or cut off by the end of the text. What matters is that they are read just
// as vmime reads them.
void tst_GVMail::quotedPrintableReadAsTheLibraryReadsIt_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("Polish text") << QByteArray("Zam=C3=B3wienie przyj=C4=99te.\r\nDzi=C4=99kujemy.\r\n");
    QTest::newRow("soft breaks") << QByteArray("Bardzo d=C5=82uga linia, =\r\nci=C4=85g dalszy =\ni koniec.\n");
    QTest::newRow("small letters") << QByteArray("=c5=82=C5=82");
    QTest::newRow("not hexadecimal") << QByteArray("a=ZZb=G1c=1");
    QTest::newRow("blank after equals") << QByteArray("a= \r\nb");
    QTest::newRow("equals at the end") << QByteArray("koniec=");
    QTest::newRow("one digit at the end") << QByteArray("koniec=4");
    QTest::newRow("soft break at the end") << QByteArray("koniec=\r");
    QTest::newRow("lone line ends") << QByteArray("a\rb\nc\r\n");
    QTest::newRow("8-bit bytes") << QByteArray("Zam\xc3\xb3wienie =3D ok");
    QTest::newRow("empty") << QByteArray();
}

void tst_GVMail::quotedPrintableReadAsTheLibraryReadsIt()
{
    QFETCH(QByteArray, body);
    // The body goes in unchanged, without the "|" replacement used elsewhere, because the rows
    // depend on the exact mix of CR, LF and CRLF.
    const QByteArray raw = "Subject: x\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + body;
    const vmime::stringContentHandler handler(toStd(body), vmime::encoding("quoted-printable"));
    vmime::string decoded;
    vmime::utility::outputStreamStringAdapter os(decoded);
    handler.extract(os);
    const GVMailParts parts(raw);
    // A message that is not a multipart has its one part at index 0.
    QCOMPARE(parts.content(0), QByteArray(decoded.data(), qsizetype(decoded.size())));
    // The size found for the file must match what is decoded even where the encoding is broken.
    QCOMPARE(parts.contentSize(0), qsizetype(decoded.size()));
}


// Besides clean texts there are some that do not keep to the charset they name: b1 cannot begin a
// UTF-8 character, c5 at the end lacks its second byte, and US-ASCII has no bytes above 7f.
void tst_GVMail::textReadAsTheLibraryConvertsIt_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("Zam\xc3\xb3wienie przyj\xc4\x99te.\r\n");
    QTest::newRow("UTF-8 with a mark") << QByteArray("utf-8") << QByteArray("\xef\xbb\xbfTre\xc5\x9b\xc4\x87");
    QTest::newRow("not UTF-8 after all") << QByteArray("UTF-8") << QByteArray("Pi\xb1tek \xb6roda\r\n");
    QTest::newRow("cut sequence") << QByteArray("UTF-8") << QByteArray("koniec \xc5");
    QTest::newRow("ASCII") << QByteArray("us-ascii") << QByteArray("Plain text.\r\n");
    QTest::newRow("ASCII with 8 bits") << QByteArray("US-ASCII") << QByteArray("Pi\xb1tek");
    QTest::newRow("no charset") << QByteArray() << QByteArray("Plain text.\r\n");
    QTest::newRow("ISO-8859-2") << QByteArray("ISO-8859-2") << QByteArray("Pi\xb1tek \xb6roda");
}

void tst_GVMail::textReadAsTheLibraryConvertsIt()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, text);
    // The row without a charset leaves the parameter out, so the reader has to fall back on its
    // default.
    const QByteArray raw = "Subject: x\r\nContent-Type: text/plain" + (charset.isEmpty() ? QByteArray() : "; charset=" + charset)
                           + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text;
    GVMail m;
    m.setData(raw);
    vmime::string converted;
    try {
        // Converts from the charset the mail reports, or from US-ASCII where the row names none,
        // to UTF-8, so that the same conversion is compared on both sides.
        vmime::charset::convert(toStd(text), converted,
                                vmime::charset(charset.isEmpty() ? "US-ASCII" : m.encoding().toStdString()),
                                vmime::charset(vmime::charsets::UTF_8));
    } catch (const vmime::exception&) {
        // When vmime refuses the text, its bytes are taken as they stand and read as UTF-8 below,
        // where each invalid sequence becomes a replacement character. The mail has to show the
        // same and must not come out empty.
        converted = toStd(text);
    }
    // body() gives line feeds, so the line ends of the converted text are brought to the same form
    // before comparing.
    QCOMPARE(m.body(), QString::fromUtf8(converted.data(), qsizetype(converted.size())).replace(QLatin1String("\r\n"),
                                                                                                QLatin1String("\n")));
}


// The moc file is included after this because the class with Q_OBJECT is defined in a .cpp file;
// without it the slots would have no meta-object and the program would not link.
GV_TEST_MAIN(tst_GVMail)
#include "tst_gvmail.moc"
