// The settings dialogs on a running camera, one code of every camera family: the control panel's
// camera-settings label opens "Camera Settings" over the live picture, its image-settings label the
// family's image dialog (the exposure and gain parts, the converter's settings, or the DirectShow
// device's own page), a gain or exposure changed there shows in the picture's brightness, a window
// changed in the camera settings in the picture's shape, and the program still ends with code 0
// once the dialogs are closed.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/WaitUntil.h"
#include "support/WindowHarness.h"

using namespace testing_support;

namespace {

constexpr int kPictureControlId = 1000;   // picture area of an image window
constexpr int kCameraSetLabel = 3022;     // the panel's "camera settings" label
constexpr int kImageSetLabel = 3023;      // the panel's "image settings" label
constexpr int kGainSlider = 14031;        // gain part
constexpr int kGainEdit = 14032;
constexpr int kExposureSlider = 14046;    // exposure part
constexpr int kExposureEdit = 14047;
constexpr int kCameraSetSize = 4501;      // camera settings (both): the size list
constexpr int kCameraSetX = 4502;         // camera settings: the output window
constexpr int kCameraSetY = 4503;
constexpr int kCameraSetWidth = 4504;
constexpr int kCameraSetHeight = 4505;
constexpr int kCameraSetTotalWidth = 4506;  // the sensor's full size
constexpr int kCameraSetTotalHeight = 4507;
constexpr int kDevicePageGain = 1006;     // the simulated DirectShow device's page: gain (16..255, 64 default)
constexpr DWORD kStartMs = 40000;
constexpr DWORD kDialogMs = 15000;
constexpr DWORD kLevelMs = 30000;  // bound of a wait for the picture's level after a change
constexpr double kBrightnessStep = 8.0;   // mean level difference a gain or exposure change must make

// How the test changes the picture in the family's image dialog.
enum class Adjust {
    Parts,       // the gain part's edit (or the exposure part's where the gain part is not shown)
    DevicePage,  // the DirectShow device's own page: its gain, applied by OK
    None,        // the video converter's decoder settings: nothing that the brightness follows
};

struct DialogRun {
    const char* name;
    const wchar_t* code;
    Adjust adjust = Adjust::Parts;
    const wchar_t* colour = nullptr;
    const wchar_t* width = nullptr;
    const wchar_t* height = nullptr;
};

void PrintTo(const DialogRun& run, std::ostream* os) { *os << run.name; }

const DialogRun kDialogRuns[] = {
    {"DirectShow_1", L"1", Adjust::DevicePage},
    {"T2Icx274_24", L"24"},
    {"FirstLineCmos_67", L"67"},
    {"SmallCmos_74", L"74"},
    {"FirstLineCcd_79", L"79", Adjust::Parts, L"2", L"640", L"480"},
    {"VideoConverter_101", L"101", Adjust::None},
    {"NoxCmos_45", L"45"},
    {"Nox14Mp_54", L"54"},
    {"NoxCcd_56", L"56"},
    {"DiskCmos_3", L"3"},
    {"DiskDualTap_12", L"12"},
    {"DiskTwoDrive_2", L"2"},
};

std::wstring IniPath(const std::wstring& root) { return root + L"\\AppData\\Velmor\\Dravion\\Dravion.ini"; }

void SeedSettings(const std::wstring& root, const DialogRun& row) {
    CreateDirectoryW((root + L"\\AppData").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor").c_str(), nullptr);
    CreateDirectoryW((root + L"\\AppData\\Velmor\\Dravion").c_str(), nullptr);
    const std::wstring ini = IniPath(root);
    WritePrivateProfileStringW(L"Design", L"Login", L"0", ini.c_str());
    WritePrivateProfileStringW(L"Camera1", L"Type", row.code, ini.c_str());
    WritePrivateProfileStringW(L"Option", L"Scale0", L"0", ini.c_str());
    if (row.colour) WritePrivateProfileStringW(L"Camera1", L"Color", row.colour, ini.c_str());
    if (row.width) WritePrivateProfileStringW(L"Camera1", L"Size.EH", row.width, ini.c_str());
    if (row.height) WritePrivateProfileStringW(L"Camera1", L"Size.EV", row.height, ini.c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());  // flush
}

// The first visible descendant with control id `id`, or nullptr.
HWND FindControl(HWND top, int id) {
    for (HWND h : Descendants(top))
        if (GetDlgCtrlID(h) == id && IsWindowVisible(h)) return h;
    return nullptr;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    return cls;
}

// The mean level of the control's screen area over all three channels; -1 when it cannot be read.
double MeanLevel(HWND control) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!CaptureWindow(control, bgr, w, h) || bgr.empty()) return -1;
    double sum = 0;
    for (unsigned char v : bgr) sum += v;
    return sum / static_cast<double>(bgr.size());
}

