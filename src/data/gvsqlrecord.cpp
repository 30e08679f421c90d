/*
 * Passes reads and writes by field name straight to the caller's QSqlRecord, which must outlive
 * this object; with a null record, reads give an invalid QVariant and writes do nothing.
 */
#include "gvsqlrecord.h"

#include <QSqlField>
#include <QStringList>

struct GVSqlRecord::Private
{
    QSqlRecord* record;
};

GVSqlRecord::GVSqlRecord(QSqlRecord* r) : QObject(nullptr), d(new Private{r}) {}

GVSqlRecord::~GVSqlRecord() = default;

QSqlRecord* GVSqlRecord::record() const
{
    return d->record;
}

QVariant GVSqlRecord::value(const QString& fname)
{
    return d->record ? d->record->value(fname) : QVariant();
}

void GVSqlRecord::setValue(const QString& name, const QVariant& val)
{
    if (d->record)
        d->record->setValue(name, val);
}

QString GVSqlRecord::toString()
{
    if (!d->record)
        return QString();
    QStringList names;
    // Collects names, not values: A, B, C with B not generated gives "A,C".
    for (int i = 0; i < d->record->count(); ++i)
        if (d->record->isGenerated(i))
            names << d->record->fieldName(i);
    return names.join(QLatin1Char(','));
}
