#include "gvsearchcriteria.h"

#include <QCoreApplication>

const QString GVSearchCriteria::ListSeparator = QStringLiteral("$-$");
const QString GVSearchCriteria::ItemSeparator = QStringLiteral("|-|");

GVSearchCriteria::GVSearchCriteria() = default;

GVSearchCriteria::GVSearchCriteria(const QStringList& leading, const QStringList& from, const QStringList& where,
                                   const QString& element, const QString& value)
    : m_leading(leading)
    , m_from(from)
    , m_where(where)
    , m_element(element)
    , m_value(value)
{
}

QStringList GVSearchCriteria::getLeadingList() const { return m_leading; }
QStringList GVSearchCriteria::getFromClauses() const { return m_from; }
QStringList GVSearchCriteria::getWhereClauses() const { return m_where; }
QString GVSearchCriteria::getElementName() const { return m_element; }
QString GVSearchCriteria::getValueName() const { return m_value; }

void GVSearchCriteria::Export(QString* clause, QString* ele, QString* val) const
{
    QString text;
    for (const QStringList* list : {&m_leading, &m_from, &m_where}) {
        text += ListSeparator + ItemSeparator;
        for (const QString& item : *list)
            text += item + ItemSeparator;
    }
    text += ListSeparator;
    if (clause)
        *clause = text;
    if (ele)
        *ele = m_element;
    if (val)
        *val = m_value;
}

bool GVSearchCriteria::importCriteria(const QString& q, const QString& element, const QString& value)
{
    const QStringList pieces = q.split(ListSeparator, Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return false;
    m_leading = pieces.at(0).split(ItemSeparator, Qt::SkipEmptyParts);
    m_from = pieces.at(1).split(ItemSeparator, Qt::SkipEmptyParts);
    m_where = pieces.at(2).split(ItemSeparator, Qt::SkipEmptyParts);
    const QString error = QCoreApplication::translate("GVSearchCriteria", "Błąd");
    m_element = element.isEmpty() ? error : element;
    m_value = value.isEmpty() ? error : value;
    return true;
}

bool GVSearchCriteria::containsSeparator(const QString& text)
{
    return text.contains(ListSeparator) || text.contains(ItemSeparator);
}

bool GVSearchCriteria::containsSeparator() const
{
    for (const QStringList* list : {&m_leading, &m_from, &m_where})
        for (const QString& item : *list)
            if (containsSeparator(item))
                return true;
    return false;
}
