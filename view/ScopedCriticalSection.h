// Enters a critical section for the life of a scope and leaves it on every path out.
#pragma once
#include <windows.h>

class ScopedCriticalSection {
public:
    explicit ScopedCriticalSection(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~ScopedCriticalSection() { LeaveCriticalSection(&m_cs); }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};
