/*
 * Adds two checks to a varchar field of a contractor: that it is filled in, and that it holds a
 * correct tax number. Flags given at construction switch them on. validate takes the value from
 * the cursor's edit record and reports errors to that cursor.
 */
#include "gvcontractorfield.h"

#include "gvsqlcursor.h"

#include <QCoreApplication>
#include <QSqlRecord>

struct GVContractorField::Private
{
    // Bit mask of Required and TaxNumber, which can be combined.
    int checks;
};

GVContractorField::GVContractorField(const QString& name, const QString& label, int length, int checks)
    : GVDbFieldVarchar(name, label, length), d(std::make_unique<Private>())
{
    d->checks = checks;
}

bool GVContractorField::isValidTaxNumber(const QString& text)
{
    QString t = text.trimmed().toUpper();
    // Any two-letter prefix other than PL is accepted without looking at the rest.
    if (t.size() >= 2 && t.at(0).isLetter() && t.at(1).isLetter()) {
        if (!t.startsWith(QLatin1String("PL")))
            return true;
        t = t.mid(2);
    }
    QString digits;
    for (const QChar c : std::as_const(t)) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits.append(c);
    }
    if (digits.size() != 10)
        return false;
    static const int weights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * digits.at(i).digitValue();
    // For "PL 123-456-32-18" the weighted sum of the first nine digits is 118, and 118 % 11 = 8
    // equals the last digit. A remainder of 10 fits no single digit, so such numbers are refused.
    const int check = sum % 11;
    return check != 10 && check == digits.at(9).digitValue();
}

int GVContractorField::validate(GVRefCounter<GVSqlCursor> cursor)
{
    int result = GVDbFieldVarchar::validate(cursor);
    if (!cursor || !cursor->editRecord())
        return result;
    const QString value = cursor->editRecord()->value(sqlFieldName()).toString().trimmed();
    if ((d->checks & Required) && value.isEmpty()) {
        cursor->addError(QCoreApplication::translate("GVContractorField", "Pole: %1 musi być wypełnione.")
                             .arg(label()));
        result = 2;
    }
    // An empty value passes here; only Required refuses it, so one field never gets both messages.
    if ((d->checks & TaxNumber) && !value.isEmpty() && !isValidTaxNumber(value)) {
        cursor->addError(QCoreApplication::translate("GVContractorField",
                                                     "Pole: %1 zawiera błędny numer (10 cyfr, ostatnia jest "
                                                     "cyfrą kontrolną).")
                             .arg(label()));
        result = 2;
    }
    return result;
}

GVContractorField::~GVContractorField() = default;
