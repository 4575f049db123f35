/*
 * Hosts the image-settings parts of the visible-light dialog. After the base set-up, ArrangeParts
 * measures each created part and lets ComputePartsLayout place or hide it. It then moves the OK,
 * Cancel and default buttons down by the computed shift and resizes the client area. Export and
 * import arrive as application messages; each asks the user for a path and hands it to the
 * settings-file functions for camera m_nCamera. After an import, the visible parts are reloaded
 * and the stored camera values are applied.
 */
#include "settings/ImageSetDlgVisibleLight.h"

#include "app/AppMessages.h"
#include "app/AppTexts.h"
#include "app/MeasureApp.h"
#include "app/PathDialogs.h"
#include "res/ids_settings.h"
#include "settings/CameraValues.h"
#include "settings/ImageSettingsFile.h"
#include "settings/PartsBaseDlg.h"
#include "settings/PartsLayout.h"

namespace {

// These buttons move together by the layout's buttonShift.
const int kButtons[] = {IDOK, IDCANCEL, IDC_IMAGE_SET_DEFAULT};
}  // namespace

BEGIN_MESSAGE_MAP(CImageSetDlgVisibleLight, CImageSetDlgBase)
    ON_MESSAGE(WM_APP_EXPORT_SETTINGS, &CImageSetDlgVisibleLight::OnExportSettings)
    ON_MESSAGE(WM_APP_IMPORT_SETTINGS, &CImageSetDlgVisibleLight::OnImportSettings)
    ON_MESSAGE(WM_APP_MIRROR_CHANGED, &CImageSetDlgVisibleLight::OnReloadBayer)
END_MESSAGE_MAP()

CImageSetDlgVisibleLight::CImageSetDlgVisibleLight(CWnd* parent) : CImageSetDlgBase(IDD, parent) {}

BOOL CImageSetDlgVisibleLight::OnInitDialog() {
    CImageSetDlgBase::OnInitDialog();
    ArrangeParts();
    return TRUE;
}

void CImageSetDlgVisibleLight::OnOK() { CImageSetDlgBase::OnOK(); }

void CImageSetDlgVisibleLight::OnCancel() { CImageSetDlgBase::OnCancel(); }

void CImageSetDlgVisibleLight::ArrangeParts() {
    // A part without a window leaves its PartBox default-built, and the placing loop acts only on
    // boxes marked present.
    PartBox boxes[kPartCount];
    for (int i = 0; i < kPartCount; ++i) {
        CPartsBaseDlg* part = m_pParts[i];
        if (!part || !part->m_hWnd) continue;
        CRect rc;
        part->GetClientRect(&rc);
        boxes[i] = PartBox{true, part->IsSupported() != FALSE, rc.Width(), rc.Height()};
    }
    CRect client, ok;
    GetClientRect(&client);
    if (CWnd* okButton = GetDlgItem(IDOK)) {
        okButton->GetWindowRect(&ok);
        ScreenToClient(&ok);
    } else {
        ok.top = client.bottom;  // a template without OK: nothing to move
    }
    // The OK button's top is passed to the layout as the start of the button row.
    const PartsLayout layout = ComputePartsLayout(boxes, SIZE{client.Width(), client.Height()}, ok.top);

    for (int i = 0; i < kPartCount; ++i) {
        if (!boxes[i].present) continue;
        if (!layout.shown[i]) {
            m_pParts[i]->ShowWindow(SW_HIDE);
            continue;
        }
        // SWP_NOSIZE keeps each part's own size, so only its position changes; SWP_SHOWWINDOW
        // shows a part that was hidden before.
        m_pParts[i]->SetWindowPos(&wndTop, layout.position[i].x, layout.position[i].y, 0, 0,
                                  SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    for (int id : kButtons) {
        CWnd* button = GetDlgItem(id);
        // With no shift, the buttons stay where the template put them.
        if (!button || layout.buttonShift == 0) continue;
        CRect rc;
        button->GetWindowRect(&rc);
        ScreenToClient(&rc);
        button->SetWindowPos(&wndTop, rc.left, rc.top + layout.buttonShift, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    ResizeClient(layout.clientWidth, layout.clientHeight);
}

int CImageSetDlgVisibleLight::ExportSettingsFile(const wchar_t* path) {
    return ExportImageSettingsFile(m_hWnd, theApp.m_Camera[m_nCamera], m_nCamera, path);
}

int CImageSetDlgVisibleLight::ImportSettingsFile(const wchar_t* path) {
    CCameraUnit& camera = theApp.m_Camera[m_nCamera];
    // A file without a valid version returns 0 before any part is reloaded or any value is
    // applied.
    if (!ReadImageSettingsFile(camera, m_nCamera, path)) return 0;
    for (int i = 0; i < kPartCount; ++i)
        if (IsPartVisible(i)) m_pParts[i]->Reload();
    ApplyStoredCameraValues(camera);
    return 1;
}

LRESULT CImageSetDlgVisibleLight::OnExportSettings(WPARAM, LPARAM) {
    CPathDialogs prompt;
    // The suggested name is the data folder followed by a local-time stamp.
    TimeStampedSettingsPath(prompt.m_szPath, theApp.m_szDataDir);
    wchar_t title[kTextMax], filter[kSettingsFileFilterChars];
    SettingsFileFilter(filter, IDS_SETTINGS_FILE_FILTER);
    if (prompt.PromptFileName(m_hWnd, prompt.m_szPath, LoadText(title, IDS_SETTINGS_SAVE_TITLE), filter, FALSE,
                              L"ini"))
        ExportSettingsFile(prompt.m_szPath);
    return 0;
}

LRESULT CImageSetDlgVisibleLight::OnImportSettings(WPARAM, LPARAM) {
    CPathDialogs prompt;
    wchar_t text[kTextMax];
    // The suggested file is the data folder followed by the file-name text.
    FormatText(prompt.m_szPath, L"%s%s", theApp.m_szDataDir, LoadText(text, IDS_SETTINGS_FILE_NAME));
    wchar_t title[kTextMax], filter[kSettingsFileFilterChars];
    SettingsFileFilter(filter, IDS_SETTINGS_FILE_FILTER);
    if (prompt.PromptFileName(m_hWnd, prompt.m_szPath, LoadText(title, IDS_SETTINGS_SELECT_FILE), filter, TRUE,
                              nullptr))
        ImportSettingsFile(prompt.m_szPath);
    return 0;
}

LRESULT CImageSetDlgVisibleLight::OnReloadBayer(WPARAM, LPARAM) {
    // A mirror change reloads only the Bayer part, and only when that part exists and is
    // supported.
    if (IsPartThereAndSupported(kPartBayerConvert)) m_pParts[kPartBayerConvert]->Reload();
    return 0;
}
