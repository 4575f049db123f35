/*
 * Makes one output pin per AVI video stream. AviVideoMediaType turns the stream's bitmap header
 * into a VIDEOINFOHEADER media type. Connect offers that type and settles an allocator, and
 * Activate starts a thread that reads each frame through the upstream IAsyncReader into a sample
 * and delivers it downstream. The pin's IMediaSeeking sets the start and stop times the thread
 * uses; a change while sending stops the thread, flushes downstream and starts it again. The
 * filter lock guards connection and seeking, m_positionLock guards the positions for the getters,
 * and the stop event tells the thread to end.
 */
#include "sim/avisplit/AviReaderOutputPin.h"

#include <amvideo.h>
#include <evcode.h>
#include <uuids.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "sim/avisplit/AviReaderFilter.h"
#include "sim/dshow/SimCaptureEnums.h"
#include "sim/dshow/SimCaptureFormats.h"
#include "view/ScopedCriticalSection.h"
#include "WideFormat.h"

namespace dv::sim {
namespace {

// At least this many samples are asked for, whatever downstream wants.
constexpr long kSampleBuffers = 3;
// Longest wait for the sending thread to end before its allocator is decommitted under it.
constexpr DWORD kThreadEndWaitMs = 5000;
// Covers absolute and relative seeking, current and stop position, and duration; rate changes are
// not among them.
constexpr DWORD kSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                               AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                               AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// Subtypes of the uncompressed bitmap headers; every other compression is its four-character code.
struct SubtypeRow {
    DWORD compression;
    WORD bitCount;
    const GUID* subtype;
};
// 16-bit BI_RGB maps to RGB555 and 16-bit BI_BITFIELDS to RGB565; 32 bits map to RGB32 either way.
const SubtypeRow kUncompressed[] = {
    {BI_RGB, 1, &MEDIASUBTYPE_RGB1},        {BI_RGB, 4, &MEDIASUBTYPE_RGB4},
    {BI_RGB, 8, &MEDIASUBTYPE_RGB8},        {BI_RGB, 16, &MEDIASUBTYPE_RGB555},
    {BI_RGB, 24, &MEDIASUBTYPE_RGB24},      {BI_RGB, 32, &MEDIASUBTYPE_RGB32},
    {BI_BITFIELDS, 16, &MEDIASUBTYPE_RGB565}, {BI_BITFIELDS, 32, &MEDIASUBTYPE_RGB32},
};

const SubtypeRow* UncompressedRow(const BITMAPINFOHEADER& h) {
    for (const SubtypeRow& row : kUncompressed)
        if (row.compression == h.biCompression && row.bitCount == h.biBitCount) return &row;
    return nullptr;
}

GUID FourCcSubtype(DWORD code) {
    GUID g = MEDIASUBTYPE_YUY2;  // the four-character-code family: only Data1 differs
    g.Data1 = code;
    return g;
}

DWORD ImageBytes(const BITMAPINFOHEADER& h) {
    if (h.biSizeImage) return h.biSizeImage;
    // Rows are padded to 4 bytes, and negative (top-down) sizes count by magnitude. Example: 641
    // pixels at 24 bits give (641 * 24 + 31) / 32 * 4 = 1924 bytes per row.
    const uint64_t stride = (static_cast<uint64_t>(h.biWidth < 0 ? -h.biWidth : h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const uint64_t bytes = stride * static_cast<uint64_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // A size beyond 32 bits gives 0, as biSizeImage cannot hold it.
    return bytes > UINT32_MAX ? 0 : static_cast<DWORD>(bytes);
}

bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    // Only the type GUIDs and the format bytes are compared; the sample-size and compression flags
    // are not.
    return IsEqualGUID(a.majortype, b.majortype) && IsEqualGUID(a.subtype, b.subtype) &&
           IsEqualGUID(a.formattype, b.formattype) && a.cbFormat == b.cbFormat &&
           (a.cbFormat == 0 || (a.pbFormat && b.pbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0));
}

}  // namespace

bool AviVideoMediaType(const AviVideoStream& stream, AM_MEDIA_TYPE* mt) {
    std::memset(mt, 0, sizeof(*mt));
    // The file's header and anything after it, such as a colour table, are placed at bmiHeader.
    // The block is never smaller than a VIDEOINFOHEADER, so a short header leaves zeros behind it.
    const size_t headerAt = offsetof(VIDEOINFOHEADER, bmiHeader);
    const size_t bytes = std::max(sizeof(VIDEOINFOHEADER), headerAt + stream.format.size());
    // The block goes into pbFormat, so the caller owns it and frees it with the media type.
    auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(bytes));
    if (!vih) return false;
    std::memset(vih, 0, bytes);
    std::memcpy(reinterpret_cast<BYTE*>(vih) + headerAt, stream.format.data(), stream.format.size());
    BITMAPINFOHEADER& h = vih->bmiHeader;
    // The header's own size stays within what the file gave (a colour table may follow it).
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > stream.format.size()) h.biSize = sizeof(BITMAPINFOHEADER);
    const SubtypeRow* row = UncompressedRow(h);
    // An uncompressed stream gets a computed size only when the file gave none, since ImageBytes
    // keeps a nonzero biSizeImage.
    if (row) h.biSizeImage = ImageBytes(h);
    vih->AvgTimePerFrame = stream.FrameTime();
    // Gives bits per second from frame times in 100-ns units. Example: 923520-byte frames every
    // 400000 units give 923520 * 8 * 10^7 / 400000 = 184704000. Anything above 32 bits is clamped
    // below.
    const uint64_t bitRate = static_cast<uint64_t>(h.biSizeImage) * 8 * 10000000 / vih->AvgTimePerFrame;
    vih->dwBitRate = bitRate > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(bitRate);
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = row ? *row->subtype : FourCcSubtype(h.biCompression);
    // Compressed frames vary in size, so they are not fixed-size and their sample size is 0.
    mt->bFixedSizeSamples = row != nullptr;
    mt->bTemporalCompression = FALSE;
    mt->lSampleSize = row ? h.biSizeImage : 0;
    mt->formattype = FORMAT_VideoInfo;
    mt->cbFormat = static_cast<ULONG>(bytes);
    mt->pbFormat = reinterpret_cast<BYTE*>(vih);
    return true;
}

