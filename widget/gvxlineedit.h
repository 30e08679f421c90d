#ifndef GVXLINEEDIT_H
#define GVXLINEEDIT_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class GVStringFilter;
class QDialog;
class QValidator;

// Data-aware line edit. Its value, as forms read it, is the text after the string filter
// (by default trimmed, with line feeds and tabs turned into blanks).
class GVAPPF_EXPORT GVXLineEdit : public QLineEdit, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXLineEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXLineEdit() override;

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;

    // The static validator only answers staticValidate(); it never restricts typing.
    void setStaticValidator(QValidator* v, bool own);
    int staticValidate();
    void setStringFilter(GVStringFilter* filter, bool own);
    QString getText() const;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void valueChanged(const QString& text);
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);
    // Installs v on the line edit; the widget deletes it with itself.
    void setValidator(const QValidator* v);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXLINEEDIT_H
