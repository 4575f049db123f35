// The automatic-exposure and binarisation popups over camera records of the application: the
// exclusive kind boxes and the remembered "off" kinds, the level and threshold rows (a typed
// threshold past the slider is kept), the links to the other camera, the redraw of a still
// picture, the dropped list that keeps the binarisation popup open, and screenshots of both in
// both languages.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "app/AppMessages.h"
#include "app/MeasureApp.h"
#include "res/ids_view.h"
#include "tests/view/ThumbnailFixture.h"
#include "view/AutoIrisSetDlg.h"
#include "view/BinaryDlg.h"

namespace {

class ToolPopups : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(modules.japanese, nullptr);
        language = GetParam();
        modules.Use(language);
        savedExe = theApp.m_hResExe;
        theApp.m_hResExe = modules.japanese;
        theApp.m_hResEnglish = modules.english;
        theApp.m_nLanguage = language;
        ASSERT_TRUE(main.CreateMain(100, 100));
        savedMain = theApp.m_pMainWnd;
        theApp.m_pMainWnd = &main;
        theApp.m_nCurCamera = 0;
        theApp.m_bTwoCameras = 0;
        for (CCameraUnit& c : theApp.m_Camera) {
            c.m_AutoIris = 0, c.m_AILevel = 128, c.m_BinaryFlg = 0, c.m_BinaryType = 0, c.m_Binary = 100;
            c.m_DisplayMode = 0;
        }
        SetCursorPos(400, 300);
    }
    void TearDown() override {
        theApp.m_pMainWnd = savedMain;
        theApp.m_hResExe = savedExe;
        theApp.m_hResEnglish = nullptr;
        theApp.m_nLanguage = 0;
        theApp.m_bTwoCameras = 0;
        theApp.m_TwoCamMode[6] = theApp.m_TwoCamMode[7] = 0;
        main.DestroyWindow();
    }
    void Shot(HWND dlg, const wchar_t* name) {
        ::UpdateWindow(dlg);
        Sleep(150);  // the shot is kept for a look; nothing is read from its pixels
        thumbtest::Pump();
        const std::wstring file = std::wstring(name) + (language ? L"_en.bmp" : L"_ja.bmp");
        EXPECT_TRUE(testing_support::SaveScreenshot(dlg, thumbtest::ArtefactPath(file.c_str())));
    }
    static void Type(HWND dlg, int edit, const wchar_t* text) { SetDlgItemTextW(dlg, edit, text); }
    static void Click(HWND dlg, int id) { SendMessageW(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

    thumbtest::ProgramModules modules;
    thumbtest::RecordingMain main;
    CWnd* savedMain = nullptr;
    HINSTANCE savedExe = nullptr;
    int language = 0;
};

}  // namespace

TEST_P(ToolPopups, AutoIrisKindsAreExclusiveAndUncheckingRemembersTheKind) {
    CAutoIrisSetDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_AUTO_IRIS, nullptr));
    dlg.ShowWindow(SW_SHOW);
    const CCameraUnit& cam = theApp.m_Camera[0];
    EXPECT_EQ(SendDlgItemMessageW(dlg.m_hWnd, IDC_TOOL_AI_SLIDER, TBM_GETPOS, 0, 0), 128);
    Click(dlg.m_hWnd, IDC_TOOL_AI_EXPOSURE);
    EXPECT_EQ(cam.m_AutoIris, 1);
    EXPECT_EQ(main.Last(WM_APP_SET_STATUS_TEXT)->wp, 5u);
    EXPECT_EQ(main.Last(WM_APP_SET_STATUS_TEXT)->text, language ? L"AI Exposure" : L"AI 露出");
    Click(dlg.m_hWnd, IDC_TOOL_AI_GAIN);
    EXPECT_EQ(cam.m_AutoIris, 2);
    EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_TOOL_AI_EXPOSURE), BST_UNCHECKED);
    Shot(dlg.m_hWnd, L"auto_iris");
    Click(dlg.m_hWnd, IDC_TOOL_AI_GAIN);
    EXPECT_EQ(cam.m_AutoIris, -2) << "off, the gain kind remembered";
    EXPECT_EQ(main.Last(WM_APP_SET_STATUS_TEXT)->text, L"");
    Click(dlg.m_hWnd, IDC_TOOL_AI_EXPOSURE);
    Click(dlg.m_hWnd, IDC_TOOL_AI_EXPOSURE);
    EXPECT_EQ(cam.m_AutoIris, -1) << "off, the exposure kind remembered";

    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[7] = 1;  // "AI"
    Type(dlg.m_hWnd, IDC_TOOL_AI_EDIT, L"200");
    EXPECT_EQ(cam.m_AILevel, 200);
    EXPECT_EQ(theApp.m_Camera[1].m_AILevel, 200);
    EXPECT_EQ(SendDlgItemMessageW(dlg.m_hWnd, IDC_TOOL_AI_SLIDER, TBM_GETPOS, 0, 0), 200);
    HWND slider = GetDlgItem(dlg.m_hWnd, IDC_TOOL_AI_SLIDER);
    SendMessageW(slider, TBM_SETPOS, TRUE, 40);
    dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 40), reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(cam.m_AILevel, 40);
    dlg.DestroyWindow();
}

