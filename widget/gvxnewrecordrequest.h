#ifndef GVXNEWRECORDREQUEST_H
#define GVXNEWRECORDREQUEST_H

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class GVEditWindow;
class GVUnit;

// A picker's "new record" round trip: opens the unit's edit window (for id, or a new record),
// fills its line edits from the typed text once the window is built and tells the picker the
// saved record's id. One request per picker: a newer one replaces the older. Internal to the
// widget library.
class GVXNewRecordRequest : public QObject
{
    Q_OBJECT
public:
    // text is read when the window is built, so the picker hands over a reader.
    static GVXNewRecordRequest* open(GVUnit* unit, QObject* picker, const QString& unitName,
                                     const QStringList& fields, std::function<QString()> text, int id);

signals:
    void saved(int id);

private slots:
    void onCreateEditWindow(GVEditWindow* ew);
    void onRecordSaved();

private:
    GVXNewRecordRequest(GVUnit* unit, QObject* picker);
    ~GVXNewRecordRequest() override;

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXNEWRECORDREQUEST_H
