/*
 * Implements the IPropertyPage that a property frame drives: SetPageSite, SetObjects with the
 * object to edit, GetPageInfo, Activate to create the dialog, Show and Move, then Apply and
 * Deactivate. Kind decides which dialog resource is created and which interfaces SetObjects asks
 * for. The device page works through ISimCaptureControl and the gain and exposure controls; the
 * format page works through IAMStreamConfig. Fill copies the current values into the dialog with
 * m_filling set. User edits then mark the page dirty through the site, and Apply writes the dialog
 * back only while it is dirty. While active, the page also subclasses its container so a PSN_APPLY
 * there reaches Apply.
 */
#include "sim/dshow/SimPropertyPage.h"

#include <commctrl.h>
#include <prsht.h>
#include <uuids.h>

#include <cwchar>

#include "sim/dshow/SimCaptureFilter.h"
#include "sim/dshow/SimCaptureFormats.h"
#include "sim/dshow/SimCaptureIds.h"
#include "sim/dshow/SimCaptureResource.h"
#include "WideFormat.h"

namespace dv::sim {
namespace {

// This timer id is checked in DialogProc's WM_TIMER and killed on WM_DESTROY.
constexpr UINT_PTR kFramesTimer = 1;
// The same id must be passed to SetWindowSubclass and RemoveWindowSubclass, or the removal will
// not find this watch.
constexpr UINT_PTR kApplySubclass = 0x5343;  // id of the page's watch on its container
// Five refreshes a second of the frames-sent count on the device page.
constexpr UINT kFramesTimerMs = 200;
constexpr SIZE kPageSize = {330, 180};  // pixels, as the frame lays out its tab

// The title is allocated with CoTaskMemAlloc because the receiver of pszTitle frees it with
// CoTaskMemFree; the byte count includes the terminator.
HRESULT CopyTitle(const wchar_t* text, LPOLESTR* out) {
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    memcpy(*out, text, bytes);
    return S_OK;
}

// Any subtype other than RGB24 is labelled YUY2, and a 640 by 480 RGB24 type reads "640 x 480
// RGB24". pbFormat is read as a VIDEOINFOHEADER, so the type must carry that format block.
void FormatEntry(const AM_MEDIA_TYPE& mt, wchar_t* text, size_t cap) {
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    const wchar_t* kind = IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB24) ? L"RGB24" : L"YUY2";
    dv::FormatWide(text, cap, L"%ld x %ld %s", vih->bmiHeader.biWidth, vih->bmiHeader.biHeight, kind);
}

}  // namespace

SimPropertyPage::~SimPropertyPage() {
    // A page released while still active removes its container subclass and destroys its dialog,
    // so neither can call back into a deleted object.
    if (m_dlg) Deactivate();
}

STDMETHODIMP SimPropertyPage::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage))
        return SimHandOut(static_cast<IPropertyPage*>(this), out);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SimPropertyPage::Release() {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

STDMETHODIMP SimPropertyPage::SetPageSite(IPropertyPageSite* site) {
    m_site = SimPtr<IPropertyPageSite>(site);
    return S_OK;
}

STDMETHODIMP SimPropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    // All four interface pointers are dropped first, so a count of zero leaves the page with
    // nothing to edit; only objects[0] is ever used.
    m_device.Reset();
    m_config.Reset();
    m_procAmp.Reset();
    m_cameraControl.Reset();
    if (count == 0) return S_OK;
    if (!objects || !objects[0]) return E_POINTER;
    if (m_kind == Kind::Device) {
        // A missing gain or exposure interface leaves that pointer null and its field untouched;
        // only the ISimCaptureControl query decides the result.
        objects[0]->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(m_procAmp.Out()));
        objects[0]->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(m_cameraControl.Out()));
        return objects[0]->QueryInterface(kIidSimCaptureControl, reinterpret_cast<void**>(m_device.Out()));
    }
    return objects[0]->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(m_config.Out()));
}

STDMETHODIMP SimPropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    info->cb = sizeof(PROPPAGEINFO);
    info->size = kPageSize;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return CopyTitle(m_kind == Kind::Device ? kSimDevicePageTitle : kSimFormatPageTitle, &info->pszTitle);
}

STDMETHODIMP SimPropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    if (m_dlg) return E_UNEXPECTED;
    const int id = m_kind == Kind::Device ? IDD_SIM_DEVICE_PAGE : IDD_SIM_FORMAT_PAGE;
    // this is passed as the WM_INITDIALOG parameter, where DialogProc stores it for all later
    // messages.
    m_dlg = CreateDialogParamW(SimModule(), MAKEINTRESOURCEW(id), parent, DialogProc, reinterpret_cast<LPARAM>(this));
    if (!m_dlg) return E_FAIL;
    // Some frames (Wine's) pass the sheet's PSN_APPLY to the page's container without calling
    // Apply: the page applies on that notification itself. Apply is idempotent, so a frame that
    // does call it is not disturbed.
    m_container = parent;
    SetWindowSubclass(parent, ContainerProc, kApplySubclass, reinterpret_cast<DWORD_PTR>(this));
    Move(rect);
    // Fill runs only after m_dlg is set, since it writes into the dialog and, on the device page,
    // starts the frames timer on it.
    Fill();
    return S_OK;
}

