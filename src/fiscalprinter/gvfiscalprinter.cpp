/*
 * Drives a fiscal printer over a port: builds framed commands, sends them, reads the answers and
 * carries a receipt from start to close. Public calls branch on the printer type into _POSNET and
 * _OPTIMUS variants, while the shared routines take the family as an argument. One command buffer
 * holds the frame from beginCmd() through the appends, checksum and endCmd() to sendCmd(), so two
 * frames cannot be built at once. Queries return false on silence too, so callers also check the
 * shared flags answered and errorQueryAnswered. printReceipt() runs the whole exchange and leaves
 * an unconfirmed close to settleClose().
 */
#include "gvfiscalprinter.h"
#include <cmath>
#include "gvfiscalprinter_p.h"
#include "gvfiscalprinterportfactory.h"
#include "gvmoney.h"
#include "gvmazovia.h"
#include "gvmessagehandler.h"

#include <QHash>
#include <QTextCodec>

namespace {

const char ESC = 0x1B;
const char DLE = 0x10;
const char ENQ = 0x05;
const char CR = 0x0D;
// Upper bound in bytes for one text answer; readAnswer() allocates this much and shortens it to
// what arrived.
const int AnswerSize = 1024;

QTextCodec* iso88592()
{
    // Looked up once and kept. Qt owns the codec, so nobody here deletes it.
    static QTextCodec* codec = QTextCodec::codecForName("ISO-8859-2");
    return codec;
}

// Control bytes inside a text field would end the field (CR) or the frame (ESC).
QByteArray fieldText(const char* text, int maxBytes = -1)
{
    // A null pointer becomes an empty field, and the default maxBytes of -1 means no cut.
    QByteArray bytes(text ? text : "");
    if (maxBytes >= 0)
        bytes.truncate(maxBytes);
    for (char& c : bytes) {
        // Without the cast, a platform with signed char would see bytes from 0x80 up as negative,
        // hence below 0x20: 0xB3 would compare as -77 and an accented letter would turn into a
        // blank.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = ' ';
    }
    return bytes;
}

// Messages by printer error number. The numbers have gaps, so look them up through
// translateError(), which supplies a text for a missing one.
const QHash<int, QString>& errorTexts()
{
    static const QHash<int, QString> texts = {
        {1, QStringLiteral("Brak inicjalizacji RTC. (1)")},
        {2, QStringLiteral("Błąd bajtu kontrolnego. (2)")},
        {3, QStringLiteral("Zła ilość parametrów. (3)")},
        {4, QStringLiteral("Błąd parametru parametrów. (4)")},
        {5, QStringLiteral("Błąd operacji z RTC. (5)")},
        {6, QStringLiteral("Błąd operacji z modułem fiskalnym. (6)")},
        {7, QStringLiteral("Błąd daty. (7)")},
        {8, QStringLiteral("Niezerowe totalizery. (8)")},
        {9, QStringLiteral("Błąd operaci IO. (9)")},
        {10, QStringLiteral("Zmiana czasu poza dopuszczonym zakresem. (10)")},
        {11, QStringLiteral("Zła ilość stawek PTU lub błąd liczby. (11)")},
        {12, QStringLiteral("Zbędny nagłówek. (12)")},
        {13, QStringLiteral("Fiskalizacja urządzenia sfiskalizowanego. (13)")},
        {14, QStringLiteral("Nagłowek do RAM dla urządzeni sfiskalizowanego. (14)")},
        {16, QStringLiteral("Błąd pola 'nazwa'. (16)")},
        {17, QStringLiteral("Błąd pola 'ilość'. (17)")},
        {18, QStringLiteral("Błą pola 'PTU'. (18)")},
        {19, QStringLiteral("Błąd pola 'CENA'. (19)")},
        {20, QStringLiteral("Błąd pola 'BRUTTO'. (20)")},
        {21, QStringLiteral("Wyłączony tryb transakcji. (21)")},
        {22, QStringLiteral("Błąd STORNO. (22)")},
        {23, QStringLiteral("Zła ilość rekordów. (23)")},
        {24, QStringLiteral("Przepełnienie bufora drukarki. (24)")},
        {25, QStringLiteral("Błąd kodu kasy. (25)")},
        {26, QStringLiteral("Błąd kwoty WPLATA. (26)")},
        {27, QStringLiteral("Błąd kwoty TOTAL. (27)")},
        {28, QStringLiteral("Przepałnienie totalizera. (28)")},
        {29, QStringLiteral("LBTREXIT bez LBTRSHDR. (29)")},
        {30, QStringLiteral("Błąd kwoaty WPLATA lub WYPLATA. (30)")},
        {31, QStringLiteral("Nadmiar dodawania. (31)")},
        {32, QStringLiteral("Ujemny wynik. (32)")},
        {33, QStringLiteral("Błąd pola <zmiana>. (33)")},
        {34, QStringLiteral("Błąd pola <kasjer>. (34)")},
        {35, QStringLiteral("Zerowy stan totalizerów. (35)")},
        {36, QStringLiteral("Jest już zapis o tej dacie. (36)")},
        {37, QStringLiteral("Operacja przerwana z klawiatury. (37)")},
        {38, QStringLiteral("Błąd pola <nazwa>. (38)")},
        {39, QStringLiteral("Błąd pola <PTU>. (39)")},
        {40, QStringLiteral("Dodatkowy błąd sekwencji LBTRSHDR: blokada. (40)")},
        {80, QStringLiteral("Błąd bazy przy zmianie stawek VAT. (80)")},
        {81, QStringLiteral("Zadanie wydrukowania bazy. (81)")},
        {82, QStringLiteral("Niedozwolona funkcja w bierzącym stanie urządzenia. (82)")},
        {83, QStringLiteral("$z niezgodna kwota kaucji. (83)")},
        {90, QStringLiteral("Transakcja tylko z kaucjami nie może być towarów. (90)")},
        {91, QStringLiteral("Została wysłana forma płatności nie może być towarów. (91)")},
        {92, QStringLiteral("Przepałnienie bazy towarowej. (92)")},
        {93, QStringLiteral("Błąd anulowania formy płatności. (93)")},
        {94, QStringLiteral("Przpełnienie kwoty sprzedaży. (94)")},
        {95, QStringLiteral("Drukarka w trybie transakcji operacja niedozwolona. (95)")},
        {96, QStringLiteral("Anulowanie na skutek przekroczenia czasu. (96)")},
        {97, QStringLiteral("Słaby akumulator, nie można sprzedawać. (97)")},
        {98, QStringLiteral("Błąd zwory serwisowej. (98)")},
    };
    return texts;
}

// Maps the receipt's discount type to the digit the line frame carries before "$l"; a type other
// than the two named counts as no discount, 0.
int discountKind(_GVFiscalReceiptDiscountType type)
{
    switch (type) {
    case FR_DISCOUNT_PERCENT:
        return 2;
    case FR_DISCOUNT_AMOUNT:
        return 1;
    default:
        return 0;
    }
}

// Ends the process: qFatal() does not return in normal use, so the return statements after a call
// to this only complete the callers' signatures.
void notImplemented()
{
    qFatal("*** %s,%d : %s", "fiscalprinter/gvfiscalprinter", __LINE__, "Not implemented.");
}

} // namespace

