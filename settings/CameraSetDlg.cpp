/*
 * Edits the settings of the current camera, which is camera 1 when theApp.m_nCurCamera is 1 and
 * camera 0 otherwise. OnInitDialog fills the model list in type order, so a list index equals a
 * type code, and UpdateControls refills the device, colour, size, subsample and clock lists from
 * the camera record and enables controls by type. Model changes and Apply both bracket their work
 * between a stop and a restart message to the parent. They save both cameras' display modes before
 * the stop and put them back before the restart. m_bReady keeps the notifications raised while
 * filling from enabling Apply.
 */
#include "settings/CameraSetDlg.h"

#include <algorithm>
#include <iterator>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "camera/CameraModelTable.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "res/ids_settings.h"
#include "settings/ComboItems.h"
#include "settings/FirmwareInfoText.h"
#include "settings/ImageSetDlg.h"
#include "mfc/MessageBoxFace.h"

namespace {

// These colour codes are the item data of the colour list and the values of m_Color.
constexpr int kColorMono8 = 0;
constexpr int kColorMono16 = 1;
constexpr int kColorRgb24 = 2;
// The 7 entries are full size plus up to three subsampling steps and three binning steps.
constexpr int kMaxSubsampleEntries = 7;
constexpr int kClockFast = 2;
// Bit d of GetLogicalDrives stands for drive letter 'A' + d.
constexpr int kDriveLetters = 26;

// The four window fields are always enabled or disabled together through EnableWindowFields.
const UINT kWindowFields[] = {IDC_CAMSET_X, IDC_CAMSET_Y, IDC_CAMSET_WIDTH, IDC_CAMSET_HEIGHT};

bool InRange(int type, int first, int last) { return type >= first && type <= last; }

// The controls each kind of camera offers; every other type offers all of them.
struct EnableRow {
    // Each member is the enable state of one control group, as applied in EnableByType.
    bool window, timer, color, size, clock, device;
};
constexpr EnableRow kEnableNone = {false, false, false, false, false, false};
constexpr EnableRow kEnableFixedSizes = {false, true, true, true, false, true};
constexpr EnableRow kEnableFixedWindow = {false, true, true, false, true, true};
constexpr EnableRow kEnableDirectShow = {false, false, false, true, false, true};
constexpr EnableRow kEnableAll = {true, true, true, true, true, true};

// Selection 0 is the first model entry, for which every control is off. For example, type 93 gets
// the fixed-window row: window fields and size list off, timer, colour, clock and device on. Type
// 75 gets the fixed-sizes row, with the size list on and clock off.
EnableRow EnableRowOf(int modelSelection, int type) {
    if (modelSelection == 0) return kEnableNone;
    if (type == 75 || type == 95 || type == 101 || type == 102) return kEnableFixedSizes;
    if (InRange(type, 91, 94) || InRange(type, 96, 99)) return kEnableFixedWindow;
    if (type == kCameraTypeDirectShow) return kEnableDirectShow;
    return kEnableAll;
}

// The mode codes of the subsampling list, in list order: full, the subsampling steps the type
// offers, and for type 43 the binning steps of its head.
int SubsampleCodes(CCameraUnit& camera, int (&codes)[kMaxSubsampleEntries]) {
    // Worked example: with 3 subsampling steps, codes become 0, 1, 2. Type 43 with a T2 head
    // reporting 2 binning steps then adds 17, giving 4 entries.
    int n = 0;
    codes[n++] = kSubsampleFull;
    const int steps = camera.GetSubSampleCount();
    for (int k = 2; k <= 4; ++k)
        if (steps >= k) codes[n++] = k - 1;
    if (camera.m_Type == 43 && camera.IsT2Present()) {
        const int binning = camera.m_pT2Camera->GetBinningStepCount();
        for (int k = 2; k <= 4; ++k)
            if (binning >= k) codes[n++] = kSubsampleBinning2 + k - 2;
    }
    return n;
}

// Unknown codes, including 0, read as full size.
const wchar_t* SubsampleText(int code) {
    switch (code) {
    case 1: return L"1/2";
    case 2: return L"1/4";
    case 3: return L"1/8";
    case 17: return L"2x2 Binning";
    case 18: return L"4x4 Binning";
    case 19: return L"8x8 Binning";
    default: return L"1/1";
    }
}

// The display mode of both cameras: the stop message clears it, the restart resumes it.
struct DisplayModes {
    int mode[2];
};

// These values must be taken before the stop message, which clears them.
DisplayModes SavedDisplayModes() { return {{theApp.m_Camera[0].m_DisplayMode, theApp.m_Camera[1].m_DisplayMode}}; }

void RestoreDisplayModes(const DisplayModes& modes) {
    theApp.m_Camera[0].m_DisplayMode = modes.mode[0];
    theApp.m_Camera[1].m_DisplayMode = modes.mode[1];
}

// Returns true only for a fixed drive whose free-space query fails; any other drive type returns
// false before the query.
bool IsUnreadableFixedDrive(wchar_t letter) {
    wchar_t root[8];
    FormatText(root, L"%c:\\", letter);
    if (GetDriveTypeW(root) != DRIVE_FIXED) return false;
    ULARGE_INTEGER free = {};
    return GetDiskFreeSpaceExW(root, &free, nullptr, nullptr) == FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCameraSetDlg, CDialog)
    ON_BN_CLICKED(IDC_CAMSET_CHANGE, &CCameraSetDlg::OnChangeModel)
    ON_BN_CLICKED(IDC_CAMSET_APPLY, &CCameraSetDlg::OnApply)
    ON_CBN_SELCHANGE(IDC_CAMSET_SIZE, &CCameraSetDlg::OnSelectSize)
    ON_CBN_SELCHANGE(IDC_CAMSET_SUBSAMPLE, &CCameraSetDlg::OnSelectSubsample)
    ON_BN_CLICKED(IDC_CAMSET_FIRMWARE, &CCameraSetDlg::OnFirmwareInfo)
END_MESSAGE_MAP()

CCameraSetDlg::CCameraSetDlg(CWnd* parent) : CDialog(IDD, parent), m_FormatList(kMaxFormatEntries, CameraFormatEntry{}) {}

// Any m_nCamera other than 1 maps to camera 0.
CCameraUnit& CCameraSetDlg::Camera() const { return theApp.m_Camera[m_nCamera == 1 ? 1 : 0]; }

void CCameraSetDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAMSET_MODEL, m_cbModel);
    DDX_Control(dx, IDC_CAMSET_COLOR, m_cbColor);
    DDX_Control(dx, IDC_CAMSET_SIZE, m_cbSize);
    DDX_Control(dx, IDC_CAMSET_SUBSAMPLE, m_cbSubsample);
    DDX_Control(dx, IDC_CAMSET_CLOCK, m_cbClock);
    DDX_Control(dx, IDC_CAMSET_DEVICE, m_cbDevice);
}

BOOL CCameraSetDlg::OnInitDialog() {
    // This is cleared before the base class and the list fills run, so their change notifications
    // do not enable Apply in OnCommand.
    m_bReady = 0;
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    CDialog::OnInitDialog();
    for (int type = 0; type < kCameraTypeCount; ++type) m_cbModel.AddString(CameraModelTable[type].displayName);
    // The selection index is the stored type code, since the list was filled from type 0 upwards.
    m_cbModel.SetCurSel(Camera().m_SettingType);
    UpdateControls(0);
    m_bReady = 1;
    return TRUE;
}

BOOL CCameraSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT code = HIWORD(wp);
    // After init, any selection or edit change enables Apply. EnableByType disables it again on
    // each refill.
    if (m_bReady && (code == CBN_SELCHANGE || code == EN_CHANGE)) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAMSET_APPLY), TRUE);
    return CDialog::OnCommand(wp, lp);
}

// --- Refilling the controls ---

void FillCameraDeviceList(CComboBox& list, CCameraUnit& camera, DeviceListScope scope) {
    // A record without an adapter leaves the list untouched, including its selection.
    if (!camera.IsCreated()) return;
    list.ResetContent();
    const int type = camera.m_Type;
    const bool full = scope == DeviceListScope::Dialog;
    wchar_t text[kTextMax];
    if (type == kCameraTypeDirectShow) {
        // The count is capped at kMaxDirectShowDevices.
        const int count = std::min(camera.GetDeviceCount(), kMaxDirectShowDevices);
        for (int i = 0; i < count; ++i) AddComboItem(list, camera.m_DeviceName[i], i);
    } else if (camera.IsDiskType()) {
        const DWORD drives = GetLogicalDrives();
        int found = 0;
        for (int d = 0; d < kDriveLetters; ++d) {
            const wchar_t letter = static_cast<wchar_t>(L'A' + d);
            // The item data is the running count of listed drives, not the drive index. For
            // example, if drives C and E qualify, they get data 0 and 1.
            if (!(drives & (1u << d)) || !IsUnreadableFixedDrive(letter)) continue;
            AddComboItem(list, FormatText(text, L"%c", letter), found++);
        }
    } else if (IsT2TypeCode(type)) {
        // T2 devices are numbered without gaps: the first absent index ends the list.
        const int count = full ? camera.GetDeviceCount() : 0;
        for (int i = 0; i < count && camera.IsDeviceAvailable(i); ++i)
            AddComboItem(list, FormatText(text, L"Device %d", i + 1), i);
    } else if (camera.HasDeviceCount() || (full && (InRange(type, 2, 4) || type == 112 || type == 113))) {
        const int count = camera.GetDeviceCount();
        for (int i = 0; i < count; ++i)
            if (camera.IsDeviceAvailable(i)) AddComboItem(list, FormatText(text, L"Device %d", i + 1), i);
    }
    // This selects the entry whose item data equals the stored device number.
    SelectComboData(list, camera.m_SettingDevice);
}

void CCameraSetDlg::FillDeviceList(CCameraUnit& camera) { FillCameraDeviceList(m_cbDevice, camera, DeviceListScope::Dialog); }

void CCameraSetDlg::FillColorList(CCameraUnit& camera) {
    m_cbColor.ResetContent();
    // DirectShow cameras get an empty colour list; GetColorMode then returns the stored colour.
    if (camera.m_Type == kCameraTypeDirectShow) return;
    const bool t2 = camera.IsT2Present();
    wchar_t text[kTextMax];
    // Non-T2 cameras get both mono entries; a T2 head gets only the ones it supports. RGB24 is
    // always listed.
    if (!t2 || camera.m_pT2Camera->IsMono8Supported()) AddComboItem(m_cbColor, LoadText(text, IDS_CAMSET_MONO8), kColorMono8);
    if (!t2 || camera.m_pT2Camera->IsMono16Supported()) AddComboItem(m_cbColor, LoadText(text, IDS_CAMSET_MONO16), kColorMono16);
    AddComboItem(m_cbColor, LoadText(text, IDS_CAMSET_COLOR24), kColorRgb24);
    // A stored colour that has no entry falls back to the first entry.
    if (!SelectComboData(m_cbColor, camera.m_Color)) m_cbColor.SetCurSel(0);
}

void CCameraSetDlg::SizeEntryText(int index, wchar_t* text, size_t cap) const {
    const OutputSizeEntry& e = m_SizeList[index];
    if (Camera().m_Type == kCameraTypeDirectShow && index < kMaxFormatEntries)
        FormatText(text, cap, L"%d x %d - %s", e.width, e.height, m_FormatList[index].description);
    else
        FormatText(text, cap, L"%d x %d", e.width, e.height);
}

void CCameraSetDlg::FillSizeControl() {
    m_cbSize.ResetContent();
    wchar_t text[kTextMax];
    for (int i = 0; i < m_nSizeCount; ++i) {
        SizeEntryText(i, text, kTextMax);
        m_cbSize.AddString(text);
    }
    const int type = Camera().m_Type;
    // The custom entry sits at index m_nSizeCount, matching the meaning of m_nSelectedSize.
    // DirectShow and type 95 have no custom entry.
    if (type != kCameraTypeDirectShow && type != 95) m_cbSize.AddString(LoadText(text, IDS_CAMSET_CUSTOM));
    m_cbSize.SetCurSel(m_nSelectedSize);
}

void CCameraSetDlg::FillSubsampleList(CCameraUnit& camera) {
    m_cbSubsample.ResetContent();
    int codes[kMaxSubsampleEntries];
    const int n = SubsampleCodes(camera, codes);
    for (int i = 0; i < n; ++i) AddComboItem(m_cbSubsample, SubsampleText(codes[i]), codes[i]);
    if (!SelectComboData(m_cbSubsample, camera.m_SubSample)) m_cbSubsample.SetCurSel(0);
    // With no subsampling support the list still holds 1/1 but is disabled.
    m_cbSubsample.EnableWindow(camera.GetSubSampleCount() != 0);
}

void CCameraSetDlg::FillClockList(CCameraUnit& camera) {
    m_cbClock.ResetContent();
    wchar_t text[kTextMax];
    m_cbClock.AddString(LoadText(text, IDS_CAMSET_CLOCK_NORMAL));
    m_cbClock.AddString(LoadText(text, IDS_CAMSET_CLOCK_HALF));
    const bool select = camera.HasClockSelect() != 0;
    // The fast entry exists only with clock selection on types 18 to 66, and it lands at index 2.
    if (select && InRange(camera.m_Type, 18, 66)) m_cbClock.AddString(LoadText(text, IDS_CAMSET_CLOCK_FAST));
    int clock = camera.m_Clock;
    // Without clock selection, only 0 and 1 are kept; any other stored value shows as 0.
    if (!select && clock != 0 && clock != 1) clock = 0;
    // A stored "fast" on a type whose list has no such entry shows the first entry.
    if (m_cbClock.SetCurSel(clock) < 0) m_cbClock.SetCurSel(0);
}

void CCameraSetDlg::EnableWindowFields(BOOL enable) {
    for (UINT id : kWindowFields) ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void CCameraSetDlg::EnableByType(CCameraUnit& camera) {
    const EnableRow row = EnableRowOf(m_cbModel.GetCurSel(), camera.m_Type);
    EnableWindowFields(row.window);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAMSET_TIMER), row.timer);
    m_cbColor.EnableWindow(row.color);
    m_cbSize.EnableWindow(row.size);
    // The clock list needs both the row's permission and the camera's clock selection.
    m_cbClock.EnableWindow(row.clock && camera.HasClockSelect());
    m_cbDevice.EnableWindow(row.device);
    // This runs after FillSubsampleList in UpdateControls, so here the first model entry overrides
    // the enable state that FillSubsampleList set.
    if (m_cbModel.GetCurSel() == 0) m_cbSubsample.EnableWindow(FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAMSET_APPLY), FALSE);
}

void CCameraSetDlg::ApplyHalfModeSize(CCameraUnit& camera) {
    int width = 0, height = 0;
    // Only types with a fixed half-mode size are affected.
    if (!FixedHalfModeSize(camera.m_Type, &width, &height)) return;
    // Half mode writes the fixed size at 0, 0 into the record and locks the window fields and size
    // list; any other mode unlocks them.
    const bool half = camera.m_SubSample == kSubsampleHalf;
    if (half) {
        camera.m_SizeEHS = 0;
        camera.m_SizeEH = width;
        camera.m_SizeEVS = 0;
        camera.m_SizeEV = height;
    }
    EnableWindowFields(!half);
    m_cbSize.EnableWindow(!half);
}

void CCameraSetDlg::UpdateControls(int copy) {
    CCameraUnit& camera = Camera();
    FillDeviceList(camera);
    FillColorList(camera);
    LoadSizeList();
    FillSizeControl();
    // With copy set (after a model change), the selected entry's window goes into the record. The
    // custom entry (index equal to the count) copies nothing.
    if (copy && m_nSelectedSize >= 0 && m_nSelectedSize < m_nSizeCount) {
        const OutputSizeEntry& e = m_SizeList[m_nSelectedSize];
        camera.m_SizeEHS = e.x;
        camera.m_SizeEH = e.width;
        camera.m_SizeEVS = e.y;
        camera.m_SizeEV = e.height;
    }
    FillSubsampleList(camera);
    EnableByType(camera);
    FillClockList(camera);
    const int type = camera.m_Type;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAMSET_FIRMWARE), InRange(type, 18, 66));
    SetDlgItemInt(IDC_CAMSET_X, camera.m_SizeEHS, TRUE);
    SetDlgItemInt(IDC_CAMSET_WIDTH, camera.m_SizeEH, TRUE);
    SetDlgItemInt(IDC_CAMSET_Y, camera.m_SizeEVS, TRUE);
    SetDlgItemInt(IDC_CAMSET_HEIGHT, camera.m_SizeEV, TRUE);
    SetDlgItemInt(IDC_CAMSET_TOTAL_WIDTH, camera.GetMaxWidth(), TRUE);
    SetDlgItemInt(IDC_CAMSET_TOTAL_HEIGHT, camera.GetMaxHeight(), TRUE);
    ApplyHalfModeSize(camera);
    SetDlgItemInt(IDC_CAMSET_TIMER, camera.m_Timer, TRUE);
}

// --- Selections ---

int CCameraSetDlg::GetColorMode() {
    CCameraUnit& camera = Camera();
    if (camera.m_Type == kCameraTypeDirectShow) return camera.m_Color;
    // By the entry itself, not by its text: the texts differ between the languages.
    const int mode = SelectedComboData(m_cbColor, kColorMono8);
    // No selection, or any unexpected data, yields mono8.
    return mode == kColorMono16 || mode == kColorRgb24 ? mode : kColorMono8;
}

int CCameraSetDlg::GetSubsampleMode(int index) {
    // Index 0 or no selection (-1) means full size.
    if (index <= 0) return kSubsampleFull;
    int codes[kMaxSubsampleEntries];
    const int n = SubsampleCodes(Camera(), codes);
    // Indexes map through the same code table that filled the list. For example, with 2 steps and
    // type 43 with 2 binning steps the codes are {0, 1, 17}, so index 2 gives 17. Out-of-range
    // indexes give full size.
    return index < n ? codes[index] : kSubsampleFull;
}

void CCameraSetDlg::SetWindowFields(const OutputSizeEntry& e) {
    SetDlgItemInt(IDC_CAMSET_WIDTH, e.width, TRUE);
    SetDlgItemInt(IDC_CAMSET_HEIGHT, e.height, TRUE);
    SetDlgItemInt(IDC_CAMSET_X, e.x, TRUE);
    SetDlgItemInt(IDC_CAMSET_Y, e.y, TRUE);
}

void CCameraSetDlg::OnSelectSize() {
    m_nSelectedSize = m_cbSize.GetCurSel();
    // No selection or the custom entry leaves the fields as the user typed them.
    if (m_nSelectedSize < 0 || m_nSelectedSize >= m_nSizeCount) return;
    SetWindowFields(m_SizeList[m_nSelectedSize]);
}

void CCameraSetDlg::OnSelectSubsample() {
    int width = 0, height = 0;
    if (!FixedHalfModeSize(Camera().m_Type, &width, &height)) return;
    if (GetSubsampleMode(m_cbSubsample.GetCurSel()) != kSubsampleHalf) {
        EnableWindowFields(TRUE);
        m_cbSize.EnableWindow(TRUE);
        return;
    }
    EnableWindowFields(FALSE);
    m_cbSize.EnableWindow(FALSE);
    const OutputSizeEntry half = {width, height, 0, 0};
    for (int i = 0; i < m_nSizeCount; ++i) {
        const OutputSizeEntry& e = m_SizeList[i];
        // This looks for an existing entry of exactly the half size at 0, 0 and selects it.
        if (e.width != width || e.height != height || e.x != 0 || e.y != 0) continue;
        m_cbSize.SetCurSel(i);
        OnSelectSize();
        return;
    }
    // A full list takes no further entry: the fields alone carry the size.
    if (m_nSizeCount >= kMaxOutputSizes) {
        SetWindowFields(half);
        return;
    }
    SetWindowFields(half);
    // The new entry is inserted at index m_nSizeCount, ahead of the custom entry. Incrementing the
    // count afterwards keeps the custom entry at index m_nSizeCount.
    m_SizeList[m_nSizeCount] = half;
    wchar_t text[kTextMax];
    m_cbSize.InsertString(m_nSizeCount, FormatText(text, L"%d x %d", width, height));
    ++m_nSizeCount;
    m_cbSize.SetCurSel(m_nSizeCount - 1);
    OnSelectSize();
}

// --- Model switch, Apply and OK ---

void CCameraSetDlg::SendToParent(UINT message) {
    // Without a parent window no stop or restart message is sent.
    if (m_pParentWnd && m_pParentWnd->m_hWnd) ::SendMessageW(m_pParentWnd->m_hWnd, message, 0, 0);
}

void CCameraSetDlg::OnChangeModel() {
    CCameraUnit& camera = Camera();
    // The picture window's threads call the adapter until the window stops: they end before the
    // adapter goes, and the restart below resumes the display mode the window had.
    const DisplayModes modes = SavedDisplayModes();
    SendToParent(WM_APP_STOP_CAMERA);
    if (camera.IsCreated()) {
        // Capture is stopped before the adapter is destroyed.
        camera.StopCapture();
        camera.DestroyAdapter();
    }
    // The list index is the type code of the new model.
    const int type = m_cbModel.GetCurSel();
    if (type < 1) {
        // "N/A": this camera stays without an adapter, and the restart leaves its window alone;
        // the other camera of a linked pair, stopped with it, comes back as it was.
        RestoreDisplayModes(modes);
        SendToParent(WM_APP_RESTART_CAMERA);
        return;
    }
    camera.CreateCamera(type);
    camera.m_SettingType = type;
    // copy = 1 takes the new model's selected size into the record.
    UpdateControls(1);
    const bool t2 = IsT2TypeCode(type);
    // T2 types select their device before the filter settings and size list are loaded; other
    // types select it after.
    if (t2) camera.SelectDevice(camera.m_SettingDevice, m_nSelectedSize);
    // This window-less instance only loads the filter settings of this camera index.
    CImageSetDlg store;
    store.m_nCamera = m_nCamera;
    store.LoadFilterSettings();
    LoadSizeList();
    if (!t2) camera.SelectDevice(camera.m_SettingDevice, m_nSelectedSize);
    RestoreDisplayModes(modes);
    SendToParent(WM_APP_RESTART_CAMERA);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAMSET_FIRMWARE), camera.IsNoxType() || t2);
}

void CCameraSetDlg::RunApply(bool closeOnSuccess) {
    const DisplayModes modes = SavedDisplayModes();
    SendToParent(WM_APP_STOP_CAMERA);
    // The camera is restarted whatever ApplySettings returns.
    const int applied = ApplySettings();
    RestoreDisplayModes(modes);
    SendToParent(WM_APP_RESTART_CAMERA);
    if (closeOnSuccess) {
        // With OK, a failed apply leaves the dialog open and the Apply button unchanged.
        if (applied) EndDialog(IDOK);
        return;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CAMSET_APPLY), FALSE);
}

void CCameraSetDlg::OnApply() { RunApply(false); }

// OK with a camera chosen whose device is not there (a camera unplugged, none connected) starts
// nothing: the box says why before the settings are taken and the dialog closes.
void CCameraSetDlg::OnOK() {
    CCameraUnit& camera = Camera();
    // The device comes from the selected item's data, falling back to the stored device when
    // nothing is selected.
    const int device = SelectedComboData(m_cbDevice, camera.m_SettingDevice);
    // This is only a warning: RunApply still stores the settings and may close the dialog.
    if (m_cbModel.GetCurSel() > 0 && camera.IsCreated() && !camera.IsDeviceAvailable(device)) {
        wchar_t text[kTextMax];
        ShowWarning(LoadText(text, IDS_CAMSET_NO_DEVICE));
    }
    RunApply(true);
}

void CCameraSetDlg::OnFirmwareInfo() {
    CCameraUnit& camera = Camera();
    char id[32] = {};
    // When the id read fails, SerialText receives null.
    const std::wstring serial = SerialText(camera.ReadIdString(id) ? id : nullptr);
    std::wstring max10, cypress;
    if (camera.IsT2Present()) {
        CTavrelU3T2Base& t2 = *camera.m_pT2Camera;
        uint32_t version = 0;
        uint16_t year = 0;
        uint8_t month = 0, day = 0;
        // Both the firmware read and HasFirmwareInfo must succeed for the firmware text.
        if (t2.GetFirmwareInfo(&version, &year, &month, &day) && t2.HasFirmwareInfo())
            max10 = Max10Text(version, year, month, day);
        uint8_t block[64] = {};
        if (t2.ReadDeviceInfo(block)) cypress = CypressText(block);
    }
    // With no device selected, -1 is checked; an unavailable device ends the method with no
    // message.
    if (!camera.IsDeviceAvailable(SelectedComboData(m_cbDevice, -1))) return;
    CameraInfoRecord info{};
    const CameraModelInfo* model = FindCameraModel(camera.m_Type);
    // An unknown type is captioned with an empty string.
    const wchar_t* caption = model ? model->displayName : L"";
    if (camera.ReadCameraInfo(&info)) {
        ShowInformation(FirmwareInfoText(info, max10, cypress, serial).c_str(), caption);
        return;
    }
    // When the info read fails, only type 21 gets a message; other types show nothing.
    if (camera.m_Type == 21) ShowInformation(kFirmwareUnsupportedText, caption);
}

void CCameraSetDlg::ShowInformation(const wchar_t* text, const wchar_t* caption) {
    AfxShowMessageBox(m_hWnd, text, caption, MB_OK);
}

void CCameraSetDlg::ShowWarning(const wchar_t* text) { AfxShowMessageBox(m_hWnd, text, theApp.m_pszAppName, MB_OK | MB_ICONEXCLAMATION); }
