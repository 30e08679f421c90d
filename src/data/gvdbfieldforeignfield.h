#ifndef GVDBFIELDFOREIGNFIELD_H
#define GVDBFIELDFOREIGNFIELD_H

#include "gvdbfield.h"

class GVDbFieldForeignId;

// A read-only column of another unit's table, shown through a key of this table;
// written in SQL as "<alias>.<column>".
class GVAPPF_EXPORT GVDbFieldForeignField : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldForeignField(GVDbFieldForeignId* key, const QString& fieldName);

public slots:
    QString sqlFieldName() override;
    QMetaType::Type variantType() override;
};

#endif // GVDBFIELDFOREIGNFIELD_H
