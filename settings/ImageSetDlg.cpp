/*
 * MFC dialog that edits the filter values of the current camera's CCameraUnit record and sends
 * them to the camera. Each slider row in kRows ties a track bar, an edit and a spin to a record
 * field, its range and the setter that sends it, and everything passes through the edit: a moved
 * track bar writes the edit, and the edit's change notification stores the value and, per its
 * EditRule, applies it. m_bReady is 0 while the dialog fills its own controls, so the change
 * notifications that filling raises are not taken as user edits. PostGainsFound is static and
 * finds the open dialog through an atomic handle that OnInitDialog stores and Unregister clears,
 * and the posted message then refreshes one group of rows.
 */
#include "settings/ImageSetDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "app/PathDialogs.h"
#include "camera/CameraTypes.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "measure/PopupPlacement.h"
#include "res/ids_settings.h"
#include "settings/CameraValues.h"
#include "settings/ImageFilterRules.h"
#include "settings/ImageSettingsFile.h"
#include "settings/ModelRegistry.h"
#include "settings/PartsBaseDlg.h"
#include "settings/PartsExposureDlg.h"

namespace {

using C = CCameraUnit;

// The spin takes 16-bit values, so every row's maximum is cut to this before both slider and spin
// get it.
constexpr int kMax16 = 32767;
constexpr int kBayerGainMax = 400;
constexpr int kBayerGainMaxType74 = 600;
constexpr int kType74 = 74;
constexpr int kEditOffset = 1;
constexpr int kSpinOffset = 2;
constexpr int kPhaseCount = 4;  // Bayer phases
constexpr int kDefaultBayerGain = 100;
constexpr int kDefaultGamma = 100;

// How an edit's change reaches the record and the camera.
enum class EditRule {
    Store,       // store and move; the frame processing reads the word
    Converter,   // store, move, then apply
    Changed,     // only a changed value: store, move, apply
    GlobalGain,  // as Changed, then the colour gains follow
    Exposure,    // as Changed, then the time text
};

// One slider row: track bar `sliderId`, edit sliderId + 1, spin sliderId + 2.
struct FilterRow {
    // The track bar's id; the edit and the spin follow at the two offsets above.
    int sliderId;
    // Returns a reference into the record, so the same pointer both reads and stores the row's
    // value.
    int& (*word)(C& camera);
    int (*minimum)(C& camera);
    int (*maximum)(C& camera);
    int tick;
    int (*apply)(C& camera, int value);  // null: nothing is sent
    EditRule rule;
};

// Gives constant bounds the same function shape as the camera's range getters, so every row can
// hold plain function pointers.
template <int V>
int Fixed(C&) { return V; }

// Rows are addressed by index below (Bayer gains 0..2, global gain 9, colour gains 10..13,
// exposure 14), so reordering or inserting rows means updating those constants.
const FilterRow kRows[] = {
    {4004, [](C& c) -> int& { return c.m_BayerBGain; }, Fixed<0>, Fixed<kBayerGainMax>, 20, nullptr, EditRule::Store},
    {4007, [](C& c) -> int& { return c.m_BayerGGain; }, Fixed<0>, Fixed<kBayerGainMax>, 20, nullptr, EditRule::Store},
    {4010, [](C& c) -> int& { return c.m_BayerRGain; }, Fixed<0>, Fixed<kBayerGainMax>, 20, nullptr, EditRule::Store},
    {4013, [](C& c) -> int& { return c.m_Brightness; }, Fixed<-255>, Fixed<255>, 25,
     [](C& c, int v) { return c.SetConverterBrightness(v); }, EditRule::Converter},
    {4016, [](C& c) -> int& { return c.m_Contrast; }, Fixed<-127>, Fixed<127>, 12,
     [](C& c, int v) { return c.SetConverterContrast(v); }, EditRule::Converter},
    {4019, [](C& c) -> int& { return c.m_Hue; }, Fixed<-360>, Fixed<360>, 36,
     [](C& c, int v) { return c.SetConverterHue(v); }, EditRule::Converter},
    {4022, [](C& c) -> int& { return c.m_Saturation; }, Fixed<-255>, Fixed<255>, 25,
     [](C& c, int v) { return c.SetConverterSaturation(v); }, EditRule::Converter},
    {4025, [](C& c) -> int& { return c.m_Sharpness; }, Fixed<0>, Fixed<30>, 3, nullptr, EditRule::Store},
    {4028, [](C& c) -> int& { return c.m_Gamma; }, Fixed<1>, Fixed<200>, 20, nullptr, EditRule::Store},
    {4031, [](C& c) -> int& { return c.m_GlobalGain; }, [](C& c) { return c.GetGainMin(); },
     [](C& c) { return c.GetGainMax(); }, 16, [](C& c, int v) { return c.SetGain(v); }, EditRule::GlobalGain},
    {4034, [](C& c) -> int& { return c.m_ColorGain[0]; }, [](C& c) { return c.GetColorGainMinG1(); },
     [](C& c) { return c.GetColorGainMaxG1(); }, 16, [](C& c, int v) { return c.SetColorGainG1(v); },
     EditRule::Changed},
    {4037, [](C& c) -> int& { return c.m_ColorGain[1]; }, [](C& c) { return c.GetColorGainMinR(); },
     [](C& c) { return c.GetColorGainMaxR(); }, 16, [](C& c, int v) { return c.SetColorGainR(v); },
     EditRule::Changed},
    {4040, [](C& c) -> int& { return c.m_ColorGain[2]; }, [](C& c) { return c.GetColorGainMinB(); },
     [](C& c) { return c.GetColorGainMaxB(); }, 16, [](C& c, int v) { return c.SetColorGainB(v); },
     EditRule::Changed},
    {4043, [](C& c) -> int& { return c.m_ColorGain[3]; }, [](C& c) { return c.GetColorGainMinG2(); },
     [](C& c) { return c.GetColorGainMaxG2(); }, 16, [](C& c, int v) { return c.SetColorGainG2(v); },
     EditRule::Changed},
    {4046, [](C& c) -> int& { return c.m_Exposure; }, [](C& c) { return c.GetExposureMin(); },
     [](C& c) { return c.GetExposureMax(); }, 128, [](C& c, int v) { return c.SetExposure(v); },
     EditRule::Exposure},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
constexpr int kFirstBayerRow = 0, kBayerRows = 3;
constexpr int kGlobalGainRow = 9;
constexpr int kFirstColorRow = 10, kColorRows = 4;
constexpr int kExposureRow = 14;
// Must stay equal to the exposure row's slider id plus the edit offset; the timer code reads the
// typed exposure from it.
constexpr int kExposureEdit = 4046 + kEditOffset;

// -1 for an id that is no row's edit, which lets OnCommand pass other notifications on.
int RowOfEdit(int id) {
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].sliderId + kEditOffset == id) return i;
    return -1;
}

