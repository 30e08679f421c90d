#ifndef GVXATTRVIEW_H
#define GVXATTRVIEW_H

#include "gvdataitem.h"
#include "gvglobal.h"
#include "gvxlistview.h"

#include <QList>
#include <QString>

#include <memory>

class GVDbField;
class GVXAttrViewCheckItem;
class GVXAttrViewItem;

using GVAttrViewItemList = QList<GVXAttrViewItem*>;
using GVAttrViewCheckItemList = QList<GVXAttrViewCheckItem*>;

// Attribute kinds as top-level rows with their attributes as check boxes beneath. The ticks are
// the attributes assigned to one record (normal mode) or a user's default attributes (setup mode);
// the four tables are named by properties, so one class serves every dictionary of attributes.
class GVAPPF_EXPORT GVXAttrView : public GVXListView, public GVDataItem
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
public:
    enum GVXAttrViewFilter { FilterChecked = 0, FilterUnchecked = 1, FilterAll = 2, FilterNone = 3 };
    enum AttributeType { AttrAll = 0, AttrChecked = 1, AttrUnchecked = 2 };

    explicit GVXAttrView(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXAttrView() override;

    Q_INVOKABLE void fill();
    // Removes every column and row; ids, field, modes and table names stay.
    Q_INVOKABLE virtual void clear();
    Q_INVOKABLE void check();
    Q_INVOKABLE void def();
    // Rewrites the ticks inside the caller's transaction (or an own one); false when a statement failed.
    Q_INVOKABLE bool save();
    Q_INVOKABLE void setId(int id);
    Q_INVOKABLE int getId() const;
    Q_INVOKABLE void setUserId(int id);
    Q_INVOKABLE int getUserId() const;
    Q_INVOKABLE void setDbField(GVDbField* field);
    GVDbField* dbField() const;
    Q_INVOKABLE void openAll(bool open);
    Q_INVOKABLE void checkAll(bool on);
    void filter(GVXAttrViewFilter mode);
    Q_INVOKABLE void setEditMode(bool on);
    bool getEditMode() const;
    void getAttributes(QList<int>* list, AttributeType type);
    void valueChanged(GVXAttrViewCheckItem* item);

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

    // The display order of two rows: their texts in the sort column, compared for the user's locale.
    static bool lessByText(const QTreeWidgetItem* a, const QTreeWidgetItem* b);

    const GVAttrViewItemList& kindItems() const;
    const GVAttrViewCheckItemList& attrItems() const;

    // GVDataItem: binding fills the tree with the user's defaults; a value loads the ticks of
    // that record id. The view has no column value of its own.
    QVariant dataValue() const override;
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

private:
    void init();
    void makeColumns();
    GVAttrViewItemList readAttrKind();
    GVAttrViewCheckItemList readAttrs(GVXAttrViewItem* kind);
    void appendToAttr(const GVAttrViewCheckItemList& list);
    void setActiveAttrs(const GVAttrViewCheckItemList& list, bool def);
    bool saveActiveAttrs(const GVAttrViewCheckItemList& list);
    void defaultActiveAttrs(const GVAttrViewCheckItemList& list);
    void setEditModePriv();
    void applyReadOnly(GVXAttrViewCheckItem* item) const;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXATTRVIEW_H