LRESULT CALLBACK SimPropertyPage::ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    // Only PSN_APPLY is acted on. Every message, that one included, still goes on to the
    // container's own handling through DefSubclassProc.
    if (msg == WM_NOTIFY && lp && reinterpret_cast<const NMHDR*>(lp)->code == static_cast<UINT>(PSN_APPLY))
        reinterpret_cast<SimPropertyPage*>(self)->Apply();
    return DefSubclassProc(hwnd, msg, wp, lp);
}

STDMETHODIMP SimPropertyPage::Deactivate() {
    if (!m_dlg) return E_UNEXPECTED;
    // The subclass is removed before the dialog is destroyed, so a later PSN_APPLY cannot reach a
    // page that has no dialog.
    if (m_container) RemoveWindowSubclass(m_container, ContainerProc, kApplySubclass);
    m_container = nullptr;
    DestroyWindow(m_dlg);
    m_dlg = nullptr;
    return S_OK;
}

STDMETHODIMP SimPropertyPage::Show(UINT cmd) {
    if (!m_dlg) return E_UNEXPECTED;
    ShowWindow(m_dlg, cmd);
    return S_OK;
}

STDMETHODIMP SimPropertyPage::Move(LPCRECT rect) {
    if (!m_dlg || !rect) return E_UNEXPECTED;
    MoveWindow(m_dlg, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

void SimPropertyPage::Fill() {
    // With m_filling set, MarkDirty ignores the EN_CHANGE notifications that SetDlgItemInt raises
    // here, so opening the page does not mark it dirty.
    m_filling = true;
    if (m_kind == Kind::Device && m_device) {
        CheckDlgButton(m_dlg, IDC_SIM_MOVING, m_device->IsMoving() ? BST_CHECKED : BST_UNCHECKED);
        ShowFramesSent();
        FillControls();
        SetTimer(m_dlg, kFramesTimer, kFramesTimerMs, nullptr);
    }
    if (m_kind == Kind::Format && m_config) {
        AM_MEDIA_TYPE* current = nullptr;
        // A failed GetFormat leaves current null, and then no list entry is selected.
        m_config->GetFormat(&current);
        const auto* now = current ? reinterpret_cast<const VIDEOINFOHEADER*>(current->pbFormat) : nullptr;
        int count = 0, size = 0;
        m_config->GetNumberOfCapabilities(&count, &size);
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps;
            if (m_config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
            wchar_t text[64];
            FormatEntry(*mt, text, 64);
            SendDlgItemMessageW(m_dlg, IDC_SIM_FORMATS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            // The entry that matches the current subtype, width and height becomes the selection;
            // the frame rate plays no part in the match.
            if (now && IsEqualGUID(mt->subtype, current->subtype) && vih->bmiHeader.biWidth == now->bmiHeader.biWidth &&
                vih->bmiHeader.biHeight == now->bmiHeader.biHeight)
                SendDlgItemMessageW(m_dlg, IDC_SIM_FORMATS, LB_SETCURSEL, i, 0);
            SimFreeMediaType(mt);
        }
        // Without a current rate, 333,333 (100-ns units) is used. The division rounds to nearest:
        // 333,333 gives (10,000,000 + 166,666) / 333,333 = 30, and 666,667 gives 15.
        const REFERENCE_TIME frameTime = now && now->AvgTimePerFrame > 0 ? now->AvgTimePerFrame : 333333;
        SetDlgItemInt(m_dlg, IDC_SIM_FPS, static_cast<UINT>((10000000 + frameTime / 2) / frameTime), FALSE);
        SimFreeMediaType(current);
    }
    m_filling = false;
}

void SimPropertyPage::ShowFramesSent() {
    // Both the timer and Fill call this, so the count keeps moving while the page is open.
    if (m_device) SetDlgItemInt(m_dlg, IDC_SIM_FRAMES, m_device->FramesSent(), FALSE);
}

void SimPropertyPage::FillControls() {
    long value = 0, flags = 0;
    if (m_procAmp && m_procAmp->Get(VideoProcAmp_Gain, &value, &flags) == S_OK)
        SetDlgItemInt(m_dlg, IDC_SIM_GAIN, static_cast<UINT>(value), FALSE);
    // Gain is shown unsigned and exposure signed (the TRUE), since the simulated exposure runs
    // from -13 to -1.
    if (m_cameraControl && m_cameraControl->Get(CameraControl_Exposure, &value, &flags) == S_OK)
        SetDlgItemInt(m_dlg, IDC_SIM_EXPOSURE, static_cast<UINT>(value), TRUE);
}

// A value outside its control's range is refused by the control and stays as it was.
void SimPropertyPage::ApplyControls() {
    BOOL ok = FALSE;
    // A non-numeric field sets ok to false, and that control is not touched.
    const long gain = static_cast<long>(GetDlgItemInt(m_dlg, IDC_SIM_GAIN, &ok, FALSE));
    if (ok && m_procAmp) m_procAmp->Set(VideoProcAmp_Gain, gain, VideoProcAmp_Flags_Manual);
    // The cast to int turns the unsigned result back into the signed number typed, e.g. -5.
    const long exposure = static_cast<long>(static_cast<int>(GetDlgItemInt(m_dlg, IDC_SIM_EXPOSURE, &ok, TRUE)));
    if (ok && m_cameraControl) m_cameraControl->Set(CameraControl_Exposure, exposure, CameraControl_Flags_Manual);
    // The refill shows what the controls kept, so a refused value visibly returns to the old one.
    FillControls();
}

void SimPropertyPage::MarkDirty() {
    if (m_filling) return;
    m_dirty = true;
    // The site is told, so the frame learns that the page has changes.
    if (m_site) m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

STDMETHODIMP SimPropertyPage::Apply() {
    // Because m_dirty is cleared after a successful apply, a second call, as from both PSN_APPLY
    // and the frame, does nothing.
    if (!m_dirty) return S_OK;
    if (m_kind == Kind::Device && m_device && m_dlg) {
        m_device->SetMoving(IsDlgButtonChecked(m_dlg, IDC_SIM_MOVING) == BST_CHECKED);
        ApplyControls();
    }
    if (m_kind == Kind::Format) {
        const HRESULT hr = ApplyFormat();
        // A failed format leaves m_dirty set, so the same selection can be applied again.
        if (FAILED(hr)) return hr;
    }
    m_dirty = false;
    return S_OK;
}

HRESULT SimPropertyPage::ApplyFormat() {
    if (!m_config || !m_dlg) return E_UNEXPECTED;
    const int index = static_cast<int>(SendDlgItemMessageW(m_dlg, IDC_SIM_FORMATS, LB_GETCURSEL, 0, 0));
    // No selection is not an error: nothing changes, and Apply goes on to clear the dirty flag.
    if (index < 0) return S_OK;
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // The capability's own media type is the base, so only its AvgTimePerFrame can change below.
    if (m_config->GetStreamCaps(index, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK) return E_FAIL;
    BOOL ok = FALSE;
    const UINT fps = GetDlgItemInt(m_dlg, IDC_SIM_FPS, &ok, FALSE);
    if (ok && fps > 0) {
        // The typed rate becomes an interval clamped to the capability. For example, 60 fps gives
        // 166,666, which a MinFrameInterval of 333,333 raises to 333,333, that is 30 fps. A zero
        // or non-numeric rate keeps the capability's own interval.
        REFERENCE_TIME t = 10000000 / static_cast<REFERENCE_TIME>(fps);
        if (t < caps.MinFrameInterval) t = caps.MinFrameInterval;
        if (t > caps.MaxFrameInterval) t = caps.MaxFrameInterval;
        reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame = t;
    }
    const HRESULT hr = m_config->SetFormat(mt);
    // The type is freed whatever SetFormat returned.
    SimFreeMediaType(mt);
    return hr;
}

INT_PTR CALLBACK SimPropertyPage::DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // DWLP_USER holds the page pointer from Activate.
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        return TRUE;
    }
    auto* self = reinterpret_cast<SimPropertyPage*>(GetWindowLongPtrW(dlg, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no pointer and get FALSE.
    if (!self) return FALSE;
    switch (msg) {
    case WM_TIMER:
        if (wp == kFramesTimer) self->ShowFramesSent();
        return TRUE;
    case WM_COMMAND: {
        const WORD id = LOWORD(wp), code = HIWORD(wp);
        // Only notifications caused by a user change mark the page dirty; focus and other
        // notifications are ignored.
        if ((id == IDC_SIM_MOVING && code == BN_CLICKED) || (id == IDC_SIM_FORMATS && code == LBN_SELCHANGE) ||
            ((id == IDC_SIM_FPS || id == IDC_SIM_GAIN || id == IDC_SIM_EXPOSURE) && code == EN_CHANGE))
            self->MarkDirty();
        return TRUE;
    }
    case WM_DESTROY:
        // The timer belongs to the dialog, so it is killed as the dialog goes, on either kind of
        // page.
        KillTimer(dlg, kFramesTimer);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace dv::sim
