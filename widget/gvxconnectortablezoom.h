#ifndef GVXCONNECTORTABLEZOOM_H
#define GVXCONNECTORTABLEZOOM_H

#include "gvglobal.h"
#include "gvxconnector.h"

#include <QMap>

class GVXPropTableEx;

// Cell zoom: each actor text editor, named "<name>:<column>", shows that column of the row selected
// in the director table.
class GVAPPF_EXPORT GVXConnectorTableZoom : public GVXConnector
{
    Q_OBJECT
public:
    explicit GVXConnectorTableZoom(QWidget* parent = nullptr, const char* name = nullptr);
    ~GVXConnectorTableZoom() override;

public slots:
    void directorAdd(QWidget* widget) override;
    void actorAdd(QWidget* widget) override;

protected slots:
    virtual void onTableASelectionChanged();

private slots:
    void onValueChangedDummy(int row, int col);

private:
    QPointer<GVXPropTableEx> directorTable;
    QMap<int, QPointer<QWidget>> columnActors;
};

#endif // GVXCONNECTORTABLEZOOM_H
