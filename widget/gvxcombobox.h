#ifndef GVXCOMBOBOX_H
#define GVXCOMBOBOX_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QComboBox>
#include <QPointer>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Combo box bound to a field without listening to it: the form reads its current text on save.
class GVAPPF_EXPORT GVXComboBox : public QComboBox, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXComboBox(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXComboBox() override;

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;
    // Makes the first item equal to s (ignoring case, searching on from the current item) current;
    // without one the selection stays.
    void setValue(const QString& s);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);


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

#endif // GVXCOMBOBOX_H
