// The enumerators the simulated filters hand out: their pins, and a pin's media types. Both walk a
// fixed list that they hold while they live; what differs is how an entry is held and handed out.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <new>
#include <vector>

#include "sim/dshow/SimCaptureFormats.h"
#include "sim/dshow/SimCom.h"

namespace dv::sim {

// Pins: each held by a reference (and through it its filter), handed out with one more.
struct SimPinEntries {
    using Entry = IPin*;
    using Out = IPin*;
    static const IID& Iid() { return IID_IEnumPins; }
    static bool Hold(IPin* const& from, IPin** to) {
        from->AddRef();
        *to = from;
        return true;
    }
    static void Drop(IPin*& pin) { pin->Release(); }
    static bool HandOut(IPin* const& pin, IPin** out) { return Hold(pin, out); }
};

// Media types: each held as a copy, handed out as a new copy in task memory.
struct SimMediaTypeEntries {
    using Entry = AM_MEDIA_TYPE;
    using Out = AM_MEDIA_TYPE*;
    static const IID& Iid() { return IID_IEnumMediaTypes; }
    static bool Hold(const AM_MEDIA_TYPE& from, AM_MEDIA_TYPE* to) { return SimCopyMediaType(to, from); }
    static void Drop(AM_MEDIA_TYPE& type) { SimClearMediaType(&type); }
    static bool HandOut(const AM_MEDIA_TYPE& type, AM_MEDIA_TYPE** out);
};

template <class Interface, class Entries>
class SimEnum final : public Interface {
public:
    using Entry = typename Entries::Entry;
    using Out = typename Entries::Out;

    // Holds its own entries; null when out of memory.
    static SimEnum* Create(const Entry* entries, size_t count, size_t position = 0) {
        auto* e = new (std::nothrow) SimEnum;
        if (!e) return nullptr;
        e->m_entries.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            Entry held;
            if (!Entries::Hold(entries[i], &held)) {
                delete e;
                return nullptr;
            }
            e->m_entries.push_back(held);
        }
        e->m_position = position < count ? position : count;
        return e;
    }
    ~SimEnum() {
        for (Entry& entry : m_entries) Entries::Drop(entry);
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Entries::Iid()))
            return SimHandOut(static_cast<Interface*>(this), out);
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    STDMETHODIMP Next(ULONG count, Out* entries, ULONG* fetched) override {
        if (!entries || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_position < m_entries.size(); ++n, ++m_position)
            if (!Entries::HandOut(m_entries[m_position], &entries[n])) break;
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        const size_t left = m_entries.size() - m_position;
        m_position += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(Interface** out) override {
        if (!out) return E_POINTER;
        SimEnum* copy = Create(m_entries.data(), m_entries.size(), m_position);
        if (!copy) return E_OUTOFMEMORY;
        return SimHandOut(static_cast<Interface*>(copy), reinterpret_cast<void**>(out));
    }

private:
    SimEnum() = default;

    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    std::vector<Entry> m_entries;
    size_t m_position = 0;
};

using SimEnumPins = SimEnum<IEnumPins, SimPinEntries>;
using SimEnumMediaTypes = SimEnum<IEnumMediaTypes, SimMediaTypeEntries>;

}  // namespace dv::sim
