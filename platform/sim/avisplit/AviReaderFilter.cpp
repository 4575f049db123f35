#include "sim/avisplit/AviReaderFilter.h"

#include <uuids.h>

#include <climits>
#include <cstring>
#include <new>

#include "sim/avisplit/AviMediaTypeEnum.h"
#include "sim/avisplit/AviReaderIds.h"
#include "sim/avisplit/AviReaderOutputPin.h"
#include "sim/dshow/SimCaptureEnums.h"
#include "sim/dshow/SimCaptureFormats.h"
#include "view/ScopedCriticalSection.h"

namespace dv::sim {
namespace {

constexpr wchar_t kInputName[] = L"Input";

AM_MEDIA_TYPE AviStreamType() {
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Stream;
    mt.subtype = MEDIASUBTYPE_Avi;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 1;
    return mt;
}

}  // namespace

// ===================== Input pin =====================

STDMETHODIMP AviReaderInputPin::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin)) return SimHandOut(static_cast<IPin*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) AviReaderInputPin::AddRef() { return static_cast<IBaseFilter*>(m_filter)->AddRef(); }
STDMETHODIMP_(ULONG) AviReaderInputPin::Release() { return static_cast<IBaseFilter*>(m_filter)->Release(); }

STDMETHODIMP AviReaderInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt) return E_POINTER;
    return m_filter->ConnectInput(connector, mt);
}

STDMETHODIMP AviReaderInputPin::Disconnect() {
    ScopedCriticalSection lock(m_filter->Lock());
    if (m_filter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!IsConnected()) return S_FALSE;
    m_filter->DisconnectInput();
    return S_OK;
}

STDMETHODIMP AviReaderInputPin::ConnectedTo(IPin** out) { return m_connection.ConnectedTo(m_filter->Lock(), out); }

STDMETHODIMP AviReaderInputPin::ConnectionMediaType(AM_MEDIA_TYPE* out) {
    return m_connection.MediaType(m_filter->Lock(), out);
}

STDMETHODIMP AviReaderInputPin::QueryPinInfo(PIN_INFO* out) { return SimPinInfo(m_filter, PINDIR_INPUT, kInputName, out); }

STDMETHODIMP AviReaderInputPin::QueryDirection(PIN_DIRECTION* out) { return SimPinDirection(PINDIR_INPUT, out); }

STDMETHODIMP AviReaderInputPin::QueryId(LPWSTR* out) { return SimCopyText(kInputName, out); }

STDMETHODIMP AviReaderInputPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    return IsEqualGUID(mt->majortype, MEDIATYPE_Stream) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_Avi) ? S_OK : S_FALSE;
}

STDMETHODIMP AviReaderInputPin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    const AM_MEDIA_TYPE type = AviStreamType();
    AviMediaTypeEnum* e = AviMediaTypeEnum::Create(&type, 1);
    if (!e) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

STDMETHODIMP AviReaderInputPin::BeginFlush() {
    m_filter->FlushOutputs(true);
    return S_OK;
}

STDMETHODIMP AviReaderInputPin::EndFlush() {
    m_filter->FlushOutputs(false);
    return S_OK;
}

// ===================== Filter =====================

AviReaderFilter::AviReaderFilter() { m_input = std::make_unique<AviReaderInputPin>(this); }

AviReaderFilter::~AviReaderFilter() {
    for (auto& pin : m_outputs) pin->Deactivate();
    m_outputs.clear();
    m_retired.clear();
    m_input.reset();
    m_reader.Reset();
}

