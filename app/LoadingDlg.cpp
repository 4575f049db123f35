#include "app/LoadingDlg.h"

#include "res/resource.h"

CLoadingDlg::CLoadingDlg(CWnd* parent) : CDialog(IDD_LOADING, parent) {}

void CLoadingDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOADING_PROGRESS, m_progress);
}

BOOL CLoadingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_progress.SetMarquee(TRUE, kMarqueeMs);
    m_progress.UpdateWindow();
    m_nTimer = SetTimer(m_nTimer, kPollMs);
    return TRUE;
}

void CLoadingDlg::OnTimer(UINT_PTR id) {
    if (id == m_nTimer && m_bDone.load()) EndDialog(IDCANCEL);
    CDialog::OnTimer(id);
}

void CLoadingDlg::OnOK() {
    if (m_bDone.load()) CDialog::OnOK();
}

void CLoadingDlg::OnCancel() {
    if (m_bDone.load()) CDialog::OnCancel();
}
