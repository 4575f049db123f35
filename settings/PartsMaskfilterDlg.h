// CPartsMaskfilterDlg (part 19): shading correction with dark and bright reference pictures (its
// buttons leave request codes in the camera record), the RAW picture switch, and the camera's own
// defect pixel correction with its High/Mid/Low level where a T2 camera has one. The host keeps
// the part hidden; its arrangement runs only when the part reports itself supported.
#pragma once
#include "settings/PartsBaseDlg.h"
#include "settings/ShadingControls.h"

class CPartsMaskfilterDlg : public CPartsBaseDlg {
public:
    static constexpr UINT IDD = 10008;

    explicit CPartsMaskfilterDlg(CWnd* host);

    BOOL OnInitDialog() override;
    void SetDefault() override;
    BOOL IsSupported() override;
    BOOL Reload() override;

    void ArrangeControls();
    void OnRaw();
    void OnShading();
    void OnInCamera();
    void OnDark() { Request(dv::shading::kRegisterDark); }
    void OnBright() { Request(dv::shading::kRegisterBright); }
    void OnSave() { Request(dv::shading::kSave); }
    void OnLoad() { Request(dv::shading::kLoad); }
    void OnLevelList();
    void OnLevelEdit();

private:
    bool InCameraSupported() const;
    bool LevelsAdjustable() const;
    bool IsChecked(int id) const;
    dv::shading::Enables CurrentEnables() const;
    void Apply(const dv::shading::Enables& enables);
    void Request(dv::shading::Request request);
    void FillLevelControls();
    void SetLevelIfInRange(double level);

    DECLARE_MESSAGE_MAP()
};
