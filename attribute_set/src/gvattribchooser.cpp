/*
 * Runs a dialog built from a named form for a parent unit and reports the one attribute ticked in
 * it. The constructor loads the form, finds its widgets, then attaches the unit and a cursor. OK
 * reads the ticks from the attribute manager, emits the selection and goes on into the cancel
 * path, so both buttons end in the same teardown.
 */
#include "gvattribchooser.h"

#include "gvappwindow.h"
#include "gvmessagebox.h"
#include "gvunit.h"
#include "gvxattrmanager.h"
#include "gvxattrview.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

struct GVAttribChooser::Private
{
    QString text;
    // QPointers turn null once the dialog destroys its widgets, so a late call sees null, not a
    // dangling pointer.
    QPointer<GVXAttrManager> manager;
    QPointer<QPushButton> okButton;
    QPointer<QPushButton> cancelButton;
    QString parentUnit;
    QString chooserForm;
    bool closing = false;
};

GVAttribChooser::GVAttribChooser(const QString& parentUnit, const QString& chooserForm)
    : GVForm(nullptr, nullptr, false), d(std::make_unique<Private>())
{
    d->parentUnit = parentUnit;
    d->chooserForm = chooserForm;
    GVUnit* unit = GVAppWindow::getUnit(parentUnit);
    if (!unit)
        GV_FATAL(QStringLiteral("!unit ") + parentUnit);
    setEscActive(true);
    init(chooserForm, QString());
    getWidgets();
    setUnit(unit);
    setSqlCursor(unit->createSqlCursor(), false);
    update(-1);
    if (QDialog* dlg = dialog()) {
        // Closed by its frame the dialog goes, and the chooser with it.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        connect(dlg, &QObject::destroyed, this, [this]() {
            if (!d->closing)
                deleteLater();
        });
    }
}

GVAttribChooser::~GVAttribChooser() = default;

// The chooser has no parent and deletes itself when its dialog ends; the caller must not keep the
// pointer beyond that.
GVAttribChooser* GVAttribChooser::create(const QString& parentUnit, const QString& chooserForm)
{
    auto* chooser = new GVAttribChooser(parentUnit, chooserForm);
    chooser->show();
    return chooser;
}

void GVAttribChooser::getWidgets()
{
    QDialog* dlg = dialog();
    if (dlg) {
        // The object name follows the parent unit: CONTRACTOR looks for "GV_CONTRACTOR:ID".
        d->manager = dlg->findChild<GVXAttrManager*>(QStringLiteral("GV_") + d->parentUnit + QStringLiteral(":ID"));
        d->okButton = dlg->findChild<QPushButton*>(QStringLiteral("pushButton1"));
        d->cancelButton = dlg->findChild<QPushButton*>(QStringLiteral("pushButton2"));
    }
    if (!d->manager || !d->okButton || !d->cancelButton)
        GV_FATAL(QStringLiteral("!mailDirProp || !okButton"));
    connect(d->okButton, &QPushButton::clicked, this, &GVAttribChooser::onClicked);
    connect(d->cancelButton, &QPushButton::clicked, this, &GVAttribChooser::onCancelClicked);
}

GVXAttrManager* GVAttribChooser::manager() const
{
    return d->manager;
}

void GVAttribChooser::onClicked()
{
    if (!d->manager)
        return;
    QList<int> ticked;
    d->manager->getAttributes(&ticked, GVXAttrView::AttrChecked);
    if (ticked.isEmpty())
        return;
    // With two or more ticks the dialog stays open for correction, and nothing is emitted.
    if (ticked.size() > 1) {
        GVMessageBox::warning(dialog(), tr("Uwaga"), tr("Można zaznaczyć tylko jedną cechę."));
        return;
    }
    emit selectionMade(ticked.first());
    onCancelClicked();
}

void GVAttribChooser::onCancelClicked()
{
    if (d->closing)
        return;
    // Set before the dialog is deleted, so that the destroyed handler does not schedule the
    // chooser's deletion again.
    d->closing = true;
    if (QDialog* dlg = dialog()) {
        dlg->hide();
        dlg->deleteLater();
    }
    deleteLater();
}

void GVAttribChooser::onDoubleClicked(int, int, int, const QPoint&) {}
