/*
 * Declares a picker that form code can use through Qt properties, through GVDataItem or by direct
 * calls, all of which work on one stored record ID. The usual order is to set the unit and column
 * names, add clauses, bind a field and then set a value, because the setters only store and each
 * fill reads what is stored at that moment.
 */
#ifndef GVXDATASELECT_H
#define GVXDATASELECT_H

#include "gvdataitem.h"
#include "gvglobal.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

class GVAppWindow;
class GVDbField;
class GVFindWindow;
class GVSqlSelectCursor;

// Chooses a record of any unit for a key column by one or two shown columns, optionally from
// the unit's short list; added FROM and WHERE clauses restrict every list it shows, the unit's
// find window opened from it included.
class GVAPPF_EXPORT GVXDataSelect : public QWidget, public GVDataItem
{
    Q_OBJECT
    Q_INTERFACES(GVDataItem)
    Q_PROPERTY(QString fldName READ getFieldName WRITE setFieldName)
    Q_PROPERTY(QString fld2Name READ getField2Name WRITE setField2Name)
    Q_PROPERTY(bool basicList READ getBasicList WRITE setBasicList)
    Q_PROPERTY(QString unitName READ getUnitName WRITE setUnitName)
public:
    explicit GVXDataSelect(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXDataSelect() override;

    void rewriteClauses(GVSqlSelectCursor* cursor);

    QVariant dataValue() const override;
    // The value is converted to int, so a null or non-numeric one selects ID 0.
    void setDataValue(const QVariant& value) override;
    void setDataField(GVDbField* field) override;
    GVDbField* dataField() const override;
    void setDataReadOnly(bool readOnly) override;
    bool isDataReadOnly() const override;

public slots:
    void popupDictionaryEdit();
    int foreignId() const;
    void setForeignId(int id);
    void setDbField(GVDbField* field, GVAppWindow* app);
    void setValue(int id);
    int getValue() const;
    void selectContractor();
    // Needs a window that already has a cursor; a null window or cursor is a fatal error.
    void setFindWindowMode(GVFindWindow* fw);
    void valueChanged(int);
    void contractorSelected(int id);
    void filterCombo(const QString& text);

    QString getFieldName() const;
    // Rows already listed keep the old column until the next fill.
    void setFieldName(const QString& v);
    QString getField2Name() const;
    void setField2Name(const QString& v);
    bool getBasicList() const;
    void setBasicList(bool v);
    QString getUnitName() const;
    void setUnitName(const QString& v);

    // Clauses pile up over calls until clearAdditionalClauses, so change a restriction by clearing
    // first and then adding anew.
    void addWhereClause(const QString& s);
    void addFromClause(const QString& s);
    void clearAdditionalClauses();
    int fillBasicList(int id);
    // Returns the row of id in the combo, or -1 when it is not listed; row 0 is the blank one.
    int fillBasicList(int id, bool all);

private slots:
    void onFindWindowClosed();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDATASELECT_H
