#ifndef GVSQLRECORD_H
#define GVSQLRECORD_H

#include "gvglobal.h"
#include <QObject>
#include <QSqlRecord>
#include <QVariant>
#include <memory>

// QObject view of a record (usually a cursor's edit buffer) for signals and slots; owns nothing.
class GVAPPF_EXPORT GVSqlRecord : public QObject
{
    Q_OBJECT
public:
    explicit GVSqlRecord(QSqlRecord* r);
    ~GVSqlRecord() override;

public slots:
    QVariant value(const QString& fname);
    void setValue(const QString& name, const QVariant& val);
    QString toString();

public:
    QSqlRecord* record() const;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSQLRECORD_H