GVFiscalPrinter::GVFiscalPrinter() : GVFiscalPrinter(nullptr)
{
}

// Takes over the port: the destructor passes it to the factory's destroy() whether it was given or
// created here, so a caller must neither delete it nor use it after the printer is gone.
GVFiscalPrinter::GVFiscalPrinter(GVFiscalPrinterPort* port) : d(new Private)
{
    d->port = port ? port : GVFiscalPrinterPortFactory::create();
    d->commandBuffer.reserve(Private::CommandBufferSize);
}

GVFiscalPrinter::~GVFiscalPrinter()
{
    // The port restores and releases an open line when it goes.
    GVFiscalPrinterPortFactory::destroy(d->port);
}

// The printer keeps ownership; the pointer is good only as long as this object lives.
GVFiscalPrinterPort* GVFiscalPrinter::port() const
{
    return d->port;
}

// The frame built last, which need not be the last bytes sent: status queries and receiptNumber()
// write to the port without touching this buffer, and errorNumber() replaces its contents with its
// own query.
QByteArray GVFiscalPrinter::commandBuffer() const
{
    return d->commandBuffer;
}

int GVFiscalPrinter::getPortNumber()
{
    return d->portNumber;
}

bool GVFiscalPrinter::openPort()
{
    return d->port->open();
}

bool GVFiscalPrinter::closePort()
{
    return d->port->close();
}

bool GVFiscalPrinter::flush()
{
    return d->port->flush();
}

bool GVFiscalPrinter::purge()
{
    return d->port->purge();
}

