/*
 * Runs the fiscal printer class against a port that records each write and hands back scripted
 * answers, then compares the recorded bytes or the returned values with fixed data. Most tests
 * build a Fixture, whose script holds the replies in the order the printer will read them, so a
 * row must supply the status answer before the answer to the command itself. POSNET and OPTIMUS
 * frames have the same shape: ESC P, a body that may end in a check value, ESC backslash. Further
 * tests cover the Mazovia conversion and the error tables, which need no scripted answers.
 */
#include "gvfiscalprinter.h"
#include "gvmazovia.h"
#include "gvscriptedport.h"
#include "gvtestenv.h"

#include <QLocale>
#include <QTextCodec>
#include <clocale>
#include <cmath>
#include <functional>

using Exchange = std::function<void(GVFiscalPrinter&)>;
// Makes the function type storable in a QVariant, which QTest needs for a data column. Rows wrap
// their lambdas in Exchange(...) because the stored type must match the column type exactly.
Q_DECLARE_METATYPE(Exchange)

// Frames, check values, answers and error texts of the printer protocol, over an in-memory port.
class tst_GVFiscalProtocol : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void builders_data();
    void builders();
    void statusByte_data();
    void statusByte();
    void silenceStopsTransactions();
    void errorNumber_data();
    void errorNumber();
    void vatMap_data();
    void vatMap();
    void receiptNumberAndSymbol_data();
    void receiptNumberAndSymbol();
    void lineName_data();
    void lineName();
    void amountsIgnoreLocale();
    void oversizedFrameIsNotSent();
    void unsendableAmountIsRefused_data();
    void unsendableAmountIsRefused();
    void mazovia_data();
    void mazovia();
    void errorTexts_data();
    void errorTexts();
    void errorTableSize();

private:
    // Gives the single-byte text the printer class takes as input. The result is a temporary, so a
    // constData() pointer taken from it is valid only until the end of the full expression that
    // makes the call.
    static QByteArray iso(const QString& text) { return QTextCodec::codecForName("ISO-8859-2")->fromUnicode(text); }
};

namespace {

// Opened printer with a handle on its port. Members are initialised in declaration order, so port
// has to stay above printer, which receives the pointer. Opening leaves no entry in writes: rows
// that expect their frame at index 0 depend on that.
struct Fixture
{
    GVScriptedPort* port = new GVScriptedPort;
    GVFiscalPrinter printer {port};
    explicit Fixture(_GVFiscalPrinterType type = FP_POSNET, const QList<QByteArray>& script = {})
    {
        port->script = script;
        printer.setPrinterType(type);
        printer.openPort();
    }
};

// Adds the frame start and end but computes no check value. The two hex digits are part of the
// body given by the caller, so expected data does not depend on the code under test.
QByteArray frame(const QByteArray& body)
{
    return "\x1bP" + body + "\x1b\\";
}

const QByteArray OK("\x04");

} // namespace

