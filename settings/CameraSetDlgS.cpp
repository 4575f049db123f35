/*
 * Shows a compact camera settings popup whose combo choices go straight into the current camera's
 * record. OnInitDialog sets m_nCamera before anything calls Camera(), because every fill routine
 * and handler reads the record through it. Each selection handler changes one field, then calls
 * Linked with a copy function for that field, or none for the device. Linked copies the field to
 * the other camera in the two-camera "CamSet" mode and asks the parent window to restart the
 * camera. The popup timer tick is kept from the base class while the cursor is over an opened size
 * or subsampling list.
 */
#include "settings/CameraSetDlgS.h"

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "platform/RegistryKey.h"
#include "res/ids_settings.h"
#include "settings/ComboItems.h"
#include "settings/ModelRegistry.h"

namespace {

constexpr int kTwoCamCamSet = 4;  // "CamSet" of m_TwoCamMode
// This is the record value for 24-bit colour. Without Mono16 the colour list has only two entries,
// so list position 1 maps to this value rather than to 1.
constexpr int kColorRgb24 = 2;
// Subsampling list position k is stored directly as m_SubSample, so these texts must stay in step
// order.
const wchar_t* const kSubsampleTexts[] = {L"1/1", L"1/2", L"1/4", L"1/8"};

// Each copy helper is handed to Linked and copies only the record fields that its handler has just
// changed.
void CopyColor(const CCameraUnit& from, CCameraUnit& to) { to.m_Color = from.m_Color; }
void CopyWindow(const CCameraUnit& from, CCameraUnit& to) {
    to.m_SizeEH = from.m_SizeEH;
    to.m_SizeEV = from.m_SizeEV;
    to.m_SizeEHS = from.m_SizeEHS;
    to.m_SizeEVS = from.m_SizeEVS;
}
void CopySubsample(const CCameraUnit& from, CCameraUnit& to) { to.m_SubSample = from.m_SubSample; }

}  // namespace

BEGIN_MESSAGE_MAP(CCameraSetDlgS, CToolPopupDlg)
    ON_CBN_SELCHANGE(IDC_CAMSET_DEVICE, &CCameraSetDlgS::OnSelectDevice)
    ON_CBN_SELCHANGE(IDC_CAMSET_COLOR, &CCameraSetDlgS::OnSelectColor)
    ON_CBN_SELCHANGE(IDC_CAMSET_SIZE, &CCameraSetDlgS::OnSelectSize)
    ON_CBN_SELCHANGE(IDC_CAMSET_SUBSAMPLE, &CCameraSetDlgS::OnSelectSubsample)
END_MESSAGE_MAP()

CCameraSetDlgS::CCameraSetDlgS(CWnd* parent) : CToolPopupDlg(IDD, parent, 0) {}

// Camera 1 when m_nCamera is 1; camera 0 for any other value.
CCameraUnit& CCameraSetDlgS::Camera() const { return theApp.m_Camera[m_nCamera == 1 ? 1 : 0]; }

bool CCameraSetDlgS::HasNoMono16() const {
    CCameraUnit& camera = Camera();
    // True only when a T2 head is present and reports no 16-bit mono. The colour list then has no
    // Mono16 entry, and its positions shift.
    return camera.IsT2Present() && !camera.m_pT2Camera->IsMono16Supported();
}

void CCameraSetDlgS::DoDataExchange(CDataExchange* dx) {
    CToolPopupDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAMSET_COLOR, m_cbColor);
    DDX_Control(dx, IDC_CAMSET_SIZE, m_cbSize);
    DDX_Control(dx, IDC_CAMSET_SUBSAMPLE, m_cbSubsample);
    DDX_Control(dx, IDC_CAMSET_DEVICE, m_cbDevice);
}

