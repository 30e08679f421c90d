/*
 * Ties a table of child rows to the edit window of their parent record. setEditWindow() takes the
 * parent's id from the window and listens to its signals, so the rows are saved with the parent:
 * through saveObject(), or for a new parent through setIdNew(), which first passes the fresh id to
 * the table. Edits in the table go the other way and mark the parent as changed. initQt() has to
 * come first, because the other steps work on the table it finds.
 */
#include "gvpropform.h"

#include "gvappwindow.h"
#include "gvdbfield.h"
#include "gvdbtable.h"
#include "gveditwindow.h"
#include "gvpropunit.h"
#include "gvuiloader.h"
#include "gvxproptable.h"

#include <QDialog>
#include <QIcon>

// The dialog, window, table and unit are watched through QPointer and may be gone before this
// object; the cursor is shared by count.
class GVPropFormPrivate
{
public:
    QPointer<QDialog> me_qt;
    int id = -1;
    GVRefCounter<GVSqlCursor> cursor;
    QPointer<GVEditWindow> editWindow;
    QPointer<GVXPropTable> pt;
    QString foreignFieldName;
    QPointer<GVPropUnit> unit;
    // The parent id before a new parent's save, restored when that save rolls back.
    int idBeforeNew = -1;
    bool newPending = false;
};

GVPropForm::GVPropForm(QObject* parent, const char* name)
    : GVFormManager(parent, name)
    , d(std::make_unique<GVPropFormPrivate>())
{
    initPrivate();
}

GVPropForm::~GVPropForm()
{
    // A dialog that never became a page of an edit window is ours to free.
    if (d->me_qt && !d->me_qt->parent())
        delete d->me_qt.data();
}

void GVPropForm::initPrivate()
{
}

void GVPropForm::setPropUnit(GVPropUnit* unit)
{
    d->unit = unit;
}

GVPropUnit* GVPropForm::propUnit() const
{
    return d->unit;
}

GVXPropTable* GVPropForm::propTable() const
{
    return d->pt;
}

void GVPropForm::init(const QString& uiFname, const QString&)
{
    initQt(uiFname);
}

void GVPropForm::initQt(const QString& uiFname)
{
    const QString file = uiFname.isEmpty() ? QStringLiteral("ui/propform.ui") : uiFname;
    QString error;
    QWidget* w = GVUiLoader::loadForm(file, nullptr, &error);
    // A failed load gives null, which casts to null and may be deleted, so one branch serves both
    // that case and a form whose top widget is not a dialog.
    auto* dlg = qobject_cast<QDialog*>(w);
    if (!dlg) {
        delete w;
        GV_TRACE(QStringLiteral("GVPropForm::initQt, cannot load ") + file + QStringLiteral(" : ") + error);
        return;
    }
    dlg->setObjectName(objectName());
    d->me_qt = dlg;
    // Found by class, not by name. Without a table the dialog is still kept, propTable() returns
    // null and saveObject() returns false.
    d->pt = dlg->findChild<GVXPropTable*>();
    if (!d->pt) {
        GV_TRACE(QStringLiteral("NO PROP in INIT"));
        return;
    }
    // The name may have been set before the table existed, so it is passed on again here.
    d->pt->setForeignFieldName(d->foreignFieldName);
    // Rows removed or typed into change the parent record as much as its own fields do: its
    // window offers the save and asks before closing.
    connect(d->pt, &GVXPropTable::rowsDeleted, this, &GVPropForm::onTableChanged, Qt::UniqueConnection);
    connect(d->pt, &GVXTableBase::valueChanged, this, &GVPropForm::onTableChanged, Qt::UniqueConnection);
}

void GVPropForm::onTableChanged()
{
    // Until setPropUnit() has been called, or once the unit is gone, the window is told directly.
    if (d->unit)
        d->unit->markFormChanged(d->editWindow);
    else if (d->editWindow)
        d->editWindow->formChanged();
}

void GVPropForm::setForeignFieldName(const QString& f_name)
{
    d->foreignFieldName = f_name;
    if (d->pt)
        d->pt->setForeignFieldName(f_name);
}

