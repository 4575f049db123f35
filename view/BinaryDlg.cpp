/*
 * Handlers for the binarisation popup. It loads the current camera's channel, threshold and
 * display switch into its controls and writes changes back to that camera, and to the other camera
 * when the two-camera "Binary" link is on. The slider only writes into the edit box, and the
 * edit's change notice stores the threshold. m_bReady shuts that path while the controls are being
 * set up or rewritten. The popup's timer is skipped while the dropped list lies under the cursor.
 */
#include "view/BinaryDlg.h"

#include <commctrl.h>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_view.h"

namespace {

constexpr int kLinkBinary = 6;  // m_TwoCamMode "Binary"
constexpr int kThresholdTick = 25;
constexpr UINT kChannelTexts[] = {IDS_TOOL_BIN_BRIGHTNESS, IDS_TOOL_BIN_RED, IDS_TOOL_BIN_GREEN, IDS_TOOL_BIN_BLUE,
                                  IDS_TOOL_BIN_DIFFERENCE};

// Both conditions are needed: with one camera, or with the link off, every change touches only
// this dialog's camera.
bool Linked() { return theApp.m_bTwoCameras && theApp.m_TwoCamMode[kLinkBinary]; }

}  // namespace

CBinaryDlg::CBinaryDlg(CWnd* parent) : CToolPopupDlg(IDD_BINARY, parent, 0) {}

void CBinaryDlg::DoDataExchange(CDataExchange* dx) {
    CToolPopupDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_TOOL_BIN_TYPE, m_box);
}

BOOL CBinaryDlg::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    // Any camera other than 1 maps to 0, so 1 - m_nCamera always names the other of the two
    // cameras.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    const CCameraUnit& cam = theApp.m_Camera[m_nCamera];
    wchar_t text[kTextMax];
    for (UINT id : kChannelTexts) m_box.AddString(LoadText(text, id));
    // The strings are added in kChannelTexts order, so the stored type serves directly as the list
    // index.
    m_box.SetCurSel(cam.m_BinaryType);
    InitSliderSpinPair(*this, IDC_TOOL_BIN_SLIDER, IDC_TOOL_BIN_EDIT, IDC_TOOL_BIN_SPIN, 0, 255, cam.m_Binary,
                       kThresholdTick);
    CheckDlgButton(IDC_TOOL_BIN_SHOW, cam.m_BinaryFlg ? BST_CHECKED : BST_UNCHECKED);
    // Set only after the slider, edit and spin are filled, so change notices raised during setup
    // do not store the initial value back.
    m_bReady = 1;
    return TRUE;
}

BOOL CBinaryDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    CCameraUnit& cam = theApp.m_Camera[m_nCamera];
    CCameraUnit& other = theApp.m_Camera[1 - m_nCamera];
    if (code == BN_CLICKED && id == IDC_TOOL_BIN_SHOW) {
        cam.m_BinaryFlg = IsDlgButtonChecked(IDC_TOOL_BIN_SHOW) == BST_CHECKED ? 1 : 0;
        if (Linked()) other.m_BinaryFlg = cam.m_BinaryFlg;
        Rerender();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_TOOL_BIN_TYPE) {
        const int sel = m_box.GetCurSel();
        // A selection of -1 (nothing chosen) leaves the type as it was, and the link still copies
        // it. A channel change sends no redraw.
        if (sel >= 0) cam.m_BinaryType = sel;
        if (Linked()) other.m_BinaryType = cam.m_BinaryType;
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_TOOL_BIN_EDIT) {
        if (m_bReady) OnThresholdEdit();
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

// A half-typed value ("", "-") is not a number yet and leaves the threshold as it is; a typed
// value beyond the slider's range is kept as typed.
void CBinaryDlg::OnThresholdEdit() {
    BOOL ok = FALSE;
    // Parsed as signed, so "-5" gives -5 with ok set.
    const int threshold = static_cast<int>(GetDlgItemInt(IDC_TOOL_BIN_EDIT, &ok, TRUE));
    if (!ok) return;
    theApp.m_Camera[m_nCamera].m_Binary = threshold;
    // The up-down control writes its clamped position into the edit: the typed value is put back.
    m_bReady = 0;
    SetSliderSpinPos(*this, IDC_TOOL_BIN_SPIN, IDC_TOOL_BIN_SLIDER, threshold);
    BOOL same = FALSE;
    if (static_cast<int>(GetDlgItemInt(IDC_TOOL_BIN_EDIT, &same, TRUE)) != threshold || !same)
        SetDlgItemInt(IDC_TOOL_BIN_EDIT, static_cast<UINT>(threshold), TRUE);
    m_bReady = 1;
    if (Linked()) theApp.m_Camera[1 - m_nCamera].m_Binary = threshold;
    Rerender();
}

void CBinaryDlg::Rerender() {
    CWnd* main = theApp.m_pMainWnd;
    if (!main || !main->m_hWnd) return;
    // A camera in display mode 1 gets no redraw message. The same test applies to the linked
    // camera.
    if (theApp.m_Camera[m_nCamera].m_DisplayMode != 1)
        ::SendMessageW(main->m_hWnd, WM_APP_REDRAW_CAMERA, m_nCamera, 0);
    const int other = 1 - m_nCamera;
    if (Linked() && theApp.m_Camera[other].m_DisplayMode != 1) ::SendMessageW(main->m_hWnd, WM_APP_REDRAW_CAMERA, other, 0);
}

void CBinaryDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && m_bReady && ::GetDlgCtrlID(bar->m_hWnd) == IDC_TOOL_BIN_SLIDER) {
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(IDC_TOOL_BIN_EDIT, static_cast<UINT>(value), TRUE);  // the edit's change stores it
        return;
    }
    CToolPopupDlg::OnHScroll(code, pos, bar);
}

bool CBinaryDlg::ListHoldsCursor() {
    // A closed list never holds the cursor, whatever its old rectangle was.
    if (!m_box.m_hWnd || !::SendMessageW(m_box.m_hWnd, CB_GETDROPPEDSTATE, 0, 0)) return false;
    COMBOBOXINFO info{sizeof(info)};
    if (!::GetComboBoxInfo(m_box.m_hWnd, &info) || !info.hwndList) return false;
    RECT list;
    ::GetWindowRect(info.hwndList, &list);
    POINT cursor;
    ::GetCursorPos(&cursor);
    return ::PtInRect(&list, cursor) != FALSE;
}

void CBinaryDlg::OnTimer(UINT_PTR id) {
    if (id == kPopupTimer && ListHoldsCursor()) return;  // the dropped list reaches past the popup
    CToolPopupDlg::OnTimer(id);
}
