// The grid popup, the sight-circle dialog and the text popup as real windows, in both languages:
// the grid popup's change reaches the drawn grid of a still picture and the popup keeps open
// within 150 pixels; the sight-circle dialog follows a centre drag and tells the main dialog when
// it closes; the text popup's buffer on OK, right click and Cancel. Screenshots go to the
// artefacts folder.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "DialogFixture.h"
#include "app/AppMessages.h"
#include "app/MainDlg.h"
#include "app/SettingsMeasure.h"
#include "measure/ColorSwatch.h"
#include "measure/DrawItems.h"
#include "measure/LineSetDlg.h"
#include "measure/TargetSetDlg.h"
#include "measure/TextDlg.h"
#include "res/ids_overlays.h"
#include "support/WaitUntil.h"
#include "platform/WideFormat.h"
#include "view/FrameOverlay.h"

using namespace dialogs_test;

namespace {

const wchar_t* LanguageSuffix(int language) { return language ? L"_en.bmp" : L"_ja.bmp"; }

// Colour of pixel (x, y) from the top-left of a 24-bit picture.
COLORREF Probe(const CDibImage& img, int x, int y) {
    ::GdiFlush();
    const BYTE* p = img.Row(img.m_nHeight - 1 - y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// A grey still picture with the window overlays drawn from the grid settings.
COLORREF GridPixel(const GridSettings& grid, int x, int y) {
    CDibImage still;
    EXPECT_EQ(1, still.Create(320, 240, 24));
    std::memset(still.m_pBits, 100, still.BufferSize());
    dv::view::OverlayInputs in;
    in.grid = grid;
    dv::view::DrawWindowOverlays(still.m_hDC, in, dv::view::SaveGeometry(320, 240));
    return Probe(still, x, y);
}

// Keeps the application fields the tests change.
class OverlayPopupsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the application's resource handle at the running executable's module before any
        // dialog is created.
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        // The grid, sight-circle settings, main window and display mode are saved before being
        // overwritten, so TearDown can put them back. TearDown also runs when the ASSERT below
        // fails.
        grid_ = theApp.m_Grid;
        target_ = theApp.m_Target;
        mainWnd_ = theApp.m_pMainWnd;
        displayMode_ = theApp.m_Camera[0].m_DisplayMode;
        ASSERT_TRUE(parent_.Open());
        // From here, whatever the dialogs send to the main window lands in parent_.m_messages,
        // which Received scans.
        theApp.m_pMainWnd = &parent_;
        theApp.m_nCurCamera = 0;
        theApp.m_Camera[0].m_DisplayMode = 0;  // a still picture
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);
    }
    // Restores every field SetUp saved. It also restores the swatch picker, so the sight-circle
    // test's replacement does not leak into later tests.
    void TearDown() override {
        theApp.m_Grid = grid_;
        theApp.m_Target = target_;
        theApp.m_pMainWnd = mainWnd_;
        theApp.m_Camera[0].m_DisplayMode = displayMode_;
        g_pfnPickSwatchColour = savedPicker_;
        parent_.DestroyWindow();
    }
    // Linear scan of the recorded (message, wParam) pairs; lParam is not compared, and an empty
    // record gives false.
    bool Received(UINT msg, WPARAM wp) const {
        for (const auto& m : parent_.m_messages)
            if (m.first == msg && m.second == wp) return true;
        return false;
    }
    CRecordingParent parent_;
    GridSettings grid_;
    TargetSettings target_;
    CWnd* mainWnd_ = nullptr;
    int displayMode_ = 0;
    // Captured by the member initialiser when the fixture is built, before any test body can
    // replace the picker.
    bool (*savedPicker_)(CWnd*, COLORREF*) = g_pfnPickSwatchColour;
};

