#ifndef GVXSCROLLVIEW_H
#define GVXSCROLLVIEW_H

#include "gvglobal.h"
#include <memory>
#include <QScrollArea>

class GVXScrollViewPrivate;

// The details pane of a find window: one child fills the pane from its top-left corner.
class GVAPPF_EXPORT GVXScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit GVXScrollView(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());
    ~GVXScrollView() override;

    // The position is not used: the child always starts at the contents origin.
    void addChild(QWidget* child, int x = 0, int y = 0);

private:
    std::unique_ptr<GVXScrollViewPrivate> const d;
};

#endif // GVXSCROLLVIEW_H
