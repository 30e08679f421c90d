#ifndef GVDBFIELDDOUBLE_H
#define GVDBFIELDDOUBLE_H

#include "gvdbfield.h"

#include <memory>

// A floating-point column with a number of decimal places for display (2 unless set).
class GVAPPF_EXPORT GVDbFieldDouble : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldDouble(const QString& name, const QString& label, const QString& sqlDefault = QString());
    ~GVDbFieldDouble() override;

    void setPrecision(int p);
    int getPrecision();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVDBFIELDDOUBLE_H
