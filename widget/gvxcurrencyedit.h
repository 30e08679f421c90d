/*
 * Turns a line edit into an amount field that other code can read and set as a double or through
 * GVDataItem. Call setDbField to bind it: accepted edits then go to the field, and the field's
 * changes come back through dbFieldValueChanged. Decimal places and separator can be set
 * separately, and both shape the text made by setValue.
 */
#ifndef GVXCURRENCYEDIT_H
#define GVXCURRENCYEDIT_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;
class QRegularExpressionValidator;

// Amount editor: groups the integer digits in threes while typing, keeps a decimal separator
// (a comma by default), stays within +-99 999 999,99 and reports the value as a double.
class GVAPPF_EXPORT GVXCurrencyEdit : public QLineEdit, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(int precision READ getPrecision WRITE setPrecision DESIGNABLE true)
public:
    explicit GVXCurrencyEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXCurrencyEdit() override;

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;
    double getValue() const;
    char getDecimalSep() const;
    void setPrecision(int p);
    int getPrecision() const;

    // Applies to both signs and is itself allowed; valueChanged puts back the former text beyond
    // it.
    static constexpr double maxValue = 99999999.99;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void setDecimalSep(char sep);
    void setValue(double v);

signals:
    // Emitted after the base class has handled the loss of focus; it triggers the final formatting
    // in onLostFocus.
    void lostFocus();

protected slots:
    void valueChanged(const QString& text);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);
    void onLostFocus();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXCURRENCYEDIT_H
