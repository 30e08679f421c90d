#ifndef GVUMSQLCURSOR_H
#define GVUMSQLCURSOR_H

#include "gvsqlcursor.h"

// Editable cursor of per-user tables: new records carry the logged user in ID_GV_USERS and
// select() sees only that user's records. Its class name reads as GVSqlCursor on purpose.
class GVAPPF_EXPORT GVUMSqlCursor : public GVSqlCursor
{
public:
    GVUMSqlCursor(const QString& name, bool autopopulate = true, QSqlDatabase* db = nullptr);
    ~GVUMSqlCursor() override;

    int insert(bool invalidate = true) override;
    bool select(const QString& filter, const QSqlIndex& sort = QSqlIndex()) override;
    using GVSqlCursor::select;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVUMSQLCURSOR_H
