// The movie settings dialog: text position, recording folder and compressor, each applied to the
// application's settings as soon as it changes.
#include <cstring>

#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "app/PathDialogs.h"
#include "measure/PopupPlacement.h"
#include "res/ids_tools.h"
#include "res/ids_view.h"
#include "view/RecDlg.h"

namespace {

// The list's items in the order of m_nRecTextPos: none, top left, top right, bottom left, bottom right.
constexpr UINT kTextPosItems[] = {IDS_REC_POS_NONE, IDS_SCALE_POS_TOP_LEFT, IDS_SCALE_POS_TOP_RIGHT,
                                  IDS_SCALE_POS_BOTTOM_LEFT, IDS_SCALE_POS_BOTTOM_RIGHT};
// Describes the sample 24-bit frame offered to the compressor chooser; no image of this size is
// made.
constexpr int kChooseWidth = 320;
constexpr int kChooseHeight = 240;

}  // namespace

BOOL CRecDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlacePopupAtCursor(*this);
    const int mode = theApp.m_nRecFolderMode;
    // A mode other than 0 or 1 leaves both radio buttons unchecked, while the folder edit and
    // browse button are disabled as for mode 0.
    if (mode == 0 || mode == 1) CheckRadioButton(IDC_REC_SAME_FOLDER, IDC_REC_OWN_FOLDER, IDC_REC_SAME_FOLDER + mode);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REC_FOLDER), mode == 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REC_BROWSE), mode == 1);
    SetDlgItemText(IDC_REC_FOLDER, theApp.m_szRecDir);
    ShowCodecName();
    wchar_t text[64];
    for (UINT id : kTextPosItems)
        SendDlgItemMessage(IDC_REC_TEXT_POS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(text, id)));
    // The items were added in m_nRecTextPos order, so the stored value is used directly as the
    // list index.
    SendDlgItemMessage(IDC_REC_TEXT_POS, CB_SETCURSEL, theApp.m_nRecTextPos);
    return TRUE;
}

BOOL CRecDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
    case IDC_REC_SAME_FOLDER: OnFolderMode(0); return TRUE;
    case IDC_REC_OWN_FOLDER: OnFolderMode(1); return TRUE;
    case IDC_REC_BROWSE: OnBrowseFolder(); return TRUE;
    case IDC_REC_CODEC: OnChooseCodec(); return TRUE;
    case IDC_REC_TEXT_POS:
        if (code == CBN_SELCHANGE) OnTextPosChange();
        return TRUE;
    default: return CDialog::OnCommand(wp, lp);
    }
}

// Every change has already been written to theApp, so closing has nothing left to store.
void CRecDlg::OnRButtonDown(UINT, CPoint) { EndDialog(IDOK); }

// Validates the update region without drawing, so the window stops receiving WM_PAINT for it.
void CRecDlg::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

void CRecDlg::OnFolderMode(int mode) {
    theApp.m_nRecFolderMode = mode;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REC_FOLDER), mode == 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REC_BROWSE), mode == 1);
}

void CRecDlg::OnBrowseFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetDlgItemText(IDC_REC_FOLDER, folder, MAX_PATH);
    // On cancel, both the edit text and the stored folder stay as they were.
    if (!BrowseForFolder(m_hWnd, folder, MAX_PATH, TRUE)) return;
    SetDlgItemText(IDC_REC_FOLDER, folder);
    // lstrcpynW cuts the copy to the size of m_szRecDir and always terminates it.
    lstrcpynW(theApp.m_szRecDir, folder, static_cast<int>(std::size(theApp.m_szRecDir)));
}

void CRecDlg::OnChooseCodec() {
    BITMAPINFOHEADER format{};
    format.biSize = sizeof(BITMAPINFOHEADER);
    format.biWidth = kChooseWidth;
    format.biHeight = kChooseHeight;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    // Rows are padded to 4 bytes: 320 * 3 = 960, already a multiple of 4, so 240 * 960 = 230,400
    // bytes.
    format.biSizeImage = static_cast<DWORD>(kChooseHeight * ((kChooseWidth * 3 + 3) & ~3));
    // Until a compressor has been chosen, the chooser opens on the uncompressed DIB handler; after
    // that, it opens on the previous choice kept in m_compVars.
    if (!theApp.m_bCodecSet) {
        std::memset(&theApp.m_compVars, 0, sizeof(COMPVARS));
        theApp.m_compVars.cbSize = sizeof(COMPVARS);
        theApp.m_compVars.dwFlags = ICMF_COMPVARS_VALID;
        theApp.m_compVars.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
        theApp.m_compVars.lQ = ICQUALITY_DEFAULT;
    }
    if (!ICCompressorChoose(m_hWnd, ICMF_CHOOSE_DATARATE | ICMF_CHOOSE_KEYFRAME, &format, nullptr,
                            &theApp.m_compVars, nullptr))
        return;
    ICINFO info{};
    info.dwSize = sizeof(ICINFO);
    // Without a handle or its information, the description is left empty, which ShowCodecName
    // shows as the uncompressed text; m_bCodecSet is still set.
    if (!theApp.m_compVars.hic || !ICGetInfo(theApp.m_compVars.hic, &info, sizeof(info))) {
        info = ICINFO{};
        info.dwSize = sizeof(ICINFO);
    }
    theApp.m_codecInfo = info;
    theApp.m_bCodecSet = 1;
    ShowCodecName();
}

void CRecDlg::OnTextPosChange() {
    const LRESULT sel = SendDlgItemMessage(IDC_REC_TEXT_POS, CB_GETCURSEL);
    // CB_GETCURSEL gives a negative value when nothing is selected; the stored position is then
    // kept.
    if (sel >= 0) theApp.m_nRecTextPos = static_cast<int>(sel);
}

void CRecDlg::ShowCodecName() {
    wchar_t text[64];
    const wchar_t* name = theApp.m_codecInfo.szDescription;
    // An empty description means no compressor is named, so the uncompressed text is shown
    // instead.
    SetDlgItemText(IDC_REC_CODEC_NAME, name[0] ? name : LoadText(text, IDS_REC_UNCOMPRESSED));
}
