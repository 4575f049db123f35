// The memory allocator the simulated source gives its pins when the downstream pin offers none:
// a fixed set of samples in one block; a sample goes back to the free list when its last
// reference is released.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>
#include <memory>
#include <vector>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

class SimAllocator;

// A view onto one slot of its allocator's block. It owns no memory and is only reset and reused,
// never deleted by its own Release.
class SimSample final : public IMediaSample {
public:
    // data is the slot start just past the prefix; size is the allocator's cbBuffer.
    SimSample(SimAllocator* owner, BYTE* data, LONG size) : m_owner(owner), m_data(data), m_size(size) {}
    void Reset();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    // The count starts at 0, and GetBuffer raises it to 1 when it lends the sample.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    // IMediaSample
    STDMETHODIMP GetPointer(BYTE** out) override;
    STDMETHODIMP_(LONG) GetSize() override { return m_size; }
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    STDMETHODIMP IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL on) override { m_sync = on != 0; return S_OK; }
    STDMETHODIMP IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL on) override { m_preroll = on != 0; return S_OK; }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return m_length; }
    STDMETHODIMP SetActualDataLength(LONG n) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** out) override;
    // Any type is accepted and ignored; GetMediaType always answers S_FALSE.
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL on) override { m_discontinuity = on != 0; return S_OK; }
    // Media times are never stored: getting them always fails and setting them is refused.
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

private:
    // Not a reference. The allocator stays alive because GetBuffer adds one reference for each
    // lent sample.
    SimAllocator* m_owner;
    BYTE* m_data;
    LONG m_size;
    std::atomic<ULONG> m_refs{0};
    // Bytes of valid data, from 0 to m_size.
    LONG m_length = 0;
    REFERENCE_TIME m_start = 0, m_end = 0;
    // m_timed records whether SetTime got a start; the other flags back the matching Is/Set pairs.
    bool m_timed = false, m_sync = false, m_preroll = false, m_discontinuity = false;
};

// A fixed pool of equal samples in one block, lent from a free list until decommitted.
class SimAllocator final : public IMemAllocator {
public:
    SimAllocator();
    ~SimAllocator();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    // IMemAllocator
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* out) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** out, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

private:
    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    CRITICAL_SECTION m_lock;
    HANDLE m_changed;  // set when a sample comes back or the allocator is decommitted
    // All zero until SetProperties; while cBuffers is 0, Commit refuses with VFW_E_SIZENOTSET.
    ALLOCATOR_PROPERTIES m_props = {};
    bool m_committed = false;
    // Samples lent and not yet returned. SetProperties refuses while this is above 0.
    int m_outstanding = 0;
    // The backing block. Every sample's data pointer points into it, so it is reassigned only when
    // m_samples is empty.
    std::vector<BYTE> m_memory;
    // Owns every sample, whether it is free or lent.
    std::vector<std::unique_ptr<SimSample>> m_samples;
    // Non-owning pointers into m_samples. They are taken from and returned to the back, so the
    // sample returned last is lent first.
    std::vector<SimSample*> m_free;
};

}  // namespace dv::sim
