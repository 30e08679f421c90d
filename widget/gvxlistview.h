/*
 * Declares a tree widget that keeps its private data behind a pointer.
 */
#ifndef GVXLISTVIEW_H
#define GVXLISTVIEW_H

#include "gvglobal.h"
#include <memory>
#include <QTreeWidget>

// Incomplete here, so the destructor is defined in the source file.
class GVXListViewPrivate;

// Tree list base of the attribute view.
class GVAPPF_EXPORT GVXListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit GVXListView(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXListView() override;

    void init();

private:
    std::unique_ptr<GVXListViewPrivate> const d;
};

#endif // GVXLISTVIEW_H