AviReaderOutputPin::AviReaderOutputPin(AviReaderFilter* filter, const AviVideoStream& stream)
    : SimPinWith(filter, PINDIR_OUTPUT, nullptr), m_filter(filter), m_stream(stream), m_frameTime(stream.FrameTime()) {
    // For example, stream 1 is named "Stream 01".
    dv::FormatWide(m_name, L"Stream %02u", stream.streamNumber);
    // Positions start out as the whole stream.
    m_stop = Duration();
    // The event is manual reset: once set, it stays set until StartThread clears it, so every
    // check in the thread sees the stop.
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

AviReaderOutputPin::~AviReaderOutputPin() {
    // The thread ends before the input and allocator it uses are released.
    Deactivate();
    m_input.Reset();
    m_allocator.Reset();
    if (m_stopEvent) CloseHandle(m_stopEvent);
}

HRESULT AviReaderOutputPin::QueryPinInterface(REFIID iid, void** out) {
    // Seeking is served by the pin itself; any other interface asked here gives E_NOINTERFACE.
    if (IsEqualIID(iid, IID_IMediaSeeking)) return SimHandOut(static_cast<IMediaSeeking*>(this), out);
    return E_NOINTERFACE;
}

// --- Connection ---

STDMETHODIMP AviReaderOutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
    if (!receiver) return E_POINTER;
    // Holding the filter lock keeps state changes and input connections out while this runs.
    ScopedCriticalSection lock(m_filter->Lock());
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    if (m_filter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    AM_MEDIA_TYPE offered;
    if (!AviVideoMediaType(m_stream, &offered)) return E_OUTOFMEMORY;
    HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
    // The caller's type, which may be partial, must fit the offered one; the receiver then sees
    // the full offered type.
    if (SimTypeFits(mt, offered)) hr = receiver->ReceiveConnection(this, &offered);
    if (FAILED(hr)) {
        SimClearMediaType(&offered);
        return hr;
    }
    SimPtr<IMemInputPin> input;
    hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(input.Out()));
    // A receiver without IMemInputPin fails the connection.
    if (SUCCEEDED(hr)) hr = DecideAllocator(input.Get());
    if (SUCCEEDED(hr) && !m_connection.Set(receiver, offered)) hr = E_OUTOFMEMORY;
    SimClearMediaType(&offered);
    if (FAILED(hr)) {
        // Undoes the receiver's side of the accepted connection and drops any allocator already
        // chosen.
        receiver->Disconnect();
        m_allocator.Reset();
        return hr;
    }
    // Set last: Activate treats a null input as an unconnected pin.
    m_input = input;
    return S_OK;
}

