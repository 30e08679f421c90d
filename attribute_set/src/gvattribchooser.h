/*
 * Declares a form that lets the user pick one attribute for a parent unit and hands its id over by
 * signal.
 */
#ifndef GVATTRIBCHOOSER_H
#define GVATTRIBCHOOSER_H

#include "gvattributesetglobal.h"
#include "gvform.h"

#include <memory>

class GVXAttrManager;
class QPoint;

// The dialog in which the user ticks the one attribute to assign.
class GVREPRESENTATIVE_EXPORT GVAttribChooser : public GVForm
{
    Q_OBJECT
public:
    GVAttribChooser(const QString& parentUnit, const QString& chooserForm);
    ~GVAttribChooser() override;

    static GVAttribChooser* create(const QString& parentUnit, const QString& chooserForm);
    void getWidgets();
    GVXAttrManager* manager() const;

signals:
    // Emitted with the single ticked id before the dialog is hidden; cancelling closes the dialog
    // without it.
    void selectionMade(int attributeId);

public slots:
    void onClicked();
    void onCancelClicked();
    void onDoubleClicked(int, int, int, const QPoint&);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVATTRIBCHOOSER_H