int LevelSpread(HWND control) {
    std::vector<unsigned char> bgr;
    int w = 0, h = 0;
    if (!CaptureWindow(control, bgr, w, h) || bgr.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(bgr.begin(), bgr.end());
    return *hi - *lo;
}

bool WaitForPicture(HWND control, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100))
        if (LevelSpread(control) > 40) return true;
    return false;
}

// Polls the picture's mean level until `reached` holds, at most `timeoutMs`; the last level is returned.
template <class Pred>
double WaitForLevel(HWND picture, DWORD timeoutMs, Pred reached) {
    double level = MeanLevel(picture);
    for (DWORD waited = 0; waited < timeoutMs && !reached(level); waited += 200) {
        Sleep(200);
        level = MeanLevel(picture);
    }
    return level;
}

// The lowest mean level the picture reaches after a change that darkens it: read until no lower
// level came for a couple of seconds (a busy machine shows several frames in that time) or, at
// most, kLevelMs.
double SettledLowestLevel(HWND picture) {
    double lowest = MeanLevel(picture);
    ULONGLONG lastLower = GetTickCount64();
    for (const ULONGLONG since = lastLower; GetTickCount64() - since < kLevelMs && GetTickCount64() - lastLower < 2500;) {
        Sleep(200);
        const double level = MeanLevel(picture);
        if (level < lowest - 0.5) lastLower = GetTickCount64();
        lowest = std::min(lowest, level);
    }
    return lowest;
}

// A dialog is moved off the screen, so that the picture's screen captures show the picture only.
void MoveOffScreen(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    SetWindowPos(dialog, nullptr, -(r.right - r.left) - 50, -(r.bottom - r.top) - 50, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(300);  // the picture shows again (the level checks after it wait for what they need)
}

// A click on a panel label as the user makes it: the label lets the click through to the panel,
// which runs the label's action. Posted, because the action runs a modal dialog.
void ClickLabel(HWND label, bool right = false) {
    HWND panel = GetParent(label);
    RECT r;
    GetWindowRect(label, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(panel, &centre);
    PostMessageW(panel, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                 MAKELPARAM(centre.x, centre.y));
    PostMessageW(panel, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
}

std::set<HWND> TopLevelSet(DWORD pid) {
    const std::vector<HWND> all = TopLevelWindowsOf(pid);
    return {all.begin(), all.end()};
}

// A visible dialog window of the process that was not there before; with `withOk`, only one with
// an OK button (a message box, not the loading box of a camera start).
HWND WaitForNewDialog(DWORD pid, const std::set<HWND>& before, DWORD timeoutMs, bool withOk = false) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100))
        for (HWND top : TopLevelWindowsOf(pid))
            if (!before.count(top) && IsWindowVisible(top) && ClassOf(top) == L"#32770" &&
                (!withOk || GetDlgItem(top, IDOK)))
                return top;
    return nullptr;
}

bool WaitUntilGone(HWND window, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100))
        if (!IsWindow(window) || !IsWindowVisible(window)) return true;
    return false;
}

// Ends a modal dialog through its own button, and waits for it to go.
bool CloseDialog(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return WaitUntilGone(dialog, kDialogMs);
}

void SetEditNumber(HWND edit, int value) {
    const std::wstring text = std::to_wstring(value);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &ignored);
}

// The number an edit control of another process shows; -1 when it holds none.
int EditNumber(HWND edit) {
    wchar_t text[32] = {};
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(edit, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &ignored))
        return -1;
    return text[0] ? _wtoi(text) : -1;
}