// A grid popup that shows the grid and sets the spacing once it is open.
class ScriptedGrid : public CLineSetDlg {
public:
    // Atomic because the helper thread polls it while the UI thread sits in DoModal's loop. It
    // stays null until OnInitDialog has finished its scripted steps.
    std::atomic<HWND> hwnd{nullptr};
    int interval = 50;

protected:
    // The base initialisation runs first so the controls exist. CheckDlgButton alone sends no
    // notification, so BN_CLICKED is sent by hand to run the dialog's own show-grid handler as a
    // real click would.
    BOOL OnInitDialog() override {
        CLineSetDlg::OnInitDialog();
        CheckDlgButton(IDC_GRID_SHOW, BST_CHECKED);
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GRID_SHOW, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDC_GRID_SHOW)));
        // The value is written as signed text; the expectations later find it in
        // theApp.m_Grid.Interval.
        SetDlgItemInt(IDC_GRID_INTERVAL, static_cast<UINT>(interval), TRUE);
        // Published last, so the other thread never sees a window whose initial edits are still
        // pending.
        hwnd = m_hWnd;
        return TRUE;
    }
};

TEST_F(OverlayPopupsWindow, TheGridPopupDrawsTheGridAndClosesOnlyBeyond150Pixels) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        // The colour 0xFF8000 read as a COLORREF (0x00BBGGRR) is RGB(0x00, 0x80, 0xFF), the line
        // colour checked at the end.
        theApp.m_Grid = GridSettings{0, 0xFF8000, 0, 0, 1, 0, 100};
        // Sampled while the grid is still hidden, so this is the grey background pixel.
        const COLORREF before = GridPixel(theApp.m_Grid, 50, 25);
        // Cleared each round so Received only sees messages from this language's popup.
        parent_.m_messages.clear();
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);

        ScriptedGrid grid;
        std::atomic<bool> stayedOpen{false}, rightClickKept{false};
        std::thread mover([&] {
            // If the wait ends without a window, the thread returns and the expectations below
            // fail.
            testing_support::WaitUntil([&] { return grid.hwnd != nullptr; });
            const HWND hwnd = grid.hwnd;
            if (!hwnd) return;
            ::Sleep(200);  // the shot is kept for a look
            testing_support::SaveScreenshot(hwnd, ArtefactPath((std::wstring(L"grid") + LanguageSuffix(language)).c_str()));
            ::PostMessageW(::GetDlgItem(hwnd, IDC_GRID_SAVE), WM_RBUTTONUP, 0, 0);
            ::Sleep(150);  // a chance to close wrongly; on a slow machine the check only gets weaker
            // The right click was posted to the save box; the popup must still be visible
            // afterwards.
            rightClickKept = ::IsWindowVisible(hwnd) != FALSE;
            // Taken once, so both cursor moves are measured from the same edges.
            const RECT r = WindowRect(hwnd);
            ::SetCursorPos(r.right + 100, (r.top + r.bottom) / 2);
            ::Sleep(300);  // as above
            // At 100 pixels past the right edge the cursor is still inside the 150-pixel margin,
            // so the popup should be open.
            stayedOpen = ::IsWindowVisible(hwnd) != FALSE;
            ::SetCursorPos(r.right + 200, (r.top + r.bottom) / 2);
            // At 200 pixels past the edge the popup should close by itself with IDOK.
            testing_support::WaitUntil([&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); });
            // Escape is posted only if it did not close, so DoModal returns rather than hanging;
            // that result is then not IDOK and the first expectation fails.
            if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        const INT_PTR result = grid.DoModal();
        // Joined before the checks so every atomic holds its final value.
        mover.join();
        EXPECT_EQ(result, IDOK) << "ended by the cursor 200 pixels away";
        EXPECT_TRUE(rightClickKept) << "a right click does not end the grid popup";
        EXPECT_TRUE(stayedOpen) << "100 pixels away";
        EXPECT_EQ(theApp.m_Grid.ShowFlg, 1);
        EXPECT_EQ(theApp.m_Grid.Interval, 50);
        EXPECT_TRUE(Received(WM_APP_REDRAW_CAMERA, 0)) << "the still picture is redrawn";

        // A line of the new spacing at x = 50 (none before: the grid was hidden).
        const COLORREF line = RGB(0x00, 0x80, 0xFF);
        // With spacing 50 the column x = 50 carries a line, and x = 75, halfway to the next line,
        // does not. Before the popup, x = 50 was the grey background.
        EXPECT_NE(before, line);
        EXPECT_EQ(GridPixel(theApp.m_Grid, 50, 25), line);
        EXPECT_NE(GridPixel(theApp.m_Grid, 75, 25), line);
    }
}

