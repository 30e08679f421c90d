#ifndef GVBUSYCURSOR_H
#define GVBUSYCURSOR_H

#include "gvglobal.h"

// While one lives, the application shows the wait cursor: a save or delete the user started is
// writing, and the windows take no input until it ends. The first one brings the screen up to
// date before the write blocks it, so that a question just answered is not left drawn on the
// window; the last one drops the clicks and keys the user made meanwhile, so that none of them
// acts once the write is over. A box shown meanwhile shows the arrow and takes its answer (the
// message facade lifts the wait cursor).
class GVAPPF_EXPORT GVBusyCursor
{
public:
    GVBusyCursor();
    ~GVBusyCursor();
    GVBusyCursor(const GVBusyCursor&) = delete;
    GVBusyCursor& operator=(const GVBusyCursor&) = delete;

    // Takes every wait cursor off for a box, which takes the user's input until resume(), called
    // once the box is gone with what lift() returned.
    static int lift();
    static void resume(int levels);
};

#endif // GVBUSYCURSOR_H
