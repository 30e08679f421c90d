/*
 * Binds a dialog loaded from a UI description to one record of a database cursor: fills the
 * widgets from the row, gathers them back on save, and writes the record with its property tables
 * and attributes. The dialog has to exist before it is shown, filled or hooked to a unit, and the
 * cursor must be set before loading, clearing or saving. Loading primes an edit buffer and
 * remembers the row's VERSION; a later save reuses both, so a change made by someone else in
 * between is noticed. Failed saves are reported to the edit window, which owns the outcome.
 */
#include "gvform.h"

#include "gvappwindow.h"
#include "gvdataitem.h"
#include "gvdbfield.h"
#include "gvdbfieldforeignid.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvmessagebox.h"
#include "gvreferenceerror.h"
#include "gvsettings.h"
#include "gvsqlcursor.h"
#include "gvsqlrecord.h"
#include "gvuiloader.h"
#include "gvunit.h"
#include "gvwaitlimit.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QSqlError>
#include <QTabWidget>
#include <memory>

#include "gvxproptable.h"

// State of one form. The windows, tables and dialog are held through QPointer because other
// objects can destroy them while the form lives, so each use has to expect null.
class GVFormPrivate
{
public:
    // -1 stands for a record not stored yet; update() then binds the widgets without reading a
    // row.
    int id = -1;
    GVRefCounter<GVSqlCursor> cursor;
    QPointer<GVEditWindow> editWindow;
    QList<QPointer<GVXPropTable>> propTables;
    QPointer<GVUnit> unit;
    // VERSION of the row as the user last saw it, not the one being written. A save writes this
    // value plus 0.1, and it moves on only when the record is read again or the written value is
    // taken over.
    double version = 0.0;
    bool escActive = true;
    bool initialised = false;
    bool versionCheck = true;
    // Id of the record whose update buffer was primed when it was loaded.
    int primedId = -1;
    // Asks for a page in the main window's tabs; the user setting must agree as well, see
    // initQt().
    bool tabPage = false;
    QPointer<QDialog> dialog;
};

GVForm::GVForm(QWidget* parent, const char* name, bool tabPage)
    : GVFormManager(parent, name)
    , d(std::make_unique<GVFormPrivate>())
{
    initPrivate();
    d->tabPage = tabPage;
}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// GVFormPrivate.
GVForm::~GVForm() = default;

void GVForm::initPrivate()
{
}

void GVForm::init()
{
    init(QString(), QString());
}

void GVForm::init(const QString& uiFname)
{
    init(uiFname, QString());
}

// The shorter overloads end here. The second argument is accepted but ignored.
void GVForm::init(const QString& uiFname, const QString&)
{
    initQt(uiFname);
    d->initialised = true;
}

void GVForm::initQt(const QString& uiFname)
{
    // A repeated init keeps the existing dialog and only gathers the property tables again, for
    // example after some were added to it.
    if (d->initialised) {
        collectPropTables();
        return;
    }
    QWidget* parentWidget = qobject_cast<QWidget*>(parent());
    QTabWidget* tabs = nullptr;
    if (uiFname.isEmpty()) {
        d->dialog = new QDialog(parentWidget);
        d->dialog->setObjectName(objectName());
    } else {
        // All three conditions must hold: the caller asked for a tab, the setting is "1" and a
        // main window exists. Otherwise tabs stays null and the form is loaded as a dialog without
        // a parent.
        if (d->tabPage && GVSettings::readEntry(QStringLiteral("SETTINGS:TABLAYOUT"), QStringLiteral("0"))
                              == QLatin1String("1") && GVAppWindow::get())
            tabs = GVAppWindow::get()->getTabs();
        QString error;
        QWidget* w = GVUiLoader::loadForm(uiFname, tabs, &error);
        d->dialog = qobject_cast<QDialog*>(w);
        // The cast yields null both when loading failed and when the root widget is not a QDialog.
        // In the second case the loaded widget would be left without an owner, so it is deleted
        // here.
        if (!d->dialog) {
            delete w;
            GV_FATAL(QStringLiteral("GVForm::initQt, could not create form: %1").arg(uiFname));
            return;
        }
        if (!objectName().isEmpty())
            d->dialog->setObjectName(objectName());
        if (tabs) {
            const int index = tabs->addTab(d->dialog, objectName());
            tabs->setTabText(index, d->dialog->windowTitle());
            tabs->setCurrentIndex(0);
            tabs->setCurrentWidget(d->dialog);
        }
    }
    // eventFilter() sees the dialog's key presses only through this call, so setEscActive(false)
    // depends on it.
    d->dialog->installEventFilter(this);
    collectPropTables();
}

