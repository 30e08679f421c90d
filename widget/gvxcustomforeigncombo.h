/*
 * Declares a form widget that can be driven in two ways: as Qt properties, which hold the parts of
 * its query as text, and as a GVDataItem, through which form code passes a value and a GVDbField
 * without knowing the concrete class. IDs, texts and list positions all travel as separate calls,
 * so a caller must keep an ID apart from a row number. State sits behind a private structure, and
 * signals report changes outwards.
 */
#ifndef GVXCUSTOMFOREIGNCOMBO_H
#define GVXCUSTOMFOREIGNCOMBO_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

// Used here only as pointers, so forward declarations are enough and users of this header need not
// include the full classes.
class GVAppWindow;
class GVDbField;
class QDialog;

// Drop-down list of one column of any table's records that remembers the chosen record's ID.
// Table, column, condition and order are properties, so a form can pick a record of a table that
// has no unit of its own.
class GVAPPF_EXPORT GVXCustomForeignCombo : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QString tblName READ tableName WRITE setTableName)
    Q_PROPERTY(QString fldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QString order READ order WRITE setOrder)
    Q_PROPERTY(QString orderType READ orderType WRITE setOrderType)
    Q_PROPERTY(bool oldFocus READ getOldFocus WRITE setOldFocus RESET resetOldFocus)
public:
    explicit GVXCustomForeignCombo(QWidget* parent = nullptr, const char* name = nullptr);
    // Defined out of line, because unique_ptr can delete Private only where that structure is
    // complete.
    ~GVXCustomForeignCombo() override;

    QString fieldName() const;
    QString tableName() const;
    QString filter() const;
    QString order() const;
    QString orderType() const;
    bool getOldFocus() const;
    int count() const;
    void setEditable(bool editable);
    bool editable() const;
    void clear();
    // Takes a non-const reference, so a temporary list cannot be passed.
    void insertStringList(QStringList& list);

    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void setFieldName(const QString& name);
    void setTableName(const QString& name);
    void setFilter(const QString& filter);
    void setOrder(const QString& order);
    void setOrderType(const QString& type);
    void setOldFocus(bool b);
    void resetOldFocus();
    void popupDictionaryEdit();
    int foreignId();
    void setForeignId(int position);
    void setDbField(GVDbField* dbf, GVAppWindow* app);
    void setText(const QString& txt);
    QString getText();
    QString text(int i);
    int currentItem();
    void currentChanged(int);
    void idChanged(int id);
    void setValue(int id);
    void fillCombos();
    void valueChanged(int);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);
    void setForeignIdByME(int id);
    void emitComboActivated(int);
    bool eventFilter(QObject* o, QEvent* e) override;
    // QWidget::setEnabled is not virtual: this one hides it, and a call through a QWidget pointer
    // reaches the base version instead.
    void setEnabled(bool val);

signals:
    void idChangedS(int id);
    void comboChanged(QWidget* w);
    void comboActivated();

private:
    bool namesSet() const;

    struct Private;
    // The pointer itself is const: it is set once in the constructor and cannot be reseated.
    std::unique_ptr<Private> const d;
};

#endif // GVXCUSTOMFOREIGNCOMBO_H
