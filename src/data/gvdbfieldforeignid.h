#ifndef GVDBFIELDFOREIGNID_H
#define GVDBFIELDFOREIGNID_H

#include "gvdbfield.h"

#include <QList>

#include <memory>

// A key column "ID_GV_<unit>" referring to a record of another unit's table; the list query
// joins that table under the alias when fields of it are shown through this key.
class GVAPPF_EXPORT GVDbFieldForeignId : public GVDbField
{
    Q_OBJECT
public:
    GVDbFieldForeignId(const QString& unitName, const QString& tableAlias, const QString& label,
                       const QString& sqlDefault = QString());
    ~GVDbFieldForeignId() override;

public slots:
    void addForeignField(const GVDbField* dbf);
    int foreignFieldsCount();
    GVDbField* foreignField(int i);
    void setForeignId(int id);

signals:
    void idChanged(int id);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVDBFIELDFOREIGNID_H
