// The mouse on the image window: panning a zoomed picture, the current camera and navigator view,
// placing and editing measurement items, grabbing the calibration cross, its scale bar, profile
// lines and the sight circles, the colour pick of the counter, the splitter between two windows,
// the wheel and the scroll bars, and the help texts of the status bar.
#include "view/ImageDlg.h"

#include <algorithm>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "camera/CameraUnit.h"
#include "measure/MeasureItemsLock.h"
#include "platform/Texts.h"
#include "res/ids_view.h"
#include "view/CursorHelp.h"
#include "view/DragHandles.h"
#include "view/FrameOverlay.h"
#include "view/ProfileWindows.h"
#include "view/ViewGeometry.h"

using namespace dv::view;

namespace {

// Pane indices of the main window's status bar used by SetStatusText.
constexpr int kPaneHelp = 0;
constexpr int kPaneCamera = 4;
constexpr int kPaneCursorX = 8;
constexpr int kPaneCursorY = 9;
constexpr int kPaneZoom = 10;
// Hit distance for FindItemAt, given together with image coordinates.
constexpr double kItemTolerance = 10.0;
// Scroll positions moved per wheel message, whatever the size of the delta.
constexpr int kWheelStep = 50;
constexpr int kScrollLine = 16;
constexpr int kScrollPage = 32;
// Camera display mode 0 is a still picture, which gets no new frames to redraw it.
constexpr int kDisplayStill = 0;
// Workspace modes: drawing a new item, editing a grabbed one, and picking the counter's colour.
constexpr int kModeDrawing = 1;
constexpr int kModeEditing = 2;
constexpr int kModeColourPick = 3;
// Profile modes: placing a new line's ends by left clicks, and dragging an existing line.
constexpr int kProfilePlacing = 1;
constexpr int kProfileDragging = 2;
constexpr int kTargetDragging = 10;

void ShowSystemCursor(LPCWSTR id) { ::SetCursor(::LoadCursorW(nullptr, id)); }

// Falls back to the system's four-way arrow when the resource cursor cannot be loaded.
void ShowPanCursor() {
    HCURSOR pan = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_VIEW_PAN_CURSOR));
    ::SetCursor(pan ? pan : ::LoadCursorW(nullptr, IDC_SIZEALL));
}

}  // namespace

// `pt` is in client coordinates, the same space as GetPictureRect.
bool CImageDlg::InPicture(POINT pt) {
    if (!m_hWnd || !::GetDlgItem(m_hWnd, IDC_IMAGE_PICTURE)) return false;
    const RECT r = GetPictureRect();
    return ::PtInRect(&r, pt) != FALSE;
}

// SendMessage is synchronous, so the main window handles the text before this returns.
void CImageDlg::SetStatusText(int pane, const wchar_t* text) {
    CWnd* main = App().MainWnd();
    if (!main || !::IsWindow(main->m_hWnd)) return;
    ::SendMessageW(main->m_hWnd, WM_APP_SET_STATUS_TEXT, pane, reinterpret_cast<LPARAM>(text));
}

// Posted rather than sent, so the main window handles it later; nothing is posted once the main
// window is gone.
void CImageDlg::PostToMain(UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* main = App().MainWnd();
    if (main && ::IsWindow(main->m_hWnd)) ::PostMessageW(main->m_hWnd, msg, wp, lp);
}

