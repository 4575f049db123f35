// The two property pages of the simulated source, shown by a property frame: the device page
// (on the filter: frames sent, whether the chart moves, gain and exposure) and the format page (on a pin's stream
// configuration: output size and frame rate from the capability list).
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <strmif.h>

#include <atomic>

#include "sim/dshow/SimCom.h"

namespace dv::sim {

struct ISimCaptureControl;

class SimPropertyPage final : public IPropertyPage {
public:
    enum class Kind { Device, Format };
    explicit SimPropertyPage(Kind kind) : m_kind(kind) {}
    ~SimPropertyPage();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
    STDMETHODIMP Show(UINT cmd) override;
    STDMETHODIMP Move(LPCRECT rect) override;
    STDMETHODIMP IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    static INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
    void Fill();
    void ShowFramesSent();
    void MarkDirty();
    void FillControls();
    void ApplyControls();
    HRESULT ApplyFormat();

    SimServerUse m_use;
    std::atomic<ULONG> m_refs{0};
    Kind m_kind;
    SimPtr<IPropertyPageSite> m_site;
    SimPtr<ISimCaptureControl> m_device;
    SimPtr<IAMStreamConfig> m_config;
    SimPtr<IAMVideoProcAmp> m_procAmp;
    SimPtr<IAMCameraControl> m_cameraControl;
    HWND m_dlg = nullptr;
    HWND m_container = nullptr;  // the frame's window the page lives in
    bool m_dirty = false;
    bool m_filling = false;
};

}  // namespace dv::sim
