/*
 * For T2 heads, shows the exposure as a time: a number in an edit box plus a unit list. The list
 * holds only the units from the head's minimum to its maximum, and m_Units maps each list entry to
 * its Unit. Typing a number divides it by the selected unit's factor to get seconds, sends the
 * result to the head and stores it in m_ExposureEx. Changing the unit rewrites the edit with the
 * head's current time in the new unit, and m_bSkipEditChange swallows the change notice that this
 * rewrite raises. Under automatic exposure a 500 ms timer re-reads the head and shows the time
 * again.
 */
#include "settings/PartsExposureUnitDlg.h"

#include <imm.h>

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <iterator>

#include "app/AppTexts.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "platform/Texts.h"
#include "platform/WideFormat.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kAutoExposure = 1;
// Multipliers from seconds to each Unit, indexed by the enum. For example, 0.0015 s is 0.0015 *
// 1e3 = 1.5 in kMilliseconds.
constexpr double kFactors[] = {1e9, 1e6, 1e3, 1};
constexpr UINT kUnitTexts[] = {IDS_SETTINGS_UNIT_NS, IDS_SETTINGS_UNIT_US, IDS_SETTINGS_UNIT_MS, IDS_SETTINGS_UNIT_S};
const int kInputs[] = {IDC_PARTS_EXPOSURE_EDIT, IDC_PARTS_EXPOSURE_UNIT};
}  // namespace

BEGIN_MESSAGE_MAP(CPartsExposureUnitDlg, CPartsBaseDlg)
    ON_CBN_SELCHANGE(IDC_PARTS_EXPOSURE_UNIT, &CPartsExposureUnitDlg::OnUnitChange)
    ON_EN_CHANGE(IDC_PARTS_EXPOSURE_EDIT, &CPartsExposureUnitDlg::OnEditChange)
END_MESSAGE_MAP()

CPartsExposureUnitDlg::CPartsExposureUnitDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsExposureUnitDlg::IsSupported() { return IsPartSupported(kPartExposureUnit, Camera()); }

// A time above 1 s reads in seconds. Exactly 1 s falls to milliseconds and shows as 1000. Anything
// below 1 μs, including 0 and negative values, reads in nanoseconds.
int CPartsExposureUnitDlg::UnitOfExposure(double seconds) {
    if (seconds > 1) return kSeconds;
    if (seconds >= 0.001) return kMilliseconds;
    if (seconds >= 0.000001) return kMicroseconds;
    return kNanoseconds;
}

// An out-of-range unit gets factor 1, so the value stays in seconds instead of indexing past the
// end of kFactors.
double CPartsExposureUnitDlg::UnitFactor(int unit) { return unit >= 0 && unit <= kSeconds ? kFactors[unit] : 1; }

// UnitOfExposure always returns 0..3, so the index needs no check. Example: 0.0000025 s gives
// kMicroseconds and 2.5.
double CPartsExposureUnitDlg::SplitExposure(double seconds, int* unit) {
    const int u = UnitOfExposure(seconds);
    if (unit) *unit = u;
    return seconds * kFactors[u];
}

std::wstring CPartsExposureUnitDlg::UnitText(int unit) {
    wchar_t text[kTextMax];
    // A unit outside the enum gives an empty string.
    if (unit < 0 || unit > kSeconds) return {};
    return LoadText(text, kUnitTexts[unit]);
}

std::wstring CPartsExposureUnitDlg::EditText(double value) {
    // Truncated towards zero into an unsigned 32-bit whole part, as the box shows whole numbers.
    const uint32_t whole = value <= 0 ? 0 : value >= 4294967295.0 ? UINT32_MAX : (uint32_t)value;
    // Example: 2.5 gives whole 2 and fraction 0.5, shown as 2.500, while 7.0000004 has a fraction
    // below 0.000001 and is shown as 7.
    const double fraction = value - whole;
    wchar_t text[64];
    // A negative value gets whole 0 and a negative fraction, so it is shown as 0.
    if (fraction >= 0.001)
        dv::FormatWide(text, std::size(text), L"%.3f", value);
    else if (fraction >= 0.000001)
        dv::FormatWide(text, std::size(text), L"%.6f", value);
    else
        dv::FormatWide(text, std::size(text), L"%u", (unsigned)whole);
    return text;
}

void CPartsExposureUnitDlg::SetEditValue(int id, double value) {
    ::SetDlgItemTextW(m_hWnd, id, EditText(value).c_str());
}

bool CPartsExposureUnitDlg::GetEditValue(int id, double* value) const {
    wchar_t text[kTextMax] = {};
    ::GetDlgItemTextW(m_hWnd, id, text, (int)std::size(text));
    wchar_t* end = nullptr;
    // wcstod skips leading white space and ignores trailing text, so "12abc" reads as 12.
    const double number = std::wcstod(text, &end);
    *value = end == text || !std::isfinite(number) ? 0 : number;
    return end != text && std::isfinite(number);
}

void CPartsExposureUnitDlg::DoDataExchange(CDataExchange* dx) {
    CPartsBaseDlg::DoDataExchange(dx);
    // Binds m_UnitCombo to the list control, so its CComboBox calls work from OnInitDialog on.
    DDX_Control(dx, IDC_PARTS_EXPOSURE_UNIT, m_UnitCombo);
}

BOOL CPartsExposureUnitDlg::OnNcCreate(LPCREATESTRUCT cs) {
    const BOOL created = CPartsBaseDlg::OnNcCreate(cs);
    ::ImmDisableIME(::GetCurrentThreadId());  // the time is typed in digits only
    return created;
}

double CPartsExposureUnitDlg::CurrentExposure() const {
    double seconds = 0;
    CTavrelU3T2Base* t2 = T2();
    // Returns 0 when there is no T2 head or the read fails.
    if (!t2 || !t2->GetExposureEx(&seconds)) return 0;
    return seconds;
}

void CPartsExposureUnitDlg::SelectUnit(int unit) {
    const std::wstring text = UnitText(unit);
    // Entries are found by their text. For a unit that is not in the list, FindString returns
    // CB_ERR (-1), and SetCurSel(-1) clears the selection.
    m_UnitCombo.SetCurSel(m_UnitCombo.FindString(0, text.c_str()));
}

// The unit is chosen from the time itself, not from the current selection.
void CPartsExposureUnitDlg::ShowExposure(double seconds) {
    int unit = 0;
    const double number = SplitExposure(seconds, &unit);
    SelectUnit(unit);
    SetEditValue(IDC_PARTS_EXPOSURE_EDIT, number);
}

BOOL CPartsExposureUnitDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    double min = 0, max = 0;
    if (CTavrelU3T2Base* t2 = T2()) {
        // A failed range read counts as 0, which UnitOfExposure puts in nanoseconds.
        if (!t2->GetExposureExMin(&min)) min = 0;
        if (!t2->GetExposureExMax(&max)) max = 0;
    }
    // Units are added in ascending order. For example, a minimum of 10 μs and a maximum of 2 s
    // give μs, ms and s, with m_Units holding 1, 2 and 3.
    for (int u = UnitOfExposure(min); u <= UnitOfExposure(max); ++u) {
        m_UnitCombo.AddString(UnitText(u).c_str());
        m_Units.Add(u);
    }
    ShowExposure(CurrentExposure());

    int minUnit = 0, maxUnit = 0;
    const double minNumber = SplitExposure(min, &minUnit), maxNumber = SplitExposure(max, &maxUnit);
    wchar_t format[kTextMax], text[kTextMax];
    LoadText(format, IDS_SETTINGS_RANGE);
    // Each number is truncated to an int for the range text, so a limit of 2.5 ms reads as 2.
    FormatText(text, format, (int)minNumber, UnitText(minUnit).c_str(), (int)maxNumber, UnitText(maxUnit).c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_PARTS_EXPOSURE_RANGE, text);

    if (Camera().m_AutoIris == kAutoExposure) {
        SetTimer(kRefreshTimerId, kRefreshMs);
        m_refreshRunning = true;
    }
    m_bReady = 1;
    return TRUE;
}

void CPartsExposureUnitDlg::OnUnitChange() {
    const int entry = m_UnitCombo.GetCurSel();
    if (entry < 0 || entry >= m_Units.GetSize()) return;
    // SetEditValue raises EN_CHANGE. The flag makes OnEditChange skip that one notice, so the
    // shown time is not sent back to the head.
    m_bSkipEditChange = 1;
    // The head's time is converted, not the edit's number. For example, 0.0025 s with ms selected
    // shows 2.500.
    SetEditValue(IDC_PARTS_EXPOSURE_EDIT, CurrentExposure() * UnitFactor(m_Units[entry]));
}

void CPartsExposureUnitDlg::OnEditChange() {
    if (!m_bReady) return;
    if (m_bSkipEditChange) {
        m_bSkipEditChange = 0;
        return;
    }
    double number = 0;
    if (!GetEditValue(IDC_PARTS_EXPOSURE_EDIT, &number)) return;  // not a time: nothing is applied
    const int entry = m_UnitCombo.GetCurSel();
    if (entry < 0 || entry >= m_Units.GetSize()) return;
    // Example: 250 with μs selected is 250 / 1e6 = 0.00025 s. The record is stored even when there
    // is no head.
    const double seconds = number / UnitFactor(m_Units[entry]);
    if (CTavrelU3T2Base* t2 = T2()) t2->SetExposureEx(seconds);
    Camera().m_ExposureEx = seconds;
}

BOOL CPartsExposureUnitDlg::Reload() {
    // Shows the record's time, not the head's.
    ShowExposure(Camera().m_ExposureEx);
    return TRUE;
}

void CPartsExposureUnitDlg::SetDefault() {
    CTavrelU3T2Base* t2 = T2();
    if (!t2) return;
    double seconds = 0;
    // If the default cannot be read, 0 s is used.
    if (!t2->GetExposureExDefault(&seconds)) seconds = 0;
    // If the head rejects the value, neither the display nor the record changes.
    if (!t2->SetExposureEx(seconds)) return;
    ShowExposure(seconds);
    Camera().m_ExposureEx = seconds;
}

void CPartsExposureUnitDlg::EnableControls(BOOL enable) { EnableItems(kInputs, (int)std::size(kInputs), enable); }

void CPartsExposureUnitDlg::OnTimer(UINT_PTR id) {
    if (id != kRefreshTimerId) return CPartsBaseDlg::OnTimer(id);
    CTavrelU3T2Base* t2 = T2();
    double seconds = 0;
    if (!t2 || !t2->GetExposureEx(&seconds)) return;
    // The head's reading is stored in the record first, because Reload shows the record.
    Camera().m_ExposureEx = seconds;
    Reload();
}

void CPartsExposureUnitDlg::OnDestroy() {
    if (m_refreshRunning) KillTimer(kRefreshTimerId);
    m_refreshRunning = false;
    CPartsBaseDlg::OnDestroy();
}
