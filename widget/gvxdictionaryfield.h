/*
 * Declares a list widget that a form can bind to a database field either through the GVDataItem
 * interface or through its slots. On the interface side setDataValue and setDataField lead to
 * setText and setDbField, so both ways share one list and one field.
 */
#ifndef GVXDICTIONARYFIELD_H
#define GVXDICTIONARYFIELD_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Lists the values of a named dictionary (GV_META_DICTIONARY, GV_META_DICTIONARY_VALUE); its value
// is the chosen text itself.
class GVAPPF_EXPORT GVXDictionaryField : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QString dictName READ dictName WRITE setDictName)
public:
    explicit GVXDictionaryField(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXDictionaryField() override;

    QString dictName() const;

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void setDictName(const QString& name);
    void popupDictionaryEdit();
    int foreignId() const;
    void setForeignId(int id);
    void setDbField(GVDbField* field, GVAppWindow* app);
    void setText(const QString& txt);
    QString getText() const;
    void currentChanged(int);
    void idChanged(int id);
    // Refills the list without changing dictName, and drops the current choice; setDictName is the
    // call that keeps the two in step.
    void fillCombos(QString name);
    void dbFieldValueChanged(QVariant value, const QString& name, QDialog* dialog);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDICTIONARYFIELD_H
