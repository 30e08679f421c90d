#ifndef GVSEARCHCRITERIA_H
#define GVSEARCHCRITERIA_H

#include "gvglobal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One criterion of the advanced search: the tables from the root's table down to the field's
// table, the join clauses followed by the condition on the field, and the element and value
// texts shown to the user. Stored as "$-$|-|...|-|$-$|-|...|-|$-$|-|...|-|$-$".
class GVAPPF_EXPORT GVSearchCriteria
{
public:
    GVSearchCriteria();
    GVSearchCriteria(const QStringList& leading, const QStringList& from, const QStringList& where,
                     const QString& element, const QString& value);
    ~GVSearchCriteria();
    GVSearchCriteria(const GVSearchCriteria&) = delete;
    GVSearchCriteria& operator=(const GVSearchCriteria&) = delete;

    QStringList getLeadingList() const;
    QStringList getFromClauses() const;
    QStringList getWhereClauses() const;
    QString getElementName() const;
    QString getValueName() const;

    void Export(QString* clause, QString* ele, QString* val) const;
    // False, leaving the criterion as it was, when q does not split into the three lists.
    bool importCriteria(const QString& q, const QString& element, const QString& value);

    // The stored form has no escape: a text holding a separator cannot be stored.
    static bool containsSeparator(const QString& text);
    bool containsSeparator() const;

    static const QString ListSeparator;
    static const QString ItemSeparator;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

typedef QList<GVSearchCriteria*> GVCriteriaList;

#endif // GVSEARCHCRITERIA_H
