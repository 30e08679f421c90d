#ifndef GVGLOBAL_H
#define GVGLOBAL_H

#include <QtCore/qglobal.h>
#include <QtCore/QDebug>
#include <QtCore/QString>
#include "gvlog.h"

#if defined(GVAPPF_LIBRARY)
#  define GVAPPF_EXPORT Q_DECL_EXPORT
#else
#  define GVAPPF_EXPORT Q_DECL_IMPORT
#endif

// Developer trace in the form "*** file,line : text", in the logging category of the file's area.
#define GV_TRACE(text)                                                                         \
    do {                                                                                       \
        const QLoggingCategory& gvTraceCat_ = gvTraceCategory(__FILE__);                       \
        if (gvTraceCat_.isDebugEnabled())                                                      \
            QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, gvTraceCat_.categoryName())        \
                .debug("*** %s,%d : %s", __FILE__, __LINE__, qPrintable(QString(text)));       \
    } while (false)

// Ends the program on a programming or configuration error.
#define GV_FATAL(text) \
    qFatal("*** %s,%d : %s", __FILE__, __LINE__, qPrintable(QString(text)))

// Entry point every unit library exports; GVUnitManager resolves it by this name.
#define GV_UNIT_ENTRY_NAME "gv_unit_init"
#define GV_UNIT_ENTRY(UnitClass)                                              \
    extern "C" Q_DECL_EXPORT GVUnit* gv_unit_init(GVAppWindow* app)           \
    {                                                                          \
        UnitClass* unit = new UnitClass();                                     \
        unit->initUnit(app);                                                   \
        return unit;                                                           \
    }

#endif // GVGLOBAL_H
