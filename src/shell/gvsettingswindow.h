#ifndef GVSETTINGSWINDOW_H
#define GVSETTINGSWINDOW_H

#include "gvglobal.h"
#include "gvmainwindow.h"

#include <QStringList>

#include <memory>

class GVForm;
class GVSettingsWindowPrivate;
class GVUnit;
class QDialog;
class QStackedWidget;

// One window with the settings forms of all units: a tool box lists the units, a stack beside it
// shows the chosen unit's form. "Zapisz" makes every page store its values; "Anuluj" closes.
class GVAPPF_EXPORT GVSettingsWindow : public GVMainWindow
{
    Q_OBJECT
public:
    GVSettingsWindow(GVUnit* unit, QWidget* parent = nullptr, const char* name = nullptr);
    ~GVSettingsWindow() override;

public slots:
    // The record is made with the window; kept as a slot for callers that reach it by name.
    void initPrivate();
    void init();
    void init(const QString& uiFname);
    void init(const QString& uiFname, const QString& jFname);
    int addForm(GVForm* form);
    int addForm(GVForm* form, const QString& label);
    int addDialog(QDialog* dlg);
    int addDialog(QDialog* dlg, const QString& label);
    void setTabEnabled(QWidget* w, bool enable);
    void saveObject();
    void addStandardActions();
    void closeWindow();
    QStackedWidget* tabDialog() const;
    bool containsUnit(QString name) const;
    void addUnitName(QString name);

signals:
    void onSaveObject();

private slots:
    void changeSettingsTab(int pageId);

private:
    std::unique_ptr<GVSettingsWindowPrivate> const d;
};

#endif // GVSETTINGSWINDOW_H