// Returns 0, leaving the lists as they were, for a type without a model key. It also returns 0
// when that key does not open even after the default entry has been written. Otherwise it reads
// the entries and the selection and returns 1.
int CCameraSetDlgS::LoadSizeList() {
    CCameraUnit& camera = Camera();
    const wchar_t* modelKey = OutputSizeModelKey(camera.m_Type);
    if (!modelKey) return 0;
    RegistryKey model;
    // A model key that does not open gets one default entry written, so the second Open can find
    // it.
    if (!model.Open(ModelRegistryRoot(), modelKey)) {
        m_nSizeCount = 1;
        m_nSelectedSize = 0;
        m_SizeList[0] = DefaultOutputSize(camera);
        SaveSizeList();
        if (!model.Open(ModelRegistryRoot(), modelKey)) return 0;
    }
    m_nSizeCount = ReadOutputSizes(model.Get(), m_SizeList);
    model.ReadDword(kOutputSizeSelection, m_nSelectedSize);
    // A selection outside the list (edited by hand, or a list cut short) is the first entry.
    if (m_nSelectedSize < 0 || m_nSelectedSize >= m_nSizeCount) m_nSelectedSize = 0;
    return 1;
}

int CCameraSetDlgS::SaveSizeList() { return SaveOutputSizes(Camera(), m_SizeList, m_nSizeCount, m_nSelectedSize); }

void CCameraSetDlgS::FillColorList(CCameraUnit& camera) {
    wchar_t text[kTextMax];
    m_cbColor.AddString(LoadText(text, IDS_CAMSET_MONO8));
    if (HasNoMono16()) {
        m_cbColor.AddString(LoadText(text, IDS_CAMSET_COLOR24));
        // With two entries, 0 is Mono8 and 1 is RGB24. A record value of kColorRgb24 selects 1;
        // any other value selects 0.
        m_cbColor.SetCurSel(camera.m_Color == kColorRgb24 ? 1 : 0);
        return;
    }
    m_cbColor.AddString(LoadText(text, IDS_CAMSET_MONO16));
    m_cbColor.AddString(LoadText(text, IDS_CAMSET_COLOR24));
    // With three entries, the record value is used as the list position directly.
    m_cbColor.SetCurSel(camera.m_Color);
}

void CCameraSetDlgS::FillSizeList(CCameraUnit& camera) {
    // The result is ignored: when loading fails, the list shows whatever m_SizeList and
    // m_nSizeCount already hold.
    LoadSizeList();
    wchar_t text[kTextMax];
    for (int i = 0; i < m_nSizeCount; ++i) m_cbSize.AddString(FormatText(text, L"%d x %d", m_SizeList[i].width, m_SizeList[i].height));
    // Every type except DirectShow and type 95 gets a trailing custom entry after its stored
    // sizes.
    if (camera.m_Type != kCameraTypeDirectShow && camera.m_Type != 95) m_cbSize.AddString(LoadText(text, IDS_CAMSET_CUSTOM));
    m_cbSize.SetCurSel(m_nSelectedSize);
    // One entry or none leaves nothing to choose, so the list is disabled.
    if (m_cbSize.GetCount() <= 1) m_cbSize.EnableWindow(FALSE);
}

void CCameraSetDlgS::FillSubsampleList(CCameraUnit& camera) {
    // Entry 0 ("1/1") is always added, and entry k only when the step count exceeds k. For
    // example, a count of 2 gives "1/1" and "1/2".
    const int steps = camera.GetSubSampleCount();
    m_cbSubsample.AddString(kSubsampleTexts[0]);
    for (int k = 1; k < 4; ++k)
        if (steps > k) m_cbSubsample.AddString(kSubsampleTexts[k]);
    // A record value beyond the shown entries falls back to the first entry.
    if (m_cbSubsample.SetCurSel(camera.m_SubSample) < 0) m_cbSubsample.SetCurSel(0);
    // A camera reporting 0 steps still shows "1/1", but the list is disabled.
    m_cbSubsample.EnableWindow(steps != 0);
}

