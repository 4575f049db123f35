/*
 * Edits the camera's black level through a CBlackLevelAccess that MakeAccess creates in
 * OnInitDialog. Every later handler uses that object, so none may act before init, which m_bReady
 * guards. The edit sends each parsed value to the camera, the range text shows the access's min
 * and max, and the auto box disables the edit while it is checked.
 */
#include "settings/PartsBlackLevelDlg.h"

#include "app/AppTexts.h"
#include "camera/CameraUnit.h"
#include "res/ids_settings.h"
#include "settings/PartsTable.h"
#include "platform/Texts.h"

BEGIN_MESSAGE_MAP(CPartsBlackLevelDlg, CPartsBaseDlg)
    ON_EN_CHANGE(IDC_PARTS_BLACK_EDIT, &CPartsBlackLevelDlg::OnEditChange)
    ON_BN_CLICKED(IDC_PARTS_BLACK_AUTO, &CPartsBlackLevelDlg::OnAuto)
END_MESSAGE_MAP()

CPartsBlackLevelDlg::CPartsBlackLevelDlg(CWnd* host) : CPartsBaseDlg(IDD, host) {}

// Virtual so that a subclass can supply its own access object.
std::unique_ptr<CBlackLevelAccess> CPartsBlackLevelDlg::MakeAccess() { return MakeBlackLevelAccess(Camera()); }

BOOL CPartsBlackLevelDlg::IsSupported() { return IsPartSupported(kPartBlackLevel, Camera()); }

BOOL CPartsBlackLevelDlg::OnInitDialog() {
    CPartsBaseDlg::OnInitDialog();
    m_access = MakeAccess();
    ::SetDlgItemInt(m_hWnd, IDC_PARTS_BLACK_EDIT, (UINT)m_access->Get(), TRUE);
    wchar_t format[kTextMax], text[kTextMax];
    LoadText(format, IDS_SETTINGS_RANGE);
    FormatText(text, format, m_access->GetMin(), L"", m_access->GetMax(), L"");
    ::SetDlgItemTextW(m_hWnd, IDC_PARTS_BLACK_RANGE, text);

    int on = 0;
    if (m_access->HasAuto()) {
        // If reading the auto state fails, the box keeps the state it has in the template.
        if (m_access->GetAuto(&on)) {
            CheckDlgButton(IDC_PARTS_BLACK_AUTO, on ? BST_CHECKED : BST_UNCHECKED);
            if (on) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PARTS_BLACK_EDIT), FALSE);
        }
    } else if (HWND check = ::GetDlgItem(m_hWnd, IDC_PARTS_BLACK_AUTO)) {
        ::ShowWindow(check, SW_HIDE);
    }
    m_bReady = 1;
    return TRUE;
}

void CPartsBlackLevelDlg::OnEditChange() {
    if (!m_bReady) return;
    BOOL ok = FALSE;
    const int value = (int)::GetDlgItemInt(m_hWnd, IDC_PARTS_BLACK_EDIT, &ok, TRUE);
    // Text that does not parse as a signed integer is ignored.
    if (ok) m_access->Set(value);
}

void CPartsBlackLevelDlg::OnAuto() {
    if (!m_bReady) return;
    const bool on = IsDlgButtonChecked(IDC_PARTS_BLACK_AUTO) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PARTS_BLACK_EDIT), !on);
    // The edit's state changes either way; the camera is told only when T2() is non-null.
    if (T2()) m_access->SetAuto(on);
}

void CPartsBlackLevelDlg::SetDefault() {
    // Before OnInitDialog there is no access object to write through.
    if (!m_access) return;
    const int value = m_access->GetDefault();
    // The edit shows the default only when the camera accepted it.
    if (m_access->Set(value)) ::SetDlgItemInt(m_hWnd, IDC_PARTS_BLACK_EDIT, (UINT)value, TRUE);
}
