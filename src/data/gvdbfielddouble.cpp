#include "gvdbfielddouble.h"

GVDbFieldDouble::GVDbFieldDouble(const QString& name, const QString& label, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("DOUBLE"))
{
}

void GVDbFieldDouble::setPrecision(int p)
{
    m_precision = p;
}

int GVDbFieldDouble::getPrecision()
{
    return m_precision;
}
