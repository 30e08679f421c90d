#ifndef GVDBFIELD_H
#define GVDBFIELD_H

#include "gvglobal.h"
#include "gvrefcounter.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QDialog;
// The dialog only passes through the change signal, so its pointer is a metatype without the
// widget header.
Q_DECLARE_OPAQUE_POINTER(QDialog*)
Q_DECLARE_METATYPE(QDialog*)

class GVDbTable;
class GVDbFieldForeignId;
class GVSqlCursor;
struct GVDbFieldPrivate;

// Definition of one column of a unit's table: SQL name and type, caption, where it is shown,
// the widget editing it in an open form, and the validators run before a record is saved.
class GVAPPF_EXPORT GVDbField : public QObject
{
    Q_OBJECT
public:
    GVDbField(const QString& fieldName, const QString& label, const QString& sqlDefault,
              const QString& sqlType);
    ~GVDbField() override;

    virtual bool getShowSearch() const;
    virtual void setShowSearch(bool v);
    virtual bool getShowCombo() const;
    virtual void setShowCombo(bool v);
    virtual bool getSearchComboValues() const;
    virtual void setSearchComboValues(bool v);
    virtual bool getShowReport() const;
    virtual void setShowReport(bool v);
    virtual bool getDoubleCompare() const;
    virtual void setDoubleCompare(bool v);
    virtual bool getDoubleShow() const;
    virtual void setDoubleShow(bool v);
    virtual bool getCompression() const;
    virtual void setCompression(bool v);
    virtual bool getReadOnly() const;
    virtual void setReadOnly(bool v);

    // Emits changeValue at once; widgets bound to the field and the unit listen to it.
    void setValue(QVariant value, const QString& name, QDialog* dialog);
    // The bound widget's value; an empty text when no widget is bound.
    QVariant getValue();
    // How a field reads a bound widget that is no data item; the shell installs it.
    using WidgetValueReader = QVariant (*)(QObject* widget);
    static void setWidgetValueReader(WidgetValueReader reader);
    void setWidget(QObject* widget);
    QObject* widget() const;

    void setColWidth(int w);
    int getColWidth() const;
    void setHidden(bool h);
    bool isHidden() const;
    void doubleIsVarchar(bool v);
    bool isDoubleVarchar() const;
    void setUnvisible(bool v);
    bool getUnvisible() const;

public slots:
    void initPrivate(const QString& fieldName, const QString& label, const QString& sqlDefault,
                     const QString& sqlType);
    virtual QString fieldName();
    virtual void setFieldName(const QString& v);
    virtual QString label();
    virtual void setLabel(const QString& v);
    virtual int showFind();
    virtual void setShowFind(int v);
    virtual QString toolTip();
    virtual void setToolTip(const QString& v);
    virtual QString sqlType();
    virtual void setSqlType(const QString& v);
    virtual QString sqlDefault();
    virtual void setSqlDefault(const QString& v);
    virtual QString dictionary();
    virtual void setDictionary(const QString& v);
    virtual int unique();
    virtual void setUnique(int v);
    virtual int length();
    virtual void setLength(int v);
    virtual QString foreignFieldName();
    virtual void setForeignFieldName(const QString& v);
    virtual QString foreignUnitName();
    virtual void setForeignUnitName(const QString& v);
    virtual QString joinFieldName();
    virtual void setJoinFieldName(const QString& v);
    virtual int foreign();
    virtual void setForeign(int v);
    virtual int isCopy();
    virtual void setIsCopy(int v);
    virtual int join();
    virtual void setJoin(int v);
    virtual QString tableAlias();
    virtual void setTableAlias(const QString& v);
    // "TABLE.COLUMN": how the column is written in SQL and named in cursor records.
    virtual QString sqlFieldName();
    // "TABLE:COLUMN": object name of the field's widget in forms, settings key suffix.
    virtual QString formFieldName();
    virtual void setDbTable(GVDbTable* t);
    virtual GVDbTable* dbTable();
    virtual void setJoinField(GVDbFieldForeignId* f);
    virtual GVDbFieldForeignId* joinField();
    // 0 valid, 1 warning, 2 error; every validator runs so the cursor collects every message.
    virtual int validate(GVRefCounter<GVSqlCursor> cursor);
    virtual QMetaType::Type variantType();

signals:
    void changeValue(QVariant value, const QString& name, QDialog* dialog);

protected:
    std::unique_ptr<GVDbFieldPrivate> const d;
};

#endif // GVDBFIELD_H
