// The calibration dialog (template 6222, modeless): the list of calibration entries with new and
// delete, and two pages: the calibration of the current entry (real lengths of the reference
// cross, unit, decimals, link of the directions) and its scale bar. Settings go into the
// application object at once; the chain is changed under the items' lock, which the display
// threads hold while they read the current entry.
#pragma once
#include "mfc/Mfc.h"
#include "measure/Calibration.h"

class CMeasureApp;

constexpr UINT_PTR kCalibTimer = 1324;
constexpr UINT kCalibTimerMs = 200;

// The current calibration entry: the chain's cursor moved to m_Scale.Select (the last entry when
// the index runs past the end); null for an empty chain.
SCALEPARAM* CurrentScaleEntry();
// The unit name of `unit` (strings 3094-3097) in the interface language.
void ScaleUnitName(wchar_t* text, size_t cap, int unit);
// Redraws the current camera's picture when it is not live, and in two-camera mode the other one.
void RedrawStillCameras();

class CTabCalibrationDlg : public CDialog {
public:
    enum { IDD = 6229 };
    CTabCalibrationDlg() = default;

    // Units per pixel of E into the prototype item (and the item being drawn), arms linked.
    void ApplyCalibration(SCALEPARAM& e);
    void UpdateCalibrationText(const SCALEPARAM& e);
    // The page's controls from E (or the defaults without an entry).
    void Fill(const SCALEPARAM* e);

    int m_bInit = 0;
    int m_bLinkX = 0;
    int m_bLinkY = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    SCALEPARAM* Entry() const;
    void OnChangeX();
    void OnChangeY();
    void OnChangeUnit();
    void OnChangeDecimals();
    void OnLink(int id);
    void OnShowCross();
    void ShowReal(int id, double value);
};

class CTabCalibScaleDlg : public CDialog {
public:
    enum { IDD = 6230 };
    CTabCalibScaleDlg() = default;

    void UpdateUnitLabels(const SCALEPARAM& e);
    // The page's controls from E (or the defaults without an entry); the preset back at 0.
    void Fill(const SCALEPARAM* e);

    int m_bInit = 0;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    SCALEPARAM* Entry() const;
    void OnChangeSize(int id);
    void OnChangeType();
    void OnChoosePreset();
    void OnShowScale();
};

class CCalibSetDlg : public CDialog {
public:
    enum { IDD = 6222 };
    explicit CCalibSetDlg(CWnd* parent = nullptr);
    ~CCalibSetDlg() override;

    // The control panel's calibration entry: shows the open dialog, or creates it modeless with
    // `mainDlg` as parent, stores it in the application object and asks the main dialog for the
    // picture size. False when it could not be created.
    static bool Open(CWnd* mainDlg);
    // The main dialog's part of closing: destroys the window, deletes the object, clears the pointer.
    static void CloseAndDelete(CMeasureApp& app);
    // The picture size for the scale page's presets.
    static void SetImageSize(CMeasureApp& app, int width, int height);

    void OnSelectSet();
    void OnNewSet();
    void OnDeleteSet();

    // The message boxes of new and delete (AfxMessageBox); tests answer them.
    static int (*s_pfnMessageBox)(const wchar_t* text, UINT type);

    CTabCalibrationDlg* m_pCalibration = nullptr;
    CTabCalibScaleDlg* m_pScale = nullptr;
    CString m_strSet;  // text of the set list
    int m_bInit = 0;
    HICON m_hIcon = nullptr;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    HCURSOR OnQueryDragIcon() override;
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }

private:
    void CreatePages();
    void FillSetList();
    void ShowPage(int page);
    void Close();
    // The main dialog: the parent it was opened with.
    CWnd* MainWindow() const;
};
