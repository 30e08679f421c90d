#ifndef GVXLISTBOX_H
#define GVXLISTBOX_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <memory>
#include <QListWidget>

// A list box that accepts drops; what a drop does is left to the form that uses it.
class GVAPPF_EXPORT GVXListBox : public QListWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXListBox(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXListBox() override;

    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXLISTBOX_H
