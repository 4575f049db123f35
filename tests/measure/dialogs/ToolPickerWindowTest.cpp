// The tool pickers as real windows: placement and size, skin and highlight, the choice and the
// panel's label after a run, closing when the cursor leaves (with the drawing picker's
// tolerance), right click and Escape; screenshots in both languages.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DialogFixture.h"
#include "measure/PopupPlacement.h"
#include "measure/TargetSetDlg.h"
#include "measure/ToolPickerRun.h"
#include "res/ids_app.h"
#include "res/ids_tools.h"
#include "support/WaitUntil.h"

using namespace dialogs_test;

namespace {

// A picker that posts itself a list of messages once it is open, so a modal run can be driven.
class ScriptedPicker : public CToolPickerDlg {
public:
    // One scripted message: the message, its wParam and a control id; the id is the lParam for
    // WM_COMMAND, and the target window for the right-button messages.
    struct Step {
        UINT msg;
        WPARAM wp;
        int control;  // lParam: the control's window when not 0
    };
    ScriptedPicker(PickerType type, std::vector<Step> steps) : CToolPickerDlg(type, nullptr), steps_(std::move(steps)) {}
    // Atomic because CursorMover and the grid test's helper thread poll it while the modal loop
    // runs on the test thread; it stays null until the dialog exists.
    std::atomic<HWND> hwnd{nullptr};
    // -2 means OnOK never ran, as after Escape; a run ended as OK overwrites it with the picker's
    // highlight, where -1 is no highlight.
    int highlightAtEnd = -2;

protected:
    // The base runs first so the controls exist for GetDlgItem, and hwnd is set before anything is
    // posted. Posted messages are only handled once the modal loop pumps, so the steps arrive in
    // list order after the dialog is shown.
    BOOL OnInitDialog() override {
        CToolPickerDlg::OnInitDialog();
        hwnd = m_hWnd;
        for (const Step& s : steps_) {
            HWND target = m_hWnd;
            LPARAM lp = 0;
            if (s.control) lp = reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, s.control));
            // Right-button messages go to the button window itself with lParam 0; every other step
            // goes to the dialog.
            if (s.msg == WM_RBUTTONUP || s.msg == WM_RBUTTONDOWN) target = ::GetDlgItem(m_hWnd, s.control);
            ::PostMessageW(target, s.msg, s.wp, s.msg == WM_COMMAND ? lp : 0);
        }
        return TRUE;
    }
    // Reads the highlight before the base ends the dialog, so the test can still see the state at
    // the moment of OK.
    void OnOK() override {
        highlightAtEnd = Highlight();
        CToolPickerDlg::OnOK();
    }

private:
    std::vector<Step> steps_;
};

// Mimics the notification a pushbutton sends its parent: the id in the low word, BN_CLICKED in the
// high word, the button's window as lParam.
ScriptedPicker::Step Click(int id) { return {WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), id}; }
// Only the button-up message is posted; no WM_RBUTTONDOWN precedes it.
ScriptedPicker::Step RightClick(int id) { return {WM_RBUTTONUP, 0, id}; }

// Stands in for the panel: it keeps the last label it was given and every measurement kind it was
// asked to start, in order.
class RecordingPanel : public IPickerPanel {
public:
    void SetPickerLabel(PickerType, const wchar_t* text) override { label = text; }
    void BeginMeasureItem(int kind) override { started.push_back(kind); }
    std::wstring label;
    std::vector<int> started;
};

// The buffer is zeroed and holds 255 characters plus the terminator.
std::wstring Text(UINT id) {
    wchar_t buf[256] = {};
    LoadText(buf, id);
    return buf;
}

class ToolPickerWindow : public ::testing::Test {
protected:
    // Strings and templates load from the test executable. The two last-picked kinds are saved for
    // TearDown, and the cursor starts at the screen centre.
    void SetUp() override {
        theApp.m_hResExe = ::GetModuleHandleW(nullptr);
        ws_ = &theApp.m_workspace;
        saved_[0] = ws_->m_nPickLength;
        saved_[1] = ws_->m_nPickDraw;
        ::SetCursorPos(ScreenCentre().x, ScreenCentre().y);
    }
    void TearDown() override {
        ws_->m_nPickLength = saved_[0];
        ws_->m_nPickDraw = saved_[1];
    }
    CMeasureWorkspace* ws_ = nullptr;
    int saved_[2] = {};
};