void tst_GVFiscalProtocol::frames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<QList<QByteArray>>("script");
    QTest::addColumn<int>("write");
    QTest::addColumn<QByteArray>("expected");

    const QList<QByteArray> ready {OK, OK, OK};   // status, no open transaction, command taken
    // The frame is at index 2 because the status query and the open-transaction query are written
    // first. The check value is the XOR of the body bytes, starting from 0xFF: for "$h0",
    // FF^24=DB, DB^68=B3, B3^30=83, sent as the text "83".
    QTest::newRow("POSNET start") << int(FP_POSNET) << Exchange([](GVFiscalPrinter& p) { p.startTransaction_POSNET(0); })
                                  << ready << 2 << QByteArray::fromHex("1b5024683038331b5c");
    // The body is "0$h" whatever the count, here 7. It holds the same three bytes as the POSNET
    // "$h0" in another order, and XOR does not depend on order, so the check value is 83 again.
    QTest::newRow("OPTIMUS start ignores count")
        << int(FP_OPTIMUS) << Exchange([](GVFiscalPrinter& p) { p.startTransaction_OPTIMUS(7); }) << ready << 2
        << QByteArray::fromHex("1b5030246838331b5c");
    QTest::newRow("POSNET start of three") << int(FP_POSNET)
                                           << Exchange([](GVFiscalPrinter& p) { p.startTransaction_POSNET(3); }) << ready
                                           << 2 << frame("$h380");
    QTest::newRow("error mode POSNET")
        << int(FP_POSNET) << Exchange([](GVFiscalPrinter& p) { p.setPrinterErrorHandling(FP_ERRORS_DEFAULT); })
        << QList<QByteArray>() << 0 << QByteArray::fromHex("1b503123653838 1b5c");
    QTest::newRow("error mode OPTIMUS other mode")
        << int(FP_OPTIMUS) << Exchange([](GVFiscalPrinter& p) { p.setPrinterErrorHandling(FP_ERRORS_REPORTED); })
        << QList<QByteArray>() << 0 << QByteArray::fromHex("1b503123653838 1b5c");
    // This query carries a check value, "23#s" giving ae, whereas the receipt number query below
    // sends the same "23#s" without one. The frame is at index 1 because a status query goes out
    // first.
    QTest::newRow("VAT query") << int(FP_POSNET) << Exchange([](GVFiscalPrinter& p) { p.setVatMap(); })
                               << QList<QByteArray>{OK} << 1 << QByteArray::fromHex("1b50323323736165 1b5c");
    QTest::newRow("receipt number query")
        << int(FP_OPTIMUS) << Exchange([](GVFiscalPrinter& p) { p.getFiscalReceiptNumber(); }) << QList<QByteArray>() << 0
        << QByteArray::fromHex("1b5032332373 1b5c");
    QTest::newRow("error number query") << int(FP_POSNET) << Exchange([](GVFiscalPrinter& p) { p.getErrorNumber(); })
                                        << QList<QByteArray>() << 0 << QByteArray::fromHex("1b502373 1b5c");
    QTest::newRow("printer symbol query") << int(FP_OPTIMUS) << Exchange([](GVFiscalPrinter& p) { p.getPrinterSymbol(); })
                                          << QList<QByteArray>() << 0 << frame("23#sae");
    QTest::newRow("cancel") << int(FP_POSNET)
                            << Exchange([](GVFiscalPrinter& p) {
                                   p.cancelTransaction_POSNET("SYSTEM", "TRANSACTION IN PROGRESS");
                               })
                            << QList<QByteArray>{OK, OK} << 1 << frame("0$eSYSTEM\rTRANSACTION IN PROGRESS\rd5");
    // The XOR of this body is 0x05 and goes out as the single digit "5", with no leading zero. It
    // is taken after the name is converted, so Ą counts as the Mazovia byte 8f and not as its
    // ISO-8859-2 byte a1.
    QTest::newRow("line with single-digit check value")
        << int(FP_POSNET)
        << Exchange([](GVFiscalPrinter& p) {
               p.printFiscalReceiptLine_POSNET(1, 0, iso(QStringLiteral("MĄKA")).constData(), 1, "A", 2.5, 2.5, 0);
           })
        << QList<QByteArray>() << 0
        << QByteArray::fromHex("1b50313b30246c4d8f4b410d312e30300d412f322e35302f322e35302f302e30302f351b5c");
    // Amounts go out with two decimals and halves rounded up: 3.335 becomes 3.34, 4.995 becomes
    // 5.00 and 0.005 becomes 0.01. The slash in the name turns into a period because slashes
    // separate the amounts.
    QTest::newRow("OPTIMUS line rounds amounts")
        << int(FP_OPTIMUS)
        << Exchange([](GVFiscalPrinter& p) {
               p.printFiscalReceiptLine_OPTIMUS(2, 1, "Cukier 1/2 kg", 1.5, "B", 3.335, 4.995, 0.005);
           })
        << QList<QByteArray>() << 0 << frame("2;1$lCukier 1.2 kg\r1.50\rB/3.34/5.00/0.01/cb");
    QTest::newRow("end frame sends code and total")
        << int(FP_POSNET)
        << Exchange([](GVFiscalPrinter& p) {
               p.endTransaction_POSNET(2, 1.5, 12.5, 9, "OOO", "AAA", "XXX", "WWW", "CASHIER", "SYSNUMBER");
           })
        << QList<QByteArray>() << 0 << frame("1;0$eOOO\r12.50/12.50/c6");
    // The total is sent twice, so each of its bytes cancels out in an XOR. That is why 7.00 here
    // and 12.50 in the row above both end in c6, the value of "1;0$eOOO" plus CR alone.
    QTest::newRow("end frame check value independent of total")
        << int(FP_OPTIMUS)
        << Exchange([](GVFiscalPrinter& p) {
               p.endTransaction_OPTIMUS(0, 0, 7, 0, "OOO", "", "", "", "", "");
           })
        << QList<QByteArray>() << 0 << frame("1;0$eOOO\r7.00/7.00/c6");
    // Nine characters go in and Ź is dropped, leaving eight, with the slash sent as a period. D is
    // written as \x44 because a plain D after \xa3 would be read as another hex digit of that
    // escape.
    QTest::newRow("end code cut to eight and converted")
        << int(FP_POSNET)
        << Exchange([](GVFiscalPrinter& p) {
               p.endTransaction_POSNET(0, 0, 1, 0, iso(QStringLiteral("KASA/ŁÓDŹ")).constData(), "", "", "", "", "");
           })
        << QList<QByteArray>() << 0 << frame("1;0$eKASA.\x9c\xa3\x44\r1.00/1.00/c4");
}

void tst_GVFiscalProtocol::frames()
{
    QFETCH(int, type);
    QFETCH(Exchange, exchange);
    QFETCH(QList<QByteArray>, script);
    QFETCH(int, write);
    QFETCH(QByteArray, expected);
    Fixture f(_GVFiscalPrinterType(type), script);
    exchange(f.printer);
    // Guards the at() below, which must not be called with an index past the end when an exchange
    // stops early.
    QVERIFY(f.port->writes.size() > write);
    QCOMPARE(f.port->writes.at(write).toHex(' '), expected.toHex(' '));
}

void tst_GVFiscalProtocol::builders_data()
{
    QTest::addColumn<bool>("optimus");
    QTest::newRow("POSNET") << false;
    QTest::newRow("OPTIMUS") << true;
}

// Assembles one frame by hand, with the same steps for both command sets. The begin call must
// discard whatever the buffer holds, which is why "stale" is added first and must not show up in
// the result.
void tst_GVFiscalProtocol::builders()
{
    QFETCH(bool, optimus);
    GVScriptedPort* port = new GVScriptedPort;
    GVFiscalPrinter p(port);
    if (optimus) {
        p.addCmdName_OPTIMUS("stale");
        p.addCmdBegining_OPTIMUS();
        p.addCmdInt_OPTIMUS(12);
        p.addCmdName_OPTIMUS(";0$l");
        p.addCmdString_OPTIMUS("Chleb\r");
        p.addCmdDouble_OPTIMUS(-0.001);
        p.addCmdCheckSum_OPTIMUS();
        p.addCmdEnd_OPTIMUS();
    } else {
        p.addCmdName_POSNET("stale");
        p.addCmdBegining_POSNET();
        p.addCmdInt_POSNET(12);
        p.addCmdName_POSNET(";0$l");
        p.addCmdString_POSNET("Chleb\r");
        p.addCmdDouble_POSNET(-0.001);
        p.addCmdCheckSum_POSNET();
        p.addCmdEnd_POSNET();
    }
    // The amount -0.001 must come out as 0.00, without a minus sign. The check value ec covers the
    // body from "12" to "0.00" and leaves out ESC P.
    QCOMPARE(p.commandBuffer(), frame("12;0$lChleb\r0.00ec"));
    // Building a frame sends nothing; the port sees no write from these calls. Taking the command
    // string then empties the buffer, so the next frame starts clean.
    QVERIFY(port->writes.isEmpty());
    optimus ? p.getCmdString_OPTIMUS() : p.getCmdString_POSNET();
    QVERIFY(p.commandBuffer().isEmpty());
    QCOMPARE(int(optimus ? p.charXor_OPTIMUS(0xFF, 0x24) : p.charXor_POSNET(0xFF, 0x24)), 0xDB);
    // Bits are counted from zero at the low end: 0x84 is 1000 0100, so bit 7 is 1 and bit 1 is 0.
    // The value is above 0x7F to cover platforms where char is signed.
    QCOMPARE(optimus ? p.getBitFromChar_OPTIMUS('\x84', 7) : p.getBitFromChar_POSNET('\x84', 7), 1);
    QCOMPARE(optimus ? p.getBitFromChar_OPTIMUS('\x84', 1) : p.getBitFromChar_POSNET('\x84', 1), 0);
}

