#ifndef FINDREQUEST_H
#define FINDREQUEST_H

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class GVUnit;

namespace GVXPickerLookup {

// Opens the unit's find window for choosing one record, through the unit's choosing request:
// the window lists what the clauses allow and points at selected; chosen(id) reaches the
// receiver when a record is taken, closed() when the window closes without a choice. Nothing
// arrives once the receiver is gone, and a window closed meanwhile is never touched.
class FindRequest : public QObject
{
    Q_OBJECT
public:
    static FindRequest* open(GVUnit* unit, QObject* receiver, int selected, const QStringList& from,
                             const QStringList& where);
    ~FindRequest() override;

signals:
    void chosen(int id);
    void closed();

private slots:
    void onDone(const QList<int>& ids);
    void onClosed();

private:
    explicit FindRequest(QObject* receiver);

    struct Private;
    std::unique_ptr<Private> const d;
};

} // namespace GVXPickerLookup

#endif // FINDREQUEST_H
