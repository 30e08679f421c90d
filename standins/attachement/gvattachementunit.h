#ifndef GVATTACHEMENTUNIT_H
#define GVATTACHEMENTUNIT_H

#include "gvunit.h"

// Attachment mark of a message as the mail list shows it (0 none), and the attachment page of
// the mail windows (the files of a message), which the mail unit asks for by name.
class GVAttachementUnit : public GVUnit
{
    Q_OBJECT
public:
    GVAttachementUnit();

    // A new attachment page (GVAttachementPage) for a message window.
    Q_INVOKABLE QWidget* createPage(QWidget* parent, bool readOnly);

public slots:
    int initUnit(GVAppWindow* app);
    void addStandardActions() override;
};

#endif // GVATTACHEMENTUNIT_H
