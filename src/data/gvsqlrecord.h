#ifndef GVSQLRECORD_H
#define GVSQLRECORD_H

#include "gvglobal.h"
#include <QObject>
#include <QSqlRecord>
#include <QVariant>

// QObject view of a record (usually a cursor's edit buffer) for signals and slots; owns nothing.
class GVAPPF_EXPORT GVSqlRecord : public QObject
{
    Q_OBJECT
public:
    explicit GVSqlRecord(QSqlRecord* r);

public slots:
    QVariant value(const QString& fname);
    void setValue(const QString& name, const QVariant& val);
    QString toString();

public:
    QSqlRecord* record() const { return m_record; }

private:
    QSqlRecord* m_record;
};

#endif // GVSQLRECORD_H
