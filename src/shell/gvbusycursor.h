#ifndef GVBUSYCURSOR_H
#define GVBUSYCURSOR_H

#include "gvglobal.h"

// While one lives, the application shows the wait cursor: a save or delete the user started is
// writing, and the windows take no input until it ends. The first one brings the screen up to
// date before the write blocks it, so that a question just answered is not left drawn on the
// window. A box shown meanwhile shows the arrow (the message facade lifts the wait cursor).
class GVAPPF_EXPORT GVBusyCursor
{
public:
    GVBusyCursor();
    ~GVBusyCursor();
    GVBusyCursor(const GVBusyCursor&) = delete;
    GVBusyCursor& operator=(const GVBusyCursor&) = delete;

    // Takes every wait cursor off for a box; returns how many, for resume() once the box is gone.
    static int lift();
    static void resume(int levels);
};

#endif // GVBUSYCURSOR_H