// Only records the type, without contacting the printer. Set it before the calls that branch on
// it.
bool GVFiscalPrinter::setPrinterType(_GVFiscalPrinterType type)
{
    d->printerType = type;
    return true;
}

_GVFiscalPrinterType GVFiscalPrinter::getPrinterType()
{
    return d->printerType;
}

bool GVFiscalPrinter::setPrinterErrorHandling(_GVFiscalPrinterErrorHandling mode)
{
    if (d->printerType != FP_POSNET && d->printerType != FP_OPTIMUS)
        notImplemented();
    sendBytes(QByteArray("\x1bP1#e88\x1b\\"));
    d->errorHandling = mode;
    return true;
}

_GVFiscalPrinterErrorHandling GVFiscalPrinter::getPrinterErrorHandling()
{
    return d->errorHandling;
}

bool GVFiscalPrinter::getPrinterStatus()
{
    switch (d->printerType) {
    case FP_POSNET:
        return getPrinterStatus_POSNET();
    case FP_OPTIMUS:
        return getPrinterStatus_OPTIMUS();
    }
    notImplemented();
    return false;
}

bool GVFiscalPrinter::getErrorStatus()
{
    switch (d->printerType) {
    case FP_POSNET:
        return getErrorStatus_POSNET();
    case FP_OPTIMUS:
        return getErrorStatus_OPTIMUS();
    }
    notImplemented();
    return false;
}

int GVFiscalPrinter::getErrorNumber()
{
    switch (d->printerType) {
    case FP_POSNET:
        return getErrorNumber_POSNET();
    case FP_OPTIMUS:
        return getErrorNumber_OPTIMUS();
    }
    notImplemented();
    return 0;
}

// An unhandled type gives 0 here, and false in printFiscalReceipt() and setVatMap(), whereas the
// status and error calls above end the process through notImplemented().
int GVFiscalPrinter::getFiscalReceiptNumber()
{
    switch (d->printerType) {
    case FP_POSNET:
        return getFiscalReceiptNumber_POSNET();
    case FP_OPTIMUS:
        return getFiscalReceiptNumber_OPTIMUS();
    }
    return 0;
}

bool GVFiscalPrinter::printFiscalReceipt(GVFiscalReceipt receipt)
{
    switch (d->printerType) {
    case FP_POSNET:
        return printFiscalReceipt_POSNET(receipt);
    case FP_OPTIMUS:
        return printFiscalReceipt_OPTIMUS(receipt);
    }
    return false;
}

bool GVFiscalPrinter::setVatMap()
{
    switch (d->printerType) {
    case FP_POSNET:
        return setVatMap_POSNET();
    case FP_OPTIMUS:
        return setVatMap_OPTIMUS();
    }
    return false;
}

// Keyed by rate although the symbol comes first in the argument list, because lines look up a
// symbol for their rate. Inserting a rate again replaces its symbol: after ("A", "23%") and ("B",
// "23%") the lookup gives "B".
bool GVFiscalPrinter::insertVatMap(QString symbol, QString rate)
{
    d->vatMap.insert(rate, symbol);
    return true;
}

// A rate not in the map gives an empty string. The match is exact, so a line's rate must be
// spelled as readVatMap() or insertVatMap() stored it.
QString GVFiscalPrinter::getVatSymbol(QString rate)
{
    return d->vatMap.value(rate);
}

QString GVFiscalPrinter::getPrinterSymbol()
{
    getCmdString_POSNET();
    addCmdBegining_POSNET();
    addCmdName_POSNET("23#s");
    addCmdCheckSum_POSNET();
    addCmdEnd_POSNET();
    sendCmd();
    const QByteArray answer = readAnswer(AnswerSize);
    if (answer.isEmpty())
        return QString();
    // The symbol is what follows the last slash, at most 11 characters of it; an answer without a
    // slash is itself the only field.
    const QList<QByteArray> fields = answer.split('/');
    return QString::fromLatin1(fields.last().left(11));
}

// Applies to FP_POSNET alone. True means the type matched and the values were handed to the port,
// not that the line accepted them.
bool GVFiscalPrinter::setPortSettings()
{
    if (d->printerType != FP_POSNET)
        return false;
    d->port->setBaudRate(2400);
    d->port->setByteSize(8);
    d->port->setParity(0);
    d->port->setStopBits(1);
    d->port->setAbortOnError(0);
    return true;
}

// Converts in place, so text must point to writable memory; the result is 0 in every case.
int GVFiscalPrinter::iso2_mazovia(char* text)
{
    GVMazovia::convertIso88592(text);
    return 0;
}

