/*
 * Runs the automatic-exposure popup for one camera record, chosen when the dialog opens. Checking
 * a kind box clears the other box, sets the record's mode to 1 or 2 and puts the kind's text in
 * status pane 5. Unchecking sets the mode to -1 or -2 and clears the pane. The slider writes the
 * edit box, and the edit box's change stores the level.
 */
#include "view/AutoIrisSetDlg.h"

#include <commctrl.h>

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "measure/PopupPlacement.h"
#include "res/ids_view.h"

namespace {

constexpr int kLinkAI = 7;          // m_TwoCamMode "AI"
constexpr int kPaneAutoIris = 5;
constexpr int kLevelTick = 25;

// Each box: the kind it switches on, the value it leaves when unchecked, its pane text.
struct KindBox {
    int id;
    int other;
    int on;
    int off;
    UINT text;
};
constexpr KindBox kKinds[] = {
    {IDC_TOOL_AI_EXPOSURE, IDC_TOOL_AI_GAIN, 1, -1, IDS_TOOL_AI_EXPOSURE},
    {IDC_TOOL_AI_GAIN, IDC_TOOL_AI_EXPOSURE, 2, -2, IDS_TOOL_AI_GAIN},
};

// True only with two cameras and the "AI" link slot set.
bool Linked() { return theApp.m_bTwoCameras && theApp.m_TwoCamMode[kLinkAI]; }

}  // namespace

CAutoIrisSetDlg::CAutoIrisSetDlg(CWnd* parent) : CToolPopupDlg(IDD_AUTO_IRIS, parent, 0) {}

BOOL CAutoIrisSetDlg::OnInitDialog() {
    CToolPopupDlg::OnInitDialog();  // placed at the cursor, timer 1224 started
    // Any current camera other than 1 opens camera 0.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    const CCameraUnit& cam = theApp.m_Camera[m_nCamera];
    CheckDlgButton(IDC_TOOL_AI_EXPOSURE, cam.m_AutoIris == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TOOL_AI_GAIN, cam.m_AutoIris == 2 ? BST_CHECKED : BST_UNCHECKED);
    InitSliderSpinPair(*this, IDC_TOOL_AI_SLIDER, IDC_TOOL_AI_EDIT, IDC_TOOL_AI_SPIN, 0, 255, cam.m_AILevel, kLevelTick);
    // Set only after the controls hold their values, so edit and slider notifications before this
    // point store nothing.
    m_bReady = 1;
    return TRUE;
}

BOOL CAutoIrisSetDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (code == BN_CLICKED && (id == IDC_TOOL_AI_EXPOSURE || id == IDC_TOOL_AI_GAIN)) {
        OnKind(id);
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_TOOL_AI_EDIT) {
        if (m_bReady) OnLevelEdit();
        return TRUE;
    }
    return CToolPopupDlg::OnCommand(wp, lp);
}

void CAutoIrisSetDlg::OnKind(int box) {
    // Any box other than the exposure box is taken as the gain box.
    const KindBox* kind = box == kKinds[0].id ? &kKinds[0] : &kKinds[1];
    CCameraUnit& cam = theApp.m_Camera[m_nCamera];
    // Stays empty when the box is unchecked, so the status pane is cleared.
    wchar_t text[kTextMax] = L"";
    if (IsDlgButtonChecked(box) == BST_CHECKED) {
        CheckDlgButton(kind->other, BST_UNCHECKED);
        cam.m_AutoIris = kind->on;
        LoadText(text, kind->text);
    } else {
        cam.m_AutoIris = kind->off;  // off, the kind remembered for the panel's next toggle
    }
    if (CWnd* main = theApp.m_pMainWnd; main && main->m_hWnd)
        ::SendMessageW(main->m_hWnd, WM_APP_SET_STATUS_TEXT, kPaneAutoIris, reinterpret_cast<LPARAM>(text));
}

// A half-typed value ("", "-") is not a number yet and leaves the level as it is.
void CAutoIrisSetDlg::OnLevelEdit() {
    BOOL ok = FALSE;
    const int level = static_cast<int>(GetDlgItemInt(IDC_TOOL_AI_EDIT, &ok, TRUE));
    if (!ok) return;
    // Only the level is mirrored to the linked camera. OnKind changes this camera's mode alone.
    theApp.m_Camera[m_nCamera].m_AILevel = level;
    SetSliderSpinPos(*this, IDC_TOOL_AI_SPIN, IDC_TOOL_AI_SLIDER, level);
    if (Linked()) theApp.m_Camera[1 - m_nCamera].m_AILevel = level;
}

void CAutoIrisSetDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // Slider moves before m_bReady, or from other scroll bars, go to the base class.
    if (bar && m_bReady && ::GetDlgCtrlID(bar->m_hWnd) == IDC_TOOL_AI_SLIDER) {
        const int value = static_cast<int>(::SendMessageW(bar->m_hWnd, TBM_GETPOS, 0, 0));
        SetDlgItemInt(IDC_TOOL_AI_EDIT, static_cast<UINT>(value), TRUE);  // the edit's change stores it
        return;
    }
    CToolPopupDlg::OnHScroll(code, pos, bar);
}