// Moves the cursor from another thread while a picker runs modally; the run ends the test's wait
// with Escape when the picker never closes.
class CursorMover {
public:
    // The thread waits for the picker's window, or gives up when the wait ends with none. It then
    // sets the cursor dx pixels right of the window's right edge at half its height and holds it
    // there holdMs.
    CursorMover(ScriptedPicker& picker, int dx, DWORD holdMs, bool* stayedOpen)
        : thread_([&picker, dx, holdMs, stayedOpen] {
              testing_support::WaitUntil([&] { return picker.hwnd.load() != nullptr; });
              const HWND hwnd = picker.hwnd;
              if (!hwnd) return;
              const RECT r = WindowRect(hwnd);
              ::SetCursorPos(r.right + dx, (r.top + r.bottom) / 2);
              ::Sleep(holdMs);  // a chance to close wrongly; on a slow machine the check only gets weaker
              // Visibility is sampled at the end of the hold, before the cursor moves further
              // away.
              if (stayedOpen) *stayedOpen = ::IsWindowVisible(hwnd) != FALSE;
              // With a hold, the cursor then moves 200 pixels past the edge, where any picker
              // should close.
              if (holdMs) ::SetCursorPos(r.right + 200, (r.top + r.bottom) / 2);
              testing_support::WaitUntil([&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); });
              // If the picker is still visible once the wait ends, Escape ends the run, so DoModal
              // returns IDCANCEL and fails the IDOK check instead of hanging.
              if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
          }) {}
    // Joining here keeps the captured picker and flag alive for as long as the thread uses them.
    ~CursorMover() { thread_.join(); }

private:
    std::thread thread_;
};

}  // namespace

TEST_F(ToolPickerWindow, AClickOnTheHighlightedButtonKeepsTheKindAndThePanelStartsIt) {
    LanguageScope language(0);
    // The last length pick starts as 2. The run leaves it at 1, and the panel starts kind 1
    // exactly once, so the second click on the lit button starts the tool.
    ws_->m_nPickLength = 2;
    // Circle picked, then pressed again (highlight off), then a right click ends the run as OK.
    ScriptedPicker picker(PickerType::Length,
                          {Click(IDC_PICK_CIRCLE), Click(IDC_PICK_CIRCLE), RightClick(IDC_PICK_LINE)});
    RecordingPanel panel;
    EXPECT_EQ(RunToolPicker(picker, panel), IDOK);
    EXPECT_EQ(picker.highlightAtEnd, -1);
    EXPECT_EQ(ws_->m_nPickLength, 1);
    EXPECT_EQ(panel.label, Text(IDS_MTEXT_LENGTH_CIRCLE));
    EXPECT_EQ(panel.started, std::vector<int>{1});

    // Only the highlighted button pressed: the label is set, nothing starts.
    ScriptedPicker again(PickerType::Length, {Click(IDC_PICK_CIRCLE), RightClick(IDC_PICK_CIRCLE)});
    RecordingPanel quiet;
    EXPECT_EQ(RunToolPicker(again, quiet), IDOK);
    EXPECT_EQ(ws_->m_nPickLength, 1);
    EXPECT_EQ(quiet.label, Text(IDS_MTEXT_LENGTH_CIRCLE));
    EXPECT_TRUE(quiet.started.empty());
}

TEST_F(ToolPickerWindow, EscapeDestroysThePickerAndGridAndSightDropTheHighlight) {
    LanguageScope language(0);
    // Sight and Escape must leave the last drawing pick at 2; the label is still the scale text.
    ws_->m_nPickDraw = 2;
    ScriptedPicker picker(PickerType::Drawing, {Click(IDC_PICK_SIGHT), {WM_KEYDOWN, VK_ESCAPE, 0}});
    RecordingPanel panel;
    EXPECT_EQ(RunToolPicker(picker, panel), IDCANCEL);
    EXPECT_EQ(picker.highlightAtEnd, -2) << "Escape is no OK";
    ASSERT_NE(theApp.m_pTargetSetDlg, nullptr) << "the sight-circle dialog opened modeless";
    EXPECT_TRUE(::IsWindowVisible(theApp.m_pTargetSetDlg->m_hWnd));
    // Closes the modeless dialog so it cannot outlive this test.
    CTargetSetDlg::CloseAndDelete(theApp);
    EXPECT_EQ(ws_->m_nPickDraw, 2);
    EXPECT_EQ(panel.label, Text(IDS_MTEXT_DRAW_SCALE));
    EXPECT_TRUE(panel.started.empty());

    // The grid popup runs modally over the picker; the cursor leaving ends both.
    ScriptedPicker grid(PickerType::Drawing, {Click(IDC_PICK_GRID)});
    // The grid popup runs on this thread, so the helper thread looks for it by this thread's id.
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread away([&grid, uiThread] {
        // Once the grid popup shows over the picker (a second visible window of the thread).
        testing_support::WaitUntil([&] {
            // The picker's window and the first other visible window found on the thread.
            struct Seen {
                HWND picker, other;
            } seen{grid.hwnd.load(), nullptr};
            ::EnumThreadWindows(
                uiThread,
                [](HWND w, LPARAM lp) WINAPI -> BOOL {
                    Seen& s = *reinterpret_cast<Seen*>(lp);
                    if (w != s.picker && ::IsWindowVisible(w)) s.other = w;
                    // Returning FALSE stops the enumeration at the first such window.
                    return s.other ? FALSE : TRUE;
                },
                reinterpret_cast<LPARAM>(&seen));
            return seen.picker && seen.other;
        });
        ::SetCursorPos(10, 10);
    });
    // The cursor at (10,10) ends the grid popup and the picker together, and the picker reports
    // OK.
    EXPECT_EQ(grid.DoModal(), IDOK);
    away.join();
    EXPECT_EQ(grid.highlightAtEnd, -1);
    EXPECT_EQ(grid.Chosen(), 0);
}

