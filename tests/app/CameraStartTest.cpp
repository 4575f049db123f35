// Camera start at start-up, with fake adapters in place of the cameras: the device choice, the
// worker's hand-over, the loading dialog, the failure path and the configuration file choice.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/CameraStart.h"
#include "app/LoadingDlg.h"
#include "app/MeasureApp.h"
#include "camera/CameraAdapterFactory.h"
#include "camera/Capture.h"
#include "camera/usb2/QVMSdkLib.h"
#include "res/resource.h"
#include "sim/SimFx3Bus.h"
#include "sim/SimUsb2Bus.h"
#include "settings/SettingsFixtures.h"

namespace {

using Log = std::vector<std::string>;

// What the fakes answer and what they were asked.
struct Fakes {
    int directShowCount = 0;             // EnumDeviceNames answer
    std::set<int> directShowNames;       // indices with a device name
    std::set<int> failingDevices;        // selections that fail
    std::map<int, unsigned char> memory; // camera memory of the USB 2.0 fake
    int gainSet = -1;                    // last gain the USB 2.0 fake was given
    Log log;
};
Fakes g_fakes;

std::string N(int v) { return std::to_string(v); }

class FakeCapture : public CCapture {
public:
    int EnumDeviceNames(wchar_t (*names)[kDeviceNameChars]) override {
        for (int i : g_fakes.directShowNames) wcscpy(names[i], L"camera");
        return g_fakes.directShowCount;
    }
    int SetDeviceIndex(int index) override {
        g_fakes.log.push_back("DS::SetDeviceIndex " + N(index));
        return g_fakes.failingDevices.count(index) ? 0 : 1;
    }
};

class FakeUsb2 : public CQVMSdkLib {
public:
    int SelectDevice(int device, int option) override {
        g_fakes.log.push_back("U2::SelectDevice " + N(device) + " " + N(option));
        return g_fakes.failingDevices.count(device) ? 10 : 0;
    }
    int IsDeviceAvailable(int device) override { return device == 0; }
    int SetGain(int value) override {
        g_fakes.gainSet = value;
        return 1;
    }
    int ReadEepromByte(int address, unsigned char* value) override {
        auto it = g_fakes.memory.find(address);
        *value = it == g_fakes.memory.end() ? 255 : it->second;
        return 1;
    }
};

CCapture* NewCapture() { return new FakeCapture; }
CTavrelUSB3Lib* NewUsb3(int) { return nullptr; }
CTavrelU3T2Base* NewT2() { return nullptr; }
CQVMSdkLib* NewUsb2(int) { return new FakeUsb2; }
CQVMSdkLib* NewConverter(int, int) { return new FakeUsb2; }
const CameraAdapterFactory kFakeFactory = {NewCapture, NewUsb3, NewT2, NewUsb2, NewConverter};

// What the user-interface calls were asked, and what the prompt answers.
struct UiRecord {
    std::vector<std::wstring> messages;
    std::vector<UINT> messageTypes;
    int prompts = 0;
    std::wstring promptStart, promptTitle, promptFilter;
    std::wstring promptAnswer;  // empty: the prompt is cancelled
};
UiRecord g_ui;

int RecordMessage(const wchar_t* text, UINT type) {
    g_ui.messages.push_back(text ? text : L"");
    g_ui.messageTypes.push_back(type);
    return IDOK;
}

BOOL RecordPrompt(LPWSTR path, LPCWSTR title, LPCWSTR filter) {
    ++g_ui.prompts;
    g_ui.promptStart = path;
    g_ui.promptTitle = title;
    g_ui.promptFilter.assign(filter, wcslen(filter) + 1 + wcslen(filter + wcslen(filter) + 1));
    if (g_ui.promptAnswer.empty()) return FALSE;
    wcscpy(path, g_ui.promptAnswer.c_str());
    return TRUE;
}

const CameraStartUi kRecordingUi = {RecordMessage, RecordPrompt};

std::wstring ExeFolder() {
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder, MAX_PATH);
    return folder;
}