int RowOfSlider(int id) {
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].sliderId == id) return i;
    return -1;
}

}  // namespace

std::atomic<HWND> CImageSetDlg::s_openWindow{nullptr};

BEGIN_MESSAGE_MAP(CImageSetDlg, CDialog)
    ON_MESSAGE(WM_APP_FILTER_GAINS_FOUND, &CImageSetDlg::OnGainsFound)
END_MESSAGE_MAP()

CImageSetDlg::CImageSetDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Clearing the registrations here keeps the application pointer and the static handle from naming
// a destroyed dialog.
CImageSetDlg::~CImageSetDlg() { Unregister(); }

// Any camera index other than 1 maps to camera 0, whereas the load and save methods below return 0
// for an index outside 0..1.
CCameraUnit& CImageSetDlg::Camera() const { return theApp.m_Camera[m_nCamera == 1 ? 1 : 0]; }

int CImageSetDlg::LoadFilterSettings() {
    if (m_nCamera < 0 || m_nCamera > 1) return 0;
    return LoadModelRegistryValues(theApp.m_Camera[m_nCamera], GainValueSet::Filter);
}

int CImageSetDlg::SaveFilterSettings() {
    if (m_nCamera < 0 || m_nCamera > 1) return 0;
    return SaveModelRegistryValues(theApp.m_Camera[m_nCamera], GainValueSet::Filter);
}

