/*
 * Builds a window of settings pages, with a tool box to pick a page and a widget stack to show it.
 * The constructor loads the UI, adds the toolbar, then creates a form for the unit and passes it
 * through addForm to addDialog, which fills both widgets. Selecting a tool box item reaches
 * changeSettingsTab, which switches the stack. Saving only emits onSaveObject, so the work falls
 * to whatever is connected to it.
 */
#include "gvsettingswindow.h"

#include "gvform.h"
#include "gvunit.h"

#include <QAction>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolBox>

class GVSettingsWindowPrivate
{
public:
    QStringList unitNames;
    // Also the stack index of the page added last.
    int pageCount = 0;
    // QPointer turns null when Qt deletes the widget, so the null checks also cover that case.
    QPointer<QToolBox> settingsBox;
    QPointer<QStackedWidget> widgetStack;
};

GVSettingsWindow::GVSettingsWindow(GVUnit* unit, QWidget* parent, const char* name)
    : GVMainWindow(parent, name), d(std::make_unique<GVSettingsWindowPrivate>())
{
    setWindowType(QStringLiteral("GVSettingsWindow"));
    // Without a unit no UI is loaded here, so both pointers stay null and addDialog adds nothing
    // until init runs.
    if (!unit)
        return;
    init(QStringLiteral("ui/settingswindow.ui"));
    addStandardActions();
    setCaption(unit->label());
    setUnitName(unit->unitName());
    show(false);

    auto* form = new GVForm(nullptr, nullptr, false);
    form->setParent(this);
    form->init(unit->settingsForm());
    form->setSettingsWindow(this);
    // Must precede addForm, which asks the form for its unit to record the name.
    form->setUnit(unit);
    addForm(form, unit->label());
    form->loadSettings();
}

GVSettingsWindow::~GVSettingsWindow() = default;

void GVSettingsWindow::initPrivate()
{
}

void GVSettingsWindow::init()
{
    init(QStringLiteral("ui/settingswindow.ui"), QString());
}

void GVSettingsWindow::init(const QString& uiFname)
{
    init(uiFname, QString());
}

void GVSettingsWindow::init(const QString& uiFname, const QString& jFname)
{
    GVMainWindow::init(uiFname, jFname);
    if (!me_qt)
        return;
    d->settingsBox = me_qt->findChild<QToolBox*>(QStringLiteral("settingsBox"));
    d->widgetStack = me_qt->findChild<QStackedWidget*>(QStringLiteral("widgetStack"));
    // UniqueConnection keeps a repeated init on the same tool box from connecting the slot twice.
    if (d->settingsBox)
        connect(d->settingsBox.data(), &QToolBox::currentChanged, this, &GVSettingsWindow::changeSettingsTab,
                Qt::UniqueConnection);
}

int GVSettingsWindow::addForm(GVForm* form)
{
    return addForm(form, QString());
}

int GVSettingsWindow::addForm(GVForm* form, const QString& label)
{
    if (!form)
        return 0;
    if (GVUnit* unit = form->getUnit())
        addUnitName(unit->unitName());
    addDialog(form->dialog(), label);
    return 0;
}

int GVSettingsWindow::addDialog(QDialog* dlg)
{
    return addDialog(dlg, QString());
}

int GVSettingsWindow::addDialog(QDialog* dlg, const QString& label)
{
    if (!dlg || !d->settingsBox || !d->widgetStack)
        return 0;
    // The first page renames the tool box's existing item 0; later ones add an item with an empty
    // label, since the content lives in the stack. The second dialog gets item 1 and stack index
    // 2.
    if (d->pageCount == 0)
        d->settingsBox->setItemText(0, label);
    else
        d->settingsBox->addItem(new QLabel(d->settingsBox), label);
    ++d->pageCount;
    // Index 0 of the stack is a placeholder, so page i sits at index i + 1.
    d->widgetStack->insertWidget(d->pageCount, dlg);
    // Renaming item 0 emits no currentChanged, so the first page has to be shown explicitly.
    if (d->pageCount == 1)
        changeSettingsTab(0);
    return 0;
}

void GVSettingsWindow::setTabEnabled(QWidget*, bool)
{
}

void GVSettingsWindow::saveObject()
{
    emit onSaveObject();
}

void GVSettingsWindow::addStandardActions()
{
    if (!me_qt)
        return;
    QToolBar* bar = me_qt->addToolBar(tr("Edycja"));
    bar->setObjectName(tr("Edycja"));
    auto* save = new QAction(QIcon(QStringLiteral("icons/filesave.png")), tr("Zapisz"), me_qt);
    save->setShortcut(QKeySequence(tr("Ctrl+S", "zapisz")));
    connect(save, &QAction::triggered, this, &GVSettingsWindow::saveObject);
    bar->addAction(save);
    auto* cancel = new QAction(QIcon(QStringLiteral("icons/exit.png")), tr("Anuluj"), me_qt);
    cancel->setShortcut(QKeySequence(tr("Ctrl+X", "Anuluj")));
    connect(cancel, &QAction::triggered, this, &GVSettingsWindow::closeWindow);
    bar->addAction(cancel);
}

void GVSettingsWindow::closeWindow()
{
    if (me_qt)
        me_qt->close();
}

void GVSettingsWindow::changeSettingsTab(int pageId)
{
    // An emptied tool box reports -1, which selects the placeholder at 0.
    if (d->widgetStack)
        d->widgetStack->setCurrentIndex(pageId + 1);
}

QStackedWidget* GVSettingsWindow::tabDialog() const
{
    return d->widgetStack;
}

bool GVSettingsWindow::containsUnit(QString name) const
{
    return d->unitNames.contains(name);
}

void GVSettingsWindow::addUnitName(QString name)
{
    d->unitNames.append(name);
}
