/*
 * Builds a row from an id and up to eight column texts, under either a tree or another row; both
 * constructors share setTexts. Sorting goes through the view's lessByText, the same comparison the
 * check rows use.
 */
#include "gvxattrviewitem.h"

#include "gvxattrview.h"

#include <QTreeWidget>

struct GVXAttrViewItem::Private
{
    // Set once by the constructor; getId only reads it.
    int id;
};

GVXAttrViewItem::GVXAttrViewItem(QTreeWidget* parent, int id, const QString& t0, const QString& t1,
                                 const QString& t2, const QString& t3, const QString& t4, const QString& t5,
                                 const QString& t6, const QString& t7)
    : QTreeWidgetItem(parent)
    , d(std::make_unique<Private>())
{
    d->id = id;
    setTexts(t0, t1, t2, t3, t4, t5, t6, t7);
}

GVXAttrViewItem::GVXAttrViewItem(QTreeWidgetItem* parent, int id, const QString& t0, const QString& t1,
                                 const QString& t2, const QString& t3, const QString& t4, const QString& t5,
                                 const QString& t6, const QString& t7)
    : QTreeWidgetItem(parent)
    , d(std::make_unique<Private>())
{
    d->id = id;
    setTexts(t0, t1, t2, t3, t4, t5, t6, t7);
}

GVXAttrViewItem::~GVXAttrViewItem() = default;

bool GVXAttrViewItem::operator<(const QTreeWidgetItem& other) const
{
    return GVXAttrView::lessByText(this, &other);
}

int GVXAttrViewItem::getId() const
{
    return d->id;
}

void GVXAttrViewItem::setTexts(const QString& t0, const QString& t1, const QString& t2, const QString& t3,
                               const QString& t4, const QString& t5, const QString& t6, const QString& t7)
{
    const QString texts[] = {t0, t1, t2, t3, t4, t5, t6, t7};
    // Only the columns the view has carry text; null strings leave a column untouched.
    for (int c = 0; c < 8; ++c) {
        // The test is for null, not empty: with t0 "A", t1 null and t2 "", column 0 gets "A",
        // column 1 is not written and column 2 is set to an empty text.
        if (!texts[c].isNull())
            setText(c, texts[c]);
    }
}
