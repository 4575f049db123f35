// CImageSetDlg: the single-page image filter dialog (template 116) of DirectShow cameras: Bayer
// conversion and white balance, the six picture controls, global gain, the four colour gains,
// exposure, the mirrors, the settings file, Default, OK and Cancel. Each slider row is a track
// bar, an edit box and a spin; the edit's change stores the value in the camera record and
// applies it at once. Without a window the object serves the per-model registry reader and writer
// (camera start-up, camera settings changes).
//
// Frame-processing threads never write into the dialog: they post WM_APP_FILTER_GAINS_FOUND
// through PostGainsFound (white-balance gains, and the global gain or exposure of an automatic
// exposure step), and the dialog shows the values the record holds.
#pragma once
#include <windows.h>

#include <atomic>

#include "mfc/Mfc.h"

class CCameraUnit;

class CImageSetDlg : public CDialog {
public:
    static constexpr UINT IDD = 116;
    static constexpr UINT_PTR kExposureTimerId = 1010;
    static constexpr UINT kExposureTimerMs = 1000;
    // The kinds of values a frame-processing thread found (LPARAM of WM_APP_FILTER_GAINS_FOUND).
    static constexpr int kBayerGainsFound = 0;
    static constexpr int kColorGainsFound = 1;
    static constexpr int kGlobalGainFound = 2;  // automatic exposure by gain: box 4032
    static constexpr int kExposureFound = 3;    // automatic exposure: box 4047

    explicit CImageSetDlg(CWnd* parent = nullptr);
    ~CImageSetDlg() override;

    // 0 while the controls are being filled; change notifications are ignored until 1.
    int m_bReady = 0;
    // Camera record 0 or 1 of the application object; a window-less caller sets it first.
    int m_nCamera = 0;

    // Per-model registry values of the camera's model into its record (the filter dialog's set of
    // "Gain" values); the bits of the sub-keys read, 0 when the camera's defaults were filled.
    int LoadFilterSettings();
    // The record's values into the registry; the bits of the sub-keys written.
    int SaveFilterSettings();
    // Reads the settings file into the record (nothing when it has no version), refills the
    // controls and applies mirrors, gains and exposure; 0 when the file had no version.
    int ImportSettingsFile(const wchar_t* path);

    // Refills every control from the record (Bayer gains always 0..400, mirrors exact).
    void InitSliders();
    // Disables what the camera or the modes do not allow.
    void UpdateControlStates();
    // The time text under the exposure slider (T2 cameras); starts the re-send timer while the
    // camera reports another exposure than the typed one.
    void UpdateExposureText();
    // One row: max limited to 32767, slider range and tick, 16-bit spin with the edit as buddy,
    // the edit showing pos.
    void InitSliderSpin16(int sliderId, int editId, int spinId, int min, int max, int pos, int tickPos);

    // From any thread: tells the open dialog of `camera` that gains of `kind` were found and
    // stored in the record. Never waits; does nothing when no dialog is open.
    static void PostGainsFound(int camera, int kind);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    LRESULT OnGainsFound(WPARAM wp, LPARAM lp);

protected:
    CCameraUnit& Camera() const;
    void FillTriplets(bool opening);
    void ShowBayerMode();
    void ShowMirrors(bool exact);
    void OnEditChange(int row);
    void OnGlobalGainChange(int value);
    void OnMirror(bool vertical);
    void OnDefault();
    void OnSaveFile();
    void OnLoadFile();
    // Moves row `row`'s spin and slider to its record word and shows the word in its edit.
    void ShowRow(int row);

    DECLARE_MESSAGE_MAP()

private:
    void Unregister();
    int m_nExposureResends = 0;
    static std::atomic<HWND> s_openWindow;
};
