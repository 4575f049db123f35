// One video stream of the AVI reader: an output pin with the stream's VIDEOINFOHEADER media type.
// While the filter is paused or running, a thread of its own reads each frame through the
// IAsyncReader into a sample of the downstream allocator, stamps it with its place in the stream's
// time line (frame number x frame time, from the segment start) and delivers it; after the last
// frame it sends end of stream. Errors reach the graph as EC_ERRORABORT. IMediaSeeking answers
// the duration and takes a new start or stop position (in media time), flushing downstream.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <mutex>

#include "sim/AviStreamIndex.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimPin.h"

namespace dv::sim {

class AviReaderFilter;

// The media type of a video stream: MEDIATYPE_Video with a VIDEOINFOHEADER of the stream's bitmap
// header (and colour table) and frame time; the subtype from the compression and bit count.
// False when out of memory.
bool AviVideoMediaType(const AviVideoStream& stream, AM_MEDIA_TYPE* mt);

class AviReaderOutputPin final : public SimPinWith<IMediaSeeking> {
public:
    AviReaderOutputPin(AviReaderFilter* filter, const AviVideoStream& stream);
    ~AviReaderOutputPin();

    // IPin
    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
    // IMediaSeeking: media time only, rate 1
    STDMETHODIMP GetCapabilities(DWORD* caps) override;
    STDMETHODIMP CheckCapabilities(DWORD* caps) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    // Filter state changes (the filter's lock held).
    HRESULT Activate(IAsyncReader* reader);  // stopped -> paused: commits the allocator, starts sending
    void Deactivate();                       // -> stopped: ends the thread, decommits the allocator
    // The input is going away: the downstream connection goes first.
    void DropConnection();
    // A flush from upstream, passed to the connected peer.
    void FlushPeer(bool begin);

protected:
    HRESULT QueryPinInterface(REFIID iid, void** out) override;
    void DropConnectionLocked() override;

private:
    HRESULT TryConnect(IPin* receiver);
    HRESULT DecideAllocator(IMemInputPin* input);
    HRESULT StartThread();
    void EndThread();
    static DWORD WINAPI StreamThread(LPVOID self);
    void Stream();
    // One frame into a sample and downstream; S_FALSE when downstream wants no more.
    HRESULT SendFrame(const AviFrame& frame, bool first);
    void ReportError(HRESULT hr);
    LONGLONG Duration() const { return static_cast<LONGLONG>(m_stream.frameCount) * m_frameTime; }

    AviReaderFilter* m_filter;
    const AviVideoStream m_stream;  // its own copy: a new connection of the input parses anew
    const LONGLONG m_frameTime;
    SimPtr<IMemInputPin> m_input;
    SimPtr<IMemAllocator> m_allocator;
    // Set under the filter's lock before a thread starts and read by that thread only.
    SimPtr<IAsyncReader> m_reader;
    SimPtr<IMediaEventSink> m_events;
    // Written under the filter's lock while no thread sends, and under `m_positionLock`, which the
    // position queries take alone: downstream asks for them from the sending thread (at the end of
    // the stream) while a stop may hold the filter's lock and wait for that thread.
    LONGLONG m_start = 0;
    LONGLONG m_stop = 0;  // the stream's duration until a seek sets another
    mutable std::mutex m_positionLock;
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;  // set to end the thread
};

}  // namespace dv::sim
