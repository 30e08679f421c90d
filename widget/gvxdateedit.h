#ifndef GVXDATEEDIT_H
#define GVXDATEEDIT_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QDate>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDateEdit;
class QDialog;
class QPushButton;

// Date editor with a calendar button. It can hold "no date": setDate(QDate()) empties it and
// date() then returns an invalid QDate, so an empty date column stays empty when saved.
class GVAPPF_EXPORT GVXDateEdit : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QDate date READ date WRITE setDate DESIGNABLE true)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled DESIGNABLE true)
public:
    explicit GVXDateEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXDateEdit() override;

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;
    QDateEdit* dateEdit() const;
    QPushButton* calendarButton() const;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void popupStartCalendar();
    QDate date() const;
    QDate minValue() const;
    QDate maxValue() const;
    void setDate(const QDate& date);
    // Greys the inner editor and the button; the composite itself stays enabled.
    void setEnabled(bool on);
    bool enabled() const;
    // Dates before the minimum read as "no date".
    void setMinValue(const QDate& date);
    void setMaxValue(const QDate& date);
    void valueChanged(const QDate& date);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

signals:
    void dateChanged(const QDate& date);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDATEEDIT_H