HRESULT AviReaderOutputPin::DecideAllocator(IMemInputPin* input) {
    LONG largest = 0;
    // Buffers must hold the largest frame. Sizes are capped at LONG_MAX because the allocator
    // counts in LONG.
    for (const AviFrame& f : m_stream.frames) largest = std::max(largest, static_cast<LONG>(std::min<uint32_t>(f.size, LONG_MAX)));
    ALLOCATOR_PROPERTIES wanted = {};
    input->GetAllocatorRequirements(&wanted);  // optional
    wanted.cBuffers = std::max(wanted.cBuffers, kSampleBuffers);
    // At least 1 byte, so a stream of empty frames still gets buffers.
    wanted.cbBuffer = std::max(wanted.cbBuffer, std::max(largest, 1L));
    if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    SimPtr<IMemAllocator> allocator;
    // Downstream's allocator is used if it gives buffers at least as large as asked; otherwise a
    // standard memory allocator is made with the same properties. FALSE tells downstream the
    // samples are not read-only.
    if (SUCCEEDED(input->GetAllocator(allocator.Out())) && SUCCEEDED(allocator->SetProperties(&wanted, &actual)) &&
        actual.cbBuffer >= wanted.cbBuffer && SUCCEEDED(input->NotifyAllocator(allocator.Get(), FALSE))) {
        m_allocator = allocator;
        return S_OK;
    }
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                  reinterpret_cast<void**>(allocator.Out()));
    if (SUCCEEDED(hr)) hr = allocator->SetProperties(&wanted, &actual);
    // An allocator whose buffers are smaller than the largest frame is refused.
    if (SUCCEEDED(hr) && actual.cbBuffer < wanted.cbBuffer) hr = VFW_E_SIZENOTSET;
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator.Get(), FALSE);
    if (FAILED(hr)) return hr;
    m_allocator = allocator;
    return S_OK;
}

void AviReaderOutputPin::DropConnectionLocked() {
    m_connection.Clear();
    m_input.Reset();
    m_allocator.Reset();
}

void AviReaderOutputPin::DropConnection() {
    if (!IsConnected()) return;
    SimPtr<IPin> peer = m_connection.peer;
    // The peer is held by a local reference because Disconnect clears the connection; the peer
    // lets go first.
    peer->Disconnect();
    Disconnect();
}

void AviReaderOutputPin::FlushPeer(bool begin) {
    if (!IsConnected()) return;
    if (begin) m_connection.peer->BeginFlush();
    else m_connection.peer->EndFlush();
}

STDMETHODIMP AviReaderOutputPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    // Only the exact offered type, format bytes included, is accepted.
    if (!mt) return E_POINTER;
    AM_MEDIA_TYPE offered;
    if (!AviVideoMediaType(m_stream, &offered)) return E_OUTOFMEMORY;
    const bool same = SameType(*mt, offered);
    SimClearMediaType(&offered);
    return same ? S_OK : S_FALSE;
}

STDMETHODIMP AviReaderOutputPin::EnumMediaTypes(IEnumMediaTypes** out) {
    if (!out) return E_POINTER;
    AM_MEDIA_TYPE offered;
    if (!AviVideoMediaType(m_stream, &offered)) return E_OUTOFMEMORY;
    SimEnumMediaTypes* e = SimEnumMediaTypes::Create(&offered, 1);
    SimClearMediaType(&offered);
    if (!e) return E_OUTOFMEMORY;
    return SimHandOut(static_cast<IEnumMediaTypes*>(e), reinterpret_cast<void**>(out));
}

// --- Sending ---

HRESULT AviReaderOutputPin::Activate(IAsyncReader* reader) {
    if (!m_input) return S_OK;  // an unconnected pin sends nothing
    m_reader = SimPtr<IAsyncReader>(reader);
    // The sink is used by ReportError when the thread fails.
    m_events = m_filter->EventSink();
    return StartThread();
}

void AviReaderOutputPin::Deactivate() {
    EndThread();
    // The buffers are released once the thread has ended; StartThread commits them again.
    if (m_allocator) m_allocator->Decommit();
    m_reader.Reset();
    m_events.Reset();
}

HRESULT AviReaderOutputPin::StartThread() {
    // A running thread is kept, so a repeated activation never starts a second one.
    if (m_thread) return S_OK;
    const HRESULT hr = m_allocator->Commit();
    if (FAILED(hr)) return hr;
    // Clears the stop left by the last EndThread or SetPositions, which would otherwise end the
    // new thread at once.
    ResetEvent(m_stopEvent);
    m_thread = CreateThread(nullptr, 0, StreamThread, this, 0, nullptr);
    return m_thread ? S_OK : E_OUTOFMEMORY;
}

