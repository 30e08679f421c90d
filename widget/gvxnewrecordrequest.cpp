#include "gvxnewrecordrequest.h"

#include "gvappwindow.h"
#include "gveditwindow.h"
#include "gvglobal.h"
#include "gvunit.h"
#include "gvxpickerlookup.h"

GVXNewRecordRequest::GVXNewRecordRequest(GVUnit* unit, QObject* picker)
    : QObject(picker), m_unit(unit)
{
}

GVXNewRecordRequest* GVXNewRecordRequest::open(GVUnit* unit, QObject* picker, const QString& unitName,
                                               const QStringList& fields, std::function<QString()> text, int id)
{
    // A save of the unit's record reaches only the latest request of this picker.
    const auto older = picker->findChildren<GVXNewRecordRequest*>(QString(), Qt::FindDirectChildrenOnly);
    for (GVXNewRecordRequest* r : older)
        delete r;
    auto* request = new GVXNewRecordRequest(unit, picker);
    request->m_unitName = unitName;
    request->m_fields = fields;
    request->m_text = std::move(text);
    if (GVAppWindow* app = GVAppWindow::get())
        connect(app, &GVAppWindow::createEditWindow, request, &GVXNewRecordRequest::onCreateEditWindow);
    unit->showEditWindow(nullptr, id);
    return request;
}

void GVXNewRecordRequest::onCreateEditWindow(GVEditWindow* ew)
{
    if (GVAppWindow* app = GVAppWindow::get())
        disconnect(app, &GVAppWindow::createEditWindow, this, &GVXNewRecordRequest::onCreateEditWindow);
    if (!ew)
        GV_FATAL("if (!ew)");
    if (!ew->containsUnit(m_unitName)) {
        deleteLater();
        return;
    }
    GVXPickerLookup::prefill(ew, m_unitName, m_fields, m_text ? m_text() : QString());
    if (!m_unit)
        GV_FATAL("if (!d->unit)");
    connect(m_unit, &GVUnit::recordSaved, this, &GVXNewRecordRequest::onRecordSaved);
}

void GVXNewRecordRequest::onRecordSaved()
{
    if (!m_unit)
        GV_FATAL("if (!d->unit)");
    disconnect(m_unit, &GVUnit::recordSaved, this, &GVXNewRecordRequest::onRecordSaved);
    const int id = GVXPickerLookup::savedRecordId(m_unit);
    deleteLater();
    emit saved(id);
}
