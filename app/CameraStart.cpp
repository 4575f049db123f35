// Camera start at start-up: the device choice, the worker thread behind the loading dialog, the
// failure message and the per-camera configuration file.
#include "app/CameraStart.h"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <span>

#include "PhaseMarks.h"
#include "app/LoadingDlg.h"
#include "app/LoginSet.h"
#include "app/MeasureApp.h"
#include "res/resource.h"
#include "settings/CameraSetDlg.h"
#include "settings/CameraValues.h"
#include "settings/ImageSetDlg.h"

namespace {

constexpr int kStartNone = 0;       // m_nCameraStartResult
constexpr int kStartSucceeded = 1;
constexpr int kStartFailed = 2;
constexpr int kTwoCamRun = 0;        // "Run" of m_TwoCamMode
constexpr int kChoiceDevices = 10;   // device indices 0..9 take part in the choice
constexpr int kNoDevice = -1;
constexpr int kDirectShowEntry = 1;  // entry index of the first DirectShow selection
constexpr int kConfigFileType = 48;  // the one camera type with a configuration file
constexpr int kMonochrome = 1;       // GetColorType
constexpr int kIdTextBytes = 32;

const wchar_t kStartFailedText[] = L"Initialization is failed.\r\nPlease check if camera is valid.";
const wchar_t kConfigFilter[] = L"Config File(*.dat)\0*.dat\0";

int DefaultMessageBox(const wchar_t* text, UINT type) { return AfxMessageBox(text, type); }

BOOL DefaultPromptFile(LPWSTR path, LPCWSTR title, LPCWSTR filter) {
    return PromptFileName(nullptr, path, title, filter, TRUE, nullptr);
}

constexpr CameraStartUi kDefaultUi = {DefaultMessageBox, DefaultPromptFile};
std::atomic<const CameraStartUi*> g_pUi{&kDefaultUi};

using DeviceFlags = bool[kChoiceDevices];

bool IsFlagged(const DeviceFlags& flags, int device) {
    return device >= 0 && device < kChoiceDevices && flags[device];
}

int TakeLowest(DeviceFlags& flags) {
    for (int j = 0; j < kChoiceDevices; ++j) {
        if (!flags[j]) continue;
        flags[j] = false;
        return j;
    }
    return kNoDevice;
}

// Both cameras keep their configured device when it is available and not taken by camera 0; a
// camera without one takes the lowest free device. false (nothing stored) when one is left over.
bool ChooseTwoDevices(CMeasureApp& app, const DeviceFlags& available) {
    DeviceFlags free;
    std::copy(std::begin(available), std::end(available), std::begin(free));
    int chosen[2];
    for (int c = 0; c < 2; ++c) {
        const int device = app.m_Camera[c].m_SettingDevice;
        chosen[c] = IsFlagged(free, device) ? device : kNoDevice;
        if (chosen[c] != kNoDevice) free[device] = false;
    }
    for (int& device : chosen)
        if (device == kNoDevice) device = TakeLowest(free);
    if (chosen[0] == kNoDevice || chosen[1] == kNoDevice) return false;
    app.m_Camera[0].m_SettingDevice = chosen[0];
    app.m_Camera[1].m_SettingDevice = chosen[1];
    return true;
}

// The device choice of camera 0's adapter: one or two cameras, and their devices.
void ChooseDevices(CMeasureApp& app) {
    CCameraUnit& first = app.m_Camera[0];
    const int count = first.GetDeviceCount();
    DeviceFlags available = {};
    int found = 0;
    for (int j = 0; j < std::min(count, kChoiceDevices); ++j) {
        if (!first.IsDeviceAvailable(j)) continue;
        available[j] = true;
        ++found;
    }
    if (found >= 2 && app.m_TwoCamMode[kTwoCamRun] != 0 && ChooseTwoDevices(app, available)) {
        app.m_bTwoCameras = 1;
        app.m_Camera[0].m_Clock = 1;
        app.m_Camera[1].m_Clock = 1;
        return;
    }
    app.m_bTwoCameras = 0;
    app.m_nCurCamera = 0;
    // A configured device that is not there gives way to the one that is (device 0 when none is),
    // so that a single camera on another index still starts.
    if (!IsFlagged(available, first.m_SettingDevice)) {
        const int lowest = TakeLowest(available);
        first.m_SettingDevice = lowest == kNoDevice ? 0 : lowest;
    }
}

// The camera model's stored output size into the record, through a window-less camera settings
// dialog: its size list and selected entry, and for a DirectShow device the entry's format.
// Returns the size-list entry the device is selected with.
int LoadStartSize(int index) {
    CCameraUnit& camera = theApp.m_Camera[index];
    CCameraSetDlg sizes;
    sizes.m_nCamera = index;
    sizes.LoadSizeList();
    const int entry = sizes.m_nSelectedSize;
    if (entry < 0 || entry >= sizes.m_nSizeCount) return 0;
    const OutputSizeEntry& e = sizes.m_SizeList[entry];
    camera.m_SizeEH = e.width;
    camera.m_SizeEV = e.height;
    camera.m_SizeEHS = e.x;
    camera.m_SizeEVS = e.y;
    camera.m_SubType = sizes.m_FormatList[entry].subtype;
    return entry;
}

// The camera model's stored picture and gain values (the camera's own defaults on the model's
// first start) into the record, through a window-less image filter dialog, and the camera-side
// ones applied to the opened camera: the store itself only moves values.
void LoadStartPictureSettings(int index) {
    CImageSetDlg store;
    store.m_nCamera = index;
    store.LoadFilterSettings();
    ApplyStoredCameraValues(theApp.m_Camera[index]);
}

// Output size, then the device of camera `index`: 1 when the device opened.
int OpenCamera(CMeasureApp& app, int index) {
    CCameraUnit& camera = app.m_Camera[index];
    if (!camera.IsCreated()) return 0;
    if (camera.m_Type == kCameraTypeDirectShow) camera.SelectDevice(camera.m_SettingDevice, kDirectShowEntry);
    const int entry = LoadStartSize(index);
    if (camera.SelectDevice(camera.m_SettingDevice, entry) != 0) return 0;
    LoadStartPictureSettings(index);
    return 1;
}

void CopyPath(wchar_t (&to)[MAX_PATH], const wchar_t* from) {
    wcsncpy(to, from, MAX_PATH - 1);
    to[MAX_PATH - 1] = 0;
}

}  // namespace

