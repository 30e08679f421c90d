#ifndef GVUMSQLSELECTCURSOR_H
#define GVUMSQLSELECTCURSOR_H

#include "gvsqlselectcursor.h"

// List cursor of per-user tables: always limited to the logged user's rows and the shared
// ones (ID_GV_USERS = -2), also after the added clauses are cleared.
class GVAPPF_EXPORT GVUMSqlSelectCursor : public GVSqlSelectCursor
{
    Q_OBJECT
public:
    explicit GVUMSqlSelectCursor(GVDbTable* table, QSqlDatabase* db = nullptr);
    ~GVUMSqlSelectCursor() override;

    void clearAdditionalClauses() override;
    QString userCondition();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVUMSQLSELECTCURSOR_H
