// The pages of the options dialog. Each is a child dialog that loads its controls from the
// application's settings when it is created and writes them back only in Apply, which the
// options dialog calls when it ends with OK.
#pragma once
#include "mfc/Mfc.h"

class COptionPage : public CDialog {
public:
    explicit COptionPage(UINT templateId) : m_nTemplate(templateId) {}
    BOOL CreatePage(CWnd* parent) { return Create(m_nTemplate, parent); }
    virtual void Apply() = 0;

protected:
    // Enter and Escape belong to the options dialog.
    void OnOK() override {}
    void OnCancel() override {}
    // The edit that shows a spin's position and the spin with a 16-bit range and position.
    void InitSpin(int spinId, int editId, int lower, int upper, int pos);
    int SpinPos(int spinId) const;
    void SetSpinPos(int spinId, int pos);
    bool IsControl(CScrollBar* bar, int id) const;

    UINT m_nTemplate;
};

// Intervals kept in tenths of a second on a spin and shown in seconds ("%.1f").
// The text's number x gives trunc(x * 1000, in single precision) / 100.
int TenthsFromSecondsText(const wchar_t* text);
// "%.1f" of position * 100 / 1000 (single precision).
void FormatTenthsAsSeconds(int tenths, wchar_t* out, size_t cap);

// Thumbnail page (dialog 113): thumbnail interval, visible-area flag, folder watch.
class COptionSetThumbnaiDlg : public COptionPage {
public:
    COptionSetThumbnaiDlg();
    void Apply() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
};

// Slide-show page (dialog 111): interval, skip count, controller, measurement data, the four
// mouse actions.
class COptionSetSShowDlg : public COptionPage {
public:
    COptionSetSShowDlg();
    void Apply() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
};

// File-save page (dialog 110): naming, measurement data, file type, JPEG quality, interval save.
class COptionSetSaveDlg : public COptionPage {
public:
    COptionSetSaveDlg();
    void Apply() override;
    // The base name must be a plain file name (no folder, drive or wildcard): false, after a
    // message, when it is not.
    bool Validate();
    static bool IsPlainFileName(const wchar_t* text);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void EnableNaming();
    void EnableMeasureModes();
};
