/*
 * Adds a precision to a DOUBLE column, kept apart from the base class's data, so initPrivate
 * leaves it alone.
 */
#include "gvdbfielddouble.h"

struct GVDbFieldDouble::Private
{
    int precision = 2;
};

GVDbFieldDouble::GVDbFieldDouble(const QString& name, const QString& label, const QString& sqlDefault)
    : GVDbField(name, label, sqlDefault, QStringLiteral("DOUBLE"))
    , d(std::make_unique<Private>())
{
}

void GVDbFieldDouble::setPrecision(int p)
{
    d->precision = p;
}

int GVDbFieldDouble::getPrecision()
{
    return d->precision;
}

// Defined here because unique_ptr needs the complete Private to delete it.
GVDbFieldDouble::~GVDbFieldDouble() = default;