const CameraStartUi& CurrentCameraStartUi() { return *g_pUi.load(); }

ScopedCameraStartUi::ScopedCameraStartUi(const CameraStartUi& ui) : m_pPrevious(g_pUi.exchange(&ui)) {}

ScopedCameraStartUi::~ScopedCameraStartUi() { g_pUi.store(m_pPrevious); }

bool MakeCameraConfigPath(const char* idText, wchar_t* out, size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = 0;
    if (!idText) return false;
    const int length = static_cast<int>(strnlen(idText, kIdTextBytes - 1));
    wchar_t id[kIdTextBytes * 2] = {};
    const int n = MultiByteToWideChar(CP_ACP, 0, idText, length, id, static_cast<int>(std::size(id)) - 1);
    if (n <= 0) return false;
    id[n] = 0;
    for (wchar_t& ch : std::span(id, n))
        if (ch < L' ' || ch == 0x7F || std::wcschr(L"\\/:*?\"<>|", ch)) ch = L'_';
    FormatExePath(out, cap, L"Config_%s.dat", id);
    return true;
}

UINT CameraOpenThreadProc(LPVOID param) {
    auto* app = static_cast<CMeasureApp*>(param);
    return app ? static_cast<UINT>(app->OpenCamerasWorker()) : 0;
}

