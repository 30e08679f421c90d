#include "gveditwindow.h"

#include "gvappwindow.h"
#include "gvbusycursor.h"
#include "gvdeferredboxes.h"
#include "gvform.h"
#include "gvmessagebox.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvunit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include "gvxdateedit.h"

// The find window and the property forms live in their own parts of the framework; until their
// headers are part of the build the edit window neither refreshes a list nor keeps property forms.
#include "gvfindwindow.h"
#include "gvpropform.h"

struct GVEditWindow::Private
{
    QPointer<QTabWidget> tabs;
    QPointer<GVFindWindow> findWindow;
    QStringList unitNames;
    int currentId = -1;
    int placeholderPending = 1;
    // Owned as children of the window.
    QList<GVForm*> forms;
    QList<GVRefCounter<GVPropForm>> propForms;
    bool readOnly = false;
    bool closeOnSave = true;
    QString saveChangesMonit;
    QPointer<GVUnit> unit;

    // Save state: a close asked for while a save runs waits for the commit.
    bool saving = false;
    bool saveFailed = false;
    bool closePending = false;
    bool closingAfterQuestion = false;
    bool questionAnswered = false;
    // Where the keyboard focus goes back when the window stays open after a save.
    QPointer<QWidget> focusBefore;
    QPointer<QWidget> refusedField;
};

namespace {
bool isEditableField(const QWidget* w, const QWidget* page)
{
    if (!w->isEnabled() || !w->isVisibleTo(page) || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QTextEdit*>(w))
        return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QAbstractSpinBox*>(w))
        return !e->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QCheckBox*>(w)
           || qobject_cast<const QRadioButton*>(w);
}