// The application object's camera state back to a fresh start.
void ResetCameras() {
    for (CCameraUnit& camera : theApp.m_Camera) {
        camera.DestroyAdapter();
        camera.m_SettingType = 0;
        camera.m_SettingDevice = 0;
        camera.m_Clock = 0;
        camera.m_DotFilterOn = 0;
        camera.m_ConfigFile[0] = 0;
        camera.m_SizeEH = camera.m_SizeEV = camera.m_SizeEHS = camera.m_SizeEVS = 0;
    }
    theApp.m_bTwoCameras = 0;
    theApp.m_nCurCamera = 0;
    theApp.m_TwoCamMode[0] = 0;
    theApp.m_Design.Login = 0;
    theApp.m_nCameraStartResult = 0;
}

class CameraStart : public ::testing::Test {
protected:
    void SetUp() override {
        g_fakes = Fakes{};
        g_ui = UiRecord{};
        ResetCameras();
        theApp.m_hResExe = GetModuleHandleW(nullptr);
        theApp.m_nLanguage = 0;
    }
    void TearDown() override {
        ResetCameras();
        theApp.m_Design.Login = 1;
    }

    ScopedCameraAdapterFactory m_factory{kFakeFactory};
    ScopedCameraStartUi m_ui{kRecordingUi};
};

TEST(CameraConfigPath, IdTextBecomesAFileNameInTheExecutableFolder) {
    struct Row { const char* id; const wchar_t* name; };
    const Row rows[] = {
        {"CAM-0001", L"Config_CAM-0001.dat"},
        {"..\\..\\Windows\\evil", L"Config_.._.._Windows_evil.dat"},
        {"../../x", L"Config_.._.._x.dat"},
        {"C:\\temp\\a", L"Config_C__temp_a.dat"},
        {"a*b?c\"d<e>f|g", L"Config_a_b_c_d_e_f_g.dat"},
        {"tab\there\x7f", L"Config_tab_here_.dat"},
        {"0123456789012345678901234567890123456789", L"Config_0123456789012345678901234567890.dat"},
    };
    const std::wstring folder = ExeFolder();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        wchar_t path[MAX_PATH] = L"junk";
        ASSERT_TRUE(MakeCameraConfigPath(r.id, path, MAX_PATH));
        EXPECT_EQ(std::wstring(path), folder + r.name);
        // Whatever the text, the file lies in the executable's folder.
        wchar_t parent[MAX_PATH];
        wcscpy(parent, path);
        PathRemoveFileSpecW(parent);
        PathAddBackslashW(parent);
        EXPECT_EQ(std::wstring(parent), folder);
    }
    wchar_t path[MAX_PATH] = L"junk";
    EXPECT_FALSE(MakeCameraConfigPath("", path, MAX_PATH));
    EXPECT_STREQ(path, L"");
    EXPECT_FALSE(MakeCameraConfigPath(nullptr, path, MAX_PATH));
}

