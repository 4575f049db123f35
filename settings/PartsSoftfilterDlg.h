// The software filter parts: CPartsSoftfilterBWDlg (part 1, template 10003, never shown:
// brightness, contrast, sharpness, gamma) and CPartsSoftfilterColorDlg (part 2, template 10025,
// every camera: hue and saturation too, those two disabled unless 24-bit colour). Each row stores
// its record word for the frame processing; brightness, contrast, hue and saturation also go to
// the video converter's decoder. Type 101 offers 0..255 for those four rows in part 2.
#pragma once
#include "settings/PartsBaseDlg.h"

class CPartsSoftfilterDlg : public CPartsBaseDlg {
public:
    BOOL OnInitDialog() override;
    // Words 15..19 to 0 and gamma to 100, shown; the edits' changes send the converter values.
    void SetDefault() override;
    BOOL IsSupported() override;
    BOOL Reload() override;

protected:
    CPartsSoftfilterDlg(UINT templateId, CWnd* host, int partNumber, bool colour);
    void FillControls();

private:
    int m_partNumber;
    bool m_colour;
};

class CPartsSoftfilterBWDlg : public CPartsSoftfilterDlg {
public:
    static constexpr UINT IDD = 10003;
    explicit CPartsSoftfilterBWDlg(CWnd* host);
};

class CPartsSoftfilterColorDlg : public CPartsSoftfilterDlg {
public:
    static constexpr UINT IDD = 10025;
    explicit CPartsSoftfilterColorDlg(CWnd* host);
};
