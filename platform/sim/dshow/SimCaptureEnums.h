// The enumerators the simulated filters hand out: their pins, and a pin's media types.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <vector>

#include "sim/dshow/SimCaptureFormats.h"
#include "sim/dshow/SimCom.h"

namespace dv::sim {

class SimEnumPins final : public IEnumPins {
public:
    // Holds a reference to every pin (and through them to their filter) while it lives.
    explicit SimEnumPins(std::vector<IPin*> pins, size_t position = 0);
    ~SimEnumPins();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override { m_position = 0; return S_OK; }
    STDMETHODIMP Clone(IEnumPins** out) override;

private:
    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    std::vector<IPin*> m_pins;
    size_t m_position;
};

// Copies of a fixed list of media types.
class SimEnumMediaTypes final : public IEnumMediaTypes {
public:
    // Keeps its own copy of each type; null when out of memory.
    static SimEnumMediaTypes* Create(const AM_MEDIA_TYPE* types, size_t count, size_t position = 0);
    ~SimEnumMediaTypes();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override { m_position = 0; return S_OK; }
    STDMETHODIMP Clone(IEnumMediaTypes** out) override;

private:
    SimEnumMediaTypes() = default;

    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    std::vector<AM_MEDIA_TYPE> m_types;
    size_t m_position = 0;
};

}  // namespace dv::sim