// Device choice over DirectShow cameras, whose device count the fake sets freely.
TEST_F(CameraStart, DeviceChoice) {
    struct Row {
        const char* what;
        int count;
        std::set<int> names;
        int run, device0, device1;
        int twoCameras, chosen0, chosen1, clock;
    };
    const Row rows[] = {
        {"no device: one camera, device 0", 0, {}, 1, 3, 4, 0, 0, 4, 0},
        {"devices counted, none present", 3, {}, 1, 2, 4, 0, 0, 4, 0},
        {"configured device present", 2, {1}, 0, 1, 0, 0, 1, 0, 0},
        {"configured device absent: the present one", 3, {2}, 1, 5, 0, 0, 2, 0, 0},
        {"two wanted, one device", 1, {0}, 1, 0, 1, 0, 0, 1, 0},
        {"two devices, two not wanted", 2, {0, 1}, 0, 1, 0, 0, 1, 0, 0},
        {"both on one device: camera 1 takes the other", 2, {0, 1}, 1, 1, 1, 1, 1, 0, 1},
        {"camera 0 absent takes the lowest free", 4, {0, 2, 3}, 1, 7, 3, 1, 0, 3, 1},
        {"out of range devices", 5, {1, 4}, 1, -1, 12, 1, 1, 4, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ResetCameras();
        g_fakes.directShowCount = r.count;
        g_fakes.directShowNames = r.names;
        theApp.m_TwoCamMode[0] = r.run;
        theApp.m_nCurCamera = 1;
        for (CCameraUnit& camera : theApp.m_Camera) camera.m_SettingType = kCameraTypeDirectShow;
        theApp.m_Camera[0].m_SettingDevice = r.device0;
        theApp.m_Camera[1].m_SettingDevice = r.device1;

        EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
        EXPECT_EQ(theApp.m_bTwoCameras, r.twoCameras);
        if (!r.twoCameras) {
            EXPECT_EQ(theApp.m_nCurCamera, 0);
        }
        EXPECT_EQ(theApp.m_Camera[0].m_SettingDevice, r.chosen0);
        EXPECT_EQ(theApp.m_Camera[1].m_SettingDevice, r.chosen1);
        EXPECT_EQ(theApp.m_Camera[0].m_Clock, r.clock);
        EXPECT_EQ(theApp.m_Camera[1].m_Clock, r.clock);
        EXPECT_EQ(theApp.m_Camera[1].m_Type, r.twoCameras ? kCameraTypeDirectShow : 0);
    }
}

// The DirectShow camera is selected with entry 1 first, then with the size entry; the output size
// is the type's default size.
TEST_F(CameraStart, OpenSequenceAndOutputSize) {
    settingstest::ScratchRegistry registry(L"camera_start_size");
    g_fakes.directShowCount = 1;
    g_fakes.directShowNames = {0};
    theApp.m_Camera[0].m_SettingType = kCameraTypeDirectShow;
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    EXPECT_EQ(g_fakes.log, (Log{"DS::SetDeviceIndex 0", "DS::SetDeviceIndex 0"}));

    ResetCameras();
    g_fakes.log.clear();
    theApp.m_Camera[0].m_SettingType = 67;
    theApp.m_Camera[0].m_SettingDevice = 3;  // USB 2.0 fake: only device 0 is there
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    EXPECT_EQ(g_fakes.log, (Log{"U2::SelectDevice 0 0"}));
    const CCameraUnit& camera = theApp.m_Camera[0];
    EXPECT_EQ(camera.m_SizeEH, camera.GetDefaultWidth());
    EXPECT_EQ(camera.m_SizeEV, camera.GetDefaultHeight());
    EXPECT_GT(camera.m_SizeEH, 0);
    EXPECT_EQ(camera.m_SizeEHS, 0);
    EXPECT_EQ(camera.m_SizeEVS, 0);
}

// A model with a stored size list starts with its selected entry.
TEST_F(CameraStart, OpenedCameraTakesItsModelsSelectedSize) {
    settingstest::ScratchRegistry registry(L"camera_start_stored_size");
    const std::wstring model = FindCameraModel(67)->registryKey;
    const int sizes[2][4] = {{1280, 1024, 0, 0}, {640, 480, 32, 16}};
    for (int i = 0; i < 2; ++i) {
        const std::wstring entry = model + (i ? L"\\Size_01" : L"\\Size_00");
        registry.SetDword(entry, L"EH", sizes[i][0]);
        registry.SetDword(entry, L"EV", sizes[i][1]);
        registry.SetDword(entry, L"EHS", sizes[i][2]);
        registry.SetDword(entry, L"EVS", sizes[i][3]);
    }
    registry.SetDword(model, L"Size", 1);
    theApp.m_Camera[0].m_SettingType = 67;
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    const CCameraUnit& camera = theApp.m_Camera[0];
    EXPECT_EQ(camera.m_SizeEH, 640);
    EXPECT_EQ(camera.m_SizeEV, 480);
    EXPECT_EQ(camera.m_SizeEHS, 32);
    EXPECT_EQ(camera.m_SizeEVS, 16);
}

// The opened camera takes its model's stored picture and gain values, and its camera-side ones
// reach the camera; a model stored nowhere starts with its defaults.
TEST_F(CameraStart, OpenedCameraTakesItsModelsRegistryValues) {
    settingstest::ScratchRegistry registry(L"camera_start");
    const std::wstring model = FindCameraModel(67)->registryKey;
    registry.SetDword(model + L"\\Gain", L"Global", 42);
    registry.SetDword(model + L"\\Filter", L"Gamma", 150);
    theApp.m_Camera[0].m_SettingType = 67;
    theApp.m_Camera[0].m_Brightness = 9;
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    EXPECT_EQ(theApp.m_Camera[0].m_GlobalGain, 42);
    EXPECT_EQ(theApp.m_Camera[0].m_Gamma, 150);
    EXPECT_EQ(theApp.m_Camera[0].m_Brightness, 9);  // not stored: kept
    EXPECT_EQ(g_fakes.gainSet, 42);

    ResetCameras();
    settingstest::ScratchRegistry empty(L"camera_start_empty");
    theApp.m_Camera[0].m_SettingType = 67;
    theApp.m_Camera[0].m_Gamma = 150;
    theApp.m_Camera[0].m_Brightness = 9;
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    EXPECT_EQ(theApp.m_Camera[0].m_Gamma, 100);
    EXPECT_EQ(theApp.m_Camera[0].m_Brightness, 0);
    EXPECT_EQ(theApp.m_Camera[0].m_MirrorV, theApp.m_Camera[0].GetDefaultMirrorV());
}

// With the selection dialog's choice ("Login" not 0) the stored device is opened as it is.
TEST_F(CameraStart, NoDeviceChoiceWithoutLoginZero) {
    theApp.m_Design.Login = 1;
    theApp.m_Camera[0].m_SettingType = 67;
    theApp.m_Camera[0].m_SettingDevice = 3;
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    EXPECT_EQ(g_fakes.log, (Log{"U2::SelectDevice 3 0"}));
}

// The worker's last stores: result, the dialog's flag, the event.
TEST_F(CameraStart, WorkerHandsOverResultFlagAndEvent) {
    struct Row { int type; std::set<int> failing; int result, stored; };
    const Row rows[] = {{67, {}, 1, 1}, {67, {0}, 0, 2}, {0, {}, 0, 2}, {103, {}, 0, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + N(r.type));
        ResetCameras();
        g_fakes.failingDevices = r.failing;
        theApp.m_Camera[0].m_SettingType = r.type;
        CLoadingDlg dialog(nullptr);
        theApp.m_pLoadingDlg = &dialog;
        theApp.m_hCameraStartEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(CameraOpenThreadProc(&theApp), static_cast<UINT>(r.result));
        EXPECT_EQ(theApp.m_nCameraStartResult, r.stored);
        EXPECT_EQ(dialog.m_bDone.load(), 1);
        EXPECT_EQ(WaitForSingleObject(theApp.m_hCameraStartEvent, 0), WAIT_OBJECT_0);
        CloseHandle(theApp.m_hCameraStartEvent);
        theApp.m_hCameraStartEvent = nullptr;
        theApp.m_pLoadingDlg = nullptr;
    }
}

// Two cameras: the start succeeds when either device opens.
TEST_F(CameraStart, TwoCamerasSucceedWhenOneOpens) {
    g_fakes.directShowCount = 2;
    g_fakes.directShowNames = {0, 1};
    theApp.m_TwoCamMode[0] = 1;
    for (CCameraUnit& camera : theApp.m_Camera) camera.m_SettingType = kCameraTypeDirectShow;
    theApp.m_Camera[1].m_SettingDevice = 1;
    g_fakes.failingDevices = {0};
    EXPECT_EQ(theApp.OpenCamerasWorker(), 1);
    EXPECT_EQ(theApp.m_bTwoCameras, 1);
    g_fakes.failingDevices = {0, 1};
    EXPECT_EQ(theApp.OpenCamerasWorker(), 0);
}

struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long long Ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
};