void tst_GVFiscalProtocol::statusByte_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ready");
    QTest::newRow("online") << QByteArray("\x04") << true;
    // 0x64 has bits 2, 5 and 6 set. Ready means bit 2 set with bits 0 and 1 clear, and the higher
    // bits set here do not matter; 0x06 and 0x05 below fail although their bit 2 is set.
    QTest::newRow("online, other bits") << QByteArray("\x64") << true;
    QTest::newRow("paper out") << QByteArray("\x06") << false;
    QTest::newRow("mechanism") << QByteArray("\x05") << false;
    // The explicit length keeps the zero byte. Without it the array would be empty and the row
    // would repeat the silent case.
    QTest::newRow("offline") << QByteArray("\x00", 1) << false;
    QTest::newRow("silent") << QByteArray() << false;
}

void tst_GVFiscalProtocol::statusByte()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ready);
    Fixture f(FP_POSNET, {answer, OK, OK});
    QCOMPARE(f.printer.getPrinterStatus(), ready);
    // The status query is the single byte DLE, sent without a frame around it.
    QCOMPARE(f.port->writes, QList<QByteArray>{"\x10"});
    // A printer that is not ready refuses the start before any frame goes out.
    Fixture g(FP_OPTIMUS, {answer, OK, OK});
    QCOMPARE(g.printer.startTransaction_OPTIMUS(0), ready);
    QCOMPARE(g.port->written().contains("$h"), ready);
}

void tst_GVFiscalProtocol::silenceStopsTransactions()
{
    // Five good answers follow the silence: three for a start and two for a cancel. Both calls
    // would have what they need, so a refusal can come only from the remembered silence.
    Fixture f(FP_POSNET, {QByteArray(), OK, OK, OK, OK, OK});
    QVERIFY(!f.printer.getPrinterStatus());
    // The printer answers again, but a printer that once fell silent is not trusted any more.
    QVERIFY(!f.printer.startTransaction_POSNET(0));
    QVERIFY(!f.printer.cancelTransaction_POSNET("SYSTEM", "X"));
    QVERIFY(!f.port->written().contains("\x1bP"));
}

void tst_GVFiscalProtocol::errorNumber_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<int>("expected");
    // The digits 23 are at the right place, yet an answer of ten bytes is too short to be parsed
    // and gives 0. The next row has thirteen bytes and yields 23.
    QTest::newRow("ten bytes") << int(FP_POSNET) << QByteArray("\x1bP1#E23/0\x1b") << false << 0;
    QTest::newRow("number at offset five") << int(FP_POSNET) << QByteArray("\x1bP1#E23/000\x1b\\") << false << 23;
    QTest::newRow("three digits") << int(FP_OPTIMUS) << QByteArray("\x1bP1#E123\x1b\\....") << false << 123;
    // Parsing begins at offset five and does not search ahead: a slash there gives 0 even though
    // 23 follows it.
    QTest::newRow("no digit") << int(FP_POSNET) << QByteArray("\x1bP1#E/23/000\x1b\\") << false << 0;
    QTest::newRow("zero byte ends the answer") << int(FP_POSNET) << QByteArray("\x1bP1#\0E23/00000", 15) << false << 0;
    QTest::newRow("silent") << int(FP_OPTIMUS) << QByteArray() << false << 0;
    // A query that cannot be written gives -1, which keeps it apart from the 0 returned for
    // silence or an unreadable answer.
    QTest::newRow("write fails") << int(FP_OPTIMUS) << QByteArray("\x1bP1#E23/000\x1b\\") << true << -1;
}

