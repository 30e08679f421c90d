#ifndef GVSTRINGFILTER_H
#define GVSTRINGFILTER_H

#include "gvglobal.h"
#include <QString>

// Cleans a text in place before it is used.
class GVAPPF_EXPORT GVStringFilter
{
public:
    virtual ~GVStringFilter() = default;
    virtual void filter(QString* text) = 0;
};

// Trims both ends and turns line feeds and tabs into blanks.
class GVAPPF_EXPORT GVStringFilterStrip : public GVStringFilter
{
public:
    void filter(QString* text) override;
};

#endif // GVSTRINGFILTER_H