// The visible dialog window of a thread, or null.
HWND DialogOfThread(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, [](HWND h, LPARAM lp) WINAPI -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        if (IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0) {
            *reinterpret_cast<HWND*>(lp) = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The loading dialog, noting a marker message posted after the others: once it is handled, every
// message posted before it was handled too (one queue, in order).
class MarkedLoadingDlg : public CLoadingDlg {
public:
    static constexpr UINT kMarker = WM_APP + 0x77;
    using CLoadingDlg::CLoadingDlg;
    std::atomic<bool> m_bMarkerSeen{false};

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == kMarker) {
            m_bMarkerSeen.store(true);
            return 0;
        }
        return CLoadingDlg::WindowProc(msg, wp, lp);
    }
};

TEST(LoadingDialog, IgnoresEnterAndEscapeAndClosesOnceTheWorkerIsDone) {
    MarkedLoadingDlg dialog(nullptr);
    EXPECT_EQ(dialog.m_bDone.load(), 0);
    EXPECT_EQ(dialog.m_nTimer, 1010u);
    const DWORD uiThread = GetCurrentThreadId();
    bool stayedOpen = false, marquee = false;
    std::wstring text;
    long long doneAt = -1, closedAt = -1;
    Stopwatch clock;
    std::thread worker([&] {
        HWND h = nullptr;
        // Generous bound: a busy machine can take seconds to show the dialog.
        for (int i = 0; i < 3000 && !h; ++i, Sleep(10)) h = DialogOfThread(uiThread);
        if (!h) return;
        wchar_t buf[64] = {};
        GetDlgItemTextW(h, IDC_LOADING_TEXT, buf, 64);
        text = buf;
        marquee = (GetWindowLongW(GetDlgItem(h, IDC_LOADING_PROGRESS), GWL_STYLE) & PBS_MARQUEE) != 0;
        PostMessageW(h, WM_COMMAND, IDOK, 0);
        PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(h, WM_CLOSE, 0, 0);
        PostMessageW(h, MarkedLoadingDlg::kMarker, 0, 0);
        for (const DWORD since = GetTickCount(); !dialog.m_bMarkerSeen.load() && GetTickCount() - since < 30000;)
            Sleep(10);
        stayedOpen = dialog.m_bMarkerSeen.load() && IsWindow(h) && IsWindowVisible(h);
        doneAt = clock.Ms();
        dialog.m_bDone.store(1);
        // Hiding a window takes Wine a while without a window manager: the dialog counts as closed
        // once it is no longer visible.
        for (const DWORD since = GetTickCount(); IsWindowVisible(h) && GetTickCount() - since < 30000;) Sleep(5);
        closedAt = IsWindowVisible(h) ? -1 : clock.Ms();
    });
    const INT_PTR result = dialog.DoModal();
    worker.join();
    ASSERT_GE(doneAt, 0) << "the loading dialog never showed";
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(marquee);
    EXPECT_EQ(text, L"初期化中です");
    EXPECT_EQ(result, IDCANCEL);
    // It has no other way to close than the worker's flag: closing at all is closing on it.
    EXPECT_GE(closedAt, doneAt) << "the dialog did not close after the worker was done";
}