// The gain part's row (or the exposure part's): the picture is darker at the slider's low end than
// at its high end.
void ExpectPartsChangeTheBrightness(HWND dialog, HWND picture) {
    HWND edit = FindControl(dialog, kGainEdit);
    HWND slider = FindControl(dialog, kGainSlider);
    const char* what = "gain";
    if (!edit || !slider) {
        edit = FindControl(dialog, kExposureEdit);
        slider = FindControl(dialog, kExposureSlider);
        what = "exposure";
    }
    ASSERT_TRUE(edit && slider) << "the image settings show neither a gain nor an exposure part";
    const int low = static_cast<int>(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0));
    const int high = static_cast<int>(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0));
    ASSERT_LT(low, high) << what << " range";
    SetEditNumber(edit, low);
    const double dark = SettledLowestLevel(picture);
    SetEditNumber(edit, high);
    const double bright = WaitForLevel(picture, kLevelMs, [dark](double l) { return l > dark + kBrightnessStep; });
    EXPECT_GT(bright, dark + kBrightnessStep) << what << " " << low << " -> " << high << ": mean level " << dark
                                              << " -> " << bright;
}

// Runs one label's dialog: clicks the label, waits for the new dialog and returns it.
HWND OpenFromLabel(HWND main, DWORD pid, int labelId, bool right = false) {
    HWND label = FindControl(main, labelId);
    if (!label) return nullptr;
    const std::set<HWND> before = TopLevelSet(pid);
    ClickLabel(label, right);
    return WaitForNewDialog(pid, before, kDialogMs);
}

class SettingsDialogs : public testing::TestWithParam<DialogRun> {};

}  // namespace

// The program starts the family's camera, both settings dialogs open over the live picture, a gain
// (or exposure) change in the image dialog shows in the picture, and the program ends normally.
TEST_P(SettingsDialogs, OpenOnTheRunningCameraAndChangeThePicture) {
    const DialogRun& row = GetParam();
    const std::wstring root = MakeScratchDir((L"e2e_dialogs_" + std::wstring(row.code)).c_str());
    SeedSettings(root, row);
    LaunchedProgram program(BinDir() + L"\\Dravion.exe", L"",
                            {L"DRAVION_USER_FOLDERS=" + root, std::wstring(L"DRAVION_SIMULATE=") + row.code});
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitForWindow(L"Dravion Version ", kStartMs);
    ASSERT_NE(main, nullptr) << "no main dialog";
    PlaceAside(main);
    HWND picture = FindControl(main, kPictureControlId);
    ASSERT_NE(picture, nullptr) << "the main dialog holds no image window";
    ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no live picture";

    HWND cameraSet = OpenFromLabel(main, program.ProcessId(), kCameraSetLabel);
    ASSERT_NE(cameraSet, nullptr) << "the camera settings label opened no dialog";
    EXPECT_EQ(WindowText(cameraSet), L"Camera Settings");
    SaveScreenshot(cameraSet, root + L"\\camera_settings.bmp");
    ASSERT_TRUE(CloseDialog(cameraSet, IDCANCEL)) << "the camera settings dialog does not close";
    ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no live picture after the camera settings";

    HWND imageSet = OpenFromLabel(main, program.ProcessId(), kImageSetLabel);
    ASSERT_NE(imageSet, nullptr) << "the image settings label opened no dialog";
    SaveScreenshot(imageSet, root + L"\\image_settings.bmp");
    MoveOffScreen(imageSet);
    switch (row.adjust) {
    case Adjust::Parts:
        EXPECT_EQ(WindowText(imageSet), L"Image Settings");
        ExpectPartsChangeTheBrightness(imageSet, picture);
        EXPECT_TRUE(CloseDialog(imageSet, IDOK)) << "the image settings do not close";
        break;
    case Adjust::DevicePage: {
        HWND gain = FindControl(imageSet, kDevicePageGain);
        ASSERT_NE(gain, nullptr) << "the device page shows no gain";
        const double before = MeanLevel(picture);
        SetEditNumber(gain, 16);  // a quarter of the default
        EXPECT_TRUE(CloseDialog(imageSet, IDOK)) << "the device pages do not close";
        const double after = WaitForLevel(picture, kLevelMs, [before](double l) { return l < before - kBrightnessStep; });
        EXPECT_LT(after, before - kBrightnessStep) << "gain 64 -> 16: mean level " << before << " -> " << after;
        break;
    }
    case Adjust::None:
        EXPECT_EQ(WindowText(imageSet), L"Image Settings");
        EXPECT_TRUE(CloseDialog(imageSet, IDCANCEL)) << "the image settings do not close";
        break;
    }
    EXPECT_TRUE(WaitForPicture(picture, 20000)) << "no live picture after the image settings";
    EXPECT_EQ(program.Close(main, 30000), 0u) << "the program did not end normally on WM_CLOSE";
}

