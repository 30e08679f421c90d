#ifndef GVCONTRACTORUNIT_H
#define GVCONTRACTORUNIT_H

#include "gvunit.h"

#include <QPointer>

// Contractors register: the companies the other units link records to.
class GVContractorUnit : public GVUnit
{
    Q_OBJECT
public:
    GVContractorUnit();

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
    void addFilters(GVFindWindow* fw) override;
    void initSearch() override;

private:
    QPointer<GVUnit> m_address;
    QPointer<GVUnit> m_city;
    QPointer<GVUnit> m_country;
};

#endif // GVCONTRACTORUNIT_H
