#include "gvprintermodel.h"

#include <cmath>

namespace {

unsigned char checkValue(const QByteArray& body)
{
    // XOR of the bytes, seeded with 0xFF: for "#s" 0xFF ^ 0x23 ^ 0x73 = 0xAF, sent as "af".
    unsigned char sum = 0xFF;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return sum;
}

// Splits a body into command and check value; false when no check value matches.
bool splitChecked(const QByteArray& body, QByteArray* command)
{
    for (int digits = 2; digits >= 1; --digits) {
        if (body.size() <= digits)
            continue;
        bool ok = false;
        const int value = body.right(digits).toInt(&ok, 16);
        const QByteArray rest = body.left(body.size() - digits);
        // Turning the value back into text rejects uppercase digits and a leading zero, so a value
        // below 0x10 must come as one digit.
        if (ok && value == checkValue(rest) && QByteArray::number(value, 16) == body.right(digits)) {
            *command = rest;
            return true;
        }
    }
    return false;
}

long long cents(double v)
{
    // Rounding to whole cents keeps binary fractions such as 3 * 3.1 from failing a comparison
    // with 9.30.
    return std::llround(v * 100.0);
}

} // namespace

QByteArray GVPrinterModel::feed(const QByteArray& bytes)
{
    m_answer.clear();
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (m_inFrame) {
            m_frame.append(c);
            if (m_frame.endsWith("\x1b\\")) {
                m_inFrame = false;
                command(m_frame);
                m_frame.clear();
            }
            continue;
        }
        if (c == 0x10) {
            received.append("DLE");
            if (speaks())
                m_answer.append(char(status));
        } else if (c == 0x05) {
            received.append("ENQ");
            if (speaks())
                m_answer.append(char((lastOk ? 0x04 : 0) | (transactionOpen ? 0x02 : 0)));
        } else if (c == 0x1b && i + 1 < bytes.size() && bytes.at(i + 1) == 'P') {
            m_inFrame = true;
            m_frame = "\x1bP";
            ++i;
        }
    }
    return m_answer;
}

void GVPrinterModel::command(const QByteArray& frame)
{
    frames.append(frame);
    const QByteArray body = frame.mid(2, frame.size() - 4);
    QByteArray cmd;
    const bool checked = splitChecked(body, &cmd);
    if (!checked)
        cmd = body;
    received.append(cmd);
    // Asked once per frame, because speaks also counts a withheld reply, even for a command that
    // has no answer.
    const bool wasSilent = !speaks();
    if (!wasSilent && !silentAfter.isEmpty() && cmd.startsWith(silentAfter)) {
        silent = true;
        m_withheld = 0;
        if (silentLosesCommand)
            return;
    }
    if (cmd.contains('$') && !checked) {
        refuse(2);
        return;
    }
    // A silent printer still carries the command out; just the answer is dropped.
    const QByteArray answer = answerFor(cmd);
    if (!wasSilent)
        m_answer.append(answer);
}

QByteArray GVPrinterModel::refuse(int error)
{
    lastOk = false;
    lastError = error;
    return QByteArray();
}

bool GVPrinterModel::speaks()
{
    if (!silent)
        return true;
    // With silentReplies at 2 the second withheld reply ends the silence, but the printer first
    // answers at the third request.
    if (silentReplies > 0 && ++m_withheld >= silentReplies)
        silent = false;
    return false;
}

bool GVPrinterModel::knownSymbol(const QByteArray& s) const
{
    if (s.size() != 1 || s.at(0) < 'A' || s.at(0) > 'G')
        return false;
    return !vatFields.value(s.at(0) - 'A').startsWith(QLatin1String("101"));
}

QByteArray GVPrinterModel::answerFor(const QByteArray& cmd)
{
    if (cmd == "23#s") {
        return "\x1bP1#X/" + vatFields.join('/').toLatin1() + '/' + QByteArray::number(receiptNumber) + '/'
               + symbol + "\x1b\\";
    }
    if (cmd == "#s")
        return "\x1bP1#E" + QByteArray::number(lastError) + "/0000000\x1b\\";
    // Returns before lastOk is set, so this command and the queries above leave the last result
    // readable.
    if (cmd == "1#e")
        return QByteArray();
    lastOk = true;
    if (cmd.contains("$h")) {
        if (transactionOpen)
            return refuse(95);
        transactionOpen = true;
        m_current = Receipt();
    } else if (cmd.startsWith("0$e")) {
        transactionOpen = false;
    } else if (cmd.contains("$l")) {
        if (!transactionOpen)
            return refuse(21);
        const QList<QByteArray> parts = cmd.mid(cmd.indexOf("$l") + 2).split('\r');
        const QList<QByteArray> amounts = parts.value(2).split('/');
        // The trailing slash makes a fifth, empty part: A/20.00/18.00/2.00/ splits into five.
        if (parts.size() != 3 || amounts.size() != 5)
            return refuse(3);
        if (!knownSymbol(amounts.at(0)))
            return refuse(18);
        const double quantity = parts.at(1).toDouble();
        const double price = amounts.at(1).toDouble();
        const double value = amounts.at(2).toDouble();
        const double discount = amounts.at(3).toDouble();
        if (cents(quantity * price - discount) != cents(value))
            return refuse(20);
        m_current.lines.append(cmd);
        m_current.total += value;
    } else if (cmd.startsWith("1;0$e")) {
        if (!transactionOpen)
            return refuse(21);
        const QList<QByteArray> amounts = cmd.mid(cmd.indexOf('\r') + 1).split('/');
        // A refused close leaves the transaction open, so the host still has to cancel it.
        if (amounts.size() != 3 || cents(amounts.at(0).toDouble()) != cents(m_current.total))
            return refuse(27);
        transactionOpen = false;
        ++receiptNumber;
        printed.append(m_current);
    } else {
        refuse(3);
    }
    return QByteArray();
}