// Rebuilds the list from the dialog's children at any depth. Tables created later are not filled,
// cleared or saved by the form until this runs again.
void GVForm::collectPropTables()
{
    d->propTables.clear();
    if (!d->dialog)
        return;
    const QList<GVXPropTable*> tables = d->dialog->findChildren<GVXPropTable*>();
    for (GVXPropTable* t : tables)
        d->propTables.append(t);
}

void GVForm::show()
{
    if (!d->dialog)
        GV_FATAL(QStringLiteral("GVForm::show(), me_qt is null, have you initialized form?"));
    d->dialog->show();
}

int GVForm::exec()
{
    if (!d->dialog)
        GV_FATAL(QStringLiteral("GVForm::exec(), me_qt is null, have you initialized form?"));
    return d->dialog->exec();
}

QDialog* GVForm::dialog() const { return d->dialog; }
int GVForm::id() const { return d->id; }
void GVForm::setId(int v) { d->id = v; }
GVUnit* GVForm::getUnit() const { return d->unit; }
void GVForm::setEscActive(bool on) { d->escActive = on; }
bool GVForm::getEscActive() const { return d->escActive; }
void GVForm::setVersionCheck(bool on) { d->versionCheck = on; }
bool GVForm::versionCheck() const { return d->versionCheck; }
double GVForm::version() const { return d->version; }
GVRefCounter<GVSqlCursor> GVForm::sqlCursor() const { return d->cursor; }
GVEditWindow* GVForm::editWindow() const { return d->editWindow; }
void GVForm::newObject() {}

// A widget belongs to a field when its object name equals the field's formFieldName(). Null means
// the form does not show that field; the loops over the fields then skip it, so renaming a widget
// silently takes its field out of loading and saving.
QWidget* GVForm::widgetOf(GVDbField* field) const
{
    if (!d->dialog || !field)
        return nullptr;
    return d->dialog->findChild<QWidget*>(field->formFieldName());
}

void GVForm::setSqlCursor(GVRefCounter<GVSqlCursor> cursor)
{
    setSqlCursor(cursor, true);
}

// With updateAutomaticaly the widgets are filled at once for the id already held, so set the id
// first. Without it nothing is read until update() is called.
void GVForm::setSqlCursor(GVRefCounter<GVSqlCursor> cursor, bool updateAutomaticaly)
{
    if (!cursor)
        GV_TRACE(QStringLiteral("GVForm::setSqlCursor, empty cursor"));
    d->cursor = cursor;
    if (updateAutomaticaly)
        update(-1);
}

// Takes over the window's current id and lets its save and new signals drive this form. Unique
// connections keep a repeated call with the same window from saving twice. Passing null only
// forgets the window.
void GVForm::setEditWindow(GVEditWindow* window)
{
    d->editWindow = window;
    if (!window)
        return;
    d->id = window->currentId();
    // Both save signals lead to the same slot, which asks the window for its current id and so
    // decides between update and insert.
    connect(window, &GVEditWindow::onSaveObject, this, qOverload<>(&GVForm::saveObject), Qt::UniqueConnection);
    connect(window, &GVEditWindow::onSaveObjectNew, this, qOverload<>(&GVForm::saveObject), Qt::UniqueConnection);
    connect(window, &GVEditWindow::onNewObject, this, &GVForm::newObject, Qt::UniqueConnection);
}

// Connects the tables gathered so far, so it belongs after init(); a table found later reports no
// changes to the unit until this is called again.
void GVForm::setUnit(GVUnit* unit)
{
    if (!unit)
        GV_FATAL(QStringLiteral("if (!unit)"));
    d->unit = unit;
    for (const QPointer<GVXPropTable>& pt : qAsConst(d->propTables)) {
        if (!pt)
            GV_FATAL(QStringLiteral("if (!pt) (lub !(*i))"));
        connect(pt, &GVXPropTable::rowsDeleted, this, &GVForm::onRowsDeleted, Qt::UniqueConnection);
        // A row typed into the table changes the record as much as a removed one.
        connect(pt, &GVXTableBase::valueChanged, this, &GVForm::onRowsDeleted, Qt::UniqueConnection);
    }
}

void GVForm::onRowsDeleted()
{
    if (!d->unit)
        GV_FATAL(QStringLiteral("if (!unit)"));
    // Of the unit's open edit windows, the one holding this form changed.
    if (d->editWindow)
        d->unit->markFormChanged(d->editWindow);
    else
        d->unit->gotFormChangedSignal(QVariant(0), QString());
}

