#ifndef GVREFCOUNTER_H
#define GVREFCOUNTER_H

#include "gvrefadmin.h"

// Handle that shares a GVRefAdmin-derived object; the last handle to let go deletes it.
template <class T>
class GVRefCounter
{
public:
    GVRefCounter(T* p = nullptr) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    GVRefCounter(const GVRefCounter& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ~GVRefCounter()
    {
        if (m_p)
            m_p->Release();
    }
    GVRefCounter& operator=(const GVRefCounter& other) { return assign(other.m_p); }
    GVRefCounter& operator=(T* p) { return assign(p); }

    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* get() const { return m_p; }

private:
    GVRefCounter& assign(T* p)
    {
        // Add before releasing so that re-assigning the same object never frees it.
        if (p)
            p->AddRef();
        T* old = m_p;
        m_p = p;
        if (old)
            old->Release();
        return *this;
    }

    T* m_p;
};

#endif // GVREFCOUNTER_H
