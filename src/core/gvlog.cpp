/*
 * Defines the logging categories and picks one for a source path by the folder names found in it.
 */
#include "gvlog.h"
#include <cstring>

Q_LOGGING_CATEGORY(lcGvCore, "gv.core")
Q_LOGGING_CATEGORY(lcGvData, "gv.data")
Q_LOGGING_CATEGORY(lcGvBackup, "gv.backup")
Q_LOGGING_CATEGORY(lcGvReport, "gv.report")
Q_LOGGING_CATEGORY(lcGvFiscal, "gv.fiscal")
Q_LOGGING_CATEGORY(lcGvShell, "gv.shell")
Q_LOGGING_CATEGORY(lcGvWidget, "gv.widget")
Q_LOGGING_CATEGORY(lcGvUnits, "gv.units")

const QLoggingCategory& gvTraceCategory(const char* file)
{
    struct Area { const char* folder; const QLoggingCategory& (*category)(); };
    // The first match wins, so a path with both "/src/shell/" and "/widget/" gets lcGvShell. The
    // table holds functions, which are called only for the match.
    static const Area areas[] = {
        {"/src/data/", lcGvData},       {"/src/backup/", lcGvBackup},
        {"/src/report/", lcGvReport},   {"/src/fiscalprinter/", lcGvFiscal},
        {"/src/shell/", lcGvShell},     {"/widget/", lcGvWidget},
        {"/src/core/", lcGvCore},
    };
    if (file) {
        for (const Area& a : areas) {
            if (std::strstr(file, a.folder))
                return a.category();
        }
    }
    // Reached for a null path too.
    return lcGvUnits();
}