bool GVForm::eventFilter(QObject* object, QEvent* event)
{
    // Type first: the dialog's own destruction sends events here, when it is no QDialog any more.
    if (event->type() == QEvent::KeyPress && object == d->dialog && !d->escActive
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return true;
    // Returning true above swallows Escape before QDialog can turn it into a reject; other events
    // take the normal route.
    return GVFormManager::eventFilter(object, event);
}

void GVForm::bindWidget(QWidget* w, GVDbField* field)
{
    // The call goes by class and method name through the meta-object, so the form needs no header
    // of the foreign edit. Renaming setDbField there would break this at run time, not at build
    // time.
    if ((field->foreign() || field->isCopy()) && w->inherits("GVXForeignEdit"))
        QMetaObject::invokeMethod(w, "setDbField", Qt::DirectConnection, Q_ARG(GVDbField*, field));
    setWidgetDbField(w, field);
}

void GVForm::update()
{
    update(-1);
}

// Loads the record into the widgets. A newid of -1 means "keep the current id", so it cannot
// switch the form to a new record; clear() does that.
void GVForm::update(int newid)
{
    GVSqlCursor* cursor = d->cursor;
    if (!cursor)
        GV_FATAL(QStringLiteral("if (!d->cursor)"));
    if (newid != -1)
        d->id = newid;
    if (d->id != -1) {
        // For table T and id 7 the filter is "T.ID=7". When no such row exists the method stops
        // here, with widgets, version and primed buffer left as they were.
        cursor->select(cursor->tableName() + QStringLiteral(".ID=") + QString::number(d->id));
        if (!cursor->next())
            return;
    }
    for (const QPointer<GVXPropTable>& pt : qAsConst(d->propTables)) {
        if (!pt)
            continue;
        pt->setAppWin(GVAppWindow::get());
        pt->setCursor(GVRefCounter<GVSqlCursor>());
        // Tables with auto update off are not loaded here; they only get the application window
        // and an empty cursor.
        if (pt->getAutoUpdate()) {
            pt->setForeignId(d->id);
            pt->autoColumns();
            pt->refresh();
        }
    }
    GVDbTable* table = cursor->dbTable();
    if (!table)
        return;
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* field = table->getField(i);
        QWidget* w = widgetOf(field);
        if (!w)
            continue;
        bindWidget(w, field);
        // Binding comes before this test on purpose: widgets of a new record need to know their
        // field too, though there is no value to show.
        if (d->id == -1)
            continue;
        // A foreign combo is set by the key it refers to, the join field, and not by the displayed
        // text.
        if (w->inherits("GVXForeignCombo") && field->joinField()) {
            setWidgetValue(w, cursor->value(field->joinField()->sqlFieldName()));
        } else if (field->sqlType() == QLatin1String("BLOB")) {
            // BLOB columns hold text as UTF-8 bytes; saveObject() encodes them the same way. A
            // null value passes the check and shows as empty text.
            const QVariant v = cursor->value(field->sqlFieldName());
            if (!v.isNull() && !v.canConvert<QByteArray>())
                GV_FATAL(QStringLiteral("Nie mozna rzutowac danych do ByteArray."));
            setWidgetValue(w, QVariant(QString::fromUtf8(v.toByteArray())));
        } else {
            setWidgetValue(w, cursor->value(field->sqlFieldName()));
        }
        // A foreign edit is given the referenced text only; it also keeps the stored key, so that
        // saving an untouched record keeps it.
        if (w->inherits("GVXForeignEdit") && field->joinField()) {
            const QVariant key = cursor->value(field->joinField()->sqlFieldName());
            QMetaObject::invokeMethod(w, "setStoredForeignId", Qt::DirectConnection,
                                      Q_ARG(int, key.isNull() ? -1 : key.toInt()));
        }
    }
    if (d->versionCheck)
        d->version = cursor->value(table->tableName() + QStringLiteral(".VERSION")).toDouble();
    if (d->id != -1) {
        // Copies the row just read into the cursor's edit buffer. primedId records whose row that
        // is, so a save can tell whether the buffer fits its target.
        cursor->primeUpdate();
        d->primedId = d->id;
    }
}

