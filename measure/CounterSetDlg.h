// The automatic counter dialog (template 133, modeless, one at a time): method, reference colour
// (picked in the image window), level, particle size range, rows of the counter list, mark colour,
// a preview of the last run's marks and its result text. "テスト実行" and "実行" send
// WM_APP_RUN_COUNTER (0 test, 1 final) to the main dialog, which counts in the current image
// window; "閉じる" destroys the window and sends WM_APP_COUNTER_SET_CLOSED.
#pragma once
#include "image/DibImage.h"
#include "mfc/Mfc.h"

class CMeasureApp;

constexpr UINT_PTR kCounterTimer = 1372;
constexpr UINT kCounterTimerMs = 50;
constexpr int kCounterPreviewWidth = 280;
constexpr int kCounterPreviewHeight = 210;

class CCounterSetDlg : public CDialog {
public:
    enum { IDD = 133 };
    explicit CCounterSetDlg(CWnd* parent = nullptr);
    ~CCounterSetDlg() override;

    // The control panel's entry: shows the open dialog, or creates it modeless with `mainDlg` as
    // parent and stores it in the application object. False when it could not be created.
    static bool Open(CWnd* mainDlg);
    // The main dialog's part of closing: deletes the object (its window is gone) and clears the pointer.
    static void CloseAndDelete(CMeasureApp& app);

    // Up-down `spinId` with buddy `buddyId`, 32-bit range and position.
    void InitSpin(int spinId, int buddyId, int minimum, int maximum, int position);
    // The controls' values into the counter block, then the run message to the main dialog.
    void Run(int final);

    CDibImage m_imgPreview;  // 32 bits, the preview frame's size as the template gives it
    int m_bInit = 0;
    int m_bColorMode = 0;    // the method is similar colour

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnOK() override { Run(1); }
    void OnCancel() override;

private:
    void ShowMethod(int method);
    int SpinPos(int spinId) const;
    CWnd* MainWindow() const;
};