void tst_GVFiscalProtocol::errorNumber()
{
    QFETCH(int, type);
    QFETCH(QByteArray, answer);
    QFETCH(bool, writeFails);
    QFETCH(int, expected);
    Fixture f(_GVFiscalPrinterType(type), {answer});
    if (writeFails)
        f.port->failWritesContaining = "#s";
    QCOMPARE(f.printer.getErrorNumber(), expected);
}

void tst_GVFiscalProtocol::vatMap_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QStringList>("symbols");
    // The first seven fields map to A to G in order, and 100.00 is stored as ZW. The sixth and
    // seventh are both 101.00, and the lookup gives the later one, G. H still answers for 8%
    // because the reply has no such rate, while ZW moves from Z to E.
    QTest::newRow("printer example") << QByteArray("\x1bP1#X/22.00/7.00/0.00/3.00/100.00/101.00/101.00/17/ABC12345678")
                                     << QStringList{"22%", "7%", "0%", "3%", "ZW", "101.00", "8%"}
                                     << QStringList{"A", "B", "C", "D", "E", "G", "H"};
    // Two fields fill A and B, so 8% now gives B instead of H. The absent fields must not be taken
    // as 0%, which therefore has no symbol, and ZW keeps its earlier Z.
    QTest::newRow("short answer adds no zero rate") << QByteArray("\x1bP1#X/23.00/8.00")
                                                    << QStringList{"23%", "8%", "0%", "ZW"}
                                                    << QStringList{"A", "B", "", "Z"};
    QTest::newRow("silent keeps the map") << QByteArray() << QStringList{"8%", "ZW", "22%"}
                                          << QStringList{"H", "Z", ""};
}

void tst_GVFiscalProtocol::vatMap()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, rates);
    QFETCH(QStringList, symbols);
    // The first answer serves the status check that precedes the VAT query.
    Fixture f(FP_POSNET, {OK, answer});
    f.printer.insertVatMap(QStringLiteral("H"), QStringLiteral("8%"));
    f.printer.insertVatMap(QStringLiteral("Z"), QStringLiteral("ZW"));
    QCOMPARE(f.printer.setVatMap(), !answer.isEmpty());
    QStringList got;
    for (const QString& rate : rates)
        got << f.printer.getVatSymbol(rate);
    QCOMPARE(got, symbols);
}

void tst_GVFiscalProtocol::receiptNumberAndSymbol_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("symbol");
    // Splitting at slashes, counted from zero, the receipt number is field 8. The symbol is
    // whatever follows the last slash, with the closing ESC backslash removed.
    QTest::newRow("full answer") << QByteArray("\x1bP1#X/22.00/7.00/0.00/3.00/100.00/101.00/101.00/17/ABC12345678\x1b\\")
                                 << 17 << QStringLiteral("ABC12345678");
    // With no field 8 the number is 0, but the text after the last slash is still returned as the
    // symbol, here 7.00.
    QTest::newRow("no number field") << QByteArray("\x1bP1#X/22.00/7.00") << 0 << QStringLiteral("7.00");
    QTest::newRow("number not numeric") << QByteArray("/1/2/3/4/5/6/7/x1/S") << 0 << QStringLiteral("S");
    QTest::newRow("silent") << QByteArray() << 0 << QString();
}

void tst_GVFiscalProtocol::receiptNumberAndSymbol()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, number);
    QFETCH(QString, symbol);
    // Each of the two calls sends its own query and reads its own copy of the answer.
    Fixture f(FP_POSNET, {answer, answer});
    QCOMPARE(f.printer.getFiscalReceiptNumber(), number);
    const QString got = f.printer.getPrinterSymbol();
    QCOMPARE(got, symbol);
    // QString compares null and empty as equal, so the null result for a silent printer needs its
    // own check.
    QCOMPARE(got.isNull(), symbol.isNull());
}

