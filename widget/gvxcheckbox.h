/*
 * Declares a check box that forms handle through the GVDataItem interface, while two slots carry
 * changes to and from the bound field.
 */
#ifndef GVXCHECKBOX_H
#define GVXCHECKBOX_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QCheckBox>
#include <QPointer>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Data-aware check box; forms read it as the integer 1 or 0.
class GVAPPF_EXPORT GVXCheckBox : public QCheckBox, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXCheckBox(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXCheckBox() override;

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;


    // GVDataItem
    QVariant dataValue() const override;
    // Goes through setChecked, so a value that changes the state also reaches the bound field.
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    // Derived from the enabled state, so a disabled parent widget also makes this true.
    bool isDataReadOnly() const override;
public slots:
    void valueChanged(bool on);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

private:
    struct Private;
    // Private is incomplete here, so the destructor has to be defined in the source file.
    std::unique_ptr<Private> const d;
};

#endif // GVXCHECKBOX_H