// The worker's Finish closes the dialog by itself, without the poll's tick: the poll is stopped
// here, so the dialog closes through Finish or not at all. Finish before the window is up is seen
// at its initialisation.
class UnpolledLoadingDlg : public CLoadingDlg {
public:
    using CLoadingDlg::CLoadingDlg;
    std::atomic<HWND> m_hUp{nullptr};

protected:
    BOOL OnInitDialog() override {
        const BOOL r = CLoadingDlg::OnInitDialog();
        KillTimer(m_nTimer);
        m_hUp.store(m_hWnd);
        return r;
    }
};

TEST(LoadingDialog, FinishClosesItWithoutThePollsTick) {
    for (const bool beforeShown : {false, true}) {
        SCOPED_TRACE(beforeShown ? "finished before the window" : "finished while shown");
        UnpolledLoadingDlg dialog(nullptr);
        if (beforeShown) dialog.Finish();
        std::atomic<bool> ended{false};
        std::thread worker([&] {
            for (const DWORD since = GetTickCount(); !dialog.m_hUp.load() && GetTickCount() - since < 30000;) Sleep(5);
            if (!beforeShown) dialog.Finish();
            // A dialog that does not close is ended with OK (its flag is set, so OK is taken) after
            // a generous bound: the test then fails on the result instead of hanging.
            for (const DWORD since = GetTickCount(); !ended.load() && GetTickCount() - since < 30000;) Sleep(10);
            if (!ended.load()) PostMessageW(dialog.m_hUp.load(), WM_COMMAND, IDOK, 0);
        });
        const INT_PTR result = dialog.DoModal();
        ended.store(true);
        worker.join();
        EXPECT_EQ(result, IDCANCEL) << "the dialog did not close on Finish";
    }
}

