// CPartsGainPGADlg (part 18, template 10023): the low-gain and high-gain PGA stages of a T2 head,
// two lists of the head's steps ("PGA_GAIN <factor>"); entry k stands for step min + k. A choice
// is set on the head and kept in m_PgaGainLow / m_PgaGainHigh.
#pragma once
#include "settings/PartsBaseDlg.h"

// The list entry of PGA step `value` and the step of list entry `entry` over a head whose
// steps start at `min`.
inline int PgaEntryOfStep(int value, int min) { return value - min; }
inline int PgaStepOfEntry(int entry, int min) { return entry + min; }

class CPartsGainPGADlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10023;

    explicit CPartsGainPGADlg(CWnd* host);

    BOOL OnInitDialog() override;
    // The head's default steps, selected, set and kept.
    void SetDefault() override;
    BOOL IsSupported() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void Choose(bool low, int value);
    int m_min = 0, m_max = 0;
};