int CMeasureApp::OpenCamerasWorker() {
    CCameraUnit& first = m_Camera[0];
    first.CreateCamera(first.m_SettingType, 0.0, 1);
    dv::PhaseMark("camera adapter created");
    if (m_Design.Login == 0 && !m_bDevicesChosen && first.IsCreated()) ChooseDevices(*this);
    dv::PhaseMark("devices chosen");
    int result = OpenCamera(*this, 0);
    dv::PhaseMark("camera opened");
    if (m_bTwoCameras) {
        CCameraUnit& second = m_Camera[1];
        second.CreateCamera(second.m_SettingType, 0.0, 1);
        if (OpenCamera(*this, 1)) {
            first.m_Clock = 1;
            second.m_Clock = 1;
            result = 1;
        }
    }
    // The order of these three stores is the hand-over to the user-interface thread.
    m_nCameraStartResult = result == 1 ? kStartSucceeded : kStartFailed;
    if (m_pLoadingDlg) m_pLoadingDlg->Finish();
    if (m_hCameraStartEvent) SetEvent(m_hCameraStartEvent);
    return result;
}

int CMeasureApp::InitCameras() {
    if (m_Design.Login != 0) {
        // 1 goes on with the stored choice; 2 (closed) ends the program; 3 (no device) and any
        // other result run the main dialog without a camera start.
        CLoginSet login(nullptr);
        const INT_PTR chosen = login.DoModal();
        dv::PhaseMark("selection dialog closed");
        if (chosen == IDCANCEL) return 0;
        if (chosen != IDOK) return 1;
        m_bDevicesChosen = 1;
    }

    m_hCameraStartEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_pLoadingDlg = new CLoadingDlg(nullptr);
    // Without an event or a thread the worker runs here, so the start neither hangs nor is skipped.
    CWinThread* worker = m_hCameraStartEvent ? AfxBeginThread(CameraOpenThreadProc, this) : nullptr;
    if (worker) {
        m_pLoadingDlg->DoModal();
        WaitForSingleObject(m_hCameraStartEvent, INFINITE);
    } else {
        OpenCamerasWorker();
    }
    if (m_hCameraStartEvent) CloseHandle(m_hCameraStartEvent);
    m_hCameraStartEvent = nullptr;
    dv::PhaseMark("camera open box closed");
    const bool started = m_nCameraStartResult == kStartSucceeded;
    m_nCameraStartResult = kStartNone;
    delete m_pLoadingDlg;
    m_pLoadingDlg = nullptr;

    if (!started) {
        CurrentCameraStartUi().messageBox(kStartFailedText, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!SelectCameraConfigFile(0)) return 0;
    if (m_bTwoCameras && !SelectCameraConfigFile(1)) return 0;
    return 1;
}

int CMeasureApp::SelectCameraConfigFile(int camera) {
    if (camera < 0 || camera > 1) return 0;
    CCameraUnit& unit = m_Camera[camera];
    if (unit.m_Type != kConfigFileType) return 1;

    const CameraStartUi& ui = CurrentCameraStartUi();
    wchar_t text[kTextMax];
    if (unit.GetColorType() == kMonochrome) {
        ui.messageBox(LoadText(text, IDS_START_MONO_CAMERA), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (unit.m_DotFilterOn == 0) return 1;

    wchar_t path[MAX_PATH] = {};
    char id[kIdTextBytes] = {};
    if (unit.ReadIdString(id) && MakeCameraConfigPath(id, path, MAX_PATH) && PathFileExistsW(path)) {
        CopyPath(unit.m_ConfigFile, path);
        return 1;
    }

    if (unit.m_ConfigFile[0] && PathFileExistsW(unit.m_ConfigFile))
        CopyPath(path, unit.m_ConfigFile);
    else
        FormatExePath(path, L"Config.dat");
    wchar_t title[kTextMax];
    FormatText(title, LoadText(text, IDS_START_SELECT_CONFIG), unit.m_SettingDevice + 1);
    if (!ui.promptFile(path, title, kConfigFilter)) return 0;
    CopyPath(unit.m_ConfigFile, path);
    return 1;
}
