#ifndef GVPROPFORM_H
#define GVPROPFORM_H

#include "gvformmanager.h"
#include "gvglobal.h"
#include "gvrefadmin.h"
#include "gvrefcounter.h"
#include "gvsqlcursor.h"

#include <memory>
#include <QPointer>
#include <QString>

class GVEditWindow;
class GVPropFormPrivate;
class GVPropUnit;
class GVXPropTable;
class QDialog;

// The page a property unit adds to its parent's edit window: a form holding a property table
// with the child rows of the edited record. Shared through GVRefCounter.
class GVAPPF_EXPORT GVPropForm : public GVFormManager, public GVRefAdmin
{
    Q_OBJECT
public:
    GVPropForm(QObject* parent = nullptr, const char* name = nullptr);
    ~GVPropForm() override;

    void setPropUnit(GVPropUnit* unit);
    GVPropUnit* propUnit() const;
    GVXPropTable* propTable() const;

public slots:
    void init(const QString& uiFname = QString(), const QString& jFname = QString());
    virtual void initQt(const QString& uiFname);
    virtual void initPrivate();
    void show();
    void setSqlCursor(GVRefCounter<GVSqlCursor> cursor, bool autoPopulate = true);
    void setEditWindow(GVEditWindow* v);
    QDialog* dialog() const;
    int id() const;
    void setId(int v);
    void setIdNew(int v);
    void setForeignFieldName(const QString& f_name);
    // Writes the rows; false when the table refused or failed (the parent's save then rolls back).
    bool saveObject();
    void newObject();
    void refresh();

private slots:
    void onTransactionFinished(bool committed);
    void onTableChanged();

private:
    std::unique_ptr<GVPropFormPrivate> const d;
};

#endif // GVPROPFORM_H
