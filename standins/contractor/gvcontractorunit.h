#ifndef GVCONTRACTORUNIT_H
#define GVCONTRACTORUNIT_H

#include "gvunit.h"

#include <QPointer>

#include <memory>

// Contractors register: the companies the other units link records to.
class GVContractorUnit : public GVUnit
{
    Q_OBJECT
public:
    GVContractorUnit();
    ~GVContractorUnit() override;

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    void addFilters(GVFindWindow* fw) override;
    void initSearch() override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVCONTRACTORUNIT_H
