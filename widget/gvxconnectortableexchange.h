#ifndef GVXCONNECTORTABLEEXCHANGE_H
#define GVXCONNECTORTABLEEXCHANGE_H

#include "gvglobal.h"
#include "gvxconnector.h"

class GVXPropTableEx;

// Master and detail: the actor property tables show the child rows of the record selected in the
// director table.
class GVAPPF_EXPORT GVXConnectorTableExChange : public GVXConnector
{
    Q_OBJECT
public:
    explicit GVXConnectorTableExChange(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXConnectorTableExChange() override;

public slots:
    void directorAdd(QWidget* widget) override;
    void actorAdd(QWidget* widget) override;

protected slots:
    virtual void onTableASelectionChanged();

private:
    QPointer<GVXPropTableEx> directorTable;
};

#endif // GVXCONNECTORTABLEEXCHANGE_H