// Frame building -----------------------------------------------------------------------------

void GVFiscalPrinter::clearCmd()
{
    d->commandBuffer.clear();
    // The mark has to go together with the bytes, or one overlong frame would make sendCmd()
    // refuse the frames after it.
    d->commandOverflow = false;
}

void GVFiscalPrinter::beginCmd()
{
    clearCmd();
    // Two bytes open every frame built here; appendCmdCheckSum() relies on that count when it
    // skips them.
    d->commandBuffer.append(ESC).append('P');
}

void GVFiscalPrinter::appendCmd(const QByteArray& bytes)
{
    // A piece goes in whole or not at all, and the buffer stays below CommandBufferSize. After a
    // dropped piece a shorter one may still fit, so the buffer can hold a frame with a hole; the
    // mark is what keeps it from being sent.
    if (d->commandBuffer.size() + bytes.size() >= Private::CommandBufferSize) {
        d->commandOverflow = true;
        return;
    }
    d->commandBuffer.append(bytes);
}

void GVFiscalPrinter::appendCmdAmount(double value)
{
    // A frame with an amount the printer cannot carry is never sent: it would print a wrong receipt.
    const double rounded = std::isfinite(value) ? GVMoney::round(value) : value;
    // Tested after rounding, so that a value just below the limit that rounds up to it is refused
    // as well. NaN and infinity skip the rounding and are caught by the first test.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= Private::AmountLimit) {
        GV_TRACE(QStringLiteral("amount out of range, frame not sent"));
        d->commandOverflow = true;
        return;
    }
    // Adding 0.0 turns a rounded -0 into 0; the printer expects a point, whatever the locale.
    const QByteArray text = QByteArray::number(rounded + 0.0, 'f', 2);
    GV_TRACE(QStringLiteral("amount %1").arg(QString::fromLatin1(text)));
    appendCmd(text);
}

// Must come after the last body piece and before endCmd(): it runs over all that the buffer holds
// at that moment, and the closing bytes are not part of the sum.
void GVFiscalPrinter::appendCmdCheckSum()
{
    unsigned char sum = 0xFF;
    // Starts at 2 to leave out the opening ESC and 'P'.
    for (qsizetype i = 2; i < d->commandBuffer.size(); ++i)
        sum = charXor_POSNET(sum, static_cast<unsigned char>(d->commandBuffer.at(i)));
    appendCmd(QByteArray::number(sum, 16));
}

// The closing pair goes through appendCmd() too, so a frame that lacks room only for its end is
// marked and not sent.
void GVFiscalPrinter::endCmd()
{
    appendCmd(QByteArray().append(ESC).append('\\'));
}

// True only when the port took every byte; a partial write counts as a failure. It says nothing
// about whether the printer accepted the command, which is asked with errorQuery().
bool GVFiscalPrinter::sendCmd()
{
    if (d->commandOverflow) {
        GV_TRACE(QStringLiteral("command too long, not sent"));
        return false;
    }
    return sendBytes(d->commandBuffer) == d->commandBuffer.size();
}

long GVFiscalPrinter::sendBytes(const QByteArray& bytes)
{
    return d->port->write(bytes.constData(), static_cast<unsigned long>(bytes.size()));
}

// A one-byte status answer may well be 0; longer answers are texts that end at a zero byte.
QByteArray GVFiscalPrinter::readAnswer(int maxBytes)
{
    QByteArray buffer(maxBytes, '\0');
    // Zero bytes and a failed read look the same to callers: an empty array, meaning no answer.
    const long n = d->port->read(buffer.data(), static_cast<unsigned long>(maxBytes));
    if (n <= 0)
        return QByteArray();
    buffer.truncate(n);
    const qsizetype zero = buffer.indexOf('\0');
    if (maxBytes > 1 && zero >= 0)
        buffer.truncate(zero);
    return buffer;
}

// Exchanges ----------------------------------------------------------------------------------

bool GVFiscalPrinter::statusQuery()
{
    d->port->flush();
    sendBytes(QByteArray(1, DLE));
    const QByteArray answer = readAnswer(1);
    if (answer.isEmpty()) {
        // Silence leaves online, paperOk and mechanismOk at their earlier values, so those alone
        // could describe a printer that no longer replies. A later answer does not set this flag
        // again here; settleClose() sets it by hand before a query whose silence it must notice.
        d->answered = false;
        return false;
    }
    const char status = answer.at(0);
    GV_TRACE(QStringLiteral("status %1").arg(uchar(status), 2, 16, QLatin1Char('0')));
    // The three bits do not share a polarity: bit 2 set is good, while bit 1 or bit 0 set reports
    // trouble with the paper or the mechanism.
    d->online = getBitFromChar_POSNET(status, 2) == 1;
    d->paperOk = getBitFromChar_POSNET(status, 1) == 0;
    d->mechanismOk = getBitFromChar_POSNET(status, 0) == 0;
    return d->online && d->paperOk && d->mechanismOk;
}