void tst_GVFiscalProtocol::lineName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("39 bytes whole") << QByteArray(39, 'x') << QByteArray(39, 'x');
    // The cut does not stop at the limit: 39 bytes pass whole, while 40 are shortened to 38.
    QTest::newRow("40 bytes cut to 38") << QByteArray(40, 'x') << QByteArray(38, 'x');
    QTest::newRow("CR is a blank") << QByteArray("Chleb\r5\rA/") << QByteArray("Chleb 5 A.");
    QTest::newRow("ESC cannot end the frame") << QByteArray("Mleko\x1b\\\x1bP#s") << QByteArray("Mleko \\ P#s");
    // DLE is the status query byte and must not reach the printer inside a name. The literal is
    // split because \x10 followed by b would be read as one longer escape.
    QTest::newRow("DLE and DEL") << QByteArray("a\x10" "b\x7f") << QByteArray("a b ");
}

void tst_GVFiscalProtocol::lineName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, sent);
    Fixture f;
    QVERIFY(f.printer.printFiscalReceiptLine_POSNET(1, 0, name.constData(), 1, "A", 1, 1, 0));
    const QByteArray written = f.port->written();
    QVERIFY(written.startsWith("\x1bP1;0$l" + sent + "\r1.00\rA/"));
    // One ESC opens the frame and one closes it; one CR ends the name and one ends the quantity. A
    // higher count means a control byte from the name got through.
    QCOMPARE(written.count("\x1b"), 2);
    QCOMPARE(written.count("\r"), 2);
}

void tst_GVFiscalProtocol::amountsIgnoreLocale()
{
    // Copied at once, because later setlocale() calls may overwrite the string behind the returned
    // pointer.
    const QByteArray oldNumeric = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, "pl_PL.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    Fixture f;
    f.printer.printFiscalReceiptLine_POSNET(1, 0, "Chleb", 1234.5, "A", 0.5, 617.25, 0);
    // The locales are put back before the check, since a failing QVERIFY returns at once and would
    // leave Polish settings to the tests that follow. Polish writes a decimal comma, which must
    // not appear in a frame.
    QLocale::setDefault(QLocale::c());
    setlocale(LC_NUMERIC, oldNumeric.constData());
    QVERIFY(f.port->written().contains("\r1234.50\rA/0.50/617.25/0.00/"));
}

void tst_GVFiscalProtocol::unsendableAmountIsRefused_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("value");
    QTest::newRow("huge value") << 1.0 << 1e15;
    // 3000000000 is above 2147483647, the largest signed 32-bit value, and must be refused rather
    // than sent as some other amount.
    QTest::newRow("beyond 32 bits") << 3000000000.456 << 3000000000.46;
    QTest::newRow("nan price") << std::nan("") << 1.0;
    QTest::newRow("infinite value") << 1.0 << HUGE_VAL;
    QTest::newRow("negative infinite") << -HUGE_VAL << 1.0;
}

void tst_GVFiscalProtocol::unsendableAmountIsRefused()
{
    QFETCH(double, price);
    QFETCH(double, value);
    Fixture f(FP_POSNET, {OK, OK});
    QVERIFY(!f.printer.printFiscalReceiptLine_POSNET(1, 0, "Chleb", 1, "A", price, value, 0));
    QVERIFY(!f.port->written().contains("Chleb"));
}

void tst_GVFiscalProtocol::oversizedFrameIsNotSent()
{
    // Two good answers are all a normal cancel needs, so the refusal comes from the length of the
    // text.
    Fixture f(FP_POSNET, {OK, OK});
    const QByteArray huge(40000, 'x');
    QVERIFY(!f.printer.cancelTransaction_POSNET(huge.constData(), ""));
    QVERIFY(!f.port->written().contains("$e"));
}

void tst_GVFiscalProtocol::mazovia_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("capitals") << QStringLiteral("ĄĆĘŁŃÓŚŹŻ") << QByteArray::fromHex("8f95909ca5a398a0a1");
    QTest::newRow("small") << QStringLiteral("ąćęłńóśźż") << QByteArray::fromHex("868d9192a4a29ea6a7");
    // Catches conversion by successive replacements. Ó becomes a3, which is Ł in ISO-8859-2, and Ż
    // becomes a1, which is Ą there; a second pass over the result would change them again to 9c
    // and 8f.
    QTest::newRow("each byte once") << QStringLiteral("ÓŁŻĄ") << QByteArray::fromHex("a39ca18f");
    QTest::newRow("slash") << QStringLiteral("1/2") << QByteArray("1.2");
    // Bytes outside the Polish letters pass unchanged, so § keeps a7, the same byte that ż is
    // converted to.
    QTest::newRow("others stay") << QStringLiteral("Zażółć gęślą jaźń ü§") << QByteArray("Za\xa7\xa2\x92\x8d g\x91\x9el\x86 ja\xa6\xa4 \xfc\xa7");
}

