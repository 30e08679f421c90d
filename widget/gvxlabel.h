#ifndef GVXLABEL_H
#define GVXLABEL_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include <QPointer>
#include <QLabel>
#include <memory>

class GVDbField;

// A label that forms fill through setText and that can be hidden through a designable property.
class GVAPPF_EXPORT GVXLabel : public QLabel, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(bool hidden READ getHidden WRITE setHidden RESET resetHidden)
public:
    explicit GVXLabel(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXLabel() override;
    GVXLabel(const QString& text, QWidget* parent = nullptr, const char* name = nullptr);

    bool getHidden() const;
    // Virtual so that a form filling any label reaches a subclass's own text handling.
    virtual void setText(const QString& text);


    // GVDataItem
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;
public slots:
    void setHidden(bool hidden);
    void resetHidden();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXLABEL_H