void AviReaderOutputPin::EndThread() {
    if (!m_thread) return;
    SetEvent(m_stopEvent);
    // A thread blocked in GetBuffer waits on the allocator, not on the event. After 5 s the
    // decommit makes GetBuffer fail, and the thread, finding the stop event set, returns without
    // reporting an error.
    if (WaitForSingleObject(m_thread, kThreadEndWaitMs) != WAIT_OBJECT_0 && m_allocator) {
        m_allocator->Decommit();  // a thread waiting for a sample gives up
        WaitForSingleObject(m_thread, INFINITE);
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
}

DWORD WINAPI AviReaderOutputPin::StreamThread(LPVOID self) {
    static_cast<AviReaderOutputPin*>(self)->Stream();
    return 0;
}

void AviReaderOutputPin::Stream() {
    // Example: with a frame time of 400000 and a start of 1000000, frames 0 and 1 end at 400000
    // and 800000 and are skipped, while frame 2 ends at 1200000 and is kept. The search then steps
    // back to the nearest key frame at or before it.
    const std::vector<AviFrame>& frames = m_stream.frames;
    // From the frame that is shown at the start position; back to the key frame it needs.
    size_t i = 0;
    while (i < frames.size() && (static_cast<LONGLONG>(frames[i].number) + 1) * m_frameTime <= m_start) ++i;
    while (i > 0 && i < frames.size() && !frames[i].key) --i;
    // The segment carries the start and stop positions, and each sample's time is measured from
    // the start.
    m_connection.peer->NewSegment(m_start, m_stop, 1.0);
    for (bool first = true; i < frames.size(); ++i, first = false) {
        // Checked before each frame, so a stop or seek ends the sending between samples.
        if (WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0) return;
        // Sending ends at the first frame that begins at or after the stop position, and end of
        // stream still follows.
        if (static_cast<LONGLONG>(frames[i].number) * m_frameTime >= m_stop) break;
        const HRESULT hr = SendFrame(frames[i], first);
        if (hr == S_FALSE) break;  // downstream takes no more: it still gets its end of stream
        if (FAILED(hr)) {
            // A failure caused by a stop, such as GetBuffer after a decommit, is not reported.
            if (WaitForSingleObject(m_stopEvent, 0) != WAIT_OBJECT_0) ReportError(hr);
            return;
        }
    }
    // A stopped thread sends no end of stream, so a seek's restart is not preceded by one.
    if (WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0) return;
    m_connection.peer->EndOfStream();
}

HRESULT AviReaderOutputPin::SendFrame(const AviFrame& frame, bool first) {
    IMediaSample* raw = nullptr;
    // Blocks until one of the allocator's buffers is free.
    HRESULT hr = m_allocator->GetBuffer(&raw, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    // The wrapper takes over the reference GetBuffer returned.
    SimPtr<IMediaSample> sample(raw, false);
    if (frame.size > static_cast<uint32_t>(sample->GetSize())) return VFW_E_BUFFER_OVERFLOW;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    hr = m_reader->SyncRead(static_cast<LONGLONG>(frame.offset), static_cast<LONG>(frame.size), data);
    // S_FALSE from SyncRead means fewer bytes came than asked: the file is shorter than its index
    // says.
    if (hr != S_OK) return FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);  // the file ends early
    sample->SetActualDataLength(static_cast<LONG>(frame.size));
    // Example: frame 2 of a stream with a frame time of 400000, sent from a start of 1000000, runs
    // from -200000 to 200000 and so is marked preroll below.
    REFERENCE_TIME begin = static_cast<LONGLONG>(frame.number) * m_frameTime - m_start;
    REFERENCE_TIME end = begin + m_frameTime;
    sample->SetTime(&begin, &end);
    // Media times count frames: frame 2 covers 2 to 3.
    LONGLONG mediaBegin = frame.number, mediaEnd = frame.number + 1LL;
    sample->SetMediaTime(&mediaBegin, &mediaEnd);
    sample->SetSyncPoint(frame.key ? TRUE : FALSE);
    sample->SetPreroll(begin < 0 ? TRUE : FALSE);
    // Only the first sample after the thread starts is marked as a discontinuity.
    sample->SetDiscontinuity(first ? TRUE : FALSE);
    return m_input->Receive(sample.Get());
}

void AviReaderOutputPin::ReportError(HRESULT hr) {
    if (m_events) m_events->Notify(EC_ERRORABORT, static_cast<LONG_PTR>(hr), 0);
}

// --- IMediaSeeking ---

STDMETHODIMP AviReaderOutputPin::GetCapabilities(DWORD* caps) {
    if (!caps) return E_POINTER;
    *caps = kSeekingCaps;
    return S_OK;
}

STDMETHODIMP AviReaderOutputPin::CheckCapabilities(DWORD* caps) {
    if (!caps) return E_POINTER;
    const DWORD asked = *caps;
    *caps &= kSeekingCaps;
    if (*caps == asked) return S_OK;
    // If every bit asked is supported the result is S_OK, if only some are it is S_FALSE, and if
    // none are it is E_FAIL. In each case caps keeps only the supported bits.
    return *caps ? S_FALSE : E_FAIL;
}

STDMETHODIMP AviReaderOutputPin::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

STDMETHODIMP AviReaderOutputPin::QueryPreferredFormat(GUID* format) { return GetTimeFormat(format); }

STDMETHODIMP AviReaderOutputPin::GetTimeFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP AviReaderOutputPin::IsUsingTimeFormat(const GUID* format) { return IsFormatSupported(format); }

STDMETHODIMP AviReaderOutputPin::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    // TIME_FORMAT_NONE is accepted too, but it changes nothing: positions stay in media time.
    return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) || IsEqualGUID(*format, TIME_FORMAT_NONE) ? S_OK
                                                                                                   : E_INVALIDARG;
}

