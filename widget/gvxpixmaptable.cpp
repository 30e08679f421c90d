/*
 * Keeps one set of pictures per icon column, keyed by cell text and filled from the image files of
 * a folder. setIconFields() has to come before createFieldIcons(), which drops the earlier
 * pictures and loads those of the columns set; getFieldIcon() then only looks up what was loaded
 * and never reads a file.
 */
#include "gvxpixmaptable.h"

#include <QDir>
#include <QImage>

struct GVXPixmapTable::Private
{
    QMap<int, QStringList> iconFields;
    QMap<int, QMap<QString, QPixmap>> fieldIcons;
};

GVXPixmapTable::GVXPixmapTable()
    : d(std::make_unique<Private>())
{
}

GVXPixmapTable::~GVXPixmapTable() = default;

void GVXPixmapTable::setIconFields(const QMap<int, QStringList>& fields)
{
    d->iconFields = fields;
}

bool GVXPixmapTable::iconField(int column) const
{
    return d->iconFields.contains(column);
}

void GVXPixmapTable::createFieldIcons()
{
    d->fieldIcons.clear();
    // The folder is the first entry of a column's list; an empty list gives an empty name, which
    // loadFromDir() skips.
    for (auto it = d->iconFields.cbegin(); it != d->iconFields.cend(); ++it)
        loadFromDir(it.value().value(0), it.key(), &d->fieldIcons);
}

QPixmap GVXPixmapTable::getFieldIcon(int column, const QString& value) const
{
    const auto col = d->fieldIcons.constFind(column);
    if (col == d->fieldIcons.cend())
        return QPixmap();
    return col.value().value(value);
}

void GVXPixmapTable::deleteFieldIcons()
{
    d->iconFields.clear();
}

void GVXPixmapTable::loadFromDir(const QString& folder, int column, QMap<int, QMap<QString, QPixmap>>* icons)
{
    if (folder.isEmpty() || !icons)
        return;
    QDir dir(folder);
    // With 5.bmp and 5.png both are stored under "5"; name order makes the later one, 5.png, the
    // picture kept.
    const QStringList files = dir.entryList(QStringList() << QStringLiteral("*"), QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QImage image;
        if (!image.load(QStringLiteral("./") + folder + QLatin1Char('/') + file)) {
            // Icon folders collect stray files (thumbnails, notes); one of them must not stop the list.
            qWarning("*** %s,%d : %s %s", __FILE__, __LINE__, "Nie udalo sie zaladowac obrazka.", qPrintable(file));
            continue;
        }
        (*icons)[column][file.section(QLatin1Char('.'), 0, 0)] = QPixmap::fromImage(image);
    }
}
