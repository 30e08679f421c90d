/*
 * Carries one "new record" request from opening the edit window to reporting the saved id. open()
 * shows the window, onCreateEditWindow() fills it and starts listening for the save, and
 * onRecordSaved() emits the id. The request is a child of the picker and deletes itself after the
 * save, or when the window created is for another unit.
 */
#include "gvxnewrecordrequest.h"

#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvglobal.h"
#include "gvunit.h"
#include "gvxpickerlookup.h"

struct GVXNewRecordRequest::Private
{
    QPointer<GVUnit> unit;
    QString unitName;
    QStringList fields;
    std::function<QString()> text;
};

GVXNewRecordRequest::GVXNewRecordRequest(GVUnit* unit, QObject* picker)
    : QObject(picker)
    , d(std::make_unique<Private>())
{
    d->unit = unit;
}

GVXNewRecordRequest::~GVXNewRecordRequest() = default;

GVXNewRecordRequest* GVXNewRecordRequest::open(GVUnit* unit, QObject* picker, const QString& unitName,
                                               const QStringList& fields, std::function<QString()> text, int id)
{
    // A save of the unit's record reaches only the latest request of this picker.
    const auto older = picker->findChildren<GVXNewRecordRequest*>(QString(), Qt::FindDirectChildrenOnly);
    // Deleted at once, not later, so that an older request is already disconnected when the new
    // window is announced.
    for (GVXNewRecordRequest* r : older)
        delete r;
    auto* request = new GVXNewRecordRequest(unit, picker);
    request->d->unitName = unitName;
    request->d->fields = fields;
    request->d->text = std::move(text);
    // Connected before showEditWindow(), so that a window created during that call is not missed.
    if (GVAppWindow* app = GVAppWindow::get())
        connect(app, &GVAppWindow::createEditWindow, request, &GVXNewRecordRequest::onCreateEditWindow);
    unit->showEditWindow(nullptr, id);
    return request;
}

void GVXNewRecordRequest::onCreateEditWindow(GVEditWindow* ew)
{
    // Only the first window created after open() counts; later ones must not be prefilled.
    if (GVAppWindow* app = GVAppWindow::get())
        disconnect(app, &GVAppWindow::createEditWindow, this, &GVXNewRecordRequest::onCreateEditWindow);
    if (!ew)
        GV_FATAL("if (!ew)");
    if (!ew->containsUnit(d->unitName)) {
        deleteLater();
        return;
    }
    GVXPickerLookup::prefill(ew, d->unitName, d->fields, d->text ? d->text() : QString());
    if (!d->unit)
        GV_FATAL("if (!d->unit)");
    connect(d->unit, &GVUnit::recordSaved, this, &GVXNewRecordRequest::onRecordSaved);
}

void GVXNewRecordRequest::onRecordSaved()
{
    if (!d->unit)
        GV_FATAL("if (!d->unit)");
    // deleteLater() leaves the request alive for a while, so a second save must not report again.
    disconnect(d->unit, &GVUnit::recordSaved, this, &GVXNewRecordRequest::onRecordSaved);
    const int id = GVXPickerLookup::savedRecordId(d->unit);
    deleteLater();
    emit saved(id);
}
