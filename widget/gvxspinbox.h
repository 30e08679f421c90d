/*
 * Declares a QSpinBox that form code can bind to a database field, or read and write as a QVariant
 * through GVDataItem without knowing the widget type.
 */
#ifndef GVXSPINBOX_H
#define GVXSPINBOX_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QPointer>
#include <QSpinBox>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Data-aware integer spin box. Its slot valueChanged(int) shares the name of QSpinBox's signal:
// connect to the signal as &QSpinBox::valueChanged.
class GVAPPF_EXPORT GVXSpinBox : public QSpinBox, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXSpinBox(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXSpinBox() override;

    // The box does not own the field. A null field leaves it unbound.
    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void valueChanged(int value);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

private:
    struct Private;
    // Private is complete only in the .cpp, so the destructor has to be defined there for
    // unique_ptr to delete it.
    std::unique_ptr<Private> const d;
};

#endif // GVXSPINBOX_H
