/*
 * Gives each camera feature part its camera record, the T2 adapter, layout helpers and the routing
 * of its slider rows. A trackbar move reaches OnHScroll, which writes the position into the row's
 * edit box. The resulting EN_CHANGE goes through OnCommand to OnTripletEditChange, which stores
 * the number in the record word, moves the trackbar and applies the value to the camera. m_bReady
 * gates both steps, so filling the controls during start-up changes neither the record nor the
 * camera.
 */
#include "settings/PartsBaseDlg.h"

#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"

// The part uses camera 1 when the application's current camera is 1, and camera 0 for any other
// value.
CPartsBaseDlg::CPartsBaseDlg(UINT templateId, CWnd* host)
    : CDialog(templateId, host), m_nCamera(theApp.m_nCurCamera == 1 ? 1 : 0), m_bReady(0) {
    m_bOwnEnterEscape = true;  // Enter in a part's edit box must not close the host
}

CCameraUnit& CPartsBaseDlg::Camera() const { return theApp.m_Camera[m_nCamera]; }

CTavrelU3T2Base* CPartsBaseDlg::T2() const {
    CCameraUnit& camera = Camera();
    return camera.IsT2Present() ? camera.m_pT2Camera : nullptr;
}

bool CPartsBaseDlg::IsT2ExposureCamera() const { return IsT2TypeCode(Camera().m_Type); }

void CPartsBaseDlg::HideExposureText() {
    if (!IsT2ExposureCamera()) HideAndShrinkBy(IDC_PARTS_EXPOSURE_TIME);
}

// Only the height shrinks, by the control's height: a 300-pixel part with a 20-pixel control
// becomes 280. The other controls are not moved.
void CPartsBaseDlg::HideAndShrinkBy(int id) {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return;
    RECT control = {}, window = {};
    ::GetWindowRect(item, &control);
    ::GetWindowRect(m_hWnd, &window);
    ::ShowWindow(item, SW_HIDE);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left,
                   (window.bottom - window.top) - (control.bottom - control.top),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPartsBaseDlg::EnableItems(const int* ids, int count, BOOL enable) {
    for (int i = 0; i < count; ++i)
        if (HWND item = ::GetDlgItem(m_hWnd, ids[i])) ::EnableWindow(item, enable);
}

// The minimum is set without a redraw and the maximum with one. A spin that already has a buddy
// keeps it.
int CPartsBaseDlg::InitSliderSpin(int sliderId, int editId, int spinId, int min, int max, int pos, int tickPos) {
    if (HWND slider = ::GetDlgItem(m_hWnd, sliderId)) {
        ::SendMessageW(slider, TBM_SETRANGEMIN, FALSE, min);
        ::SendMessageW(slider, TBM_SETRANGEMAX, TRUE, max);
        ::SendMessageW(slider, TBM_SETTIC, 0, tickPos);
        MoveSliderThumb(slider, min, max, pos);
        if (::SendMessageW(slider, TBM_GETPAGESIZE, 0, 0) > kPartsSliderMaxPage)
            ::SendMessageW(slider, TBM_SETPAGESIZE, 0, kPartsSliderMaxPage);
    }
    if (HWND spin = ::GetDlgItem(m_hWnd, spinId)) {
        ::SendMessageW(spin, UDM_SETRANGE32, (WPARAM)min, max);
        if (!::SendMessageW(spin, UDM_GETBUDDY, 0, 0))
            ::SendMessageW(spin, UDM_SETBUDDY, (WPARAM)::GetDlgItem(m_hWnd, editId), 0);
        ::SendMessageW(spin, UDM_SETPOS32, 0, pos);
    }
    ::SetDlgItemInt(m_hWnd, editId, (UINT)pos, TRUE);
    return 1;
}

// The first position is max when pos equals min, and min otherwise. For range 0..100 with pos 0,
// the thumb goes to 100, then 0.
void MoveSliderThumb(HWND slider, int min, int max, int pos) {
    ::SendMessageW(slider, TBM_SETPOS, FALSE, pos == min ? max : min);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, pos);
}

int CPartsBaseDlg::SetSliderPos(int, int sliderId, int pos) {
    ::SendDlgItemMessageW(m_hWnd, sliderId, TBM_SETPOS, TRUE, pos);
    return 1;
}

void CPartsBaseDlg::AddTriplet(const SliderTriplet& triplet) { m_triplets.push_back(triplet); }

// When ids repeat, the first triplet registered wins.
const CPartsBaseDlg::SliderTriplet* CPartsBaseDlg::TripletOfEdit(int editId) const {
    for (const SliderTriplet& t : m_triplets)
        if (t.editId == editId) return &t;
    return nullptr;
}

const CPartsBaseDlg::SliderTriplet* CPartsBaseDlg::TripletOfSlider(int sliderId) const {
    for (const SliderTriplet& t : m_triplets)
        if (t.sliderId == sliderId) return &t;
    return nullptr;
}

void CPartsBaseDlg::OnTripletEditChange(const SliderTriplet& triplet) {
    BOOL ok = FALSE;
    const int value = (int)::GetDlgItemInt(m_hWnd, triplet.editId, &ok, TRUE);
    if (!ok) return;  // no number yet (an empty box, a lone minus sign)
    CCameraUnit& camera = Camera();
    // The record is set first, then the trackbar, then the camera; a null word or apply is
    // skipped.
    if (triplet.word) triplet.word(camera) = value;
    SetSliderPos(triplet.spinId, triplet.sliderId, value);
    if (triplet.apply) triplet.apply(camera, value);
}

BOOL CPartsBaseDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_CHANGE) {
        // A registered edit's change is consumed here even before m_bReady, so CDialog never sees
        // it.
        if (const SliderTriplet* t = TripletOfEdit(LOWORD(wp))) {
            if (m_bReady) OnTripletEditChange(*t);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wp, lp);
}

void CPartsBaseDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    const SliderTriplet* t = bar ? TripletOfSlider(bar->GetDlgCtrlID()) : nullptr;
    // Trackbars that are not registered go on to CDialog.
    if (!t) return CDialog::OnHScroll(code, pos, bar);
    if (!m_bReady) return;
    const int position = (int)::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0);
    ::SetDlgItemInt(m_hWnd, t->editId, (UINT)position, TRUE);
}
