#include "sim/dshow/SimCaptureEnums.h"

#include <new>

#include "sim/dshow/SimCaptureFormats.h"

namespace dv::sim {

SimEnumPins::SimEnumPins(std::vector<IPin*> pins, size_t position) : m_pins(std::move(pins)), m_position(position) {
    for (IPin* p : m_pins) p->AddRef();
}

SimEnumPins::~SimEnumPins() {
    for (IPin* p : m_pins) p->Release();
}

STDMETHODIMP SimEnumPins::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumPins))
        return SimHandOut(static_cast<IEnumPins*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SimEnumPins::Release() {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP SimEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_position < m_pins.size(); ++n, ++m_position) {
        pins[n] = m_pins[m_position];
        pins[n]->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP SimEnumPins::Skip(ULONG count) {
    const size_t left = m_pins.size() - m_position;
    m_position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
}

STDMETHODIMP SimEnumPins::Clone(IEnumPins** out) {
    if (!out) return E_POINTER;
    auto* copy = new (std::nothrow) SimEnumPins(m_pins, m_position);
    if (!copy) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumPins*>(copy), reinterpret_cast<void**>(out));
}

SimEnumMediaTypes* SimEnumMediaTypes::Create(const AM_MEDIA_TYPE* types, size_t count, size_t position) {
    auto* e = new (std::nothrow) SimEnumMediaTypes;
    if (!e) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        AM_MEDIA_TYPE copy;
        if (!SimCopyMediaType(&copy, types[i])) {
            delete e;
            return nullptr;
        }
        e->m_types.push_back(copy);
    }
    e->m_position = position < count ? position : count;
    return e;
}

SimEnumMediaTypes::~SimEnumMediaTypes() {
    for (AM_MEDIA_TYPE& mt : m_types) SimClearMediaType(&mt);
}

STDMETHODIMP SimEnumMediaTypes::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumMediaTypes))
        return SimHandOut(static_cast<IEnumMediaTypes*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SimEnumMediaTypes::Release() {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP SimEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_position < m_types.size(); ++n, ++m_position) {
        types[n] = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (!types[n]) break;
        if (!SimCopyMediaType(types[n], m_types[m_position])) {
            CoTaskMemFree(types[n]);
            break;
        }
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP SimEnumMediaTypes::Skip(ULONG count) {
    const size_t left = m_types.size() - m_position;
    m_position += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
}

STDMETHODIMP SimEnumMediaTypes::Clone(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    SimEnumMediaTypes* copy = Create(m_types.data(), m_types.size(), m_position);
    if (!copy) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumMediaTypes*>(copy), reinterpret_cast<void**>(out));
}

}  // namespace dv::sim