BOOL CImageDlg::PreTranslateMessage(MSG* msg) {
    // Accelerator keys are tried before the dialog's own message handling.
    if (m_hAccel && ::TranslateAcceleratorW(m_hWnd, m_hAccel, msg)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// --- Left button ---

void CImageDlg::OnLButtonDown(UINT flags, CPoint pt) {
    if (InPicture(pt)) {
        // Panning needs a set zoom; in fit mode (percent 0) it does not start. The anchor is the
        // image point under the cursor. With z 2, an offset of 100 and scroll -30, it is 100/2 +
        // 30 = 80, and PanTo keeps that point under the cursor.
        if (App().ZoomPercent(m_nCamera) != 0) {
            const RECT r = GetPictureRect();
            const double z = GetZoomFactor();
            m_bPanning = 1;
            m_dPanAnchorX = (pt.x - r.left) / z - m_dScrollX.load();
            m_dPanAnchorY = (pt.y - r.top) / z - m_dScrollY.load();
            ShowPanCursor();
        }
        CMeasureWorkspace& ws = App().Workspace();
        // A click in the picture ends the colour pick; the colour itself was taken on each mouse
        // move.
        if (ws.m_nMode == kModeColourPick) {
            ScopedMeasureItemsLock lock;
            ws.m_nMode = 0;
        }
    }
    // Runs for a click anywhere in the window, inside the picture or not.
    BecomeCurrentCamera();
    ::SetFocus(m_hWnd);
    CDialog::OnLButtonDown(flags, pt);
}

void CImageDlg::BecomeCurrentCamera() {
    // The zoom pane and the main window's repaint change only when the current camera changes; the
    // camera pane is written every time.
    if (App().CurCamera() != m_nCamera) {
        const int zoom = App().ZoomPercent(m_nCamera);
        if (zoom == 0) FormatText(m_szStatusZoom, L"Fit");
        else FormatText(m_szStatusZoom, L"%d%%", zoom);
        SetStatusText(kPaneZoom, m_szStatusZoom);
        PostToMain(WM_APP_INVALIDATE);
    }
    App().CurCamera() = m_nCamera;
    FormatText(m_szStatusCamera, L"Cam%d", m_nCamera + 1);
    SetStatusText(kPaneCamera, m_szStatusCamera);
    if (App().PrimaryView() != this) SetPrimaryView(TRUE);
}

void CImageDlg::OnLButtonUp(UINT flags, CPoint pt) {
    // Any release ends panning, inside the picture or outside.
    m_bPanning = 0;
    if (InPicture(pt)) {
        double x = 0.0, y = 0.0;
        ClientToImage(pt, &x, &y);
        // A running slide show takes the click first, then profile placing; otherwise the point
        // goes to the measurement item.
        if (App().SlideDir() != 0) {
            SlideShowAction(L"Show.Click0");
        } else if (App().ProfileMode() == kProfilePlacing) {
            PlaceProfilePoint(static_cast<int>(x), static_cast<int>(y));
        } else {
            AddItemPoint(x, y);
        }
        // What the buttons do now: a click that completed an item may have ended the drawing.
        ShowCursorInfo(pt.x, pt.y);
    }
    CDialog::OnLButtonUp(flags, pt);
}

// ProfileDragPt counts the ends placed: at 0 the click sets the first end and the count becomes 1;
// at 1 it sets the second end and the count becomes 2, which opens the profile window.
void CImageDlg::PlaceProfilePoint(int x, int y) {
    ImageWindowApp& app = App();
    LineProfileList& profiles = app.Profiles();
    const int sel = app.ProfileSel();
    // A selection out of range or pointing at an empty record ignores the click.
    if (sel < 0 || sel >= static_cast<int>(profiles.size()) || !profiles[sel]) return;
    LineProfileRecord& line = *profiles[sel];
    const int end = app.ProfileDragPt();
    {
        // The workers sample the line meanwhile: its ends change under its own lock.
        ScopedCriticalSection lock(line.cs);
        if (end == 0) line.x1 = x, line.y1 = y;
        else line.x2 = x, line.y2 = y;
    }
    app.ProfileDragPt() = end + 1;
    if (end + 1 < 2) return;
    // The second-to-last record of the list goes along as `copyFrom` when the list holds at least
    // two.
    const LineProfileRecord* copyFrom = profiles.size() >= 2 ? profiles[profiles.size() - 2].get() : nullptr;
    ProfileWindows().Open(this, line, copyFrom, app.ProfileParam());
    // Leaves placing mode with no selection and the end counter at -1.
    app.ProfileMode() = 0;
    app.ProfileSel() = -1;
    app.ProfileDragPt() = -1;
    PostToMain(WM_APP_INVALIDATE);
}

void CImageDlg::OnLButtonDblClk(UINT flags, CPoint pt) {
    if (InPicture(pt) && App().SlideDir() != 0) {
        SlideShowAction(L"Show.Click2");
        return;
    }
    CDialog::OnLButtonDblClk(flags, pt);
}

// --- Right button ---

void CImageDlg::OnRButtonDown(UINT flags, CPoint pt) {
    if (InPicture(pt)) {
        double x = 0.0, y = 0.0;
        ClientToImage(pt, &x, &y);
        GrabWithRightButton(x, y);
    }
    CDialog::OnRButtonDown(flags, pt);
}

// Order of grabs: a measurement item (unless one is being drawn), then the calibration cross or
// scale bar, then a profile line (only outside profile modes). The target handle is tested last,
// whatever was grabbed before it.
void CImageDlg::GrabWithRightButton(double x, double y) {
    ImageWindowApp& app = App();
    CMeasureWorkspace& ws = app.Workspace();
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    bool grabbed = false;
    if (ws.m_nMode != kModeDrawing) {
        ScopedMeasureItemsLock lock;
        // With measurement link on, the camera -1 lets items of any camera be found.
        if (CMeasureBase* item = ws.m_chain.FindItemAt(x, y, kItemTolerance, app.MeasureLink() ? -1 : m_nCamera)) {
            ws.m_pNew = item;
            ws.m_nMode = kModeEditing;
            UpdateDragCursor(item, x, y);
            grabbed = true;
        }
    }
    const ScaleSelection& scale = app.Scale();
    if (!grabbed && (scale.ShowCAL || scale.ShowScale)) {
        ScopedMeasureItemsLock lock;  // the calibration entries change under the items' lock
        // The entry is taken as writable because the scale drag in OnMouseMove moves it under the
        // same lock.
        auto* entry = const_cast<SCALEPARAM*>(CalibrationAt(app.ScaleChain(), scale.Select));
        const int handle = entry ? GrabScale(*entry, ix, iy, scale.ShowCAL != 0, scale.ShowScale != 0) : -1;
        app.ScaleDrag() = handle;
        if (handle != kScaleDragNone) {
            ShowSystemCursor(IDC_SIZEALL);
            grabbed = true;
        }
    }
    if (!grabbed && app.ProfileMode() == 0) {
        AcquireSRWLockShared(&app.ProfilesLock());
        LineProfileList& profiles = app.Profiles();
        for (size_t i = 0; i < profiles.size(); ++i) {
            if (!profiles[i]) continue;
            LineProfileRecord& line = *profiles[i];
            const int hit = HitProfile(line, x, y);
            if (hit < 0) continue;
            // Keeps the press point and both original ends, so DragProfile can move the line
            // relative to where it was grabbed.
            double* grab = app.ProfileGrab();
            grab[0] = x, grab[1] = y;
            grab[2] = line.x1, grab[3] = line.y1, grab[4] = line.x2, grab[5] = line.y2;
            app.ProfileDragPt() = hit;
            app.ProfileSel() = static_cast<int>(i);
            app.ProfileMode() = kProfileDragging;
            ShowSystemCursor(IDC_SIZEALL);
            break;
        }
        ReleaseSRWLockShared(&app.ProfilesLock());
    }
    const TargetSettings& target = app.Target();
    if ((target.ShowCrossLine || target.ShowCircle) && InHandleSquare(target.Pos, ix, iy)) {
        app.TargetDrag() = kTargetDragging;
        ShowSystemCursor(IDC_SIZEALL);
    }
    // A still picture is redrawn at once; a live one shows the change with its next frame.
    if (Camera().m_DisplayMode == kDisplayStill) InvalidatePicture();
}

void CImageDlg::OnRButtonUp(UINT flags, CPoint pt) {
    if (InPicture(pt)) {
        ImageWindowApp& app = App();
        if (app.SlideDir() != 0) {
            SlideShowAction(L"Show.Click1");
            return;
        }
        CMeasureWorkspace& ws = app.Workspace();
        // Releasing the button ends an edit, or completes the item being drawn at the release
        // point.
        if (ws.m_nMode == kModeEditing) {
            ScopedMeasureItemsLock lock;
            ws.m_nMode = 0;
            ws.m_pNew = nullptr;
        } else if (ws.m_nMode == kModeDrawing) {
            double x = 0.0, y = 0.0;
            ClientToImage(pt, &x, &y);
            FinishNewItem(x, y);
        }
        // Scale and target drags always end on release; a profile drag ends too, but profile
        // placing stays.
        app.ScaleDrag() = kScaleDragNone;
        app.TargetDrag() = -1;
        if (app.ProfileMode() == kProfileDragging) {
            app.ProfileMode() = 0;
            app.ProfileSel() = -1;
            app.ProfileDragPt() = -1;
        }
        // What the buttons do now: the drawing or editing may have ended.
        ShowCursorInfo(pt.x, pt.y);
    }
    CDialog::OnRButtonUp(flags, pt);
}

void CImageDlg::OnRButtonDblClk(UINT flags, CPoint pt) {
    if (InPicture(pt) && App().SlideDir() != 0) {
        SlideShowAction(L"Show.Click3");
        return;
    }
    CDialog::OnRButtonDblClk(flags, pt);
}

// --- Mouse move ---

void CImageDlg::OnMouseMove(UINT flags, CPoint pt) {
    // Runs for every move, before the picture test, so position texts, splitter drag and the
    // drawing cursor update even outside the picture.
    ShowCursorInfo(pt.x, pt.y);
    if (m_hWnd) TrackMouseLeave();
    DragSplitter(flags);
    ImageWindowApp& app = App();
    CMeasureWorkspace& ws = app.Workspace();
    if (ws.m_nMode == kModeDrawing) {
        const bool text = ws.m_pNew && ws.m_pNew->m_nKind == kKindText;
        ShowSystemCursor(text ? IDC_IBEAM : IDC_CROSS);
    }
    if (!InPicture(pt)) return;
    double x = 0.0, y = 0.0;
    ClientToImage(pt, &x, &y);
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (ws.m_nMode == kModeColourPick) {
        // Takes the pixel's bits 16–23 as red and bits 0–7 as blue, then rebuilds them with RGB.
        // For example, 0x123456 gives red 0x12, green 0x34 and blue 0x56.
        const COLORREF c = GetPixelColor(DisplayImage(), ix, iy);
        app.Counter().m_crColor = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        ShowSystemCursor(IDC_CROSS);
    }
    if (ws.m_nMode == kModeDrawing && ws.m_pNew) UpdateNewItemPoint(pt);
    else if (ws.m_nMode == kModeEditing && ws.m_pNew) MoveItemPoint(pt);
    const bool live = Camera().m_DisplayMode != kDisplayStill;
    // An active scale drag excludes the profile, pan, target and item-hover branches.
    if (app.ScaleDrag() == kScaleDragNone) {
        if (app.ProfileMode() != 0) {
            MoveProfile(ix, iy);
            ShowSystemCursor(IDC_SIZEALL);
        } else if (m_bPanning) {
            // Returns early, so the hover checks are skipped and the pan flag survives for the
            // next move.
            PanTo(pt);
            return;
        } else if (app.TargetDrag() == kTargetDragging) {
            // Each move of a target drag sets the target centre straight to the cursor's pixel.
            app.Target().Pos = POINT{ix, iy};
            if (!live) InvalidatePicture();
        } else if (ws.m_chain.m_nCount > 0) {
            ScopedMeasureItemsLock lock;
            if (CMeasureBase* item = ws.m_chain.FindItemAt(x, y, kItemTolerance, app.MeasureLink() ? -1 : m_nCamera))
                UpdateDragCursor(item, x, y);
        }
    } else {
        {
            ScopedMeasureItemsLock lock;
            auto* entry = const_cast<SCALEPARAM*>(CalibrationAt(app.ScaleChain(), app.Scale().Select));
            if (entry) DragScale(*entry, app.ScaleDrag(), ix, iy);
        }
        if (!live) InvalidatePicture();
    }
    // HoverChecks reports whether any handle is shown; on a still picture, each such move repaints
    // and samples the profiles again.
    if (HoverChecks(x, y) && !live) {
        InvalidatePicture();
        if (!app.Profiles().empty()) SampleProfiles(DisplayImage(), 0);
    }
    // Any move that gets here ends panning, for example a move during a scale drag.
    m_bPanning = 0;
}

void CImageDlg::DragSplitter(UINT flags) {
    ImageWindowApp& app = App();
    if (!app.DesignMove()) return;
    // The splitter drag ends as soon as a move arrives without the left button held.
    if (!(flags & MK_LBUTTON)) {
        app.DesignMove() = 0;
        return;
    }
    ShowSystemCursor(app.DesignFlg() ? IDC_SIZEWE : IDC_SIZENS);
    PostToMain(WM_APP_SPLITTER_MOVE);
}

void CImageDlg::MoveProfile(int x, int y) {
    ImageWindowApp& app = App();
    // The shared list lock keeps the records in place; the line's own lock covers its ends.
    AcquireSRWLockShared(&app.ProfilesLock());
    LineProfileList& profiles = app.Profiles();
    const int sel = app.ProfileSel();
    if (sel >= 0 && sel < static_cast<int>(profiles.size()) && profiles[sel]) {
        LineProfileRecord& line = *profiles[sel];
        const CDibImage& picture = DisplayImage();
        // The workers sample the line meanwhile: both ends change together under its lock.
        ScopedCriticalSection lock(line.cs);
        // Passes the display image's size along with the grab record.
        DragProfile(line, app.ProfileDragPt(), app.ProfileGrab(), x, y, picture.m_nWidth, picture.m_nHeight);
    }
    ReleaseSRWLockShared(&app.ProfilesLock());
}

void CImageDlg::PanTo(POINT pt) {
    const RECT r = GetPictureRect();
    const double z = GetZoomFactor();
    const CDibImage& image = DisplayImage();
    // Same formula as the anchor in OnLButtonDown: the new origin keeps the anchored image point
    // under the cursor before clamping.
    const double x = (pt.x - r.left) / z - m_dPanAnchorX;
    const double y = (pt.y - r.top) / z - m_dPanAnchorY;
    m_dScrollX = ClampScrollOrigin(x, z, r.right - r.left, image.m_nWidth);
    m_dScrollY = ClampScrollOrigin(y, z, r.bottom - r.top, image.m_nHeight);
    UpdateScrollBars();
    ShowPanCursor();
}

// `shown` is true when a calibration entry, the target or any profile record is displayed. `over`
// only switches the cursor to the four-way arrow.
bool CImageDlg::HoverChecks(double x, double y) {
    ImageWindowApp& app = App();
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    bool shown = false, over = false;
    const ScaleSelection& scale = app.Scale();
    if (scale.ShowCAL || scale.ShowScale) {
        ScopedMeasureItemsLock lock;
        if (const SCALEPARAM* entry = CalibrationAt(app.ScaleChain(), scale.Select)) {
            shown = true;
            if (scale.ShowCAL && HitCrossHandle(*entry, ix, iy) >= 0) over = true;
            // The scale bar counts as hovered only when no scale drag is running.
            if (scale.ShowScale && app.ScaleDrag() == kScaleDragNone && HitScaleBar(*entry, ix, iy, nullptr)) over = true;
        }
    }
    const TargetSettings& target = app.Target();
    if (target.ShowCrossLine || target.ShowCircle) {
        shown = true;
        if (InHandleSquare(target.Pos, ix, iy)) over = true;
    }
    AcquireSRWLockShared(&app.ProfilesLock());
    for (const auto& line : app.Profiles()) {
        // Any record in the list sets `shown`, even an empty one.
        shown = true;
        if (line && HitProfile(*line, x, y) >= 0) over = true;
    }
    ReleaseSRWLockShared(&app.ProfilesLock());
    if (over) ShowSystemCursor(IDC_SIZEALL);
    return shown;
}

BOOL CImageDlg::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    ImageWindowApp& app = App();
    // During a splitter drag the resize cursor is set again on each WM_SETCURSOR, so the default
    // cursor does not replace it.
    if (app.DesignMove()) {
        ShowSystemCursor(app.DesignFlg() ? IDC_SIZEWE : IDC_SIZENS);
        return TRUE;
    }
    return CDialog::OnSetCursor(wnd, hitTest, message);
}

// --- Status texts ---

void CImageDlg::ShowCursorInfo(int x, int y) {
    const double z = GetZoomFactor();
    const RECT r = GetPictureRect();
    // Image coordinates by the pan formula. With z 0.5, an offset of 40 and scroll 0, the pane
    // shows 80.0.
    FormatText(m_szStatusX, L"%.1f", (x - r.left) / z - m_dScrollX.load());
    FormatText(m_szStatusY, L"%.1f", (y - r.top) / z - m_dScrollY.load());
    SetStatusText(kPaneCursorX, m_szStatusX);
    SetStatusText(kPaneCursorY, m_szStatusY);

    ImageWindowApp& app = App();
    const CMeasureWorkspace& ws = app.Workspace();
    CursorHelpState state;
    state.mode = ws.m_nMode;
    state.kind = ws.m_pNew ? ws.m_pNew->m_nKind : -1;
    state.placingProfile = app.ProfileMode() == kProfilePlacing;
    const CDibImage& image = DisplayImage();
    state.pannable = PictureExceedsControl(app.ZoomPercent(m_nCamera), z, image.m_nWidth, image.m_nHeight,
                                           r.right - r.left, r.bottom - r.top);
    state.chainHasItems = ws.m_chain.m_nCount > 0;
    const CursorHelpIds ids = CursorHelpTexts(state);
    wchar_t left[128] = {}, right[128] = {};
    // Missing ids leave their half empty; the two texts are joined left then right with no
    // separator.
    if (ids.left) LoadText(left, ids.left);
    if (ids.right) LoadText(right, ids.right);
    FormatText(m_szStatusHelp, L"%s%s", left, right);
    SetStatusText(kPaneHelp, m_szStatusHelp);
}

// The main window shows its standing text (the wait for a camera gone) again, unless another
// window's hover help has taken this one's place.
void CImageDlg::OnMouseLeave() {
    CWnd* main = App().MainWnd();
    if (main && ::IsWindow(main->m_hWnd))
        ::SendMessageW(main->m_hWnd, WM_APP_END_HOVER_HELP, 0, reinterpret_cast<LPARAM>(m_szStatusHelp));
    CDialog::OnMouseLeave();
}

// --- Wheel and scroll bars ---

BOOL CImageDlg::OnMouseWheel(UINT flags, short delta, CPoint pt) {
    // Only the vertical bar moves: a positive delta (wheel forward) goes up by 50, anything else
    // goes down by 50.
    const int position = ::GetScrollPos(m_hWnd, SB_VERT) + (delta > 0 ? -kWheelStep : kWheelStep);
    ScrollTo(SB_VERT, position);
    return TRUE;
}

void CImageDlg::ScrollTo(int bar, int position) {
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    const BOOL shown = ::GetScrollInfo(m_hWnd, bar, &si);
    // A bar without a range (fit mode, or a picture inside the control) moves nothing.
    if (!shown || si.nMax <= si.nMin) return;
    // The last position whose page still fits. With nMin 0, nMax 999 and page 200, the limit is
    // 800; it is never below nMin.
    const int limit = std::max<int>(si.nMin, si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0));
    position = std::clamp(position, si.nMin, limit);
    ::SetScrollPos(m_hWnd, bar, position, TRUE);
    const double z = GetZoomFactor();
    // The position is divided by the zoom, truncated and negated. With z 2 and position 801, 400.5
    // becomes 400 and the origin becomes -400.
    const double origin = -static_cast<int>(position / z);
    if (bar == SB_HORZ) m_dScrollX = origin;
    else m_dScrollY = origin;
    // Lays both bars out again from the new origin, which may adjust it once more.
    UpdateScrollBars();
}

// The codes of both bars share their values (SB_LINELEFT is SB_LINEUP, SB_LEFT is SB_TOP, ...).
void CImageDlg::OnScroll(int bar, UINT code, UINT pos) {
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    ::GetScrollInfo(m_hWnd, bar, &si);
    int position = si.nPos;
    switch (code) {
    case SB_LINEUP: position -= kScrollLine; break;
    case SB_LINEDOWN: position += kScrollLine; break;
    case SB_PAGEUP: position -= kScrollPage; break;
    case SB_PAGEDOWN: position += kScrollPage; break;
    case SB_TOP: position = 0; break;
    // The maximum is clamped to the last full page by ScrollTo.
    case SB_BOTTOM: position = si.nMax; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = static_cast<int>(pos); break;
    // Other codes, such as SB_ENDSCROLL, change nothing.
    default: return;
    }
    ScrollTo(bar, position);
}

void CImageDlg::OnHScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(SB_HORZ, code, pos); }

void CImageDlg::OnVScroll(UINT code, UINT pos, CScrollBar*) { OnScroll(SB_VERT, code, pos); }