// Turns the form into an empty one for a new record. Dropping primedId as well keeps a later save
// from reusing the buffer of the record shown before.
void GVForm::clear()
{
    GVSqlCursor* cursor = d->cursor;
    GVDbTable* table = cursor ? cursor->dbTable() : nullptr;
    if (!table)
        GV_FATAL(QStringLiteral("!dbt"));
    d->id = -1;
    d->primedId = -1;
    for (const QPointer<GVXPropTable>& pt : qAsConst(d->propTables)) {
        if (pt && pt->getAutoUpdate())
            pt->clearProp();
    }
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* field = table->getField(i);
        QWidget* w = widgetOf(field);
        if (!w)
            continue;
        bindWidget(w, field);
        setWidgetValue(w, QVariant());
        // Clearing the text does not reach the separately kept key, so that is reset too;
        // otherwise the old reference could be saved with the new record.
        if (w->inherits("GVXForeignEdit"))
            QMetaObject::invokeMethod(w, "setStoredForeignId", Qt::DirectConnection, Q_ARG(int, -1));
    }
}

// Reads the saved row back so that the next save starts from it. It runs after a commit, when the
// form may already show another record: if 7 was saved but primedId is now 9, nothing is touched.
void GVForm::primeFromStored(int id)
{
    GVSqlCursor* cursor = d->cursor;
    GVDbTable* table = cursor ? cursor->dbTable() : nullptr;
    if (!table || d->primedId != id)
        return;
    cursor->select(cursor->tableName() + QStringLiteral(".ID=") + QString::number(id));
    if (!cursor->next())
        return;
    if (d->versionCheck)
        d->version = cursor->value(table->tableName() + QStringLiteral(".VERSION")).toDouble();
    cursor->primeUpdate();
}

bool GVForm::saveObject()
{
    return saveObject(-1);
}

// Tells the edit window that this save did not happen, so that it rolls back and stays open.
bool GVForm::failSave(QWidget* field)
{
    if (d->editWindow)
        d->editWindow->formSaveFailed(field);
    // The constant false lets callers leave with "return failSave(w)".
    return false;
}

void GVForm::refuseAsChanged()
{
    GVMessageBox::information(d->dialog, tr("Zapisywanie"),
                              tr("Nie można zapisać tego rekordu ponieważ ktoś w międzyczasie dokonał w nim "
                                 "zmian.\n Należy zamknąć okno edycji a następnie otworzyć je ponownie w celu "
                                 "odświeżenia danych."));
}

// Handles a save refused because a referenced record no longer exists. True means the user was
// told and failSave() was already called, so the caller just returns false; false means the error
// is of another kind or table and still has to be reported.
bool GVForm::refuseGoneReference(const QSqlError& error)
{
    const GVReferenceError gone(error);
    GVDbTable* table = d->cursor ? d->cursor->dbTable() : nullptr;
    if (gone.kind() != GVReferenceError::NamesGone || !table || gone.table() != table->tableName())
        return false;
    QWidget* w = nullptr;
    GVDbField* named = nullptr;
    for (int i = 0; i < table->fieldCount() && !w; ++i) {
        GVDbField* f = table->getField(i);
        // The database names the key column, while the form may show the field joined to it, so
        // either match counts.
        const bool isKey = f->fieldName() == gone.column()
                           || (f->joinField() && f->joinField()->fieldName() == gone.column());
        if (isKey) {
            // The first match supplies the caption, but the search goes on until a match has a
            // widget. If the first field is not on the form and the second is, the message names
            // the first and the focus goes to the second.
            named = named ? named : f;
            w = widgetOf(f);
        }
    }
    GVDataItem* item = w ? gvDataItem(w) : nullptr;
    QString why = item ? item->goneRefusal() : QString();
    if (why.isEmpty()) {
        const QString caption = named ? (named->label().isEmpty() ? named->fieldName() : named->label()) : gone.column();
        why = tr("Pole: %1 – wybrana pozycja została w międzyczasie usunięta. Wybierz inną pozycję.").arg(caption);
    }
    GVMessageBox::critical(d->dialog, tr("Złe dane"), why);
    failSave(w);
    return true;
}

