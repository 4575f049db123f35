// The focus-assist popup: only the bar without Ctrl, every control with it; one sweep however
// often "Auto" is pressed; the threshold and range lines dragged; the bar drawn from the measure
// and the peak the popup reads on its timer; a right click ends it and switches the measuring
// off. Screenshots in both languages go to artefacts/test_view/.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

#include <vector>

#include "app/MeasureApp.h"
#include "measure/ToolPopupDlg.h"
#include "res/ids_view.h"
#include "support/WaitUntil.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/FocusDlg.h"

namespace {

// The sweep lives on the global app object, so it is cleared in both SetUp and TearDown; otherwise
// one test's running flag or history would carry into the next.
void ResetSweep() {
    FocusSweepState& sweep = theApp.m_focusSweep;
    sweep.running = 0;
    sweep.time = 0;
    sweep.offset = 0;
    std::fill(std::begin(sweep.history), std::end(sweep.history), 0);
}

// CtrlHeld is overridden so each test picks the small or full layout through the ctrl field
// instead of the real key state.
class TestFocusDlg : public CFocusDlg {
public:
    bool ctrl = false;

protected:
    bool CtrlHeld() const override { return ctrl; }
};

// The parameter is the language index handed to modules.Use; the screenshot names mark 0 as
// Japanese and 1 as English.
class FocusPopup : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(modules.japanese, nullptr);
        modules.Use(GetParam());
        theApp.m_nCurCamera = 0;
        // A camera without a focus register: the popup's register reads and writes touch no device
        // an earlier test may have left in the record.
        savedType = theApp.m_Camera[0].m_Type;
        theApp.m_Camera[0].m_Type = 0;
        // The fields are, in order, Min 80, Max 180, Always 1 and TH 60; the tests below read them
        // back as the range lines, the Always check box and the threshold line.
        theApp.m_AutoFocus = AutoFocusSettings{80, 180, 1, 60};
        ResetSweep();
        // The offset of -2 is what the full popup must show in its offset box.
        theApp.m_focusSweep.offset = -2;
        theApp.m_bFocusShown = 1;
        SetCursorPos(500, 400);
    }
    // The dialogs are stack objects, so the app's pointer to the popup is cleared here and must
    // not outlive them; the camera type saved in SetUp is put back.
    void TearDown() override {
        theApp.m_Camera[0].m_Type = savedType;
        theApp.m_pFocusDlg = nullptr;
        theApp.m_bFocusShown = 0;
        ResetSweep();
        theApp.m_nFocusState = 0;
    }
    // ctrl is set before Create, so the override already answers when the dialog is built.
    void Open(TestFocusDlg& dlg, bool ctrl) {
        dlg.ctrl = ctrl;
        ASSERT_TRUE(dlg.Create(IDD_FOCUS, nullptr));
        dlg.ShowWindow(SW_SHOW);
    }
    void Shot(HWND dlg, const wchar_t* name) {
        ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep(150);  // the shot is kept for a look; nothing is read from its pixels
        thumbtest::Pump();
        const std::wstring file = std::wstring(name) + (GetParam() ? L"_en.bmp" : L"_ja.bmp");
        EXPECT_TRUE(testing_support::SaveScreenshot(dlg, thumbtest::ArtefactPath(file.c_str())));
    }
    // Maps a value on a 0..scale axis to the bar's vertical middle: for a bar from x 10 to 310,
    // value 60 of 300 gives x = 10 + 300 * 60 / 300 = 70.
    static LPARAM At(const RECT& bar, int value, int scale) {
        return MAKELPARAM(bar.left + (bar.right - bar.left) * value / scale, (bar.top + bar.bottom) / 2);
    }

    thumbtest::ProgramModules modules;
    int savedType = 0;
};

}  // namespace

