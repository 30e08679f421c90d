#ifndef GVSEARCHACTION_H
#define GVSEARCHACTION_H

#include "gvglobal.h"

#include <QAction>
#include <QPointer>

#include "gvunit.h"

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

public slots:
    void update();

private:
    QPointer<GVUnit> m_unit;
    QIcon m_plain;
    QIcon m_withDefault;
    bool m_default = false;
};

#endif // GVSEARCHACTION_H