namespace {

// Sets the camera's output window in "Camera Settings" (opened from the panel) and confirms it with
// OK: the camera is stopped and restarted with it. The sensor's full size is returned.
void SetWindowInCameraSettings(HWND main, DWORD pid, int widthPercent, SIZE& full) {
    HWND dialog = OpenFromLabel(main, pid, kCameraSetLabel);
    ASSERT_NE(dialog, nullptr) << "the camera settings label opened no dialog";
    HWND totalWidth = FindControl(dialog, kCameraSetTotalWidth);
    HWND totalHeight = FindControl(dialog, kCameraSetTotalHeight);
    ASSERT_TRUE(totalWidth && totalHeight);
    full = {EditNumber(totalWidth), EditNumber(totalHeight)};
    ASSERT_GT(full.cx, 64);
    ASSERT_GT(full.cy, 64);
    // On a step every sensor's window rules take.
    const int width = full.cx * widthPercent / 100 & ~31;
    const int fields[][2] = {{kCameraSetX, 0}, {kCameraSetY, 0}, {kCameraSetWidth, width}, {kCameraSetHeight, full.cy}};
    for (const auto& field : fields) {
        HWND edit = FindControl(dialog, field[0]);
        ASSERT_NE(edit, nullptr) << "no window field " << field[0];
        SetEditNumber(edit, field[1]);
    }
    ASSERT_TRUE(CloseDialog(dialog, IDOK)) << "the camera settings did not take " << width << " x " << full.cy;
}

LONG PictureWidth(HWND picture) {
    RECT r{};
    GetWindowRect(picture, &r);
    return r.right - r.left;
}

}  // namespace

