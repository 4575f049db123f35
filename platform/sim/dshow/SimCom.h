// Small COM helpers of the simulated capture server: its count of live objects and locks (for
// DllCanUnloadNow), and an owning interface pointer.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <utility>

namespace dv::sim {

// This module (for its dialog resources and its own path).
HINSTANCE SimModule();

// Objects and server locks alive in this module; the module may unload when it is 0.
std::atomic<long>& SimServerUsers();

// Member of every object the server hands out, so the module stays loaded while it lives.
struct SimServerUse {
    SimServerUse() { ++SimServerUsers(); }
    ~SimServerUse() { --SimServerUsers(); }
    SimServerUse(const SimServerUse&) = delete;
    SimServerUse& operator=(const SimServerUse&) = delete;
};

// Holds one reference.
template <class T>
class SimPtr {
public:
    SimPtr() = default;
    explicit SimPtr(T* p, bool addRef = true) : m_p(p) { if (m_p && addRef) m_p->AddRef(); }
    SimPtr(const SimPtr& o) : SimPtr(o.m_p) {}
    SimPtr& operator=(SimPtr o) { std::swap(m_p, o.m_p); return *this; }
    ~SimPtr() { Reset(); }
    void Reset() { if (m_p) m_p->Release(); m_p = nullptr; }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T** Out() { Reset(); return &m_p; }
    T* Detach() { T* p = m_p; m_p = nullptr; return p; }
private:
    T* m_p = nullptr;
};

// Hands out `p` (one new reference) through an out pointer.
template <class T>
HRESULT SimHandOut(T* p, void** out) {
    p->AddRef();
    *out = p;
    return S_OK;
}

// A copy of `text` in task memory (pin ids, file names, vendor texts).
inline HRESULT SimCopyText(const wchar_t* text, LPWSTR* out) {
    if (!out) return E_POINTER;
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    std::memcpy(*out, text, bytes);
    return S_OK;
}

}  // namespace dv::sim
