#ifndef CLOSEEVENTLISTENER_H
#define CLOSEEVENTLISTENER_H

#include "gvglobal.h"
#include <QObject>

#include <memory>

class GVMainWindow;

// Event filter on a window's QMainWindow: asks before the application ends, cleans up after each
// kind of window, writes the geometry and marks the window object for deferred deletion.
// A child of its window, so it never outlives it.
class GVAPPF_EXPORT CloseEventListener : public QObject
{
    Q_OBJECT
public:
    explicit CloseEventListener(GVMainWindow* window);
    ~CloseEventListener() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool closeOtherWindows(GVMainWindow* appWindow);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // CLOSEEVENTLISTENER_H
