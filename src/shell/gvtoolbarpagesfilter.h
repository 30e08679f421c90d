#ifndef GVTOOLBARPAGESFILTER_H
#define GVTOOLBARPAGESFILTER_H

#include "gvglobal.h"
#include "gvtoolbarfilter.h"
#include <QPointer>

#include <memory>

class GVFindWindow;
class QLabel;
class QPushButton;

// Paging toolbar of a find window: back, "Str.:", the page number, forward. It adds no condition;
// the list query reads the page through the find window.
class GVAPPF_EXPORT GVToolBarPagesFilter : public GVToolBarFilter
{
    Q_OBJECT
public:
    GVToolBarPagesFilter(const QString& name, GVFindWindow* fw, const char* objectName);
    ~GVToolBarPagesFilter() override;

    int currentPage() const;
    void setCurrentPage(int page);

    QPushButton* backButton() const;
    QPushButton* forwardButton() const;
    QLabel* pageLabel() const;

private slots:
    void nextPage();
    void prevPage();
    // Forward is offered only after a full page.
    void pageRead();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARPAGESFILTER_H