TEST_P(FocusPopup, OnlyTheBarWithoutCtrlAndEveryControlWithIt) {
    TestFocusDlg small, full;
    Open(small, false);
    Open(full, true);
    RECT smallClient, fullClient, autoButton;
    GetClientRect(small.m_hWnd, &smallClient);
    GetClientRect(full.m_hWnd, &fullClient);
    GetWindowRect(GetDlgItem(full.m_hWnd, IDC_TOOL_FOCUS_AUTO), &autoButton);
    // MapWindowPoints with a count of 2 converts both corners of the RECT from screen to the
    // popup's client coordinates.
    MapWindowPoints(nullptr, full.m_hWnd, reinterpret_cast<POINT*>(&autoButton), 2);
    // Without Ctrl the client area ends where the full layout's Auto button begins, and both
    // layouts have the same width.
    EXPECT_EQ(smallClient.bottom, autoButton.top) << "down to the top of Auto";
    EXPECT_EQ(smallClient.right, fullClient.right);
    RECT range;
    GetWindowRect(GetDlgItem(full.m_hWnd, IDC_TOOL_FOCUS_RANGE), &range);
    MapWindowPoints(nullptr, full.m_hWnd, reinterpret_cast<POINT*>(&range), 2);
    EXPECT_LE(range.bottom, fullClient.bottom) << "with Ctrl the range bar shows";
    EXPECT_EQ(theApp.m_pFocusDlg, &full);
    EXPECT_EQ(IsDlgButtonChecked(full.m_hWnd, IDC_TOOL_FOCUS_ALWAYS), BST_CHECKED);
    EXPECT_EQ(GetDlgItemInt(full.m_hWnd, IDC_TOOL_FOCUS_OFFSET, nullptr, TRUE), static_cast<UINT>(-2));
    // A measure of 150 and one timer tick each give both popups a bar to show before the
    // screenshots.
    theApp.m_nFocusState = 150;
    full.SendMessage(WM_TIMER, kPopupTimer, 0);
    small.SendMessage(WM_TIMER, kPopupTimer, 0);
    Shot(small.m_hWnd, L"focus_small");
    Shot(full.m_hWnd, L"focus_full");
    small.DestroyWindow();
    full.DestroyWindow();
}

TEST_P(FocusPopup, AutoStartsOneSweepHoweverOftenItIsPressed) {
    TestFocusDlg dlg;
    Open(dlg, true);
    // A nonzero history entry is seeded so that the press can be seen to clear it.
    theApp.m_focusSweep.history[10] = 5;
    SetDlgItemTextW(dlg.m_hWnd, IDC_TOOL_FOCUS_OFFSET, L"3");
    SendMessageW(GetDlgItem(dlg.m_hWnd, IDC_TOOL_FOCUS_AUTO), BM_CLICK, 0, 0);
    const FocusSweepState& sweep = theApp.m_focusSweep;
    EXPECT_EQ(sweep.running.load(), 1);
    EXPECT_EQ(sweep.history[10], 0) << "the history is cleared";
    EXPECT_EQ(sweep.offset, 3);
    // A started sweep sets the focus value to Min and switches Always off, both in the settings
    // and in the check box.
    EXPECT_EQ(theApp.m_nFocusValue.load(), 80) << "from AutoFocus.Min";
    EXPECT_EQ(theApp.m_AutoFocus.Always, 0);
    EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_TOOL_FOCUS_ALWAYS), BST_UNCHECKED);
    // The sweep moves on; a second press changes nothing.
    theApp.m_focusSweep.history[80] = 44;
    theApp.m_nFocusValue = 95;
    SetDlgItemTextW(dlg.m_hWnd, IDC_TOOL_FOCUS_OFFSET, L"7");
    SendMessageW(GetDlgItem(dlg.m_hWnd, IDC_TOOL_FOCUS_AUTO), BM_CLICK, 0, 0);
    EXPECT_EQ(sweep.history[80], 44);
    EXPECT_EQ(sweep.offset, 3);
    EXPECT_EQ(theApp.m_nFocusValue.load(), 95);
    // A timer tick moves the slider to the current focus value of 95.
    dlg.SendMessage(WM_TIMER, kPopupTimer, 0);
    EXPECT_EQ(dlg.m_slider.GetPos(), 95) << "the slider follows the sweep";
    dlg.DestroyWindow();
}