BOOL CCameraSetDlgS::OnInitDialog() {
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    CToolPopupDlg::OnInitDialog();
    CCameraUnit& camera = Camera();
    FillCameraDeviceList(m_cbDevice, camera, DeviceListScope::Popup);
    // The device choice is disabled when there is at most one device and also in two-camera mode.
    if (m_cbDevice.GetCount() <= 1 || theApp.m_bTwoCameras) m_cbDevice.EnableWindow(FALSE);
    FillColorList(camera);
    FillSizeList(camera);
    FillSubsampleList(camera);
    return TRUE;
}

void CCameraSetDlgS::OnDestroy() {
    KillTimer(kPopupTimer);
    CToolPopupDlg::OnDestroy();
}

// The copy happens only when a function is given and two-camera mode with CamSet is on; the target
// is the other camera. The restart message is sent whenever the parent window exists, even with no
// copy.
void CCameraSetDlgS::Linked(void (*copy)(const CCameraUnit& from, CCameraUnit& to)) {
    if (copy && theApp.m_bTwoCameras && theApp.m_TwoCamMode[kTwoCamCamSet])
        copy(Camera(), theApp.m_Camera[m_nCamera == 1 ? 0 : 1]);
    if (m_pParentWnd && m_pParentWnd->m_hWnd) ::SendMessageW(m_pParentWnd->m_hWnd, WM_APP_RESTART_CAMERA, 0, 0);
}

void CCameraSetDlgS::OnSelectDevice() {
    // With no selection, SelectedComboData returns the current device, so the record keeps it.
    Camera().m_SettingDevice = SelectedComboData(m_cbDevice, Camera().m_SettingDevice);
    Linked(nullptr);
}

void CCameraSetDlgS::OnSelectColor() {
    const int index = m_cbColor.GetCurSel();
    // Without Mono16, no selection (-1) stores 0, which is Mono8. With Mono16, no selection leaves
    // the record unchanged.
    if (HasNoMono16())
        Camera().m_Color = index == 1 ? kColorRgb24 : 0;
    else if (index >= 0)
        Camera().m_Color = index;
    Linked(CopyColor);
}

// The custom entry has no size of its own here (no fields to type one): the window stays.
void CCameraSetDlgS::OnSelectSize() {
    // The custom entry's index equals m_nSizeCount, so it fails this test. The record's window
    // stays, but it is still copied and the camera restarted.
    m_nSelectedSize = m_cbSize.GetCurSel();
    if (m_nSelectedSize >= 0 && m_nSelectedSize < m_nSizeCount) {
        const OutputSizeEntry& e = m_SizeList[m_nSelectedSize];
        CCameraUnit& camera = Camera();
        camera.m_SizeEH = e.width;
        camera.m_SizeEV = e.height;
        camera.m_SizeEHS = e.x;
        camera.m_SizeEVS = e.y;
    }
    Linked(CopyWindow);
}

void CCameraSetDlgS::OnSelectSubsample() {
    const int index = m_cbSubsample.GetCurSel();
    if (index >= 0) Camera().m_SubSample = index;
    Linked(CopySubsample);
}

// CB_GETDROPPEDCONTROLRECT gives the dropped list's rectangle in screen coordinates. These are the
// same coordinates GetCursorPos returns, so the two compare directly.
bool CCameraSetDlgS::CursorInDroppedList(const CComboBox& list, POINT cursor) const {
    if (!list.m_hWnd || !list.GetDroppedState()) return false;
    RECT dropped = {};
    ::SendMessageW(list.m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    return ::PtInRect(&dropped, cursor) != FALSE;
}

void CCameraSetDlgS::OnTimer(UINT_PTR id) {
    // Timers other than the popup timer go to the base class unchanged.
    if (id != kPopupTimer) {
        CToolPopupDlg::OnTimer(id);
        return;
    }
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // An opened size or subsampling list may reach beyond the popup: the cursor there stays.
    if (CursorInDroppedList(m_cbSize, cursor) || CursorInDroppedList(m_cbSubsample, cursor)) return;
    CToolPopupDlg::OnTimer(id);
}