// Tells whether a transaction is open. Silence returns false just like "none open", so a caller
// who acts on false must look at answered as well.
bool GVFiscalPrinter::transactionQuery()
{
    d->port->flush();
    sendBytes(QByteArray(1, ENQ));
    const QByteArray answer = readAnswer(1);
    if (answer.isEmpty()) {
        d->answered = false;
        return false;
    }
    return getBitFromChar_POSNET(answer.at(0), 1) == 1;
}

// True means the printer reports an error: the bit is set when the last command went well, hence
// the comparison with 0. It sends the same byte as transactionQuery() but reads another bit, and
// notes silence in errorQueryAnswered instead of answered.
bool GVFiscalPrinter::errorQuery()
{
    d->port->flush();
    sendBytes(QByteArray(1, ENQ));
    const QByteArray answer = readAnswer(1);
    d->errorQueryAnswered = !answer.isEmpty();
    if (!d->errorQueryAnswered)
        return false;
    return getBitFromChar_POSNET(answer.at(0), 2) == 0;
}

// Asks for the number of the last error. It returns -1 when nothing could be written, and 0 when
// the answer is empty or has 10 bytes or fewer. Building the query overwrites the command buffer,
// so the refused frame is gone afterwards.
int GVFiscalPrinter::errorNumber(_GVFiscalPrinterType family)
{
    beginCmd();
    appendCmd("#s");
    endCmd();
    if (sendBytes(d->commandBuffer) == 0)
        return -1;
    const QByteArray answer = readAnswer(AnswerSize);
    int number = 0;
    if (answer.size() > 10) {
        // The number is the run of digits from index 5. With "16" at indexes 5 and 6 and a
        // non-digit at 7, end stops at 7 and mid(5, 2) gives 16. No digits there gives 0.
        qsizetype end = 5;
        while (end < answer.size() && answer.at(end) >= '0' && answer.at(end) <= '9')
            ++end;
        number = answer.mid(5, end - 5).toInt();
    }
    GV_TRACE(QStringLiteral("printer error %1: %2").arg(number).arg(translateError(family, number)));
    return number;
}

// A frame the printer did not refuse; its error number goes to the trace.
bool GVFiscalPrinter::commandTaken(_GVFiscalPrinterType family)
{
    // Silence also makes errorQuery() false, so it passes as taken; errorQueryAnswered tells the
    // two apart.
    if (errorQuery()) {
        errorNumber(family);
        return false;
    }
    return true;
}

bool GVFiscalPrinter::startTransaction(_GVFiscalPrinterType family, int lineCount)
{
    statusQuery();
    // The flags are tested instead of the returned bool because silence leaves the first three at
    // old values; answered covers that case.
    if (!d->online || !d->paperOk || !d->mechanismOk || !d->answered)
        return false;
    // A transaction left open from before is cancelled first, so the new one does not start inside
    // it.
    if (transactionQuery()) {
        if (family == FP_OPTIMUS)
            cancelTransaction_OPTIMUS("SYSTEM", "TRANSACTION IN PROGRESS");
        else
            cancelTransaction_POSNET("SYSTEM", "TRANSACTION IN PROGRESS");
    }
    beginCmd();
    // lineCount goes into the frame only in the other branch; for FP_OPTIMUS it has no effect.
    if (family == FP_OPTIMUS) {
        appendCmd("0$h");
    } else {
        appendCmd("$h");
        appendCmd(QByteArray::number(lineCount));
    }
    appendCmdCheckSum();
    endCmd();
    return sendCmd() && commandTaken(family);
}

bool GVFiscalPrinter::cancelTransaction(_GVFiscalPrinterType family, const char* text1, const char* text2)
{
    statusQuery();
    // Asks less than startTransaction() does: missing paper or a mechanism error does not keep an
    // open transaction from being cancelled.
    if (!d->online || !d->answered)
        return false;
    beginCmd();
    appendCmd("0$e");
    // Both texts are cleaned by fieldText(), since each field ends at the CR that follows and a CR
    // inside the text would end it early. A null text is sent as an empty field.
    appendCmd(fieldText(text1));
    appendCmd(QByteArray(1, CR));
    appendCmd(fieldText(text2));
    appendCmd(QByteArray(1, CR));
    appendCmdCheckSum();
    endCmd();
    return sendCmd() && commandTaken(family);
}