// A new edit window takes typing at once: the first editable field of its first page, in the
// form's tab order, has the keyboard focus unless a field already took it.
void focusFirstField(QMainWindow* window, QTabWidget* tabs)
{
    QWidget* page = tabs && tabs->count() > 0 ? tabs->widget(0) : nullptr;
    if (!window || !page)
        return;
    if (QWidget* focused = window->focusWidget(); focused && isEditableField(focused, window))
        return;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && isEditableField(w, page)) {
            tabs->setCurrentIndex(0);
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Escape with a popup of the window open (a field's list, a menu, a calendar) closes the popup,
// not the window: the key is claimed for it before shortcuts are looked up. Qt's combo list closes
// itself at that look-up without claiming the key, so the same Escape went on to "Zamknij" too.
class PopupKeyGuard : public QObject
{
public:
    PopupKeyGuard(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !m_window
            || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return false;
        const QWidget* popup = QApplication::activePopupWidget();
        const QWidget* owner = popup ? popup->parentWidget() : nullptr;
        if (!owner || (owner != m_window && !m_window->isAncestorOf(owner)))
            return false;
        // The key then goes to the popup, which closes.
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

GVEditWindow::GVEditWindow(GVUnit* unit, GVFindWindow* findWindow, int id, QWidget* parent, const char* name)
    : GVMainWindow(parent, name)
    , d(std::make_unique<Private>())
{
    initPrivate(findWindow, id);
    setWindowType(QStringLiteral("GVEditWindow"));
    d->unit = unit;
    d->saveChangesMonit = tr("Dane zostały zmienione. Czy chcesz je zapisać?");
    if (!unit)
        return;

    GVRefCounter<GVSqlCursor> cursor = unit->createSqlCursor();
    connect(unit, &GVUnit::formChanged, this, &GVEditWindow::formChanged, Qt::UniqueConnection);
    setUnitName(unit->unitName());
    init(QStringLiteral("ui/editwindow.ui"), QString());
    addStandardActions();
    const bool tabLayout = GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"))
                           == QLatin1String("1");
    setCaption(tabLayout ? unit->label() : unit->label() + QStringLiteral(" - edycja"));
    show(false);

    GVForm* form = new GVForm(nullptr, nullptr, false);
    form->init(unit->uiForm(), QString());
    form->setEditWindow(this);
    form->setUnit(unit);
    addForm(form, unit->label());
    form->setSqlCursor(cursor, true);
}

GVEditWindow::~GVEditWindow()
{
    d->propForms.clear();
}

void GVEditWindow::initPrivate(GVFindWindow* fwindow, int id)
{
    d->findWindow = fwindow;
    d->currentId = id;
}

void GVEditWindow::init()
{
    init(QString(), QString());
}

void GVEditWindow::init(const QString& uiFname)
{
    init(uiFname, QString());
}

void GVEditWindow::init(const QString& uiFname, const QString& jFname)
{
    GVMainWindow::init(uiFname, jFname);
    if (!me_qt)
        return;
    d->tabs = me_qt->findChild<QTabWidget*>(QStringLiteral("Tabs"));
    // Installed after the window's close listener, so it sees a close first.
    me_qt->installEventFilter(this);
    // Once the unit and the creation handlers have built the pages and made fields read-only.
    QTimer::singleShot(0, this, [this] { focusFirstField(me_qt, d->tabs); });
}

QTabWidget* GVEditWindow::tabDialog() const { return d->tabs; }
QList<GVForm*> GVEditWindow::getForms() const { return d->forms; }
void GVEditWindow::addUnitName(QString name) { d->unitNames.append(name); }
bool GVEditWindow::containsUnit(QString name) const { return d->unitNames.contains(name); }
void GVEditWindow::addPropForm(GVRefCounter<GVPropForm> form) { d->propForms.append(form); }
void GVEditWindow::setReadOnly(bool on) { d->readOnly = on; }
bool GVEditWindow::readOnly() const { return d->readOnly; }
void GVEditWindow::setCloseOnSave(bool on) { d->closeOnSave = on; }
bool GVEditWindow::getCloseOnSave() const { return d->closeOnSave; }
void GVEditWindow::setSaveChangesMonit(const QString& text) { d->saveChangesMonit = text; }
QString GVEditWindow::getSaveChangesMonit() const { return d->saveChangesMonit; }
GVUnit* GVEditWindow::getUnit() const { return d->unit; }
int GVEditWindow::currentId() const { return d->currentId; }
GVFindWindow* GVEditWindow::findWindow() const { return d->findWindow; }
void GVEditWindow::setFindWindow(GVFindWindow* fw) { d->findWindow = fw; }
bool GVEditWindow::saveFailed() const { return d->saveFailed; }
bool GVEditWindow::closingAfterSave() const { return d->saving && d->closePending; }

void GVEditWindow::formSaveFailed(QWidget* field)
{
    if (!d->saving)
        return;
    d->saveFailed = true;
    if (field && !d->refusedField)
        d->refusedField = field;
}

int GVEditWindow::addForm(GVForm* form)
{
    return addForm(form, QString());
}

int GVEditWindow::addForm(GVForm* form, const QString& label)
{
    if (!form)
        return 0;
    form->setParent(this);
    d->forms.append(form);
    if (form->getUnit())
        addUnitName(form->getUnit()->unitName());
    return addDialog(form->dialog(), label);
}

int GVEditWindow::addDialog(QDialog* dialog)
{
    return addDialog(dialog, QString());
}

int GVEditWindow::addDialog(QDialog* dialog, const QString& label)
{
    if (!d->tabs || !dialog)
        return 0;
    if (d->placeholderPending) {
        QWidget* placeholder = d->tabs->currentWidget();
        d->tabs->removeTab(d->tabs->currentIndex());
        delete placeholder;
        d->placeholderPending = 0;
    }
    // A form taller or wider than the screen scrolls inside its page; the window grows to show
    // it whole only as far as the screen allows.
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("formScroll"));
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    page->setWidget(dialog);
    d->tabs->addTab(page, label);
    d->tabs->setCurrentIndex(0);
    fitFormPage(page);
    return 0;
}

void GVEditWindow::fitFormPage(QWidget* page)
{
    auto* scroll = qobject_cast<QScrollArea*>(page);
    QWidget* form = scroll ? scroll->widget() : nullptr;
    if (!form || !me_qt || !me_qt->isWindow() || !me_qt->layout())
        return;
    me_qt->layout()->activate();
    growBy(form->minimumSizeHint().expandedTo(form->sizeHint()) - scroll->viewport()->size());
}

int GVEditWindow::setCurrentId(int id)
{
    d->currentId = id;
    emit onChangeCurrentId(id);
    return id;
}

int GVEditWindow::setCurrentIdNew(int id)
{
    d->currentId = id;
    emit onSetCurrentIdNew(id);
    return id;
}

namespace {
// The tab holding a form page: forms sit inside their page's scroll area.
int pageIndex(const QTabWidget* tabs, const QWidget* page)
{
    for (int i = 0; page && i < tabs->count(); ++i)
        if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page))
            return i;
    return -1;
}
} // namespace

void GVEditWindow::setTabEnabled(QWidget* page, bool enable)
{
    if (d->tabs)
        d->tabs->setTabEnabled(pageIndex(d->tabs, page), enable);
}

void GVEditWindow::newObject()
{
    emit onNewObject();
}

void GVEditWindow::addStandardActions()
{
    if (!me_qt)
        return;
    QToolBar* bar = addToolBar(QStringLiteral("Edycja"));
    QAction* save = new QAction(icon(QStringLiteral("icons/filesave.png")), tr("Zapisz"), me_qt);
    save->setObjectName(QStringLiteral("saveAct"));
    save->setShortcut(QKeySequence(tr("Ctrl+S", "zapisz")));
    connect(save, &QAction::triggered, this, [this] { saveObject(); });
    save->setEnabled(false);
    bar->addAction(save);
    QAction* exit = new QAction(icon(QStringLiteral("icons/exit.png")), tr("Zamknij"), me_qt);
    exit->setObjectName(QStringLiteral("exitAct"));
    exit->setShortcut(QKeySequence(tr("Escape", "Zamknij")));
    connect(exit, &QAction::triggered, this, &GVEditWindow::closeNow);
    bar->addAction(exit);
    qApp->installEventFilter(new PopupKeyGuard(me_qt, this));
}

void GVEditWindow::enableSaveAction(bool on)
{
    if (!me_qt)
        return;
    const QList<QAction*> actions = me_qt->findChildren<QAction*>(QStringLiteral("saveAct"));
    for (QAction* a : actions)
        a->setEnabled(on);
}

bool GVEditWindow::saveActionEnabled() const
{
    if (!me_qt)
        return false;
    const QList<QAction*> actions = me_qt->findChildren<QAction*>(QStringLiteral("saveAct"));
    for (QAction* a : actions) {
        if (a->isEnabled())
            return true;
    }
    return false;
}

void GVEditWindow::formChanged()
{
    // A unit tells all of its open windows about a change; only the one whose form changed takes it.
    if (auto* unit = qobject_cast<GVUnit*>(sender()); unit && !unit->formChangeConcerns(this))
        return;
    enableSaveAction(true);
}

void GVEditWindow::rollbackSave(int idBefore)
{
    GVAppWindow::rollbackTransaction();
    // A record inserted in the rolled-back transaction does not exist: the next save inserts again.
    if (d->currentId != idBefore) {
        d->currentId = idBefore;
        for (GVForm* f : qAsConst(d->forms))
            f->setId(idBefore);
    }
    d->saving = false;
    d->closePending = false;
    enableSaveAction(true);
    restoreFocus();
}

bool GVEditWindow::saveObject()
{
    if (d->saving)
        return false;
    const int idBefore = d->currentId;
    // What the save tells its user comes once its transaction is over, committed or rolled back,
    // and with the wait cursor gone.
    GVDeferredBoxes tellAfterwards;
    d->saving = true;
    d->saveFailed = false;
    d->closePending = false;
    d->refusedField = nullptr;
    // A close asked for while the screen is brought up to date waits for the commit, as later on.
    const GVBusyCursor busy;
    GVAppWindow::startTransaction();
    leaveEditedField();
    emit beforeSave();

    GVUnit* unit = ownUnit();
    if (unit && !unit->canSave()) {
        rollbackSave(idBefore);
        return false;
    }
    if (d->currentId < 0)
        emit onSaveObjectNew();
    else
        emit onSaveObject();
    if (d->saveFailed) {
        rollbackSave(idBefore);
        return false;
    }

    emit saveObjectSignal(d->currentId);
    if (unit)
        unit->emitRecordSaved();
    // A unit that could not write its own rows of the record has said why: nothing is committed.
    if (d->saveFailed) {
        rollbackSave(idBefore);
        return false;
    }
    if (d->findWindow)
        d->findWindow->recordSaved(d->currentId);

    GVAppWindow* app = GVAppWindow::get();
    const bool committed = app ? app->stopTransaction() : true;
    d->saving = false;
    if (!committed) {
        if (d->currentId != idBefore) {
            d->currentId = idBefore;
            for (GVForm* f : qAsConst(d->forms))
                f->setId(idBefore);
        }
        d->closePending = false;
        enableSaveAction(true);
        if (d->findWindow)
            d->findWindow->refresh();
        restoreFocus();
        return false;
    }
    // The list has just been read again; a saved record beyond its loaded rows is not worth
    // reading a long list to its end for.
    if (d->findWindow)
        d->findWindow->selectSavedRecord(d->currentId);
    if (d->closePending && !d->closingAfterQuestion) {
        d->closePending = false;
        closeNow();
    } else if (!d->closingAfterQuestion) {
        restoreFocus();
    }
    return true;
}

void GVEditWindow::leaveEditedField()
{
    if (!me_qt)
        return;
    // Left already by a window that checked its fields first: that field takes the focus back.
    if (QWidget* focused = me_qt->focusWidget(); (focused && focused != me_qt) || !d->focusBefore)
        d->focusBefore = focused;
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    me_qt->setFocus();
}

void GVEditWindow::restoreFocus()
{
    const QPointer<QWidget> refused = d->refusedField;
    const QPointer<QWidget> before = d->focusBefore;
    d->refusedField = nullptr;
    d->focusBefore = nullptr;
    if (!me_qt || getClosed())
        return;
    // A field chosen meanwhile (by a unit's handler or a page's own code) keeps the focus.
    if (QWidget* now = me_qt->focusWidget(); now && now != me_qt && me_qt->isAncestorOf(now))
        return;
    if (!focusField(refused))
        focusField(before);
}

bool GVEditWindow::focusField(QWidget* field)
{
    if (!field || !me_qt || field == me_qt || !me_qt->isAncestorOf(field))
        return false;
    // The field's page comes to the front first, and scrolls it into view.
    for (QWidget* p = field->parentWidget(); p && p != me_qt; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            const int index = pageIndex(tabs, field);
            if (index >= 0)
                tabs->setCurrentIndex(index);
        }
    }
    for (QWidget* p = field->parentWidget(); p && p != me_qt; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p))
            scroll->ensureWidgetVisible(field);
    }
    if (!field->isEnabled() || !field->isVisibleTo(me_qt))
        return false;
    QWidget* target = field;
    if (target->focusPolicy() == Qt::NoFocus && !target->focusProxy()) {
        // A composite field takes the focus in its first part that accepts it.
        target = nullptr;
        for (QWidget* w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
            if (field->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(me_qt)
                && (w->focusPolicy() & Qt::TabFocus)) {
                target = w;
                break;
            }
        }
        if (!target)
            return false;
    }
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

