/*
 * Lets the user pick one or two camera devices at start-up and writes the choice into theApp's
 * camera units. UpdateDeviceList enumerates the devices and fills both list boxes with the same
 * lines; when nothing is found it ends the dialog at once, and Refresh repeats the whole step.
 * OnOK checks the selections, asks for a configuration file for type-17 devices, and only then
 * copies type, device and file into theApp.m_Camera and sets the two-camera flag.
 * EnumerateDevices, ShowError and PromptConfigFile are virtual, so enumeration, message boxes and
 * file prompts can be replaced.
 */
#include "app/LoginSet.h"

#include <cwchar>
#include <string>

#include "app/MeasureApp.h"
#include "app/PathDialogs.h"
#include "app/PathSplit.h"
#include "WideFormat.h"
#include "res/resource.h"
#include "mfc/MessageBoxFace.h"

namespace {

constexpr int kLineChars = 256;
constexpr int kKindMask = 0xF00;
constexpr int kConfigFileType = 17;  // cameras of this type start from a configuration file
constexpr wchar_t kDatFilter1[] = L"DAT File(*.dat)\0*.dat\0";
constexpr wchar_t kDatFilter2[] = L"Config File(*.dat)\0*.dat\0";

// LoadStringW cuts text beyond 255 characters; a missing string gives an empty text.
std::wstring LoadText(UINT id) {
    wchar_t text[256] = {};
    ::LoadStringW(AfxGetResourceHandle(), id, text, 256);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoginSet, CDialog)
    ON_BN_CLICKED(IDC_LOGIN_REFRESH, &CLoginSet::OnRefresh)
    ON_BN_CLICKED(IDC_LOGIN_TWO_CAMERAS, &CLoginSet::OnTwoCameras)
END_MESSAGE_MAP()

CLoginSet::CLoginSet(CWnd* parent) : CDialog(IDD_LOGINSET, parent) {}

void CLoginSet::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOGIN_LIST1, m_list1);
    DDX_Control(dx, IDC_LOGIN_LIST2, m_list2);
}

BOOL CLoginSet::OnInitDialog() {
    CDialog::OnInitDialog();
    UpdateDeviceList();
    return TRUE;
}

void CLoginSet::FormatDeviceLine(const CameraDeviceInfo& device, wchar_t* line, size_t capacity) {
    if (!line || capacity == 0) return;
    line[0] = 0;
    // Bits 8..11 choose the line's form, and any other kind leaves the line empty; e.g. a USB2
    // driver device with index 0 shows as its name followed by " - Device1".
    switch (device.nKind & kKindMask) {
    case DEVKIND_USB2_DRIVER:
        dv::FormatWide(line, capacity, L"%s - Device%d", device.szName, device.nDevice + 1);
        break;
    case DEVKIND_DIRECTSHOW:
        dv::FormatWide(line, capacity, L"DirectShow - %s", device.szName);
        break;
    case DEVKIND_USB3_DISK:
        dv::FormatWide(line, capacity, L"%s", device.szName);
        break;
    case DEVKIND_USB3_T2:
        dv::FormatWide(line, capacity, L"USB3.0 - Tavrel-%s", device.szName);
        break;
    default:
        break;
    }
}

void CLoginSet::UpdateDeviceList() {
    m_list1.ResetContent();
    m_list2.ResetContent();
    const int found = EnumerateDevices();
    int added = 0;
    // Bounded both by the count returned and by the size of the device vector.
    for (int k = 0; k < found && k < static_cast<int>(m_deviceList.m_devices.size()); ++k) {
        wchar_t line[kLineChars];
        FormatDeviceLine(m_deviceList.m_devices[k], line, kLineChars);
        m_list1.InsertString(k, line);
        m_list2.InsertString(k, line);
        ++added;
    }
    if (added > 0) m_list1.SetCurSel(0);
    // The two-camera box is enabled only when at least two devices are listed; this method does
    // not disable it again.
    if (added > 1) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOGIN_TWO_CAMERAS), TRUE);
    // Finding no device ends the dialog with code 3, even when this runs from OnInitDialog.
    if (added == 0) EndDialog(kLoginNoDevice);
}

