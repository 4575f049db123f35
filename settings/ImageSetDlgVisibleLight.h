// CImageSetDlgVisibleLight: the image-settings host of every camera but DirectShow devices and the
// video converter (template 10001): two columns of parts, and the settings export file.
#pragma once
#include <windows.h>

#include "settings/ImageSetDlgBase.h"

class CImageSetDlgVisibleLight : public CImageSetDlgBase {
public:
    static constexpr UINT IDD = 10001;
    explicit CImageSetDlgVisibleLight(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ArrangeParts() override;

    // Writes the settings file of camera m_nCamera; 1, or 0 when it could not be written whole (the
    // user is told; the file is as it was).
    int ExportSettingsFile(const wchar_t* path);
    // Reads the file's values of camera m_nCamera into its record, shows them in the visible
    // parts and applies the camera-side ones; 0 with nothing changed when the file has no valid
    // version, else 1.
    int ImportSettingsFile(const wchar_t* path);

    LRESULT OnExportSettings(WPARAM wp, LPARAM lp);
    LRESULT OnImportSettings(WPARAM wp, LPARAM lp);
    LRESULT OnReloadBayer(WPARAM wp, LPARAM lp);

    DECLARE_MESSAGE_MAP()
};