STDMETHODIMP AviReaderOutputPin::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    *duration = Duration();
    return S_OK;
}

STDMETHODIMP AviReaderOutputPin::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    const std::lock_guard<std::mutex> hold(m_positionLock);
    *stop = m_stop;
    return S_OK;
}

// Reports the start position of the current run, not how far the sending has got.
STDMETHODIMP AviReaderOutputPin::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    const std::lock_guard<std::mutex> hold(m_positionLock);
    *current = m_start;
    return S_OK;
}

STDMETHODIMP AviReaderOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                   const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    // A null format means the current one, media time, so the conversion is a plain copy.
    const bool targetOk = !targetFormat || IsEqualGUID(*targetFormat, TIME_FORMAT_MEDIA_TIME);
    const bool sourceOk = !sourceFormat || IsEqualGUID(*sourceFormat, TIME_FORMAT_MEDIA_TIME);
    if (!targetOk || !sourceOk) return E_INVALIDARG;
    *target = source;
    return S_OK;
}

// A new start or stop position. While the pin sends, downstream is flushed and the sending starts
// again from the (new) start.
STDMETHODIMP AviReaderOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    ScopedCriticalSection lock(m_filter->Lock());
    LONGLONG start = m_start, end = m_stop;
    const DWORD startHow = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A pointer is needed only for a side that actually moves.
    if ((startHow != AM_SEEKING_NoPositioning && !current) || (stopHow != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    if (startHow == AM_SEEKING_AbsolutePositioning) start = *current;
    else if (startHow == AM_SEEKING_RelativePositioning) start += *current;
    // An incremental stop is measured from the new start. Example: an absolute start of 2000000
    // with an incremental stop of 1000000 gives a stop of 3000000.
    if (stopHow == AM_SEEKING_AbsolutePositioning) end = *stop;
    else if (stopHow == AM_SEEKING_RelativePositioning) end += *stop;
    else if (stopHow == AM_SEEKING_IncrementalPositioning) end = start + *stop;
    // A stop beyond the stream is pulled back to its duration; a start past the resulting stop is
    // refused.
    end = std::min(end, Duration());
    if (start < 0 || start > end) return E_INVALIDARG;
    const bool sending = m_thread != nullptr;
    if (sending) {
        SetEvent(m_stopEvent);  // before the flush: the thread then sends no end of stream
        m_connection.peer->BeginFlush();
        // The flush lets a thread blocked in Receive return, so this wait can end; EndFlush then
        // comes only after the thread is gone.
        EndThread();
        m_connection.peer->EndFlush();
    }
    {
        // The getters read the positions under this lock alone, without the filter lock.
        const std::lock_guard<std::mutex> hold(m_positionLock);
        m_start = start;
        m_stop = end;
    }
    if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = m_start;
    if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = m_stop;
    // A pin that was not sending only records the positions; the next Pause starts from them.
    return sending ? StartThread() : S_OK;
}

STDMETHODIMP AviReaderOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
    const std::lock_guard<std::mutex> hold(m_positionLock);
    if (current) *current = m_start;
    if (stop) *stop = m_stop;
    return S_OK;
}

STDMETHODIMP AviReaderOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    // The whole stream is always reported as available.
    if (earliest) *earliest = 0;
    if (latest) *latest = Duration();
    return S_OK;
}

// Only normal speed is accepted; sample times are never scaled.
STDMETHODIMP AviReaderOutputPin::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }

STDMETHODIMP AviReaderOutputPin::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

STDMETHODIMP AviReaderOutputPin::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}

}  // namespace dv::sim