void tst_GVFiscalProtocol::mazovia()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QByteArray bytes = iso(text);
    QCOMPARE(GVMazovia::fromIso88592(bytes).toHex(' '), expected.toHex(' '));
    GVFiscalPrinter printer(new GVScriptedPort);
    // Converts in the caller's buffer, so it must run after the copying variant above, which needs
    // the ISO-8859-2 input intact.
    printer.iso2_mazovia(bytes.data());
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
}

void tst_GVFiscalProtocol::errorTexts_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("posnet");
    QTest::addColumn<QString>("optimus");
    const QString unknown = QStringLiteral("Nieznany błąd.");
    QTest::newRow("1") << 1 << QStringLiteral("Brak inicjalizacji RTC. (1)") << QStringLiteral("Brak inicjalizacji RTC. (1)");
    QTest::newRow("18") << 18 << QStringLiteral("Błą pola 'PTU'. (18)") << QStringLiteral("Błą pola 'PTU'. (18)");
    QTest::newRow("27") << 27 << QStringLiteral("Błąd kwoty TOTAL. (27)") << QStringLiteral("Błąd kwoty TOTAL. (27)");
    QTest::newRow("40") << 40 << QStringLiteral("Dodatkowy błąd sekwencji LBTRSHDR: blokada. (40)")
                        << QStringLiteral("Dodatkowy błąd sekwencji LBTRSHDR: blokada. (40)");
    QTest::newRow("83") << 83 << QStringLiteral("$z niezgodna kwota kaucji. (83)") << QStringLiteral("$z niezgodna kwota kaucji. (83)");
    QTest::newRow("98") << 98 << QStringLiteral("Błąd zwory serwisowej. (98)") << QStringLiteral("Błąd zwory serwisowej. (98)");
    // This is the value getErrorNumber() returns when its query cannot be written. OPTIMUS has a
    // text for it, while POSNET treats it as unknown.
    QTest::newRow("-1") << -1 << unknown << QStringLiteral("Błąd w getErrorNumber");
    for (int n : {0, 15, 41, 79, 84, 89, 99, -2})
        QTest::addRow("unknown %d", n) << n << unknown << unknown;
}

void tst_GVFiscalProtocol::errorTexts()
{
    QFETCH(int, number);
    QFETCH(QString, posnet);
    QFETCH(QString, optimus);
    GVFiscalPrinter printer(new GVScriptedPort);
    QCOMPARE(printer.translateError_POSNET(number), posnet);
    QCOMPARE(printer.translateError_OPTIMUS(number), optimus);
}

void tst_GVFiscalProtocol::errorTableSize()
{
    GVFiscalPrinter printer(new GVScriptedPort);
    const QString unknown = QStringLiteral("Nieznany błąd.");
    int posnet = 0;
    int optimus = 0;
    // The range extends well past both ends of the tables so that a stray entry would alter the
    // counts.
    for (int n = -10; n < 300; ++n) {
        const QString text = printer.translateError_POSNET(n);
        if (text != unknown) {
            ++posnet;
            QVERIFY2(text.endsWith(QStringLiteral("(%1)").arg(n)), qPrintable(text));
        }
        if (printer.translateError_OPTIMUS(n) != unknown)
            ++optimus;
        // Every text is one the printers' Windows-1250 code page can carry.
        QVERIFY(QTextCodec::codecForName("Windows-1250")->canEncode(printer.translateError_OPTIMUS(n)));
    }
    QCOMPARE(posnet, 52);
    // One more than POSNET, because -1 has a text here.
    QCOMPARE(optimus, 53);
}

GV_TEST_MAIN(tst_GVFiscalProtocol)
#include "tst_gvfiscalprotocol.moc"
