/*
 * Runs the focus-assist popup. It writes the camera's focus register from the slider, starts
 * sweeps through StartFocusSweep, and lets the threshold and Min/Max lines be dragged into
 * theApp.m_AutoFocus under the sweep's lock. The workers leave the measure in theApp.m_nFocusState
 * and the position in theApp.m_nFocusValue. The popup's timer repaints the bar from them and moves
 * the slider while a sweep or continuous focusing runs. theApp.m_pFocusDlg holds the popup from
 * OnInitDialog until Close, and slider moves are written only while it does.
 */
#include "view/FocusDlg.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <mutex>

#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "measure/ToolPopupDlg.h"
#include "res/ids_view.h"
#include "view/FrameAnalysis.h"

namespace {

constexpr int kFocusScale = 300;  // the focus bar spans measures 0..300
constexpr int kRangeScale = 256;  // the range bar spans positions 0..256
constexpr int kGrabPixels = 2;
constexpr COLORREF kPeakColour = RGB(255, 0, 255);
constexpr COLORREF kMeasureColour = RGB(0, 255, 0);
constexpr COLORREF kThresholdColour = RGB(255, 0, 0);
constexpr COLORREF kMaxColour = RGB(255, 0, 0);
constexpr COLORREF kMinColour = RGB(0, 0, 255);

// Any camera index other than 1 selects camera 0.
CCameraUnit& CurrentCamera() { return theApp.m_Camera[theApp.m_nCurCamera == 1 ? 1 : 0]; }

void FillPart(HDC dc, const RECT& r, int right, COLORREF colour) {
    RECT part = r;
    // Fills the bar from its left edge up to `right`, cut to the bar; nothing is drawn when that
    // leaves no width.
    part.right = std::min<LONG>(r.right, right);
    if (part.right <= part.left) return;
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &part, brush);
    ::DeleteObject(brush);
}

void VerticalLine(HDC dc, const RECT& r, int x, COLORREF colour) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x, r.top, nullptr);
    ::LineTo(dc, x, r.bottom);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// Integer scaling with the multiply first: in a bar 150 pixels wide at left 10, value 100 of 300
// lands at 10 + 150 x 100 / 300 = 60.
int At(const RECT& r, int value, int scale) { return r.left + (r.right - r.left) * value / scale; }

// The "AutoFocus" options are read by the workers' focus turns under the sweep's lock; the popup
// changes them under it too.
template <class Change>
void SetAutoFocus(Change&& change) {
    const std::lock_guard<std::mutex> hold(theApp.m_focusSweep.lock);
    change(theApp.m_AutoFocus);
}

}  // namespace

CFocusDlg::CFocusDlg(CWnd* parent) : CDialog(IDD_FOCUS, parent) {}

void CFocusDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TOOL_FOCUS_SLIDER, m_slider);
}

bool CFocusDlg::CtrlHeld() const { return ::GetKeyState(VK_CONTROL) < 0; }

BOOL CFocusDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!CtrlHeld()) {
        // Only the bar: the client's width, down to the top of "Auto".
        RECT window, client, autoButton;
        GetWindowRect(&window);
        GetClientRect(&client);
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TOOL_FOCUS_AUTO), &autoButton);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&autoButton), 2);
        // The frame sizes are the window's extra width and height over its client area. Adding
        // them makes the new window end its client area at the top of the Auto button, hiding
        // everything below it.
        const int frameW = (window.right - window.left) - client.right;
        const int frameH = (window.bottom - window.top) - client.bottom;
        SetWindowPos(nullptr, 0, 0, client.right + frameW, autoButton.top + frameH, SWP_NOMOVE | SWP_NOZORDER);
    }
    PlacePopupAtCursor(*this);
    m_slider.SetRange(0, 255);
    // The slider starts at the register's present value, and m_nShownPosition records it, so the
    // timer leaves the slider alone until a worker writes a different position.
    const int position = CurrentCamera().ReadFpgaRegister(kFocusRegister);
    m_slider.SetPos(position);
    m_nShownPosition = position;
    CheckDlgButton(IDC_TOOL_FOCUS_ALWAYS, theApp.m_AutoFocus.Always ? BST_CHECKED : BST_UNCHECKED);
    int offset = 0;
    {
        const std::lock_guard<std::mutex> hold(theApp.m_focusSweep.lock);
        // The offset is read under the lock because starting a sweep writes it under the same
        // lock.
        offset = theApp.m_focusSweep.offset;
    }
    SetDlgItemInt(IDC_TOOL_FOCUS_OFFSET, static_cast<UINT>(offset), TRUE);
    m_nPeak = 0;
    // Clearing the peak and the workers' measure makes the bar start empty for this popup.
    theApp.m_nFocusState = 0;
    SetTimer(kPopupTimer, kPopupTimerMs);
    // This is registered last, after the controls are set up; OnHScroll ignores the slider until
    // it is set.
    theApp.m_pFocusDlg = this;
    return TRUE;
}

void CFocusDlg::Close(int result) {
    theApp.m_pFocusDlg = nullptr;
    theApp.m_bFocusShown = 0;
    KillTimer(kPopupTimer);
    // Capture is released here too, because a close can arrive during a marker drag.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    EndDialog(result);
}

BOOL CFocusDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (code == BN_CLICKED && id == IDC_TOOL_FOCUS_AUTO) {
        OnAuto();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_TOOL_FOCUS_ALWAYS) {
        const int always = IsDlgButtonChecked(IDC_TOOL_FOCUS_ALWAYS) == BST_CHECKED ? 1 : 0;
        SetAutoFocus([always](AutoFocusSettings& af) { af.Always = always; });
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CFocusDlg::OnAuto() {
    FocusSweepState& sweep = theApp.m_focusSweep;
    // Both the register and theApp.m_nFocusValue start at AutoFocus.Min. Always is cleared, in the
    // settings and in the check box, before the sweep starts.
    if (sweep.running.load(std::memory_order_acquire)) return;  // one sweep at a time
    const int start = theApp.m_AutoFocus.Min;
    theApp.m_nFocusValue = start;
    CurrentCamera().WriteFpgaRegister(kFocusRegister, start);
    BOOL ok = FALSE;
    // If the offset box does not parse as a signed integer, null is passed and the sweep keeps its
    // previous offset.
    const int offset = static_cast<int>(GetDlgItemInt(IDC_TOOL_FOCUS_OFFSET, &ok, TRUE));
    SetAutoFocus([](AutoFocusSettings& af) { af.Always = 0; });
    CheckDlgButton(IDC_TOOL_FOCUS_ALWAYS, BST_UNCHECKED);
    StartFocusSweep(sweep, ok ? &offset : nullptr, timeGetTime());
}

void CFocusDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The position written is remembered, so the timer sees no change to show for it.
    if (bar && bar->m_hWnd == m_slider.m_hWnd && theApp.m_pFocusDlg == this) {
        const int position = m_slider.GetPos();
        CurrentCamera().WriteFpgaRegister(kFocusRegister, position);
        m_nShownPosition = position;
        return;
    }
    CDialog::OnHScroll(code, pos, bar);
}

void CFocusDlg::OnTimer(UINT_PTR id) {
    if (id != kPopupTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // The workers' results: the measure on the bar, and the position a sweep or search moved to.
    const int position = theApp.m_nFocusValue.load();
    // The slider follows the workers only while a sweep or continuous focusing runs, and only when
    // their position differs from the one shown.
    const bool moving = theApp.m_focusSweep.running.load(std::memory_order_acquire) || theApp.m_AutoFocus.Always;
    if (moving && position != m_nShownPosition) {
        m_slider.SetPos(position);
        m_nShownPosition = position;
    }
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_TOOL_FOCUS_BAR), nullptr, FALSE);
}

