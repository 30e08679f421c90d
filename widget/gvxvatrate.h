#ifndef GVXVATRATE_H
#define GVXVATRATE_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Chooser of one VAT rate of GV_VAT_RATE: shows the descriptions and keeps, index for index, the
// numeric rates and the names, so a rate can be chosen by position, name or value. Bound to a
// field it reports the chosen rate's name.
class GVAPPF_EXPORT GVXVatRate : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXVatRate(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXVatRate() override;

    Q_INVOKABLE void setDbField(GVDbField* field, GVAppWindow* app);
    GVDbField* dbField() const;

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void dbFieldValueChanged(QVariant value, const QString& name, QDialog* dialog);
    QString getText();
    void fillCombos();
    void currentChanged(int index);
    double getNumericValue();
    void setNumericValue(double val);
    void setValue(QString val);
    QString getPercentValue();

signals:
    void activated(int index);

private:
    void choose(int index);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXVATRATE_H