namespace {
enum SaveAnswer { SaveChanges, DropChanges, KeepEditing };

// Escape (and the box's close button) keeps the window open with the user's edits: only "&Nie"
// drops them.
int askSaveChanges(QWidget* parent, const QString& question)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("GVEditWindow", text); };
    return GVMessageBox::question(parent, tr("Zapisywanie"), question,
                                  QStringList() << tr("&Tak") << tr("&Nie") << tr("&Anuluj"), DropChanges,
                                  KeepEditing);
}
} // namespace

bool GVEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != me_qt || event->type() != QEvent::Close)
        return GVMainWindow::eventFilter(watched, event);
    if (d->saving) {
        // Closing on save waits until the transaction has been committed.
        d->closePending = true;
        event->ignore();
        return true;
    }
    d->questionAnswered = false;
    if (!saveActionEnabled())
        return false;
    const int answer = askSaveChanges(me_qt, d->saveChangesMonit);
    if (answer == KeepEditing) {
        event->ignore();
        return true;
    }
    d->questionAnswered = true;
    if (answer != SaveChanges) {
        emit closeWithoutSave();
        return false;
    }
    emit closeWithSave();
    d->closingAfterQuestion = true;
    const bool saved = saveObject();
    d->closingAfterQuestion = false;
    if (!saved) {
        // The user asked to keep the data: a failed save keeps the window and the edits.
        d->questionAnswered = false;
        event->ignore();
        return true;
    }
    return false;
}

