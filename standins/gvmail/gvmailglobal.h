/*
 * Makes GVMAIL_EXPORT export symbols when GVMAIL_LIBRARY is defined, import them otherwise.
 */
#ifndef GVMAILGLOBAL_H
#define GVMAILGLOBAL_H

#include <QtCore/qglobal.h>

#if defined(GVMAIL_LIBRARY)
#  define GVMAIL_EXPORT Q_DECL_EXPORT
#else
#  define GVMAIL_EXPORT Q_DECL_IMPORT
#endif

#endif // GVMAILGLOBAL_H