void CImageSetDlg::InitSliderSpin16(int sliderId, int editId, int spinId, int min, int max, int pos, int tickPos) {
    // Only the maximum is cut; the minimum goes in as it is.
    max = std::min(max, kMax16);
    if (HWND slider = ::GetDlgItem(m_hWnd, sliderId)) {
        ::SendMessageW(slider, TBM_SETRANGEMIN, TRUE, min);
        ::SendMessageW(slider, TBM_SETRANGEMAX, TRUE, max);
        ::SendMessageW(slider, TBM_CLEARTICS, FALSE, 0);
        ::SendMessageW(slider, TBM_SETTIC, 0, tickPos);
        MoveSliderThumb(slider, min, max, pos);
    }
    if (HWND spin = ::GetDlgItem(m_hWnd, spinId)) {
        // The up-down control of this dialog takes 16-bit values.
        ::SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(max), static_cast<WORD>(min)));
        // The buddy is set only when none exists, so a second fill keeps the edit already
        // attached.
        if (!::SendMessageW(spin, UDM_GETBUDDY, 0, 0))
            ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, editId)), 0);
        ::SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0));
    }
    // Setting the edit raises EN_CHANGE; callers clear m_bReady first so that OnCommand does not
    // store or send this value.
    SetDlgItemInt(editId, static_cast<UINT>(pos), TRUE);
}

void CImageSetDlg::FillTriplets(bool opening) {
    CCameraUnit& camera = Camera();
    for (int i = 0; i < kRowCount; ++i) {
        const FilterRow& r = kRows[i];
        int maximum = r.maximum(camera);
        // The raised Bayer gain maximum of 600 for type 74 applies only when the dialog opens; a
        // refill after an import uses 400.
        if (i < kFirstBayerRow + kBayerRows && opening && camera.m_Type == kType74) maximum = kBayerGainMaxType74;
        InitSliderSpin16(r.sliderId, r.sliderId + kEditOffset, r.sliderId + kSpinOffset, r.minimum(camera), maximum,
                         r.word(camera), r.tick);
    }
}

void CImageSetDlg::ShowBayerMode() {
    for (int k = 0; k < kPhaseCount; ++k) CheckDlgButton(IDC_FILTER_PHASE0 + k, BST_UNCHECKED);
    const int mode = Camera().m_BayerMode;
    // A mode outside 0..3 leaves all four phase buttons unchecked.
    if (mode >= 0 && mode < kPhaseCount) CheckDlgButton(IDC_FILTER_PHASE0 + mode, BST_CHECKED);
}

