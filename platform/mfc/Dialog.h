// Dialogs from templates of the current resource module: modal, modeless and child dialogs, and
// the data exchange between a dialog's controls and its members.
#pragma once
#include <atomic>
#include "Wnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const wchar_t* templateName, CWnd* parent = nullptr);

    // Runs the dialog modally (the owner disabled meanwhile). Returns the code given to
    // EndDialog, IDCANCEL when the window was destroyed otherwise, or -1 when it could not be
    // created (template missing in the current resource module).
    virtual INT_PTR DoModal();
    // Creates a modeless dialog, or a child dialog when the template has WS_CHILD; shown only when
    // the template has WS_VISIBLE. FALSE when it could not be created.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(const wchar_t* templateName, CWnd* parent = nullptr);
    // Modal: ends DoModal with `result` (also from OnInitDialog, also from another thread).
    // Modeless: hides the dialog.
    void EndDialog(int result);

    // After the controls exist and before OnInitDialog.
    virtual void PreInitDialog() {}
    // Default: the data exchange into the controls; TRUE lets the dialog manager set the focus.
    virtual BOOL OnInitDialog();
    // Default: data exchange out of the controls, then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();

    void SetDefID(UINT id) { ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return (DWORD)::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0); }
    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* ctrl) { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, (WPARAM)ctrl->m_hWnd, TRUE); }
    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    const wchar_t* m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    void OnNcDestroy() override;
    // A child dialog that sets this keeps Enter and Escape pressed inside it: they reach its own
    // OnOK and OnCancel (or click its focused push button), never the top-level dialog's.
    // Otherwise a child's keys go to the top-level dialog, as its navigation hands them up.
    bool m_bOwnEnterEscape = false;

private:
    // Enter and Escape inside a child dialog that keeps them: its own commands.
    BOOL PreTranslateChildKey(MSG* msg);
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND CreateFromTemplate(HWND owner);
    HWND ModalOwner() const;
    std::atomic<bool> m_bModal{false};
    std::atomic<bool> m_bEndModal{false};
    std::atomic<int> m_nModalResult{-1};
    DWORD m_modalThread = 0;
};

// One run of DoDataExchange: into the controls (m_bSaveAndValidate FALSE) or out of them.
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control of the last exchange (the one to blame for a failure).
    HWND PrepareCtrl(int id);
    HWND m_hWndLastControl = nullptr;
    // Marks the exchange as failed: UpdateData returns FALSE and OnOK keeps the dialog open.
    void Fail();
    bool m_bFailed = false;
};

// Binds `ctrl` to dialog control `id` (routed through the object) the first time.
void DDX_Control(CDataExchange* dx, int id, CWnd& ctrl);
// `value` is the index of the checked button in the radio group that starts at button `id`
// (-1 for none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A number that does not read fails the exchange with a message.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
// Range checks after the matching DDX_Text: outside, a message and the exchange fails.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
