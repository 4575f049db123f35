// Plain stand-ins for the windows the main dialog holds, used until the real windows take their
// place: each is an empty child window that keeps its area visible in the layout and answers the
// main dialog's calls as a window without content would.
#pragma once
#include "mfc/Mfc.h"
#include "app/MainDlgParts.h"

namespace dv::app {

// A child window filled with one colour and an optional caption centred in it.
class CAreaWnd : public CWnd {
public:
    CAreaWnd(COLORREF fill, COLORREF text) : m_fill(fill), m_text(text) {}
    bool CreateArea(CWnd* parent, UINT id, const wchar_t* caption);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    COLORREF m_fill;
    COLORREF m_text;
};

class CImageWindowStandIn : public CImageWindowWithoutStills {
public:
    bool CreateChild(CWnd* parent, int camera) override;
    HWND Hwnd() const override { return m_wnd.m_hWnd; }
    void* ViewIdentity() override { return this; }
    int StartCapture() override { return 1; }
    void StopCapture() override {}
    void UpdateViewLayout() override { InvalidatePicture(); }
    void UpdateScrollBars() override {}
    void InvalidatePicture() override {
        if (m_wnd.IsWindow()) m_wnd.Invalidate(FALSE);
    }
    bool HasSlideShowBar() const override { return false; }
    void SetScrollOrigin(double, double) override {}
    void SetAutoReconnect(int) override {}
    bool DisplayFrameSize(int&, int&, int&) override { return false; }
    int ToggleRecording() override { return 0; }
    void SetPrimaryView() override;

private:
    CAreaWnd m_wnd{RGB(48, 48, 48), RGB(160, 160, 160)};
};

class CThumbnailPaneStandIn : public IThumbnailPane {
public:
    bool CreateChild(CWnd* parent) override;
    HWND Hwnd() const override { return m_wnd.m_hWnd; }
    void SelectItem(int) override {}
    void UpdateScrollRange() override {}
    void RefreshThumbnails() override {}
    void OnDelete() override {}

private:
    CAreaWnd m_wnd{RGB(255, 255, 255), RGB(0, 0, 0)};
};

}  // namespace dv::app
