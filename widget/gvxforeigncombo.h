#ifndef GVXFOREIGNCOMBO_H
#define GVXFOREIGNCOMBO_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;

// Lists one column of every record of another unit's table on a foreign field; the chosen
// record's id goes to the key field, which the record form saves.
class GVAPPF_EXPORT GVXForeignCombo : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXForeignCombo(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXForeignCombo() override;

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void popupStartList();
    int foreignId() const;
    void setForeignId(int position);
    void setValue(int id);
    void setDbField(GVDbField* field, GVAppWindow* app);
    void setText(const QString& txt);
    QString getText() const;
    void idChanged(int id);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXFOREIGNCOMBO_H