bool GVFiscalPrinter::printLine(int lineNumber, int discountKind, const char* name, double quantity,
                                const char* vatSymbol, double price, double value, double discount)
{
    QByteArray text = fieldText(name);
    // A name of 39 bytes passes whole, one of 40 or more is cut to 38. printReceipt() already
    // limits names to 39 bytes.
    if (text.size() >= 40)
        text.truncate(38);
    beginCmd();
    appendCmd(QByteArray::number(lineNumber));
    appendCmd(";");
    appendCmd(QByteArray::number(discountKind));
    appendCmd("$l");
    // Cleaning and cutting come before the conversion, while the bytes are still in ISO-8859-2.
    appendCmd(GVMazovia::fromIso88592(text));
    appendCmd(QByteArray(1, CR));
    appendCmdAmount(quantity);
    appendCmd(QByteArray(1, CR));
    appendCmd(fieldText(vatSymbol));
    appendCmd("/");
    appendCmdAmount(price);
    appendCmd("/");
    appendCmdAmount(value);
    appendCmd("/");
    appendCmdAmount(discount);
    appendCmd("/");
    appendCmdCheckSum();
    endCmd();
    // Reports only that the frame was written, or false if an amount or the length ruled it out.
    // Unlike startTransaction(), it does not ask the printer for its verdict; printReceipt() does
    // that after each line.
    return sendCmd();
}

bool GVFiscalPrinter::endTransaction(_GVFiscalPrinterType family, const char* cashRegister, double total)
{
    beginCmd();
    appendCmd("1;0$e");
    // The cash register text is cut to 8 bytes before conversion.
    appendCmd(GVMazovia::fromIso88592(fieldText(cashRegister, 8)));
    appendCmd(QByteArray(1, CR));
    appendCmdAmount(total);
    appendCmd("/");
    appendCmdAmount(total);
    appendCmd("/");
    appendCmdCheckSum();
    endCmd();
    const bool sent = sendCmd();
    if (family == FP_POSNET)
        GV_TRACE(QStringLiteral("END TRANSACTION %1 %2").arg(sent ? "OK" : "NOT OK").arg(d->commandBuffer.size()));
    // As with printLine(), this means written, not accepted: the caller still has to query the
    // error status before taking the receipt as closed.
    return sent;
}

// Reads the printer's receipt counter. A result of 0 is ambiguous, so callers that compare numbers
// pass read, which is true only if a number was really parsed. Silence also clears answered, which
// printReceipt() uses to find out at its start whether the printer replies.
int GVFiscalPrinter::receiptNumber(bool* read)
{
    d->port->flush();
    sendBytes(QByteArray("\x1bP23#s\x1b\\"));
    const QByteArray answer = readAnswer(AnswerSize);
    if (answer.isEmpty())
        d->answered = false;
    GV_TRACE(QStringLiteral("receipt number answer %1").arg(QString::fromLatin1(answer.toHex(' '))));
    const QList<QByteArray> fields = answer.split('/');
    bool ok = false;
    // The number is the ninth slash-separated field, index 8, so at least nine fields are needed.
    // The whole field must be numeric: "123" gives 123, while "123x" fails and leaves ok false.
    const int number = fields.size() > 8 ? fields.at(8).toInt(&ok) : 0;
    if (read)
        *read = ok;
    return ok ? number : 0;
}

