#ifndef GVCONTRACTORAGENTSPAGE_H
#define GVCONTRACTORAGENTSPAGE_H

#include <QObject>

#include <memory>

class GVEditWindow;

// The "Reprezentanci" page of a contractor's edit window: the representatives linked to the
// contractor, a new representative started from here and linked to it when saved, and a link
// removed (the representative stays in its register). Links change at once, not with the
// contractor's save: the representative's own save makes them.
class GVContractorAgentsPage : public QObject
{
    Q_OBJECT
public:
    // Adds the page to the window; it lives as long as the window.
    explicit GVContractorAgentsPage(GVEditWindow* window);
    ~GVContractorAgentsPage() override;

    void refill();
    void newRepresentative();
    void removeLink();

private:
    void dataChanged(const QString& table);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVCONTRACTORAGENTSPAGE_H
