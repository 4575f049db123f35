// The media type enumerator the AVI reader's pins hand out: copies of a fixed list of types.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <vector>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

class AviMediaTypeEnum final : public IEnumMediaTypes {
public:
    // Keeps its own copy of each type; null when out of memory.
    static AviMediaTypeEnum* Create(const AM_MEDIA_TYPE* types, size_t count, size_t position = 0);
    ~AviMediaTypeEnum();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override { m_position = 0; return S_OK; }
    STDMETHODIMP Clone(IEnumMediaTypes** out) override;

private:
    AviMediaTypeEnum() = default;

    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    std::vector<AM_MEDIA_TYPE> m_types;
    size_t m_position = 0;
};

}  // namespace dv::sim
