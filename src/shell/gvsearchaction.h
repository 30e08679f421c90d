#ifndef GVSEARCHACTION_H
#define GVSEARCHACTION_H

#include "gvglobal.h"

#include <QAction>
#include <memory>

class GVUnit;


// The find window's "Szukaj" action; its icon shows whether the logged user has a default
// criteria set for the unit.
class GVAPPF_EXPORT GVSearchAction : public QAction
{
    Q_OBJECT
public:
    GVSearchAction(QObject* parent, GVUnit* u);
    ~GVSearchAction() override;

    bool hasDefaultSet() const;
    // The default set found by the last update(), -1 for none.
    int defaultSetId() const;

public slots:
    void update();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVSEARCHACTION_H
