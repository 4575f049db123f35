// STANDIN: the File Writer of the build's Wine prefix: the platform's AVI multiplexer writes its file
// through an IStream on the writer's input pin (seeking back for its headers and index), which
// this Wine's own File Writer does not offer. Registered under the File Writer's class id in that
// prefix only, next to the AVI reader. The input pin takes a byte stream: samples are written at
// their start time (a byte offset), IStream writes at the stream's position; the file is made
// when the filter first pauses or is first written, emptied when a later run starts (the file
// ends where the stream ends), and closed when the filter goes (the multiplexer completes its
// file when it stops, after the writer may have stopped). End of stream tells the graph
// EC_COMPLETE.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>
#include <string>

#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimFilterBase.h"
#include "sim/dshow/SimPin.h"

namespace dv::sim {

class StreamFileWriter;

class StreamFileWriterPin final : public SimPinWith<IMemInputPin, IStream> {
public:
    explicit StreamFileWriterPin(StreamFileWriter* filter);

    // IPin
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** out) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* done) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }
    // IStream (ISequentialStream)
    STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override;
    STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override;
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override;
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override;
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

protected:
    HRESULT QueryPinInterface(REFIID iid, void** out) override;

private:
    StreamFileWriter* m_filter;
};

// The filter's lock guards the state, the file and its position.
class StreamFileWriter final : public SimFilterWith<IFileSinkFilter, IAMFilterMiscFlags> {
public:
    StreamFileWriter();
    ~StreamFileWriter();

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    // IBaseFilter
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;
    // IAMFilterMiscFlags: a renderer, so the graph waits for its end of stream
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // For the pin.
    bool HasFileName() const { return !m_path.empty(); }
    // The file, made on first use; INVALID_HANDLE_VALUE when it cannot be.
    HANDLE File();
    void NotifyComplete();

protected:
    HRESULT QueryFilterInterface(REFIID iid, void** out) override;
    std::vector<SimPinBase*> Pins() override { return {&m_pin}; }

private:
    std::wstring m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    StreamFileWriterPin m_pin{this};
};

}  // namespace dv::sim