// A grid popup that changes every setting, then presses "規定値".
class DefaultsGrid : public CLineSetDlg {
protected:
    // Everything happens inside OnInitDialog with no second thread. It types an offset of -40 and
    // a width of 9, reads what the dialog made of them, presses the defaults button, reads the
    // controls again and ends the dialog with IDOK.
    BOOL OnInitDialog() override {
        CLineSetDlg::OnInitDialog();
        // Cast to UINT with the signed flag TRUE so the edit shows "-40".
        SetDlgItemInt(IDC_GRID_OFFSET_X, static_cast<UINT>(-40), TRUE);
        SetDlgItemInt(IDC_GRID_WIDTH, 9, TRUE);
        // Read straight after the typing: this relies on the dialog's change handler writing
        // theApp.m_Grid synchronously, with no message pumping.
        width = theApp.m_Grid.Width;
        widthText = static_cast<int>(GetDlgItemInt(IDC_GRID_WIDTH, nullptr, TRUE));
        offsetX = theApp.m_Grid.OffsetX;
        sliderX = static_cast<int>(SendDlgItemMessage(IDC_GRID_OFFSET_X_SLIDER, TBM_GETPOS));
        // Unlike ScriptedGrid, this notification carries a zero lParam.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GRID_DEFAULTS, BN_CLICKED), 0);
        afterEdit = static_cast<int>(GetDlgItemInt(IDC_GRID_INTERVAL, nullptr, TRUE));
        afterSlider = static_cast<int>(SendDlgItemMessage(IDC_GRID_OFFSET_X_SLIDER, TBM_GETPOS));
        afterWidth = static_cast<int>(GetDlgItemInt(IDC_GRID_WIDTH, nullptr, TRUE));
        afterSave = IsDlgButtonChecked(IDC_GRID_SAVE);
        // Ending from OnInitDialog makes DoModal return IDOK without waiting for user input.
        EndDialog(IDOK);
        return TRUE;
    }

public:
    int width = 0, widthText = 0, offsetX = 0, sliderX = 0;
    int afterEdit = 0, afterSlider = 0, afterWidth = 0;
    // Starts at 1 so that only a real read of an unticked box yields BST_UNCHECKED (0).
    UINT afterSave = 1;
};

TEST_F(OverlayPopupsWindow, TheGridWidthIsClampedAndDefaultsKeepTheGridShown) {
    LanguageScope scope(0);
    // Every field starts away from its default value, so each default-value expectation below
    // shows an actual change.
    theApp.m_Grid = GridSettings{1, 0x123456, 10, 20, 2, 1, 300};
    DefaultsGrid grid;
    EXPECT_EQ(grid.DoModal(), IDOK);
    EXPECT_EQ(grid.offsetX, -40);
    EXPECT_EQ(grid.sliderX, -40) << "the row follows its edit";
    // The typed 9 is held to the top of the 1..3 range, both in the record and in the edit text.
    EXPECT_EQ(grid.width, 3) << "width clamped to 1..3";
    EXPECT_EQ(grid.widthText, 3);
    EXPECT_EQ(theApp.m_Grid.ShowFlg, 1) << "規定値 leaves the grid shown";
    EXPECT_EQ(theApp.m_Grid.Color, 0xFF8000);
    EXPECT_EQ(theApp.m_Grid.Interval, 100);
    EXPECT_EQ(theApp.m_Grid.OffsetX, 0);
    EXPECT_EQ(theApp.m_Grid.Width, 1);
    EXPECT_EQ(theApp.m_Grid.Save, 0);
    EXPECT_EQ(grid.afterEdit, 100);
    EXPECT_EQ(grid.afterSlider, 0);
    EXPECT_EQ(grid.afterWidth, 1);
    EXPECT_EQ(grid.afterSave, static_cast<UINT>(BST_UNCHECKED));
}

