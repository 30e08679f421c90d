#ifndef GVTOOLBARPICTURE_H
#define GVTOOLBARPICTURE_H

#include "gvglobal.h"
#include <QObject>
#include <memory>

class QToolBar;

// Paints a tool bar's own picture (its style's panel and handle; the buttons paint themselves)
// from a copy kept for the program's life, one per look: size, state, place in the window,
// palette and style. Qt's raster engine draws the style's one-pixel lines pixel by pixel and
// hands each longer line to its thread pool, which made the tool bars a large part of every
// window's first paint. The copy is the style's own drawing, so the tool bar looks the same.
class GVAPPF_EXPORT GVToolBarPicture : public QObject
{
    Q_OBJECT
public:
    // Paints `bar` from the copies from now on (once per tool bar).
    static void install(QToolBar* bar);

    // How many pictures the style has drawn into copies; for tests.
    static int drawnCount();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GVToolBarPicture();
    ~GVToolBarPicture() override;
    static GVToolBarPicture* instance();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVTOOLBARPICTURE_H
