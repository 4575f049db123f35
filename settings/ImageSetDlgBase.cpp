/*
 * Hosts the camera feature parts as child dialogs of one window. OnInitDialog picks camera record
 * 0 or 1 from the application's current camera, asks CreatePart for an object per part number and
 * gives each object returned its window; the host owns those objects and deletes them when it
 * goes. Default reaches only parts whose window is visible, and the short-exposure message
 * switches the exposure range of parts on or off. OK stores the per-model registry values before
 * ending, and both OK and Cancel clear the application's pointer to the open image dialog.
 */
#include "settings/ImageSetDlgBase.h"

#include "app/MeasureApp.h"
#include "res/ids_settings.h"
#include "settings/ModelRegistry.h"
#include "settings/PartsBaseDlg.h"
#include "app/AppMessages.h"

namespace {
// The parts the short exposure mode switches.
constexpr int kFirstExposurePart = kPartExposure;
// OnEnableExposureParts walks every part number from the first to this one, both included.
constexpr int kLastExposurePart = kPartLongexposure;
}  // namespace

BEGIN_MESSAGE_MAP(CImageSetDlgBase, CDialog)
    ON_BN_CLICKED(IDC_IMAGE_SET_DEFAULT, &CImageSetDlgBase::OnDefault)
    ON_MESSAGE(WM_APP_SHORT_EXPOSURE_MODE, &CImageSetDlgBase::OnEnableExposureParts)
END_MESSAGE_MAP()

CImageSetDlgBase::CImageSetDlgBase(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

// Each part's window is destroyed before its object is deleted.
CImageSetDlgBase::~CImageSetDlgBase() { DestroyParts(); }

void CImageSetDlgBase::DestroyParts() {
    // The slot is taken by reference so it is nulled, and a second call finds only nulls and does
    // nothing.
    for (CPartsBaseDlg*& part : m_pParts) {
        if (!part) continue;
        part->DestroyWindow();
        delete part;
        part = nullptr;
    }
}

BOOL CImageSetDlgBase::OnInitDialog() {
    CDialog::OnInitDialog();
    // Any value other than 1 selects record 0.
    m_nCamera = theApp.m_nCurCamera == 1 ? 1 : 0;
    for (int i = 0; i < kPartCount; ++i) {
        CPartsBaseDlg* part = CreatePart(i, this);
        m_pParts[i] = part;
        // A template that does not load leaves the object without a window: it stays, hidden.
        if (part) part->Create(kPartTable[i].templateId, this);
    }
    return TRUE;
}

bool CImageSetDlgBase::IsPartVisible(int number) const {
    const CPartsBaseDlg* part = m_pParts[number];
    // A part whose template did not load has no m_hWnd and so counts as not visible.
    return part && part->m_hWnd && ::IsWindowVisible(part->m_hWnd);
}

bool CImageSetDlgBase::IsPartThereAndSupported(int number) const {
    return m_pParts[number] && m_pParts[number]->IsSupported();
}

void CImageSetDlgBase::ResizeClient(int cx, int cy) {
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The frame size is kept: a window 300 wide with a 284-wide client has 16 of frame, so cx 400
    // gives a width of 416.
    const int width = window.Width() - client.Width() + cx;
    const int height = window.Height() - client.Height() + cy;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CImageSetDlgBase::LoadRegistrySettings() {
    return LoadModelRegistryValues(theApp.m_Camera[m_nCamera], GainValueSet::Host);
}

int CImageSetDlgBase::SaveRegistrySettings() {
    return SaveModelRegistryValues(theApp.m_Camera[m_nCamera], GainValueSet::Host);
}

void CImageSetDlgBase::OnOK() {
    SaveRegistrySettings();
    theApp.m_pImageSetDlg = nullptr;
    EndDialog(IDOK);
}

void CImageSetDlgBase::OnCancel() {
    theApp.m_pImageSetDlg = nullptr;
    EndDialog(IDCANCEL);
}

void CImageSetDlgBase::OnDefault() {
    for (int i = 0; i < kPartCount; ++i)
        if (IsPartVisible(i)) m_pParts[i]->SetDefault();
}

// A wp of 1 enables the controls and any other value disables them.
LRESULT CImageSetDlgBase::OnEnableExposureParts(WPARAM wp, LPARAM) {
    for (int i = kFirstExposurePart; i <= kLastExposurePart; ++i)
        if (IsPartThereAndSupported(i)) m_pParts[i]->EnableControls(wp == 1);
    return 0;
}