TEST_F(ToolPickerWindow, ALengthPickerEndsWhenTheCursorLeaves) {
    LanguageScope language(0);
    ScriptedPicker picker(PickerType::Length, {});
    // One pixel outside, with no hold: the length picker is expected to close by itself.
    CursorMover mover(picker, 1, 0, nullptr);
    EXPECT_EQ(picker.DoModal(), IDOK);
}

TEST_F(ToolPickerWindow, TheDrawingPickerStaysWhileTheCursorIsWithin50Pixels) {
    LanguageScope language(0);
    ScriptedPicker picker(PickerType::Drawing, {});
    bool stayedOpen = false;
    {
        // Forty pixels out for 400 ms, then 200 pixels out; the braces join the mover before
        // stayedOpen is read.
        CursorMover mover(picker, 40, 400, &stayedOpen);
        EXPECT_EQ(picker.DoModal(), IDOK) << "ends once the cursor is 200 pixels away";
    }
    EXPECT_TRUE(stayedOpen) << "40 pixels beside it for 400 ms";
}

TEST_F(ToolPickerWindow, EachPickerInBothLanguages) {
    const RECT screen = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    // The monitor list is replaced by the primary screen alone and restored after the loop.
    RECT* savedMonitors = theApp.m_pMonitorRects;
    const int savedCount = theApp.m_nMonitors;
    RECT monitors[] = {screen};
    theApp.m_pMonitorRects = monitors;
    theApp.m_nMonitors = 1;
    // Open at the bottom-right corner: the picker keeps 10 pixels inside the screen.
    ::SetCursorPos(screen.right - 5, screen.bottom - 5);
    const wchar_t* names[] = {L"length", L"area", L"angle", L"drawing"};
    for (int language : {0, 1}) {
        LanguageScope scope(language);
        ASSERT_TRUE(scope.Ready());
        for (int t = 0; t < 4; ++t) {
            const PickerType type = static_cast<PickerType>(t);
            SCOPED_TRACE(testing::Message() << names[t] << " language " << language);
            // Drawing highlights kind 2, the others kind 1; the sampled tile below uses the same
            // index.
            LastPickedKind(*ws_, type) = t == 3 ? 2 : 1;
            CToolPickerDlg picker(type, nullptr);
            // Created modeless, not run, so its size and pixels can be read while it is open.
            ASSERT_TRUE(picker.Create(PickerDefinition(type).templateId));
            picker.ShowWindow(SW_SHOWNOACTIVATE);
            picker.KillTimer(kPopupTimer);  // it stays for the screenshot
            Pump(150);
            const RECT r = WindowRect(picker.m_hWnd);
            EXPECT_EQ(r.right - r.left, theApp.m_dpi.ScaleX(kPickerWidth96));
            EXPECT_EQ(r.bottom - r.top, theApp.m_dpi.ScaleY(kPickerHeight96));
            // Example: on a 1920 by 1080 screen the right edge must lie within 1860 < right <=
            // 1910, and the bottom edge at most 1070.
            EXPECT_LE(r.right, screen.right - 10);
            EXPECT_LE(r.bottom, screen.bottom - 10);
            EXPECT_GT(r.right, screen.right - 60) << "placed at the cursor";
            std::vector<unsigned char> bgr;
            int w = 0, h = 0;
            ASSERT_TRUE(testing_support::CaptureWindow(picker.m_hWnd, bgr, w, h));
            // The highlighted tile is the skin's blue one, the first button its light one.
            const int tile = theApp.m_dpi.ScaleX(kPickerTile);
            // The sample sits 5 pixels in from the lit tile's left edge and 6 pixels up from the
            // bottom of the first row; with a 32-pixel tile that is (37, 26) for length and (69,
            // 26) for drawing.
            const int hx = (t == 3 ? 2 : 1) * tile + 5, hy = tile - 6;
            // Three bytes per pixel, rows w pixels wide, in BGR order: [0] is blue, [2] red.
            const unsigned char* lit = &bgr[(static_cast<size_t>(hy) * w + hx) * 3];
            // The same row in the first tile, which is never highlighted here.
            const unsigned char* plain = &bgr[(static_cast<size_t>(tile - 6) * w + 5) * 3];
            EXPECT_GT(lit[0], 150) << "blue";
            EXPECT_LT(lit[2], 100) << "red";
            EXPECT_GT(plain[2], 200) << "light";
            EXPECT_TRUE(testing_support::SaveScreenshot(
                picker.m_hWnd, ArtefactPath((std::wstring(L"picker_") + names[t] + (language ? L"_en.bmp" : L"_ja.bmp")).c_str())));
            picker.DestroyWindow();
        }
    }
    theApp.m_pMonitorRects = savedMonitors;
    theApp.m_nMonitors = savedCount;
}

