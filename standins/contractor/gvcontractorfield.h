#ifndef GVCONTRACTORFIELD_H
#define GVCONTRACTORFIELD_H

#include "gvdbfieldvarchar.h"

#include <memory>

// A text column of the contractors table that may also be required or hold a Polish tax number
// (NIP); both are checked before a save, after the framework's unique and length checks.
class GVContractorField : public GVDbFieldVarchar
{
    Q_OBJECT
public:
    enum Check { NoCheck = 0, Required = 1, TaxNumber = 2 };

    GVContractorField(const QString& name, const QString& label, int length, int checks = NoCheck);
    ~GVContractorField() override;

    int validate(GVRefCounter<GVSqlCursor> cursor) override;

    // A NIP as people write it: ten digits with dashes or blanks, optionally after "PL"; the last
    // digit is the check digit. Tax numbers of other countries (another two-letter prefix) pass.
    static bool isValidTaxNumber(const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVCONTRACTORFIELD_H
