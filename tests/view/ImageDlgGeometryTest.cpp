// Geometry methods of the image window on a real window with its picture control, and the
// navigator view.
#include <gtest/gtest.h>

#include "app/MeasureApp.h"
#include "res/ids_view.h"
#include "view/ImageDlg.h"
#include "view/ViewGeometry.h"

namespace {

// The window as a plain child-less top-level window with the picture control 1000 at (10, 20),
// 400 x 300, and a display slot of 800 x 600.
class ImageDlgWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"image", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr));
        picture = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 20, 400, 300, dlg.m_hWnd,
                                  reinterpret_cast<HMENU>(IDC_IMAGE_PICTURE), nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(dlg.m_ringDisplay[0].Create(800, 600, 24), 1);
        savedZoom = dv::view::DefaultImageWindowApp().ZoomPercent(0);
    }
    void TearDown() override {
        dv::view::DefaultImageWindowApp().ZoomPercent(0) = savedZoom;
        if (theApp.m_pPrimaryView == &dlg) theApp.m_pPrimaryView = nullptr;
        dlg.DestroyWindow();
    }
    bool BarShown(int bar) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg.m_hWnd, GWL_STYLE));
        return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    }

    CImageDlg dlg;
    HWND picture = nullptr;
    int savedZoom = 100;
};

TEST_F(ImageDlgWindow, PictureRectAndFitMode) {
    RECT r = dlg.GetPictureRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 410);
    EXPECT_EQ(r.bottom, 320);

    dv::view::DefaultImageWindowApp().ZoomPercent(0) = 0;
    EXPECT_DOUBLE_EQ(dlg.GetZoomFactor(), 0.5);
    dlg.m_dScrollX = -40;
    dlg.m_dScrollY = -30;
    double x = 0, y = 0;
    ASSERT_EQ(dlg.ClientToImage(POINT{410, 320}, &x, &y), 1);
    EXPECT_EQ(dlg.m_dScrollX, 0.0);
    EXPECT_EQ(dlg.m_dScrollY, 0.0);
    EXPECT_DOUBLE_EQ(x, 800.0);
    EXPECT_DOUBLE_EQ(y, 600.0);
    int ix = 0, iy = 0;
    ASSERT_EQ(dlg.ClientToImage(POINT{11, 21}, &ix, &iy), 1);
    EXPECT_EQ(ix, 2);
    EXPECT_EQ(iy, 2);
    RECT v = dlg.GetVisibleImageRect();
    EXPECT_EQ(v.right, 800);
    EXPECT_EQ(v.bottom, 600);

    dlg.UpdateScrollBars();
    EXPECT_FALSE(BarShown(SB_HORZ));
    EXPECT_FALSE(BarShown(SB_VERT));
}

