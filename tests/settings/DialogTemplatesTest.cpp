// The settings dialogs' own templates load in both languages with their sizes, captions and the
// controls their handlers name; a screenshot of each.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "mfc/Mfc.h"
#include "res/ids_settings.h"
#include "support/WindowHarness.h"

namespace {

// Plain dispatch, without walking the windows' PreTranslateMessage as the shared Pump does.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// What one template must show in both languages.
struct TemplateCase {
    UINT id;
    // Given in dialog units and compared after conversion to pixels; 0 skips the size check, as
    // for IDD_IMAGE_SET_CNV.
    int width, height;  // dialog units; 0: not given
    // Both captions are empty for IDD_CAMERA_SET_S.
    const wchar_t* captionJa;
    const wchar_t* captionEn;
    // Each listed id must exist as a child of the created dialog.
    std::initializer_list<int> controls;
};

const TemplateCase kTemplates[] = {
    {IDD_IMAGE_SET_VISIBLE, 407, 223, L"イメージ設定", L"Image Settings", {IDOK, IDCANCEL, IDC_IMAGE_SET_DEFAULT}},
    {IDD_CAMERA_SET, 343, 226, L"カメラ設定", L"Camera Settings",
     {IDC_CAMSET_MODEL, IDC_CAMSET_CHANGE, IDC_CAMSET_DEVICE, IDC_CAMSET_COLOR, IDC_CAMSET_SIZE, IDC_CAMSET_SUBSAMPLE,
      IDC_CAMSET_TOTAL_WIDTH, IDC_CAMSET_TOTAL_HEIGHT, IDC_CAMSET_X, IDC_CAMSET_Y, IDC_CAMSET_WIDTH,
      IDC_CAMSET_HEIGHT, IDC_CAMSET_TIMER, IDC_CAMSET_CLOCK, IDC_CAMSET_FIRMWARE, IDOK, IDCANCEL, IDC_CAMSET_APPLY}},
    {IDD_CAMERA_SET_S, 166, 86, L"", L"",
     {IDC_CAMSET_DEVICE, IDC_CAMSET_COLOR, IDC_CAMSET_SIZE, IDC_CAMSET_SUBSAMPLE}},
    {IDD_IMAGE_FILTER, 415, 224, L"イメージ設定", L"Image Settings",
     {4000, 4003, 4004, 4012, 4013, 4030, 4031, 4033, 4034, 4045, 4046, 4048, IDC_FILTER_MIRROR_V,
      IDC_FILTER_MIRROR_H, IDC_FILTER_AREA, IDC_FILTER_AWB, IDC_FILTER_SAVE, IDC_FILTER_LOAD, IDC_FILTER_TIME,
      IDOK, IDC_DIALOG_DEFAULT, IDCANCEL}},
    {IDD_IMAGE_SET_CNV, 0, 0, L"イメージ設定", L"Image Settings",
     {1124, 1129, 4013, 4024, 4025, 4030, IDC_CNV_SQUARE, IDC_CNV_BT601, IDC_CNV_NTSC, IDC_CNV_SECAM, IDOK,
      IDC_DIALOG_DEFAULT, IDCANCEL}},
    {IDD_IMAGE_SET_VGA, 439, 257, L"外部モニター出力設定", L"Monitor Output Settings",
     {IDC_VGA_VIDEO, IDC_VGA_SNAPSHOT, IDC_VGA_COLOR, IDC_VGA_AWB, IDC_VGA_AWB_LOCK, 4004, 4012, IDC_VGA_AUTO_GAIN,
      IDC_VGA_TOLERANCE_HIGH_SPIN, 4031, 4048, IDC_VGA_LINE1, IDC_VGA_LINE2, 1501, 1512, 1601, 1612, IDC_VGA_COLOR1,
      IDC_VGA_COLOR2, IDC_VGA_RESOLUTION, IDC_VGA_PIXEL_CLOCK, IDC_VGA_SAVE, IDOK, IDC_DIALOG_DEFAULT, IDCANCEL}},
    {IDD_IMAGE_SET_VGA2, 412, 239, L"外部モニター出力設定", L"Monitor Output Settings",
     {IDC_VGA_COLOR, IDC_VGA_AWB, 4004, 4012, 4031, 4048, IDC_VGA_LINE1, 1501, 1612, IDC_VGA_COLOR1, IDC_VGA_SAVE,
      IDOK, IDC_DIALOG_DEFAULT, IDCANCEL}},
};

// Each template is created from the executable, which holds the Japanese resources, and then from
// the English library.
TEST(SettingsDialogTemplates, LoadInBothLanguagesWithTheirSizesCaptionsAndControls) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HMODULE english = LoadLibraryExW((testing_support::BinDir() + L"\\ResourceEng.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(english, nullptr);
    // The executable's module comes first, so Japanese is checked before English.
    for (HMODULE module : {GetModuleHandleW(nullptr), (HMODULE)english}) {
        const bool ja = module != english;
        // CDialog::Create looks up the template in the current resource module, so this choice is
        // what selects the language.
        AfxSetResourceHandle(module);
        for (const TemplateCase& t : kTemplates) {
            CDialog dlg;
            // A fatal failure here ends the whole test, including the English pass.
            ASSERT_TRUE(dlg.Create(t.id)) << t.id;
            EXPECT_EQ(testing_support::WindowText(dlg.m_hWnd), ja ? t.captionJa : t.captionEn) << t.id;
            if (t.width) {
                // MapDialogRect converts with this dialog's own font, so the expected pixels
                // follow the font each language's template uses.
                RECT expected = {0, 0, t.width, t.height};
                dlg.MapDialogRect(&expected);
                CRect client;
                dlg.GetClientRect(&client);
                EXPECT_EQ(client.Width(), expected.right) << t.id;
                EXPECT_EQ(client.Height(), expected.bottom) << t.id;
            }
            for (int id : t.controls) EXPECT_NE(::GetDlgItem(dlg.m_hWnd, id), nullptr) << t.id << " control " << id;
            dlg.ShowWindow(SW_SHOW);
            ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump();
            // File names carry the template's numeric id and the language, so both passes keep
            // separate shots.
            const std::wstring file = L"\\settings_dialog_" + std::to_wstring(t.id) + (ja ? L"_ja.bmp" : L"_en.bmp");
            EXPECT_TRUE(testing_support::SaveScreenshot(dlg.m_hWnd, testing_support::BinDir() + file)) << t.id;
            dlg.DestroyWindow();
        }
    }
    // The second monitor dialog has no white-balance hold and no automatic exposure group.
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
    CDialog second;
    ASSERT_TRUE(second.Create(IDD_IMAGE_SET_VGA2));
    for (int id : {IDC_VGA_AWB_LOCK, IDC_VGA_AUTO_GAIN, IDC_VGA_AUTO_SHUTTER, IDC_VGA_TOLERANCE_LOW})
        EXPECT_EQ(::GetDlgItem(second.m_hWnd, id), nullptr) << id;
    // The video control exists in this template but is created hidden.
    EXPECT_FALSE(::GetWindowLongPtrW(::GetDlgItem(second.m_hWnd, IDC_VGA_VIDEO), GWL_STYLE) & WS_VISIBLE);
    second.DestroyWindow();
    // Freed only after every dialog made from it has been destroyed.
    FreeLibrary(english);
}

}  // namespace