RECT CFocusDlg::BarRect(int id) {
    RECT r = {};
    HWND bar = ::GetDlgItem(m_hWnd, id);
    if (!bar || !::IsWindowVisible(bar)) return r;
    ::GetWindowRect(bar, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CFocusDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    if (id == IDC_TOOL_FOCUS_BAR) DrawFocusBar(dis->hDC, dis->rcItem);
    else if (id == IDC_TOOL_FOCUS_RANGE) DrawRangeBar(dis->hDC, dis->rcItem);
    else CDialog::OnDrawItem(id, dis);
}

void CFocusDlg::DrawFocusBar(HDC dc, const RECT& r) {
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    const int measure = theApp.m_nFocusState.load();
    // The peak is raised only at each paint, so it is the largest measure seen at a repaint, not
    // at every frame. The peak is painted first and the present measure over it, leaving magenta
    // only beyond the present measure.
    m_nPeak = std::max(m_nPeak, measure);
    FillPart(dc, r, At(r, m_nPeak, kFocusScale), kPeakColour);
    FillPart(dc, r, At(r, measure, kFocusScale), kMeasureColour);
    VerticalLine(dc, r, At(r, theApp.m_AutoFocus.TH, kFocusScale), kThresholdColour);
}

void CFocusDlg::DrawRangeBar(HDC dc, const RECT& r) {
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    VerticalLine(dc, r, At(r, theApp.m_AutoFocus.Max, kRangeScale), kMaxColour);
    VerticalLine(dc, r, At(r, theApp.m_AutoFocus.Min, kRangeScale), kMinColour);
}

void CFocusDlg::OnLButtonDown(UINT, CPoint pt) {
    const RECT focus = BarRect(IDC_TOOL_FOCUS_BAR), range = BarRect(IDC_TOOL_FOCUS_RANGE);
    const AutoFocusSettings& af = theApp.m_AutoFocus;
    auto onLine = [&](const RECT& r, int value, int scale) {
        // A line is grabbed within 2 pixels either side of it, and only inside its own bar.
        return ::PtInRect(&r, pt) && std::abs(pt.x - At(r, value, scale)) <= kGrabPixels;
    };
    m_nDragMarker = 0;
    if (onLine(focus, af.TH, kFocusScale)) m_nDragMarker = 1;
    if (onLine(range, af.Min, kRangeScale)) m_nDragMarker = 2;
    if (onLine(range, af.Max, kRangeScale)) m_nDragMarker = 3;  // later tests win
    // Capture keeps mouse moves and the button release arriving while the drag leaves the popup.
    if (m_nDragMarker) SetCapture();
}

void CFocusDlg::OnMouseMove(UINT flags, CPoint pt) {
    if (m_nDragMarker && (flags & MK_LBUTTON)) DragTo(pt);
}

void CFocusDlg::DragTo(POINT pt) {
    const RECT r = BarRect(m_nDragMarker == 1 ? IDC_TOOL_FOCUS_BAR : IDC_TOOL_FOCUS_RANGE);
    const int width = r.right - r.left;
    // Points outside the bar are ignored, so a value stays from 0 to below its scale. For example,
    // in a bar 150 wide at left 10, x 85 gives a Min of 75 x 256 / 150 = 128.
    if (!::PtInRect(&r, pt) || width <= 0) return;
    const int marker = m_nDragMarker;
    SetAutoFocus([&](AutoFocusSettings& af) {
        if (marker == 1) af.TH = (pt.x - r.left) * kFocusScale / width;
        if (marker == 2) af.Min = (pt.x - r.left) * kRangeScale / width;
        if (marker == 3) af.Max = (pt.x - r.left) * kRangeScale / width;
    });
    ::InvalidateRect(::GetDlgItem(m_hWnd, m_nDragMarker == 1 ? IDC_TOOL_FOCUS_BAR : IDC_TOOL_FOCUS_RANGE), nullptr, FALSE);
}

void CFocusDlg::OnLButtonUp(UINT, CPoint) {
    m_nDragMarker = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// A right click anywhere on the popup closes it as OK.
void CFocusDlg::OnRButtonDown(UINT, CPoint) { Close(IDOK); }