// The output window set in the camera settings reaches the running camera: OK restarts it with the
// new window, the picture goes live again at the window's shape and the settings file keeps the
// window the camera ran with. The sensor's full window is set again at the end: the program keeps
// a model's windows for later starts.
TEST(SettingsDialogs, CameraSettingsChangeTheWindowOfTheRunningCamera) {
    const DialogRun row = {"FirstLineCmos_67", L"67"};
    const std::wstring root = MakeScratchDir(L"e2e_dialogs_window");
    SeedSettings(root, row);
    SIZE full{};
    {
        LaunchedProgram program(BinDir() + L"\\Dravion.exe", L"",
                                {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
        ASSERT_TRUE(program.Started());
        HWND main = program.WaitForWindow(L"Dravion Version ", kStartMs);
        ASSERT_NE(main, nullptr) << "no main dialog";
        PlaceAside(main);
        HWND picture = FindControl(main, kPictureControlId);
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no live picture";

        // The compact popup (a right click) stays while the cursor is over it and goes once it leaves.
        HWND label = FindControl(main, kCameraSetLabel);
        ASSERT_NE(label, nullptr);
        RECT labelRect;
        GetWindowRect(label, &labelRect);
        SetCursorPos((labelRect.left + labelRect.right) / 2, (labelRect.top + labelRect.bottom) / 2);
        HWND popup = OpenFromLabel(main, program.ProcessId(), kCameraSetLabel, true);
        ASSERT_NE(popup, nullptr) << "the camera settings label's right click opened no popup";
        EXPECT_NE(FindControl(popup, kCameraSetSize), nullptr) << "the popup holds no size list";
        SetCursorPos(0, 0);
        EXPECT_TRUE(WaitUntilGone(popup, kDialogMs)) << "the popup stays after the cursor left";

        SetWindowInCameraSettings(main, program.ProcessId(), 100, full);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no live picture at the full window";
        Sleep(500);
        const LONG fullWidth = PictureWidth(picture);

        SetWindowInCameraSettings(main, program.ProcessId(), 50, full);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitForPicture(picture, 20000)) << "no live picture after the window change";
        // Half as wide at the same height: the picture narrows.
        const LONG narrowed = fullWidth * 3 / 4;
        for (const ULONGLONG since = GetTickCount64(); PictureWidth(picture) >= narrowed && GetTickCount64() - since < kLevelMs;)
            Sleep(100);
        SaveScreenshot(picture, root + L"\\half_width.bmp");
        EXPECT_LT(PictureWidth(picture), narrowed) << "picture " << fullWidth << " wide at the full window";
        EXPECT_EQ(program.Close(main, 30000), 0u) << "the program did not end normally on WM_CLOSE";
    }
    const std::wstring ini = IniPath(root);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"Camera1", L"Size.EH", -1, ini.c_str())), full.cx / 2 & ~31);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"Camera1", L"Size.EV", -1, ini.c_str())), full.cy);

    // The full window again, for later starts of this model.
    LaunchedProgram program(BinDir() + L"\\Dravion.exe", L"",
                            {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=67"});
    HWND main = program.WaitForWindow(L"Dravion Version ", kStartMs);
    ASSERT_NE(main, nullptr) << "no main dialog on the second start";
    SetWindowInCameraSettings(main, program.ProcessId(), 100, full);
    EXPECT_EQ(program.Close(main, 30000), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, SettingsDialogs, testing::ValuesIn(kDialogRuns),
                         [](const testing::TestParamInfo<DialogRun>& info) { return std::string(info.param.name); });

namespace {

constexpr int kCameraSetDevice = 4513;  // camera settings: the device list
constexpr int kLiveLabel = 3015;        // the panel's "live display mode" label

// The texts of a message box's static controls (the icon's is empty), joined by new lines.
std::wstring BoxText(HWND box) {
    std::wstring text;
    for (HWND h : Descendants(box)) {
        if (ClassOf(h) != L"Static") continue;
        const std::wstring part = WindowText(h);
        if (part.empty()) continue;
        if (!text.empty()) text += L"\n";
        text += part;
    }
    return text;
}

// The cursor to the screen's top left corner, away from the program's window (PlaceAside): no hover
// help is due there. Through another point first: the display's pointer moves only when the
// system's cursor position changes, and at the start that may already say (0, 0) wherever the
// pointer is.
void MoveCursorAway() {
    SetCursorPos(1, 1);
    SetCursorPos(0, 0);
}

class CameraGoneLanguages : public testing::TestWithParam<int> {};

}  // namespace

// A T2 camera that goes away (no replug), in each interface language: status pane 0 says that the
// window waits for the camera, gives way to the picture's hover help while the cursor is over the
// picture and says it again once the cursor has left; the camera settings list no device, and OK
// says in a box why the picture does not start; live display mode says the same after its loading
// box, and the window stays usable. The boxes are captioned with the program's name (not the
// system's "Error"). Screenshots of the window waiting (before and after the hover) and of both
// boxes are kept.
TEST_P(CameraGoneLanguages, OkOnCameraSettingsSaysWhyNothingStarts) {
    const bool english = GetParam() == 1;
    const wchar_t* language = english ? L"en" : L"ja";
    const wchar_t* waiting = english ? L"Waiting for the camera to be connected" : L"カメラの接続を待っています";
    const wchar_t* pictureHelp = english ? L"Left click : None  Right click : None" : L"左クリック : 無効　右クリック : 無効";
    const wchar_t* noCamera = english ? L"No camera is connected, so the picture cannot start.\r\n"
                                        L"Connect the camera, then open the camera settings again."
                                      : L"カメラが接続されていないため、表示を開始できません。\r\n"
                                        L"カメラを接続してから、もう一度カメラ設定を開いてください。";
    const DialogRun row = {"T2Icx274_24", L"24"};
    const std::wstring root = MakeScratchDir((std::wstring(L"e2e_camera_gone_") + language).c_str());
    SeedSettings(root, row);
    // The simulated camera sets this event when it goes away.
    const std::wstring unplugName =
        std::wstring(L"DravionE2eUnplug-") + language + L"-" + std::to_wstring(GetCurrentProcessId());
    HANDLE unplugged = CreateEventW(nullptr, TRUE, FALSE, unplugName.c_str());
    ASSERT_NE(unplugged, nullptr);
    LaunchedProgram program(BinDir() + L"\\Dravion.exe", english ? L"/English" : L"/Japanese",
                            {L"DRAVION_USER_FOLDERS=" + root, L"DRAVION_SIMULATE=24", L"DRAVION_SIMULATE_UNPLUG_AFTER=150",
                             L"DRAVION_SIMULATE_UNPLUG_EVENT=" + unplugName});
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitForWindow(L"Dravion Version ", kStartMs);
    ASSERT_NE(main, nullptr) << "no main dialog";
    PlaceAside(main);
    MoveCursorAway();
    HWND picture = FindControl(main, kPictureControlId);
    ASSERT_NE(picture, nullptr) << "the main dialog holds no image window";
    HWND bar = StatusBarOf(main);
    ASSERT_NE(bar, nullptr) << "the main dialog has no status bar";
    ASSERT_TRUE(WaitForPicture(picture, 20000)) << "no picture before the camera went away";
    const DWORD gone = WaitForSingleObject(unplugged, 60000);
    CloseHandle(unplugged);
    ASSERT_EQ(gone, WAIT_OBJECT_0) << "the camera did not go away";
    std::wstring pane;
    auto paneSays = [&](const wchar_t* text) {
        return WaitUntil([&] { return (pane = StatusPaneText(bar, 0)) == text; }, kGenerousWaitMs, 100);
    };
    EXPECT_TRUE(paneSays(waiting)) << "pane 0: " << testing::PrintToString(pane);
    const std::wstring shots = ArtefactDir(L"test_e2e");
    SaveScreenshot(main, shots + L"\\camera_gone_waiting_" + language + L".bmp");

    // The cursor over the picture, then away from the window.
    RECT area{};
    GetWindowRect(picture, &area);
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    EXPECT_TRUE(paneSays(pictureHelp)) << "pane 0 over the picture: " << testing::PrintToString(pane);
    MoveCursorAway();
    EXPECT_TRUE(paneSays(waiting)) << "pane 0 after the hover: " << testing::PrintToString(pane);
    SaveScreenshot(main, shots + L"\\camera_gone_waiting_after_hover_" + language + L".bmp");

    HWND dialog = OpenFromLabel(main, program.ProcessId(), kCameraSetLabel);
    ASSERT_NE(dialog, nullptr) << "the camera settings label opened no dialog";
    HWND devices = FindControl(dialog, kCameraSetDevice);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(SendMessageW(devices, CB_GETCOUNT, 0, 0), 0) << "a device is listed although none is connected";
    std::set<HWND> before = TopLevelSet(program.ProcessId());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    HWND box = WaitForNewDialog(program.ProcessId(), before, kDialogMs);
    ASSERT_NE(box, nullptr) << "OK with no device showed no box";
    EXPECT_EQ(WindowText(box), L"Dravion") << "the box's caption";
    EXPECT_EQ(BoxText(box), noCamera);
    SaveScreenshot(box, shots + L"\\camera_gone_box_" + language + L".bmp");
    EXPECT_TRUE(CloseDialog(box, IDOK)) << "the box does not close";
    EXPECT_TRUE(WaitUntilGone(dialog, kDialogMs)) << "the camera settings stay open after the box";

    // Live display mode: after the loading box of the start, the same box.
    HWND live = FindControl(main, kLiveLabel);
    ASSERT_NE(live, nullptr);
    before = TopLevelSet(program.ProcessId());
    ClickLabel(live);
    box = WaitForNewDialog(program.ProcessId(), before, kStartMs, true);
    ASSERT_NE(box, nullptr) << "live display mode with no camera said nothing";
    EXPECT_EQ(WindowText(box), L"Dravion") << "the box's caption";
    EXPECT_EQ(BoxText(box), noCamera);
    SaveScreenshot(box, shots + L"\\camera_gone_live_box_" + language + L".bmp");
    EXPECT_TRUE(CloseDialog(box, IDOK)) << "the box does not close";
    EXPECT_TRUE(SendAndWait(main, WM_NULL)) << "the main window does not answer after the box";
    EXPECT_TRUE(IsWindowEnabled(main)) << "the main window stays disabled after the box";
    EXPECT_EQ(program.Close(main, 30000), 0u) << "the program did not end normally on WM_CLOSE";
}

INSTANTIATE_TEST_SUITE_P(SettingsDialogs, CameraGoneLanguages, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param ? "English" : "Japanese"; });
