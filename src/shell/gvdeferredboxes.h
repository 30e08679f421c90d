#ifndef GVDEFERREDBOXES_H
#define GVDEFERREDBOXES_H

#include "gvglobal.h"

#include <QString>
#include <QStringList>

class QWidget;

// While one is alive, a box that only tells (one button) waits until the last one goes, and is
// shown then: a save or a delete tells its user once its transaction has ended, so nothing it
// wrote stays held for other programs while a box is open. Questions are asked at once.
class GVAPPF_EXPORT GVDeferredBoxes
{
public:
    GVDeferredBoxes();
    ~GVDeferredBoxes();
    GVDeferredBoxes(const GVDeferredBoxes&) = delete;
    GVDeferredBoxes& operator=(const GVDeferredBoxes&) = delete;

    // Takes the box when one is alive and the box only tells (GVMessageBox::show's arguments).
    static bool take(QWidget* parent, int icon, const QString& caption, const QString& text,
                     const QStringList& buttons, int defaultButton, int escapeButton, const QString& detail);
};

#endif // GVDEFERREDBOXES_H