TEST_F(ImageDlgWindow, ZoomedScrollBarsAndClamp) {
    dv::view::DefaultImageWindowApp().ZoomPercent(0) = 100;  // 800 x 600 in a 400 x 300 control
    dlg.m_dScrollX = -2000;
    dlg.m_dScrollY = 50;
    dlg.UpdateScrollBars();
    EXPECT_TRUE(BarShown(SB_HORZ));
    EXPECT_TRUE(BarShown(SB_VERT));
    EXPECT_EQ(dlg.m_dScrollX, -400.0);  // last column at the control's edge
    EXPECT_EQ(dlg.m_dScrollY, 0.0);     // never above 0
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    GetScrollInfo(dlg.m_hWnd, SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 800);
    EXPECT_EQ(si.nPage, 400u);
    EXPECT_EQ(si.nPos, 400);

    // Zoomed out below the control's size: no bars, origin 0.
    dv::view::DefaultImageWindowApp().ZoomPercent(0) = 25;
    dlg.UpdateScrollBars();
    EXPECT_FALSE(BarShown(SB_HORZ));
    EXPECT_FALSE(BarShown(SB_VERT));
    EXPECT_EQ(dlg.m_dScrollX, 0.0);
    EXPECT_EQ(dlg.GetVisibleImageRect().right, 800);

    // Zoomed: client points go through the origin and keep it.
    dv::view::DefaultImageWindowApp().ZoomPercent(0) = 200;
    dlg.m_dScrollX = -100;
    dlg.m_dScrollY = -10;
    double x = 0, y = 0;
    ASSERT_EQ(dlg.ClientToImage(POINT{30, 40}, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 110.0);
    EXPECT_DOUBLE_EQ(y, 20.0);
    EXPECT_EQ(dlg.m_dScrollX, -100.0);
}

TEST_F(ImageDlgWindow, WithoutPictureControlNothingHappens) {
    DestroyWindow(picture);
    double x = -1, y = -1;
    EXPECT_EQ(dlg.ClientToImage(POINT{5, 5}, &x, &y), 0);
    const RECT area = {0, 0, 400, 300};
    EXPECT_EQ(dlg.ClientToImage(POINT{5, 5}, &x, &y, &area), 1);  // an area given still works
    dlg.m_dScrollX = 7;
    dlg.UpdateScrollBars();
    EXPECT_EQ(dlg.m_dScrollX, 7.0);
    dlg.InvalidatePicture();
}

TEST_F(ImageDlgWindow, PrimaryView) {
    theApp.m_pPrimaryView = nullptr;
    ASSERT_EQ(dlg.SetPrimaryView(FALSE), 1);
    EXPECT_EQ(theApp.m_pPrimaryView, &dlg);
    auto* copy = static_cast<CDibImage*>(theApp.m_pPrimaryCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nWidth, 800);
    EXPECT_EQ(copy->m_nBpp, 24);
    EXPECT_EQ(theApp.m_bPrimaryChanged, 1);

    // Already the navigator's view, not forced: nothing changes.
    theApp.m_bPrimaryChanged = 0;
    dlg.m_ringDisplay[0].Create(320, 240, 8);
    ASSERT_EQ(dlg.SetPrimaryView(FALSE), 1);
    EXPECT_EQ(theApp.m_bPrimaryChanged, 0);
    EXPECT_EQ(static_cast<CDibImage*>(theApp.m_pPrimaryCopy)->m_nWidth, 800);

    // Forced: the copy follows the current frame.
    ASSERT_EQ(dlg.SetPrimaryView(TRUE), 1);
    EXPECT_EQ(theApp.m_bPrimaryChanged, 1);
    EXPECT_EQ(static_cast<CDibImage*>(theApp.m_pPrimaryCopy)->m_nWidth, 320);
    EXPECT_EQ(static_cast<CDibImage*>(theApp.m_pPrimaryCopy)->m_nBpp, 8);
    EXPECT_EQ(theApp.m_bPrimaryValid, 1);
}

// A window given its own accessor reads its zoom there and publishes itself as the navigator's
// view there, leaving the application's fields alone.
class OwnSettings : public dv::view::ImageWindowApp {
public:
    int& ZoomPercent(int) override { return zoom; }
    void*& PrimaryView() override { return view; }
    void*& PrimaryCopy() override { return copy; }
    int& PrimaryValid() override { return valid; }
    int& PrimaryChanged() override { return changed; }
    RECT& PrimaryVisible() override { return visible; }

    int zoom = 0;
    void* view = nullptr;
    void* copy = nullptr;
    int valid = 0;
    int changed = 0;
    RECT visible = {};
};

TEST_F(ImageDlgWindow, SubstitutedAccessor) {
    OwnSettings own;
    dlg.SetApp(&own);
    dv::view::DefaultImageWindowApp().ZoomPercent(0) = 200;
    theApp.m_pPrimaryView = nullptr;

    own.zoom = 0;  // fitted: 800 x 600 into the 400 x 300 control
    EXPECT_DOUBLE_EQ(dlg.GetZoomFactor(), 0.5);
    own.zoom = 100;
    dlg.UpdateScrollBars();
    EXPECT_TRUE(BarShown(SB_HORZ));

    ASSERT_EQ(dlg.SetPrimaryView(FALSE), 1);
    EXPECT_EQ(own.view, &dlg);
    EXPECT_EQ(own.changed, 1);
    EXPECT_EQ(own.valid, 1);
    EXPECT_GT(own.visible.right, 0);
    EXPECT_EQ(theApp.m_pPrimaryView, nullptr);
    delete static_cast<CDibImage*>(own.copy);

    dlg.SetApp(nullptr);
    EXPECT_DOUBLE_EQ(dlg.GetZoomFactor(), 2.0);
}

}  // namespace
