/*
 * Implements a pull-mode AVI parser. The input pin accepts a Stream/Avi byte stream, and
 * ConnectInput reads the file's index through the upstream IAsyncReader and makes one output pin
 * per video stream found. Output pins therefore exist only while the input is connected. Pause
 * hands the reader to each output pin to start its sending thread, Stop ends those threads, and
 * DisconnectInput retires the pins instead of destroying them. Connections, flushes and state
 * changes run under the filter's critical section.
 */
#include "sim/avisplit/AviReaderFilter.h"

#include <uuids.h>

#include <climits>
#include <cstring>
#include <new>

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
    // The stream is described as bytes: fixed-size samples of one byte each.
    mt.lSampleSize = 1;
    return mt;
}

}  // namespace

// ===================== Input pin =====================

AviReaderInputPin::AviReaderInputPin(AviReaderFilter* filter)
    : SimPinBase(filter, PINDIR_INPUT, kInputName), m_filter(filter) {}

STDMETHODIMP AviReaderInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt) return E_POINTER;
    return m_filter->ConnectInput(connector, mt);
}

// Runs through DisconnectInput, which takes the filter lock itself.
void AviReaderInputPin::DropConnectionLocked() { m_filter->DisconnectInput(); }

STDMETHODIMP AviReaderInputPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    // Only the major type and subtype decide; the format block is not examined.
    return IsEqualGUID(mt->majortype, MEDIATYPE_Stream) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_Avi) ? S_OK : S_FALSE;
}

STDMETHODIMP AviReaderInputPin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    const AM_MEDIA_TYPE type = AviStreamType();
    SimEnumMediaTypes* e = SimEnumMediaTypes::Create(&type, 1);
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

AviReaderFilter::AviReaderFilter() : SimFilterBase(kClsidAviReader) { m_input = std::make_unique<AviReaderInputPin>(this); }

AviReaderFilter::~AviReaderFilter() {
    // Sending threads end before the pins and the reader they use are released.
    for (auto& pin : m_outputs) pin->Deactivate();
    m_outputs.clear();
    m_retired.clear();
    m_input.reset();
    m_reader.Reset();
}

HRESULT AviReaderFilter::ConnectInput(IPin* connector, const AM_MEDIA_TYPE* mt) {
    ScopedCriticalSection lock(m_lock);
    if (m_input->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (m_input->QueryAccept(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    SimPtr<IAsyncReader> reader;
    // Only a peer that serves IAsyncReader can feed the pull-mode parse.
    HRESULT hr = connector->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(reader.Out()));
    if (FAILED(hr)) return VFW_E_NO_TRANSPORT;
    LONGLONG total = 0, available = 0;
    hr = reader->Length(&total, &available);
    if (FAILED(hr)) return hr;
    if (total <= 0) return VFW_E_INVALID_FILE_FORMAT;
    // The lambda holds the reader by reference, so it is valid only inside this call, where Parse
    // uses it. SyncRead takes a LONG length, hence the refusal above LONG_MAX. A short read
    // (S_FALSE) counts as a failure.
    const AviReadFn read = [&reader](uint64_t offset, uint32_t size, void* out) {
        if (size > LONG_MAX) return false;
        return reader->SyncRead(static_cast<LONGLONG>(offset), static_cast<LONG>(size), static_cast<BYTE*>(out)) == S_OK;
    };
    if (!m_index.Parse(read, static_cast<uint64_t>(total))) return VFW_E_INVALID_FILE_FORMAT;
    for (const AviVideoStream& stream : m_index.Streams()) {
        auto pin = std::unique_ptr<AviReaderOutputPin>(new (std::nothrow) AviReaderOutputPin(this, stream));
        if (!pin) {
            // Pins already made for earlier streams are dropped as well, so a failed connection
            // leaves no outputs.
            m_outputs.clear();
            return E_OUTOFMEMORY;
        }
        m_outputs.push_back(std::move(pin));
    }
    if (!m_input->Connection().Set(connector, *mt)) {
        m_outputs.clear();
        return E_OUTOFMEMORY;
    }
    // The reader is kept only once every step has succeeded, so a failure leaves none behind.
    m_reader = reader;
    return S_OK;
}

void AviReaderFilter::DisconnectInput() {
    ScopedCriticalSection lock(m_lock);
    for (auto& pin : m_outputs) {
        // The pin's downstream connection goes first; the pin then moves to the retired list
        // rather than being destroyed.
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
    // Each Deactivate waits for its thread. The threads never take this lock, so the wait does not
    // depend on them getting it.
    for (auto& pin : m_outputs) pin->Deactivate();
    m_state = State_Stopped;
    return S_OK;
}

// A parser sends from pause on: downstream filters take samples while paused.
STDMETHODIMP AviReaderFilter::Pause() {
    ScopedCriticalSection lock(m_lock);
    // Only a start from stopped activates pins; pausing while already paused or running leaves the
    // threads as they are.
    if (m_state == State_Stopped) {
        for (auto& pin : m_outputs) {
            const HRESULT hr = pin->Activate(m_reader.Get());
            // On failure every pin is deactivated, including those not yet started, and m_state
            // keeps its old value.
            if (FAILED(hr)) {
                for (auto& started : m_outputs) started->Deactivate();
                return hr;
            }
        }
    }
    m_state = State_Paused;
    return S_OK;
}

std::vector<SimPinBase*> AviReaderFilter::Pins() {
    // The input pin comes first, followed by the outputs in stream order.
    std::vector<SimPinBase*> pins{m_input.get()};
    for (auto& pin : m_outputs) pins.push_back(pin.get());
    return pins;
}

}  // namespace dv::sim
