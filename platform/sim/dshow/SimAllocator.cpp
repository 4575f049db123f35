/*
 * Lends a fixed pool of media samples cut from one memory block. SetProperties records the wanted
 * count, size, prefix and alignment and drops any old samples. Commit lays out the block and fills
 * the free list. GetBuffer pops a free sample, waiting on an event while the list is empty, until
 * the allocator is decommitted. A sample's last Release calls ReleaseBuffer, which pushes the
 * sample back, signals the event and drops the allocator reference that GetBuffer took. The lists,
 * counters and properties are guarded by m_lock; the reference counts are atomic instead.
 */
#include "sim/dshow/SimAllocator.h"

#include <vfwmsgs.h>

#include "view/ScopedCriticalSection.h"

namespace dv::sim {
namespace {

// How long one wait for a free sample lasts before the state is looked at again.
constexpr DWORD kFreeSampleWaitMs = 200;

}  // namespace

// --- Sample ---

void SimSample::Reset() {
    m_length = 0;
    // Times are left as they were, but with m_timed false GetTime reports them unset until the
    // next SetTime with a start.
    m_timed = m_sync = m_preroll = m_discontinuity = false;
}

STDMETHODIMP SimSample::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMediaSample))
        return SimHandOut(static_cast<IMediaSample*>(this), out);
    return E_NOINTERFACE;
}

// Reaching zero does not free anything: the sample belongs to its allocator's m_samples and is
// reused from the free list.
STDMETHODIMP_(ULONG) SimSample::Release() {
    const ULONG n = --m_refs;
    if (n == 0) m_owner->ReleaseBuffer(this);  // back to the free list, never deleted here
    return n;
}

STDMETHODIMP SimSample::GetPointer(BYTE** out) {
    if (!out) return E_POINTER;
    *out = m_data;
    return S_OK;
}

STDMETHODIMP SimSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start || !end) return E_POINTER;
    // Fails unless SetTime was given a non-null start since the sample was last handed out.
    if (!m_timed) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = m_start;
    *end = m_end;
    return S_OK;
}

STDMETHODIMP SimSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    m_timed = start != nullptr;
    if (start) m_start = *start;
    // With a start but no end, the end is one unit later: start 1000 gives end 1001.
    m_end = end ? *end : m_start + 1;
    return S_OK;
}

STDMETHODIMP SimSample::SetActualDataLength(LONG n) {
    // Accepts 0 up to the buffer size: a 100-byte sample takes 100 but refuses 101.
    if (n < 0 || n > m_size) return VFW_E_BUFFER_OVERFLOW;
    m_length = n;
    return S_OK;
}

STDMETHODIMP SimSample::GetMediaType(AM_MEDIA_TYPE** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;  // the type never changes between samples
}

// --- Allocator ---

SimAllocator::SimAllocator() {
    InitializeCriticalSection(&m_lock);
    // Auto-reset and initially unset: each SetEvent releases one waiting GetBuffer, and the event
    // then clears itself.
    m_changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

SimAllocator::~SimAllocator() {
    // CreateEventW can fail and return null, so the handle is closed only when it exists.
    if (m_changed) CloseHandle(m_changed);
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP SimAllocator::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMemAllocator))
        return SimHandOut(static_cast<IMemAllocator*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SimAllocator::Release() {
    const ULONG n = --m_refs;
    // Every lent sample holds a reference on the allocator, so this runs only after all samples
    // are back, and the unique_ptrs in m_samples then free samples that nobody uses.
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP SimAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    // Changing the layout while committed or while samples are lent would free samples that are
    // still in use, so both cases are refused.
    if (m_committed) return VFW_E_ALREADY_COMMITTED;
    if (m_outstanding > 0) return VFW_E_BUFFERS_OUTSTANDING;
    // Zero buffers or zero size, or a negative prefix, are refused; an alignment of 0 or less
    // becomes 1 just below.
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0) return E_INVALIDARG;
    m_props = *request;
    if (m_props.cbAlign <= 0) m_props.cbAlign = 1;
    m_free.clear();  // the next commit makes the samples of the new size
    // After this, m_samples is empty, so the next Commit rebuilds the block at the new size.
    m_samples.clear();
    *actual = m_props;
    return S_OK;
}

STDMETHODIMP SimAllocator::GetProperties(ALLOCATOR_PROPERTIES* out) {
    if (!out) return E_POINTER;
    ScopedCriticalSection lock(m_lock);
    *out = m_props;
    return S_OK;
}

STDMETHODIMP SimAllocator::Commit() {
    ScopedCriticalSection lock(m_lock);
    // A second Commit is a no-op.
    if (m_committed) return S_OK;
    if (m_props.cBuffers <= 0) return VFW_E_SIZENOTSET;
    if (m_samples.empty()) {  // the block is made once; samples still out keep it
        // Each slot holds prefix plus buffer, rounded up to the alignment: cbBuffer 1000, prefix
        // 0, cbAlign 16 gives (1000+15)/16*16 = 1008.
        const size_t stride = (static_cast<size_t>(m_props.cbBuffer) + m_props.cbPrefix + m_props.cbAlign - 1) /
                              m_props.cbAlign * m_props.cbAlign;
        // The extra cbAlign bytes leave room to move base forward to an aligned address.
        m_memory.assign(stride * m_props.cBuffers + m_props.cbAlign, 0);
        BYTE* base = m_memory.data();
        const uintptr_t misalign = reinterpret_cast<uintptr_t>(base) % m_props.cbAlign;
        // For example, with cbAlign 16 and an address that is 4 past a multiple of 16, base moves
        // forward 12 bytes.
        if (misalign) base += m_props.cbAlign - misalign;
        for (long i = 0; i < m_props.cBuffers; ++i) {
            // Each sample's data starts after its prefix, so GetPointer returns the byte just past
            // the prefix.
            m_samples.push_back(std::make_unique<SimSample>(this, base + stride * i + m_props.cbPrefix, m_props.cbBuffer));
            m_free.push_back(m_samples.back().get());
        }
    }
    m_committed = true;
    return S_OK;
}

STDMETHODIMP SimAllocator::Decommit() {
    ScopedCriticalSection lock(m_lock);
    // The samples and the block are kept, and the next Commit reuses them.
    m_committed = false;
    SetEvent(m_changed);  // a waiting GetBuffer gives up
    return S_OK;
}

// The time and flag arguments are ignored. The call blocks until a sample is free or the allocator
// is decommitted.
STDMETHODIMP SimAllocator::GetBuffer(IMediaSample** out, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (;;) {
        {
            ScopedCriticalSection lock(m_lock);
            // Checked on every pass, so a Decommit made while this call waits ends it here.
            if (!m_committed) return VFW_E_NOT_COMMITTED;
            if (!m_free.empty()) {
                SimSample* s = m_free.back();
                m_free.pop_back();
                ++m_outstanding;
                // Clears the length and flags left by the sample's previous user.
                s->Reset();
                // Takes the sample's count from 0 to 1; its last Release brings it back through
                // ReleaseBuffer.
                s->AddRef();
                AddRef();  // the allocator outlives every sample it lent
                *out = s;
                return S_OK;
            }
        }
        // The lock is released before the wait so that ReleaseBuffer and Decommit can take it. The
        // timeout makes the loop check again even if another waiter took the wake.
        WaitForSingleObject(m_changed, kFreeSampleWaitMs);
    }
}

STDMETHODIMP SimAllocator::ReleaseBuffer(IMediaSample* sample) {
    {
        ScopedCriticalSection lock(m_lock);
        // The sample goes back even after Decommit, so the next Commit finds every sample free.
        m_free.push_back(static_cast<SimSample*>(sample));
        --m_outstanding;
        SetEvent(m_changed);
    }
    // Called outside the lock because it may delete the allocator, and the lock lives inside the
    // allocator.
    Release();
    return S_OK;
}

}  // namespace dv::sim
