/*
 * Implements the profile-window interface with heap-allocated CProfileDlg objects, keeping each
 * one's pointer in its record's pDlg. Open creates and shows a window, Invalidate only marks it
 * for repaint, Closed reads the hidden state and flag the dialog sets on itself, and Close copies
 * the check-box choices back into the settings before destroying and deleting the window. pDlg is
 * set only after Create succeeds and is cleared before deletion, so the other calls see null
 * rather than a half-made or freed window.
 */
#include "view/ProfileWindows.h"

#include "view/ProfileDlg.h"

namespace dv::view {

namespace {

class ProfileDialogs : public IProfileWindows {
public:
    void Open(CWnd* parent, LineProfileRecord& record, const LineProfileRecord* copyFrom,
              const LineProfileSettings& param) override {
        auto* dlg = new CProfileDlg(&record, parent);
        // A source record whose pDlg is null falls back to the settings, as when no source is
        // given.
        if (const auto* from = copyFrom ? static_cast<const CProfileDlg*>(copyFrom->pDlg) : nullptr) {
            dlg->m_bShowL = from->m_bShowL;
            dlg->m_bShowR = from->m_bShowR;
            dlg->m_bShowG = from->m_bShowG;
            dlg->m_bShowB = from->m_bShowB;
            dlg->m_bWhiteBack = from->m_bWhiteBack;
        } else {
            dlg->m_bShowL = param.Param.ShowL;
            dlg->m_bShowR = param.Param.ShowR;
            dlg->m_bShowG = param.Param.ShowG;
            dlg->m_bShowB = param.Param.ShowB;
            dlg->m_bWhiteBack = param.Param.BackColor;
        }
        if (!dlg->Create(CProfileDlg::IDD, parent)) {
            delete dlg;
            return;
        }
        dlg->ShowWindow(SW_SHOW);
        dlg->InitControls();
        record.pDlg = dlg;
    }
    bool Closed(const LineProfileRecord& record) override {
        const CProfileDlg* dlg = record.pDlg;
        // Hidden alone is not enough: the window must also have set m_bClosed, so a window hidden
        // any other way is not reported as closed.
        return dlg && dlg->m_hWnd && !::IsWindowVisible(dlg->m_hWnd) && dlg->m_bClosed;
    }
    void Invalidate(const LineProfileRecord& record) override {
        const CProfileDlg* dlg = record.pDlg;
        HWND window = dlg ? dlg->m_hWnd : nullptr;
        // InvalidateRect only marks the window: its WM_PAINT comes on its own thread.
        if (window && ::IsWindowVisible(window)) ::InvalidateRect(window, nullptr, FALSE);
    }
    void Close(LineProfileRecord& record, LineProfileSettings* param) override {
        CProfileDlg* dlg = record.pDlg;
        // Cleared before the null check, so the record never keeps a pointer to the window deleted
        // below.
        record.pDlg = nullptr;
        if (!dlg) return;
        if (param) {
            param->Param.ShowL = dlg->m_bShowL;
            param->Param.ShowR = dlg->m_bShowR;
            param->Param.ShowG = dlg->m_bShowG;
            param->Param.ShowB = dlg->m_bShowB;
            param->Param.BackColor = dlg->m_bWhiteBack;
        }
        if (dlg->m_hWnd) dlg->DestroyWindow();
        delete dlg;
    }
};

}  // namespace

IProfileWindows& DefaultProfileWindows() {
    static ProfileDialogs windows;
    return windows;
}

}  // namespace dv::view
