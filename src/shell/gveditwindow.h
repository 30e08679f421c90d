#ifndef GVEDITWINDOW_H
#define GVEDITWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"
#include "gvrefcounter.h"

#include <memory>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class GVFindWindow;
class GVForm;
class GVPropForm;
class GVUnit;
class QAction;
class QDialog;
class QTabWidget;
class QWidget;

// The record editor of a unit: the unit's record form on the first page of "Tabs", pages that
// other units add, "Zapisz" and "Zamknij". A save runs every form inside one transaction and
// commits only when all of them saved; otherwise it rolls back and the window stays open with the
// user's edits.
class GVAPPF_EXPORT GVEditWindow : public GVMainWindow
{
    Q_OBJECT
public:
    GVEditWindow(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent = nullptr,
                 const char* name = nullptr);
    ~GVEditWindow() override;

    QTabWidget* tabDialog() const;
    QList<GVForm*> getForms() const;
    void addUnitName(QString name);
    bool containsUnit(QString name) const;
    void addPropForm(GVRefCounter<GVPropForm> form);
    void setReadOnly(bool on);
    bool readOnly() const;
    void setCloseOnSave(bool on);
    bool getCloseOnSave() const;
    void setSaveChangesMonit(const QString& text);
    QString getSaveChangesMonit() const;
    GVUnit* getUnit() const;

    // A form whose save was refused or failed reports it here, so that the save rolls back; field
    // is the widget of the field the refusal names, which then takes the keyboard focus.
    void formSaveFailed(QWidget* field = nullptr);
    bool saveFailed() const;
    // True while a save runs after which the window closes (once the save is committed).
    bool closingAfterSave() const;
    // Treats the widgets of one page as read-only (the rows of the read-only table).
    static void makeReadOnly(QWidget* page);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void initPrivate(GVFindWindow* fwindow, int id);
    void init();
    void init(const QString& uiFname);
    void init(const QString& uiFname, const QString& jFname);
    int addForm(GVForm* form);
    int addForm(GVForm* form, const QString& label);
    int addDialog(QDialog* dialog);
    int addDialog(QDialog* dialog, const QString& label);
    int currentId() const;
    int setCurrentId(int id);
    int setCurrentIdNew(int id);
    GVFindWindow* findWindow() const;
    void setFindWindow(GVFindWindow* fw);
    void setTabEnabled(QWidget* page, bool enable);
    void newObject();
    virtual bool saveObject();
    void addStandardActions();
    virtual void closeWindow();
    void formChanged();
    void setTabReadOnly(int index);

signals:
    void onChangeCurrentId(int id);
    void onSetCurrentIdNew(int id);
    void onNewObject();
    void onSaveObject();
    void saveObjectSignal(int id);
    void onSaveObjectNew();
    void beforeSave();
    void closeWithoutSave();
    void closeWithSave();

protected:
    void closeCleanup() override;
    // Grows the window so that the form on the page (a form page of the tab widget) shows whole,
    // as far as the screen allows; also for windows that fill their forms after adding them.
    void fitFormPage(QWidget* page);
    // The field being typed in is left, so that it takes what was typed as on Tab, before anything
    // reads it: a save does this first, and so does a window that checks its fields before saving.
    void leaveEditedField();
    // After a save that leaves the window open: the field a refusal named, else the one that had
    // the focus before the save, takes it again, so that typing goes on where it was.
    void restoreFocus();

private:
    // The unit registered under the window's unit name, else the unit that built the window.
    GVUnit* ownUnit() const;
    void rollbackSave(int idBefore);
    void enableSaveAction(bool on);
    bool saveActionEnabled() const;
    bool focusField(QWidget* field);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVEDITWINDOW_H
