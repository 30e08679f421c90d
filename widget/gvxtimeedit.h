#ifndef GVXTIMEEDIT_H
#define GVXTIMEEDIT_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QPointer>
#include <QTimeEdit>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Time editor whose value travels as the text "HH:mm:ss".
class GVAPPF_EXPORT GVXTimeEdit : public QTimeEdit, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXTimeEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXTimeEdit() override;

    void valueChanged();
    GVDbField* dbField() const;
    // The time as forms read it.
    QString timeText() const;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void setDbField(GVDbField* f, GVAppWindow* app);
    // Hours, minutes and seconds separated by ":"; a missing or unreadable part counts as 0.
    void setTime(const QString& text);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);

private slots:
    void onValueChanged(const QTime& time);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXTIMEEDIT_H
