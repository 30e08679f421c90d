#include "gvsqlrecord.h"

#include <QSqlField>
#include <QStringList>

GVSqlRecord::GVSqlRecord(QSqlRecord* r) : QObject(nullptr), m_record(r) {}

QVariant GVSqlRecord::value(const QString& fname)
{
    return m_record ? m_record->value(fname) : QVariant();
}

void GVSqlRecord::setValue(const QString& name, const QVariant& val)
{
    if (m_record)
        m_record->setValue(name, val);
}

QString GVSqlRecord::toString()
{
    if (!m_record)
        return QString();
    QStringList names;
    for (int i = 0; i < m_record->count(); ++i)
        if (m_record->isGenerated(i))
            names << m_record->fieldName(i);
    return names.join(QLatin1Char(','));
}