// EnumThreadWindows callback. It skips hidden windows and windows without the text edit; the first
// match is written through data, and returning FALSE stops the enumeration there.
BOOL CALLBACK FindTextPopup(HWND hwnd, LPARAM data) {
    if (!::IsWindowVisible(hwnd) || !::GetDlgItem(hwnd, IDC_TEXT_ENTRY_EDIT)) return TRUE;
    *reinterpret_cast<HWND*>(data) = hwnd;
    return FALSE;
}

// The shown text popup among the windows of the thread.
HWND VisibleTextPopup(DWORD thread) {
    // Stays null when the thread shows no such window.
    HWND found = nullptr;
    ::EnumThreadWindows(thread, FindTextPopup, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Installed as g_pfnPickSwatchColour by the sight-circle test. It reports RGB(0, 0, 200) as picked
// and opens no dialog.
bool PickBlue(CWnd*, COLORREF* colour) {
    *colour = RGB(0, 0, 200);
    return true;
}

TEST_F(OverlayPopupsWindow, TheSightCircleDialogFollowsACentreDragAndReportsItsClose) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        // LinePenStyle is set to 2 after the defaults, so the style combo's selection can be
        // checked against 2.
        DefaultMeasureSettings(theApp);
        theApp.m_Target.LinePenStyle = 2;
        parent_.m_messages.clear();
        const POINT cursor = ScreenCentre();
        ::SetCursorPos(cursor.x, cursor.y);

        // Created modeless with new and Create, and registered in theApp.m_pTargetSetDlg, as the
        // main dialog does. CloseAndDelete later clears that pointer.
        auto* dlg = new CTargetSetDlg(&parent_);
        ASSERT_TRUE(dlg->Create(CTargetSetDlg::IDD, &parent_));
        dlg->ShowWindow(SW_SHOW);
        theApp.m_pTargetSetDlg = dlg;
        const HWND hwnd = dlg->m_hWnd;
        // Lets the dialog place itself and process its startup messages before its rectangle is
        // read.
        Pump(100);
        const RECT r = WindowRect(hwnd);
        // The dialog's bottom-right corner sits exactly on the cursor.
        EXPECT_EQ(r.right, cursor.x) << "bottom-right corner at the cursor";
        EXPECT_EQ(r.bottom, cursor.y);
        EXPECT_EQ(ItemText(hwnd, IDC_TARGET_X), L"320");
        EXPECT_EQ(ItemText(hwnd, IDC_TARGET_COUNT), L"5");
        EXPECT_EQ(::SendDlgItemMessageW(hwnd, IDC_TARGET_LINE_STYLE, CB_GETCOUNT, 0, 0), 5);
        EXPECT_EQ(::SendDlgItemMessageW(hwnd, IDC_TARGET_LINE_STYLE, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(::SendDlgItemMessageW(hwnd, IDC_TARGET_UNIT, CB_GETCURSEL, 0, 0), 4);
        EXPECT_TRUE(testing_support::SaveScreenshot(hwnd, ArtefactPath((std::wstring(L"sight") + LanguageSuffix(language)).c_str())));

        // The image window drags the centre: the edits follow within 400 ms.
        theApp.m_Target.Pos = POINT{6123, 77};
        // 450 ms is longer than the 400 ms within which the edits should follow a changed centre.
        Pump(450);
        EXPECT_EQ(ItemText(hwnd, IDC_TARGET_X), L"6123") << "a centre past 5000 keeps its place";
        EXPECT_EQ(ItemText(hwnd, IDC_TARGET_Y), L"77");
        EXPECT_EQ(theApp.m_Target.Pos.x, 6123);

        // Typed values: the count and pitch are kept drawable, the centre is stored as typed.
        ::SetDlgItemTextW(hwnd, IDC_TARGET_COUNT, L"1000000");
        ::SetDlgItemTextW(hwnd, IDC_TARGET_PITCH, L"0");
        ::SetDlgItemTextW(hwnd, IDC_TARGET_Y, L"5500");
        // Each SetDlgItemTextW sends the edit's change notification synchronously, so the record
        // is already updated. 1000000 circles are held to 50 and a pitch of 0 is raised to 1.
        EXPECT_EQ(theApp.m_Target.CircleNum, 50);
        EXPECT_EQ(theApp.m_Target.Interval, 1);
        EXPECT_EQ(theApp.m_Target.Pos.y, 5500);
        // A second wait checks that the follow-the-drag polling does not overwrite the typed Y.
        Pump(450);
        EXPECT_EQ(ItemText(hwnd, IDC_TARGET_Y), L"5500") << "the typed centre is not taken for a drag";

        ::CheckDlgButton(hwnd, IDC_TARGET_SHOW_CIRCLE, BST_CHECKED);
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_TARGET_SHOW_CIRCLE, BN_CLICKED), 0);
        EXPECT_EQ(theApp.m_Target.ShowCircle, 1);
        ::SendDlgItemMessageW(hwnd, IDC_TARGET_UNIT, CB_SETCURSEL, 1, 0);
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_TARGET_UNIT, CBN_SELCHANGE), 0);
        EXPECT_EQ(theApp.m_Target.Unit, 1);

        // A click released on the circle swatch picks its colour.
        g_pfnPickSwatchColour = PickBlue;
        // SwatchRect gives client coordinates; the button-up message is sent at the swatch's
        // centre.
        const RECT swatch = SwatchRect(*dlg, IDC_TARGET_CIRCLE_COLOR);
        ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2));
        EXPECT_EQ(theApp.m_Target.CircleColor, static_cast<int>(RGB(0, 0, 200)));
        // Only the circle swatch was clicked, so the line colour must not change.
        EXPECT_NE(theApp.m_Target.LineColor, static_cast<int>(RGB(0, 0, 200)));

        // "閉じる": the main dialog hears of it and deletes the dialog.
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Closing sends WM_APP_TARGET_SET_CLOSED with wParam 1 to the main window, and the window
        // itself is destroyed.
        EXPECT_TRUE(Received(WM_APP_TARGET_SET_CLOSED, 1));
        EXPECT_FALSE(::IsWindow(hwnd));
        // Checks that the main dialog's close hook is CloseAndDelete, then calls it as the main
        // dialog would; the registered pointer must be cleared.
        ASSERT_EQ(CMainDlg::s_pfnCloseTargetSet, &CTargetSetDlg::CloseAndDelete);
        CMainDlg::s_pfnCloseTargetSet(theApp);
        EXPECT_EQ(theApp.m_pTargetSetDlg, nullptr);
    }
}

