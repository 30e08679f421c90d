/*
 * Builds failed results and joins their two texts, leaving out the line feed when either one is
 * empty.
 */
#include "gvresult.h"

GVResult GVResult::failure(const QString& text, const QString& dbError)
{
    GVResult r;
    r.m_ok = false;
    r.m_text = text;
    r.m_dbError = dbError;
    return r;
}

QString GVResult::fullText() const
{
    if (m_dbError.isEmpty())
        return m_text;
    if (m_text.isEmpty())
        return m_dbError;
    return m_text + QLatin1Char('\n') + m_dbError;
}
