#ifndef GVXTEXTEDIT_H
#define GVXTEXTEDIT_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QPointer>
#include <QTextEdit>
#include <QVariant>
#include <memory>

class GVAppWindow;
class GVDbField;
class QDialog;

// Data-aware multi-line text editor. It holds plain text only, so stored text that looks like
// markup comes back unchanged; a text longer than the field allows is refused with a warning.
class GVAPPF_EXPORT GVXTextEdit : public QTextEdit, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXTextEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXTextEdit() override;

    void setDbField(GVDbField* f, GVAppWindow* app);
    GVDbField* dbField() const;
    // Plain text in and out.
    void setText(const QString& text);
    QString text() const;


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void valueChanged();
    void dbFieldValueChanged(QVariant val, const QString& name, QDialog* dialog);
    void checkLength();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXTEXTEDIT_H