void CLoginSet::OnRefresh() { UpdateDeviceList(); }

void CLoginSet::OnTwoCameras() {
    const bool two = IsDlgButtonChecked(IDC_LOGIN_TWO_CAMERAS) == BST_CHECKED;
    ::EnableWindow(m_list2.m_hWnd, two ? TRUE : FALSE);
}

void CLoginSet::ShowError(UINT textId) {
    AfxShowMessageBox(m_hWnd, LoadText(textId).c_str(), LoadText(IDS_LOGIN_ERROR).c_str(), MB_OK | MB_ICONHAND);
}

BOOL CLoginSet::PromptConfigFile(wchar_t* path, const wchar_t* filter) {
    return PromptFileName(m_hWnd, path, LoadText(IDS_START_SELECT_CONFIG).c_str(), filter, TRUE, nullptr);
}

bool CLoginSet::ChooseConfigFile(const CameraDeviceInfo& device, const wchar_t* filter,
                                 wchar_t (&path)[MAX_PATH]) {
    path[0] = 0;
    // Any other type needs no file: the result is true with an empty path.
    if (device.nType != kConfigFileType) return true;
    // The prompt starts at Config.dat beside the executable.
    FormatExePath(path, L"Config.dat");
    return PromptConfigFile(path, filter) != FALSE;
}

// Nothing is stored until every configuration prompt went through, so that a cancelled prompt
// leaves the settings as they were.
void CLoginSet::OnOK() {
    const bool two = IsDlgButtonChecked(IDC_LOGIN_TWO_CAMERAS) == BST_CHECKED;
    const int first = m_list1.GetCurSel();
    const int second = m_list2.GetCurSel();
    const int count = static_cast<int>(m_deviceList.m_devices.size());
    // A selection outside the device list, including no selection (-1), stops with an error and
    // leaves the dialog open.
    if (first < 0 || first >= count) {
        ShowError(IDS_LOGIN_NO_CAMERA);
        return;
    }
    if (two && (second < 0 || second >= count)) {
        ShowError(IDS_LOGIN_NO_CAMERA2);
        return;
    }
    // Picking the same entry in both lists is refused.
    if (two && second == first) {
        ShowError(IDS_LOGIN_SAME_CAMERA);
        return;
    }
    const CameraDeviceInfo& device1 = m_deviceList.m_devices[first];
    wchar_t config1[MAX_PATH];
    if (!ChooseConfigFile(device1, kDatFilter1, config1)) return;
    wchar_t config2[MAX_PATH] = {};
    if (two && !ChooseConfigFile(m_deviceList.m_devices[second], kDatFilter2, config2)) return;

    CCameraUnit& camera1 = theApp.m_Camera[0];
    camera1.m_SettingType = device1.nType;
    camera1.m_SettingDevice = device1.nDevice;
    // The stored file stays as it was when no prompt was needed.
    if (config1[0]) std::wcscpy(camera1.m_ConfigFile, config1);
    theApp.m_bTwoCameras = two ? 1 : 0;
    if (two) {
        const CameraDeviceInfo& device2 = m_deviceList.m_devices[second];
        CCameraUnit& camera2 = theApp.m_Camera[1];
        camera2.m_SettingType = device2.nType;
        camera2.m_SettingDevice = device2.nDevice;
        if (config2[0]) std::wcscpy(camera2.m_ConfigFile, config2);
    }
    // A checked hide box clears theApp.m_Design.Login.
    if (IsDlgButtonChecked(IDC_LOGIN_HIDE) == BST_CHECKED) theApp.m_Design.Login = 0;
    EndDialog(IDOK);
}
