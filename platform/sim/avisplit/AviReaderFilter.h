// The AVI reader filter: its input pin pulls the file through the upstream IAsyncReader (the File
// Source (Async.)), reads the index of the file when it is connected and then offers one output pin
// per video stream. From pause on, each connected output pin sends its frames from a thread of its
// own (AviReaderOutputPin); a stop ends them.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>
#include <memory>
#include <vector>

#include "sim/AviStreamIndex.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimFilterBase.h"
#include "sim/dshow/SimPin.h"

namespace dv::sim {

class AviReaderFilter;
class AviReaderOutputPin;

class AviReaderInputPin final : public SimPinBase {
public:
    explicit AviReaderInputPin(AviReaderFilter* filter);

    // IPin
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
    STDMETHODIMP EndOfStream() override { return S_OK; }  // pulled: the reader sends nothing
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    SimPinConnection& Connection() { return m_connection; }

protected:
    void DropConnectionLocked() override;

private:
    AviReaderFilter* m_filter;
};

// State changes and connections hold the filter's lock; the sending threads never take it.
class AviReaderFilter final : public SimFilterBase {
public:
    AviReaderFilter();
    ~AviReaderFilter();

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // The input pin's connection: reads the file's index and makes the output pins.
    HRESULT ConnectInput(IPin* connector, const AM_MEDIA_TYPE* mt);
    // Drops the output pins (their connections first) and the reader.
    void DisconnectInput();
    // A flush from upstream goes on to every connected output pin's peer.
    void FlushOutputs(bool begin);

protected:
    std::vector<SimPinBase*> Pins() override;

private:
    SimPtr<IAsyncReader> m_reader;
    AviStreamIndex m_index;
    std::unique_ptr<AviReaderInputPin> m_input;
    std::vector<std::unique_ptr<AviReaderOutputPin>> m_outputs;
    // Output pins of an earlier connection: kept until the filter goes, as callers may still hold them.
    std::vector<std::unique_ptr<AviReaderOutputPin>> m_retired;
};

}  // namespace dv::sim
