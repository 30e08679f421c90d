#ifndef GVPROPWINDOW_H
#define GVPROPWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"

#include <memory>

class GVForm;
class GVPropWindowPrivate;
class GVUnit;
class GVXPropTable;
class QDialog;
class QTabWidget;

// A small window that edits one row of a property table (or a new row) through the property
// unit's form; "pbOk" writes the form's values into the row. The database is written later,
// with the parent record.
class GVAPPF_EXPORT GVPropWindow : public GVMainWindow
{
    Q_OBJECT
public:
    GVPropWindow(GVUnit* unit, GVXPropTable* prop, int id, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVPropWindow() override;

    void init(const QString& uiFname, const QString& jFname = QString());
    void addForm(GVForm* form, const QString& label);
    int addDialog(QDialog* dialog, const QString& label);
    void addStandardActions();
    GVXPropTable* prop() const;
    int id() const;
    QTabWidget* getTabWidgwet() const;

public slots:
    void saveToProp();

signals:
    // Asks whether the row may be written; the window's own answer is yes.
    bool save(GVPropWindow* window);
    void addToProp(GVPropWindow* window);

protected:
    void closeCleanup() override;

private slots:
    bool canSave(GVPropWindow* window);

private:
    std::unique_ptr<GVPropWindowPrivate> const d;
};

#endif // GVPROPWINDOW_H
