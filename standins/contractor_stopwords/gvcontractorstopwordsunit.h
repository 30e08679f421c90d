#ifndef GVCONTRACTORSTOPWORDSUNIT_H
#define GVCONTRACTORSTOPWORDSUNIT_H

#include "gvstopwordsconfig.h"
#include "gvunit.h"

// Checks typed names against the names already stored, so that a user does not enter the same
// person or company twice under a slightly different spelling.
class GVSTOPWORDS_EXPORT GVContractorStopwordsUnit : public GVUnit
{
    Q_OBJECT
public:
    GVContractorStopwordsUnit();

    // True when no stored name is similar; the similar ones are appended to the config's result.
    static bool checkIfNameOkV2(GVStopwordsConfig* config);

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVCONTRACTORSTOPWORDSUNIT_H
