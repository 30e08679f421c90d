#ifndef GVXATTRMANAGER_H
#define GVXATTRMANAGER_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include "gvxattrview.h"

#include <QWidget>

#include <memory>

class GVDbField;

// The attribute view with a column of buttons beside it: collapse, expand, the three filters,
// tick all, untick all and reset to the user's defaults. Forms and units address this composite
// and never the inner view, so it repeats the view's properties and operations.
class GVAPPF_EXPORT GVXAttrManager : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QString attrsTable READ getAttrsTable WRITE setAttrsTable RESET resetAttrsTable)
    Q_PROPERTY(QString attrKindTable READ getAttrKindTable WRITE setAttrKindTable RESET resetAttrKindTable)
    Q_PROPERTY(QString attrListTable READ getAttrListTable WRITE setAttrListTable RESET resetAttrListTable)
    Q_PROPERTY(QString attrListField READ getAttrListField WRITE setAttrListField RESET resetAttrListField)
    Q_PROPERTY(QString defaultAttrListTable READ getDefaultAttrListTable WRITE setDefaultAttrListTable
                   RESET resetDefaultAttrListTable)
    Q_PROPERTY(bool setupMode READ getSetupMode WRITE setSetupMode RESET resetSetupMode)
    Q_PROPERTY(bool singleMode READ getSingleMode WRITE setSingleMode RESET resetSingleMode)
    Q_PROPERTY(bool button6Visible READ getButton6Visible WRITE setButton6Visible RESET resetButton6Visible)
    Q_PROPERTY(bool button7Visible READ getButton7Visible WRITE setButton7Visible RESET resetButton7Visible)
    Q_PROPERTY(bool button8Visible READ getButton8Visible WRITE setButton8Visible RESET resetButton8Visible)
public:
    explicit GVXAttrManager(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXAttrManager() override;

    Q_INVOKABLE void fill();
    Q_INVOKABLE void check();
    Q_INVOKABLE bool save();
    Q_INVOKABLE void def();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setId(int id);
    Q_INVOKABLE int getId() const;
    Q_INVOKABLE void setUserId(int id);
    Q_INVOKABLE int getUserId() const;
    Q_INVOKABLE void setDbField(GVDbField* field);
    Q_INVOKABLE void openAll(bool open);
    Q_INVOKABLE void setEditMode(bool on);
    void getAttributes(QList<int>* list, GVXAttrView::AttributeType type);
    void valueChanged();
    GVXAttrView* view() const;

    QString getAttrsTable() const;
    void setAttrsTable(const QString& v);
    void resetAttrsTable();
    QString getAttrKindTable() const;
    void setAttrKindTable(const QString& v);
    void resetAttrKindTable();
    QString getAttrListTable() const;
    void setAttrListTable(const QString& v);
    void resetAttrListTable();
    QString getAttrListField() const;
    void setAttrListField(const QString& v);
    void resetAttrListField();
    QString getDefaultAttrListTable() const;
    void setDefaultAttrListTable(const QString& v);
    void resetDefaultAttrListTable();
    bool getSetupMode() const;
    void setSetupMode(bool on);
    void resetSetupMode();
    bool getSingleMode() const;
    void setSingleMode(bool on);
    void resetSingleMode();

    // Whether the button is to be shown; true for a button of a form not shown yet.
    bool getButton6Visible() const;
    void setButton6Visible(bool on);
    void resetButton6Visible();
    bool getButton7Visible() const;
    void setButton7Visible(bool on);
    void resetButton7Visible();
    bool getButton8Visible() const;
    void setButton8Visible(bool on);
    void resetButton8Visible();

    // GVDataItem as the view's; a stored record is shown in edit mode.
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

private slots:
    void onButton1();
    void onButton2();
    void onButton3();
    void onButton4();
    void onButton5();
    void onButton6();
    void onButton7();
    void onButton8();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXATTRMANAGER_H