// With saveId -1 the target comes from the edit window: id 7 updates record 7, id -1 inserts. An
// explicit saveId such as 12 makes updating false, so a row is inserted with ID 12 and no table
// change is announced at the end.
bool GVForm::saveObject(int saveId)
{
    GVSqlCursor* cursor = d->cursor;
    if (!cursor)
        GV_FATAL(QStringLiteral("GVForm::saveObject, cursor == NULL"));
    GVDbTable* table = cursor->dbTable();
    if (!table)
        GV_FATAL(QStringLiteral("GVForm::saveObject, cursor->dbTable == NULL"));
    const QString tname = table->tableName();

    if (saveId == -1) {
        if (d->editWindow)
            d->id = d->editWindow->currentId();
    } else {
        d->id = saveId;
    }
    int target = d->id;
    bool updating = target != -1 && saveId == -1;

    // A value the form cannot store (a picker's text that names no record, a record deleted
    // meanwhile) refuses the save before anything is written; the field takes the focus back.
    for (int i = 0; i < table->fieldCount(); ++i) {
        QWidget* w = widgetOf(table->getField(i));
        GVDataItem* item = w ? gvDataItem(w) : nullptr;
        const QString refusal = item ? item->saveRefusal() : QString();
        if (!refusal.isEmpty()) {
            GVMessageBox::critical(d->dialog, tr("Złe dane"), refusal);
            return failSave(w);
        }
    }

    std::unique_ptr<GVSqlRecord> buffer;
    QList<QObject*> attributeWidgets;
    // The widgets' values go into the buffer, over the stored row it was primed from.
    const auto fillBuffer = [&] {
        // The lambda can run twice in one save, the second time for the insert that replaces a
        // failed update, so the list starts afresh to avoid saving attributes twice.
        attributeWidgets.clear();
        for (int i = 0; i < table->fieldCount(); ++i) {
            GVDbField* field = table->getField(i);
            QWidget* w = widgetOf(field);
            if (!w)
                continue;
            if (isAttributeWidget(w))
                attributeWidgets.append(w);
            // For a foreign field it is the key that is stored, under the join field's name. The
            // visible text is stored only when the field is a copy.
            if (field->isCopy() || field->foreign()) {
                GVDbField* join = field->joinField() ? field->joinField() : nullptr;
                if (join && (w->inherits("GVXForeignCombo") || w->inherits("GVXForeignEdit"))) {
                    int fid = -1;
                    QMetaObject::invokeMethod(w, "foreignId", Qt::DirectConnection, Q_RETURN_ARG(int, fid));
                    buffer->setValue(join->sqlFieldName(), QVariant(fid));
                }
                if (field->isCopy())
                    buffer->setValue(field->sqlFieldName(), getWidgetValue(w));
            } else if (field->sqlType() == QLatin1String("BLOB")) {
                const QVariant v = getWidgetValue(w);
                if (!v.canConvert<QString>())
                    GV_FATAL(QStringLiteral("Rzutowanie"));
                buffer->setValue(field->sqlFieldName(), QVariant(v.toString().toUtf8()));
            } else {
                buffer->setValue(field->sqlFieldName(), getWidgetValue(w));
            }
        }
        if (target != -1)
            buffer->setValue(tname + QStringLiteral(".ID"), QVariant(target));
        // A record loaded with VERSION 1.3 is written with 1.4, while d->version stays 1.3 until
        // the save is known to hold.
        if (d->versionCheck)
            buffer->setValue(tname + QStringLiteral(".VERSION"), QVariant(d->version + 0.1));
    };
    // The record was deleted while the user edited it: saved again as a new record, if the user
    // wants it.
    const auto insertInstead = [&] {
        const int answer = GVMessageBox::show(
            d->dialog, GVMessageBox::NoIcon, tr("Usunięty obiekt!"),
            tr("W trakcie gdy Ty edytowałeś ktoś usunął ten obiekt\n") + tr("Czy mimo wszystko chcesz go zapisać?\n"),
            QStringList() << tr("Tak") << tr("Nie"), 0, 1);
        // Answers are button positions, so 0 is the first one, "Tak".
        if (answer != 0)
            return false;
        buffer.reset(cursor->pInsert());
        d->primedId = -1;
        // With target at -1 the second fillBuffer() leaves out the old ID, and with updating false
        // the code below takes the insert branch.
        target = -1;
        updating = false;
        return true;
    };

    // The buffer primed when the record was loaded (or last saved) keeps the VERSION the user saw,
    // so the cursor refuses the update when someone saved the record meanwhile; the update itself
    // finds out whether the record still exists. Otherwise the buffer is primed from the row now.
    const bool primed = updating && d->primedId == target;
    if (primed) {
        buffer.reset(cursor->editBuffer());
    } else if (updating) {
        // The buffer is not primed for this record, so the row is read now. This also shows at
        // once whether it is gone, which the primed path learns only from the update.
        cursor->select(cursor->tableName() + QStringLiteral(".ID=") + QString::number(target));
        if (cursor->next())
            buffer.reset(cursor->pUpdate());
        else if (!insertInstead())
            return failSave();
    } else {
        buffer.reset(cursor->pInsert());
        d->primedId = -1;
    }
    // The cursor checks against the VERSION this window last saw committed; a save that was
    // rolled back must not leave the cursor expecting the VERSION it never wrote.
    if (updating && d->versionCheck)
        cursor->setOriginalVersion(QVariant(d->version));
    // Must follow the choice of buffer above, because it writes into whichever one was picked.
    fillBuffer();

    if (updating) {
        cursor->setFilter(QString());
        const int rows = cursor->update(true);
        // A negative count means a field was refused; its widget is handed over for the focus.
        if (rows < 0)
            return failSave(widgetOf(cursor->invalidField()));
        // No row written, no conflict and no error: the record is gone.
        if (rows == 0 && primed && !cursor->changedByAnotherUser()
            && cursor->lastError().type() == QSqlError::NoError) {
            // Only the primed path gets here, as the other one has just read the row. The new
            // buffer is empty of the user's input, hence the second fill.
            if (!insertInstead())
                return failSave();
            fillBuffer();
        } else if (rows == 0) {
            // The order goes from the most specific cause to the general database error. The gone
            // reference returns plain false because it has already told the edit window.
            if (cursor->changedByAnotherUser()) {
                refuseAsChanged();
            } else if (refuseGoneReference(cursor->lastError())) {
                return false;
            } else if (cursor->waitedTooLong()) {
                GVMessageBox::critical(d->dialog, tr("Zapisywanie"), GVWaitLimit::text());
            } else {
                GVMessageBox::critical(d->dialog, tr("Złe dane"),
                                       tr("Obiekt nie został zapisany z powodu błędu bazy danych \n")
                                           + cursor->lastError().text());
            }
            return failSave();
        }
    }
    // Tested again because insertInstead() may have switched the save from update to insert. In
    // that case target is -1 and savedId gets its value below.
    int savedId = target;
    if (updating) {
        // A table that refuses a row makes the refused cell current; the focus goes back into it.
        for (const QPointer<GVXPropTable>& pt : qAsConst(d->propTables)) {
            if (pt && !pt->saveData())
                return failSave(pt);
        }
        // This save moves VERSION on: once it is committed, the next save from the same window starts
        // from the row as written. A rolled-back save keeps the VERSION the user loaded. A window
        // that closes after the save is not worth reading the row again for: the buffer as written
        // and the VERSION it wrote stand for the stored row.
        d->primedId = target;
        GVAppWindow* app = GVAppWindow::get();
        if (app && GVAppWindow::isTransactionActive()) {
            // The connection fires once, for commit or rollback alike, so a later transaction
            // cannot repeat it. The version is captured by value: 1.3 loaded gives written 1.4
            // even if d->version changes before the commit.
            connect(
                app, &GVAppWindow::transactionFinished, this,
                [this, target, written = d->version + 0.1](bool committed) {
                    if (!committed)
                        return;
                    if (d->editWindow && d->editWindow->closingAfterSave())
                        d->version = written;
                    else
                        primeFromStored(target);
                },
                Qt::SingleShotConnection);
        } else {
            // No transaction is open whose end would have to be awaited, so the row is read back
            // right away.
            primeFromStored(target);
        }
    } else {
        const int newId = cursor->insert(true);
        // refuseGoneReference() has already reported the failure when it returns true; otherwise
        // the refused field is passed to the edit window here.
        if (newId == -1)
            return refuseGoneReference(cursor->lastError()) ? false : failSave(widgetOf(cursor->invalidField()));
        savedId = newId;
        d->id = newId;
        // The next saveObject() takes its target from the window, so the window has to learn the
        // new id or the record would be inserted a second time.
        if (d->editWindow)
            d->editWindow->setCurrentIdNew(newId);
        for (const QPointer<GVXPropTable>& pt : qAsConst(d->propTables)) {
            if (!pt)
                continue;
            pt->setCursor(GVRefCounter<GVSqlCursor>());
            // Rows of the property tables refer to the record by its id, which exists only after
            // the insert; set it before saveData().
            pt->setForeignId(newId);
            if (!pt->saveData())
                return failSave(pt);
        }
    }
    // Attributes are stored last, since they need the final id, be it the updated target or the
    // freshly inserted one.
    for (QObject* w : qAsConst(attributeWidgets))
        saveAttributes(w, savedId);
    if (saveId == -1)
        GVAppWindow::changeData(cursor->tableName());
    return true;
}
