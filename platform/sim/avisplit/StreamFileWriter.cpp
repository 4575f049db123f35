/*
 * Writes a byte stream into the file named through IFileSinkFilter, taken either as media samples
 * or as IStream calls on the one input pin. Receive seeks to each sample's start time, read as a
 * byte offset, and then calls the pin's own Write, so both paths share one file position under the
 * filter's lock. The file is opened lazily by File() with CREATE_ALWAYS, and a later stop-to-pause
 * step cuts it back to zero length. End of stream becomes EC_COMPLETE only while the filter is not
 * stopped; the handle closes when the name changes or the filter is destroyed.
 */
#include "sim/avisplit/StreamFileWriter.h"

#include <evcode.h>
#include <uuids.h>

#include <cstring>
#include <new>

#include "sim/dshow/SimCaptureEnums.h"
#include "sim/dshow/SimCaptureFormats.h"
#include "view/ScopedCriticalSection.h"

namespace dv::sim {
namespace {

constexpr wchar_t kPinName[] = L"in";

// True only when WriteFile succeeds and every byte went out; a short write counts as failure,
// though *written still reports the bytes put.
bool WriteAll(HANDLE file, const void* data, ULONG size, ULONG* written) {
    DWORD put = 0;
    const BOOL ok = WriteFile(file, data, size, &put, nullptr);
    if (written) *written = put;
    return ok && put == size;
}

}  // namespace

// ===================== Input pin =====================

StreamFileWriterPin::StreamFileWriterPin(StreamFileWriter* filter)
    : SimPinWith(filter, PINDIR_INPUT, kPinName), m_filter(filter) {}

HRESULT StreamFileWriterPin::QueryPinInterface(REFIID iid, void** out) {
    if (IsEqualIID(iid, IID_IMemInputPin)) return SimHandOut(static_cast<IMemInputPin*>(this), out);
    if (IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream))
        return SimHandOut(static_cast<IStream*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP StreamFileWriterPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt) return E_POINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    // Connections are refused while paused or running; the type check then follows QueryAccept, so
    // before a file name is set any major type connects.
    if (m_filter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (QueryAccept(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    return m_connection.Set(connector, *mt) ? S_OK : E_OUTOFMEMORY;
}

// A byte stream once a file is named (before, anything, as the platform's writer takes).
STDMETHODIMP StreamFileWriterPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    // Example: with no name set, a MEDIATYPE_Video type gets S_OK; once a name is set, only
    // MEDIATYPE_Stream gets S_OK and anything else S_FALSE.
    return !m_filter->HasFileName() || IsEqualGUID(mt->majortype, MEDIATYPE_Stream) ? S_OK : S_FALSE;
}

STDMETHODIMP StreamFileWriterPin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    // The enumerator lists no types, so the upstream pin must propose its own.
    SimEnumMediaTypes* e = SimEnumMediaTypes::Create(nullptr, 0);
    if (!e) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

STDMETHODIMP StreamFileWriterPin::EndOfStream() {
    m_filter->NotifyComplete();
    return S_OK;
}

STDMETHODIMP StreamFileWriterPin::GetAllocator(IMemAllocator** out) {
    if (!out) return E_POINTER;
    // Each call makes a new memory allocator; NotifyAllocator accepts whatever allocator the
    // upstream pin settles on.
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(out));
}

// A sample of the byte stream goes to the file at its start time, which counts bytes.
STDMETHODIMP StreamFileWriterPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    // Samples arriving while stopped are refused rather than written.
    if (m_filter->State() == State_Stopped) return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME start = 0, stop = 0;
    // A sample with no time is written at the current position, right after the last write or
    // seek; one with start 1024 lands at byte offset 1024.
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        LARGE_INTEGER at;
        at.QuadPart = start;
        hr = Seek(at, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr)) return hr;
    }
    return Write(data, static_cast<ULONG>(sample->GetActualDataLength()), nullptr);
}

STDMETHODIMP StreamFileWriterPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* done) {
    if (!samples || !done) return E_POINTER;
    HRESULT hr = S_OK;
    // *done counts samples written; the loop stops at the first result other than S_OK, so S_FALSE
    // also ends it and that sample is not counted.
    for (*done = 0; *done < count; ++*done) {
        hr = Receive(samples[*done]);
        if (hr != S_OK) break;
    }
    return hr;
}

// --- IStream ---

STDMETHODIMP StreamFileWriterPin::Read(void* data, ULONG size, ULONG* read) {
    if (!data) return STG_E_INVALIDPOINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    const HANDLE file = m_filter->File();
    if (file == INVALID_HANDLE_VALUE) return STG_E_ACCESSDENIED;
    DWORD got = 0;
    const BOOL ok = ReadFile(file, data, size, &got, nullptr);
    if (read) *read = got;
    // S_FALSE marks a short read, such as one that runs past the file's end.
    return ok ? (got == size ? S_OK : S_FALSE) : STG_E_READFAULT;
}