// Slider and up-down rows take 32-bit ranges and positions (a camera's exposure range reaches far
// past 16 bits): after a set the edit reads the position, and an arrow key steps from it.
TEST_F(ToolPickerWindow, SliderRowsHoldTheirRangeAndPositionWhole) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.Open());
    const HINSTANCE inst = ::GetModuleHandleW(nullptr);
    ::CreateWindowExW(0, TRACKBAR_CLASSW, L"", WS_CHILD, 0, 0, 100, 20, parent.m_hWnd, (HMENU)1, inst, nullptr);
    const HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 20, 60, 20, parent.m_hWnd, (HMENU)2, inst, nullptr);
    ::CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | UDS_SETBUDDYINT | UDS_NOTHOUSANDS | UDS_ARROWKEYS, 60, 20, 10,
                      20, parent.m_hWnd, (HMENU)3, inst, nullptr);
    // A range from -5 to 70000 with position 66000 crosses 16 bits on both ends.
    InitSliderSpinPair(parent, 1, 2, 3, -5, 70000, 66000, 100);
    EXPECT_EQ(::SendDlgItemMessageW(parent.m_hWnd, 1, TBM_GETRANGEMIN, 0, 0), -5);
    EXPECT_EQ(::SendDlgItemMessageW(parent.m_hWnd, 1, TBM_GETRANGEMAX, 0, 0), 70000);
    EXPECT_EQ(::SendDlgItemMessageW(parent.m_hWnd, 1, TBM_GETNUMTICS, 0, 0), 3) << "the ends and one tick";
    EXPECT_EQ(::SendDlgItemMessageW(parent.m_hWnd, 3, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit));
    EXPECT_EQ(ItemText(parent.m_hWnd, 2), L"66000");

    // Each range either passes 16 bits or meets a 16-bit limit: 32767 and 65535 are the signed and
    // unsigned 16-bit maxima, and 10000000 and -100 go beyond them.
    const struct {
        int minimum, maximum;
        std::vector<int> positions;
    } rows[] = {
        {0, 32767, {0, 1234, 32766}},
        {0, 65535, {40000, 65534}},
        {1, 10000000, {100, 100000, 9999999}},
        {-100, 100, {-7, 99}},
    };
    for (const auto& row : rows) {
        // Each row resets the pair with the position at its minimum.
        InitSliderSpinPair(parent, 1, 2, 3, row.minimum, row.maximum, row.minimum, 0);
        int lower = 0, upper = 0;
        ::SendDlgItemMessageW(parent.m_hWnd, 3, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                              reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, row.minimum);
        EXPECT_EQ(upper, row.maximum);
        for (const int position : row.positions) {
            SCOPED_TRACE(testing::Message() << row.minimum << ".." << row.maximum << " at " << position);
            // The up-down id comes before the slider id here, unlike in InitSliderSpinPair.
            SetSliderSpinPos(parent, 3, 1, position);
            EXPECT_EQ(::SendDlgItemMessageW(parent.m_hWnd, 3, UDM_GETPOS32, 0, 0), position);
            EXPECT_EQ(::SendDlgItemMessageW(parent.m_hWnd, 1, TBM_GETPOS, 0, 0), position);
            EXPECT_EQ(ItemText(parent.m_hWnd, 2), std::to_wstring(position));
            ::SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);
            ::SendMessageW(edit, WM_KEYUP, VK_UP, 0);
            // Each list stops one below the maximum, so the step stays in range: 32766 to 32767,
            // 65534 to 65535, 9999999 to 10000000, 99 to 100.
            EXPECT_EQ(ItemText(parent.m_hWnd, 2), std::to_wstring(position + 1)) << "one arrow step on";
        }
    }
    parent.DestroyWindow();
}
