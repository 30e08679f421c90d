/*
 * Holds one search criterion and turns its lists into a single text and back. Export() writes the
 * three lists between separators, importCriteria() splits such a text again, and
 * containsSeparator() tells beforehand whether an item would break the split. The element and
 * value texts travel beside this text, not in it.
 */
#include "gvsearchcriteria.h"

#include <QCoreApplication>

const QString GVSearchCriteria::ListSeparator = QStringLiteral("$-$");
const QString GVSearchCriteria::ItemSeparator = QStringLiteral("|-|");

struct GVSearchCriteria::Private
{
    QStringList leading;
    QStringList from;
    QStringList where;
    QString element;
    QString value;
};

GVSearchCriteria::GVSearchCriteria() : d(std::make_unique<Private>()) {}

GVSearchCriteria::GVSearchCriteria(const QStringList& leading, const QStringList& from, const QStringList& where,
                                   const QString& element, const QString& value)
    : d(std::make_unique<Private>(Private{leading, from, where, element, value}))
{
}

GVSearchCriteria::~GVSearchCriteria() = default;

QStringList GVSearchCriteria::getLeadingList() const { return d->leading; }
QStringList GVSearchCriteria::getFromClauses() const { return d->from; }
QStringList GVSearchCriteria::getWhereClauses() const { return d->where; }
QString GVSearchCriteria::getElementName() const { return d->element; }
QString GVSearchCriteria::getValueName() const { return d->value; }

void GVSearchCriteria::Export(QString* clause, QString* ele, QString* val) const
{
    QString text;
    for (const QStringList* list : {&d->leading, &d->from, &d->where}) {
        // The extra ItemSeparator keeps an empty list visible as a piece of its own. An empty
        // leading list, from "A" and where "A.X=1" give "$-$|-|$-$|-|A|-|$-$|-|A.X=1|-|$-$".
        text += ListSeparator + ItemSeparator;
        for (const QString& item : *list)
            text += item + ItemSeparator;
    }
    text += ListSeparator;
    if (clause)
        *clause = text;
    if (ele)
        *ele = d->element;
    if (val)
        *val = d->value;
}

bool GVSearchCriteria::importCriteria(const QString& q, const QString& element, const QString& value)
{
    // Skipping empty parts drops the nothing before the first mark and after the last, so a
    // well-formed text gives exactly three pieces.
    const QStringList pieces = q.split(ListSeparator, Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return false;
    // A piece of just "|-|" becomes an empty list again; an empty item does not survive the round
    // trip.
    d->leading = pieces.at(0).split(ItemSeparator, Qt::SkipEmptyParts);
    d->from = pieces.at(1).split(ItemSeparator, Qt::SkipEmptyParts);
    d->where = pieces.at(2).split(ItemSeparator, Qt::SkipEmptyParts);
    const QString error = QCoreApplication::translate("GVSearchCriteria", "Błąd");
    d->element = element.isEmpty() ? error : element;
    d->value = value.isEmpty() ? error : value;
    return true;
}

bool GVSearchCriteria::containsSeparator(const QString& text)
{
    return text.contains(ListSeparator) || text.contains(ItemSeparator);
}

// Tests the lists alone, since the element and value are not part of the joined text.
bool GVSearchCriteria::containsSeparator() const
{
    for (const QStringList* list : {&d->leading, &d->from, &d->where})
        for (const QString& item : *list)
            if (containsSeparator(item))
                return true;
    return false;
}