void CImageSetDlg::ShowMirrors(bool exact) {
    CCameraUnit& camera = Camera();
    // Without `exact`, a box is written only when its mirror is on, so an off value leaves the box
    // as the dialog resource has it.
    if (camera.m_MirrorV || exact) CheckDlgButton(IDC_FILTER_MIRROR_V, camera.m_MirrorV ? BST_CHECKED : BST_UNCHECKED);
    if (camera.m_MirrorH || exact) CheckDlgButton(IDC_FILTER_MIRROR_H, camera.m_MirrorH ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CImageSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The index must be set before any Camera() call below.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    m_bReady = 0;
    FillTriplets(true);
    ShowBayerMode();
    CheckDlgButton(IDC_FILTER_AREA, Camera().m_BayerArea ? BST_CHECKED : BST_UNCHECKED);
    ShowMirrors(false);
    UpdateControlStates();
    UpdateExposureText();
    m_bReady = 1;
    // Registration comes after the controls are filled and m_bReady is set, so a posted refresh
    // never meets a half-filled dialog.
    theApp.m_pImageSetDlg = this;
    s_openWindow.store(m_hWnd);
    return TRUE;
}

// Refills every control from the record after an import, with the mirror boxes set exactly both
// ways; the exposure text is not refreshed here.
void CImageSetDlg::InitSliders() {
    m_bReady = 0;
    FillTriplets(false);
    ShowBayerMode();
    CheckDlgButton(IDC_FILTER_AREA, Camera().m_BayerArea ? BST_CHECKED : BST_UNCHECKED);
    ShowMirrors(true);
    UpdateControlStates();
    m_bReady = 1;
}

// No control is enabled again here, so a control disabled once stays disabled while the dialog is
// open.
void CImageSetDlg::UpdateControlStates() {
    const FilterControlSet off = FilterDisabledControls(Camera());
    for (int id = kFilterFirstControl; id <= kFilterLastControl; ++id) {
        if (!off.test(id - kFilterFirstControl)) continue;
        if (HWND item = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(item, FALSE);
    }
}

void CImageSetDlg::UpdateExposureText() {
    // Killing the timer first keeps at most one re-send pending.
    KillTimer(kExposureTimerId);
    HWND text = ::GetDlgItem(m_hWnd, IDC_FILTER_TIME);
    CCameraUnit& camera = Camera();
    if (!IsT2TypeCode(camera.m_Type)) {
        if (text) ::ShowWindow(text, SW_HIDE);
        return;
    }
    double tenthsOfMs = 0;
    if (camera.IsExposureExSupported()) {
        double seconds = 0;
        camera.m_pT2Camera->GetExposureEx(&seconds);
        // Seconds become tenths of a millisecond: 0.0125 s gives 125.
        tenthsOfMs = seconds * 10000;
    } else {
        const int reported = camera.GetExposure();
        // Without extended exposure the reported value is taken directly as tenths of a
        // millisecond, and only this path arms the re-send timer.
        tenthsOfMs = reported;
        BOOL typedOk = FALSE;
        const int typed = static_cast<int>(GetDlgItemInt(kExposureEdit, &typedOk, TRUE));
        // An edit that does not parse as a number never arms the timer.
        if (typedOk && ExposureNeedsResend(reported, typed, camera.GetExposureMin(), camera.GetExposureMax(),
                                           m_nExposureResends))
            SetTimer(kExposureTimerId, kExposureTimerMs);
    }
    if (!text) return;
    ::SetWindowTextW(text, CPartsExposureDlg::ExposureTimeText(tenthsOfMs, theApp.m_nLanguage, L"\t").c_str());
    ::ShowWindow(text, SW_SHOW);
}

// The timer fires once per arming: it is killed first, the count goes up before the send so
// ExposureNeedsResend sees it, and UpdateExposureText decides whether to arm it again, which stops
// after kMaxExposureResends sends.
void CImageSetDlg::OnTimer(UINT_PTR id) {
    if (id != kExposureTimerId) return CDialog::OnTimer(id);
    KillTimer(kExposureTimerId);
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(kExposureEdit, &ok, TRUE));
    if (ok) {
        ++m_nExposureResends;
        Camera().SetExposure(typed);
    }
    UpdateExposureText();
}

// Shows the record value in the row's controls; for Store and Converter rows the edit's change
// notification then stores the same value again, and for Converter rows applies it, when the
// dialog is ready.
void CImageSetDlg::ShowRow(int row) {
    const FilterRow& r = kRows[row];
    const int value = r.word(Camera());
    SetSliderSpinPos(*this, r.sliderId + kSpinOffset, r.sliderId, value);
    SetDlgItemInt(r.sliderId + kEditOffset, static_cast<UINT>(value), TRUE);
}

void CImageSetDlg::OnEditChange(int row) {
    const FilterRow& r = kRows[row];
    BOOL ok = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(r.sliderId + kEditOffset, &ok, TRUE));
    if (!ok) return;  // an empty box or a lone sign while typing
    CCameraUnit& camera = Camera();
    int& word = r.word(camera);
    // The global gain goes to its own handler before the change test, because that handler also
    // moves the colour gains.
    if (r.rule == EditRule::GlobalGain) return OnGlobalGainChange(v);
    const bool changed = v != word;
    // An unchanged value sends nothing for Changed and Exposure rows, but an exposure edit still
    // refreshes the time text, which may arm a re-send.
    if (!changed && (r.rule == EditRule::Changed || r.rule == EditRule::Exposure)) {
        if (r.rule == EditRule::Exposure) UpdateExposureText();
        return;
    }
    word = v;
    SetSliderSpinPos(*this, r.sliderId + kSpinOffset, r.sliderId, v);
    // A spin that limits the value rewrites the edit, whose own change has applied that value.
    if (word != v) return;
    if (r.apply) r.apply(camera, v);
    if (r.rule != EditRule::Exposure) return;
    m_nExposureResends = 0;  // a new value gets its own re-sends
    UpdateExposureText();
}

// Stores, shows and sends a new global gain and then moves every colour gain that differs; setting
// the gain to 64 sends 64 to each colour channel not already at 64.
void CImageSetDlg::OnGlobalGainChange(int value) {
    CCameraUnit& camera = Camera();
    if (value == camera.m_GlobalGain) return;
    camera.m_GlobalGain = value;
    const FilterRow& gain = kRows[kGlobalGainRow];
    SetSliderSpinPos(*this, gain.sliderId + kSpinOffset, gain.sliderId, value);
    if (camera.m_GlobalGain != value) return;  // limited by the spin, as above
    camera.SetGain(value);
    // Colour gains follow only on cameras that have them.
    if (!camera.HasColorGains()) return;
    // The colour gains follow the global gain: each is stored before its edit shows it, so the
    // edit's own change finds nothing to send again.
    for (int row = kFirstColorRow; row < kFirstColorRow + kColorRows; ++row) {
        const FilterRow& r = kRows[row];
        int& word = r.word(camera);
        if (word == value) continue;
        word = value;
        SetSliderSpinPos(*this, r.sliderId + kSpinOffset, r.sliderId, value);
        r.apply(camera, value);
        SetDlgItemInt(r.sliderId + kEditOffset, static_cast<UINT>(value), TRUE);
    }
}

void CImageSetDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    CDialog::OnHScroll(code, pos, bar);
    // Scrolls before the dialog is ready and scroll messages without a control are ignored.
    if (!m_bReady || !bar) return;
    const int row = RowOfSlider(::GetDlgCtrlID(bar->m_hWnd));
    if (row < 0) return;
    const int position = static_cast<int>(SendDlgItemMessage(kRows[row].sliderId, TBM_GETPOS, 0, 0));
    // The slider only writes the edit; the edit's EN_CHANGE does the storing and applying, so
    // slider moves and typing share one path.
    SetDlgItemInt(kRows[row].sliderId + kEditOffset, static_cast<UINT>(position), TRUE);
}

void CImageSetDlg::OnMirror(bool vertical) {
    const int id = vertical ? IDC_FILTER_MIRROR_V : IDC_FILTER_MIRROR_H;
    const int on = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
    // ApplyMirror's result decides whether the Bayer phase buttons are shown again.
    if (ApplyMirror(Camera(), vertical, on)) ShowBayerMode();
}

void CImageSetDlg::OnDefault() {
    CCameraUnit& camera = Camera();
    const FilterDefaults d = DefaultFilterValues(camera);
    // The mirrors are stored and sent at once; the Bayer gains and picture controls below are only
    // stored here.
    camera.m_MirrorV = d.mirrorV;
    camera.m_MirrorH = d.mirrorH;
    camera.SetMirrorV(camera.m_MirrorV);
    camera.SetMirrorH(camera.m_MirrorH);
    ShowMirrors(true);
    camera.m_BayerBGain = camera.m_BayerGGain = camera.m_BayerRGain = kDefaultBayerGain;
    camera.m_BayerMode = d.bayerMode;
    ShowBayerMode();
    camera.m_Brightness = camera.m_Contrast = camera.m_Hue = camera.m_Saturation = camera.m_Sharpness = 0;
    camera.m_Gamma = kDefaultGamma;
    camera.m_GlobalGain = d.globalGain;
    std::copy(std::begin(d.colorGains), std::end(d.colorGains), camera.m_ColorGain);
    camera.m_Exposure = d.exposure;
    // Global gain, colour gains and exposure are sent straight from the record; the converter rows
    // reach the camera only through the change notifications ShowRow raises below.
    camera.SetGain(camera.m_GlobalGain);
    for (int row = kFirstColorRow; row < kFirstColorRow + kColorRows; ++row) kRows[row].apply(camera, kRows[row].word(camera));
    camera.SetExposure(camera.m_Exposure);
    // The words hold their values already: the edits' changes store the same again.
    for (int row = 0; row < kRowCount; ++row) ShowRow(row);
}

void CImageSetDlg::OnSaveFile() {
    CPathDialogs prompt;
    // Proposes a time-stamped path in the data folder; cancelling the prompt writes nothing.
    TimeStampedSettingsPath(prompt.m_szPath, theApp.m_szDataDir);
    wchar_t title[kTextMax], filter[kSettingsFileFilterChars];
    SettingsFileFilter(filter, IDS_FILTER_FILE_FILTER);
    if (!prompt.PromptFileName(m_hWnd, prompt.m_szPath, LoadText(title, IDS_FILTER_SAVE_TITLE), filter, FALSE, L"ini"))
        return;
    ExportImageSettingsFile(m_hWnd, Camera(), m_nCamera, prompt.m_szPath);
}

void CImageSetDlg::OnLoadFile() {
    CPathDialogs prompt;
    wchar_t name[kTextMax];
    // Proposes the data folder joined with a file name from the string table; cancelling imports
    // nothing.
    FormatText(prompt.m_szPath, L"%s%s", theApp.m_szDataDir, LoadText(name, IDS_FILTER_FILE_NAME));
    wchar_t title[kTextMax], filter[kSettingsFileFilterChars];
    SettingsFileFilter(filter, IDS_FILTER_FILE_FILTER);
    if (prompt.PromptFileName(m_hWnd, prompt.m_szPath, LoadText(title, IDS_FILTER_SELECT_FILE), filter, TRUE, nullptr))
        ImportSettingsFile(prompt.m_szPath);
}

