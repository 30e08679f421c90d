#ifndef GVRESULT_H
#define GVRESULT_H

#include "gvglobal.h"
#include <QString>

// Outcome of a data-layer step: success, or the user-facing text and the database's own error.
// Lower layers return it; the layer that talks to the user decides how to show it.
class GVAPPF_EXPORT GVResult
{
public:
    GVResult() = default;
    static GVResult failure(const QString& text, const QString& dbError = QString());

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    QString text() const { return m_text; }
    QString dbError() const { return m_dbError; }
    // The text followed by the database error on its own line, when there is one.
    QString fullText() const;

private:
    bool m_ok = true;
    QString m_text;
    QString m_dbError;
};

#endif // GVRESULT_H