void GVEditWindow::closeWindow()
{
    if (d->questionAnswered) {
        d->questionAnswered = false;
        return;
    }
    if (!saveActionEnabled())
        return;
    const int answer = askSaveChanges(me_qt, d->saveChangesMonit);
    if (answer == KeepEditing)
        return;
    if (answer != SaveChanges) {
        emit closeWithoutSave();
        return;
    }
    emit closeWithSave();
    saveObject();
}

GVUnit* GVEditWindow::ownUnit() const
{
    GVUnit* unit = GVAppWindow::getUnit(unitName());
    return unit ? unit : d->unit.data();
}

void GVEditWindow::closeCleanup()
{
    GVMainWindow::closeCleanup();
    GVUnit* unit = ownUnit();
    if (unit && unit->editWindow()) {
        unit->editWindow()->closeWindow();
        unit->setEditWindow(nullptr);
    }
    if (unit) {
        const QStringList children = unit->getChildren();
        for (const QString& child : children) {
            if (GVUnit* c = GVAppWindow::getUnit(child))
                QMetaObject::invokeMethod(c, "setProp", Qt::DirectConnection, Q_ARG(GVXPropTable*, nullptr));
        }
    }
}

namespace {
void disableBlack(QWidget* w)
{
    if (GVXDateEdit* de = qobject_cast<GVXDateEdit*>(w))
        de->setEnabled(false);
    else
        w->setEnabled(false);
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::WindowText, Qt::black);
        pal.setColor(g, QPalette::Text, Qt::black);
        pal.setColor(g, QPalette::ButtonText, Qt::black);
    }
    w->setPalette(pal);
}