TEST_P(ToolPopups, BinarisationStoresTheTypedThresholdAndRedrawsAStill) {
    CBinaryDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_BINARY, nullptr));
    dlg.ShowWindow(SW_SHOW);
    CCameraUnit& cam = theApp.m_Camera[0];
    HWND box = GetDlgItem(dlg.m_hWnd, IDC_TOOL_BIN_TYPE);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 5);
    wchar_t last[64] = {};
    SendMessageW(box, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(last));
    EXPECT_STREQ(last, language ? L"Brightness difference" : L"明るさの差");
    SendMessageW(box, CB_SETCURSEL, 3, 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TOOL_BIN_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(cam.m_BinaryType, 3);
    EXPECT_EQ(main.Count(WM_APP_REDRAW_CAMERA), 0) << "a new channel alone draws nothing again";

    Type(dlg.m_hWnd, IDC_TOOL_BIN_EDIT, L"300");
    EXPECT_EQ(cam.m_Binary, 300);
    EXPECT_EQ(GetDlgItemInt(dlg.m_hWnd, IDC_TOOL_BIN_EDIT, nullptr, TRUE), 300u) << "the typed value stays shown";
    EXPECT_EQ(SendDlgItemMessageW(dlg.m_hWnd, IDC_TOOL_BIN_SLIDER, TBM_GETPOS, 0, 0), 255) << "the slider stops at 255";
    EXPECT_EQ(main.Count(WM_APP_REDRAW_CAMERA), 1);

    theApp.m_bTwoCameras = 1;
    theApp.m_TwoCamMode[6] = 1;  // "Binary"
    theApp.m_Camera[1].m_DisplayMode = 1;  // live: its frames show the change themselves
    main.messages.clear();
    Click(dlg.m_hWnd, IDC_TOOL_BIN_SHOW);
    EXPECT_EQ(cam.m_BinaryFlg, 1);
    EXPECT_EQ(theApp.m_Camera[1].m_BinaryFlg, 1);
    ASSERT_EQ(main.Count(WM_APP_REDRAW_CAMERA), 1);
    EXPECT_EQ(main.Last(WM_APP_REDRAW_CAMERA)->wp, 0u);
    Shot(dlg.m_hWnd, L"binarisation");

    // The dropped list reaches below the popup: the cursor on it keeps the popup open.
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{sizeof(info)};
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    RECT list, popup;
    GetWindowRect(info.hwndList, &list);
    GetWindowRect(dlg.m_hWnd, &popup);
    ASSERT_GT(list.bottom, popup.bottom);
    SetCursorPos((list.left + list.right) / 2, list.bottom - 3);
    dlg.SendMessage(WM_TIMER, kPopupTimer, 0);
    EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
    SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
    SetCursorPos(popup.right + 200, popup.bottom + 200);
    dlg.SendMessage(WM_TIMER, kPopupTimer, 0);
    EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd)) << "the cursor gone: the popup ends";
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolPopups, ::testing::Values(0, 1));
