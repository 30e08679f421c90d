#ifndef GVLOG_H
#define GVLOG_H

#include <QtCore/QLoggingCategory>
#include <QtCore/qglobal.h>

#if defined(GVAPPF_LIBRARY)
#  define GVAPPF_LOG_EXPORT Q_DECL_EXPORT
#else
#  define GVAPPF_LOG_EXPORT Q_DECL_IMPORT
#endif

// One logging category per area, so traces can be switched with QT_LOGGING_RULES
// ("gv.data.debug=false").
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvCore();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvData();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvBackup();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvReport();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvFiscal();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvShell();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvWidget();
GVAPPF_LOG_EXPORT const QLoggingCategory& lcGvUnits();

// The category of a source file, chosen by the folder it lives in.
GVAPPF_LOG_EXPORT const QLoggingCategory& gvTraceCategory(const char* file);

#endif // GVLOG_H