void GVPropForm::setEditWindow(GVEditWindow* v)
{
    d->editWindow = v;
    if (!v)
        return;
    setId(v->currentId());
    connect(v, &GVEditWindow::onSaveObject, this, &GVPropForm::saveObject, Qt::UniqueConnection);
    connect(v, &GVEditWindow::onSetCurrentIdNew, this, &GVPropForm::setIdNew, Qt::UniqueConnection);
    connect(v, &GVEditWindow::onNewObject, this, &GVPropForm::newObject, Qt::UniqueConnection);
}

QDialog* GVPropForm::dialog() const
{
    return d->me_qt;
}

int GVPropForm::id() const
{
    return d->id;
}

void GVPropForm::setId(int v)
{
    // Kept even without a table, so that id() answers correctly.
    d->id = v;
    if (d->pt)
        d->pt->setForeignId(v);
}

void GVPropForm::setIdNew(int v)
{
    // The old id must be noted before setId() replaces it. With id -1 and a new parent 57, a
    // rollback puts -1 back and a commit leaves 57.
    if (GVAppWindow::isTransactionActive() && GVAppWindow::get()) {
        d->idBeforeNew = d->id;
        d->newPending = true;
        connect(GVAppWindow::get(), &GVAppWindow::transactionFinished, this, &GVPropForm::onTransactionFinished,
                Qt::UniqueConnection);
    }
    setId(v);
    // The result is dropped here; a refused row reaches the user through formSaveFailed().
    saveObject();
}

void GVPropForm::onTransactionFinished(bool committed)
{
    // The connection serves one transaction; the next setIdNew() makes it again, so the end of an
    // unrelated transaction does not arrive here.
    if (auto* app = qobject_cast<GVAppWindow*>(sender()))
        disconnect(app, &GVAppWindow::transactionFinished, this, &GVPropForm::onTransactionFinished);
    // A parent inserted in a rolled-back transaction does not exist: its rows wait for the next id.
    if (d->newPending && !committed)
        setId(d->idBeforeNew);
    d->newPending = false;
}

bool GVPropForm::saveObject()
{
    if (!d->pt)
        return false;
    if (!d->pt->saveData()) {
        // The table has made the refused cell current: the focus goes back into it.
        if (d->editWindow)
            d->editWindow->formSaveFailed(d->pt);
        return false;
    }
    if (d->unit)
        d->unit->propSaved();
    if (d->cursor)
        GVAppWindow::changeData(d->cursor->tableName());
    return true;
}

void GVPropForm::newObject()
{
}

void GVPropForm::setSqlCursor(GVRefCounter<GVSqlCursor> cursor, bool autoPopulate)
{
    // Stored before the test for a table, since saveObject() reads the table name from it.
    d->cursor = cursor;
    if (!d->pt)
        return;
    d->pt->setCursor(cursor);
    // Tested by class name, which needs no header of that class.
    if (d->pt->inherits("GVXPropTableEx"))
        d->pt->autoColumns();
    if (!autoPopulate)
        return;
    GVDbTable* table = cursor ? cursor->dbTable() : nullptr;
    if (!table)
        GV_FATAL(QStringLiteral("GVPropForm::setSqlCursor, cursor has no dbTable"));
    for (int i = 0; i < table->fieldCount(); ++i) {
        GVDbField* f = table->getField(i);
        // The column that joins to the parent would repeat the same id in each row, so it is left
        // out together with the foreign fields.
        if (!f || f->foreign() != 0 || f->sqlFieldName() == d->foreignFieldName)
            continue;
        d->pt->addColumn(f->sqlFieldName(), f->label(), -1, QIcon());
    }
}

void GVPropForm::refresh()
{
    if (!d->pt)
        GV_FATAL(QStringLiteral("GVPropForm::refresh(), pt is null, have you initialized form?"));
    d->pt->refresh();
}

void GVPropForm::show()
{
    if (!d->me_qt || !d->pt)
        GV_FATAL(QStringLiteral("GVPropForm::show(), me_qt is null, have you initialized form?"));
    d->me_qt->show();
    d->pt->refresh();
}