// A text popup that runs one script once it is open.
class ScriptedText : public CTextDlg {
public:
    // Each value selects one script run from OnInitDialog.
    enum class Action { EmptyThenOk, TypeThenCancel, TypeThenRightClick, LongThenOk };
    explicit ScriptedText(Action a) : action_(a) {}
    // The edit's text at opening; every case expects the text given by SetText.
    std::wstring shown;

protected:
    BOOL OnInitDialog() override {
        CTextDlg::OnInitDialog();
        wchar_t text[kTextDlgChars] = {};
        GetDlgItemText(IDC_TEXT_ENTRY_EDIT, text, kTextDlgChars);
        shown = text;
        const HWND edit = ::GetDlgItem(m_hWnd, IDC_TEXT_ENTRY_EDIT);
        switch (action_) {
        case Action::EmptyThenOk:
            SetDlgItemText(IDC_TEXT_ENTRY_EDIT, L"");
            // Posted rather than sent, so the click is handled after OnInitDialog returns, inside
            // the modal loop.
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            break;
        case Action::TypeThenCancel:
            SetDlgItemText(IDC_TEXT_ENTRY_EDIT, L"typed");
            PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            break;
        // A right button down and up on the edit; the expected result is IDOK with the two-line
        // text taken.
        case Action::TypeThenRightClick:
            SetDlgItemText(IDC_TEXT_ENTRY_EDIT, L"行1\r\nline 2");
            ::PostMessageW(edit, WM_RBUTTONDOWN, MK_RBUTTON, 0);
            ::PostMessageW(edit, WM_RBUTTONUP, 0, 0);
            break;
        case Action::LongThenOk:
            ::SendMessageW(edit, EM_SETLIMITTEXT, 4000, 0);
            // The edit limit is raised to 4000 first so the edit holds all 1500 characters. The
            // expected buffer is kTextDlgChars - 1 of them, which leaves room for the terminator.
            SetDlgItemText(IDC_TEXT_ENTRY_EDIT, std::wstring(1500, L'x').c_str());
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            break;
        }
        return TRUE;
    }

private:
    Action action_;
};

