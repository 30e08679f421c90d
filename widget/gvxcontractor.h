/*
 * Lets a form field hold a contractor's id while the user sees the symbol. Data code comes in
 * through the GVDataItem methods, which lead to setValue, getValue and setDbField; the user comes
 * in through filterCombo and selectContractor. A new id from either side is written by
 * contractorSelected to the field given to setDbField.
 */
#ifndef GVXCONTRACTOR_H
#define GVXCONTRACTOR_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class GVFindWindow;
class QDialog;

// Chooses a contractor for a key column: the short list of the unit "CONTRACTOR" by symbol,
// a typed search over all contractors, and the contractors' find window.
class GVAPPF_EXPORT GVXContractor : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXContractor(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXContractor() override;

    // Returns the combo row of id, or -1 if the short list does not contain it.
    int fillBasicList(int id);

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void popupDictionaryEdit();
    int foreignId() const;
    void setForeignId(int id);
    void setDbField(GVDbField* field, GVAppWindow* app);
    void setValue(int id);
    int getValue() const;
    int fillCombos(int id);
    void selectContractor();
    void setFindWindowMode(GVFindWindow* fw);
    // Sends the stored id to the field; the argument is not used.
    void valueChanged(int);
    void contractorSelected(int id);
    void filterCombo(const QString& text);
    void dbFieldValueChanged(QVariant value, const QString& name, QDialog* dialog);

private:
    int fill(const QString& filter, int id);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXCONTRACTOR_H
