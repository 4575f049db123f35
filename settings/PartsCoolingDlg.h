// The cooling and temperature parts. None of them sends anything to a camera:
// CPartsPertierVoltageDlg (part 13, template 10007): a Peltier level row of range 0..0.
// CPartsPertierDlg (part 14, template 10013): the Peltier switch, m_PeltierOn.
// CPartsSensorTempDlg (part 15, template 10018): m_SensorTempText each second, m_TargetTemp.
// CPartsFPGATempDlg (part 16, template 10020; T2 line cameras): m_FpgaTempText each second, as
// the image window's temperature timer keeps it.
#pragma once
#include <string>

#include "settings/PartsBaseDlg.h"

// The FPGA temperature as the record keeps it: "%.3f °C".
std::wstring FpgaTemperatureText(double celsius);

class CPartsPertierVoltageDlg : public CPartsHiddenDlg {
public:
    static constexpr UINT IDD = 10007;
    explicit CPartsPertierVoltageDlg(CWnd* host);
    BOOL OnInitDialog() override;
    BOOL Reload() override;

private:
    void FillControls();
};

class CPartsPertierDlg : public CPartsHiddenDlg {
public:
    static constexpr UINT IDD = 10013;
    explicit CPartsPertierDlg(CWnd* host);
    // The box starts clear whatever the record holds; Reload shows the record.
    BOOL OnInitDialog() override;
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
};

// A part that shows a record text in a static and again on each tick of its 1 s timer.
class CPartsTemperatureTextDlg : public CPartsBaseDlg {
public:
    static constexpr UINT_PTR kTimerId = 1010;
    static constexpr UINT kPeriodMs = 1000;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

protected:
    CPartsTemperatureTextDlg(UINT templateId, CWnd* host, int textId, std::wstring CCameraUnit::*text);

private:
    void ShowText();
    int m_textId;
    std::wstring CCameraUnit::*m_text;
};

class CPartsSensorTempDlg : public CPartsTemperatureTextDlg {
public:
    static constexpr UINT IDD = 10018;
    explicit CPartsSensorTempDlg(CWnd* host);
    BOOL OnInitDialog() override;
    void SetDefault() override {}
    BOOL IsSupported() override { return FALSE; }
    BOOL Reload() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
};

class CPartsFPGATempDlg : public CPartsTemperatureTextDlg {
public:
    static constexpr UINT IDD = 10020;
    explicit CPartsFPGATempDlg(CWnd* host);
    void SetDefault() override {}
    BOOL IsSupported() override;
};