TEST_P(FocusPopup, LinesAreDraggedAndTheBarShowsMeasureAndPeak) {
    TestFocusDlg dlg;
    Open(dlg, true);
    // The focus bar is read on a 0..300 axis and the range bar on 0..256, matching the scales
    // passed to At below.
    const RECT focus = dlg.BarRect(IDC_TOOL_FOCUS_BAR), range = dlg.BarRect(IDC_TOOL_FOCUS_RANGE);
    // A press on the threshold line at 60 picks marker 1; dragging it to 150 sets TH within 2,
    // allowing for pixel rounding.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(focus, 60, 300));
    EXPECT_EQ(dlg.m_nDragMarker, 1);
    dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(focus, 150, 300));
    dlg.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_NEAR(theApp.m_AutoFocus.TH, 150, 2);
    // Marker 3 is the Max line at 180 on the range bar; dragging it moves only Max, so Min stays
    // 80.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(range, 180, 256));
    EXPECT_EQ(dlg.m_nDragMarker, 3);
    dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(range, 220, 256));
    dlg.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_NEAR(theApp.m_AutoFocus.Max, 220, 2);
    EXPECT_EQ(theApp.m_AutoFocus.Min, 80);
    // A press in the bar's corner, away from every line, picks no marker.
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(focus.left + 1, focus.top + 1));
    EXPECT_EQ(dlg.m_nDragMarker, 0) << "away from every line";
    dlg.SendMessage(WM_LBUTTONUP, 0, 0);

    // A measure of 240 sets the peak; then 90: green to 90, magenta on to 240.
    theApp.m_nFocusState = 240;
    dlg.SendMessage(WM_TIMER, kPopupTimer, 0);
    ::UpdateWindow(dlg.m_hWnd);
    theApp.m_nFocusState = 90;
    dlg.SendMessage(WM_TIMER, kPopupTimer, 0);
    ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    RECT window;
    GetWindowRect(dlg.m_hWnd, &window);
    POINT origin = {0, 0};
    ClientToScreen(dlg.m_hWnd, &origin);
    // The capture holds the whole window as top-down rows of w BGR triples, so a client point is
    // shifted by the client origin's offset inside the window before indexing.
    auto pixel = [&](int x, int y) {
        return &bgr[(static_cast<size_t>(origin.y - window.top + y) * w + origin.x - window.left + x) * 3];
    };
    const int y = (focus.top + focus.bottom) / 2;
    const int width = focus.right - focus.left;
    // The bars reach the screen while this thread runs messages, later on a busy machine.
    testing_support::WaitUntil([&] {
        thumbtest::Pump();
        if (!testing_support::CaptureWindow(dlg.m_hWnd, bgr, w, h)) return false;
        const unsigned char* m = pixel(focus.left + width * 200 / 300, y);
        return pixel(focus.left + width * 45 / 300, y)[1] == 255 && m[2] == 255 && m[1] == 0;
    });
    ASSERT_TRUE(testing_support::CaptureWindow(dlg.m_hWnd, bgr, w, h));
    // 45 of 300 lies below the current measure of 90, so it is green (byte 1 full, red byte 2
    // empty); 200 lies between 90 and the peak of 240, so it is magenta, with blue and red full
    // and no green.
    const unsigned char* green = pixel(focus.left + width * 45 / 300, y);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[2], 0);
    const unsigned char* magenta = pixel(focus.left + width * 200 / 300, y);
    EXPECT_EQ(magenta[2], 255);
    EXPECT_EQ(magenta[0], 255);
    EXPECT_EQ(magenta[1], 0);

    // A right click anywhere on the popup hides it, clears the app's pointer to it and switches
    // focus measuring off.
    dlg.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(theApp.m_pFocusDlg, nullptr);
    EXPECT_EQ(theApp.m_bFocusShown.load(), 0);
    EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd));
    dlg.DestroyWindow();
}

// Every test runs once per language, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, FocusPopup, ::testing::Values(0, 1));
