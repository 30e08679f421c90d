/*
 * Picks the constraint, table, column and id out of the engine's message about a refused foreign
 * key. Other text leaves the kind at None. If only the key value cannot be read, kind and table
 * still hold, while the id stays -1 and the column empty.
 */
#include "gvreferenceerror.h"

#include <QRegularExpression>
#include <QSqlError>

namespace {
const QLatin1String shadowPrefix("REF_");
}

bool GVReferenceError::isCheckColumn(const QString& column)
{
    return column.startsWith(shadowPrefix, Qt::CaseInsensitive);
}

// The engine's own text is preferred; the general text serves when the driver gives none.
GVReferenceError::GVReferenceError(const QSqlError& error)
    : GVReferenceError(error.databaseText().isEmpty() ? error.text() : error.databaseText())
{
}

GVReferenceError::GVReferenceError(const QString& text)
{
    // violation of FOREIGN KEY constraint "FK_…" on table "T" - Foreign key reference target does
    // not exist - Problematic key value is ("REF_ID_GV_CITY" = 12)
    static const QRegularExpression constraint(
        QStringLiteral("violation of FOREIGN KEY constraint \"([^\"]*)\" on table \"([^\"]+)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = constraint.match(text);
    if (!m.hasMatch())
        return;
    m_constraint = m.captured(1);
    m_table = m.captured(2);
    // Without this phrase, a violation counts as a written row naming a missing record.
    m_kind = text.contains(QLatin1String("references are present"), Qt::CaseInsensitive) ? StillNamed : NamesGone;
    // Only a single whole-number key matches, such as ("REF_ID_GV_CITY" = 12).
    static const QRegularExpression key(QStringLiteral("Problematic key value is \\(\"([^\"]+)\" = (-?\\d+)\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch k = key.match(text);
    if (!k.hasMatch())
        return;
    m_id = k.captured(2).toInt();
    // For StillNamed the column stays empty and only the id is kept.
    if (m_kind == NamesGone) {
        m_column = k.captured(1);
        // "REF_ID_GV_CITY" becomes "ID_GV_CITY".
        if (m_column.startsWith(shadowPrefix))
            m_column = m_column.mid(shadowPrefix.size());
    }
}
