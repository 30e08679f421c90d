#ifndef GVUMUNIT_H
#define GVUMUNIT_H

#include "gvunit.h"

// A unit whose records belong to users: its cursors keep the logged user's rows (and the shared
// ones) and its list conditions name the logged user.
class GVAPPF_EXPORT GVUMUnit : public GVUnit
{
    Q_OBJECT
public:
    GVUMUnit();

    GVRefCounter<GVSqlCursor> createSqlCursor() override;
    GVSqlSelectCursor* createSqlSelectCursor() override;

public slots:
    QStringList getWhereClauses() const override;
};

#endif // GVUMUNIT_H
