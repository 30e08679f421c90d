#ifndef GVXDATATABLEROWHEADER_H
#define GVXDATATABLEROWHEADER_H

#include "gvglobal.h"
#include <QHeaderView>
#include <memory>

// The record list's row numbers. The header's width is worked out from its rows' labels after
// every read of the list (from the first and last hundred rows); the size of a label is kept for
// the program's life, shared by the lists, so each number is measured once per style and font.
class GVAPPF_EXPORT GVXDataTableRowHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GVXDataTableRowHeader(QWidget* parent = nullptr);
    ~GVXDataTableRowHeader() override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXDATATABLEROWHEADER_H
