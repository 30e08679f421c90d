#ifndef GVMAILDIRCHOOSER_H
#define GVMAILDIRCHOOSER_H

#include "gvmailitemsglobal.h"

#include "gvform.h"

#include <memory>

class GVXPropTableEx;
class QPoint;

// A small dialog in which the user picks one mail folder. It frees itself (never during a call
// into it) once a choice was accepted or the user cancelled.
class GVMAILITEMS_EXPORT GVMailDirChooser : public GVForm
{
    Q_OBJECT
public:
    GVMailDirChooser();
    ~GVMailDirChooser() override;

    // Shown without blocking; the caller connects selectionMade(int).
    static GVMailDirChooser* showChooser();
    // Runs a chooser that refuses the outbox; the accepted folder, or -1 when cancelled.
    static int execConstrained();
    static int lastSelection();

    GVXPropTableEx* folderTable() const;
    // Accepts or refuses a choice; an accepted one is remembered and announced.
    virtual bool selectionMadeMethod(int id);

signals:
    void selectionMade(int id);

public slots:
    void onClicked();
    void onDoubleClicked(int row, int col, int button, const QPoint& pos);
    void onCancelClicked();

private:
    void finish();

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVMAILDIRCHOOSER_H
