#ifndef GVXPIXMAPTABLE_H
#define GVXPIXMAPTABLE_H

#include "gvglobal.h"

#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <memory>

// Per-column icons of a table: a cell of an icon column shows the picture whose file name (up to
// the first ".") equals the cell's value, read from the column's icon folder.
class GVAPPF_EXPORT GVXPixmapTable
{
public:
    GVXPixmapTable();
    virtual ~GVXPixmapTable();

    void setIconFields(const QMap<int, QStringList>& fields);
    bool iconField(int column) const;
    void createFieldIcons();
    QPixmap getFieldIcon(int column, const QString& value) const;
    // Forgets the icon columns; the loaded pictures stay until the next load.
    void deleteFieldIcons();
    void loadFromDir(const QString& folder, int column, QMap<int, QMap<QString, QPixmap>>* icons);

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXPIXMAPTABLE_H