// The closing frame was refused or not confirmed, yet the printer may have printed and fiscalised
// the receipt all the same: its receipt number tells. A caller retrying a printed receipt would
// print it twice, so success is reported when it went through; a receipt that did not is
// cancelled, so no transaction is left open; when the printer cannot tell, the user checks it.
bool GVFiscalPrinter::settleClose(_GVFiscalPrinterType family, int previous, bool previousRead, bool refusalShown)
{
    bool read = false;
    const int now = receiptNumber(&read);
    // With 41 read before the receipt, 42 now means it was printed. Both readings must have
    // succeeded, otherwise a failed one, returned as 0, would make any number look like progress.
    if (read && previousRead && now > previous) {
        GV_TRACE(QStringLiteral("receipt %1 printed though the close was not confirmed").arg(now));
        return true;
    }
    if (read && previousRead && now == previous) {
        // The queries only clear this flag, so it is raised first; if it is still true afterwards,
        // the answer that followed is real and a false from transactionQuery() means no open
        // transaction.
        d->answered = true;
        bool open = transactionQuery();
        if (d->answered && open) {
            // The literal below is split before "D" because D is a hexadecimal digit and would
            // otherwise be read as part of the \xa1 escape.
            if (family == FP_OPTIMUS)
                cancelTransaction_OPTIMUS("B\xa3\xa1" "D END", "");
            else
                cancelTransaction_POSNET("B\xa3\xa1" "D END", "");
            // Raised again because the cancelling may have met silence; the second query then
            // shows whether the transaction is really gone.
            d->answered = true;
            open = transactionQuery();
        }
        if (d->answered && !open) {
            // After a refusal the user has already seen the printer's error, so a second message
            // is left out.
            if (!refusalShown)
                GVMessageHandler::warning(QStringLiteral("Uwaga"), QStringLiteral("Paragon nie został wydrukowany."));
            return false;
        }
    }
    // Reached when either number could not be read, when the counter went down, when the printer
    // fell silent during the checks, or when the transaction is still open after the cancel. None
    // of these proves whether the receipt was printed.
    GVMessageHandler::warning(QStringLiteral("Uwaga"),
                              QStringLiteral("Drukarka nie potwierdziła zamknięcia paragonu: stan paragonu nieznany. "
                                             "Sprawdź na drukarce, czy paragon został wydrukowany, zanim wydrukujesz "
                                             "go ponownie."));
    return false;
}

// Fills the rate map from the printer's own table. It returns false if the printer is not ready or
// silent; true means an answer came, even if some of its fields were skipped.
bool GVFiscalPrinter::readVatMap()
{
    if (!getPrinterStatus())
        return false;
    beginCmd();
    appendCmd("23#s");
    appendCmdCheckSum();
    endCmd();
    sendCmd();
    const QByteArray answer = readAnswer(AnswerSize);
    if (answer.isEmpty())
        return false;
    const QList<QByteArray> fields = answer.split('/');
    // Field 0 is passed over; fields 1 to 7 belong to the symbols A to G. A shorter answer simply
    // fills fewer.
    for (int i = 1; i <= 7 && i < fields.size(); ++i) {
        const QByteArray& field = fields.at(i);
        bool isNumber = false;
        // The whole part before the point decides: "23.00" gives 23 and is stored as "23%". 100
        // and 101 are not percentages and get their own texts below.
        const int rate = field.left(field.indexOf('.')).toInt(&isNumber);
        // A rate the printer did not send is no rate at all, not 0%.
        if (!isNumber)
            continue;
        QString rateText;
        if (rate == 100)
            rateText = QStringLiteral("ZW");
        else if (rate == 101)
            rateText = QString::fromLatin1(field);
        else
            rateText = QStringLiteral("%1%").arg(rate);
        // 'A' + i - 1 gives A for field 1 and G for field 7. If two fields carry the same rate,
        // the later letter is the one lines will use.
        insertVatMap(QString(QChar('A' + i - 1)), rateText);
    }
    return true;
}

QString GVFiscalPrinter::translateError(_GVFiscalPrinterType family, int number)
{
    // -1 is no printer code: errorNumber() returns it when the query could not be written.
    if (family == FP_OPTIMUS && number == -1)
        return QStringLiteral("Błąd w getErrorNumber");
    return errorTexts().value(number, QStringLiteral("Nieznany błąd."));
}

// Prints the whole receipt and returns true only if it went through or had no lines. After a
// failed line the transaction is cancelled and false returned, with the user already told.
bool GVFiscalPrinter::printReceipt(_GVFiscalPrinterType family, GVFiscalReceipt& receipt)
{
    const bool optimus = family == FP_OPTIMUS;
    bool previousRead = false;
    // Read before the transaction starts, because settleClose() compares the later number with it.
    // It also serves as the first test of whether the printer replies.
    const int previous = receiptNumber(&previousRead);
    GV_TRACE(QStringLiteral("previous receipt %1").arg(previous));
    const int count = receipt.getFiscalReceiptLineCount();
    // Comes before the test for a silent printer, so an empty receipt succeeds even when nothing
    // answers.
    if (count == 0) {
        if (!optimus)
            GV_TRACE(QStringLiteral("receipt %1").arg(receiptNumber()));
        return true;
    }
    // A silent printer would hold the user through every later time-out: say so at once.
    if (!d->answered) {
        GVMessageHandler::warning(QStringLiteral("Uwaga"),
                                  QStringLiteral("Drukarka fiskalna nie odpowiada. Sprawdź, czy jest włączona i podłączona."));
        return false;
    }
    if (optimus)
        startTransaction_OPTIMUS(0);
    else
        startTransaction_POSNET(0);

    auto cancel = [&](const QString& text) {
        // Kept in a named variable because the cancel call gets a bare pointer into these bytes,
        // which must outlive the call.
        const QByteArray bytes = iso88592()->fromUnicode(text);
        if (optimus)
            cancelTransaction_OPTIMUS(bytes.constData(), "");
        else
            cancelTransaction_POSNET(bytes.constData(), "");
    };
    auto printerError = [&]() {
        GVMessageHandler::warning(QStringLiteral("Błąd"), translateError(family, getErrorNumber()));
    };

    // Lines count from 1, both in the receipt and in the number sent with each frame.
    for (int i = 1; i <= count; ++i) {
        const GVFiscalReceiptLine line = receipt.getFiscalReceiptLine(i);
        // A zero inside the name would cut the text short, like any other control byte it is a blank.
        const QByteArray name = fieldText(iso88592()->fromUnicode(line.name).replace('\0', ' ').constData(), 39);
        const QByteArray symbol = getVatSymbol(line.vatRate).toLatin1();
        const int kind = discountKind(line.discountType);
        const bool sent = optimus
            ? printFiscalReceiptLine_OPTIMUS(i, kind, name.constData(), line.quantity, symbol.constData(),
                                             line.price, line.value, line.discountAmount)
            : printFiscalReceiptLine_POSNET(i, kind, name.constData(), line.quantity, symbol.constData(),
                                            line.price, line.value, line.discountAmount);
        // The status is asked only after a complete write. When the write failed,
        // errorQueryAnswered still belongs to an earlier query, which is why the test below looks
        // at sent first.
        const bool refused = sent && (optimus ? getErrorStatus_OPTIMUS() : getErrorStatus_POSNET());
        // A line the printer did not confirm is not printed, whether the write or the answer failed.
        if (!sent || !d->errorQueryAnswered) {
            GVMessageHandler::warning(QStringLiteral("Uwaga"), QStringLiteral("Błąd przy drukowaniu lini pragonu"));
            cancel(QStringLiteral("BŁĄD L1"));
            return false;
        }
        if (refused) {
            // Asked before cancel() sends further commands, so the number shown belongs to the
            // refused line.
            printerError();
            cancel(QStringLiteral("BŁĄD L2"));
            return false;
        }
    }

    const int kind = discountKind(receipt.getDiscountType());
    const bool ended = optimus
        ? endTransaction_OPTIMUS(kind, receipt.getDiscountAmount(), receipt.getTotalAmount(), 0.0,
                                 "OOO", "AAA", "XXX", "WWW", "CASHIER", "SYSNUMBER")
        : endTransaction_POSNET(kind, receipt.getDiscountAmount(), receipt.getTotalAmount(), 0.0,
                                "OOO", "AAA", "XXX", "WWW", "CASHIER", "SYSNUMBER");
    // The receipt is closed only when the printer took the closing frame: a total it does not
    // agree with is refused, and silence confirms nothing.
    const bool refused = ended && (optimus ? getErrorStatus_OPTIMUS() : getErrorStatus_POSNET());
    if (!ended || !d->errorQueryAnswered) {
        GV_TRACE(QStringLiteral("BŁĄD NA END TRANSACTION"));
        // Passes false because no error has been shown yet, so settleClose() tells the user itself
        // if the receipt was not printed.
        return settleClose(family, previous, previousRead, false);
    }
    if (refused) {
        GV_TRACE(QStringLiteral("BŁĄD NA END TRANSACTION"));
        // The error is fetched and shown before settleClose(), whose queries and possible cancel
        // could replace it; the true passed next keeps the user from being told twice.
        printerError();
        return settleClose(family, previous, previousRead, true);
    }
    GV_TRACE(QStringLiteral("last error %1").arg(optimus ? getErrorNumber_OPTIMUS() : getErrorNumber_POSNET()));
    // For FP_OPTIMUS the traced number is worked out, previous + 1, not read back: 41 before gives
    // 42.
    GV_TRACE(QStringLiteral("receipt %1").arg(optimus ? previous + 1 : receiptNumber()));
    return true;
}
