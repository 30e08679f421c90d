#ifndef GVXFOREIGNEDIT_H
#define GVXFOREIGNEDIT_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QVariant>
#include <QWidget>
#include <memory>

class GVDbField;

// Type-ahead picker on a foreign field: typing offers the referenced table's values that begin
// with the text and an exact value chooses its record; reports of the key field are followed.
class GVAPPF_EXPORT GVXForeignEdit : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
public:
    explicit GVXForeignEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXForeignEdit() override;

    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void popupStartList();
    int foreignId() const;
    void setForeignId(int id);
    void setDbField(GVDbField* field);
    void setText(const QString& txt);
    QString getText() const;
    void textChanged(const QString& val);
    void idChanged(int id);
    // The key a loaded record stores (-1 for a new one): kept without a query or a report, so
    // that saving an untouched record keeps it.
    void setStoredForeignId(int id);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXFOREIGNEDIT_H
