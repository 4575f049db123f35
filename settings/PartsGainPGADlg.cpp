/*
 * OnInitDialog reads the head's step range, fills both lists with one text per step, and selects
 * the head's current low and high steps. A selection change arrives through OnCommand, is mapped
 * back to a step and goes to Choose. Choose checks the step against the range, sets it on the head
 * when there is one, and stores it in the record. Without a head the range is 0..0 and both lists
 * stay empty.
 */
#include "settings/PartsGainPGADlg.h"

#include "app/AppTexts.h"
#include "camera/CameraUnit.h"
#include "camera/t2/TavrelU3T2Base.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"

namespace {
constexpr int kPartPga = 18;
constexpr int kStepTextChars = 64;
}  // namespace

CPartsGainPGADlg::CPartsGainPGADlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

BOOL CPartsGainPGADlg::IsSupported() { return IsPartSupported(kPartPga, Camera()); }

BOOL CPartsGainPGADlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    CTavrelU3T2Base* t2 = T2();
    m_min = t2 ? t2->GetPgaGainMin() : 0;
    m_max = t2 ? t2->GetPgaGainMax() : 0;
    // t2 in the loop condition stops the loop at once when there is no head.
    for (int i = m_min; t2 && i <= m_max; ++i) {
        wchar_t step[kStepTextChars] = {}, text[kTextMax];
        // A step whose text cannot be read adds no entry.
        if (!t2->GetPgaGainText(i, step, kStepTextChars)) continue;
        FormatText(text, L"PGA_GAIN %s", step);
        for (int id : {IDC_PARTS_PGA_LOW, IDC_PARTS_PGA_HIGH})
            ::SendDlgItemMessageW(m_hWnd, id, CB_ADDSTRING, 0, (LPARAM)text);
    }
    int low = 0, high = 0;
    // A missing head or a failed read counts as step 0.
    if (!t2 || !t2->GetPgaGainLow(&low)) low = 0;
    if (!t2 || !t2->GetPgaGainHigh(&high)) high = 0;
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_PGA_LOW, CB_SETCURSEL, PgaEntryOfStep(low, m_min), 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_PGA_HIGH, CB_SETCURSEL, PgaEntryOfStep(high, m_min), 0);
    m_bReady = 1;
    return TRUE;
}

void CPartsGainPGADlg::Choose(bool low, int value) {
    // Steps outside m_min..m_max are dropped. For example, with a range of 0..3, step 5 is
    // ignored.
    if (value < m_min || value > m_max) return;
    CCameraUnit& camera = Camera();
    // The record is stored even when there is no head.
    if (CTavrelU3T2Base* t2 = T2()) low ? t2->SetPgaGainLow(value) : t2->SetPgaGainHigh(value);
    (low ? camera.m_PgaGainLow : camera.m_PgaGainHigh) = value;
}

void CPartsGainPGADlg::SetDefault() {
    CTavrelU3T2Base* t2 = T2();
    const int low = t2 ? t2->GetPgaGainLowDefault() : 0;
    const int high = t2 ? t2->GetPgaGainHighDefault() : 0;
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_PGA_LOW, CB_SETCURSEL, PgaEntryOfStep(low, m_min), 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_PARTS_PGA_HIGH, CB_SETCURSEL, PgaEntryOfStep(high, m_min), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the defaults are applied here through Choose
    // directly.
    Choose(true, low);
    Choose(false, high);
}

BOOL CPartsGainPGADlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (HIWORD(wp) != CBN_SELCHANGE || (id != IDC_PARTS_PGA_LOW && id != IDC_PARTS_PGA_HIGH))
        return CPartsBaseDlg::OnCommand(wp, lp);
    // Before init ends, the notice is marked handled but ignored.
    if (!m_bReady) return TRUE;
    const int entry = (int)::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0);
    // The -1 returned for no selection is skipped. Entry k maps to step m_min + k.
    if (entry >= 0) Choose(id == IDC_PARTS_PGA_LOW, PgaStepOfEntry(entry, m_min));
    return TRUE;
}