// Camera type 0 is no camera: the failure message, the program ends, and the start state is idle.
TEST_F(CameraStart, FailureShowsTheMessageAndEnds) {
    EXPECT_EQ(theApp.InitCameras(), 0);
    ASSERT_EQ(g_ui.messages.size(), 1u);
    EXPECT_EQ(g_ui.messages[0], L"Initialization is failed.\r\nPlease check if camera is valid.");
    EXPECT_EQ(g_ui.messageTypes[0], static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(theApp.m_hCameraStartEvent, nullptr);
    EXPECT_EQ(theApp.m_pLoadingDlg, nullptr);
    EXPECT_EQ(theApp.m_nCameraStartResult, 0);
}

TEST_F(CameraStart, SuccessGoesOnWithTheCameraOpen) {
    theApp.m_Camera[0].m_SettingType = 67;
    Stopwatch clock;
    EXPECT_EQ(theApp.InitCameras(), 1);
    EXPECT_LT(clock.Ms(), 5000);
    EXPECT_TRUE(g_ui.messages.empty());
    EXPECT_EQ(theApp.m_Camera[0].m_Type, 67);
    EXPECT_EQ(g_fakes.log, (Log{"U2::SelectDevice 0 0"}));
    EXPECT_EQ(theApp.m_hCameraStartEvent, nullptr);
    EXPECT_EQ(theApp.m_pLoadingDlg, nullptr);
    EXPECT_EQ(theApp.m_nCameraStartResult, 0);
}

// Until the selection dialog joins, "Login" not 0 goes on to the main dialog without a start.
// The selection dialog finds no device in an empty simulation and ends with 3: no camera start.
TEST_F(CameraStart, LoginNotZeroWithoutAnyDeviceStartsNoCamera) {
    dv::sim::SimUsb2Bus usb2;
    dv::sim::SimFx3Bus fx3;
    dv::ScopedUsb2DriverIo usb2Scope(usb2);
    dv::ScopedFx3DriverIo fx3Scope(fx3);
    SetEnvironmentVariableA("DRAVION_SIMULATE", "");  // no video input device either
    theApp.m_Design.Login = 1;
    theApp.m_Camera[0].m_SettingType = 67;
    const int result = theApp.InitCameras();
    SetEnvironmentVariableA("DRAVION_SIMULATE", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(theApp.m_Design.Login, 1);
    EXPECT_EQ(theApp.m_Camera[0].m_Type, 0);
    EXPECT_TRUE(g_fakes.log.empty());
    EXPECT_TRUE(g_ui.messages.empty());
}

class ConfigFile : public CameraStart {
protected:
    void SetUp() override {
        CameraStart::SetUp();
        theApp.m_Camera[0].m_SettingType = 48;
        ASSERT_EQ(theApp.m_Camera[0].CreateCamera(48), 1);
        SetId("CFGTEST7");
        g_fakes.memory[0x1EB0] = 2;  // colour
    }
    void TearDown() override {
        if (!m_made.empty()) DeleteFileW(m_made.c_str());
        CameraStart::TearDown();
    }
    void SetId(const char* id) {
        for (int i = 0; i < 32; ++i) g_fakes.memory.erase(0x1EC0 + i);
        for (int i = 0; id[i]; ++i) g_fakes.memory[0x1EC0 + i] = static_cast<unsigned char>(id[i]);
    }
    // A configuration file beside the executable, removed after the test.
    void MakeBesideExe(const wchar_t* name) {
        m_made = ExeFolder() + name;
        HANDLE h = CreateFileW(m_made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    std::wstring m_made;
};

TEST_F(ConfigFile, OnlyTypeFortyEightNeedsOne) {
    theApp.m_Camera[0].CreateCamera(67);
    theApp.m_Camera[0].m_DotFilterOn = 1;
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 1);
    EXPECT_EQ(g_ui.prompts, 0);
    EXPECT_STREQ(theApp.m_Camera[0].m_ConfigFile, L"");
}

TEST_F(ConfigFile, MonochromeCameraEndsWithItsMessage) {
    g_fakes.memory[0x1EB0] = 1;
    theApp.m_Camera[0].m_DotFilterOn = 1;
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 0);
    ASSERT_EQ(g_ui.messages.size(), 1u);
    EXPECT_EQ(g_ui.messages[0], L"モノクロカメラは表示できません");
    EXPECT_EQ(g_ui.messageTypes[0] & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(ConfigFile, DotFilterOffNeedsNone) {
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 1);
    EXPECT_EQ(g_ui.prompts, 0);
}

TEST_F(ConfigFile, FileNamedByTheIdIsTakenWithoutPrompt) {
    theApp.m_Camera[0].m_DotFilterOn = 1;
    MakeBesideExe(L"Config_CFGTEST7.dat");
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 1);
    EXPECT_EQ(g_ui.prompts, 0);
    EXPECT_EQ(std::wstring(theApp.m_Camera[0].m_ConfigFile), m_made);
}

// An ID text with path characters names a file in the executable's folder, never one outside it.
TEST_F(ConfigFile, IdWithPathCharactersStaysInTheFolder) {
    theApp.m_Camera[0].m_DotFilterOn = 1;
    SetId("..\\CFGTEST8");
    MakeBesideExe(L"Config_.._CFGTEST8.dat");
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 1);
    EXPECT_EQ(g_ui.prompts, 0);
    EXPECT_EQ(std::wstring(theApp.m_Camera[0].m_ConfigFile), m_made);
}

TEST_F(ConfigFile, PromptWhenNoFileMatches) {
    CCameraUnit& camera = theApp.m_Camera[0];
    camera.m_DotFilterOn = 1;
    camera.m_SettingDevice = 2;
    g_ui.promptAnswer = L"C:\\chosen\\Config.dat";
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 1);
    EXPECT_EQ(g_ui.prompts, 1);
    EXPECT_EQ(g_ui.promptStart, ExeFolder() + L"Config.dat");
    EXPECT_EQ(g_ui.promptTitle, L"コンフィグファイルを選択して下さい");
    EXPECT_EQ(g_ui.promptFilter, std::wstring(L"Config File(*.dat)") + L'\0' + L"*.dat");
    EXPECT_STREQ(camera.m_ConfigFile, L"C:\\chosen\\Config.dat");

    // The current file, when it exists, is where the prompt starts; a cancel ends the start.
    MakeBesideExe(L"CFGTEST9.dat");
    wcscpy(camera.m_ConfigFile, m_made.c_str());
    g_ui.promptAnswer.clear();
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 0);
    EXPECT_EQ(g_ui.promptStart, m_made);
    EXPECT_EQ(std::wstring(camera.m_ConfigFile), m_made);
}

TEST_F(ConfigFile, UnreadableIdPrompts) {
    theApp.m_Camera[0].m_DotFilterOn = 1;
    SetId("");
    g_ui.promptAnswer = L"C:\\x.dat";
    EXPECT_EQ(theApp.SelectCameraConfigFile(0), 1);
    EXPECT_EQ(g_ui.prompts, 1);
}

}  // namespace