void tableReadOnly(QWidget* w, bool flags)
{
    if (QAbstractItemView* v = qobject_cast<QAbstractItemView*>(w))
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>())
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (flags) {
        QMetaObject::invokeMethod(w, "setAllowEdit", Qt::DirectConnection, Q_ARG(bool, false));
        QMetaObject::invokeMethod(w, "setAllowInsert", Qt::DirectConnection, Q_ARG(bool, false));
        QMetaObject::invokeMethod(w, "setAllowDelete", Qt::DirectConnection, Q_ARG(bool, false));
    }
}
} // namespace

void GVEditWindow::makeReadOnly(QWidget* page)
{
    if (!page)
        return;
    const QList<QWidget*> all = page->findChildren<QWidget*>();
    // Rows in the order of the read-only table; a widget matching several rows gets each.
    static const char* const disabledBlack[] = {
        "GVXCustomForeignCombo", "GVXFind", "GVXSpinBox", "GVXForeignCombo", "GVXContractor", "GVXDateEdit",
        "GVXForeignEdit", "GVXVatRate", "GVXListBox", "GVXComboBox", "GVXDictionaryField", "QCheckBox",
        "QRadioButton", "QComboBox", "GVXTimeEdit"};
    for (QWidget* w : all) {
        if (QLineEdit* l = qobject_cast<QLineEdit*>(w))
            l->setReadOnly(true);
        if (QTextEdit* t = qobject_cast<QTextEdit*>(w); t && w->inherits("GVXTextEdit"))
            t->setReadOnly(true);
        if (w->inherits("GVXTable") || w->inherits("GVXPropTable"))
            tableReadOnly(w, true);
        if (w->inherits("GVXVatTable") || w->inherits("GVXDataTable"))
            tableReadOnly(w, false);
        if (qobject_cast<QPushButton*>(w))
            w->setEnabled(false);
        for (const char* cls : disabledBlack) {
            if (w->inherits(cls)) {
                disableBlack(w);
                break;
            }
        }
    }
}

void GVEditWindow::setTabReadOnly(int index)
{
    if (!d->tabs || index < 0 || index >= d->tabs->count())
        return;
    makeReadOnly(d->tabs->widget(index));
}