STDMETHODIMP AviReaderFilter::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IMediaFilter) ||
        IsEqualIID(iid, IID_IBaseFilter))
        return SimHandOut(static_cast<IBaseFilter*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP AviReaderFilter::GetClassID(CLSID* out) {
    if (!out) return E_POINTER;
    *out = kClsidAviReader;
    return S_OK;
}

HRESULT AviReaderFilter::ConnectInput(IPin* connector, const AM_MEDIA_TYPE* mt) {
    ScopedCriticalSection lock(m_lock);
    if (m_input->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (m_input->QueryAccept(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    SimPtr<IAsyncReader> reader;
    HRESULT hr = connector->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(reader.Out()));
    if (FAILED(hr)) return VFW_E_NO_TRANSPORT;
    LONGLONG total = 0, available = 0;
    hr = reader->Length(&total, &available);
    if (FAILED(hr)) return hr;
    if (total <= 0) return VFW_E_INVALID_FILE_FORMAT;
    const AviReadFn read = [&reader](uint64_t offset, uint32_t size, void* out) {
        if (size > LONG_MAX) return false;
        return reader->SyncRead(static_cast<LONGLONG>(offset), static_cast<LONG>(size), static_cast<BYTE*>(out)) == S_OK;
    };
    if (!m_index.Parse(read, static_cast<uint64_t>(total))) return VFW_E_INVALID_FILE_FORMAT;
    for (const AviVideoStream& stream : m_index.Streams()) {
        auto pin = std::unique_ptr<AviReaderOutputPin>(new (std::nothrow) AviReaderOutputPin(this, stream));
        if (!pin) {
            m_outputs.clear();
            return E_OUTOFMEMORY;
        }
        m_outputs.push_back(std::move(pin));
    }
    if (!m_input->Connection().Set(connector, *mt)) {
        m_outputs.clear();
        return E_OUTOFMEMORY;
    }
    m_reader = reader;
    return S_OK;
}

void AviReaderFilter::DisconnectInput() {
    ScopedCriticalSection lock(m_lock);
    for (auto& pin : m_outputs) {
        pin->DropConnection();
        m_retired.push_back(std::move(pin));
    }
    m_outputs.clear();
    m_reader.Reset();
    m_input->Connection().Clear();
}

void AviReaderFilter::FlushOutputs(bool begin) {
    ScopedCriticalSection lock(m_lock);
    for (auto& pin : m_outputs) pin->FlushPeer(begin);
}

STDMETHODIMP AviReaderFilter::Stop() {
    ScopedCriticalSection lock(m_lock);
    for (auto& pin : m_outputs) pin->Deactivate();
    m_state = State_Stopped;
    return S_OK;
}

// A parser sends from pause on: downstream filters take samples while paused.
STDMETHODIMP AviReaderFilter::Pause() {
    ScopedCriticalSection lock(m_lock);
    if (m_state == State_Stopped) {
        for (auto& pin : m_outputs) {
            const HRESULT hr = pin->Activate(m_reader.Get());
            if (FAILED(hr)) {
                for (auto& started : m_outputs) started->Deactivate();
                return hr;
            }
        }
    }
    m_state = State_Paused;
    return S_OK;
}

STDMETHODIMP AviReaderFilter::Run(REFERENCE_TIME) {
    ScopedCriticalSection lock(m_lock);
    if (m_state == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    m_state = State_Running;
    return S_OK;
}

STDMETHODIMP AviReaderFilter::EnumPins(IEnumPins** out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    std::vector<IPin*> pins{static_cast<IPin*>(m_input.get())};
    for (auto& pin : m_outputs) pins.push_back(static_cast<IPin*>(pin.get()));
    auto* e = new (std::nothrow) SimEnumPins(std::move(pins));
    if (!e) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumPins*>(e), reinterpret_cast<void**>(out));
}

STDMETHODIMP AviReaderFilter::FindPin(LPCWSTR id, IPin** out) {
    if (!id || !out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = nullptr;
    if (lstrcmpW(id, kInputName) == 0) return SimHandOut(static_cast<IPin*>(m_input.get()), reinterpret_cast<void**>(out));
    for (auto& pin : m_outputs)
        if (lstrcmpW(pin->Name(), id) == 0) return SimHandOut(static_cast<IPin*>(pin.get()), reinterpret_cast<void**>(out));
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP AviReaderFilter::QueryVendorInfo(LPWSTR* out) { return SimCopyText(L"Dravion simulation", out); }

}  // namespace dv::sim
