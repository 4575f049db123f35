// Reference counting shared by every class of the fusion engine: fusers, rules, filter sets,
// pyramid levels, float buffers and progress callbacks are held through counted references.
// The counts are plain integers: a fuser and everything it holds is used by one thread at a time
// (the front end's lock sees to that).
#pragma once
#include <cstdint>
#include <utility>

namespace FUSION {

class CRefTarget {
public:
    CRefTarget() = default;
    CRefTarget(const CRefTarget&) = delete;
    CRefTarget& operator=(const CRefTarget&) = delete;
    virtual ~CRefTarget() = default;

    void AddRef() { ++m_nRefs; }
    // Drops one reference; the object is destroyed when none is left.
    void Release() {
        if (--m_nRefs == 0) delete this;
    }
    int32_t RefCount() const { return m_nRefs; }

private:
    int32_t m_nRefs = 0;
};

// A counted reference: taking one adds 1, dropping one subtracts 1.
template <class T>
class CRef {
public:
    CRef() = default;
    CRef(T* p) : m_p(p) {  // NOLINT: a raw pointer fresh from new becomes counted
        if (m_p) m_p->AddRef();
    }
    CRef(const CRef& o) : CRef(o.m_p) {}
    CRef(CRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    CRef(const CRef<U>& o) : CRef(o.Get()) {}
    ~CRef() { Reset(); }
    CRef& operator=(CRef o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }

    void Reset() {
        if (T* p = std::exchange(m_p, nullptr)) p->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

}  // namespace FUSION
