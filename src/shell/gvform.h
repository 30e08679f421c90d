#ifndef GVFORM_H
#define GVFORM_H

#include "gvformmanager.h"
#include "gvglobal.h"
#include "gvrefcounter.h"
#include "gvsqlcursor.h"

#include <memory>
#include <QString>

class GVDbField;
class GVEditWindow;
class GVPropWindow;
class GVSettingsWindow;
class GVFormPrivate;
class GVSqlCursor;
class GVUnit;
class QDialog;
class QEvent;
class QWidget;

// A .ui dialog bound to one record of a unit's table: every widget named "TABLE:FIELD" is bound
// to its field and filled from the record; a save moves the widget values into the cursor's edit
// buffer and inserts or updates the record under optimistic locking on VERSION.
class GVAPPF_EXPORT GVForm : public GVFormManager
{
    Q_OBJECT
public:
    explicit GVForm(QWidget* parent = nullptr, const char* name = nullptr, bool tabPage = false);
    ~GVForm() override;

    void setUnit(GVUnit* unit);
    GVUnit* getUnit() const;
    void setEscActive(bool on);
    bool getEscActive() const;
    void setVersionCheck(bool on);
    bool versionCheck() const;
    // The VERSION the form loaded; a save refuses when the stored one is greater.
    double version() const;
    GVRefCounter<GVSqlCursor> sqlCursor() const;
    GVEditWindow* editWindow() const;
    // The descendant of the dialog carrying the field's form name, or null.
    QWidget* widgetOf(GVDbField* field) const;

    bool eventFilter(QObject* object, QEvent* event) override;

    // Settings and property windows: values from the settings store or a property-table row.
    void setSettingsWindow(GVSettingsWindow* window);
    void loadSettings();
    void setPropWindow(GVPropWindow* window);
    void fillPropWindow(GVPropWindow* window);

public slots:
    void init();
    void init(const QString& uiFname);
    void init(const QString& uiFname, const QString& jFname);
    virtual void initQt(const QString& uiFname);
    virtual void initPrivate();
    void show();
    int exec();
    void setSqlCursor(GVRefCounter<GVSqlCursor> cursor);
    void setSqlCursor(GVRefCounter<GVSqlCursor> cursor, bool updateAutomaticaly);
    void setEditWindow(GVEditWindow* window);
    QDialog* dialog() const;
    int id() const;
    void setId(int v);
    bool saveObject();
    virtual bool saveObject(int saveId);
    virtual void newObject();
    void update();
    virtual void update(int id);
    void clear();
    void saveSettings();
    void saveToProp(GVPropWindow* window);

private slots:
    void onRowsDeleted();

private:
    // Primes the update buffer from the stored row, when the form still shows record id.
    void primeFromStored(int id);
    void collectPropTables();
    void bindWidget(QWidget* w, GVDbField* field);
    // field: the widget of the field a refusal names, which takes the focus again.
    bool failSave(QWidget* field = nullptr);
    void refuseAsChanged();
    // The database refused the write because a field names a record deleted meanwhile: the user
    // is told which, and the save fails with that field focused. False when error is no such refusal.
    bool refuseGoneReference(const QSqlError& error);

    std::unique_ptr<GVFormPrivate> const d;
};

#endif // GVFORM_H
