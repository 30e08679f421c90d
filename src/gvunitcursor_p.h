/*
 * Makes GVSqlCursor a complete type, with an empty GVRefAdmin subclass where gvsqlcursor.h is
 * absent.
 */
#ifndef GVUNITCURSOR_P_H
#define GVUNITCURSOR_P_H

#include "gvrefadmin.h"

#if __has_include("gvsqlcursor.h")
#include "gvsqlcursor.h"
#define GV_HAVE_SQLCURSOR 1
#else
class GVSqlCursor : public GVRefAdmin
{
};
#endif

#endif // GVUNITCURSOR_P_H
