// CPartsLongexposureDlg (part 10, template 10005, never shown): long exposure on or off, bit 3 of
// FPGA register 20, and its time in milliseconds (1..10000, kept in the record only). A register
// read that fails is reported and nothing is written: the register's other bits are unknown.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsLongexposureDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10005;
    static constexpr int kRegister = 20;
    static constexpr int kLongExposureBit = 0x08;
    static constexpr int kDefaultMs = 1000;

    explicit CPartsLongexposureDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;
    // The controls again from the record, and the register bit written again from the box.
    BOOL Reload() override;
    void EnableControls(BOOL enable) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // The check box's state into the record and the register.
    void OnLongExposure();

protected:
    // "Fpga_ReadRegister" or "Fpga_WriteRegister" in a message box.
    virtual void ShowRegisterError(const wchar_t* text);

private:
    void FillControls();
};