STDMETHODIMP StreamFileWriterPin::Write(const void* data, ULONG size, ULONG* written) {
    // A null buffer is allowed only for a zero-byte write.
    if (!data && size) return STG_E_INVALIDPOINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    const HANDLE file = m_filter->File();
    if (file == INVALID_HANDLE_VALUE) return STG_E_ACCESSDENIED;
    return WriteAll(file, data, size, written) ? S_OK : STG_E_WRITEFAULT;
}

STDMETHODIMP StreamFileWriterPin::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    // Origins above STREAM_SEEK_END are rejected before the lock; the static assert lets the
    // origin pass straight to SetFilePointerEx.
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    ScopedCriticalSection lock(m_filter->Lock());
    const HANDLE file = m_filter->File();
    if (file == INVALID_HANDLE_VALUE) return STG_E_ACCESSDENIED;
    static_assert(STREAM_SEEK_SET == FILE_BEGIN && STREAM_SEEK_CUR == FILE_CURRENT && STREAM_SEEK_END == FILE_END);
    LARGE_INTEGER now;
    if (!SetFilePointerEx(file, move, &now, origin)) return STG_E_SEEKERROR;
    if (position) position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
    return S_OK;
}

STDMETHODIMP StreamFileWriterPin::SetSize(ULARGE_INTEGER size) {
    ScopedCriticalSection lock(m_filter->Lock());
    const HANDLE file = m_filter->File();
    if (file == INVALID_HANDLE_VALUE) return STG_E_ACCESSDENIED;
    LARGE_INTEGER here = {}, to;
    to.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    // Saves the position, moves to the new size, cuts the file there and returns to the saved
    // position; any failed step reports STG_E_MEDIUMFULL. Example: at 500 with size 300, the file
    // ends at 300 and the position stays 500.
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT) || !SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(file) || !SetFilePointerEx(file, here, nullptr, FILE_BEGIN))
        return STG_E_MEDIUMFULL;
    return S_OK;
}

STDMETHODIMP StreamFileWriterPin::Stat(STATSTG* stat, DWORD) {
    if (!stat) return STG_E_INVALIDPOINTER;
    ScopedCriticalSection lock(m_filter->Lock());
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    const HANDLE file = m_filter->File();
    LARGE_INTEGER size = {};
    // Only the type and size are filled; with no file or a failed size query, cbSize stays zero
    // and the call still succeeds.
    if (file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size)) stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    return S_OK;
}

// ===================== Filter =====================

StreamFileWriter::StreamFileWriter() : SimFilterWith(CLSID_FileWriter) {}

StreamFileWriter::~StreamFileWriter() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

HRESULT StreamFileWriter::QueryFilterInterface(REFIID iid, void** out) {
    if (IsEqualIID(iid, IID_IFileSinkFilter)) return SimHandOut(static_cast<IFileSinkFilter*>(this), out);
    if (IsEqualIID(iid, IID_IAMFilterMiscFlags)) return SimHandOut(static_cast<IAMFilterMiscFlags*>(this), out);
    return E_NOINTERFACE;
}

HANDLE StreamFileWriter::File() {
    // The file is created only once a name is set; CREATE_ALWAYS empties an existing file of that
    // name, and a failed open is tried again on the next call.
    if (m_file == INVALID_HANDLE_VALUE && !m_path.empty())
        m_file = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_file;
}

void StreamFileWriter::NotifyComplete() {
    SimPtr<IMediaEventSink> sink;
    {
        ScopedCriticalSection lock(m_lock);
        // The sink is taken under the lock but notified after it is released; nothing is sent once
        // the filter has stopped.
        if (m_state == State_Stopped) return;
        sink = EventSink();
    }
    if (sink) sink->Notify(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

STDMETHODIMP StreamFileWriter::Stop() {
    ScopedCriticalSection lock(m_lock);
    // Stop leaves the file open, so IStream writes arriving after the stop still reach it.
    m_state = State_Stopped;
    return S_OK;
}

STDMETHODIMP StreamFileWriter::Pause() {
    ScopedCriticalSection lock(m_lock);
    // Only the step from stopped opens or empties the file; pausing from running just changes the
    // state, and with no name set the pause succeeds without a file.
    if (m_state == State_Stopped && !m_path.empty()) {
        // True when a handle is open from a previous run or from a stream call made while stopped.
        const bool earlierRun = m_file != INVALID_HANDLE_VALUE;
        if (File() == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
        // A new run writes a new stream: nothing of an earlier, longer one stays past its end.
        if (earlierRun && !(SetFilePointerEx(m_file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) && SetEndOfFile(m_file)))
            return HRESULT_FROM_WIN32(GetLastError());
    }
    m_state = State_Paused;
    return S_OK;
}

STDMETHODIMP StreamFileWriter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) {
    if (!name) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    // A new name closes the old file, so the next File() call opens the new path.
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    m_path = name;
    return S_OK;
}

STDMETHODIMP StreamFileWriter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) {
    if (!name) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *name = nullptr;
    if (mt) std::memset(mt, 0, sizeof(*mt));
    // With no name, the call succeeds with *name null and mt zeroed.
    if (m_path.empty()) return S_OK;
    if (mt) mt->majortype = MEDIATYPE_Stream;
    return SimCopyText(m_path.c_str(), name);
}

}  // namespace dv::sim
