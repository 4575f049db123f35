// The exposure-mode parts that only show or store, none of them shown for any camera:
// CPartsFramerateDlg (part 12, template 10029: frame rate -1 and its range text),
// CPartsHdrmodeDlg (part 21, template 10011: "High Gain"/"Low Gain" into m_GainMode),
// CPartsShutterModeDlg (part 22, template 10014: rolling or global shutter, disabled) and
// CPartsGlobalResetDlg (part 23, template 10016: m_GlobalReset, disabled in trigger mode).
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsFramerateDlg : public CPartsHiddenDlg {
public:
    static constexpr UINT IDD = 10029;
    explicit CPartsFramerateDlg(CWnd* host);
    BOOL OnInitDialog() override;
};

class CPartsHdrmodeDlg : public CPartsHiddenDlg {
public:
    static constexpr UINT IDD = 10011;
    explicit CPartsHdrmodeDlg(CWnd* host);
    // The list without a selection: only Reload shows the stored mode.
    BOOL OnInitDialog() override;
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
};

class CPartsShutterModeDlg : public CPartsHiddenDlg {
public:
    static constexpr UINT IDD = 10014;
    explicit CPartsShutterModeDlg(CWnd* host);
    BOOL OnInitDialog() override;
};

class CPartsGlobalResetDlg : public CPartsHiddenDlg {
public:
    static constexpr UINT IDD = 10016;
    explicit CPartsGlobalResetDlg(CWnd* host);
    BOOL OnInitDialog() override;
    // Global reset off.
    void SetDefault() override;
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
};
