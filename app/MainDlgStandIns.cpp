/*
 * Each window here is a child window filled with one colour: the image window's shows its camera
 * number as a caption, and the thumbnail pane's is left blank.
 */
#include "app/MainDlgStandIns.h"

#include "app/AppMessages.h"
#include "app/MeasureApp.h"

namespace dv::app {

bool CAreaWnd::CreateArea(CWnd* parent, UINT id, const wchar_t* caption) {
    RECT rc = {0, 0, 10, 10};
    return Create(nullptr, caption, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rc, parent, id) != FALSE;
}

void CAreaWnd::OnPaint() {
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    // The whole client area is filled here because OnEraseBkgnd returns TRUE without erasing.
    dc.FillSolidRect(&rc, m_fill);
    wchar_t caption[64] = {};
    GetWindowText(caption, 64);
    // An empty caption, as the thumbnail pane passes, leaves only the fill.
    if (!caption[0]) return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_text);
    dc.DrawText(caption, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool CImageWindowStandIn::CreateChild(CWnd* parent, int camera) {
    wchar_t caption[16];
    // Cameras are counted from zero, so camera 0 is captioned "Cam1".
    FormatText(caption, L"Cam%d", camera + 1);
    return m_wnd.CreateArea(parent, 0, caption);
}

void CImageWindowStandIn::SetPrimaryView() {
    // Marks this object as the primary view, with an empty visible rectangle.
    theApp.m_pPrimaryView = ViewIdentity();
    theApp.m_rcPrimaryVisible = RECT{};
    theApp.m_bPrimaryValid = 1;
    theApp.m_bPrimaryChanged = 1;
}

bool CThumbnailPaneStandIn::CreateChild(CWnd* parent) { return m_wnd.CreateArea(parent, 0, L""); }

}  // namespace dv::app
