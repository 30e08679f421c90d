#ifndef GVREFADMIN_H
#define GVREFADMIN_H

#include "gvglobal.h"

// Intrusive reference count, used as an extra base class of shared objects (cursors, property forms).
class GVAPPF_EXPORT GVRefAdmin
{
public:
    GVRefAdmin() = default;
    virtual ~GVRefAdmin();

    void AddRef() { ++m_count; }
    // Deletes the object when the count falls to 0 or below; touch nothing afterwards.
    void Release()
    {
        if (--m_count <= 0)
            delete this;
    }
    int refCount() const { return m_count; }

private:
    qint32 m_count = 0;
};

#endif // GVREFADMIN_H
