#include "findrequest.h"

#include "gvunit.h"
#include "gvunitfwshow.h"

namespace GVXPickerLookup {

struct FindRequest::Private
{
    bool answered = false;
};

FindRequest::FindRequest(QObject* receiver)
    : QObject(receiver)
    , d(std::make_unique<Private>())
{
}

FindRequest::~FindRequest() = default;

FindRequest* FindRequest::open(GVUnit* unit, QObject* receiver, int selected, const QStringList& from,
                               const QStringList& where)
{
    auto* request = new FindRequest(receiver);
    auto* show = new GVUnitFWShow(unit, "", selected, unit);
    for (const QString& f : from)
        show->addFromClause(f);
    for (const QString& w : where)
        show->addWhereClause(w);
    connect(show, &GVUnitFWShow::closedWithoutChoice, request, &FindRequest::onClosed);
    // A request the unit dropped for a newer one takes its listener with it.
    connect(show, &QObject::destroyed, request, [request]() {
        if (!request->d->answered)
            request->deleteLater();
    });
    show->run(request, SLOT(onDone(QList<int>)));
    return request;
}

void FindRequest::onDone(const QList<int>& ids)
{
    if (d->answered || ids.isEmpty())
        return;
    d->answered = true;
    emit chosen(ids.first());
    // The window closes after the choice; the picker reloads then as after any closing.
    emit closed();
    deleteLater();
}

void FindRequest::onClosed()
{
    if (d->answered)
        return;
    d->answered = true;
    emit closed();
    deleteLater();
}

} // namespace GVXPickerLookup