// Returns 0 with controls and camera untouched when the file cannot be read; on success the
// controls are refilled before the stored values are sent to the camera.
int CImageSetDlg::ImportSettingsFile(const wchar_t* path) {
    CCameraUnit& camera = Camera();
    if (!ReadImageSettingsFile(camera, m_nCamera, path)) return 0;
    InitSliders();
    ApplyStoredCameraValues(camera);
    return 1;
}

BOOL CImageSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    const int code = HIWORD(wp);
    if (code == EN_CHANGE) {
        const int row = RowOfEdit(id);
        // A row edit's change is consumed even while the dialog is not ready, so it never reaches
        // the base class.
        if (row >= 0 && m_bReady) OnEditChange(row);
        if (row >= 0) return TRUE;
    }
    if (code != BN_CLICKED) return CDialog::OnCommand(wp, lp);
    CCameraUnit& camera = Camera();
    if (id >= IDC_FILTER_PHASE0 && id < IDC_FILTER_PHASE0 + kPhaseCount) {
        // The four phase buttons have consecutive ids, so the offset from the first one is the
        // mode.
        camera.m_BayerMode = id - IDC_FILTER_PHASE0;
        return TRUE;
    }
    switch (id) {
        // Only sets the flag to 1; nothing in this dialog clears it.
        case IDC_FILTER_AWB: camera.m_BayerAutoWB = 1; return TRUE;
        case IDC_FILTER_AREA: camera.m_BayerArea = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; return TRUE;
        case IDC_FILTER_MIRROR_V: OnMirror(true); return TRUE;
        case IDC_FILTER_MIRROR_H: OnMirror(false); return TRUE;
        case IDC_FILTER_SAVE: OnSaveFile(); return TRUE;
        case IDC_FILTER_LOAD: OnLoadFile(); return TRUE;
        case IDC_DIALOG_DEFAULT: OnDefault(); return TRUE;
        default: return CDialog::OnCommand(wp, lp);
    }
}

void CImageSetDlg::OnOK() {
    // Only OK writes the registry; Cancel leaves the values already stored in the record and sent
    // to the camera as they are.
    SaveFilterSettings();
    Unregister();
    EndDialog(IDOK);
}

void CImageSetDlg::OnCancel() {
    Unregister();
    EndDialog(IDCANCEL);
}

void CImageSetDlg::OnDestroy() {
    // Unregister may run here, in OnOK or OnCancel and in the destructor; each later call finds
    // nothing of this dialog left to clear.
    KillTimer(kExposureTimerId);
    Unregister();
    CDialog::OnDestroy();
}

void CImageSetDlg::Unregister() {
    if (theApp.m_pImageSetDlg == this) theApp.m_pImageSetDlg = nullptr;
    HWND mine = m_hWnd;
    // The compare-exchange clears the handle only if it is still this dialog's, so a registration
    // by a newer dialog is kept.
    if (mine) s_openWindow.compare_exchange_strong(mine, nullptr);
}

void CImageSetDlg::PostGainsFound(int camera, int kind) {
    HWND window = s_openWindow.load();
    // Posting instead of sending makes the refresh run on the dialog's own thread; with no dialog
    // registered the call does nothing.
    if (window) ::PostMessageW(window, WM_APP_FILTER_GAINS_FOUND, static_cast<WPARAM>(camera), kind);
}

LRESULT CImageSetDlg::OnGainsFound(WPARAM wp, LPARAM lp) {
    struct Rows {
        int first, count;
    };
    static constexpr Rows kFoundRows[] = {
        {kFirstBayerRow, kBayerRows}, {kFirstColorRow, kColorRows}, {kGlobalGainRow, 1}, {kExposureRow, 1}};
    // A message for the other camera, or one that comes while the controls are being filled, is
    // dropped.
    if (static_cast<int>(wp) != m_nCamera || !m_bReady) return 0;
    if (lp < 0 || lp >= static_cast<LPARAM>(std::size(kFoundRows))) return 0;
    // The kind selects a group: 0 the Bayer gains, 1 the four colour gains (rows 10..13), 2 the
    // global gain, 3 the exposure; any other kind is ignored.
    const Rows& rows = kFoundRows[lp];
    for (int row = rows.first; row < rows.first + rows.count; ++row) ShowRow(row);
    return 0;
}
