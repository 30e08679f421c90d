#ifndef GVTOOLBARPAGESFILTER_H
#define GVTOOLBARPAGESFILTER_H

#include "gvglobal.h"
#include "gvtoolbarfilter.h"
#include <QPointer>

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

    QPushButton* backButton() const { return m_back; }
    QPushButton* forwardButton() const { return m_forward; }
    QLabel* pageLabel() const { return m_page; }

private slots:
    void nextPage();
    void prevPage();

private:
    QPointer<GVFindWindow> m_fw;
    int m_current = 1;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QLabel* m_page = nullptr;
};

#endif // GVTOOLBARPAGESFILTER_H
