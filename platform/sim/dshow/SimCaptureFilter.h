// The simulated video capture filter: a live source with a capture pin (and, when asked for, a
// preview pin) that streams the moving chart at the pin's frame time. Pins answer their category
// (IKsPropertySet), their formats (IAMStreamConfig) and open a format page; the filter opens a
// device page. Each connected pin streams from a thread of its own while the filter runs.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <atomic>
#include <memory>
#include <vector>

#include "sim/dshow/SimChart.h"
#include "sim/dshow/SimCom.h"
#include "sim/dshow/SimCaptureFormats.h"
#include "sim/dshow/SimFilterBase.h"
#include "sim/dshow/SimPictureControls.h"
#include "sim/dshow/SimPin.h"

namespace dv::sim {

// IKsPropertySet answers for a property set or id the pin does not have.
constexpr HRESULT kPropSetUnsupported = HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
constexpr HRESULT kPropIdUnsupported = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// What the device page reads and sets on the filter it shows.
// {f5b0deca-5608-4f5f-8901-fba635811dff}
constexpr IID kIidSimCaptureControl = {0xf5b0deca, 0x5608, 0x4f5f, {0x89, 0x01, 0xfb, 0xa6, 0x35, 0x81, 0x1d, 0xff}};
struct ISimCaptureControl : IUnknown {
    virtual ULONG STDMETHODCALLTYPE FramesSent() = 0;  // by every pin since the filter was made
    virtual LONG STDMETHODCALLTYPE StreamingThreads() = 0;  // pins' streaming threads alive now
    virtual ULONG STDMETHODCALLTYPE StreamEndsMissed() = 0;  // thread ends a state change gave up waiting for
    virtual BOOL STDMETHODCALLTYPE IsMoving() = 0;     // whether the chart's square moves
    virtual void STDMETHODCALLTYPE SetMoving(BOOL on) = 0;
};

class SimCaptureFilter;

class SimCapturePin final : public SimPinWith<IAMStreamConfig, IKsPropertySet, ISpecifyPropertyPages> {
public:
    SimCapturePin(SimCaptureFilter* filter, const wchar_t* name, const GUID& category);
    ~SimCapturePin();

    // IPin
    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** out) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;
    // IKsPropertySet: the pin category
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return kPropIdUnsupported; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;
    // ISpecifyPropertyPages: the format page
    STDMETHODIMP GetPages(CAUUID* pages) override;

    // Filter state changes (the filter's lock held; the streaming thread never takes it).
    HRESULT Activate();      // stopped -> paused: commits the allocator
    HRESULT StartStreaming();  // paused -> running: a thread told to stop ends first
    void StopStreaming();      // running -> paused: tells the thread to stop, without waiting
    void Deactivate();         // -> stopped: decommits the allocator, ends the thread (bounded wait)

protected:
    HRESULT QueryPinInterface(REFIID iid, void** out) override;
    void DropConnectionLocked() override { ClearConnection(); }

private:
    HRESULT TryConnect(IPin* receiver, const SimVideoFormat& format);
    HRESULT DecideAllocator(IMemInputPin* input, const SimVideoFormat& format);
    void ClearConnection();
    std::vector<SimVideoFormat> OfferedFormats() const;
    // Tells the thread to stop and waits for it (bounded); false when it still runs (then kept).
    bool EndThread();
    static DWORD WINAPI StreamThread(LPVOID self);
    void Stream();      // counted in the filter's streaming threads while it runs
    void StreamBody();

    SimCaptureFilter* m_filter;
    GUID m_category;
    SimVideoFormat m_format;         // what SetFormat chose (the capability list's first at start)
    bool m_formatSet = false;        // SetFormat was called: only that format is offered
    SimPtr<IMemInputPin> m_input;
    SimPtr<IMemAllocator> m_allocator;
    SimVideoFormat m_connected;      // format of the connection, read by the streaming thread
    HANDLE m_thread = nullptr;
    HANDLE m_stop = nullptr;         // set to end the streaming thread
    SimChart m_chart;
    uint32_t m_frame = 0;
};

// Its clock has a lock of its own (SimFilterBase), so streaming threads never wait on the filter's.
class SimCaptureFilter final
    : public SimFilterWith<ISpecifyPropertyPages, IAMFilterMiscFlags, ISimCaptureControl> {
public:
    SimCaptureFilter();
    ~SimCaptureFilter();

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD ms, FILTER_STATE* out) override;
    // ISpecifyPropertyPages: the device page
    STDMETHODIMP GetPages(CAUUID* pages) override;
    // IAMFilterMiscFlags
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }
    // ISimCaptureControl
    ULONG STDMETHODCALLTYPE FramesSent() override { return m_framesSent.load(); }
    LONG STDMETHODCALLTYPE StreamingThreads() override { return m_streamingThreads.load(); }
    ULONG STDMETHODCALLTYPE StreamEndsMissed() override { return m_streamEndsMissed.load(); }
    BOOL STDMETHODCALLTYPE IsMoving() override { return m_moving.load() ? TRUE : FALSE; }
    void STDMETHODCALLTYPE SetMoving(BOOL on) override { m_moving.store(on != 0); }

    // For the pins.
    bool Moving() const { return m_moving.load(); }
    int Brightness() const { return m_controls.Brightness(); }
    void CountFrame() { ++m_framesSent; }
    void CountStreamingThread(LONG change) { m_streamingThreads += change; }
    void CountStreamEndMissed() { ++m_streamEndsMissed; }

protected:
    HRESULT QueryFilterInterface(REFIID iid, void** out) override;
    HRESULT StartRunning() override;
    std::vector<SimPinBase*> Pins() override;

private:
    bool m_refuseRun = false;
    bool m_runRefused = false;  // a run was refused: the state is an error until a stop
    std::vector<std::unique_ptr<SimCapturePin>> m_pins;
    std::atomic<ULONG> m_framesSent{0};
    std::atomic<LONG> m_streamingThreads{0};
    std::atomic<ULONG> m_streamEndsMissed{0};
    std::atomic<bool> m_moving{true};
    SimPictureControls m_controls;
    SimProcAmpPart m_procAmp{static_cast<IBaseFilter*>(this), &m_controls};
    SimCameraControlPart m_cameraControl{static_cast<IBaseFilter*>(this), &m_controls};
};

}  // namespace dv::sim
