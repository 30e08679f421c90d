/*
 * Lets the user pick a mail folder from a table, either in a window that reports by signal or in a
 * blocking run that returns the id. The OK button and a double click both go through the virtual
 * selectionMadeMethod(), and only an accepted id leads on to finish(), while cancelling goes there
 * directly. The last accepted id is kept in one variable shared by all choosers, which is also how
 * the blocking run hands back its result.
 */
#include "gvmaildirchooser.h"

#include "gvappwindow.h"
#include "gvmaildirchooserconstrained.h"
#include "gvmessagebox.h"
#include "gvunit.h"
#include "gvxproptableex.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace {
// -1 stands for no choice. A non-blocking chooser overwrites the value too, and only
// execConstrained() resets it.
int s_lastSelection = -1;
}

struct GVMailDirChooser::Private
{
    QPointer<GVXPropTableEx> mailDirProp;
    QPointer<QPushButton> okButton;
    QPointer<QPushButton> cancelButton;
    bool modal = false;
    // Set once the chooser is on its way to deletion, so that a repeated finish() does nothing.
    bool finished = false;
};

GVMailDirChooser::GVMailDirChooser()
    : GVForm(nullptr, nullptr, false)
    , d(std::make_unique<Private>())
{
    GVUnit* unit = GVAppWindow::getUnit(QStringLiteral("MAIL_ITEMS"));
    if (!unit)
        GV_FATAL(QStringLiteral("!unit MAIL_ITEMS"));
    setEscActive(true);
    init(QStringLiteral("./units/mail_items/maildirchooser.ui"));
    if (QDialog* dlg = dialog()) {
        d->mailDirProp = dlg->findChild<GVXPropTableEx*>(QStringLiteral(":PROPS:GV_MAIL_DIR"));
        d->okButton = dlg->findChild<QPushButton*>(QStringLiteral("pushButton1"));
        d->cancelButton = dlg->findChild<QPushButton*>(QStringLiteral("pushButton2"));
    }
    if (!d->mailDirProp || !d->okButton || !d->cancelButton)
        GV_FATAL(QStringLiteral("!mailDirProp || !okButton"));
    connect(d->okButton, &QPushButton::clicked, this, &GVMailDirChooser::onClicked);
    connect(d->cancelButton, &QPushButton::clicked, this, &GVMailDirChooser::onCancelClicked);
    connect(d->mailDirProp, &GVXPropTableEx::doubleClickedRow, this,
            [this](int row) { onDoubleClicked(row, 0, 0, QPoint()); });
    // Esc or the window frame ends a chooser the same way as "Anuluj".
    connect(dialog(), &QDialog::finished, this, [this]() {
        if (!d->modal)
            finish();
    });
    setUnit(unit);
    setSqlCursor(unit->createSqlCursor(), false);
    update(-1);
}

GVMailDirChooser::~GVMailDirChooser()
{
    if (QDialog* dlg = dialog())
        dlg->deleteLater();
}

GVMailDirChooser* GVMailDirChooser::showChooser()
{
    auto* chooser = new GVMailDirChooser;
    chooser->show();
    return chooser;
}

int GVMailDirChooser::execConstrained()
{
    // Without the reset a cancelled run would return the folder picked in an earlier one.
    s_lastSelection = -1;
    auto* chooser = new GVMailDirChooserConstrained;
    // Must be set before exec(): finish() then ends the dialog instead of scheduling the deletion
    // itself.
    chooser->d->modal = true;
    chooser->exec();
    // Freed after the run has returned, never from inside it.
    chooser->d->finished = true;
    if (QDialog* dlg = chooser->dialog())
        dlg->hide();
    chooser->deleteLater();
    return s_lastSelection;
}

int GVMailDirChooser::lastSelection()
{
    return s_lastSelection;
}

GVXPropTableEx* GVMailDirChooser::folderTable() const
{
    return d->mailDirProp;
}

bool GVMailDirChooser::selectionMadeMethod(int id)
{
    s_lastSelection = id;
    // Emitted before finish(), so a directly connected slot still finds the chooser alive and the
    // id in lastSelection().
    emit selectionMade(id);
    return true;
}

void GVMailDirChooser::onClicked()
{
    const int id = d->mailDirProp ? d->mailDirProp->getSelectedId() : -1;
    if (id <= 0) {
        GVMessageBox::warning(dialog(), tr("Uwaga"), tr("Musisz zaznaczyć pozycję."));
        return;
    }
    if (selectionMadeMethod(id))
        finish();
}

void GVMailDirChooser::onDoubleClicked(int row, int, int, const QPoint&)
{
    if (!d->mailDirProp)
        return;
    const int id = d->mailDirProp->getIdFromRow(row);
    if (id <= 0)
        return;
    if (selectionMadeMethod(id))
        finish();
}

void GVMailDirChooser::onCancelClicked()
{
    finish();
}

void GVMailDirChooser::finish()
{
    if (d->finished)
        return;
    // Picking and cancelling both end with Rejected, so the dialog's result code tells nothing;
    // s_lastSelection does: 3 after picking folder 3, -1 after cancelling.
    if (d->modal) {
        // The modal run ends; execConstrained() frees the chooser once exec() has returned.
        if (QDialog* dlg = dialog())
            dlg->done(QDialog::Rejected);
        return;
    }
    d->finished = true;
    if (QDialog* dlg = dialog())
        dlg->hide();
    deleteLater();
}