TEST_F(OverlayPopupsWindow, TheTextPopupTakesTheEditOnOkOrRightClickAndKeepsTheBufferOnCancel) {
    LanguageScope scope(0);
    using A = ScriptedText::Action;
    struct {
        A action;
        INT_PTR result;
        std::wstring buffer;
    } const cases[] = {
        {A::EmptyThenOk, IDOK, L""},
        {A::TypeThenCancel, IDCANCEL, L"old text"},
        {A::TypeThenRightClick, IDOK, L"行1\r\nline 2"},
        {A::LongThenOk, IDOK, std::wstring(kTextDlgChars - 1, L'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        ScriptedText dlg(c.action);
        // Seeds the buffer before DoModal; on Cancel it must still read "old text" even though
        // "typed" was entered.
        dlg.SetText(L"old text");
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.shown, L"old text");
        EXPECT_EQ(std::wstring(dlg.m_szText), c.buffer);
    }
}

// The text popup as the image window runs it for a text item, with a screenshot per language.
TEST_F(OverlayPopupsWindow, ATextItemIsPlacedThroughTheTextPopup) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        const POINT cursor = ScreenCentre();
        ::SetCursorPos(cursor.x, cursor.y);
        CDrawText item;
        // Empties the item's text, so any text found afterwards came from the popup.
        dv::FormatWide(item.m_szText, L"%s", L"");
        std::atomic<bool> placed{false};
        // Captured on the UI thread, because the typist must search this thread's windows, not its
        // own.
        const DWORD uiThread = ::GetCurrentThreadId();
        std::thread typist([&] {
            HWND dlg = nullptr;
            testing_support::WaitUntil([&] { return (dlg = VisibleTextPopup(uiThread)) != nullptr; });
            if (!dlg) return;
            const RECT r = WindowRect(dlg);
            // The popup's top-left corner should sit exactly on the cursor set above.
            placed = r.left == cursor.x && r.top == cursor.y;
            ::SetDlgItemTextW(dlg, IDC_TEXT_ENTRY_EDIT, L"Sample 試料 A");
            ::Sleep(100);  // the shot is kept for a look
            testing_support::SaveScreenshot(dlg, ArtefactPath((std::wstring(L"text") + LanguageSuffix(language)).c_str()));
            ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        // Runs the popup modally on this thread while the typist fills in the edit and posts OK.
        const INT_PTR result = RunTextPopup(item, &parent_);
        typist.join();
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(placed) << "top-left corner at the cursor";
        EXPECT_STREQ(item.m_szText, L"Sample 試料 A");
    }
}

}  // namespace
