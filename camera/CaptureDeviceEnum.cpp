/*
 * Supplies the device enumerator that capture code uses, optionally narrowed by the
 * DRAVION_SIMULATE environment variable, and lets a scope swap the factory behind it.
 * CreateCaptureDeviceEnum calls whatever factory Current holds. The default factory reads the
 * variable on every call; when it is set, it wraps the system enumerator in SimulatedDevices,
 * which filters only the video input category down to monikers whose CLSID property matches the
 * simulated capture source. ScopedCaptureDeviceEnum swaps in its factory on construction and
 * restores the previous one on destruction, so nested scopes must end in reverse order.
 */
#include "camera/CaptureDeviceEnum.h"

#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "sim/dshow/SimCaptureIds.h"

namespace {

constexpr long kDirectShowSimCode = 1;

HRESULT CreateSystemDeviceEnum(ICreateDevEnum** out) {
    return CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                            reinterpret_cast<void**>(out));
}

// What DRAVION_SIMULATE makes of the video input devices: unset, the system's own; set, the
// simulation is the whole device world, holding the simulated source only when it lists type 1.
enum class SimulatedVideo { Off, Source, None };

// GetEnvironmentVariableA returns 0 both for a missing and for an empty variable, so the last
// error is cleared first and only ERROR_ENVVAR_NOT_FOUND yields Off; an empty value ends as None.
// A value too long for the buffer returns its needed size (at least 256) and is also treated as
// None.
SimulatedVideo SimulationVideoDevices() {
    char list[256] = {};
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableA("DRAVION_SIMULATE", list, sizeof(list));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return SimulatedVideo::Off;
    if (n >= sizeof(list)) return SimulatedVideo::None;
    // Scans comma- or space-separated decimal codes: for "3,1" strtol reads 3, the comma is
    // skipped, then 1 followed by the terminator answers Source. "1x" fails the terminator check,
    // and a non-numeric character is stepped over one at a time, so the loop always advances.
    for (char* p = list; *p;) {
        char* end = nullptr;
        const long code = std::strtol(p, &end, 10);
        if (end != p && code == kDirectShowSimCode && (*end == 0 || *end == ',' || *end == ' '))
            return SimulatedVideo::Source;
        p = end != p ? end : p + 1;
        while (*p == ',' || *p == ' ') ++p;
    }
    return SimulatedVideo::None;
}

bool IsSimulatedSource(IMoniker* moniker) {
    IPropertyBag* bag = nullptr;
    // Any failure to bind, read or parse the moniker's CLSID counts as not the simulated source.
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) return false;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    bool ours = false;
    CLSID clsid;
    if (SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal &&
        SUCCEEDED(CLSIDFromString(value.bstrVal, &clsid)))
        ours = IsEqualCLSID(clsid, dv::sim::kClsidSimCapture) != 0;
    VariantClear(&value);
    bag->Release();
    return ours;
}

// Reference count and QueryInterface of an object with one interface, made with new.
template <class Interface>
class OneInterface : public Interface {
public:
    virtual ~OneInterface() = default;
    // Answers only IUnknown and Interface, adding a reference on success as COM requires.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, __uuidof(Interface))) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

private:
    // Starts at 1, so the reference taken by new belongs to the creator; the last Release deletes
    // the object.
    std::atomic<ULONG> m_refs{1};
};

// The monikers that passed, handed out in order.
class ListedMonikers final : public OneInterface<IEnumMoniker> {
public:
    explicit ListedMonikers(std::vector<IMoniker*> monikers) : m_monikers(std::move(monikers)) {}
    ~ListedMonikers() {
        for (IMoniker* m : m_monikers) m->Release();
    }
    STDMETHODIMP Next(ULONG count, IMoniker** out, ULONG* fetched) override {
        // As with IEnumMoniker, fetched may be null only when a single moniker is asked for.
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        // Each moniker handed out gets its own AddRef, so the caller releases its copy while the
        // list keeps its reference until destruction; fewer than count answers S_FALSE.
        for (; n < count && m_next < m_monikers.size(); ++n) {
            out[n] = m_monikers[m_next++];
            out[n]->AddRef();
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // Clamps to the end, so skipping past the last moniker cannot overrun the vector.
        m_next = std::min(m_monikers.size(), m_next + static_cast<size_t>(count));
        return m_next < m_monikers.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker**) override { return E_NOTIMPL; }

private:
    std::vector<IMoniker*> m_monikers;
    size_t m_next = 0;
};

// The system's enumerator with the video input category cut to the simulated source, or to
// nothing when the simulation does not list it.
class SimulatedDevices final : public OneInterface<ICreateDevEnum> {
public:
    SimulatedDevices(ICreateDevEnum* system, bool keepSource) : m_system(system), m_keepSource(keepSource) {}
    ~SimulatedDevices() { m_system->Release(); }
    // Other categories, as well as failure or S_FALSE (no devices) from the system, pass through
    // unchanged. Video input monikers are drained one at a time; kept ones retain the reference
    // Next gave them, and the rest are released.
    STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD flags) override {
        if (!out) return E_POINTER;
        HRESULT hr = m_system->CreateClassEnumerator(category, out, flags);
        if (hr != S_OK || !IsEqualCLSID(category, CLSID_VideoInputDeviceCategory)) return hr;
        IEnumMoniker* all = *out;
        *out = nullptr;
        std::vector<IMoniker*> kept;
        for (IMoniker* m = nullptr; all->Next(1, &m, nullptr) == S_OK && m; m = nullptr) {
            if (m_keepSource && IsSimulatedSource(m)) kept.push_back(m);
            else m->Release();
        }
        all->Release();
        if (kept.empty()) return S_FALSE;  // as a system without a video input device
        *out = new (std::nothrow) ListedMonikers(std::move(kept));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    ICreateDevEnum* m_system;
    bool m_keepSource;
};

// The system enumerator is created before the variable is read. If it fails or the simulation is
// off, its result goes out as is; otherwise the wrapper takes over the system reference and
// releases it in its destructor.
HRESULT CreateProgramDeviceEnum(ICreateDevEnum** out) {
    ICreateDevEnum* system = nullptr;
    const HRESULT hr = CreateSystemDeviceEnum(&system);
    const SimulatedVideo simulated = SimulationVideoDevices();
    if (FAILED(hr) || simulated == SimulatedVideo::Off) {
        *out = system;
        return hr;
    }
    *out = new (std::nothrow) SimulatedDevices(system, simulated == SimulatedVideo::Source);
    if (*out) return S_OK;
    system->Release();
    return E_OUTOFMEMORY;
}

// A function-local static atomic is initialised on first use and makes each swap and load atomic.
std::atomic<CreateDeviceEnumFn>& Current() {
    static std::atomic<CreateDeviceEnumFn> current{CreateProgramDeviceEnum};
    return current;
}

}  // namespace

HRESULT CreateCaptureDeviceEnum(ICreateDevEnum** out) {
    // Clearing out before the factory runs leaves it null if the factory fails without writing.
    if (!out) return E_POINTER;
    *out = nullptr;
    return Current().load()(out);
}

// A null factory puts the default back for the lifetime of the scope.
ScopedCaptureDeviceEnum::ScopedCaptureDeviceEnum(CreateDeviceEnumFn create)
    : m_previous(Current().exchange(create ? create : CreateProgramDeviceEnum)) {}

ScopedCaptureDeviceEnum::~ScopedCaptureDeviceEnum() { Current().store(m_previous); }
